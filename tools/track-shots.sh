#!/usr/bin/env bash
# Renders every race track offscreen: an overview and the starting grid, into docs/.
# Usage: tools/track-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
for track in 0 1 2; do
  "$bin" --headless --scene TracksOverview --track "$track" --screenshot "docs/track-$track-overview.png" --at 0.5
  "$bin" --headless --scene TracksRacing --track "$track" --screenshot "docs/track-$track-grid.png" --at 2
done
