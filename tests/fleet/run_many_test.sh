#!/usr/bin/env bash
# examples/run-many end to end: 30 scripts side by side against demo hosts on
# loopback (good ones, wrong passwords, a port nobody listens on, a host that
# never prompts), then every log, every report, every exit status, the table of
# failed hosts, and that the run took about as long as its slowest script.
# One more case runs two scripts through parallel --sshlogin to an sshd on
# loopback when sshd can be started here.
#
#   tests/fleet/run_many_test.sh OSTREL DEMO_HOST RUN_MANY
#
# It needs ostrel's --report, --timeout and --strict. Without them it is
# skipped (exit status 77); OSTREL_FLEET_FORCE=1 runs it anyway.
set -u
[ $# -eq 3 ] || { echo "usage: $0 OSTREL DEMO_HOST RUN_MANY" >&2; exit 2; }
# Absolute: the test runs them from its scratch directories.
ostrel=$(readlink -f "$1")
demo_host=$(readlink -f "$2")
run_many=$(readlink -f "$3")
export OSTREL=$ostrel
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fleet_hosts.sh"

skip() {
    echo "SKIPPED: $*"
    exit 77
}
command -v parallel >/dev/null || skip "GNU parallel is missing (Debian: parallel)"
missing=$(missing_ostrel_options --report --timeout --strict)
if [ -n "$missing" ] && [ "${OSTREL_FLEET_FORCE:-}" != 1 ]; then
    skip "ostrel --help names no $missing (OSTREL_FLEET_FORCE=1 runs the test anyway)"
fi

fleet_dir=$(mktemp -d)
sshd_pid=
cleanup() {
    [ -z "$sshd_pid" ] || { kill -TERM "$sshd_pid"; wait "$sshd_pid"; } 2>/dev/null
    stop_fleet_hosts
    rm -rf "$fleet_dir"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# fail unless FILE holds TEXT (a fixed string)
expect_in() { grep -qF -e "$2" "$1" 2>/dev/null || fail "$1 lacks: $2"; }
expect_not_in() { ! grep -qF -e "$2" "$1" 2>/dev/null || fail "$1 holds: $2"; }

wrong_password=not-the-password
commands=("show clock" "show version")

# write_script NAME HOST PASSWORD
write_script() {
    {
        echo "LOGFILE=logs/$1.log"
        echo "HOST=$2"
        echo "LOGIN=$fleet_user/$3"
        printf '%s\n' "${commands[@]}"
        echo "exit"
    } >"$1.scr"
}

# check_report NAME RESULT: one session line with that result, then totals.
check_report() {
    local report=$1.report.jsonl
    [ -f "$report" ] || { fail "$report is missing"; return; }
    local lines
    lines=$(wc -l <"$report")
    [ "$lines" -eq 2 ] || fail "$report has $lines lines, not a session and the totals"
    grep -qv '^{.*}$' "$report" && fail "$report has a line that is no JSON object"
    head -n 1 "$report" | grep -qF "\"type\":\"session\"" || fail "$report: no session line first"
    head -n 1 "$report" | grep -qF "\"result\":\"$2\"" || fail "$report: result is not \"$2\""
    tail -n 1 "$report" | grep -qF "\"type\":\"totals\"" || fail "$report: no totals line last"
    expect_not_in "$report" "$fleet_password"
    expect_not_in "$report" "$wrong_password"
    local command
    for command in "${commands[@]}"; do expect_not_in "$report" "$command"; done
}

mkdir -p "$fleet_dir/run"
cd "$fleet_dir/run" || exit 1
names=()
for i in $(seq -w 1 25); do
    start_demo_host || exit 1
    write_script "good-$i" "127.0.0.1:$fleet_port" "$fleet_password"
    names+=("good-$i")
done
for i in 1 2 3; do
    start_demo_host || exit 1
    write_script "wrong-password-$i" "127.0.0.1:$fleet_port" "$wrong_password"
    names+=("wrong-password-$i")
done
find_unreachable_port || exit 1
write_script unreachable "127.0.0.1:$fleet_port" "$fleet_password"
unreachable_port=$fleet_port
start_silent_host || exit 1
write_script silent "127.0.0.1:$fleet_port" "$fleet_password"
names+=(unreachable silent)
# The order parallel takes them in, which its job log numbers.
mapfile -t scripts < <(printf '%s.scr\n' "${names[@]}" | sort)

began=$(date +%s.%N)
"$run_many" --jobs 30 --timeout 10 --limit 90 --joblog joblog "${scripts[@]}" >stdout 2>stderr
status=$?
ended=$(date +%s.%N)
[ "$status" -eq 2 ] || fail "run-many ended with $status, not 2"

# Exit status of each run, from the job log.
declare -A exit_of
for ((i = 0; i < ${#scripts[@]}; i++)); do
    exit_of[${scripts[i]%.scr}]=$(awk -F '\t' -v seq=$((i + 1)) '$1 == seq { print $7 }' joblog)
done

for name in "${names[@]}"; do
    case $name in
        good-*)
            expected_exit=0
            check_report "$name" ok
            expect_in "logs/$name.log" "demo-router#show clock"
            expect_in "logs/$name.log" "Demo Network Operating System"
            expect_not_in stderr "$name.scr"
            ;;
        wrong-password-*)
            expected_exit=2
            check_report "$name" "login refused"
            expect_in "$name.report.jsonl" '"login":"refused"'
            expect_not_in "$name.report.jsonl" '"login_last_line":""'
            expect_not_in "logs/$name.log" "demo-router#"
            expect_in stderr "$name.scr"
            ;;
        unreachable)
            expected_exit=2
            check_report "$name" "connect failed"
            expect_in "$name.report.jsonl" '"connected":false'
            expect_in "logs/$name.log" "127.0.0.1:$unreachable_port"
            expect_in stderr "$name.scr"
            ;;
        silent)
            expected_exit=2
            check_report "$name" "login timed out"
            expect_not_in "logs/$name.log" "demo-router#"
            expect_in stderr "$name.scr"
            ;;
    esac
    [ -f "logs/$name.log" ] || fail "logs/$name.log is missing"
    expect_not_in "logs/$name.log" "$fleet_password"
    [ "${exit_of[$name]}" = "$expected_exit" ] ||
        fail "$name.scr ended with '${exit_of[$name]}', not $expected_exit"
done
expect_in stderr "5 of 30 runs did not end well"

# Side by side: the whole run takes about as long as its slowest script.
read -r slowest total < <(awk -F '\t' 'NR > 1 { t += $4; if ($4 > m) m = $4 } END { print m, t }' joblog)
wall=$(awk -v a="$began" -v b="$ended" 'BEGIN { print b - a }')
echo "wall ${wall}s, slowest script ${slowest}s, all scripts together ${total}s"
awk -v w="$wall" -v s="$slowest" -v t="$total" 'BEGIN { exit !(w < s + 10 && w * 3 < t) }' ||
    fail "the runs did not go side by side"

# Through parallel --sshlogin to an sshd on loopback: the scripts are copied
# there, run in the work directory, and the reports come back.
ssh_case() {
    local tool
    for tool in sshd ssh ssh-keygen rsync; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
            { echo "SKIPPED (--sshlogin case): $tool is missing"; return; }
    done
    [ "$(id -u)" = 0 ] || { echo "SKIPPED (--sshlogin case): sshd needs root here"; return; }
    local ssh_dir=$fleet_dir/ssh
    mkdir -p "$ssh_dir" /run/sshd
    ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
    cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
    local port attempt
    for ((attempt = 0; attempt < 5; attempt++)); do
        port=$((20000 + RANDOM % 30000))
        cat >"$ssh_dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
CONFIG
        "$(command -v sshd || echo /usr/sbin/sshd)" -D -e -f "$ssh_dir/sshd_config" 2>"$ssh_dir/sshd.log" &
        sshd_pid=$!
        local tries
        for ((tries = 0; tries < 50; tries++)); do
            grep -q "Server listening" "$ssh_dir/sshd.log" && break 2
            kill -0 "$sshd_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -TERM "$sshd_pid" 2>/dev/null
        wait "$sshd_pid" 2>/dev/null
        sshd_pid=
    done
    [ -n "$sshd_pid" ] || { echo "SKIPPED (--sshlogin case): sshd did not start: $(tail -n 3 "$ssh_dir/sshd.log")"; return; }
    cat >"$ssh_dir/ssh_config" <<CONFIG
Host fleet-test
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
CONFIG
    mkdir -p "$fleet_dir/over-ssh" && cd "$fleet_dir/over-ssh" || return
    start_demo_host || return
    write_script ssh-good "127.0.0.1:$fleet_port" "$fleet_password"
    start_demo_host || return
    write_script ssh-wrong "127.0.0.1:$fleet_port" "$wrong_password"
    local remote=$fleet_dir/remote-work
    PARALLEL_SSH="ssh -F $ssh_dir/ssh_config" "$run_many" --sshlogin fleet-test \
        --workdir "$remote" --timeout 10 --limit 90 ssh-good.scr ssh-wrong.scr >stdout 2>stderr
    local ssh_status=$?
    [ "$ssh_status" -eq 2 ] || fail "run-many --sshlogin ended with $ssh_status, not 2: $(cat stderr)"
    check_report ssh-good ok
    check_report ssh-wrong "login refused"
    expect_in "$remote/logs/ssh-good.log" "demo-router#show clock"
    [ ! -e logs ] || fail "the runs over ssh wrote logs here, not in their work directory"
    [ ! -e "$remote/ssh-good.scr" ] || fail "the copied script, passwords and all, stayed in $remote"
    expect_in stderr ssh-wrong.scr
    expect_not_in stderr ssh-good.scr
    echo "--sshlogin case: two scripts run through sshd on 127.0.0.1:$port"
}
ssh_case

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed; run-many's standard error:"
    cat "$fleet_dir/run/stderr"
    exit 1
fi
echo "all checks passed"
