// The device's fixed texts. None of them holds the pager's word, and the
// banner none of the words a login prompt is recognised by.

#include "device_texts.h"

namespace {
// Works on its own copy, since `text` is taken by value, and swaps matches from left to right.
// `from` must not be empty: an empty string is found at every position, so the loop would never
// end. Both callers pass "@USER@".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // Each search resumes behind the text just inserted. A `to` that itself contains `from` is
    // therefore not replaced again, and the loop still ends for a user called "@USER@".
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        // The text may grow or shrink here, but `at` still marks where the inserted part begins,
        // which the next search relies on.
        text.replace(at, from.size(), to);
    }
    return text;
}

// A raw string, sent to the client as it stands: the single leading spaces are the indentation
// shown, "^C" is a caret and a letter, and a remark placed inside would become part of the output.
// The "!" directly after the opening parenthesis keeps the first line from being empty. @USER@
// stands in two places, the last-change line and the username line. Other texts repeat facts from
// here, such as the boot image, the interfaces and the logging host, so change them together. The
// vty "exec-timeout 5 0" is what kIdleLimitMs puts into effect.
constexpr std::string_view kConfigurationBody = R"(!
! Last configuration change at 09:14:02 UTC Tue Mar 12 2024 by @USER@
!
version 15.2
service timestamps debug datetime msec
service timestamps log datetime msec
service password-encryption
!
hostname demo-router
!
boot-start-marker
boot system flash0:dnos-dr2900-15.2.4.bin
boot-end-marker
!
logging buffered 16384 informational
enable secret 5 $1$Xd9q$ZkR2yW0pN8vLqT3mB7cJe.
!
aaa new-model
aaa authentication login default local
aaa authorization exec default local
!
clock timezone UTC 0 0
!
ip domain name example.net
ip name-server 192.0.2.53
no ip domain lookup
ip cef
!
username @USER@ privilege 15 secret 5 $1$Qm4t$Hc8sLr1uVx6nPz2kWa9dE.
!
interface Loopback0
 description Router identifier
 ip address 198.51.100.1 255.255.255.255
!
interface GigabitEthernet0/0
 description Uplink to core-1 (circuit DEMO-4471)
 ip address 192.0.2.1 255.255.255.252
 ip ospf network point-to-point
 duplex auto
 speed auto
!
interface GigabitEthernet0/1
 description Uplink to core-2 (circuit DEMO-4472)
 ip address 192.0.2.5 255.255.255.252
 ip ospf network point-to-point
 shutdown
 duplex auto
 speed auto
!
interface GigabitEthernet0/2
 description Office LAN
 ip address 203.0.113.1 255.255.255.0
 ip helper-address 192.0.2.67
 duplex auto
 speed auto
!
interface Serial0/0/0
 description Backup line to branch-7
 ip address 192.0.2.9 255.255.255.252
 encapsulation ppp
 clock rate 2000000
!
router ospf 10
 router-id 198.51.100.1
 passive-interface default
 no passive-interface GigabitEthernet0/0
 no passive-interface GigabitEthernet0/1
 network 192.0.2.0 0.0.0.15 area 0
 network 198.51.100.1 0.0.0.0 area 0
 network 203.0.113.0 0.0.0.255 area 10
!
ip forward-protocol nd
no ip http server
no ip http secure-server
!
ip route 0.0.0.0 0.0.0.0 192.0.2.2 name default-via-core-1
ip route 0.0.0.0 0.0.0.0 192.0.2.6 250 name default-via-core-2
!
ip access-list standard MANAGEMENT
 permit 192.0.2.64 0.0.0.63
 permit 203.0.113.0 0.0.0.255
 deny   any log
!
logging trap notifications
logging source-interface Loopback0
logging host 192.0.2.70
!
snmp-server community demo-read RO MANAGEMENT
snmp-server location Rack 4, Room 2.17, Example Street 1
snmp-server contact noc@example.net
!
ntp server 192.0.2.123 prefer
ntp server 192.0.2.124
!
banner motd ^C
 demo-router: a demonstration device; nothing here is real.
^C
!
line con 0
 exec-timeout 15 0
 logging synchronous
line aux 0
 no exec
line vty 0 4
 access-class MANAGEMENT in
 exec-timeout 5 0
 logging synchronous
 transport input telnet
line vty 5 15
 access-class MANAGEMENT in
 exec-timeout 5 0
 transport input telnet
!
scheduler allocate 20000 1000
end
)";

constexpr std::string_view kLoggingBuffer =
    R"(Syslog logging: enabled (0 messages dropped, 2 flushes, 0 overruns, xml disabled, filtering disabled)

No Active Message Discriminator.

No Inactive Message Discriminator.

    Console logging: level debugging, 61 messages logged, xml disabled,
                     filtering disabled
    Monitor logging: level debugging, 0 messages logged, xml disabled,
                     filtering disabled
    Buffer logging:  level informational, 14 messages logged, xml disabled,
                    filtering disabled
    Trap logging: level notifications, 18 message lines logged
        Logging to 192.0.2.70  (udp port 514, audit disabled,
              link up),
              18 message lines logged,
              0 message lines rate-limited,
              0 message lines dropped-by-MD,
              xml disabled, sequence number disabled
              filtering disabled

Log Buffer (16384 bytes):

