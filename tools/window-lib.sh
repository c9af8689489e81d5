# Shared by the picture scripts (sourced, not run): a scratch data folder and, when there is
# no display, a virtual one (Xvfb) on the given number, both removed at exit; and `shot`,
# which saves one window frame of the event in $event at a moment found beforehand.
# Usage: source tools/window-lib.sh DISPLAY_NUMBER
data=$(mktemp -d)
trap 'rm -rf "$data"; [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null || true' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb ":$1" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$1"
  sleep 1
fi

shot() {  # file, seconds
  "$bin" "${event[@]}" --screenshot "$1" --at "$2" --time-limit "$(python3 -c "print($2 + 0.2)")" \
    >/dev/null 2>&1 || true
  [[ -f "$1" ]] && echo "$1 at $2 s"
}
