#!/usr/bin/env bash
# make install and make uninstall (scripts/install-plugins.sh) in throwaway folders,
# in both layouts: the per-user folders (a private HOME) and a PREFIX.
#   install-checks.sh reinstall|uninstall|destdir BUILD_DIR
#     reinstall  a user's preset in each preset folder survives a reinstall, byte
#                for byte, while our own files are made current and a factory file
#                an earlier install listed but this one does not ship goes
#     uninstall  after install, a user's presets and uninstall, the folder holds
#                what it held before plus the user's presets, nothing else
#     destdir    DESTDIR=STAGE PREFIX=/usr/local lands below STAGE, with the paths
#                inside the files as on the installed system; uninstall empties STAGE
set -uo pipefail
mode="${1:?usage: install-checks.sh reinstall|uninstall|destdir BUILD_DIR}"
build="$(cd "${2:?usage: install-checks.sh MODE BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")/../.." && pwd)"
script="$here/scripts/install-plugins.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The layouts: where the preset folders are, and how to run the script for each.
layout_user() {
  root="$work/home"
  vst3_presets="$root/.vst3/presets/Orvelle/Selvane"; vst_presets="$root/.vst/Selvane Presets"
  lv2="$root/.lv2"; bindir="$root/.local/bin"; datadir="$root/.local/share"
  run() { env -u PREFIX -u DESTDIR -u XDG_DATA_HOME HOME="$root" bash "$script" "$1" --user "${@:2}"; }
}
layout_prefix() {
  root="$work/prefix"
  vst3_presets="$root/share/vst3/presets/Orvelle/Selvane"; vst_presets="$root/share/selvane/presets"
  lv2="$root/lib/lv2"; bindir="$root/bin"; datadir="$root/share"
  run() { env -u DESTDIR PREFIX="$root" bash "$script" "$@"; }
}

# Every path below the root with its kind, and each regular file's checksum.
snapshot() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort -k2); }

add_user_presets() {
  printf 'a preset the user saved\n' >"$vst3_presets/My Dub.vstpreset"
  printf 'a preset the user saved\n' >"$vst_presets/My Dub.fxp"
  # what an LV2 host saves: a bundle of its own beside ours
  mkdir -p "$lv2/Selvane-My_Dub.lv2" && printf '# the user preset\n' >"$lv2/Selvane-My_Dub.lv2/manifest.ttl"
}
user_presets=("My Dub.vstpreset" "My Dub.fxp")

check_reinstall() {
  local name="$1"
  rm -rf "$root"; mkdir -p "$root"
  run install "$build" >"$work/log" 2>&1 || { cat "$work/log"; fail "$name: the first install failed"; return; }
  add_user_presets
  local manifest="$datadir/selvane/installed-files"
  # An earlier version's factory preset, listed in its manifest, that this version no longer ships.
  printf 'an old factory preset\n' >"$vst_presets/Retired Preset.fxp"
  printf 'f %s\n' "$vst_presets/Retired Preset.fxp" >>"$manifest"
  # One of ours changed since (as an older version of it would be).
  printf 'stale\n' >"$vst_presets/Tape Echo.fxp"
  cp "$vst3_presets/My Dub.vstpreset" "$work/user.vstpreset"
  run install "$build" >"$work/log" 2>&1 || { cat "$work/log"; fail "$name: the reinstall failed"; return; }

  cmp -s "$vst3_presets/My Dub.vstpreset" "$work/user.vstpreset" && cmp -s "$vst_presets/My Dub.fxp" "$work/user.vstpreset" \
    && [ -f "$lv2/Selvane-My_Dub.lv2/manifest.ttl" ] \
    && ok "$name: the user's presets in $(basename "$(dirname "$vst3_presets")")/Selvane, '$(basename "$vst_presets")' and the LV2 folder survive a reinstall" \
    || fail "$name: a reinstall changed or removed the user's presets"
  cmp -s "$vst_presets/Tape Echo.fxp" "$build/presets/vst/Tape Echo.fxp" \
    && cmp -s "$vst3_presets/Tape Echo.vstpreset" "$build/presets/vst3/Tape Echo.vstpreset" \
    && ok "$name: our factory presets are the build's again" || fail "$name: our factory presets are not the build's after a reinstall"
  [ ! -e "$vst_presets/Retired Preset.fxp" ] && ok "$name: a factory preset the last install listed and this one does not ship is gone" \
    || fail "$name: the retired factory preset is still there"
  local count
  count=$(ls "$vst_presets" | grep -c '\.fxp$')
  [ "$count" -eq $(( $(ls "$build/presets/vst" | grep -c '\.fxp$') + 1 )) ] && ok "$name: $count .fxp files: ours and the user's" \
    || fail "$name: $count .fxp files in $vst_presets"
  grep -q 'My Dub' "$manifest" && fail "$name: the manifest lists a user's preset" || ok "$name: the manifest lists none of the user's files"
  [ -x "$bindir/selvane" ] && [ -x "$bindir/selvane-render" ] && ok "$name: the Standalone and the renderer in $(basename "$bindir")" \
    || fail "$name: the programs are not in $bindir"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$datadir/applications/selvane.desktop" && grep -qx "Exec=$bindir/selvane" "$datadir/applications/selvane.desktop" \
      && ok "$name: the menu entry is valid and starts $bindir/selvane" || fail "$name: the menu entry"
  fi
  [ -f "$datadir/icons/hicolor/48x48/apps/selvane.png" ] && ok "$name: the icon in the hicolor theme" || fail "$name: no icon"
}

