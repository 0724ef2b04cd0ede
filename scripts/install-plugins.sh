#!/usr/bin/env bash
# Installs what the build made where Linux hosts and desktops look, and removes it again.
#   install-plugins.sh install [--user] BUILD_DIR
#   install-plugins.sh uninstall [--user]
# Where, from the environment (make install passes PREFIX and DESTDIR on):
#   as a user, with neither PREFIX nor DESTDIR (or with --user): the per-user folders
#     ~/.lv2/Selvane.lv2, ~/.vst3/Selvane.vst3, ~/.vst/Selvane.so, ~/.clap/Selvane.clap
#     presets in ~/.vst3/presets/Orvelle/Selvane and ~/.vst/Selvane Presets
#     the Standalone (selvane) and selvane-render in ~/.local/bin, its menu entry and
#     icon under ~/.local/share
#   as root, or with PREFIX (default /usr/local): PREFIX/lib/lv2, lib/vst3, lib/vst, lib/clap,
#     presets in PREFIX/share/vst3/presets/Orvelle/Selvane and PREFIX/share/selvane/presets,
#     the programs in PREFIX/bin, the menu entry and icon under PREFIX/share
#   DESTDIR: everything staged below it, the paths written inside the files as without it
# Each file installed is listed in a manifest (share/selvane/installed-files in the data
# folder); a reinstall replaces those files by name and uninstall removes exactly them
# and the folders the install made, once empty. Nothing else is touched: a preset the
# user saved beside ours stays.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

usage() { echo "usage: install-plugins.sh install [--user] BUILD_DIR | uninstall [--user]" >&2; exit 2; }
action="${1:-}"; shift || true
user=0
if [ "${1:-}" = --user ]; then user=1; shift; fi
case "$action" in
  install) [ $# -eq 1 ] || usage; build="$1" ;;
  uninstall) [ $# -eq 0 ] || usage ;;
  *) usage ;;
esac

prefix="${PREFIX:-}"
destdir="${DESTDIR:-}"
destdir="${destdir%/}"
if [ $user -eq 0 ] && [ -z "$prefix" ] && [ -z "$destdir" ] && [ "$(id -u)" -ne 0 ]; then user=1; fi
if [ $user -eq 1 ]; then
  [ -z "$prefix" ] || { echo "install-plugins: PREFIX and --user exclude each other" >&2; exit 2; }
  lv2="$HOME/.lv2"; vst3="$HOME/.vst3"; vst="$HOME/.vst"; clap="$HOME/.clap"
  vst3_presets="$HOME/.vst3/presets/Orvelle/Selvane"; vst_presets="$HOME/.vst/Selvane Presets"
  bindir="$HOME/.local/bin"; datadir="${XDG_DATA_HOME:-$HOME/.local/share}"
