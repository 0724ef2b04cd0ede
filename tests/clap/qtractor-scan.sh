#!/usr/bin/env bash
# Qtractor's plug-in scanner, the program Qtractor runs to learn what a CLAP
# plug-in offers, on Selvane.clap. It prints
#   CLAP|name|audio ins:outs|MIDI ins:outs|parameters ins:outs|flags|file|index|id
# and Selvane must show as "Selvane", 2:2 audio, one MIDI input, 9 parameters,
# an editor (GUI), a state (EXT) and real-time processing (RT).
#   qtractor-scan.sh PATH/TO/Selvane.clap
set -uo pipefail
clap="${1:?usage: qtractor-scan.sh PATH/TO/Selvane.clap}"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
here="$(cd "$(dirname "$0")/../.." && pwd)"
[ -x "$scanner" ] || { echo "skipped: $scanner is missing (scripts/setup.sh installs qtractor)"; exit 77; }
[ -f "$clap" ] || { echo "FAIL $clap is missing"; exit 1; }

# The scanner is a Qt program: it wants a display.
line=$(echo "CLAP:$clap" | timeout 60 "$here/scripts/with-xvfb.sh" "$scanner" 2>/dev/null | grep '^CLAP|')
echo "scanner: $line"
IFS='|' read -r kind name audio midi params flags file index id <<<"$line"
failures=0
expect() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: '$2', expected '$3'"; failures=$((failures + 1)); fi; }
expect "format" "$kind" "CLAP"
expect "name" "$name" "Selvane"
expect "audio inputs:outputs" "$audio" "2:2"
expect "MIDI inputs:outputs" "$midi" "1:0"
expect "parameters" "$params" "9:0"
expect "file" "$file" "$clap"
expect "index" "$index" "0"
# GUI: Qtractor offers "Edit" in the plug-in's menu only when its scanner saw
# an editor; EXT: a state it keeps in its session; RT: real-time processing.
for flag in GUI EXT RT; do
  case ",$flags," in *,$flag,*) echo "ok   flag $flag (flags $flags)" ;; *) echo "FAIL no $flag in flags '$flags'"; failures=$((failures + 1)) ;; esac
done
[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
