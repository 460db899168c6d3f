#!/usr/bin/env bash
# Two sites' watch agents publishing to a real mosquitto broker, and the
# fleet listed from it: retained devices, events, the will of a killed
# agent, a broker that goes away and comes back with the devices' final
# state, and an agent with the wrong password that keeps watching.
# Runs in a network namespace of its own (inside the test run's), as it
# gives loopback a second address for the second site.
#   mqtt-fleet.sh BUILD_DIR [MOSQUITTO]
set -euo pipefail
if [ "${SIGNSEEK_FLEET_NET:-}" != 1 ]; then
  flag=-n
  [ "$(id -u)" -eq 0 ] || flag=-rn
  exec unshare $flag env SIGNSEEK_FLEET_NET=1 "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route replace 224.0.0.0/4 dev lo
build=$(cd "$1" && pwd)
mosquitto=${2:-mosquitto}
find=$build/cli/signseek-find
sim=$build/sim/signseek-sim
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.err; do echo "== $f"; tail -5 "$f"; done >&2; exit 1; }
ok() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do ((SECONDS < until)) || return 1; sleep 0.2; done
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

ip addr add 127.0.0.2/8 dev lo
broker_port=$(free_port)
tls_port=$(free_port)
# A certificate authority of the test's own, and the broker's certificate for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 1 -subj "/CN=test ca" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 1 -extfile <(echo subjectAltName=IP:127.0.0.1) 2>/dev/null
mosquitto_passwd -c -b "$work/passwd" agent agent-secret 2>/dev/null
mosquitto_passwd -b "$work/passwd" reader reader-secret 2>/dev/null
cat >"$work/acl" <<ACL
user agent
topic readwrite fleet/#
user reader
topic read fleet/#
ACL
cat >"$work/mosquitto.conf" <<CONF
user root
listener $broker_port 127.0.0.1
allow_anonymous false
password_file $work/passwd
acl_file $work/acl
persistence true
persistence_location $work/
log_dest file $work/broker.log
listener $tls_port 127.0.0.1
cafile $work/ca.pem
certfile $work/server.pem
keyfile $work/server.key
CONF
start_broker() {
  "$mosquitto" -c "$work/mosquitto.conf" >/dev/null 2>&1 &
  broker=$!
  pids+=("$broker")
  wait_for 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$broker_port" || fail "the broker did not start"
}
start_broker
sub() { # seconds, topic, extra...
  local t=$1 topic=$2; shift 2
  mosquitto_sub -h 127.0.0.1 -p "$broker_port" -u reader -P reader-secret -t "$topic" -v -W "$t" "$@" 2>/dev/null || true
}

# Two sites on one loopback, each its own adapter address and discovery port.
port_a=$(free_port); port_b=$(free_port)
"$sim" --demo --interface 127.0.0.1 --port "$port_a" --max-delay 100 --log "$work/sim-a.log" & pids+=($!)
"$sim" --demo --interface 127.0.0.2 --port "$port_b" --max-delay 100 --log "$work/sim-b.log" & sim_b=$!; pids+=($sim_b)
# Both sites listen before anyone probes them.
for site in a b; do wait_for 5 grep -q "^listening on" "$work/sim-$site.log" || fail "simulator $site did not start"; done
demo=$(timeout 20 "$find" -i 127.0.0.1 --port "$port_a" -t 1 -f json | jq '.devices | length')
[ "$demo" -gt 0 ] || fail "no demo devices found by a plain search"

mosquitto_sub -h 127.0.0.1 -p "$broker_port" -u reader -P reader-secret -t 'fleet/+/events' >"$work/events" 2>/dev/null &
pids+=($!)
export SIGNSEEK_MQTT_PASSWORD=agent-secret
agent() { # site, adapter, port
  "$find" -i "$2" --port "$3" -t 1 --watch --interval 2 --publish "mqtt://agent@127.0.0.1:$broker_port/fleet" \
    --site "$1" >"$work/$1.out" 2>"$work/$1.err" &
  pids+=($!)
}
agent north 127.0.0.1 "$port_a"; agent_a=$!
agent south 127.0.0.2 "$port_b"; agent_b=$!

retained() { sub 2 "fleet/$1/devices/+" --retained-only | grep -c '{' || true; }
retains() { test "$(retained "$1")" -eq "$2"; }       # site, count
status_is() { test "$(sub 1 "fleet/$1/status" --retained-only)" = "fleet/$1/status $2"; }  # site, status
wait_for 20 retains north "$demo" || fail "site north retained $(retained north) of $demo devices"
wait_for 20 retains south "$demo" || fail "site south retained $(retained south) of $demo devices"
ok "each site retains its $demo devices"

