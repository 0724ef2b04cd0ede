#!/usr/bin/env bash
# Runs a command on a private Xvfb display and stops the server afterwards.
# SELVANE_XVFB_SCREEN sets its screen (1280x800x24 unless given).
# A bare Xvfb has no window manager, so the window-manager atoms JUCE looks up
# are interned first (JUCE stops with BadAtom otherwise).
set -u

# Tests run side by side: Xvfb picks a free display number itself and writes
# it once it accepts connections (-displayfd), so two never share one (a
# number picked here and checked with a client could be another test's
# server that had just started).
number_file=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 "${SELVANE_XVFB_SCREEN:-1280x800x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 600); do
  read -r number <"$number_file" 2>/dev/null && [ -n "$number" ] && { display=":$number"; break; }
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
rm -f "$number_file"
[ -n "$display" ] || { echo "with-xvfb: Xvfb did not start" >&2; kill "$xvfb_pid" 2>/dev/null; exit 1; }
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
export DISPLAY="$display"

for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN \
            _NET_FRAME_EXTENTS _NET_WM_ALLOWED_ACTIONS _MOTIF_WM_HINTS _NET_WORKAREA; do
  xprop -root -f _ATOMS 32a -set _ATOMS "$atom" >/dev/null 2>&1
done

"$@"
