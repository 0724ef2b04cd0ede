#!/usr/bin/env bash
# The editor at every scale a host or a desktop gives it, in a real window:
# 1, 1.25, 1.5, 1.75, 2 and 3. At each scale
#  - the editor's window is 620 x 305 times the scale, rounded;
#  - the screen shows what the snapshot tool draws at that scale (at most
#    0.1 % of the pixels differ by more than 3 %; 0.5 % under Wine, whose
#    letters differ a little), and above 1 it is not the
#    1x drawing enlarged (that differs in at least 5 times as many pixels);
#  - a press, or a drag on a reel, at each of the nine controls' places times
#    the scale moves that control's parameter and no other, to the value the
#    same gesture gives at 1x (within 1/500, a drag 1/200), as the host holds it (our hosts
#    answer at once; jalv is read from the state it saves, the Standalone
#    from the state it keeps when closed), and the screen then shows the
#    snapshot tool's drawing with those values (a thumb or a knob out of
#    place differs in more pixels than the 0.1 % allowed).
# Each scale starts from a fresh instance. Our VST3 and CLAP hosts on Linux
# then open the editor giving no scale on a desktop scaled by 1.5: it takes
# the desktop's. The screens at 1.5 are kept.
#   editor-at-every-scale.sh FORMAT SNAPSHOT_TOOL SHOTS_DIR ARGS...
#     VST3 BUNDLE HOST...        our VST3 host (its content scale)
#     VST3-Windows-ARCH BUNDLE HOST...   the same under Wine: HOST is a
#                                command of several words (wine64 host.exe)
#     CLAP PLUGIN HOST...        our CLAP host (gui.set_scale)
#     LV2 BUNDLE URI             jalv.gtk3 on a desktop scaled through XSettings
#     Standalone BINARY          the Standalone on a desktop scaled so
# Run it on a display of its own, large enough for scale 3 (2000 x 1200).
set -u
format="$1"; snapshot="$2"; shots="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wait-until.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots"
failures=0
fail() { echo "FAIL ($format): $*"; failures=$((failures + 1)); }
host_kind="${format%%-*}"  # VST3-Windows-x86_64 drives our VST3 host

scales="1 1.25 1.5 1.75 2 3"
read -r screen_width screen_height <<<"$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
# JUCE reads a display's scale only where the root window announces a work area.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $screen_width, $screen_height"

# 620 x 305 times the scale, rounded (halves up): what the window must be.
expected_size() { awk -v s="$1" 'BEGIN { printf "%d %d", int(620 * s + 0.5), int(305 * s + 0.5) }'; }

#==============================================================================
# The nine gestures, in editor units: a press at x,y, or a drag from x,y by dy
# (up is negative) on a reel; and the parameter's value after it at any scale
# (from the defaults of a fresh instance, in the order given: the delay time
# is dragged while the medium mode is in force). Presses on the horizontal
# sliders lie on multiples of 4 units, whole pixels at each scale, and the
# two continuous filters are pressed beyond their travel's end, so a press
# gives the same value at each (within 1/500); a drag starts and ends on
# whole pixels, so a reel turns by its length give or take a pixel (1/250 of
# a turn at 1x: within 1/200), and its read-out is the same at each.
gestures=(
  "DelayTime drag 481 159 -33 0.1322"        # 33 of the 250 units a turn takes: 0.219 s, to the ms
  "DelayFeedback drag 330 159 -50 0.7"       # 55 % + 50/250 of 110 %: 77 %
  "Mode press 600 226 0 0.66"                # the Long tab
  "Balance press 88 67 0 0.25"               # a quarter of the thumb's travel (57..181)
  "PingPong press 152 110 0 0.77"            # 95/124 of the travel, to the whole percent
  "LowCut press 186 169 0 1"                 # beyond the end of the travel
  "HighCut press 186 213 0 1"
  "DryWet press 156 271 0 0.8"               # 99/124 of the travel, to the whole percent
  "Gain press 30 159 0 0.79"                 # half the fader's travel (238..80): -90 + 100 * 0.5^(1/3) dB, to the whole dB
)
names="DelayTime DelayFeedback Mode Balance PingPong HighCut LowCut DryWet Gain"

