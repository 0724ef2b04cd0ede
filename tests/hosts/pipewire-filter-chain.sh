#!/usr/bin/env bash
# PipeWire's filter-chain (the system-wide effect of PipeWire setups) runs the
# plug-in inside a private PipeWire daemon: its own runtime folder, no session
# manager (this script configures the streams' ports and links them with
# pw-cli and pw-link), the dummy driver from the daemon's configuration as the
# clock. pw-play plays a click through the chain and pw-record records what
# comes out; the recording must equal selvane-render's output on the same
# input with the same settings, sample for sample (PipeWire passes float
# samples through), and the daemon must still be running afterwards.
# The dummy driver keeps real time: a client that misses a cycle loses its
# samples. PipeWire's profiler tells such a cycle, and a run that had one is
# made again (three runs at most); any other difference fails at once.
#   pipewire-filter-chain.sh CASE BUNDLE URI WAV_PROBE SELVANE_RENDER
# CASE: stereo; mono, a one-channel chain feeding the plug-in's left input and
# keeping its left output (PipeWire gives the right input silence); or
# beyond-range, stereo with control values outside 0..1, which the
# filter-chain hands to the plug-in as they are: they must act as the range's
# ends. Exits 77 when PipeWire is not installed.
set -u
case_name="$1"; bundle="$2"; uri="$3"; probe="$4"; render="$5"
. "$(dirname "$0")/wait-until.sh"

for program in pipewire pw-cli pw-link pw-play pw-record pw-profiler; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
[ -n "$(find /usr/lib -path '*/pipewire-0.3/libpipewire-module-filter-chain.so' -print -quit 2>/dev/null)" ] \
  || { echo "SKIP: PipeWire's filter-chain module is not installed"; exit 77; }

# The settings as symbol=value (the loop gain and delay time away from their
# defaults, the mode "Mid" set as a host sets it), and those selvane-render is
# given for the same sound.
case "$case_name" in
  mono|stereo)
    layout="$case_name"
    settings=(DelayTime=0.2 DelayFeedback=0.25 Mode=0.33)
    reference_settings=("${settings[@]}") ;;
  beyond-range)
    layout=stereo
    settings=(DelayTime=-3 DelayFeedback=5 Mode=0.33)
    reference_settings=(DelayTime=0 DelayFeedback=1 Mode=0.33) ;;
  *) echo "FAIL: unknown case $case_name"; exit 1 ;;
esac
case "$layout" in
  mono) channels=1; positions="MONO"; channel_map=mono
        graph_ports='inputs = [ "selvane:audio_in_1" ] outputs = [ "selvane:audio_out_1" ]' ;;
  stereo) channels=2; positions="FL FR"; channel_map=FL,FR; graph_ports="" ;;
esac

work=$(mktemp -d)
run="$work"
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  for log in "$run"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -20 "$log"; }; done
  exit 1
}

# Everything private: the daemon's socket, the plug-in's bundle, the clients'
# configuration.
mkdir -p "$work/run" "$work/lv2" "$work/home"
chmod 700 "$work/run"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Selvane.lv2"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
unset PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME

# The daemon: the modules clients, the profiler and the filter-chain need, the
# chain with the settings, and the dummy and freewheel drivers of PipeWire's
# own minimal configuration. Long cycles (8192 samples, 170 ms) leave pw-play
# and pw-record time enough on a loaded machine.
controls=""; for s in "${settings[@]}"; do controls+="\"${s%%=*}\" = ${s#*=} "; done
cat >"$work/pipewire.conf" <<EOF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    mem.allow-mlock = false
    default.clock.rate = 48000
    default.clock.quantum = 8192
    default.clock.min-quantum = 8192
    default.clock.max-quantum = 8192
    default.clock.quantum-limit = 8192
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access args = { } }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "Selvane"
            media.name = "Selvane"
            filter.graph = {
                nodes = [
                    { type = lv2 name = selvane plugin = "$uri" control = { $controls} }
                ]
                $graph_ports
            }
            audio.channels = $channels
            audio.position = [ $positions ]
            capture.props = { node.name = "selvane_in" }
            playback.props = { node.name = "selvane_out" }
        }
    }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Freewheel-Driver
            priority.driver = 19000
            node.group = pipewire.freewheel
            node.freewheel = true
        }
    }
]
EOF

# The click: at 0.5 s in 4 s, on the left only in the mono case (what the
# plug-in receives there).
if [ "$layout" = mono ]; then click_channels=1; reference_channels=left; else click_channels=2; reference_channels=2; fi
"$probe" click "$work/in.wav" 48000 "$click_channels" 4 0.5 || fail "no input file"

pw() { timeout 20 "$@"; }
node_id() {
  pw pw-cli ls Node 2>/dev/null \
    | awk -v name="\"$1\"" '/^[[:space:]]*id [0-9]+,/ { id = $2; sub (",", "", id) } $1 == "node.name" && $3 == name { print id }'
}
has_node() { [ -n "$(node_id "$1")" ]; }
has_ports() { [ "$(pw pw-link "$2" 2>/dev/null | grep -c "^$1:")" -eq "$channels" ]; }
has_client() { pw pw-cli ls Client 2>/dev/null | grep -q "application.name = \"$1\""; }
is_gone() { ! kill -0 "$1" 2>/dev/null; }

