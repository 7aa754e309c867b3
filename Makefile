# Wrappers around CMake and CTest. `make run` and `make test` work on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
BENCH_DIR := build/bench
CMAKE_COMMON := -G Ninja -Wno-dev
TEST_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DTK_TESTS=ON -DTK_WERROR=ON -DTK_SANITIZE=ON
TSAN_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DTK_TESTS=ON -DTK_WERROR=ON -DTK_TSAN=ON

.PHONY: all deps build run demo test test-phases test-e2e bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	scripts/run.sh $(RELEASE_DIR)

demo: build
	scripts/run.sh --demo $(RELEASE_DIR)

# Each phase prints its wall and processor time ("phase <name>: <seconds> s ...",
# scripts/phase.sh), and the whole its total, passed or failed; scripts/test-budget.sh reads them.
# The budget is 45 minutes on two cores, half of CI's limit (docs/testing.md).
test:
	@scripts/phase.sh total $(MAKE) --no-print-directory test-phases

test-phases:
	scripts/phase.sh deps scripts/install-deps.sh
	scripts/phase.sh build sh -c 'cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) $(TEST_CONFIG) && \
	  cmake --build $(TEST_DIR) -j $(JOBS)'
	scripts/phase.sh tests ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	scripts/phase.sh tsan-build sh -c 'cmake -S . -B $(TSAN_DIR) $(CMAKE_COMMON) $(TSAN_CONFIG) && \
	  cmake --build $(TSAN_DIR) -j $(JOBS) --target tk_thread_tests'
	scripts/phase.sh tsan-tests ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) \
	  --no-tests=ignore

# The end-to-end group alone, in the same build as `make test`.
test-e2e: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) $(TEST_CONFIG)
	cmake --build $(TEST_DIR) -j $(JOBS) --target tk_e2e_tests
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) -L e2e

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF -DTK_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/bench.sh $(BENCH_DIR)

clean:
	rm -rf build
