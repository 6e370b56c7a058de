# Convenience wrappers around CMake. `make demo` and `make test` work on a
# fresh Debian machine: they install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo asan clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Builds a small sample tree and reports its WordPerfect files with kestrand,
# then opens the sample documents in quorvel (full screen on a terminal;
# printed otherwise).
demo: build
	rm -rf $(BUILD)/sample
	$(BUILD)/bin/make_sample_tree $(BUILD)/sample 12 4
	$(BUILD)/bin/kestrand '$(BUILD)/sample/*.*' -E
	$(BUILD)/bin/quorvel '$(BUILD)/samples/*.*'

asan: deps
	cmake -S . -B $(BUILD)-asan -DWPUTILS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan
