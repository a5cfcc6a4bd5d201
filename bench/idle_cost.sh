#!/usr/bin/env bash
# The helper's cost at rest, setup finished. Each helper binary given runs at the same time
# as the others, each with a tablet of its own, so that two builds (today's main and a
# branch, say) are measured over the same windows of the same machine. Four phases: no tablet
# yet (a helper that never linked), then one linked tablet that pings every 10 s with status
# only, then with every extras key wanted, then after that tablet left (its service withdrawn
# and its server ended), which should cost what the first phase does. For each phase and
# helper it prints the share of one core its threads ran (their run time from
# /proc/<pid>/task/*/schedstat, in nanoseconds: utime and stime count 10 ms ticks, too coarse
# at 0.1 %), the same share from the process's tick counters as a check (it also counts
# threads that ended between two looks), its wake-ups per second (its threads' voluntary
# context switches: each is a sleep that ended in a wake-up), the CPU of
# the programs it started (ps, ping: reaped children's ticks) and its resident size.
#
#   bench/idle_cost.sh [-d SECONDS] [-r WINDOWS] [-s SECONDS] [-c CPUS] [-k KEYS] HELPER [HELPER...]
#     -d SECONDS  length of each measured window (default 120)
#     -r WINDOWS  windows per phase, one after the other; with more than one, a median row
#                 per helper follows (default 1)
#     -s SECONDS  wait before each phase: after the start, the link, the keys and the tablet's
#                 leaving (default 30)
#     -c CPUS     pin the helpers to these processors (taskset list, e.g. 2,3)
#     -k KEYS     the keys wanted in the third phase, space-separated
#                 (default: "nas net backup recent clipboard processes renders downloads")
#
# Needs root (network and mount namespaces) and openssl, avahi-daemon, avahi-publish and
# dbus-daemon. Nothing leaves the machine: each helper's Avahi daemon runs in a network
# namespace of its own that has only a loopback interface, on a private system bus, so
# neither another helper nor anything else on this machine (other Avahi users, tests run
# meanwhile) sees its tablet; the helpers themselves run in the machine's own network, so they
# sample its real interfaces, and reach their tablets on 127.0.0.1. The helpers get private
# homes with no session bus and no display, as in the tests.
set -euo pipefail

here=$(dirname "$(readlink -f "$0")")
window=120
settle=30
cpus=
keys="nas net backup recent clipboard processes renders downloads"
usage() { sed -n '15,23p' "$0" >&2; exit 2; }
windows=1
while getopts d:r:s:c:k: option; do
  case $option in
  d) window=$OPTARG ;;
  r) windows=$OPTARG ;;
  s) settle=$OPTARG ;;
  c) cpus=$OPTARG ;;
  k) keys=$OPTARG ;;
  *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
helpers=()
for h in "$@"; do
  [ -x "$h" ] || { echo "idle_cost: $h is not an executable" >&2; exit 2; }
  helpers+=("$(readlink -f "$h")")
done
[ "$(id -u)" = 0 ] || { echo "idle_cost: needs root (namespaces for the private Avahi daemons)" >&2; exit 2; }
for tool in openssl avahi-daemon avahi-publish dbus-daemon unshare ip python3; do
  command -v $tool >/dev/null || { echo "idle_cost: $tool is missing" >&2; exit 2; }
done

code=BENCH234 # a throwaway pairing code
salt=$(sed -n 's/^set(KEST_PAIRING_SALT "\([^"]*\)".*/\1/p' "$here/../cmake/BuildSettings.cmake")
key=$(openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt "pass:$code" -kdfopt "salt:$salt" \
  -kdfopt iter:200000 PBKDF2 | tr -d ':\n')
want=$(python3 -c 'import json, sys; print(json.dumps({"v": 1, "msg": {"want": {"_0": sys.argv[1].split()}}}))' "$keys")

