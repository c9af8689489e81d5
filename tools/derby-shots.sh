#!/usr/bin/env bash
# Records pictures of one derby in a real window (the start, a crash, the standings) into
# docs/. With no display it starts a virtual one (Xvfb). The moments come from a headless
# run of the same derby: the player's first hard hit, and the player's end.
# Usage: tools/derby-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
source tools/window-lib.sh 96
event=(--scene TracksDemolition --track "${ARENA:-0}" --difficulty 1 --seed "${SEED:-2}" --autopilot --data-dir "$data")

read -r hit end < <("$bin" --headless "${event[@]}" --report - 2>/dev/null | python3 -c '
import json, sys
lines = [json.loads(l) for l in sys.stdin if l.startswith("{")]
hits = [l["t"] for l in lines if l["event"] == "hit" and l.get("damage", 0) > 5 and "你" in (l["racer"], l["other"])]
ends = [l["t"] for l in lines if l["event"] == "player_end"]
print(hits[0] if hits else 20, ends[0] if ends else 60)')
echo "First hard hit at ${hit} s, the player's derby ends at ${end} s"

shot docs/derby-start.png 3.2
shot docs/derby-crash.png "$hit"
shot docs/derby-standings.png "$(python3 -c "print($end + 4)")"
