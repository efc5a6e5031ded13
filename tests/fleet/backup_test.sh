#!/usr/bin/env bash
# examples/backup end to end against demo hosts on loopback: the first night
# commits every host, the second commits nothing, a host cut in the middle of
# its configuration keeps its file and is listed incomplete, a changed
# configuration makes one commit naming its host, a refused connection is
# tried again and a refused login is not; from cron's bare environment, and
# through parallel --sshlogin when an sshd can be started here.
#
#   tests/fleet/backup_test.sh OSTREL DEMO_HOST BACKUP
set -u
[ $# -eq 3 ] || { echo "usage: $0 OSTREL DEMO_HOST BACKUP" >&2; exit 2; }
ostrel=$(readlink -f "$1")
demo_host=$(readlink -f "$2")
backup=$(readlink -f "$3")
export OSTREL=$ostrel
here=$(cd "$(dirname "$0")" && pwd)
rules=$here/../../examples/config-filter.rules
source "$here/fleet_hosts.sh"
source "$here/ssh_worker.sh"

command -v parallel >/dev/null || { echo "SKIPPED: GNU parallel is missing (Debian: parallel)"; exit 77; }
command -v git >/dev/null || { echo "SKIPPED: git is missing"; exit 77; }

fleet_dir=$(mktemp -d)
cleanup() {
    stop_ssh_worker
    stop_fleet_hosts
    rm -rf "$fleet_dir"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# expect_row HOST STATUS [DETAIL]: the last backup's table has that row.
expect_row() {
    awk -v host="$1" -v status="$2" -v detail="${3-}" -v any=$(($# < 3)) '
        $1 == host && $2 == status && (any || index($0, detail)) { found = 1 }
        END { exit !found }' out || fail "no row $1 | $2 | ${3-} in: $(cat out)"
}
commits() { git -C repo rev-list --count HEAD 2>/dev/null || echo 0; }

# write_script NAME HOST [PASSWORD]: the script NAME.scr backs HOST up into
# configs/NAME.cfg.
write_script() {
    printf 'LOGFILE=configs/%s.cfg\nHOST=%s\nLOGIN=%s/%s\nterminal length 0\nshow running-config\nexit\n' \
        "$1" "$2" "$fleet_user" "${3:-$fleet_password}" >"$1.scr"
}

# run_backup [OPTION]...: the backup of r1 and r2 into ./repo; status in
# $status, table in ./out.
run_backup() {
    "$backup" --repo repo --filter "$rules" --timeout 10 --limit 60 --retry-wait 0 "$@" \
        r1.scr r2.scr >out 2>err
    status=$?
}

mkdir -p "$fleet_dir/night" && cd "$fleet_dir/night" || exit 1
cat >r1.config <<'CONFIG'
! Last configuration change at 09:14:02 UTC Tue Mar 12 2024 by admin
hostname r1
 enable secret 5 $1$Xd9q$ZkR2yW0pN8vLqT3mB7cJe.
end
CONFIG
fleet_host_options="--at-once --config $fleet_dir/night/r1.config"
start_demo_host || exit 1
r1=127.0.0.1:$fleet_port
fleet_host_options="--at-once"
start_demo_host || exit 1
r2=127.0.0.1:$fleet_port
write_script r1 "$r1"
write_script r2 "$r2"

# The first night: both hosts, one commit; the secret masked, the volatile line dropped.
run_backup
[ "$status" -eq 0 ] || fail "the first backup ended with $status: $(cat out err)"
expect_row "$r1" changed configs/r1.cfg
expect_row "$r2" changed configs/r2.cfg
[ "$(commits)" -eq 1 ] || fail "the first backup made $(commits) commits, not 1"
git -C repo log -1 --format=%s | grep -qF "$r1" || fail "the commit does not name $r1"
grep -q '^ enable secret 5 <hidden:[0-9a-f]\{8\}>.$' repo/configs/r1.cfg || fail "the secret is not masked: $(cat repo/configs/r1.cfg)"
grep -q 'Last configuration change' repo/configs/r1.cfg && fail "the volatile line stayed"
grep -q 'demo-router#\|show running-config\|More' repo/configs/r2.cfg && fail "more than the output in r2.cfg"
cmp -s <(printf 'Building configuration...\n\n') <(head -n 2 repo/configs/r1.cfg | tr -d '\r') ||
    fail "r1.cfg does not start with the output: $(head -n 3 repo/configs/r1.cfg)"
[ -z "$(git -C repo status --porcelain)" ] || fail "files left out of the commit: $(git -C repo status --porcelain)"
[ -n "$(find repo -name '.ostrel-run.*')" ] && fail "the backup's scratch directory stayed"
[ -s err ] && fail "the backup wrote to standard error: $(cat err)"

# The second night: nothing changed, nothing committed.
run_backup
[ "$status" -eq 0 ] || fail "the second backup ended with $status"
expect_row "$r1" unchanged
expect_row "$r2" unchanged
[ "$(commits)" -eq 1 ] || fail "the second backup made a commit"

# A host cut in the middle of its configuration: its file stays, it is
# listed incomplete, status 2, and nothing is committed.
good=$(git -C repo show HEAD:configs/r2.cfg | md5sum)
fleet_host_options="--at-once --cut-config-after 20"
start_demo_host || exit 1
cut=127.0.0.1:$fleet_port
write_script r2 "$cut"
run_backup
[ "$status" -eq 2 ] || fail "the backup with a cut host ended with $status, not 2"
expect_row "$cut" incomplete "host closed the connection"
expect_row "$r1" unchanged
[ "$(md5sum <repo/configs/r2.cfg)" = "$good" ] || fail "the cut host's file changed"
[ -s repo/configs/r2.cfg.incomplete ] || fail "no r2.cfg.incomplete beside it"
[ "$(commits)" -eq 1 ] || fail "the cut night made a commit"
[ -z "$(git -C repo status --porcelain)" ] || fail "the incomplete file is not ignored"

# A changed configuration: one commit, naming its host alone; the next good
# night of the cut host takes its name back.
write_script r2 "$r2"
sed -i 's/hostname r1/hostname r1-renamed/' r1.config
run_backup
[ "$status" -eq 0 ] || fail "the backup after the change ended with $status"
expect_row "$r1" changed configs/r1.cfg
expect_row "$r2" unchanged
[ "$(commits)" -eq 2 ] || fail "the change made $(( $(commits) - 1 )) commits, not 1"
subject=$(git -C repo log -1 --format=%s)
[ "$subject" = "Configuration changed: $r1" ] || fail "the commit's subject is \"$subject\""
[ "$(git -C repo diff --name-only HEAD~1 HEAD)" = configs/r1.cfg ] || fail "the commit holds more than r1.cfg"
[ -e repo/configs/r2.cfg.incomplete ] && fail "the leftover r2.cfg.incomplete stayed"

# From cron: no terminal, a bare environment, no git identity.
env -i PATH=/usr/bin:/bin OSTREL="$ostrel" setsid "$backup" --repo repo --filter "$rules" \
    --timeout 10 r1.scr r2.scr </dev/null >out 2>err
status=$?
[ "$status" -eq 0 ] || fail "the backup from a bare environment ended with $status: $(cat out err)"
expect_row "$r1" unchanged

# A refused connection is tried again at the end (the host comes up in
# between); a refused login never is.
find_unreachable_port || exit 1
late=127.0.0.1:$fleet_port
write_script late "$late"
start_demo_host || exit 1
wrong=127.0.0.1:$fleet_port
write_script wrong "$wrong" not-the-password
( sleep 1; "$demo_host" --user "$fleet_user" --password "$fleet_password" --at-once "$late" >/dev/null 2>&1 & echo $! >late.pid ) &
began=$(date +%s)
"$backup" --repo repo --timeout 10 --limit 60 --rounds 2 --retry-wait 4 late.scr wrong.scr >out 2>err
status=$?
elapsed=$(( $(date +%s) - began ))
for ((tries = 0; tries < 50; tries++)); do [ -s late.pid ] && break; sleep 0.1; done
[ -s late.pid ] && fleet_pids+=("$(cat late.pid)")
[ "$status" -eq 2 ] || fail "the backup with a refused login ended with $status, not 2"
expect_row "$late" changed configs/late.cfg
expect_row "$wrong" incomplete "login refused"
# Two retry rounds for the refused login would have taken two more waits.
[ "$elapsed" -lt 8 ] || fail "the refused login was tried again ($elapsed s)"

# Over ssh: the rules and the key go to the worker and the logs come back.
ssh_case() {
    start_ssh_worker || return
    local remote=$fleet_dir/remote-work
    sed -i 's/hostname r1-renamed/hostname r1-over-ssh/' r1.config
    PARALLEL_SSH="ssh -F $ssh_dir/ssh_config" run_backup --sshlogin fleet-test --workdir "$remote"
    [ "$status" -eq 0 ] || fail "the backup over ssh ended with $status: $(cat out err)"
    expect_row "$r1" changed configs/r1.cfg
    expect_row "$r2" unchanged
    grep -q '^hostname r1-over-ssh' repo/configs/r1.cfg || fail "r1.cfg did not come back over ssh"
    [ -n "$(find "$remote" -name '*.scr' -o -name '*.key' -o -name '*.cfg' 2>/dev/null)" ] &&
        fail "scripts, key or logs stayed on the worker: $(find "$remote")"
    echo "--sshlogin case: the backup ran through sshd on 127.0.0.1:$ssh_port"
}
ssh_case

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
