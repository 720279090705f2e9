# Frostvel: `make run` builds and starts the game, `make test` builds and runs every test: all
# levels, then the unit and gui levels again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then each fuzz target over its corpus and for a fixed number of runs from a fixed seed (when
# clang is here), and ends with one summary of all of it. `make fuzz` explores with the fuzz
# targets for FUZZ_SECONDS each from fresh seeds; `make check` runs the unit and gui levels alone.
# All first install what is missing (scripts/install-deps.sh).

# CMake's makefiles are make run from make: without this each of them says where it goes.
MAKEFLAGS += --no-print-directory

BUILD       ?= build
BENCH_BUILD ?= build-bench
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# A compile (under the sanitizers above all) takes up to about 0.7 GiB: one job per GiB of
# memory free, so a machine with many cores and little memory builds instead of running out.
BUILD_JOBS  ?= $(shell n=$(JOBS); m=$$(awk '/^MemAvailable:/ { print int($$2 / 1048576) }' /proc/meminfo 2>/dev/null); \
                 [ -n "$$m" ] && [ "$$m" -ge 1 ] && [ "$$m" -lt "$$n" ] && n=$$m; echo $$n)
PREFIX      ?= $(HOME)/.local
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
CLANGXX     ?= $(shell command -v clang++-14 || command -v clang++)

# Any sanitizer report fails the run: UBSan stops at the first, LeakSanitizer fails the exit.
SANITIZE     := -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build run test check sanitize fuzz-build fuzz-check fuzz soak bench package install uninstall clean servers

all: build

deps:
	@scripts/install-deps.sh

# Ninja, where it is installed, builds faster and prints one line that it keeps overwriting.
# A build folder keeps the generator it was first configured with.
GENERATOR ?= $(if $(shell command -v ninja),Ninja,Unix Makefiles)

configure: deps
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-G "$(GENERATOR)") \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(BUILD_JOBS)

