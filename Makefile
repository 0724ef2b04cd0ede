# Selvane: the entry points. Each sets up a fresh Debian 12 machine itself (as
# root) with what it needs, then builds: `make`, `make install`, `make package`
# and `make demo` only what building needs (scripts/packages/build.list),
# `make test` and the other checks what testing needs as well (test.list).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup setup-build configure configure-tests configure-bench build build-installable check demo test bench bench-instructions install uninstall artwork snapshot sanitize fuzz soak windows windows-installer package docs clean

all: build

# What building needs; setup adds what testing needs.
setup-build:
	@bash scripts/setup.sh build
setup:
	@bash scripts/setup.sh test

# The tests are part of the build where their libraries are installed
# (configure-tests makes sure of it). The benchmarks are built in the same
# folder once make bench or make bench-instructions has turned them on there
# (configure-bench); make test leaves them out.
configure: setup-build
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS); fi

configure-tests: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || grep -q '^SELVANE_BUILD_TESTS:BOOL=OFF' $(BUILD_DIR)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DSELVANE_BUILD_TESTS=ON; fi

configure-bench: configure-tests
	@if ! grep -q '^SELVANE_BUILD_BENCHMARKS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD_DIR) -DSELVANE_BUILD_BENCHMARKS=ON; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# What make install and make package take from the build (the target
# selvane-installable names them).
build-installable: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-installable

# The loop of seconds while changing code: the unit tests (ctest -L unit),
# built and run, those of the framework-free core (dsp/, state/: ctest -L core)
# first, before anything of JUCE is built. Each label's programs are built by
# the target tests-LABEL (tests/TestPrograms.cmake). It configures the tests
# (and sets up what they need) only the first time.
check:
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || grep -q '^SELVANE_BUILD_TESTS:BOOL=OFF' $(BUILD_DIR)/CMakeCache.txt; then $(MAKE) configure-tests; fi
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tests-unit-core
	ctest --test-dir $(BUILD_DIR) -L core --output-on-failure -j $(JOBS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tests-unit
	ctest --test-dir $(BUILD_DIR) -L unit -LE core --output-on-failure -j $(JOBS)

demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-render
	$(BUILD_DIR)/tools/selvane-render --demo demo-out.wav

# The whole suite, what fails soonest first: the unit tests as make check runs
# them (the framework-free core's before anything of JUCE is built), the rest
# of the Linux build and of the suite but for the Windows and package tests;
# the Windows plug-ins, the Windows installer and the Debian package, and their
# tests; the concurrency test under ThreadSanitizer, the engine's and the
# processor's tests under ASan + UBSan with a minute of fuzzing (each in a
# build folder of its own).
test: configure-tests check build
	ctest --test-dir $(BUILD_DIR) -LE 'unit|windows|package' --output-on-failure -j $(JOBS)
	$(MAKE) windows windows-installer package
	ctest --test-dir $(BUILD_DIR) -L 'windows|package' --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) bash scripts/sanitizer-tests.sh thread
	JOBS=$(JOBS) bash scripts/fuzz.sh --unit-tests 20

# The Windows plug-ins (build-windows/): the VST3 bundle for 64- and 32-bit hosts,
# the VST 2.x library for each, and the CLAP plug-in for 64-bit hosts.
windows: setup
	JOBS=$(JOBS) bash scripts/windows-build.sh

# The Windows installer, build-windows/Selvane-VERSION-setup.exe (NSIS; the presets come from the Linux build).
windows-installer: windows build
	bash scripts/windows-installer.sh $(BUILD_DIR) build-windows

# The manual's plots (docs/manual/*.svg), drawn from selvane-render's output (a test checks them).
docs: configure setup
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-render
	/usr/bin/python3 scripts/manual-pictures.py $(BUILD_DIR)/tools/selvane-render docs/manual

# The Debian package, build/selvane_VERSION-REVISION_amd64.deb (scripts/package-deb.sh).
package: build-installable
	bash scripts/package-deb.sh $(BUILD_DIR)

# Fuzzing for as long as you like: make fuzz FUZZ_SECONDS=3600 (per target).
FUZZ_SECONDS ?= 600
fuzz: setup
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

# The hostile-host battery at length (blocks per sample rate and format), then long fuzzing.
SOAK_BLOCKS ?= 3000
soak: configure-tests build
	SELVANE_STRESS_BLOCKS=$(SOAK_BLOCKS) scripts/with-xvfb.sh $(BUILD_DIR)/tests/selvane-host-tests --gtest_filter=Formats/Stress*
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

# Every unit test suite under AddressSanitizer + UBSan, then a short hostile-host
# run with all three formats instrumented (a slow build: not part of make test).
sanitize: setup
	JOBS=$(JOBS) bash scripts/sanitizer-tests.sh address

INSTRUCTION_COUNTERS = selvane-instruction-count selvane-lv2-instruction-count selvane-loop-floor
bench: configure-bench
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-bench $(INSTRUCTION_COUNTERS)
	$(BUILD_DIR)/bench/selvane-bench
	bash scripts/bench-instructions.sh $(BUILD_DIR)

# Instructions per frame in each benchmark case, under callgrind: the LV2
# plug-in as a host runs it, the processor in the layouts LV2 has no host
# for, and the bare loop's floor. BASELINE=DIR adds a column for the build
# in DIR (an earlier version's build folder).
bench-instructions: configure-bench
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTRUCTION_COUNTERS)
	bash scripts/bench-instructions.sh $(BUILD_DIR) 2000 $(BASELINE)

# Redraws the editor's pictures into resources/ (identical bytes unless the drawing code changed).
artwork: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-artwork
	$(BUILD_DIR)/tools/selvane-artwork resources

# Renders the editor (at 1x and 2x) and its parts to PNG files under build/snapshots/.
snapshot: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target selvane-snapshot
	$(BUILD_DIR)/tools/selvane-snapshot $(BUILD_DIR)/snapshots

# make install: as a user into the per-user folders (~/.lv2, ~/.vst3, ~/.vst, ~/.clap,
# ~/.local); as root, or with PREFIX=DIR, into /usr/local or DIR (lib/lv2, lib/vst3,
# lib/vst, lib/clap, bin, share); DESTDIR=DIR stages it below DIR. make uninstall
# (with the same variables) removes exactly what make install put there.
install: build-installable
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install-plugins.sh install $(BUILD_DIR)

uninstall:
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install-plugins.sh uninstall

clean:
	rm -rf $(BUILD_DIR) build-tsan build-asan build-fuzz build-windows
