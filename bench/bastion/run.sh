#!/usr/bin/env bash
# The jump-host benchmark: one login and ten commands with --until-prompt,
# directly and through `--proxy-command "ssh -W %h:%p bastion"`, beside what
# an ssh connection to the bastion costs by itself (`ssh bastion true`: the
# key exchange, the login, one channel, the close). The goal: the jump adds
# no more than that set-up.
#
#   bench/bastion/run.sh [--build DIR] [--runs N]
#
# Run as root: it starts Debian's sshd on a free loopback port with a host
# key and a client key of its own (openssh-server, openssh-client) and stops
# it by its PID at the end. Exit status: 0 when every run went through, 1
# when one failed, 2 for bad usage, 77 when no sshd can be started here.
set -euo pipefail

build=build
runs=5
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--runs N]" >&2; exit 2 ;;
  esac
done
build=$(realpath "$build")
bench=$build/bench/ostrel_e2e_bench
[[ -x $bench ]] || { echo "$bench: missing (build with -DOSTREL_BENCHMARKS=ON)" >&2; exit 2; }
if ((EUID != 0)); then
  echo "bastion: sshd needs root here; skipped" >&2
  exit 77
fi
for tool in /usr/sbin/sshd ssh ssh-keygen; do
  command -v "$tool" >/dev/null || { echo "bastion: $tool missing (openssh-server); skipped" >&2; exit 77; }
done

dir=$(mktemp -d)
sshd_pid=
cleanup() {
  [[ -z $sshd_pid ]] || { kill -TERM "$sshd_pid"; wait "$sshd_pid"; } 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$dir/client_key"
cp "$dir/client_key.pub" "$dir/authorized_keys"
mkdir -p /run/sshd
for ((attempt = 0; attempt < 5; attempt++)); do
  port=$((20000 + RANDOM % 30000))
  cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
CONFIG
  /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
  sshd_pid=$!
  for ((tries = 0; tries < 50; tries++)); do
    grep -q "Server listening" "$dir/sshd.log" && break 2
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$sshd_pid" 2>/dev/null || true
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=
done
[[ -n $sshd_pid ]] || { echo "bastion: sshd did not start: $(tail -n 3 "$dir/sshd.log")" >&2; exit 77; }
cat >"$dir/ssh_config" <<CONFIG
Host bastion
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
CONFIG

# The set-up of one ssh connection: the median of $runs.
times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  ssh -F "$dir/ssh_config" bastion true
  times+=($(($(date +%s%N) - start)))
done
setup=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p" |
  awk '{ printf "%.3f", $1 / 1e9 }')
echo "ssh bastion true: median of $runs: ${setup} s"

"$bench" --ten-commands --runs "$runs" --proxy-setup "$setup" \
  --proxy-command "ssh -F $dir/ssh_config -W %h:%p bastion"
