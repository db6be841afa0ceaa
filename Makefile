# make deps: install the Debian packages the build, the tests and the demo need.
# make test: install what is missing, build everything, run every test, then
#            again under ASan/UBSan all but the slow end-to-end tests, build
#            everything once more with clang (its tests are not run again),
#            then the fuzz targets for a bounded time.
# make demo: install, build the program alone, convert a small generated
#            sample folder, print the report.
# make bench: install, build, run every benchmark (bench/*.sh; they take a while and
#             are never part of make test). Fails when a benchmark misses its target.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
CMAKE_FLAGS ?=
# CI (set by .ci/run) reaches the tests: there a test that misses an outside
# tool fails instead of being skipped.
export CI

.PHONY: deps configure build build-asan build-clang test test-unit test-asan demo bench clean

deps:
	bash scripts/install-deps

# Every tree of this Makefile holds everything (tests, benchmarks), also one
# configured before with -DQUENLAR_NUR_PROGRAMM=ON.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLAR_NUR_PROGRAMM=OFF $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENLAR_SANITIZE=ON -DQUENLAR_NUR_PROGRAMM=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The tree compiles with clang as well as with GCC; unoptimised, since only
# whether it compiles is asked here.
build-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENLAR_NUR_PROGRAMM=OFF $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) </dev/null

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QUENLAR_SANITIZED=1 ctest --output-on-failure -j $(JOBS) -LE e2e </dev/null

test: test-unit test-asan build-clang
	bash scripts/fuzz-run $(BUILD)

# The demo runs the program alone: only it is built (with what it finds at
# run time, the staged resources), not the tests and benchmarks.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target quenlar-converter
	bash scripts/demo $(BUILD)

bench: build
	@status=0; for b in bench/*.sh; do \
	  echo "== $$b"; bash "$$b" $(BUILD) </dev/null || { echo "== $$b: Ziel verfehlt oder Fehler" >&2; status=1; }; \
	done; exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD)