value_of() { eval echo "\${value_$1:-none}"; }
# (a press within 1/500, a drag within 1/200: the same point of a control
# under the pointer at every scale)
is_near() {  # VALUE EXPECTED KIND
  awk -v v="$1" -v e="$2" -v t="$([ "${3:-press}" = drag ] && echo 0.005 || echo 0.002)" \
      'BEGIN { exit !(v != "none" && v - e < t && e - v < t) }'
}

# The screen position of an editor point at the window's size.
at() { awk -v x="$1" -v y="$2" -v w="$width" -v h="$height" -v x0="$x0" -v y0="$y0" \
           'BEGIN { printf "%d %d", x0 + int(x * w / 620 + 0.5), y0 + int(y * h / 305 + 0.5) }'; }
# The pointer off the editor: first over a spot of the title strip where no
# control lies, so a host that hears of the pointer only while it is inside
# (Wine) knows it left the last control, then away. (xdotool's --sync waits
# long for a pointer already where it is sent.)
away() {
  xdotool mousemove $(at 250 15)
  sleep 0.1
  xdotool mousemove $((screen_width - 1)) $((screen_height - 1))
  sleep 0.1
}
gesture() {  # kind x y dy
  local px py qx qy
  read -r px py <<<"$(at "$2" "$3")"
  if [ "$1" = drag ]; then
    read -r qx qy <<<"$(at "$2" "$(($3 + $4))")"
    xdotool mousemove --sync "$px" "$py" mousedown 1
    sleep 0.2
    xdotool mousemove --sync "$px" $(((py + qy) / 2))
    sleep 0.1
    xdotool mousemove --sync "$qx" "$qy"
    sleep 0.2
    xdotool mouseup 1
  else
    xdotool mousemove --sync "$px" "$py" click 1
  fi
}