# The game alone: the test programs are built by `make test`.
run: configure
	@cmake --build $(BUILD) -j $(BUILD_JOBS) --target frostvel
	@if { [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; } || \
	    { [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ] && command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; }; then \
	  echo "make run: no display here; start the game on a desktop, or under a virtual one: xvfb-run -a $(BUILD)/frostvel"; \
	  exit 1; \
	fi
	@$(BUILD)/frostvel

# Every part runs even when one before it failed, so that the summary at the end covers all. The
# terminal gets one line per level as it ends, then the failed tests with their output; the whole
# log is $(TEST_LOG).
SUMMARY_DIR = $(abspath $(BUILD))/test-summary
TEST_LOG    = $(SUMMARY_DIR)/make-test.log
test: build
	@rm -rf $(SUMMARY_DIR) && mkdir -p $(SUMMARY_DIR)
	@status=0; \
	 JOBS=$(JOBS) tests/run-ctest.sh $(BUILD) $(TEST_LOG) "" --output-junit $(SUMMARY_DIR)/1-levels.xml || status=1; \
	 $(MAKE) --no-print-directory sanitize SANITIZE_JUNIT=$(SUMMARY_DIR)/2-sanitize.xml SANITIZE_LOG=$(TEST_LOG) || status=1; \
	 if [ -n "$(CLANGXX)" ]; then $(MAKE) --no-print-directory fuzz-check FUZZ_JUNIT=$(SUMMARY_DIR)/3-fuzz.xml FUZZ_LOG=$(TEST_LOG) || status=1; \
	 else echo "no clang++, so no fuzz run (scripts/install-deps.sh installs it)" > $(SUMMARY_DIR)/3-fuzz.skipped; fi; \
	 tests/test-summary.sh $(SUMMARY_DIR) $(TEST_LOG) || status=1; \
	 exit $$status

# The quick loop: the unit and gui levels, in under a minute; the log is $(CHECK_LOG).
CHECK_LOG = $(abspath $(BUILD))/make-check.log
check: configure
	@cmake --build $(BUILD) -j $(BUILD_JOBS) --target frostvel frostvel_unit_tests frostvel_gui_tests
	@rm -f $(CHECK_LOG); \
	 if JOBS=$(JOBS) tests/run-ctest.sh $(BUILD) $(CHECK_LOG) "" -R '^(unit|gui)\.'; then \
	   echo "make check: passed; the whole log: $(CHECK_LOG)"; \
	 else echo "make check: FAILED; the failed tests' output is in $(CHECK_LOG)"; exit 1; fi

# With SANITIZE_LOG (make test) the build's and the tests' output go into that file, and the
# terminal gets one line per level.
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=$(SANITIZE)" $(CMAKE_FLAGS) >/dev/null
	@$(if $(SANITIZE_LOG),echo "sanitize: building $(ASAN_BUILD)/ (its output goes to the log)")
	@$(SANITIZE_ENV) cmake --build $(ASAN_BUILD) -j $(BUILD_JOBS) --target frostvel_unit_tests frostvel_gui_tests \
	  $(if $(SANITIZE_LOG),>>$(SANITIZE_LOG) 2>&1 || { echo "sanitize: the build failed; see $(SANITIZE_LOG)"; exit 1; })
	@cd $(ASAN_BUILD) && $(SANITIZE_ENV) \
	  $(if $(SANITIZE_LOG),JOBS=$(JOBS) $(CURDIR)/tests/run-ctest.sh . $(SANITIZE_LOG) sanitize,ctest --output-on-failure -j $(JOBS)) \
	  -R '^(unit|gui)\.' $(if $(SANITIZE_JUNIT),--output-junit $(SANITIZE_JUNIT))

# A million ticks of random play on the match unit, then the real game in an X window under key
# storms and New Game spam for SOAK_SECONDS (ten minutes), with its memory at start and end.
soak: build
	@FROSTVEL_SOAK_TICKS=1000000 $(BUILD)/tests/frostvel_soak_tests
	@tests/soak/window-soak.sh $(BUILD)/frostvel

# The fuzz targets, built by clang with libFuzzer, ASan and UBSan; the list is in tests/fuzz.
fuzz-build: deps
	@if [ -z "$(CLANGXX)" ]; then echo "make fuzz: no clang++ (scripts/install-deps.sh installs it)"; exit 1; fi
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(CLANGXX) \
	  -DFROSTVEL_FUZZ=ON -DFROSTVEL_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  "-DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all" >/dev/null
	@$(if $(FUZZ_LOG),echo "fuzz: building $(FUZZ_BUILD)/ (its output goes to the log)")
	@cmake --build $(FUZZ_BUILD) -j $(BUILD_JOBS) --target frostvel_fuzz \
	  $(if $(FUZZ_LOG),>>$(FUZZ_LOG) 2>&1 || { echo "fuzz: the build failed; see $(FUZZ_LOG)"; exit 1; })

# What make test runs: each target over its corpus, then a fixed number of runs from a fixed
# seed; the same verdict every time. FUZZ_LOG as SANITIZE_LOG above.
fuzz-check: fuzz-build
	@cd $(FUZZ_BUILD) && $(if $(FUZZ_LOG),JOBS=$(JOBS) $(CURDIR)/tests/run-ctest.sh . $(FUZZ_LOG) "",ctest --output-on-failure -j $(JOBS)) \
	  -L '^fuzz$$' $(if $(FUZZ_JUNIT),--output-junit $(FUZZ_JUNIT))

# Exploring, never in CI: FUZZ_SECONDS per target from fresh seeds. New inputs go to
# $(FUZZ_BUILD)/fuzz-corpus/, failing ones to $(FUZZ_BUILD)/fuzz-findings/.
fuzz: fuzz-build
	@cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS) -C Explore -L '^explore$$'

# The benchmark programs, then the tick-rate probe (the real game under Xvfb beside a bare
# window); the short tables of all of them come last. PIN="taskset -c 3" pins the programs.
PIN ?=
SUMMARY = $(abspath $(BENCH_BUILD))/summary.txt

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFROSTVEL_BENCH=ON -DFROSTVEL_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(BUILD_JOBS)
	@rm -f $(SUMMARY)
	@for b in $(BENCH_BUILD)/bench/bench_*; do \
	  FROSTVEL_BENCH_SUMMARY=$(SUMMARY) QT_QPA_PLATFORM=offscreen $(PIN) $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; \
	done
	@SUMMARY=$(SUMMARY) bench/tick-rate-probe.sh $(BENCH_BUILD) >/dev/null
	@echo; echo "== Summary ($$(nproc) cores) =="; cat $(SUMMARY)

# Seeded matches of the computer player against an idle player, random keys and itself.
.PHONY: strength
strength: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFROSTVEL_BENCH=ON -DFROSTVEL_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(BUILD_JOBS) --target frostvel_strength
	@$(BENCH_BUILD)/bench/frostvel_strength $(STRENGTH_ARGS)

# The meeting server and the relay for internet play on this machine, until stopped.
servers: deps
	@scripts/servers.sh

package: build
	@cd $(BUILD) && cpack -G DEB

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs -d '\n' rm -f < $(BUILD)/install_manifest.txt; fi

clean:
	@rm -rf $(BUILD) $(BENCH_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
