# make test: install what is missing, build, run every test (also under ASan/UBSan).
# make demo: install, build, convert a small generated sample folder, print the report.
# make bench: install, build, run every benchmark (bench/*.sh; they take a while and
#             are never part of make test). Fails when a benchmark misses its target.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=

.PHONY: deps build build-asan test test-unit test-asan demo bench clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENLAR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) </dev/null

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QUENLAR_SANITIZED=1 ctest --output-on-failure -j $(JOBS) -LE e2e </dev/null

test: test-unit test-asan
	bash scripts/fuzz-run $(BUILD)

demo: build
	bash scripts/demo $(BUILD)

bench: build
	@status=0; for b in bench/*.sh; do \
	  echo "== $$b"; bash "$$b" $(BUILD) </dev/null || { echo "== $$b: Ziel verfehlt oder Fehler" >&2; status=1; }; \
	done; exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