# Streams without a session manager have no ports until someone gives them a
# layout: one float port per channel, as a session manager would.
give_ports() {
  local node="$1" direction="$2" flag="$3" id list=""
  wait_until 60 has_node "$node" || fail "no node $node appeared"
  id=$(node_id "$node")
  echo "$id $node" >>"$run/nodes"
  for p in $positions; do list+="${list:+, }\"$p\""; done
  pw pw-cli set-param "$id" PortConfig "{ \"direction\": \"$direction\", \"mode\": \"dsp\", \"format\":
    { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\", \"rate\": 48000,
      \"channels\": $channels, \"position\": [ $list ] } }" >/dev/null || fail "pw-cli could not set $node's ports"
  wait_until 60 has_ports "$node" "$flag" || fail "$node has no $channels ports"
}
link() { pw pw-link "$@" || fail "pw-link $* failed"; }

# One run in a fresh daemon, its files in $run, the recording $run/out.wav.
# Returns 75 when the profiler saw a client miss a cycle.
play_through_chain() {
  pipewire -c "$work/pipewire.conf" >"$run/daemon.log" 2>&1 &
  local daemon=$!
  pids+=($daemon)
  wait_until 60 has_node selvane_out || fail "the daemon brought up no filter-chain (running: $(is_gone $daemon && echo no || echo yes))"
  give_ports selvane_in Input -i
  give_ports selvane_out Output -o

  pw-record -P '{ node.name = "selvane_rec" }' --target 0 --format f32 --rate 48000 --channels "$channels" \
    --channel-map "$channel_map" "$run/out.wav" >"$run/record.log" 2>&1 &
  local recorder=$!
  pids+=($recorder)
  pw-play -P '{ node.name = "selvane_play" }' --target 0 "$work/in.wav" >"$run/play.log" 2>&1 &
  local player=$!
  pids+=($player)
  give_ports selvane_rec Input -i
  give_ports selvane_play Output -o

  (cd "$run" && exec pw-profiler -o "$run/profile.tsv" >"$run/profiler.log" 2>&1) &
  local profiler=$!
  pids+=($profiler)
  wait_until 60 has_client pw-profiler || fail "pw-profiler did not connect"

  # Passive links start nothing: every link is made before the last one
  # starts the graph, so that the chain, the player and the recorder start in
  # the same cycle with every channel linked.
  local p last=""
  for p in $positions; do link -P "selvane_play:output_$p" "selvane_in:input_$p"; done
  for p in $positions; do
    [ -n "$last" ] && link -P "selvane_out:output_$last" "selvane_rec:input_$last"
    last="$p"
  done
  link "selvane_out:output_$last" "selvane_rec:input_$last"

  # pw-play ends after the file's last sample; the recorder runs a moment longer.
  wait_until 60 is_gone "$player" || fail "pw-play did not finish the 4 s file in 60 s"
  wait "$player" || fail "pw-play failed"
  sleep 0.5
  kill -INT "$recorder" "$profiler"
  wait_until 30 is_gone "$recorder" || fail "pw-record did not stop"
  wait_until 30 is_gone "$profiler" || fail "pw-profiler did not stop"
  [ -s "$run/out.wav" ] || fail "pw-record wrote nothing"

  is_gone "$daemon" && fail "the PipeWire daemon is gone"
  pw pw-cli info 0 >/dev/null || fail "the PipeWire daemon no longer answers"
  echo "the PipeWire daemon ran the $layout chain and still answers"
  stop_all

  # The profile: per cycle 4 columns of the driver, then 8 per follower node,
  # the 7th the node's state when the next cycle began (3: finished).
  [ -s "$run/profile.tsv" ] || fail "pw-profiler logged nothing"
  local late
  late=$(awk -F'\t' -v nodes="$run/nodes" 'FILENAME == nodes { split ($0, f, " "); name[f[1]] = f[2]; next }
    { for (b = 5; b + 7 <= NF; b += 8) if ($b != " " && $(b + 6) != 3) { print "cycle " FNR ", " name[$b] " (node " $b ")"; exit } }' \
    "$run/nodes" "$run/profile.tsv")
  if [ -n "$late" ]; then
    echo "PipeWire's profiler: a client missed a cycle ($late); the recording lacks samples"
    return 75
  fi
}

for attempt in 1 2 3; do
  run="$work/attempt-$attempt"
  mkdir -p "$run"
  play_through_chain && break
  [ "$attempt" -lt 3 ] || fail "a client missed a cycle in each of 3 runs"
done

# What the plug-in processed: the silence it ran on from its start until the
# first sample of the file arrived, then the file. That lead-in is how late
# the click comes in the recording; the reference is rendered from the same
# silence and file: whatever the plug-in makes of silence before the first
# sound (a fresh instance stands on its settings until then) is rendered too.
lead_in=$("$probe" compare "$work/in.wav" "$run/out.wav" --channels 1 | awk '$1 == "offset" { print $2 }')
[ -n "$lead_in" ] && [ "$lead_in" -ge 0 ] || fail "no click found in the recording"
click_at=$(awk -v n="$lead_in" 'BEGIN { printf "%.9f", (24000 + n) / 48000 }')
length=$(awk -v n="$lead_in" 'BEGIN { printf "%.9f", (192000 + n) / 48000 }')
"$probe" click "$run/lead-in.wav" 48000 "$reference_channels" "$length" "$click_at" || fail "no reference input"
render_args=(--no-preroll --tail 0); for s in "${reference_settings[@]}"; do render_args+=(--set "$s"); done
"$render" "${render_args[@]}" "$run/lead-in.wav" "$run/expected.wav" >"$run/render.log" 2>&1 || fail "selvane-render failed"

echo "the $layout chain with ${settings[*]} (lead-in $lead_in samples) against selvane-render --no-preroll ${reference_settings[*]}:"
"$probe" compare "$run/expected.wav" "$run/out.wav" --channels "$channels" || fail "the chain's output is not selvane-render's"