#==============================================================================
# The screen against the snapshot tool's drawing at a scale.
#   screen_matches SCALE SETTINGS... : sets differing
# Windows draws the read-outs' letters from the same font a little otherwise
# (its own glyph outlines): a few hundred pixels at 1x.
tolerance_per_mille=1
[ "$host_kind" = "$format" ] || tolerance_per_mille=5
grab_editor() {
  /usr/bin/import -window root "$work/screen.png" 2>/dev/null &&
  /usr/bin/convert "$work/screen.png" -crop "${width}x${height}+${x0}+${y0}" +repage "$work/editor.png"
}
differing_pixels() { /usr/bin/compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | sed -E 's/ .*//'; }
screen_matches() {
  local scale="$1"; shift
  "$snapshot" --editor "$scale" "$work/reference.png" "$@" || return 1
  grab_editor || return 1
  differing=$(differing_pixels "$work/editor.png" "$work/reference.png")
  [ "$differing" -le $((width * height * tolerance_per_mille / 1000)) ]
}
# (a screen still painting is looked at again, for up to 30 s)
screen_settles_on() { wait_until 30 screen_matches "$@"; }
# The editor's area once two looks a moment apart agree.
grab_settled_editor() {
  local tries
  grab_editor || return 1
  for tries in $(seq 1 50); do
    cp "$work/editor.png" "$work/earlier.png"
    sleep 0.2
    grab_editor || return 1
    [ "$(differing_pixels "$work/editor.png" "$work/earlier.png")" = 0 ] && return 0
  done
  return 1
}
rmse() { /usr/bin/compare -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/'; }

#==============================================================================
# The desktop's scale, as GNOME and KDE publish it: Xft/DPI (96 dpi at 1,
# in 1024ths) carries fractional scales; at 2 and 3 the window scaling
# factor says it too, and GTK is told (GDK_SCALE) as a scaled session does.
serve_desktop_scale() {
  local scale="$1" dpi factor
  dpi=$(awk -v s="$scale" 'BEGIN { printf "%d", 96 * 1024 * s + 0.5 }')
  factor=$(awk -v s="$scale" 'BEGIN { print (s == int(s)) ? s : 1 }')
  printf 'Xft/DPI %s\nGdk/WindowScalingFactor %s\n' "$dpi" "$factor" >"$work/xsettings"
  # a running daemon reads its settings again on SIGHUP, as a desktop changes them
  if [ -n "${XSETTINGS_PID:-}" ] && kill -0 "$XSETTINGS_PID" 2>/dev/null; then
    kill -HUP "$XSETTINGS_PID"
  else
    xsettingsd -c "$work/xsettings" >/dev/null 2>&1 &
    XSETTINGS_PID=$!
    pids+=($XSETTINGS_PID)
  fi
  serving() { dump_xsettings 2>/dev/null | grep -q "Xft/DPI $dpi"; }
  wait_until 20 serving || return 1
  export GDK_SCALE="$factor"
}

#==============================================================================
# The hosts. Each format gives: editor_open SCALE (sets x0 y0 width height,
# or fails), editor_values (sets value_NAME for the nine, or fails when the
# host cannot tell), editor_close.
case "$host_kind" in
VST3|CLAP)
  plugin="$1"; shift
  coproc HOST { "$@" "$plugin" --editor-session 2>"$work/host-errors.log"; }
  HOST_PID=$!
  ask() {  # COMMAND PREFIX: the answer line starting with PREFIX (or a failure)
    echo "$1" >&"${HOST[1]}" || return 1
    local line
    while IFS= read -r -t 60 line <&"${HOST[0]}"; do
      line="${line%$'\r'}"
      case "$line" in "$2"*) answer="$line"; return 0 ;; "cannot "*|"unknown "*) echo "$line"; return 1 ;; esac
    done
    return 1
  }
  editor_open() {
    ask "open $1" "editor at" || return 1
    read -r _ _ x0 y0 _ width height <<<"$answer"
  }
  editor_values() {
    ask values "values" || return 1
    local pair
    for pair in ${answer#values }; do eval "value_${pair%%=*}=${pair#*=}"; done
  }
  editor_close() { ask close closed; }
  ;;

LV2)
  bundle="$1"; uri="$2"
  server="selvane-scales-$$"
  mkdir -p "$work/lv2"
  ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Selvane.lv2"
  export LV2_PATH="$work/lv2" JACK_DEFAULT_SERVER="$server"
  jackd -n "$server" -r -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
  pids+=($!)
  jack_up() { jack_lsp >/dev/null 2>&1; }
  wait_until 60 jack_up || { echo "FAIL ($format): the dummy JACK server did not start"; exit 1; }
  ;;&

LV2|Standalone)
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_until 30 window_manager_up || { echo "FAIL ($format): openbox did not start"; cat "$work/openbox.log"; exit 1; }
  ;;
esac

