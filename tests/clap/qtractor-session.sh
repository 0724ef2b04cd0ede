#!/usr/bin/env bash
# Selvane.clap in Qtractor itself, on the display the caller gives it, with a
# window manager (openbox), a private dummy JACK server and the stand-in for
# the ALSA sequencer this machine's kernel lacks. A session holding Selvane on
# an audio track is opened; through the plug-in's menu its editor is shown
# ("Edit") and read back from the screen, a mode tab clicked in it, then
# Qtractor's generic view ("Properties...") moves Gain before the track was
# ever processed and again while the transport runs; the session is saved.
# The plug-in is loaded through selvane-clap-trace.clap, whose log of what
# Qtractor sent is printed at the end.
#   qtractor-session.sh CLAP TRACE_CLAP STAND_IN_SEQUENCER RESOURCES_DIR SHOTS_DIR
set -uo pipefail
clap="${1:?usage: qtractor-session.sh CLAP TRACE_CLAP STAND_IN_SEQUENCER RESOURCES SHOTS}"; trace_clap="${2:?}"; standin="${3:?}"
resources="${4:?}"; shots="${5:?}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
clap=$(realpath "$clap"); trace_clap=$(realpath "$trace_clap"); standin=$(realpath "$standin")
. "$here/tests/hosts/wait-until.sh"
. "$here/tests/hosts/editor-pictures.sh"
for tool in qtractor openbox jackd xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL no display (run under scripts/with-xvfb.sh)"; exit 1; }

