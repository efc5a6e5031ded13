# An sshd on loopback that parallel --sshlogin reaches as the worker
# "fleet-test"; sourced by bash. Stopped by its PID in stop_ssh_worker.
#
# Needs: fleet_dir (a scratch directory of the caller's). Sets ssh_dir (with
# ssh_config, for PARALLEL_SSH="ssh -F $ssh_dir/ssh_config"), ssh_port and
# sshd_pid.

sshd_pid=

# Starts the worker; says "SKIPPED (--sshlogin case): why" and fails where
# it cannot run (a tool missing, not root).
start_ssh_worker() {
    local tool
    for tool in sshd ssh ssh-keygen rsync; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
            { echo "SKIPPED (--sshlogin case): $tool is missing"; return 1; }
    done
    [ "$(id -u)" = 0 ] || { echo "SKIPPED (--sshlogin case): sshd needs root here"; return 1; }
    ssh_dir=$fleet_dir/ssh
    mkdir -p "$ssh_dir" /run/sshd
    ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
    cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
    local attempt tries
    for ((attempt = 0; attempt < 5; attempt++)); do
        ssh_port=$((20000 + RANDOM % 30000))
        cat >"$ssh_dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $ssh_port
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
        for ((tries = 0; tries < 50; tries++)); do
            grep -q "Server listening" "$ssh_dir/sshd.log" && break 2
            kill -0 "$sshd_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -TERM "$sshd_pid" 2>/dev/null
        wait "$sshd_pid" 2>/dev/null
        sshd_pid=
    done
    [ -n "$sshd_pid" ] || { echo "SKIPPED (--sshlogin case): sshd did not start: $(tail -n 3 "$ssh_dir/sshd.log")"; return 1; }
    cat >"$ssh_dir/ssh_config" <<CONFIG
Host fleet-test
  HostName 127.0.0.1
  Port $ssh_port
  User $(id -un)
  IdentityFile $ssh_dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
CONFIG
}

stop_ssh_worker() {
    [ -z "$sshd_pid" ] || { kill -TERM "$sshd_pid"; wait "$sshd_pid"; } 2>/dev/null
    sshd_pid=
}