case "$host_kind" in
VST3|CLAP) ;;
LV2)
  # The editor is the innermost window in jalv's: the plug-in's own.
  innermost_window() {
    local id="$1" child
    while child=$(xwininfo -children -id "$id" 2>/dev/null | awk '/^ +0x/ { print $1; exit }') && [ -n "$child" ]; do
      id="$child"
    done
    echo "$id"
  }
  editor_open() {
    serve_desktop_scale "$1" || { echo "xsettingsd did not serve the scale $1"; return 1; }
    session=$(mktemp -d "$work/jalv-$1-XXXX")
    # jalv's dialogs open in its working folder
    (cd "$session" && exec jalv.gtk3 --jack-name "scales-$$" "$uri") >"$session/jalv.log" 2>&1 &
    HOST_PID=$!
    toplevel=""
    shown() { toplevel=$(xdotool search --onlyvisible --name '^Selvane$' 2>/dev/null | head -1); [ -n "$toplevel" ]; }
    wait_until 60 shown || { echo "jalv's window did not show"; return 1; }
    local editor
    editor_mapped() { editor=$(innermost_window "$toplevel"); [ "$editor" != "$toplevel" ]; }
    wait_until 30 editor_mapped || { echo "no window of the plug-in's in jalv's"; return 1; }
    # the host settles its window's size a moment after it shows
    sleep 1
    eval "$(xwininfo -id "$editor" | awk '/Absolute upper-left X:/ { print "x0=" $4 } /Absolute upper-left Y:/ { print "y0=" $4 }
                                         / Width:/ { print "width=" $2 } / Height:/ { print "height=" $2 }')"
  }
  # jalv.gtk3 has no console: what it holds is read from the state it saves
  # (File > Save, a folder named in its dialog), where each control port's
  # value is listed.
  editor_values() {
    local saved="$session/saved-$RANDOM"
    xdotool windowactivate --sync "$toplevel" 2>/dev/null
    xdotool key --clearmodifiers ctrl+s
    local dialog=""
    dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Save State$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
    wait_until 20 dialog_shown || return 1
    sleep 0.5
    xdotool type --delay 30 "$(basename "$saved")"
    saved_state() { [ -f "$saved/state.ttl" ]; }
    local tries
    for tries in 1 2 3; do
      xdotool key Return
      wait_until 5 saved_state && break
    done
    saved_state || return 1
    local name
    for name in $names; do
      eval "value_$name=$(awk -v n="\"$name\"" '$1 == "lv2:symbol" && $2 == n { getline; gsub (/[^-0-9.eE+]/, "", $2); print $2 }' "$saved/state.ttl")"
    done
  }
  editor_close() { kill "$HOST_PID" 2>/dev/null; wait "$HOST_PID" 2>/dev/null; HOST_PID=""; }
  ;;

Standalone)
  standalone="$1"
  # The window's top rows are JUCE's title bar and, on a first start, its
  # note that audio input is muted, ruled off by a dark golden line; the
  # editor must fill the rest within the window's border (a unit of the
  # display's scale: 2 device pixels at a window scaling factor of 2).
  rule_row() {  # the last row of the golden rule under the note, or nothing
    /usr/bin/import -window root "$work/screen.png" 2>/dev/null || return 1
    /usr/bin/convert "$work/screen.png" -crop "1x$((HEIGHT / 2))+$((X + WIDTH / 2))+$Y" +repage -depth 8 txt:- |
      awk -F'[(),]' -v y0="$Y" 'NR > 1 && $3 > 160 && $3 < 210 && $4 > 110 && $4 < 160 && $5 < 50 { row = NR - 2 } END { if (row != "") print y0 + row }'
  }
  editor_open() {
    serve_desktop_scale "$1" || { echo "xsettingsd did not serve the scale $1"; return 1; }
    session=$(mktemp -d "$work/standalone-$1-XXXX")
    HOME="$session" "$standalone" >"$session/log" 2>&1 &
    HOST_PID=$!
    local rule="" border
    window=""
    shown() { window=$(xdotool search --onlyvisible --name '^Selvane$' 2>/dev/null | head -1); [ -n "$window" ]; }
    wait_until 60 shown || {
      echo "the Standalone's window did not show ($(kill -0 "$HOST_PID" 2>/dev/null && echo running || echo ended); its output:)"
      tail -20 "$session/log"
      return 1
    }
    border=$(awk -v s="$1" 'BEGIN { print (s == int(s)) ? s : 1 }')
    # the window settles its size and place a moment after it shows
    settled() {
      local before
      before=$(xdotool getwindowgeometry --shell "$window")
      sleep 0.3
      [ "$before" = "$(xdotool getwindowgeometry --shell "$window")" ] || return 1
      eval "$before"
      rule=$(rule_row)
      [ -n "$rule" ]
    }
    wait_until 30 settled || { echo "the Standalone's window did not settle with its note ruled off (${WIDTH:-?}x${HEIGHT:-?}, rule ${rule:-none})"; return 1; }
    x0=$((X + border)); width=$((WIDTH - 2 * border)); y0=$((rule + 1))
    # from the rule down to the border, the editor
    height=$((Y + HEIGHT - border - y0))
  }
  # It keeps the plug-in's state in its settings when the window is closed
  # (openbox closes the active window on Alt+F4): JUCE's base64 of the saved
  # document, whose elements hold the parameters by their state tags.
  editor_values() {
    [ -n "$HOST_PID" ] || return 1
    xdotool windowactivate --sync "$window" key alt+F4
    gone() { ! kill -0 "$HOST_PID" 2>/dev/null; }
    wait_until 30 gone || return 1
    wait "$HOST_PID" 2>/dev/null
    HOST_PID=""
    local line
    while read -r line; do eval "value_$line"; done < <(python3 - "$session/.config/Selvane.settings" <<'PY'
import re, struct, sys
text = open(sys.argv[1]).read()
size, encoded = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text).groups()
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(encoded):
    bits |= alphabet.index(c) << (6 * i)
data = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")
magic, length = struct.unpack("<II", data[:8])
assert magic == 0x21324356
document = data[8:8 + length].decode()
tags = { "DelayTime": "DelayTime", "DelayFeedback": "DelayFeedback", "Mode": "Mode", "Balance": "Balance", "PingPong": "PingPong",
         "HighCut": "LowPass", "LowCut": "HighPass", "DryWet": "DryWet", "Gain": "Gain" }
for name, tag in tags.items():
    print("%s=%s" % (name, re.search(r"<%s>([^<]*)</%s>" % (tag, tag), document).group(1)))
PY
)
    [ -n "${value_Gain:-}" ]
  }
  editor_close() { [ -n "$HOST_PID" ] && { kill "$HOST_PID" 2>/dev/null; wait "$HOST_PID" 2>/dev/null; }; HOST_PID=""; }
  ;;

