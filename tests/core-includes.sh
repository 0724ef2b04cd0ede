#!/usr/bin/env bash
# The framework-free core stays so: nothing in dsp/ or state/ includes JUCE or
# anything above it; dsp/ includes only dsp/, state/ only dsp/ and state/.
set -u
cd "$(dirname "$0")/.."
status=0
fail() { echo "FAIL: $*"; status=1; }

framework=$(grep -rlE '#include *[<"]juce|juce::' dsp state)
[ -z "$framework" ] || fail "the framework in: $framework"

# quoted includes (ours) that reach outside what each folder may use
check() {  # check FOLDER ALLOWED_PATTERN
  local found
  found=$(grep -rnE '^\s*#\s*include\s*"' "$1" | grep -vE "#\s*include\s*\"($2)/")
  [ -z "$found" ] || fail "$1 includes beyond $2: $found"
}
check dsp 'dsp'
check state 'dsp|state'

[ $status -eq 0 ] && echo "dsp/ and state/ include nothing above them"
exit $status
