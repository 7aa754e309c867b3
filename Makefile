# Wrappers around CMake and CTest. `make run` and `make test` work on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
BENCH_DIR := build/bench
CMAKE_COMMON := -G Ninja -Wno-dev
TEST_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DTK_TESTS=ON -DTK_WERROR=ON -DTK_SANITIZE=ON

.PHONY: all deps build run demo test test-e2e bench clean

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

test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) $(TEST_CONFIG)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DTK_TESTS=ON -DTK_WERROR=ON -DTK_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target tk_thread_tests
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) --no-tests=ignore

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