Mar 12 08:58:41.203: %SYS-5-RESTART: System restarted --
Mar 12 08:58:43.517: %LINK-3-UPDOWN: Interface GigabitEthernet0/0, changed state to up
Mar 12 08:58:43.521: %LINK-3-UPDOWN: Interface GigabitEthernet0/2, changed state to up
Mar 12 08:58:44.519: %LINEPROTO-5-UPDOWN: Line protocol on Interface GigabitEthernet0/0, changed state to up
Mar 12 08:58:44.523: %LINEPROTO-5-UPDOWN: Line protocol on Interface GigabitEthernet0/2, changed state to up
Mar 12 08:58:52.880: %OSPF-5-ADJCHG: Process 10, Nbr 198.51.100.2 on GigabitEthernet0/0 from LOADING to FULL, Loading Done
Mar 12 09:02:17.044: %LINK-3-UPDOWN: Interface Serial0/0/0, changed state to up
Mar 12 09:02:18.046: %LINEPROTO-5-UPDOWN: Line protocol on Interface Serial0/0/0, changed state to up
Mar 12 09:14:02.611: %SYS-5-CONFIG_I: Configured from console by @USER@ on vty0 (192.0.2.70)
Mar 12 09:31:55.372: %LINK-5-CHANGED: Interface GigabitEthernet0/1, changed state to administratively down
Mar 12 11:47:09.158: %NTP-6-PEERSYNC: NTP synced to peer 192.0.2.123
Mar 12 14:20:33.902: %LINEPROTO-5-UPDOWN: Line protocol on Interface Serial0/0/0, changed state to down
Mar 12 14:20:51.377: %LINEPROTO-5-UPDOWN: Line protocol on Interface Serial0/0/0, changed state to up
Mar 12 16:05:12.640: %SEC-6-IPACCESSLOGS: list MANAGEMENT denied 198.18.7.21 1 packet
)";
}   // namespace

// The empty lines at both ends set the banner apart from what is shown before and after it. The
// device name is written out here, as it is in the reports and the configuration, so a new
// kHostname does not reach it.
std::string login_banner() {
    return "\n"
           "demo-router: a demonstration device for ostrel; nothing here is real.\n"
           "Authorized access only.\n"
           "\n";
}

// Constant text: the uptime does not advance with the clock. The image name repeats the "boot
// system" line of kConfigurationBody, and the three Gigabit Ethernet and one serial interface are
// those configured there.
std::string version_report() {
    return "Demo Network Operating System Software\n"
           "DNOS Software (DR2900-UNIVERSAL-M), Version 15.2(4)M7, RELEASE SOFTWARE (fc2)\n"
           "Technical Support: https://support.example.net/dnos\n"
           "Compiled Tue 12-Mar-24 06:11 by release-engineering\n"
           "\n"
           "ROM: System Bootstrap, Version 15.0(1r)M16, RELEASE SOFTWARE (fc1)\n"
           "\n"
           "demo-router uptime is 12 weeks, 3 days, 4 hours, 18 minutes\n"
           "System returned to ROM by power-on\n"
           "System restarted at 08:58:41 UTC Tue Mar 12 2024\n"
           "System image file is \"flash0:dnos-dr2900-15.2.4.bin\"\n"
           "Last reload type: Normal Reload\n"
           "\n"
           "DR-2901/K9 (revision 1.0) with 491520K/32768K bytes of memory.\n"
           "Processor board ID DEMO1234A5B\n"
           "3 Gigabit Ethernet interfaces\n"
           "1 Serial interface\n"
           "DRAM configuration is 64 bits wide with parity disabled.\n"
           "255K bytes of non-volatile configuration memory.\n"
           "250880K bytes of ATA System CompactFlash 0 (Read/Write)\n"
           "\n"
           "Configuration register is 0x2102\n";
}

// The name is filled in before the report is built, so the size line counts the text really shown.
// With the user "admin", each of the two six-byte marks becomes five bytes and the stated size is
// two less than that of kConfigurationBody.
std::string running_config(std::string_view user) {
    return configuration_report(replace_all(std::string(kConfigurationBody), "@USER@", user));
}

// The size covers `body` alone, without the lines added in front, and counts each line end as the
// one byte it has here, not as the CR LF sent later. A body of "hostname r1\nend\n" gives 12 + 4 =
// 16 bytes; an empty one gives 0.
std::string configuration_report(std::string_view body) {
    return "Building configuration...\n"
           "\n"
           "Current configuration : " +
           std::to_string(body.size()) + " bytes\n" + std::string(body);
}

// Only the user name varies, so the same user gets the same log on every call.
std::string logging_buffer(std::string_view user) {
    return replace_all(std::string(kLoggingBuffer), "@USER@", user);
}

// Takes the time as an argument instead of reading the clock, so a given `now` has a fixed result:
// 0 gives "*00:00:00.000 UTC Thu Jan  1 1970".
std::string clock_report(std::time_t now) {
    std::tm utc{};
    // gmtime_r fills the caller's own struct, where gmtime would use one shared by the whole
    // process.
    gmtime_r(&now, &utc);
    char text[64];
    // A time_t holds whole seconds, so the milliseconds are a literal ".000". %e pads a one-digit
    // day with a space, which keeps the width steady.
    std::size_t n = std::strftime(text, sizeof text, "*%H:%M:%S.000 UTC %a %b %e %Y\n", &utc);
    // `n` leaves out the terminating zero. It is 0 if the text did not fit, and the result is then
    // empty instead of made from an undefined buffer.
    return std::string(text, n);
}