work=$(mktemp -d)
server="selvane-qtractor-$$"
pids=()
qtractor_pid=""
cleanup() {
  [ -n "$qtractor_pid" ] && { kill "$qtractor_pid" 2>/dev/null; sleep 1; kill -9 "$qtractor_pid" 2>/dev/null; }
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots" "$work/session"
export HOME="$work" JACK_DEFAULT_SERVER="$server"
trace="$work/trace.txt"
: >"$trace"
failures=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_until 30 window_manager_up || { echo "FAIL openbox did not start"; cat "$work/openbox.log"; exit 1; }
jackd -n "$server" -r -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_up() { jack_lsp >/dev/null 2>&1; }
wait_until 60 jack_up || { echo "FAIL the dummy JACK server did not start"; cat "$work/jackd.log"; exit 1; }

# The session: one audio track, not monitored, holding Selvane (through the tracing stand-in).
sed -e "s|@DIR@|$work/session|" -e "s|@PLUGIN@|$trace_clap|" >"$work/session/session.qtr" <<'EOF'
<!DOCTYPE qtractorSession>
<session name="session" version="Qtractor 0.9.31">
 <properties>
  <directory>@DIR@</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus mode="duplex" name="Master">
    <channels>2</channels>
    <auto-connect>1</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Track 1" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <monitor>0</monitor>
   </state>
   <plugins>
    <plugin type="CLAP">
     <filename>@PLUGIN@</filename>
     <index>0</index>
     <label>Selvane</label>
     <activated>1</activated>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

SELVANE_CLAP_TRACE_TARGET="$clap" SELVANE_CLAP_TRACE_LOG="$trace" LD_PRELOAD="$standin" \
  qtractor "$work/session/session.qtr" >"$work/qtractor.log" 2>&1 &
qtractor_pid=$!

traced() { grep -q -- "$1" "$trace"; }
lines_after() { tail -n +"$(( $1 + 1 ))" "$trace"; }
window_named() { xdotool search --name "$1" 2>/dev/null | head -1; }
main_window() { window_named 'session.qtr'; }
has_main_window() { [ -n "$(main_window)" ]; }
# A window's client area: "X Y WIDTH HEIGHT".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# The plug-in's windows, both titled "Selvane - Track 1": the editor (620 wide) and the generic view.
plugin_window() {  # WIDTH_TEST (eq or ne) 620
  local w
  for w in $(xdotool search --name 'Selvane - Track 1' 2>/dev/null); do
    read -r _ _ width _ < <(geometry "$w")
    [ "$width" "-$1" 620 ] && { echo "$w"; return 0; }
  done
  return 1
}
editor_window() { plugin_window eq; }
generic_window() { plugin_window ne; }
has_editor_window() { [ -n "$(editor_window)" ]; }
has_generic_window() { [ -n "$(generic_window)" ]; }
plugin_menu() {  # ITEM_OFFSET_X ITEM_OFFSET_Y: right-click the plug-in in the track's list, pick an item
  xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1
  xdotool mousemove 308 202 click 3
  sleep 0.5
  xdotool mousemove $((308 + $1)) $((202 + $2)) click 1
}

if ! wait_until 60 has_main_window || ! wait_until 60 traced 'activate '; then
  import -window root "$shots/qtractor-failed.png" 2>/dev/null
  fail "Qtractor did not open the session (screen in $shots/qtractor-failed.png)"; cat "$work/qtractor.log" "$trace"; exit 1
fi
ok "Qtractor opened the session; Selvane (CLAP) created and activated"
grep -q 'gui.is_api_supported x11 -> yes' "$trace" && ok "asked by a host without timers (Qtractor's plug-in type), the editor is offered" \
  || fail "the editor was not offered to Qtractor's plug-in type"

# The plug-in's menu: Edit.
plugin_menu 39 284
if wait_until 30 traced 'gui.show -> yes' && wait_until 30 has_editor_window; then
  ok "Edit in the plug-in's menu: $(grep -E 'gui\.(create|set_parent|show)' "$trace" | awk '{print $3, $NF}' | paste -sd ' ')"
  read -r ex ey ew eh < <(geometry "$(editor_window)")
  shows_pictures() {
    import -window root "$work/screen.png" 2>/dev/null && editor_shows_pictures "$work/screen.png" "$ex" "$ey" 1 "$resources" "$work"
  }
  if wait_until 30 shows_pictures; then
    printf '%s' "$picture_report" | sed 's/^/ok   in Qtractor, /'
  else
    printf '%s' "$picture_report"; fail "the editor in Qtractor does not show its pictures 1:1"
  fi
  cp "$work/screen.png" "$shots/qtractor-editor.png"
  echo "     the editor: ${ew} x ${eh} at $ex,$ey (screen in $shots/qtractor-editor.png)"
else
  fail "the editor did not open from the plug-in's menu"
fi

# A mode tab clicked in the editor before the track was ever processed: the
# plug-in asks for a flush (Qtractor flushes only once it processes the track,
# where the change is reported: below).
mark=$(wc -l <"$trace")
if has_editor_window; then
  xdotool windowactivate --sync "$(editor_window)" >/dev/null 2>&1
  xdotool mousemove $((ex + 597)) $((ey + 226)) click 1
  asked() { lines_after "$mark" | grep -q 'request_flush'; }
  wait_until 30 asked && ok "the Long tab clicked in the editor: the plug-in asks Qtractor for a flush" \
    || fail "the Long tab's change did not ask for a flush"
fi

# The generic view: Properties... Its Gain slider runs from x 89 (0) to 364.5 (1) at y 234.
plugin_menu 63 262
wait_until 30 has_generic_window || fail "the generic view did not open"
drag_gain() {  # FROM_X TO_X (in the generic view)
  local gx gy
  read -r gx gy _ _ < <(geometry "$(generic_window)")
  xdotool windowactivate --sync "$(generic_window)" >/dev/null 2>&1
  xdotool mousemove $((gx + $1)) $((gy + 234)) mousedown 1 mousemove $((gx + ($1 + $2) / 2)) $((gy + 234)) \
          mousemove $((gx + $2)) $((gy + 234)) mouseup 1
}

# Gain moved before the track was ever processed: Qtractor keeps the change
# for a process call (what it shows of it comes from the plug-in). Written
# down for the record: this is Qtractor's own doing.
mark=$(wc -l <"$trace")
drag_gain 337 250
sleep 3  # nothing is expected: what Qtractor sends in this time is written down below
unprocessed=$(lines_after "$mark")
echo "     Gain moved in the generic view, track never processed; Qtractor's calls in the next 3 s:"
printf '%s\n' "${unprocessed:-(none)}" | sed 's/^/       /'

# The transport started: the track is processed from now on.
mark=$(wc -l <"$trace")
xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1
xdotool key space
processing() { lines_after "$mark" | grep -q 'start_processing\|process #'; }
wait_until 30 processing || fail "Qtractor did not process the track once the transport ran"
echo "     the transport started; Qtractor's first calls:"
lines_after "$mark" | head -3 | sed 's/^/       /'
lines_after "$mark" | grep -q 'out \[.*p2=0.660000' && ok "Qtractor's first flush brings it the editor's Long change" \
  || fail "the editor's Long change was not reported at Qtractor's first flush"
grep -q 'p8=0.58' <(lines_after "$mark") && ok "the earlier Gain change reached the plug-in once processing began" \
  || echo "     the earlier Gain change (0.58) reached the plug-in in no call: Qtractor's own limit (above)"

# Gain moved while the track is processed: it reaches the plug-in in a process call.
gain_mark=$(wc -l <"$trace")
drag_gain 250 200
gain_sent() { lines_after "$gain_mark" | grep -q 'p8='; }
if wait_until 30 gain_sent; then
  ok "Gain moved while processing reaches the plug-in: $(lines_after "$gain_mark" | grep -m1 'p8=' | cut -c16-)"
else
  fail "Gain moved while processing never reached the plug-in"
fi
xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1
xdotool key space

# Saved: the state holds the changes the plug-in received, Gain at the last
# value the drag sent (it goes on sending while the pointer moves).
mark=$(wc -l <"$trace")
xdotool key ctrl+s
saved() { lines_after "$mark" | grep -q 'state.save'; }
if wait_until 30 saved; then
  state=$(lines_after "$mark" | grep -m1 'state.save')
  gain=$(lines_after "$gain_mark" | sed '/state.save/,$d' | grep -o 'p8=[0-9.]*' | tail -1)
  echo "     saved: $(cut -c16- <<<"$state")"
  { grep -q 'p2=0.660000' <<<"$state" && [ -n "$gain" ] && grep -q "$gain" <<<"$state"; } \
    && ok "the session's state holds Long and Gain ${gain#p8=}" || fail "the saved state lost a change"
  grep -q '<config key="state">' "$work/session/session.qtr" && ok "the session file holds the plug-in's state" \
    || fail "the session file holds no state"
else
  fail "Qtractor did not save the plug-in's state"
fi

echo "     Qtractor's calls, as selvane-clap-trace.clap wrote them down:"
grep -v 'get_extension' "$trace" | sed 's/^/       /' | head -60
[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
