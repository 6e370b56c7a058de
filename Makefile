# Convenience wrappers around CMake. `make demo` and `make test` work on a
# fresh Debian machine: they install what is missing first.
# CMAKE_ARGS passes more settings to CMake, e.g. CMAKE_ARGS=-DWPUTILS_WERROR=ON.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps build test demo bench package install asan clang fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# A Debian package of the programs and their manual pages, in $(BUILD):
# wputils_VERSION_ARCH.deb (install it with apt-get install ./wputils_*.deb).
package: build
	cd $(BUILD) && cpack -G DEB

# Installs the programs and manual pages under PREFIX (default /usr/local);
# DESTDIR is honoured, as packagers expect.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Builds a small sample tree and reports its WordPerfect files with kestrand,
# then opens the sample documents in quorvel (full screen on a terminal;
# printed otherwise).
demo: build
	rm -rf $(BUILD)/sample
	$(BUILD)/bin/make_sample_tree $(BUILD)/sample 12 4
	$(BUILD)/bin/kestrand '$(BUILD)/sample/*.*' -E
	$(BUILD)/bin/quorvel '$(BUILD)/samples/*.*'

# Times each program beside its peer (cp, find | xargs head, cat, wpd2text)
# with hyperfine and prints one table: program, peer, ratio, peak memory.
bench: build
	@bash scripts/install-deps.sh hyperfine jq
	bash bench/run_all.sh $(BUILD)

asan: deps
	cmake -S . -B $(BUILD)-asan -DWPUTILS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j$(JOBS)

# The same suite built with clang++.
clang: deps
	cmake -S . -B $(BUILD)-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD)-clang -j$(JOBS)
	cd $(BUILD)-clang && ctest --output-on-failure -j$(JOBS)

# The libFuzzer targets of fuzz/, built with clang++ in $(BUILD)-fuzz, each
# run for FUZZ_SECONDS, as many at once as there are cores.
FUZZ_SECONDS ?= 600
fuzz: deps
	FUZZ_BUILD=$(BUILD)-fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) \
	  CMAKE_ARGS="$(CMAKE_ARGS)" bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-clang $(BUILD)-fuzz
