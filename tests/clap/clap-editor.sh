#!/usr/bin/env bash
# Selvane.clap's editor in our CLAP host's own X11 window (on the display the
# caller gives it): first in a host without timers (the framework's own thread
# runs it), then at scale 1 and 2 run by the host's timer and file
# descriptors; the host's checks, then its pictures of the screen compared
# with the background pictures 1:1.
#   clap-editor.sh CLAP_HOST PATH/TO/Selvane.clap RESOURCES_DIR SHOTS_DIR
set -uo pipefail
host="${1:?usage: clap-editor.sh CLAP_HOST CLAP RESOURCES SHOTS}"; clap="${2:?}"; resources="${3:?}"; shots="${4:?}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
. "$here/tests/hosts/editor-pictures.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"
failures=0

"$host" "$clap" --editor "$work" >"$work/host.log" 2>&1 || { echo "FAIL the CLAP host's checks"; failures=$((failures + 1)); }
grep -E '^(ok|FAIL) .*(editor|scale|timers)' "$work/host.log"
editor_pictures_at_both_scales "$work/clap-editor-scale" "$shots/editor-clap" "$resources" "$work" || failures=$((failures + 1))
if [ -f "$work/clap-editor-no-timers.ppm" ]; then
  /usr/bin/convert "$work/clap-editor-no-timers.ppm" "$shots/editor-clap-no-timers.png"
  if editor_shows_pictures "$shots/editor-clap-no-timers.png" 0 0 1 "$resources" "$work"; then
    printf '%s' "$picture_report" | sed 's/^/ok   without timers, /'
  else
    printf '%s' "$picture_report"; echo "FAIL without timers the editor does not show its pictures 1:1"; failures=$((failures + 1))
  fi
else
  echo "FAIL no picture of the editor in a host without timers"; failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
