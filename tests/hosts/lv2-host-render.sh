#!/usr/bin/env bash
# An LV2 host from Debian renders a click through the plug-in with a few
# settings, and its output must equal selvane-render's on the same input with
# the same settings, sample for sample (these hosts pass float samples
# through). The hosts start a fresh instance, as selvane-render --no-preroll
# does.
#   lv2-host-render.sh HOST BUNDLE URI WAV_PROBE SELVANE_RENDER
# HOST: lv2file, lv2apply, ecasound or gstreamer. Exits 77 when the host is
# not installed.
set -u
host="$1"; bundle="$2"; uri="$3"; probe="$4"; render="$5"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

# The settings, as symbol=value: the loop gain and delay time away from their
# defaults, the mode ("Mid") set as a host sets it.
settings=(DelayTime=0.2 DelayFeedback=0.25 Mode=0.33)

# Hosts find the bundle through LV2_PATH (Debian's own bundles beside it, for
# the LV2 vocabularies); every host's own files go to a private home.
mkdir -p "$work/lv2" "$work/home"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Selvane.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"

# A click at 0.5 s in 4 s of stereo: the first echo and the following ones
# while a fresh instance's delay still moves towards its length.
"$probe" click "$work/in.wav" 48000 2 4 0.5 || fail "no input file"

out="$work/$host.wav"
case "$host" in
  lv2file)
    command -v lv2file >/dev/null || skip "lv2file is not installed"
    args=(); for s in "${settings[@]}"; do args+=(-p "${s/=/:}"); done
    lv2file -i "$work/in.wav" -o "$out" "${args[@]}" "$uri" >"$work/host.log" 2>&1
    ;;
  lv2apply)
    command -v lv2apply >/dev/null || skip "lv2apply is not installed"
    args=(); for s in "${settings[@]}"; do args+=(-c "${s%%=*}" "${s#*=}"); done
    lv2apply -i "$work/in.wav" -o "$out" "${args[@]}" "$uri" >"$work/host.log" 2>&1
    ;;
  ecasound)
    command -v ecasound >/dev/null || skip "ecasound is not installed"
    # -elv2: takes every control port's value in port order (latency,
    # freeWheeling, enabled, then the parameters) and sets those it is not
    # given to 0: the parameters' defaults, with the settings over them.
    values="0,0,1"
    while read -r name default; do
      for s in "${settings[@]}"; do [ "${s%%=*}" = "$name" ] && default="${s#*=}"; done
      values+=",$default"
    done < <("$render" --list-parameters)
    ecasound -q -f:f32_le,2,48000 -i "$work/in.wav" -elv2:"$uri,$values" -o "$out" >"$work/host.log" 2>&1
    ;;
  gstreamer)
    command -v gst-launch-1.0 >/dev/null || skip "gst-launch-1.0 is not installed"
    # GStreamer's lv2 plug-in names the element after the URI and its
    # properties after the port symbols; it takes interleaved float.
    element=$(echo "$uri" | sed 's|^[a-z]*://||; s|[^A-Za-z0-9]|-|g')
    for plugin in lv2 wavparse wavenc audioconvert; do
      gst-inspect-1.0 "$plugin" >/dev/null 2>&1 || skip "GStreamer's $plugin plug-in is not installed"
    done
    gst-inspect-1.0 "$element" >"$work/inspect.log" 2>&1 || { cat "$work/inspect.log"; fail "GStreamer lists no element $element"; }
    gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! audioconvert \
      ! audio/x-raw,format=F32LE,layout=interleaved ! "$element" "${settings[@]}" \
      ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$out" >"$work/host.log" 2>&1
    ;;
  *) fail "unknown host $host" ;;
esac
status=$?
[ "$status" -eq 0 ] && [ -s "$out" ] || { cat "$work/host.log"; fail "$host exited with $status and wrote $(stat -c %s "$out" 2>/dev/null || echo no) bytes"; }

render_args=(--no-preroll --tail 0); for s in "${settings[@]}"; do render_args+=(--set "$s"); done
"$render" "${render_args[@]}" "$work/in.wav" "$work/expected.wav" >"$work/render.log" 2>&1 \
  || { cat "$work/render.log"; fail "selvane-render failed"; }

echo "$host against selvane-render --no-preroll ${settings[*]}:"
"$probe" compare "$work/expected.wav" "$out" || fail "$host's output is not selvane-render's"

# The comparison tells a setting the host would have dropped: the render
# with the default loop gain differs.
"$render" "${render_args[@]}" --set DelayFeedback=0.5 "$work/in.wav" "$work/default-feedback.wav" >/dev/null 2>&1 \
  || fail "selvane-render failed"
if "$probe" compare "$work/default-feedback.wav" "$out" >"$work/control.log"; then
  cat "$work/control.log"; fail "$host's output equals a render at the default DelayFeedback too"
fi
echo "($host's output differs from a render at the default DelayFeedback: $(grep -o 'largest difference [0-9.e-]*' "$work/control.log" | head -1))"
