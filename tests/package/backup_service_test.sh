#!/usr/bin/env bash
# The example backup service's command, run the way its unit has systemd run
# it, against demo hosts on loopback: its ExecStart= with the credentials and
# state directories filled in, as another user than root with no new
# privileges, in its working directory with its environment and umask, and
# with the whole file system read-only but its state directory and /tmp
# (ProtectSystem=strict, PrivateTmp=yes). The credentials file is a copy
# only that user may read, as LoadCredential= hands it over. Two nights: the
# first commits both devices' configurations, the second nothing.
#
#   tests/package/backup_service_test.sh ROOT DEMO_HOST
#
# ROOT is a root the package is installed in (scripts/check-package's). Exit
# status 77 when this cannot be done here: not root, no mount namespace.
set -u
[ $# -eq 2 ] || { echo "usage: $0 ROOT DEMO_HOST" >&2; exit 2; }
root=$(readlink -f "$1")
demo_host=$(readlink -f "$2")
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root: another user and a mount namespace"
for tool in unshare setpriv git parallel; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
unshare --mount true 2>/dev/null || skip "no mount namespace here"
unit=$root/usr/share/doc/ostrel/examples/systemd/ostrel-backup.service
[ -f "$unit" ] || { echo "FAIL: no $unit"; exit 1; }
run_as=65534   # nobody: neither root nor the owner of anything here

scratch=$(mktemp -d)
chmod 755 "$scratch"
demo_pids=()
cleanup() {
    local pid
    for pid in "${demo_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A setting of the unit's [Service] section (the last one given).
setting() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
# The specifiers the unit uses, and the paths of the installed package and
# of /etc/ostrel moved into this test's directories.
state_root=$scratch/var-lib
credentials=$scratch/credentials
etc=$scratch/etc/ostrel
fill_in() {
    sed -e "s|%S|$state_root|g" -e "s|%d|$credentials|g" -e "s|/usr/bin/|$root/usr/bin/|g" \
        -e "s|/etc/ostrel/|$etc/|g" <<<"$1"
}
state=$state_root/$(setting StateDirectory)
mkdir -p "$state" "$credentials" "$etc/backup"
chown "$run_as" "$state" && chmod "$(setting StateDirectoryMode)" "$state"

start_demo_host() {
    local out tries
    out=$(mktemp "$scratch/demo.XXXXXX")
    "$demo_host" --user admin --password demo-secret --at-once 127.0.0.1:0 >"$out" 2>&1 &
    demo_pids+=("$!")
    for ((tries = 0; tries < 100; tries++)); do
        port=$(sed -n 's/^ostrel-demo-host: listening on [0-9.]*:\([0-9]*\)$/\1/p' "$out")
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    echo "FAIL: the demo host did not start: $(cat "$out")"
    exit 1
}
# Scripts without a password, readable by all, as the unit's comment says.
for name in rtr1 rtr2; do
    start_demo_host
    printf 'HOST=127.0.0.1:%s\nLOGIN=admin\nLOGFILE=%s.cfg\nterminal length 0\nshow running-config\nexit\n' \
        "$port" "$name" >"$etc/backup/$name.scr"
    chmod 644 "$etc/backup/$name.scr"
done
# The credentials: root's own file, and the copy the run gets.
printf 'default login admin password demo-secret\n' >"$etc/netrc"
chmod 600 "$etc/netrc"
cp "$etc/netrc" "$credentials/$(setting LoadCredential | sed 's/:.*//')"
chown -R "$run_as" "$credentials"
chmod 400 "$credentials"/*
chmod 500 "$credentials"

command=$(fill_in "$(setting ExecStart)")
directory=$(fill_in "$(setting WorkingDirectory)")
environment=()
for assignment in $(setting Environment); do environment+=("$(fill_in "$assignment")"); done
umask_value=$(setting UMask)

# One night: everything read-only but /tmp, where this test's directories
# lie (of which the run may write only its state directory), and the run as
# another user that can gain nothing.
{
    echo 'set -e'
    echo 'mount --make-rprivate /'
    echo 'mount --bind /tmp /tmp'
    for ro in "$root" "$scratch/etc" "$credentials"; do
        printf 'mount --bind %q %q\nmount -o remount,bind,ro %q\n' "$ro" "$ro" "$ro"
    done
    echo 'mount -o remount,bind,ro /'
    printf 'exec setpriv --reuid=%q --regid=%q --clear-groups --no-new-privs ' "$run_as" "$run_as"
    printf 'env -i PATH=%q ' "$root/usr/bin:/usr/bin:/bin"
    printf '%q ' "${environment[@]}" "CREDENTIALS_DIRECTORY=$credentials" "STATE_DIRECTORY=$state"
    printf 'sh -c %q sh %q %q %q\n' 'cd "$1" && umask "$2" && eval "exec $3"' \
        "$directory" "$umask_value" "$command"
} >"$scratch/night"
night() { unshare --mount bash "$scratch/night" >"$scratch/out" 2>"$scratch/err"; }
commits() { git -c safe.directory='*' -C "$state/configs" rev-list --count HEAD 2>/dev/null || echo 0; }

night
status=$?
[ "$status" -eq 0 ] || fail "the first night ended with $status: $(cat "$scratch/out" "$scratch/err")"
for name in rtr1 rtr2; do
    config=$state/configs/$name.cfg
    grep -q "^hostname" "$config" 2>/dev/null || fail "$name.cfg holds no configuration: $(cat "$config" 2>&1)"
    [ "$(stat -c %u "$config" 2>/dev/null)" = "$run_as" ] || fail "$name.cfg is not the run's user's"
    [ "$(stat -c %a "$config" 2>/dev/null)" = 600 ] || fail "$name.cfg is readable by others (UMask=)"
done
[ "$(commits)" = 1 ] || fail "the first night made $(commits) commits, not 1"
grep -rq demo-secret "$state" && fail "the password is in the state directory"
[ -d "$state/.parallel" ] || fail "parallel kept nothing in the run's home, the state directory"

night
status=$?
[ "$status" -eq 0 ] || fail "the second night ended with $status: $(cat "$scratch/out" "$scratch/err")"
[ "$(commits)" = 1 ] || fail "the second night made a commit"

[ "$failures" -eq 0 ] || exit 1
echo "two nights of ostrel-backup.service as its unit runs it: one commit of two devices"