run=$(mktemp -d /tmp/kest-idle-cost.XXXXXX)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_rig() { # index helper
  local i=$1 helper=$2 dir=$run/$1 port
  mkdir -p "$dir"/{home,config/Kestovar,data,cache,runtime,avahi}
  chmod 700 "$dir/runtime"
  printf '[General]\npairingCode=%s\nsetupDone=true\n' "$code" >"$dir/config/Kestovar/helper.conf"

  # A system bus of this rig's own.
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/bus.log" 2>&1 &
  children+=($!)
  local bus=unix:path=$dir/bus
  for _ in $(seq 50); do [ -S "$dir/bus" ] && break; sleep 0.1; done

  # Avahi on the loopback interface of a network namespace of its own, with its run folder
  # private too (another daemon may hold the machine's).
  DBUS_SYSTEM_BUS_ADDRESS=$bus unshare --net --mount --propagation private sh -c '
    ip link set lo up && mount -t tmpfs tmpfs /run && mkdir -p /run/avahi-daemon &&
    exec avahi-daemon -f "$0" --no-drop-root --no-chroot --no-rlimits --no-proc-title' \
    "$here/../tools/avahi-loopback.conf" >"$dir/avahi.log" 2>&1 </dev/null &
  children+=($!)
  for _ in $(seq 100); do grep -q 'Server startup complete' "$dir/avahi.log" && break; sleep 0.1; done
  grep -q 'Server startup complete' "$dir/avahi.log" || { echo "idle_cost: Avahi did not start:" >&2; cat "$dir/avahi.log" >&2; exit 1; }

  local pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  # No tablet is advertised yet: the helper starts as one that never linked.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" \
    XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SYSTEM_BUS_ADDRESS="$bus" \
    "${pin[@]}" "$helper" >"$dir/helper.log" 2>&1 &
  helper_pid[$i]=$!
  children+=($!)
}

# The tablet: a TLS pre-shared-key server that pings every 10 s, advertised on the rig's
# Avahi daemon.
start_tablet() { # index
  local i=$1 dir=$run/$1 bus=unix:path=$run/$1/bus port fd
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  tablet_port[$i]=$port
  mkfifo "$dir/to-tablet"
  openssl s_server -accept "127.0.0.1:$port" -nocert -psk "$key" -psk_identity plorvane \
    -cipher PSK-AES128-GCM-SHA256 -tls1_2 -brief <"$dir/to-tablet" >"$dir/tablet.log" 2>&1 &
  children+=($!)
  tablet_pids[$i]=$!
  exec {fd}>"$dir/to-tablet"
  tablet_input[$i]=$fd
  (while sleep 10; do printf '%s\n' '{"v":1,"msg":{"ping":{}}}'; done) >&"$fd" &
  children+=($!)
  tablet_pids[$i]+=" $!"
  DBUS_SYSTEM_BUS_ADDRESS=$bus avahi-publish -s "kest-idle-cost-$i" _morvanel._tcp "$port" >"$dir/publish.log" 2>&1 &
  children+=($!)
  publish_pid[$i]=$!
}

# The tablet leaves: its service is withdrawn, then its server ends; waits until the helper
# holds no connection to it.
stop_tablet() { # index
  local i=$1 pid
  kill "${publish_pid[$i]}" 2>/dev/null || true
  sleep 2
  for pid in ${tablet_pids[$i]}; do kill "$pid" 2>/dev/null || true; done
  local fd=${tablet_input[$i]}
  exec {fd}>&-
  for _ in $(seq 100); do
    [ -z "$(ss -tnH state established "( dport = :${tablet_port[$i]} )" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  echo "idle_cost: helper $i still holds a connection to its tablet" >&2
  exit 1
}

statuses() { [ -f "$run/$1/tablet.log" ] || { echo 0; return; }; grep -c '"status":' "$run/$1/tablet.log" || true; }

# Run time (ns) and voluntary switches of every thread of the process, added up per thread
# over looks once a second, so threads that start or end inside the window count too (up to
# the last look at them).
declare -A first_ns last_ns first_wakes last_wakes
look() { # index
  local i=$1 pid=${helper_pid[$1]} task ns key value wakes
  for task in /proc/"$pid"/task/*; do
    read -r ns _ 2>/dev/null <"$task/schedstat" || continue
    wakes=0
    while read -r key value; do
      [ "$key" = voluntary_ctxt_switches: ] && { wakes=$value; break; }
    done 2>/dev/null <"$task/status"
    local id=$i:${task##*/}
    if [ -z "${first_ns[$id]+x}" ]; then
      # A thread first seen after the window opened ran all its time inside it.
      if [ "$opened" = 1 ]; then first_ns[$id]=0; first_wakes[$id]=0
      else first_ns[$id]=$ns; first_wakes[$id]=$wakes; fi
    fi
    last_ns[$id]=$ns
    last_wakes[$id]=$wakes
  done
}
ticks() { # pid: utime + stime + cutime + cstime of /proc/<pid>/stat
  local fields
  read -r -a fields <<<"$(sed 's/^.*) //' /proc/"$1"/stat)"
  echo "$((fields[11] + fields[12])) $((fields[13] + fields[14]))"
}
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
rss_kib() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/"$1"/status; }

