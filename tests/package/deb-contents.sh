#!/usr/bin/env bash
# What the Debian package holds, read from the file without installing it: every
# format, the Standalone with its manual page, a valid menu entry and its icon at
# each size its folder names, and a description that names each format.
#   deb-contents.sh PACKAGE_FILE
set -uo pipefail
deb="${1:?usage: deb-contents.sh PACKAGE_FILE}"
[ -f "$deb" ] || { echo "FAIL $deb is missing: run make package"; exit 1; }
command -v desktop-file-validate >/dev/null || { echo "skipped: desktop-file-validate is missing (make setup installs desktop-file-utils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

dpkg-deb -x "$deb" "$work/root"
root="$work/root"

for f in usr/lib/lv2/Selvane.lv2/manifest.ttl usr/lib/vst3/Selvane.vst3/Contents/x86_64-linux/Selvane.so usr/lib/vst/Selvane.so \
         usr/lib/clap/Selvane.clap usr/bin/selvane usr/bin/selvane-render usr/share/man/man1/selvane.1.gz \
         usr/share/man/man1/selvane-render.1.gz; do
  [ -f "$root/$f" ] || fail "/$f is missing"
done
[ -x "$root/usr/bin/selvane" ] && file -L "$root/usr/bin/selvane" | grep -q 'ELF 64-bit LSB pie executable' \
  && ok "/usr/bin/selvane, the Standalone, an executable" || fail "/usr/bin/selvane is not an executable"

entry="$root/usr/share/applications/selvane.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1 && [ ! -s "$work/validate.log" ] \
    && ok "desktop-file-validate finds nothing in /usr/share/applications/selvane.desktop" \
    || { cat "$work/validate.log"; fail "desktop-file-validate on the menu entry"; }
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec_line" = selvane ] && ok "the menu entry starts selvane from the PATH" || fail "the menu entry's Exec is '$exec_line'"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  sizes=0
  for png in "$root"/usr/share/icons/hicolor/*/apps/"$icon".png; do
    [ -f "$png" ] || continue
    folder=$(basename "$(dirname "$(dirname "$png")")")
    file "$png" | grep -q "PNG image data, ${folder/x/ x }," && sizes=$((sizes + 1)) || fail "$png is not a ${folder} PNG: $(file -b "$png")"
  done
  [ "$sizes" -ge 4 ] && ok "its icon '$icon' in the hicolor theme at $sizes sizes, each as large as its folder says" \
    || fail "the icon '$icon' is there at $sizes sizes"
else
  fail "no menu entry /usr/share/applications/selvane.desktop"
fi

description=$(dpkg-deb -f "$deb" Description)
for format in LV2 VST3 VST CLAP; do
  echo "$description" | head -1 | grep -qw "$format" || fail "the description's first line does not name $format: $(echo "$description" | head -1)"
done
echo "$description" | grep -qi standalone && ok "the description names LV2, VST3, VST and CLAP, and the standalone application" \
  || fail "the description does not mention the standalone application"

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
