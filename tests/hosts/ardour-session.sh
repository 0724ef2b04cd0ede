#!/usr/bin/env bash
# Ardour 7 from Debian, headless: a session with a stereo track holding a
# generated WAV and Selvane in the given format, "DelayTime" changed to 0.2,
# saved, rendered by ardour7-export and reopened. The echo of an impulse at
# 0.5 s in Ardour's render must sit where selvane-render puts it, at the same
# level, and Ardour's own control must read 0.2 after reopening.
#
# LV2-legacy opens instead a session saved before the LV2 parameters were
# ports (tests/hosts/ardour/legacy-lv2-session, made by make-session.lua with
# the build of commit d682c7c, "DelayTime" 0.2 as a patch property): it must
# load, and its restored state must play.
#   ardour-session.sh FORMAT(LV2|LV2-legacy|VST3|VST) BUILD_DIR WAV_PROBE SELVANE_RENDER
set -u
format="$1"; build="$2"; probe="$3"; render="$4"
here="$(cd "$(dirname "$0")" && pwd)"
artefacts="$build/Selvane_artefacts/Release"
command -v ardour7-lua >/dev/null && command -v ardour7-export >/dev/null \
  || { echo "SKIP: Ardour 7 (ardour7-lua, ardour7-export) is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.vst"
fail() { echo "FAIL ($format): $*"; exit 1; }
scanner() { LD_LIBRARY_PATH=/usr/lib/ardour7 "/usr/lib/ardour7/$1" -f "$2" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "Ardour's scanner refused $2"; }; }

# Where Ardour finds each format. Its VST scanners write a cache that Ardour
# trusts only when it is newer than the plug-in file.
case "$format" in
  LV2|LV2-legacy)
    ln -s "$(cd "$artefacts/LV2/Selvane.lv2" && pwd)" "$HOME/.lv2/Selvane.lv2"
    export LV2_PATH="$HOME/.lv2:/usr/lib/lv2"
    plugin="https://www.orvelle.example/plugins/selvane"; kind=LV2 ;;
  VST3)
    cp -r "$artefacts/VST3/Selvane.vst3" "$HOME/.vst3/"
    find "$HOME/.vst3" -exec touch -d '2020-01-01' {} +
    scanner ardour-vst3-scanner "$HOME/.vst3/Selvane.vst3"
    plugin=Selvane; kind=VST3 ;;
  VST)
    cp "$artefacts/VST/Selvane.so" "$HOME/.vst/"
    touch -d '2020-01-01' "$HOME/.vst/Selvane.so"
    scanner ardour-vst-scanner "$HOME/.vst/Selvane.so"
    export LXVST_PATH="$HOME/.vst"  # Ardour's default VST 2.x path holds only system folders
    plugin=Selvane; kind=LXVST ;;
  *) echo "usage: ardour-session.sh LV2|LV2-legacy|VST3|VST BUILD_DIR WAV_PROBE SELVANE_RENDER"; exit 2 ;;
esac

# The impulse comes early, half a second in: a fresh instance starts settled
# on its settings, so Ardour's export of the just-opened session must already
# echo where the renderer does (it glided there for seconds before).
"$probe" impulse "$work/in.wav" 48000 2 0.5 || fail "no input file"

session="$work/selvane"  # the folder carries the session's name, as Ardour makes it
if [ "$format" = LV2-legacy ]; then
  cp -r "$here/ardour/legacy-lv2-session" "$session"
else
  timeout 120 ardour7-lua "$here/ardour/make-session.lua" "$session" selvane "$plugin" "$kind" 0.2 >"$work/make.log" 2>&1
  grep -q '^saved' "$work/make.log" || { cat "$work/make.log"; fail "the session was not made"; }
fi
python3 "$here/ardour/add-region.py" "$session" selvane "$work/in.wav" || fail "the region was not added"

# ardour7-export now and then deadlocks at the start of an export, its main
# thread waiting for the butler thread and the butler for a lock (seen with
# two exports on a loaded machine, whatever the plug-in): one that hangs is
# ended and run again, once.
for attempt in 1 2; do
  rm -f "$work/ardour.wav"
  timeout 60 ardour7-export -b float -o "$work/ardour.wav" "$session" selvane >"$work/export.log" 2>&1
  [ $? -eq 124 ] || break
  echo "ardour7-export hung (attempt $attempt of 2)"
done
[ -s "$work/ardour.wav" ] || { cat "$work/export.log"; fail "ardour7-export rendered nothing"; }
"$render" --set DelayTime=0.2 "$work/in.wav" "$work/render.wav" >/dev/null || fail "selvane-render failed"

ardour=$("$probe" echo "$work/ardour.wav") || fail "$ardour"
reference=$("$probe" echo "$work/render.wav") || fail "$reference"
echo "Ardour:         $ardour"
echo "selvane-render: $reference"
read -r _ _ a_in _ _ a_echo _ a_delay <<<"$ardour"
read -r _ _ r_in _ _ r_echo _ r_delay <<<"$reference"
# DelayTime 0.2 in the medium range: 0.1 + 0.9 x 0.2 = 0.28 s = 13440 samples.
[ "$a_delay" -eq 13440 ] || fail "the echo is $a_delay samples after the impulse in Ardour, expected 13440"
[ "$a_delay" -eq "$r_delay" ] || fail "the echo is $a_delay samples late in Ardour, $r_delay in selvane-render"
awk -v a="$a_echo" -v ai="$a_in" -v r="$r_echo" -v ri="$r_in" \
  'BEGIN { d = (a / ai) / (r / ri) - 1; exit !(d < 0.002 && d > -0.002) }' \
  || fail "echo level $a_echo (impulse $a_in) in Ardour against $r_echo ($r_in) in selvane-render"

# Reopened, Ardour's control holds the value set. (A session from before the
# ports holds no value for them: Ardour shows their defaults until the editor
# is opened, while the restored 0.2 plays, as the render above shows.)
timeout 120 ardour7-lua "$here/ardour/read-session.lua" "$session" selvane >"$work/read.log" 2>&1
if [ "$format" = LV2-legacy ]; then
  grep -q '^control DelayTime ' "$work/read.log" || { cat "$work/read.log"; fail "the reopened session has no DelayTime control"; }
  echo "$format in Ardour: the old session loads and its restored DelayTime 0.2 plays (echo after $a_delay samples)"
  exit 0
fi
grep -q '^control DelayTime 0.2000$' "$work/read.log" || { cat "$work/read.log"; fail "Ardour's control does not read 0.2 after reopening"; }
grep -q '^control DelayFeedback 0.5000$' "$work/read.log" || { cat "$work/read.log"; fail "Ardour's DelayFeedback control does not read its default 0.5"; }
echo "$format in Ardour: echo after $a_delay samples at $a_echo as in selvane-render; DelayTime reads 0.2 after reopening"
