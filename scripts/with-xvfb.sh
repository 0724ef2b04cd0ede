#!/usr/bin/env bash
# Runs a command on a private Xvfb display and stops the server afterwards.
# SELVANE_XVFB_SCREEN sets its screen (1280x800x24 unless given).
# A bare Xvfb has no window manager, so the window-manager atoms JUCE looks up
# are interned first (JUCE stops with BadAtom otherwise).
set -u

# Tests run side by side: two may try the same free-looking number, and only
# one Xvfb gets its lock; the other ends at once. An Xvfb writes its number
# (-displayfd) only once it holds the display and accepts connections, so the
# number read is this script's own server, never another test's that has just
# started on it. The numbers start at 90: programs that find no DISPLAY may
# try :0 (JUCE does), and must not reach a test's screen there.
display=""
xvfb_pid=""
number_file=$(mktemp)
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  : >"$number_file"
  Xvfb ":$n" -displayfd 3 -noreset -screen 0 "${SELVANE_XVFB_SCREEN:-1280x800x24}" -nolisten tcp \
    3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 600); do
    read -r number <"$number_file" 2>/dev/null && [ "$number" = "$n" ] && { display=":$n"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
rm -f "$number_file"
[ -n "$display" ] || { echo "with-xvfb: no free display number" >&2; exit 1; }
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
export DISPLAY="$display"

for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN \
            _NET_FRAME_EXTENTS _NET_WM_ALLOWED_ACTIONS _MOTIF_WM_HINTS _NET_WORKAREA; do
  xprop -root -f _ATOMS 32a -set _ATOMS "$atom" >/dev/null 2>&1
done

"$@"
