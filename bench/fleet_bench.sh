#!/usr/bin/env bash
# A fleet through examples/run-many: 200 scripts, each one host and three
# commands, against demo hosts on loopback, at 1, 16 and 64 jobs. For each:
# the wall time, and over all ostrel processes the CPU time and the peak
# memory (GNU time, Debian: time), against the goals: 64 jobs at least 40
# times faster than 1, under 4 MiB per running ostrel.
#
#   bench/fleet_bench.sh BUILD_DIR
#
# It needs ostrel's --until-prompt (without it every command takes 5 s of
# silence and 1 job alone over an hour) and the --report, --timeout and
# --strict that run-many passes; without them it says so and exits 77.
# FLEET_BENCH_SCRIPTS and FLEET_BENCH_JOBS ("1 16 64") change the sizes;
# OSTREL names another ostrel to measure. The demo hosts answer each command
# after FLEET_BENCH_DELAY_MS (200), as devices across a wide-area link do:
# against a host on loopback that answers at once a run takes milliseconds,
# and the figure would measure how fast parallel starts jobs, not a fleet.
set -u
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
ostrel=${OSTREL:-$build/ostrel}
demo_host=$build/ostrel-demo-host
run_many=$here/../examples/run-many
scripts_count=${FLEET_BENCH_SCRIPTS:-200}
job_counts=(${FLEET_BENCH_JOBS:-1 16 64})
gnu_time=/usr/bin/time
fleet_host_options="--answer-delay ${FLEET_BENCH_DELAY_MS:-200}"
source "$here/../tests/fleet/fleet_hosts.sh"

for tool in parallel "$gnu_time" "$ostrel" "$demo_host"; do
    command -v "$tool" >/dev/null || { echo "fleet_bench: $tool is missing" >&2; exit 1; }
done
missing=$(missing_ostrel_options --until-prompt --report --timeout --strict)
if [ -n "$missing" ] && [ "${OSTREL_FLEET_FORCE:-}" != 1 ]; then
    echo "fleet_bench: not run: ostrel --help names no $missing"
    exit 77
fi

fleet_dir=$(mktemp -d)
trap 'stop_fleet_hosts; rm -rf "$fleet_dir"' EXIT

# One demo host per job that can run at once: each serves one connection at a time.
max_jobs=1
for jobs in "${job_counts[@]}"; do ((jobs > max_jobs)) && max_jobs=$jobs; done
ports=()
for ((i = 0; i < max_jobs; i++)); do
    start_demo_host || exit 1
    ports+=("$fleet_port")
done

# Every ostrel run under GNU time: its CPU seconds and peak RSS into a file of its own.
cat >"$fleet_dir/timed-ostrel" <<WRAPPER
#!/bin/sh
exec "$gnu_time" -q -f "%e %U %S %M" -o "\$(mktemp "$fleet_dir/times/run.XXXXXX")" "$ostrel" "\$@"
WRAPPER
chmod +x "$fleet_dir/timed-ostrel"

# CPU: the whole run (parallel and every ostrel) under GNU time, since one short run's
# own CPU time is below GNU time's 10 ms resolution.
printf '%-6s %9s %9s %9s %12s %12s\n' jobs "wall s" "cpu s" "cpu/run" "peak KiB max" "peak KiB sum"
declare -A wall_of
for jobs in "${job_counts[@]}"; do
    work=$fleet_dir/jobs-$jobs
    mkdir -p "$work" "$fleet_dir/times"
    rm -f "$fleet_dir"/times/*
    for ((i = 0; i < scripts_count; i++)); do
        printf 'LOGFILE=logs/host-%03d.log\nHOST=127.0.0.1:%s\nLOGIN=%s/%s\nshow clock\nshow version\nshow logging\nexit\n' \
            "$i" "${ports[i % ${#ports[@]}]}" "$fleet_user" "$fleet_password" >"$work/host-$(printf %03d "$i").scr"
    done
    (
        cd "$work" || exit 1
        began=$(date +%s.%N)
        OSTREL=$fleet_dir/timed-ostrel "$gnu_time" -q -f "%U %S" -o "$work/cpu" \
            "$run_many" --jobs "$jobs" --until-prompt --timeout 10 \
            --no-bar host-*.scr >/dev/null 2>"$work/stderr"
        status=$?
        ended=$(date +%s.%N)
        [ "$status" -eq 0 ] || { echo "run-many at $jobs jobs ended with $status:" >&2; tail -n 5 "$work/stderr" >&2; }
        awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.3f\n", b - a }' >"$work/wall"
    )
    wall=$(cat "$work/wall")
    wall_of[$jobs]=$wall
    cpu=$(awk '{ print $1 + $2 }' "$work/cpu")
    cat "$fleet_dir"/times/run.* | awk -v jobs="$jobs" -v wall="$wall" -v count="$scripts_count" -v cpu="$cpu" '
        { if ($4 > peak) peak = $4; sum += $4; n++ }
        END { printf "%-6s %9.3f %9.3f %9.4f %12d %12d\n", jobs, wall, cpu, n ? cpu / n : 0, peak, sum
              if (n != count) printf "  (%d runs measured)\n", n }'
    peak_of_max=$(cat "$fleet_dir"/times/run.* | awk '$4 > m { m = $4 } END { print m + 0 }')
    [ "$jobs" = "${job_counts[-1]}" ] && last_peak=$peak_of_max
done

first=${job_counts[0]}
last=${job_counts[-1]}
awk -v a="${wall_of[$first]}" -v b="${wall_of[$last]}" -v first="$first" -v last="$last" -v peak="$last_peak" '
BEGIN {
    speedup = b > 0 ? a / b : 0
    printf "%s jobs against %s: %.1f times faster (goal: at least 40 at 64 against 1) %s\n",
        last, first, speedup, (speedup >= 40 ? "met" : "NOT MET")
    printf "peak memory of one ostrel: %d KiB (goal: under 4096) %s\n", peak, (peak < 4096 ? "met" : "NOT MET")
}'
