#!/usr/bin/env bash
# Renders every race track offscreen: an overview and the starting grid, and the town's
# traffic, into docs/.
# Usage: tools/track-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
for track in 0 1 2 3; do
  "$bin" --headless --scene TracksOverview --track "$track" --screenshot "docs/track-$track-overview.png" --at 0.5
  "$bin" --headless --scene TracksRacing --track "$track" --screenshot "docs/track-$track-grid.png" --at 2
done
# The town's traffic: a queue at a red light and the crossing's street held red while racers
# pass. docs/traffic-knocked-aside.png (traffic cars knocked aside onto the verge) is this
# scene at --at 95 built from commit 0620592, before the crossings held their streets red
# for racers: racers no longer meet the traffic there.
"$bin" --headless --scene TownView --track 3 --laps 5 --seed 2 --autopilot --screenshot docs/traffic-junction-red.png --at 45
"$bin" --headless --scene TownCrossing --track 3 --laps 5 --seed 5 --autopilot --screenshot docs/traffic-crossing.png --at 36
