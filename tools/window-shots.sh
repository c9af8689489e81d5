#!/usr/bin/env bash
# Records a short picture sequence of one race in a real window (countdown, racing,
# results) into docs/. With no display it starts a virtual one (Xvfb).
# Usage: tools/window-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
source tools/window-lib.sh 97
event=(--scene TracksRacing --track 0 --laps 1 --seed 7 --autopilot --data-dir "$data")

# When the player's race ends, from a headless run of the same race.
end=$("$bin" --headless "${event[@]}" --report - 2>/dev/null |
  python3 -c 'import json,sys; print([json.loads(l)["t"] for l in sys.stdin if "\"player_end\"" in l][0])')
echo "The player's race ends at ${end} s"

shot docs/window-countdown.png 5.2
shot docs/window-racing.png 20
shot docs/window-results.png "$(python3 -c "print($end + 4)")"