measure() { # phase name
  local phase=$1 i
  first_ns=() last_ns=() first_wakes=() last_wakes=()
  declare -A ticks_before statuses_before
  opened=0
  for i in "${!helpers[@]}"; do
    look "$i"
    ticks_before[$i]=$(ticks "${helper_pid[$i]}")
    statuses_before[$i]=$(statuses "$i")
  done
  opened=1
  local start end
  start=$(now_us)
  while (($(now_us) < start + window * 1000000)); do
    sleep 1
    for i in "${!helpers[@]}"; do look "$i"; done
  done
  end=$(now_us)
  for i in "${!helpers[@]}"; do
    local pid=${helper_pid[$i]} ns=0 wakes=0 id
    kill -0 "$pid" 2>/dev/null || { echo "idle_cost: helper $i (${helpers[$i]}) has ended" >&2; exit 1; }
    for id in "${!last_ns[@]}"; do
      [ "${id%%:*}" = "$i" ] || continue
      ns=$((ns + last_ns[$id] - first_ns[$id]))
      wakes=$((wakes + last_wakes[$id] - first_wakes[$id]))
    done
    local t0 t1
    read -r -a t0 <<<"${ticks_before[$i]}"
    read -r -a t1 <<<"$(ticks "$pid")"
    python3 - "$phase" "${helpers[$i]}" "$start" "$end" "$ns" "$wakes" "$((t1[0] - t0[0]))" "$((t1[1] - t0[1]))" \
      "$(getconf CLK_TCK)" "$(rss_kib "$pid")" "$(($(statuses "$i") - statuses_before[$i]))" <<'PY'
import sys
phase, helper, start, end, ns, wakes, own_ticks, child_ticks, hz, rss, statuses = sys.argv[1:]
seconds = (int(end) - int(start)) / 1e6
print(f"{phase:<16} {100 * int(ns) / 1e9 / seconds:9.3f} {100 * int(own_ticks) / int(hz) / seconds:9.2f}"
      f" {int(wakes) / seconds:9.1f} {1000 * int(child_ticks) / int(hz) / seconds:10.2f}"
      f" {int(rss) * 1024 / 1e6:8.1f} {int(rss) / 1024:8.1f} {int(statuses):6d} {seconds:6.0f}  {helper}")
PY
  done
}

# The median of each column over a phase's windows, per helper.
medians() { # phase rows-file
  python3 - "$1" "$2" <<'PY'
import statistics, sys
phase, rows = sys.argv[1], [line.split() for line in open(sys.argv[2])]
by_helper = {}
for row in rows:
    by_helper.setdefault(row[-1], []).append(row)
for helper, own in by_helper.items():
    skip = len(phase.split())
    columns = [[float(r[skip + c]) for r in own] for c in range(8)]
    m = [statistics.median(c) for c in columns]
    print(f"{'median ' + phase:<16} {m[0]:9.3f} {m[1]:9.2f} {m[2]:9.1f} {m[3]:10.2f} {m[4]:8.1f} {m[5]:8.1f}"
          f" {m[6]:6.0f} {m[7]:6.0f}  {helper}")
PY
}

phase() { # name
  local rows=$run/rows round
  : >"$rows"
  for ((round = 0; round < windows; round++)); do
    measure "$1" >"$run/row" # not in a pipe: a helper that ended must end the whole run
    cat "$run/row"
    cat "$run/row" >>"$rows"
  done
  ((windows > 1)) && medians "$1" "$rows"
  return 0
}

declare -a helper_pid tablet_input tablet_pids tablet_port publish_pid
for i in "${!helpers[@]}"; do start_rig "$i" "${helpers[$i]}"; done
echo "idle_cost: ${#helpers[@]} helper(s) started; settling ${settle} s, then ${window} s per phase" >&2
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
printf '%-16s %9s %9s %9s %10s %8s %8s %6s %6s  %s\n' phase '%core' 'ticks%' 'wakes/s' 'child ms/s' 'rss MB' 'rss MiB' status 'sec' helper
sleep "$settle"
phase "never linked"

for i in "${!helpers[@]}"; do start_tablet "$i"; done
for i in "${!helpers[@]}"; do
  for _ in $(seq 120); do [ "$(statuses "$i")" -gt 0 ] && break; sleep 0.5; done
  [ "$(statuses "$i")" -gt 0 ] || { echo "idle_cost: helper $i did not link its tablet:" >&2; cat "$run/$i/helper.log" >&2; exit 1; }
done
echo "idle_cost: ${#helpers[@]} helper(s) linked" >&2
sleep "$settle"
phase "status only"
for i in "${!helpers[@]}"; do printf '%s\n' "$want" >&"${tablet_input[$i]}"; done
sleep "$settle"
phase "every extras key"
for i in "${!helpers[@]}"; do stop_tablet "$i"; done
sleep "$settle"
phase "tablet left"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
