# make run   installs what is missing, builds and starts Tillwick in the current folder
# make test  installs what is missing, builds and runs every test
# make bench builds and runs the benchmarks
# make sanitize builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# make tsan builds the tests of what runs on other threads with ThreadSanitizer and runs them
# make format-check fails on a file that clang-format would change
# make fuzz builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 300)
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)
# CI sets WERROR=ON: a warning fails its build.
WERROR ?= OFF
export TILLWICK_PEER_SCOPE ?= loopback

.PHONY: run test bench sanitize tsan fuzz build deps format format-check clean

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILLWICK_FORCE_ASSERTS=ON \
		-DTILLWICK_WERROR=$(WERROR) >/dev/null

build: deps $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/tillwick

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTILLWICK_BUILD_TESTS=OFF \
		-DTILLWICK_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@$(BENCH_DIR)/bench/bench_tablestore
	@$(BENCH_DIR)/bench/bench_ledger
	@$(BENCH_DIR)/bench/bench_quoterun
	@$(BENCH_DIR)/bench/bench_reports
	@$(BENCH_DIR)/bench/bench_transfer
	@$(BENCH_DIR)/bench/bench_interactions

# Debug keeps the assertions; -O1 keeps the sanitized suite quick and -g1 its build (line numbers
# are all a sanitizer's report needs).
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
		-DTILLWICK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Only the tests labelled "threads": the rest run on one thread, where a race cannot happen.
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
		-DTILLWICK_TSAN=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target tillwick_thread_tests
	@cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L threads

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTILLWICK_BUILD_TESTS=OFF -DTILLWICK_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run $(FUZZ_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file clang-format would change.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