check_uninstall() {
  local name="$1"
  rm -rf "$root"; mkdir -p "$root"
  # What was there before: another plug-in, an empty folder of the user's, another program.
  mkdir -p "$lv2/Other.lv2" "$(dirname "$vst3_presets")" "$bindir"
  printf '# another plug-in\n' >"$lv2/Other.lv2/manifest.ttl"
  printf '#!/bin/sh\n' >"$bindir/other-tool"
  snapshot "$root" >"$work/before"
  run install "$build" >"$work/log" 2>&1 || { cat "$work/log"; fail "$name: install failed"; return; }
  add_user_presets
  run uninstall >"$work/log" 2>&1 || { cat "$work/log"; fail "$name: uninstall failed"; return; }
  # Expected: what was there before, plus the user's files and the folders holding them.
  local expected="$work/expected"
  (
    cat "$work/before"
    cd "$root"
    for f in "$vst3_presets/My Dub.vstpreset" "$vst_presets/My Dub.fxp" "$lv2/Selvane-My_Dub.lv2/manifest.ttl"; do
      relative="./${f#"$root"/}"
      echo "f $relative"
      md5sum "$relative"
      d="$(dirname "$relative")"
      while [ "$d" != . ]; do echo "d $d"; d="$(dirname "$d")"; done
    done
  ) | sort -u >"$expected"
  snapshot "$root" | sort -u >"$work/after"
  diff "$expected" "$work/after" >"$work/diff" \
    && ok "$name: after uninstall the folder holds what it held before and the user's presets ($(wc -l <"$work/after") entries)" \
    || { cat "$work/diff"; fail "$name: after uninstall the folder differs (< expected, > found)"; }
  tail -1 "$work/log" | grep -q 'kept' && ok "$name: uninstall says which folders it kept for the user's files" || true
  run uninstall >"$work/log" 2>&1 && grep -q 'nothing of Selvane is installed' "$work/log" \
    && ok "$name: a second uninstall finds nothing to do" || { cat "$work/log"; fail "$name: a second uninstall"; }
}

check_destdir() {
  local stage="$work/stage"  # not there yet: the install makes it
  env DESTDIR="$stage" PREFIX=/usr/local bash "$script" install "$build" >"$work/log" 2>&1 \
    || { cat "$work/log"; fail "DESTDIR install failed"; return; }
  local manifest="$stage/usr/local/share/selvane/installed-files"
  [ -f "$manifest" ] || { fail "no manifest at $manifest"; return; }
  for f in /usr/local/lib/lv2/Selvane.lv2/manifest.ttl /usr/local/lib/vst3/Selvane.vst3/Contents/x86_64-linux/Selvane.so \
           /usr/local/lib/vst/Selvane.so /usr/local/lib/clap/Selvane.clap "/usr/local/share/vst3/presets/Orvelle/Selvane/Tape Echo.vstpreset" \
           "/usr/local/share/selvane/presets/Tape Echo.fxp" /usr/local/bin/selvane /usr/local/bin/selvane-render \
           /usr/local/share/applications/selvane.desktop /usr/local/share/icons/hicolor/256x256/apps/selvane.png; do
    [ -f "$stage$f" ] && grep -qxF "f $f" "$manifest" || fail "$f is not under DESTDIR, or not listed as $f"
  done
  ok "each format, the presets, the programs, the menu entry and the icon land below DESTDIR, listed by their installed paths"
  grep -qx 'Exec=/usr/local/bin/selvane' "$stage/usr/local/share/applications/selvane.desktop" \
    && ok "the menu entry names /usr/local/bin/selvane, without DESTDIR" || fail "the menu entry's Exec line"
  grep '^f ' "$manifest" | grep -v '^f /usr/local/' && fail "the manifest lists files outside PREFIX" || true
  # Only what the manifest lists (and the manifest) is below the stage.
  listed=$( (grep '^f ' "$manifest" | cut -c3-; echo /usr/local/share/selvane/installed-files) | sort)
  found=$(cd "$stage" && find . -type f | sed 's|^\.||' | sort)
  [ "$listed" = "$found" ] && ok "nothing below DESTDIR but the $(echo "$found" | wc -l) files listed" \
    || { diff <(echo "$listed") <(echo "$found"); fail "files below DESTDIR differ from the manifest"; }
  env DESTDIR="$stage" PREFIX=/usr/local bash "$script" uninstall >"$work/log" 2>&1 || { cat "$work/log"; fail "DESTDIR uninstall failed"; }
  [ -z "$(ls -A "$stage")" ] && ok "uninstall with the same DESTDIR leaves the stage empty" \
    || { find "$stage"; fail "uninstall left files below DESTDIR"; }
}

case "$mode" in
  reinstall) layout_user; check_reinstall "per-user"; layout_prefix; check_reinstall "PREFIX" ;;
  uninstall) layout_user; check_uninstall "per-user"; layout_prefix; check_uninstall "PREFIX" ;;
  destdir) check_destdir ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
