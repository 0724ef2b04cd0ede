#!/usr/bin/env bash
# Instructions per stereo frame, counted by callgrind (which the machine's
# load does not move):
#  - the plug-in as an LV2 host runs it (bench/Lv2InstructionCount.cpp, the
#    bundle in BUILD_DIR loaded by its URI): settled, the delay moving, a
#    minute into silence, after a gain change and return, and settled in
#    64-frame blocks;
#  - the processor directly in the layouts LV2 offers no host: one input to
#    two outputs, and mono;
#  - the floor: the same per-frame work as a bare loop (bench/LoopFloor.cpp).
# With BASELINE_BUILD_DIR (a build folder of an earlier version, holding its
# LV2 bundle and its bench/selvane-instruction-count), that version is
# measured the same way in a column beside this one.
#   bench-instructions.sh BUILD_DIR [BLOCKS] [BASELINE_BUILD_DIR]
set -euo pipefail
usage="usage: bench-instructions.sh BUILD_DIR [BLOCKS] [BASELINE_BUILD_DIR]"
build="${1:?$usage}"
blocks="${2:-2000}"
baseline="${3:-}"
bundle_in() { echo "$1/Selvane_artefacts/Release/LV2/Selvane.lv2"; }

lv2_host="$build/bench/selvane-lv2-instruction-count"
floor="$build/bench/selvane-loop-floor"
for f in "$lv2_host" "$floor" "$build/bench/selvane-instruction-count" "$(bundle_in "$build")/manifest.ttl"; do
  [ -e "$f" ] || { echo "bench-instructions: $f is missing: build it first (make bench-instructions)" >&2; exit 1; }
done
if [ -n "$baseline" ]; then
  for f in "$baseline/bench/selvane-instruction-count" "$(bundle_in "$baseline")/manifest.ttl"; do
    [ -e "$f" ] || { echo "bench-instructions: $f is missing from the baseline" >&2; exit 1; }
  done
fi
command -v valgrind >/dev/null || { echo "bench-instructions: valgrind is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# per_frame FUNCTION FRAMES_PER_BLOCK BLOCKS PROGRAM ARGS...: instructions per
# frame of FUNCTION's calls (only those: not the set-up, the settling or the
# host's filling of each block).
per_frame() {
  local function="$1" frames="$2" count="$3"; shift 3
  local out="$work/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect="$function*" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  local total
  total=$(sed -n 's/^summary: *//p' "$out" | awk '{ print $1 }')
  awk -v t="$total" -v b="$count" -v n="$frames" 'BEGIN { printf "%.1f", t / (b * n) }'
}

# The plug-in's case in BUILD (LV2 or the processor), per frame.
plugin_case() {
  local dir="$1" what="$2"
  case "$what" in
    settled|moving|silence|gain-return)
      per_frame measuredRun 512 "$blocks" "$lv2_host" "$(bundle_in "$dir")" "$what" "$blocks" ;;
    settled-64)
      per_frame measuredRun 64 $((blocks * 8)) "$lv2_host" "$(bundle_in "$dir")" settled $((blocks * 8)) 64 ;;
    mono-to-stereo|mono)
      per_frame measuredProcessBlock 512 "$blocks" "$dir/bench/selvane-instruction-count" "$what" "$blocks" ;;
  esac
}

labels=(
  "settled:LV2, 512-frame blocks, settled"
  "moving:LV2, 512-frame blocks, the delay moving"
  "silence:LV2, 512-frame blocks, a minute into silence"
  "gain-return:LV2, 512-frame blocks, after a gain change and return"
  "settled-64:LV2, 64-frame blocks, settled"
  "mono-to-stereo:processor, 1 in / 2 out, settled"
  "mono:processor, mono, settled"
)

if [ -n "$baseline" ]; then
  printf '%-16s %-52s %10s %10s\n' case where baseline now
else
  printf '%-16s %-52s %10s\n' case where instr/frame
fi
for entry in "${labels[@]}"; do
  what="${entry%%:*}" where="${entry#*:}"
  now=$(plugin_case "$build" "$what")
  if [ -n "$baseline" ]; then
    printf '%-16s %-52s %10s %10s\n' "$what" "$where" "$(plugin_case "$baseline" "$what")" "$now"
  else
    printf '%-16s %-52s %10s\n' "$what" "$where" "$now"
  fi
done
for what in two-lane scalar glide; do
  printf '%-16s %-52s %10s\n' "floor-$what" "bare loop, $what" "$(per_frame measuredLoop 512 "$blocks" "$floor" "$what" "$blocks")"
done
