#!/usr/bin/env bash
# Builds tests with sanitizers, each kind in a build folder of its own, and
# runs them; any finding fails the run. Which test programs take part in each
# run is said where they are declared (INSTRUMENTED in tests/CMakeLists.txt):
# the folder is configured for that run, and CTest runs what it holds.
#   sanitizer-tests.sh thread    the tests of the run named thread (the concurrency
#                                test) under ThreadSanitizer
#   sanitizer-tests.sh address   the tests of the run named address under AddressSanitizer
#                                + UBSan, then a short hostile-host run of every format and
#                                the many-instances run (plug-ins and host instrumented)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:?usage: sanitizer-tests.sh thread|address}"
jobs="${JOBS:-$(nproc)}"

# configure DIR SANITIZERS RUN
configure() {
  local dir="$1" sanitizers="$2" run="$3"
  if [ ! -f "$dir/build.ninja" ] || ! grep -qx "SELVANE_INSTRUMENTED_RUN:STRING=$run" "$dir/CMakeCache.txt"; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSELVANE_SANITIZE="$sanitizers" -DSELVANE_INSTRUMENTED_RUN="$run" >/dev/null
  fi
}

# run_tests DIR: every test the folder holds; on a failure, the end of the log.
run_tests() {
  local log="$1/tests.log"
  if ! ctest --test-dir "$1" --output-on-failure -j "$jobs" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    echo "sanitizer-tests.sh: a test failed in $1 (full log: $log)" >&2
    exit 1
  fi
  grep -E 'tests passed' "$log"
}

case "$kind" in
  thread)
    configure build-tsan thread thread
    cmake --build build-tsan -j "$jobs" --target tests-all
    echo "== the tests of build-tsan under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1" run_tests build-tsan
    ;;
  address)
    configure build-asan address,undefined address
    cmake --build build-asan -j "$jobs" --target tests-all
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    echo "== the tests of build-asan under AddressSanitizer + UBSan"
    run_tests build-asan
    echo "== hostile host (VST 2.x, VST3, LV2) under AddressSanitizer + UBSan"
    SELVANE_STRESS_BLOCKS=12 \
      build-asan/tests/selvane-host-tests --gtest_filter=Formats/Stress* --gtest_brief=1
    echo "== many instances in one process (VST 2.x, VST3, LV2, two editors open) under AddressSanitizer + UBSan"
    scripts/with-xvfb.sh build-asan/tests/selvane-host-tests --gtest_filter=Formats/ManyInstances* --gtest_brief=1
    ;;
  *)
    echo "sanitizer-tests.sh: unknown kind '$kind' (thread or address)" >&2
    exit 2
    ;;
esac
echo "sanitizers ($kind): no findings"
