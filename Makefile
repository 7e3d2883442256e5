# Entry points for people and CI. Each target installs what is missing first, so a fresh
# machine needs nothing but this repository.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build test lint format bench fuzz demo install package krew clean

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

# The style check (clang-format) and the include check; `make test` runs them as well.
lint:
	@scripts/install-deps --lint
	@scripts/lint

# Rewrites every C and C++ file in the project's style.
format:
	@scripts/install-deps --lint
	@scripts/format

# The program, its kubectl plugin links and the shells' completion scripts under PREFIX.
PREFIX ?= /usr/local
install: build
	@cmake --install build --prefix "$(PREFIX)"

# The Debian package build/<package>_<version>_<arch>.deb, made from the release build; lintian
# must find neither error nor warning in it.
package:
	@scripts/install-deps --package
	@deb=$$(JOBS=$(JOBS) scripts/build-package build build) && lintian --fail-on error,warning "$$deb" && echo "$$deb"

# What krew installs the kubectl plugin from, made from the release build:
# build/krew/kubectl-vm_<version>_linux_<arch>.tar.gz and its manifest build/krew/vm.yaml.
krew:
	@scripts/install-deps
	@JOBS=$(JOBS) scripts/krew build build/krew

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