else
  prefix="${prefix:-/usr/local}"
  prefix="${prefix%/}"
  case "$prefix" in /*) ;; *) echo "install-plugins: PREFIX must be an absolute path, got '$prefix'" >&2; exit 2 ;; esac
  lv2="$prefix/lib/lv2"; vst3="$prefix/lib/vst3"; vst="$prefix/lib/vst"; clap="$prefix/lib/clap"
  vst3_presets="$prefix/share/vst3/presets/Orvelle/Selvane"; vst_presets="$prefix/share/selvane/presets"
  bindir="$prefix/bin"; datadir="$prefix/share"
fi
manifest="$datadir/selvane/installed-files"

# The manifest: "f PATH" for each file installed, "d PATH" for each folder the
# install made; paths as the installed system sees them (without DESTDIR).
old_files=(); old_dirs=()
if [ -f "$destdir$manifest" ]; then
  while IFS= read -r line; do
    case "$line" in
      "f "*) old_files+=("${line#f }") ;;
      "d "*) old_dirs+=("${line#d }") ;;
    esac
  done <"$destdir$manifest"
fi

remove_listed_files() {
  local path
  for path in "${old_files[@]}"; do
    [ -f "$destdir$path" ] || [ -L "$destdir$path" ] && rm -f "$destdir$path"
  done
  return 0
}

# The folders the install made, deepest first, each removed once empty; those
# still holding something (a user's preset) stay and stay listed.
kept_dirs=()
remove_empty_dirs() {
  local path
  kept_dirs=()
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    if [ -d "$destdir$path" ]; then
      rmdir "$destdir$path" 2>/dev/null || kept_dirs+=("$path")
    fi
  done < <(printf '%s\n' "$@" | sort -u | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
}

if [ "$action" = uninstall ]; then
  if [ ! -f "$destdir$manifest" ]; then
    echo "uninstall: nothing of Selvane is installed here (no $destdir$manifest)"
    exit 0
  fi
  remove_listed_files
  rm -f "$destdir$manifest"
  remove_empty_dirs "${old_dirs[@]}"
  echo "uninstall: removed ${#old_files[@]} files of Selvane"
  [ ${#kept_dirs[@]} -eq 0 ] || printf 'uninstall: kept %s: it holds files Selvane did not install\n' "${kept_dirs[@]}"
  exit 0
fi

artefacts="$build/Selvane_artefacts/Release"
for built in "$artefacts/VST/Selvane.so" "$artefacts/VST3/Selvane.vst3" "$artefacts/LV2/Selvane.lv2" "$artefacts/CLAP/Selvane.clap" \
             "$artefacts/Standalone/Selvane" "$build/tools/selvane-render" "$build/presets/vst3" "$build/presets/vst"; do
  [ -e "$built" ] || { echo "install-plugins: $built is missing: build first (make)" >&2; exit 1; }
done

new_files=(); new_dirs=()
# Makes a folder and each missing one above it, remembering those it made.
make_dir() {
  local path="$1" missing=()
  while [ "$path" != / ] && [ ! -d "$destdir$path" ]; do
    missing+=("$path")
    path="$(dirname "$path")"
  done
  [ ${#missing[@]} -eq 0 ] || { mkdir -p "$destdir$1"; new_dirs+=("${missing[@]}"); }
}
# install_file MODE SOURCE TARGET
install_file() {
  make_dir "$(dirname "$3")"
  install -m "$1" "$2" "$destdir$3"
  new_files+=("$3")
}
# A bundle (a folder tree), file by file.
install_tree() {
  local source="$1" target="$2" file relative mode
  while IFS= read -r -d '' file; do
    relative="${file#"$source"/}"
    mode=644; [ -x "$file" ] && mode=755
    install_file "$mode" "$file" "$target/$relative"
  done < <(find "$source" -type f -print0 | sort -z)
}

# Only our own files go: those the last install listed, by name.
remove_listed_files

install_tree "$artefacts/LV2/Selvane.lv2" "$lv2/Selvane.lv2"
install_tree "$artefacts/VST3/Selvane.vst3" "$vst3/Selvane.vst3"
install_file 755 "$artefacts/VST/Selvane.so" "$vst/Selvane.so"
install_file 755 "$artefacts/CLAP/Selvane.clap" "$clap/Selvane.clap"
for preset in "$build/presets/vst3/"*.vstpreset; do install_file 644 "$preset" "$vst3_presets/$(basename "$preset")"; done
for preset in "$build/presets/vst/"*.fxp; do install_file 644 "$preset" "$vst_presets/$(basename "$preset")"; done
install_file 755 "$artefacts/Standalone/Selvane" "$bindir/selvane"
install_file 755 "$build/tools/selvane-render" "$bindir/selvane-render"
entry="$(mktemp)"
trap 'rm -f "$entry"' EXIT
sed "s|@EXEC@|$bindir/selvane|" "$here/host/linux/selvane.desktop.in" >"$entry"
install_file 644 "$entry" "$datadir/applications/selvane.desktop"
for icon in "$here"/resources/selvaneIcon*.png; do
  size="${icon##*selvaneIcon}"; size="${size%.png}"
  install_file 644 "$icon" "$datadir/icons/hicolor/${size}x${size}/apps/selvane.png"
done

# Folders an earlier install made and this one no longer fills go too.
remove_empty_dirs "${old_dirs[@]}"
make_dir "$(dirname "$manifest")"
{
  printf 'f %s\n' "${new_files[@]}"
  printf '%s\n' "${kept_dirs[@]}" "${new_dirs[@]}" | sort -u | sed -e '/^$/d' -e 's/^/d /'
} >"$destdir$manifest"

echo "installed: $lv2/Selvane.lv2, $vst3/Selvane.vst3, $vst/Selvane.so, $clap/Selvane.clap"
echo "presets: $vst3_presets, $vst_presets"
echo "programs: $bindir/selvane (the Standalone, in the desktop's menu), $bindir/selvane-render"
echo "listed in $manifest (make uninstall removes exactly these)"
