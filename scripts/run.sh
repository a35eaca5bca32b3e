#!/usr/bin/env bash
# Builds the client (Release), starts three simulated devices on loopback and the client
# with every outside address pointed at loopback. Without a display it runs under Xvfb.
#
#   WY_RUN_SCREENSHOT=<file.png>  take a screenshot after WY_RUN_SECONDS (default 6) and stop
#   WY_JOBS=<n>                   build with n jobs (default: every core)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWY_BUILD_TESTS=OFF -DWY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${WY_JOBS:-$(nproc 2>/dev/null || echo 4)}"

demo="$build/demo"
mkdir -p "$demo/Documents" "$demo/AppSupport" "$demo/config"
export WY_DOCUMENTS_DIR="$demo/Documents"
export WY_APP_SUPPORT_DIR="$demo/AppSupport"
export XDG_CONFIG_HOME="$demo/config"

# A free port on loopback: the preferred one when it is free, else any.
free_port() {
  python3 -c '
import socket, sys
for port in ([int(sys.argv[1])] if len(sys.argv) > 1 else []) + [0]:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        print(s.getsockname()[1])
        break
    except OSError:
        pass
    finally:
        s.close()
' "$@"
}

# The devices keep their ports from run to run where they can: the saved devices of
# the demo folder then still answer at their saved addresses.
device_port=$(free_port "${WY_RUN_DEVICE_PORT:-18999}")
second_port=$(free_port "${WY_RUN_SECOND_DEVICE_PORT:-18998}")
third_port=$(free_port "${WY_RUN_THIRD_DEVICE_PORT:-18997}")
pids=()
runtime=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
}
trap cleanup EXIT

# Outside a desktop session there is no runtime folder: the client gets a private one
# (mode 0700, removed on exit) instead of Qt's warning and its shared fallback.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/wyclient-runtime.XXXXXX")
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi

# Three simulated devices, all measuring (targets with pushed displacement): a fixed
# model that the gateway probe finds, and two motorised ones (single camera, J3, and two
# cameras, J4R) that DNS-SD finds: the J3 one answers DNS-SD for both. The first carries the id of the platform fixture's first device, whose two-way RPC the
# simulated platform passes to it. Each holds six hours of stored records that end now,
# for the overview's history charts after a sync and for the exports.
device_id=WY-M4R-0001
second_id=WY-J3-0001
third_id=WY-J4-0001
third_model=${WY_RUN_THIRD_MODEL:-J4R}
if [ -x "$build/tools/device-sim/device-sim" ]; then
  "$build/tools/device-sim/device-sim" --port "$device_port" --model "${WY_RUN_MODEL:-M4R}" \
    --device-id "$device_id" --name "Fixed camera" --status 1 --no-dnssd --records 21600 --recent-records &
  pids+=($!)
  "$build/tools/device-sim/device-sim" --port "$second_port" --model "${WY_RUN_SECOND_MODEL:-J3}" \
    --device-id "$second_id" --name "Turning camera" --status 1 --seed 2 --records 21600 --recent-records \
    --announce "$third_id,$third_model,Turning cameras,$third_port" &
  pids+=($!)
  "$build/tools/device-sim/device-sim" --port "$third_port" --model "$third_model" \
    --device-id "$third_id" --name "Turning cameras" --status 1 --seed 3 --no-dnssd --records 21600 --recent-records &
  pids+=($!)
fi
if [ -x "$build/tools/platform-sim/platform-sim" ]; then
  platform_port=$(free_port)
  # Its demo users sign in through its own sign-in page (see README.md); their inbox
  # holds generated messages, their project list the seeded projects with floor plans.
  # WY_RUN_PLATFORM_DELAY_MS makes every platform reply that much later.
  # WY_RUN_SSO_OUTCOME (error, empty-error-description, wrong-state, no-code) makes its
  # sign-in page answer with that failure instead of a code.
  # The fixture devices' profile holds 45 firmware packages (three pages of the list);
  # a new firmware rolls out one state every WY_RUN_FIRMWARE_PACE_MS.
  # The first project's first point holds 48 alarms of every status and severity and an
  # alarm whose acknowledgement fails; the second project's contacts hold an unknown
  # severity and the third's first contact read fails (--alarm-demo).
  "$build/tools/platform-sim/platform-sim" --port "$platform_port" --inbox-messages 24 --project-seed \
    --project-alarms 48 --alarm-demo --workorders 45 \
    --delay-ms "${WY_RUN_PLATFORM_DELAY_MS:-0}" \
    --sso-outcome "${WY_RUN_SSO_OUTCOME:-code}" \
    --ota-packages 7b000000-0000-4000-8000-000000000001=42 --firmware-pace-ms "${WY_RUN_FIRMWARE_PACE_MS:-1500}" \
    --forward-rpc "$device_id=http://127.0.0.1:$device_port" &
  pids+=($!)
  export WY_PLATFORM_BASE_URL="http://127.0.0.1:$platform_port"
else
  export WY_PLATFORM_BASE_URL="http://127.0.0.1:9"
fi

# Every address the client reaches on its own points at loopback.
export WY_DEVICE_GATEWAY_HOST=127.0.0.1
export WY_DEVICE_GATEWAY_PORT="$device_port"
export WY_DNSSD_GROUP=127.0.0.1
export WY_DNSSD_PORT="$second_port"
export WY_UPDATE_HOST="http://127.0.0.1:9"

# The sign-in page's browser cannot run its sandbox as root; the product keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

client="$build/wyclient"

# Without a session bus, D-Bus would start the system keyring on demand and it would ask
# for the password of a new keyring at the first sign-in: the demo then runs in a private
# session with an unlocked keyring of its own in the demo folder.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null 2>&1 \
  && command -v gnome-keyring-daemon >/dev/null 2>&1; then
  mkdir -p "$demo/home" "$demo/run" && chmod 700 "$demo/run"
  cat > "$demo/with-keyring.sh" <<'WRAP'
#!/usr/bin/env bash
demo=$(cd "$(dirname "$0")" && pwd)
export HOME="$demo/home" XDG_DATA_HOME="$demo/home/.local/share" XDG_RUNTIME_DIR="$demo/run"
exec dbus-run-session -- bash -c '
  printf demo | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  "$@"
  status=$?
  kill "$keyring" 2>/dev/null
  exit $status' bash "$@"
WRAP
  chmod +x "$demo/with-keyring.sh"
  client_command=("$demo/with-keyring.sh" "$client")
else
  client_command=("$client")
fi

if [ -n "${WY_RUN_SCREENSHOT:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    "$@" & app=$!
    sleep "${WY_RUN_SECONDS:-6}"
    import -window root "$WY_RUN_SCREENSHOT"
    kill $app' bash "${client_command[@]}"
  echo "screenshot: $WY_RUN_SCREENSHOT"
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x900x24" "${client_command[@]}" "$@"
else
  "${client_command[@]}" "$@"
fi
