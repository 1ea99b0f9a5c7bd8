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
# scripts/fuzz-all runs every target and the random player, one line each,
# then scripts/twin-fuzz plays generated games as twins; the target fails at
# the end when any of them found something.

# The threaded parts under ThreadSanitizer: sound, movies, the picture
# loader, and whole games with streaming music and background loads; then
# the program itself playing the sample and a sound-heavy game, and ended
# in the middle of decoding (tests/e2e/tsan_play_check.sh). Reports from
# libraries outside the project are left out by tests/tsan.supp.
EMPTY :=
SPACE := $(EMPTY) $(EMPTY)
TSAN_TESTS := emaki_tests_audio emaki_tests_movie emaki_tests_display emaki_tests_e2e
TSAN_TARGETS := $(TSAN_TESTS) emaki sample
TSAN_RUN := $(TSAN_TESTS) emaki_tsan_play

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
	@status=0; scripts/fuzz-all $(FUZZ_DIR) $(FUZZ_SECONDS) || status=1; \
	  scripts/twin-fuzz $(FUZZ_SECONDS) || status=1; exit $$status

tsan: setup
	$(CMAKE) -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DEMAKI_TSAN=ON -DEMAKI_BENCH=OFF
	$(CMAKE) --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '^($(subst $(SPACE),|,$(TSAN_RUN)))(_part_[0-9]+)?$$'

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
