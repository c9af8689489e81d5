#!/usr/bin/env bash
# Records a short picture sequence of one race in a real window (countdown, racing,
# results) into docs/. With no display it starts a virtual one (Xvfb).
# Usage: tools/window-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
data=$(mktemp -d)
trap 'rm -rf "$data"; [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null || true' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb :97 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:97
  sleep 1
fi
race=(--scene TracksRacing --track 0 --laps 1 --seed 7 --autopilot --data-dir "$data")

# When the player's race ends, from a headless run of the same race.
end=$("$bin" --headless "${race[@]}" --report - 2>/dev/null |
  python3 -c 'import json,sys; print([json.loads(l)["t"] for l in sys.stdin if "\"player_end\"" in l][0])')
echo "The player's race ends at ${end} s"

shot() {  # name, seconds
  "$bin" "${race[@]}" --screenshot "docs/window-$1.png" --at "$2" --time-limit "$(python3 -c "print($2 + 0.2)")" \
    >/dev/null 2>&1 || true
  [[ -f "docs/window-$1.png" ]] && echo "docs/window-$1.png at $2 s"
}
shot countdown 5.2
shot racing 20
shot results "$(python3 -c "print($end + 4)")"