*) echo "usage: editor-at-every-scale.sh VST3|CLAP|LV2|Standalone SNAPSHOT_TOOL SHOTS_DIR ARGS..."; exit 2 ;;
esac

#==============================================================================
for scale in $scales; do
  for n in $names; do unset "value_$n"; done
  read -r want_width want_height <<<"$(expected_size "$scale")"
  if ! editor_open "$scale"; then
    fail "the editor did not open at scale $scale"
    editor_close >/dev/null 2>&1
    continue
  fi
  [ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] \
    || fail "at scale $scale the editor is ${width}x${height}, not ${want_width}x${want_height}"

  # As it opens: the snapshot tool's drawing at this scale.
  away
  screen_settles_on "$scale" || fail "at scale $scale the screen is not the editor drawn at that scale ($differing pixels differ)"
  shown_rmse=$(rmse "$work/editor.png" "$work/reference.png")
  report="$format at $scale: ${width}x${height}, $differing of $((width * height)) pixels differ from the drawing at $scale by more than 3 % (RMSE $shown_rmse)"
  cp "$work/editor.png" "$work/opened.png"
  if [ "$scale" != 1 ]; then
    "$snapshot" --editor 1 "$work/one-x.png" && /usr/bin/convert "$work/one-x.png" -resize "${width}x${height}!" "$work/enlarged.png"
    enlarged=$(differing_pixels "$work/opened.png" "$work/enlarged.png")
    report+=", the 1x drawing enlarged $enlarged"
    [ "$enlarged" -ge $((5 * differing)) ] && [ "$enlarged" -gt $((width * height / 100)) ] \
      || fail "at scale $scale the screen is as near the 1x drawing enlarged ($enlarged pixels differ) as the drawing at $scale ($differing)"
  fi

  # The nine gestures, each moving its own parameter. Where the host answers
  # at once, it is asked after each gesture (and no other parameter may have
  # moved); jalv and the Standalone are read once, after the nine.
  if [ "$host_kind" = VST3 ] || [ "$host_kind" = CLAP ]; then
    editor_values || fail "at scale $scale the host does not answer its values"
  fi
  for entry in "${gestures[@]}"; do
    read -r name kind x y dy expected <<<"$entry"
    for n in $names; do eval "before_$n=\$(value_of $n)"; done
    gesture "$kind" "$x" "$y" "$dy"
    [ "$host_kind" = VST3 ] || [ "$host_kind" = CLAP ] || continue
    moved() { editor_values && is_near "$(value_of "$name")" "$expected" "$kind"; }
    wait_until 10 moved || fail "at scale $scale the $kind at $name's place left $name at $(value_of "$name"), not $expected"
    for n in $names; do
      [ "$n" = "$name" ] || [ "$(eval echo "\$before_$n")" = "$(value_of "$n")" ] \
        || fail "at scale $scale the $kind at $name's place moved $n too ($(eval echo "\$before_$n") to $(value_of "$n"))"
    done
  done

  # The screen then, and what the host holds: the Standalone is read from the
  # state it keeps when it closes, so its screen is taken first.
  away
  [ "$host_kind" = Standalone ] && grab_settled_editor && cp "$work/editor.png" "$work/moved.png"
  settings=()
  if editor_values; then
    for entry in "${gestures[@]}"; do
      read -r name kind x y dy expected <<<"$entry"
      is_near "$(value_of "$name")" "$expected" "$kind" || fail "at scale $scale after the nine gestures the host holds $name at $(value_of "$name"), not $expected"
    done
    for n in $names; do settings+=("$n=$(value_of "$n")"); done
    report+="; the nine gestures moved their parameters as the host holds them"
  else
    fail "at scale $scale the host's values cannot be read"
  fi
  if [ "$host_kind" = Standalone ]; then
    "$snapshot" --editor "$scale" "$work/reference.png" "${settings[@]}" && cp "$work/moved.png" "$work/editor.png"
    differing=$(differing_pixels "$work/editor.png" "$work/reference.png")
    [ "$differing" -le $((width * height * tolerance_per_mille / 1000)) ] || false
  else
    screen_settles_on "$scale" "${settings[@]}"
  fi || fail "at scale $scale after the gestures the screen is not the editor drawn with ${settings[*]} ($differing pixels differ)"
  report+="; then $differing pixels differ from the drawing with those values"
  echo "$report"
  if [ "$scale" = 1.5 ]; then
    cp "$work/opened.png" "$shots/editor-$format-scale1.5.png"
    cp "$work/editor.png" "$shots/editor-$format-scale1.5-moved.png"
  fi
  editor_close >/dev/null || fail "the editor did not close at scale $scale"
