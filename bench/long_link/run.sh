#!/usr/bin/env bash
# The long-link benchmark: throughput over a link with a 25 ms delay each way
# (50 ms round trip), where a receive window of 64 KiB caps a connection at
# about 64 KiB per round trip. Measures a raw socket-to-file copy with
# 65,536-byte socket buffers, a raw copy with the kernel's (autotuned)
# buffers, and each ostrel binary given, all with the same output.
#
#   bench/long_link/run.sh [--build DIR] [--size 64M] [--program PATH]...
#
# Run as root: it creates two network namespaces joined by the delayed link
# (tc netem on a veth pair where the kernel has netem, else a vde_switch hub
# and a vde wirefilter between two taps), and removes them afterwards. The
# host side is 10.199.0.1, the program's side 10.199.0.2. Every wait is
# bounded. Exit status: 0 when every run went through with every byte in
# place, 1 when one failed, 2 for bad usage, 77 when no delayed link can be
# made here.
set -euo pipefail

build=build
size=64M
programs=()
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --program) programs+=("$(realpath "$2")"); shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--size 64M] [--program PATH]..." >&2; exit 2 ;;
  esac
done
build=$(realpath "$build")
bench=$build/bench/ostrel_e2e_bench
launcher=$build/tests/support/ostrel_child_launcher
((${#programs[@]})) || programs=("$build/ostrel")
for binary in "$bench" "$launcher" "${programs[@]}"; do
  [[ -x $binary ]] || { echo "$binary: missing (build with -DOSTREL_BENCHMARKS=ON)" >&2; exit 2; }
done
if ((EUID != 0)); then
  echo "long link: needs root for its network namespaces; skipped" >&2
  exit 77
fi

readonly host_address=10.199.0.1 client_address=10.199.0.2 port=2323
readonly delay_ms=25 capped_buffer=65536 time_limit_s=240
readonly ns_host=ostrel-ll-host-$$ ns_client=ostrel-ll-client-$$
work=$(mktemp -d /tmp/ostrel-long-link.XXXXXX)
daemon_pids=()
host_pid=
link_kind=

cleanup() {
  local pid
  for pid in $host_pid "${daemon_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  ip netns del "$ns_host" 2>/dev/null || true
  ip netns del "$ns_client" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_host() { ip netns exec "$ns_host" "$@"; }
in_client() { ip netns exec "$ns_client" "$@"; }

# Waits up to 5 s for a file to exist, or for a device in a namespace.
wait_for() {
  local i
  for ((i = 0; i < 50; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

address_link() {   # DEVICE_ON_HOST_SIDE DEVICE_ON_CLIENT_SIDE
  ip -n "$ns_host" addr add "$host_address/24" dev "$1"
  ip -n "$ns_client" addr add "$client_address/24" dev "$2"
  local ns
  for ns in "$ns_host" "$ns_client"; do ip -n "$ns" link set lo up; done
  ip -n "$ns_host" link set "$1" up
  ip -n "$ns_client" link set "$2" up
}

link_with_netem() {
  ip -n "$ns_host" link add ll-host type veth peer name ll-client netns "$ns_client" || return 1
  if in_host tc qdisc add dev ll-host root netem delay "${delay_ms}ms" 2>/dev/null &&
     in_client tc qdisc add dev ll-client root netem delay "${delay_ms}ms" 2>/dev/null; then
    address_link ll-host ll-client
    link_kind="veth pair with tc netem, ${delay_ms} ms each way"
    return 0
  fi
  ip -n "$ns_host" link del ll-host 2>/dev/null || true
  return 1
}

# The hub owns the host side's tap; the wirefilter, started in the other
# namespace, plugs the hub into the client side's tap with the delay (the
# same in both directions).
link_with_vde() {
  command -v vde_switch >/dev/null && command -v wirefilter >/dev/null || return 1
  in_host vde_switch --daemon --hub --tap ll-host --sock "$work/hub" \
    --pidfile "$work/hub.pid" </dev/null >"$work/hub.log" 2>&1 || return 1
  wait_for test -s "$work/hub.pid" || return 1
  daemon_pids+=("$(cat "$work/hub.pid")")
  wait_for ip -n "$ns_host" link show ll-host || return 1
  in_client wirefilter --daemon --pidfile "$work/filter.pid" -d "$delay_ms" \
    -v "$work/hub:tap://ll-client" </dev/null >"$work/filter.log" 2>&1 || return 1
  wait_for test -s "$work/filter.pid" || return 1
  daemon_pids+=("$(cat "$work/filter.pid")")
  wait_for ip -n "$ns_client" link show ll-client || return 1
  address_link ll-host ll-client
  link_kind="vde_switch hub and vde wirefilter between two taps, ${delay_ms} ms each way"
}

ip netns add "$ns_host"
ip netns add "$ns_client"
if ! link_with_netem && ! link_with_vde; then
  echo "long link: neither tc netem nor vde_switch/wirefilter (Debian: vde2) works here; skipped" >&2
  exit 77
fi

# Starts the bench host on the host side; waits until it listens.
start_host() {   # ROLE
  in_host "$bench" --serve "$1" "$size" "$host_address" "$port" >"$work/host.out" 2>&1 &
  host_pid=$!
  if ! wait_for in_host sh -c "ss -Htln 'sport = :$port' | grep -q ."; then
    echo "the bench host does not listen" >&2
    exit 1
  fi
}

# Runs ARGS on the client side through the launcher (no file size or open
# files limit); sets wall, cpu, exit. The launcher stops the program when its
# descriptor 4 turns readable: here a FIFO that nothing writes to.
run_client() {
  [[ -p $work/stop ]] || mkfifo "$work/stop"
  in_client "$launcher" "$time_limit_s" -1 -1 "$@" </dev/null >"$work/client.out" 2>&1 \
    3>"$work/launch.report" 4<>"$work/stop"
  local timed_out=1
  exit_status=launch wall=- user=0 system=0
  read -r _ timed_out exit_status wall user system _ < <(grep '^end' "$work/launch.report") ||
    true
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  ((timed_out == 0)) || exit_status=timeout
}

# Waits for the bench host (stopped at once when the client failed); sets
# host_status and host_report.
finish_host() {
  host_status=0
  [[ $exit_status == 0 ]] || kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" || host_status=$?
  host_pid=
  host_report=$(cat "$work/host.out")
}

# The first raw copy is kept as what every later run must match byte for byte.
expected=$work/expected
mib() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1048576 }'; }

failures=0
report() {   # LABEL SECONDS_FOR_THE_OUTPUT STATUS_TEXT
  local rate=-
  [[ $3 == ok ]] && rate="$(mib "$payload" "$2") MiB/s"
  [[ $2 == - ]] || set -- "$1" "$(printf %.3f "$2")" "$3"
  printf '%-44s %10s s %14s   cpu %6s s   %s\n' "$1" "$2" "$rate" "$cpu" "$3"
  [[ $3 == ok ]] || failures=$((failures + 1))
}

measure_raw() {   # LABEL BUFFER_SIZE
  start_host raw
  run_client "$bench" --raw-copy "$host_address" "$port" "$work/copy" "$2"
  finish_host
  local status=ok
  if [[ $exit_status != 0 || $host_status != 0 ]]; then
    status="failed (copy $exit_status, host: $host_report)"
  elif [[ ! -s $expected ]]; then
    if (($(stat -c %s "$work/copy") == $(numfmt --from=iec "$size"))); then
      cp "$work/copy" "$expected"
    else
      status="failed: the copy is short"
    fi
  elif ! cmp -s "$work/copy" "$expected"; then
    status="failed: the copy differs"
  fi
  payload=$(stat -c %s "$work/copy" 2>/dev/null || echo 0)
  report "$1" "$wall" "$status"
  rm -f "$work/copy"
}

# ostrel's time for the output: the command's arrival to the logout text's, at
# the host, less the fixed 5 s silence that ends the command.
measure_program() {   # PROGRAM
  local script=$work/run.scr log=$work/run.log
  printf 'LOGFILE=%s\nHOST=%s:%s\nLOGIN=bench/bench-pw\ncollect\nexit\n' \
    "$log" "$host_address" "$port" >"$script"
  start_host telnet
  run_client "$1" "$script"
  finish_host
  local status=ok seconds=-
  # The log: "\r\n", then "\r\n" and the prompt "host$ ", the output, "\n".
  if [[ $exit_status != 0 || $host_status != 0 ]]; then
    status="failed (ostrel $exit_status, host: $host_report)"
  elif [[ ! -s $expected ]]; then
    status="failed: no raw copy went through to compare the log with"
  elif [[ ! -f $log ]] || (($(stat -c %s "$log") != $(stat -c %s "$expected") + 11)) ||
       ! cmp -s -i 10:0 "$log" "$expected" -n "$(stat -c %s "$expected")"; then
    mkdir -p "$build/bench/work"
    cp "$log" "$build/bench/work/long-link-failed.log"
    status="failed: the log differs from what the host sent (kept in $build/bench/work)"
  else
    seconds=$(awk -v t="${host_report##* }" 'BEGIN { printf "%.3f", t - 5 }')
  fi
  payload=$(stat -c %s "$expected" 2>/dev/null || echo 0)
  report "ostrel $1" "$seconds" "$status"
  rm -f "$log"
}

echo "long link: $link_kind; $size of 80-byte lines; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
     "Linux $(uname -r); tcp_rmem $(xargs </proc/sys/net/ipv4/tcp_rmem)"
printf '%-44s %12s %14s\n' "" "output" "throughput"
measure_raw "raw copy, kernel's socket buffers" 0
measure_raw "raw copy, socket buffers of $capped_buffer" "$capped_buffer"
for program in "${programs[@]}"; do measure_program "$program"; done
((failures == 0))
