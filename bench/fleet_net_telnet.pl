#!/usr/bin/perl
# The fleet benchmark's yardstick: one ostrel script's session through
# Net::Telnet (Debian: libnet-telnet-perl), as a hand-written fleet client
# does it. Reads the script's LOGFILE, HOST and LOGIN lines, logs in, runs
# each command up to the prompt, copies everything received into the log,
# sends the line that ends the session and closes at once.
#
#   bench/fleet_net_telnet.pl SCRIPT
#
# Exit status 0 when every command came back to the prompt, 2 otherwise.
use strict;
use warnings;
use Net::Telnet ();

@ARGV == 1 or die "usage: $0 SCRIPT\n";
open(my $script, '<', $ARGV[0]) or die "$ARGV[0]: $!\n";
my ($log, $host, $port, $user, $password, @commands, $last);
while (my $line = <$script>) {
    $line =~ s/\r?\n$//;
    if ($line =~ /^LOGFILE=(.*)$/) { $log = $1 }
    elsif ($line =~ /^HOST=(.*):(\d+)$/) { ($host, $port) = ($1, $2) }
    elsif ($line =~ /^LOGIN=([^\/]*)\/(.*)$/) { ($user, $password) = ($1, $2) }
    elsif ($line =~ /^exit$/) { $last = $line; last }
    elsif ($line ne '') { push @commands, $line }
}
close($script);
defined $log && defined $host && defined $user or die "$ARGV[0]: needs LOGFILE, HOST and LOGIN\n";
(my $dir = $log) =~ s{/[^/]*$}{};
mkdir $dir if $dir ne $log && !-d $dir;

my $telnet = Net::Telnet->new(Timeout => 30, Errmode => 'return',
                              Prompt => '/[\w.-]+[#>\$] ?$/', Input_log => $log);
my $ok = $telnet->open(Host => $host, Port => $port)
    && $telnet->login($user, $password);
for my $command (@commands) {
    last unless $ok;
    $ok = defined $telnet->cmd($command);
}
$telnet->print($last) if $ok && defined $last;
$telnet->close;
exit($ok ? 0 : 2);
