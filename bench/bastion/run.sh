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

source "$(dirname "$0")/../../tests/support/loopback_sshd.sh"
dir=$(mktemp -d)
cleanup() {
  stop_loopback_sshd
  rm -rf "$dir"
}
trap cleanup EXIT

start_loopback_sshd "$dir" bastion || { echo "bastion: $sshd_problem" >&2; exit 77; }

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
