# An sshd on loopback that parallel --sshlogin reaches as the worker
# "fleet-test"; sourced by bash. Stopped by its PID in stop_ssh_worker.
#
# Needs: fleet_dir (a scratch directory of the caller's). Sets ssh_dir (with
# ssh_config, for PARALLEL_SSH="ssh -F $ssh_dir/ssh_config"), ssh_port and
# sshd_pid.

source "$(dirname "${BASH_SOURCE[0]}")/../support/loopback_sshd.sh"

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
    start_loopback_sshd "$ssh_dir" fleet-test ||
        { echo "SKIPPED (--sshlogin case): $sshd_problem"; return 1; }
    ssh_port=$sshd_port
}

stop_ssh_worker() { stop_loopback_sshd; }
