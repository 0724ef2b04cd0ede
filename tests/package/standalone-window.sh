#!/usr/bin/env bash
# Starts the program a menu entry names, as the desktop would (its Exec line, from
# the PATH), on the caller's X display (run it through scripts/with-xvfb.sh), and
# waits for its window "Selvane" to show; then closes it.
#   standalone-window.sh DESKTOP_ENTRY
set -u
entry="${1:?usage: standalone-window.sh DESKTOP_ENTRY}"
. "$(dirname "$0")/../hosts/wait-until.sh"
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
command=$(sed -n 's/^Exec=//p' "$entry")
HOME="$work" $command >"$work/log" 2>&1 &
pid=$!
visible_window() { [ -n "$(xdotool search --onlyvisible --name '^Selvane$' 2>/dev/null | head -1)" ]; }
if wait_until 60 visible_window; then
  echo "'$command' shows its window"
else
  cat "$work/log"
  echo "'$command' showed no window within 60 s"
  exit 1
fi
