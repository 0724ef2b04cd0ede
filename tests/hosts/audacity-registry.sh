#!/usr/bin/env bash
# Audacity's first start with a private home: it scans the LV2 plug-ins it
# finds, checks each, and writes what it found to its plug-in registry. Selvane
# must be there as valid and enabled (an LV2 plug-in Audacity cannot load is
# written with Valid=0 and shown under "Incompatible plugin(s) found").
# Run on a display (scripts/with-xvfb.sh).
#   audacity-registry.sh BUNDLE URI
# Exits 77 when Audacity is not installed.
set -u
bundle="$1"; uri="$2"
. "$(dirname "$0")/wait-until.sh"

command -v audacity >/dev/null || { echo "SKIP: Audacity is not installed"; exit 77; }

work=$(mktemp -d)
audacity_pid=""
cleanup() {
  [ -n "$audacity_pid" ] && { kill "$audacity_pid" 2>/dev/null; wait "$audacity_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -20 "$work/audacity.log"; exit 1; }

# Audacity keeps its settings and registry under the home's configuration
# folder, and its projects and single-instance lock in its temporary folder,
# which is shared by default: both private, so that nothing left from another
# run (a recovery prompt, an instance already running) comes in the way.
mkdir -p "$work/lv2" "$work/home/.config/audacity" "$work/tmp"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Selvane.lv2"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
printf '[Directories]\nTempDir=%s\n' "$work/tmp" >"$work/home/.config/audacity/audacity.cfg"

audacity >"$work/audacity.log" 2>&1 &
audacity_pid=$!

# The registry lists each plug-in in a section of its own, its LV2 URI as Path.
registry="$work/home/.config/audacity/pluginregistry.cfg"
entry() { awk -v path="Path=$uri" '/^\[/ { inside = 0 } $0 == path { inside = 1 } inside' "$registry" 2>/dev/null; }
entry_written() { entry | grep -q '^Valid=' && entry | grep -q '^Enabled='; }
wait_until 180 entry_written || fail "Audacity's registry never listed $uri ($(ls "$work/home/.config/audacity"))"
# Its main window opens once the plug-ins are registered: what the registry
# holds then is what the user gets.
main_window() { xdotool search --onlyvisible --name '^Audacity$' >/dev/null 2>&1; }
wait_until 120 main_window || fail "Audacity's main window never opened"
kill -0 "$audacity_pid" 2>/dev/null || fail "Audacity is no longer running"

echo "Audacity's registry:"
entry | sed 's/^/  /'
entry | grep -qx 'Valid=1' || fail "Audacity marks Selvane as not valid"
entry | grep -qx 'Enabled=1' || fail "Audacity lists Selvane as disabled"
entry | grep -qx 'EffectFamily=LV2' || fail "Audacity lists Selvane under another family"
echo "Audacity $(dpkg-query -W -f '${Version}' audacity 2>/dev/null) lists Selvane as a valid, enabled LV2 effect"
