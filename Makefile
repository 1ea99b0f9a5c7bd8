# Two commands do all set-up on a fresh Debian 12 machine:
#   make run    installs what is missing, builds a release build, plays the sample game
#   make test   installs what is missing, builds with ASan/UBSan, runs every test
# Further: make build, make bench, make fuzz, make tsan, make format.

JOBS ?= $(shell nproc)
CMAKE ?= cmake
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan
FUZZ_SECONDS ?= 60
# An input that makes a target hold more than this is a finding: a file of a
# few kilobytes must never cost a gigabyte.
FUZZ_LIMITS := -rss_limit_mb=2048 -malloc_limit_mb=1024
# A generated script's few hundred ticks take well under a second; ten
# seconds is a hang. A script may make a surface of up to 2 GiB (the
# surface table's own ceiling, its pages touched only when drawn).
FUZZ_TIMEOUT_fuzz_script_run := -timeout=10 -malloc_limit_mb=2048
# Each target runs in one process, not under -fork: there libFuzzer drops
# its workers' logs, and a finding would show only as a count.
# The threaded parts under ThreadSanitizer: sound, movies, the picture
# loader, and whole games with streaming music and background loads.
EMPTY :=
SPACE := $(EMPTY) $(EMPTY)
TSAN_TESTS := emaki_tests_audio emaki_tests_movie emaki_tests_display emaki_tests_e2e

.PHONY: setup build run test bench fuzz tsan format clean

setup:
	@scripts/setup

build: setup
	$(CMAKE) -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DEMAKI_TESTS=OFF
	$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)

run: build
	@scripts/run-sample $(RELEASE_DIR)

test: setup
	$(CMAKE) -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DEMAKI_SANITIZE=ON -DEMAKI_BENCH=ON
	$(CMAKE) --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

fuzz: setup
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMAKI_FUZZ=ON \
	  -DEMAKI_TESTS=OFF -DEMAKI_BENCH=OFF
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS)
	@scripts/fuzz-seeds $(FUZZ_DIR)
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*; do \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; mkdir -p $(FUZZ_DIR)/corpus/$$(basename $$f); \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_LIMITS) $$([ $$(basename $$f) = fuzz_script_run ] && echo $(FUZZ_TIMEOUT_fuzz_script_run)) \
	    -artifact_prefix=$(FUZZ_DIR)/$$(basename $$f)- \
	    $(FUZZ_DIR)/corpus/$$(basename $$f) || exit 1; \
	done
	@echo "== the random player of the sample ($(FUZZ_SECONDS) s)"
	$(FUZZ_DIR)/fuzz/emaki_monkey --seconds $(FUZZ_SECONDS)
	scripts/twin-fuzz $(FUZZ_SECONDS)

tsan: setup
	$(CMAKE) -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DEMAKI_TSAN=ON -DEMAKI_BENCH=OFF
	$(CMAKE) --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '^($(subst $(SPACE),|,$(TSAN_TESTS)))$$'

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