done

# The Standalone follows the desktop when its scale changes while it runs.
if [ "$format" = Standalone ]; then
  read -r want_width want_height <<<"$(expected_size 1.5)"
  if editor_open 1; then
    [ "$width" = 620 ] || fail "on a desktop at 1 the Standalone's editor is $width wide"
    serve_desktop_scale 1.5
    followed() {
      eval "$(xdotool getwindowgeometry --shell "$window")"
      [ "$WIDTH" = $((want_width + 2)) ] && x0=$((X + 1)) && width=$want_width && y0=$(($(rule_row) + 1)) && height=$((Y + HEIGHT - 1 - y0)) &&
        [ "$height" = "$want_height" ] && screen_matches 1.5
    }
    away
    wait_until 30 followed || fail "the desktop's scale went from 1 to 1.5 and the editor is ${width}x${height}, $differing pixels unlike the drawing at 1.5"
    echo "$format, its desktop going from 1 to 1.5: ${width}x${height}, $differing pixels differ from the drawing at 1.5"
    editor_close >/dev/null
  else
    fail "the editor did not open at scale 1"
  fi
fi

# A host that gives no scale: the desktop's.
if [ "$format" = VST3 ] || [ "$format" = CLAP ]; then
  read -r want_width want_height <<<"$(expected_size 1.5)"
  if serve_desktop_scale 1.5 && editor_open desktop; then
    [ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] \
      || fail "given no scale on a desktop scaled by 1.5 the editor is ${width}x${height}, not ${want_width}x${want_height}"
    away
    screen_settles_on 1.5 || fail "given no scale on a desktop scaled by 1.5 the screen is not the editor drawn at 1.5 ($differing pixels differ)"
    echo "$format given no scale on a desktop at 1.5: ${width}x${height}, $differing pixels differ from the drawing at 1.5"
    editor_close >/dev/null
  else
    fail "the editor did not open given no scale"
  fi
fi

[ $failures -eq 0 ] && echo "PASS ($format): the editor at scales $scales"
exit $((failures > 0))