listed=$("$find" --from "mqtt://reader:reader-secret@127.0.0.1:$broker_port/fleet" -f json)
jq -e --argjson n "$demo" '[.devices[] | select(.site == "north")] | length == $n' <<<"$listed" >/dev/null ||
  fail "--from json lacks site north's devices"
jq -e --argjson n "$demo" '[.devices[] | select(.site == "south")] | length == $n' <<<"$listed" >/dev/null ||
  fail "--from json lacks site south's devices"
jq -e '[.devices[] | select(.adapter == "127.0.0.2")] | all(.site == "south")' <<<"$listed" >/dev/null ||
  fail "--from mixes the sites up"
csv=$("$find" --from "mqtt://reader:reader-secret@127.0.0.1:$broker_port/fleet/south" -f csv)
head -1 <<<"$csv" | grep -q '^Site,Name,' || fail "--from csv has no Site column"
[ "$(tail -n +2 <<<"$csv" | grep -c '^south,')" -ge "$demo" ] || fail "--from PREFIX/SITE lists not only that site"
"$find" --from "mqtt://reader:reader-secret@127.0.0.1:$broker_port/fleet" | head -1 | grep -q '^Site  *Name' ||
  fail "--from table has no Site column"
echo reader-secret >"$work/reader-password"
"$find" --from "mqtts://reader@127.0.0.1:$tls_port/fleet/north" --mqtt-cafile "$work/ca.pem" \
  --mqtt-password-file "$work/reader-password" -f ndjson >"$work/tls.out" 2>"$work/tls.err" || fail "--from over TLS failed"
[ "$(grep -c '"site":"north"' "$work/tls.out")" -eq "$demo" ] || fail "--from over TLS lists not north's devices"
if "$find" --from "mqtts://reader@127.0.0.1:$tls_port/fleet" --mqtt-cafile "$work/server.pem" \
  --mqtt-password-file "$work/reader-password" >/dev/null 2>"$work/tls-bad.err"; then
  fail "--from trusted a broker certificate no known authority signed"
fi
if ! grep -q "cannot read the broker 127.0.0.1:$tls_port: " "$work/tls-bad.err"; then
  fail "no clear message for an untrusted broker: $(cat "$work/tls-bad.err")"
fi
ok "--from lists both sites' devices, as json, csv, a table and over TLS"

grep -q '"event":"found"' "$work/events" || fail "no found event on fleet/+/events"
status_is north online || fail "site north is not online"
ok "events and the online status are published"

# A killed agent leaves its will.
kill -9 "$agent_b"; wait "$agent_b" 2>/dev/null || true
wait_for 60 status_is south offline ||
  fail "no offline will from the killed agent"
ok "a killed agent's status turns offline"

# The broker away for 10 s: north's devices stay, and site south (now a new
# agent, whose devices go while the broker is down) clears what went.
agent south 127.0.0.2 "$port_b"; agent_b=$!
wait_for 20 status_is south online || fail "south not back online"
kill "$broker"; wait "$broker" 2>/dev/null || true
kill "$sim_b"; wait "$sim_b" 2>/dev/null || true
wait_for 10 grep -q '"event":"lost"' "$work/south.out" || fail "south's watch saw no device go"
sleep 8
grep -q "lost the broker" "$work/north.err" || fail "north did not say it lost the broker"
start_broker
wait_for 20 grep -q "is back" "$work/north.err" || fail "north did not say the broker is back"
wait_for 20 retains south 0 || fail "south's gone devices are still retained: $(retained south)"
[ "$(retained north)" -eq "$demo" ] || fail "north has $(retained north) of $demo devices after the broker came back"
ok "after 10 s without the broker every device's final state is there"

# The wrong password: said once, clearly, and the watch goes on.
SIGNSEEK_MQTT_PASSWORD=wrong "$find" -i 127.0.0.1 --port "$port_a" -t 1 --watch --interval 2 \
  --publish "mqtt://agent@127.0.0.1:$broker_port/fleet" --site west >"$work/west.out" 2>"$work/west.err" &
west=$!; pids+=($west)
wait_for 10 grep -q '"event":"found"' "$work/west.out" || fail "the watch with a refused login found nothing"
grep -q "refused the connection: .*not authori" "$work/west.err" || fail "no clear refusal: $(cat "$work/west.err")"
kill -0 "$west" || fail "the watch with a refused login ended"
ok "a wrong password is said and the watch keeps running"

# A stopped agent hands over, says offline itself and exits 0.
kill -TERM "$agent_a"
status=0; wait "$agent_a" || status=$?
[ "$status" -eq 0 ] || fail "the stopped agent exited $status"
status_is north offline || fail "the stopped agent did not say offline"
! grep -l "Sanitizer\|runtime error" "$work"/*.err || fail "a sanitizer report"
ok "a stopped agent says offline and exits 0"
