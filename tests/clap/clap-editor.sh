#!/usr/bin/env bash
# Selvane.clap's editor in our CLAP host's own X11 window (on the display the
# caller gives it), at scale 1 and 2: the host's checks, then its pictures of
# the screen compared with the background pictures 1:1.
#   clap-editor.sh CLAP_HOST PATH/TO/Selvane.clap RESOURCES_DIR SHOTS_DIR
set -uo pipefail
host="${1:?usage: clap-editor.sh CLAP_HOST CLAP RESOURCES SHOTS}"; clap="${2:?}"; resources="${3:?}"; shots="${4:?}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
. "$here/tests/hosts/editor-pictures.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$host" "$clap" --editor "$work" >"$work/host.log" 2>&1 || fail "the CLAP host's checks"
grep -E '^(ok|FAIL) .*(editor|scale)' "$work/host.log"
for scale in 1 2; do
  [ -f "$work/clap-editor-scale$scale.ppm" ] || { fail "no picture of the editor at scale $scale"; continue; }
  shot="$shots/editor-clap-scale$scale.png"
  /usr/bin/convert "$work/clap-editor-scale$scale.ppm" "$shot"
  if editor_shows_pictures "$shot" 0 0 "$scale" "$resources" "$work"; then
    printf '%s' "$picture_report" | sed 's/^/ok   /'
  else
    printf '%s' "$picture_report"
    fail "at scale $scale the editor does not show its pictures 1:1 ($shot)"
  fi
done
[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
