# Demo hosts on loopback for the fleet test and benchmark; sourced by bash.
# Every process started here is stopped by its PID in stop_fleet_hosts.
#
# Needs: demo_host (the ostrel-demo-host binary), fleet_dir (a scratch
# directory of the caller's).

fleet_user=admin
fleet_password=demo-secret
fleet_pids=()

# Starts one demo host on a free port of ADDRESS (default 127.0.0.1); sets
# fleet_port. Without --at-once in the options the demo host serves one
# connection after another, so every run that should not wait gets its own.
# Options for the demo host ("--answer-delay 200"), from the caller.
fleet_host_options=${fleet_host_options:-}

start_demo_host() {
    local address=${1:-127.0.0.1} out
    out=$(mktemp "$fleet_dir/host.XXXXXX")
    # shellcheck disable=SC2086
    "$demo_host" --user "$fleet_user" --password "$fleet_password" $fleet_host_options \
        "$address:0" >"$out" 2>&1 &
    fleet_pids+=("$!")
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        fleet_port=$(sed -n 's/^ostrel-demo-host: listening on [0-9.]*:\([0-9]*\)$/\1/p' "$out")
        [ -n "$fleet_port" ] && return 0
        sleep 0.1
    done
    echo "the demo host did not start: $(cat "$out")" >&2
    return 1
}

# A host that accepts connections and never says a word: a demo host that is
# stopped, whose listening socket the kernel still completes connections on.
start_silent_host() {
    start_demo_host || return 1
    kill -STOP "${fleet_pids[-1]}"
}

# A port nobody listens on: a demo host's, after it is gone.
find_unreachable_port() {
    start_demo_host || return 1
    local pid=${fleet_pids[-1]}
    unset 'fleet_pids[-1]'
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
}

stop_fleet_hosts() {
    local pid tries
    for pid in "${fleet_pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${fleet_pids[@]}"; do
        for ((tries = 0; tries < 50; tries++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    fleet_pids=()
}

# The ostrel options the fleet tools need that `ostrel --help` does not name.
missing_ostrel_options() {
    local help option missing=()
    help=$("$ostrel" --help 2>&1)
    for option in "$@"; do
        grep -q -e "$option" <<<"$help" || missing+=("$option")
    done
    echo "${missing[*]}"
}
