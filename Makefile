# Entry points for people and CI. Each target installs what is missing first, so a fresh
# machine needs nothing but this repository.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build test bench fuzz demo clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

# The optimised build that users run: build/bin/vm and build/bin/devcluster.
build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS)

# Every test, in a separate configuration with AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-deps
	@cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORX_TESTS=ON -DORX_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	@cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@if [[ -x scripts/bench ]]; then scripts/bench; else echo "make bench: not available yet" >&2; exit 1; fi

# Coverage-guided fuzzing of every target in tests/fuzz, FUZZ_SECONDS (default 60) each; fails on
# any crash or hang. Not part of CI.
fuzz:
	@scripts/fuzz

demo:
	@if [[ -x scripts/demo ]]; then scripts/demo; else echo "make demo: not available yet" >&2; exit 1; fi

clean:
	rm -rf build build-test build-fuzz
