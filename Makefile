# Convenience wrappers around CMake and its presets (CMakePresets.json, where
# each configuration and its build folder is written). `make demo` and
# `make test` work on a fresh Debian machine: they install what is missing
# first. CMAKE_ARGS passes more settings to CMake, e.g.
# CMAKE_ARGS=-DWPUTILS_WERROR=ON.
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
# The folder of the default preset.
BUILD := build

.PHONY: all deps configure build test demo bench package install asan clang fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake --preset default $(CMAKE_ARGS)

build: configure
	cmake --build --preset default -j$(JOBS)

test: build
	ctest --preset default -j$(JOBS)

# A Debian package of the programs and their manual pages, in $(BUILD):
# wputils_VERSION_ARCH.deb (install it with apt-get install ./wputils_*.deb).
package: build
	cd $(BUILD) && cpack -G DEB

# Installs the programs and manual pages under PREFIX (default /usr/local);
# DESTDIR is honoured, as packagers expect.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Builds the programs and the sample generators alone (the tests wait for
# `make test`), makes a small sample tree and reports its WordPerfect files
# with kestrand, then opens the sample documents in quorvel (full screen on
# a terminal; printed otherwise).
demo: configure
	cmake --build --preset default -j$(JOBS) --target programs make_sample_tree samples
	rm -rf $(BUILD)/sample
	$(BUILD)/bin/make_sample_tree $(BUILD)/sample 12 4
	$(BUILD)/bin/kestrand '$(BUILD)/sample/*.*' -E
	$(BUILD)/bin/quorvel '$(BUILD)/samples/*.*'

# Times each program beside its peer (cp, find | xargs head, cat, wpd2text)
# with hyperfine and prints one table: program, peer, ratio, peak memory.
bench: build
	@bash scripts/install-deps.sh hyperfine jq
	bash bench/run_all.sh $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and
# built with clang++: `make asan`, `make clang`.
asan clang: deps
	cmake --preset $@ $(CMAKE_ARGS)
	cmake --build --preset $@ -j$(JOBS)
	ctest --preset $@ -j$(JOBS)

# The libFuzzer targets of fuzz/, built with clang++ (preset fuzz), each run
# for FUZZ_SECONDS, as many at once as there are cores; then the inputs kept
# in fuzz/regressions replayed.
FUZZ_SECONDS ?= 600
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" bash scripts/fuzz.sh

clean:
	rm -rf build build-asan build-clang build-fuzz
