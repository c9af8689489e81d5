#!/usr/bin/env bash
# Pictures of the way into an event, taken headless from a fresh data folder through an
# input script: the race track list, the race settings, the derby arena list and the
# second arena's purchase prompt and the derby's difficulty picker, into docs/menus/.
# Usage: tools/event-shots.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/varokett
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # picture name, seconds, script lines
  local name=$1 at=$2
  shift 2
  printf '%s\n' '{"t": 0.5, "click": "同意"}' "$@" >"$work/$name.jsonl"
  rm -rf "$work/data" && mkdir "$work/data"
  "$bin" --headless --data-dir "$work/data" --input "$work/$name.jsonl" --screenshot "docs/menus/$name.png" \
    --at "$at" --time-limit "$(python3 -c "print($at + 0.2)")" >/dev/null 2>&1 || true
  [[ -f "docs/menus/$name.png" ]] && echo "docs/menus/$name.png"
}

shot tracks 7 '{"t": 6.0, "click": "开始比赛"}' '{"t": 6.4, "click": "MenuUI/Tracks/List/Element1/Card"}'
shot race-settings 8.5 '{"t": 6.0, "click": "开始比赛"}' '{"t": 6.5, "click": "下一步"}' \
  '{"t": 7.0, "click": "MenuUI/RaceSettings/RaceType/Next"}' '{"t": 7.3, "click": "MenuUI/RaceSettings/Laps/Next"}' \
  '{"t": 7.6, "click": "困难"}'
shot arenas 7 '{"t": 6.0, "click": "撞车大赛"}'
shot arena-unlock 7.5 '{"t": 6.0, "click": "撞车大赛"}' '{"t": 6.5, "click": "MenuUI/Arenas/List/Element1/Card"}'
shot derby-settings 7.5 '{"t": 6.0, "click": "撞车大赛"}' '{"t": 6.5, "click": "下一步"}' '{"t": 7.0, "click": "困难"}'
