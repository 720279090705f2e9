# Frostvel: `make run` builds and starts the game, `make test` builds and runs every test.
# Both first install what is missing (scripts/install-deps.sh).

BUILD       ?= build
BENCH_BUILD ?= build-bench
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX      ?= $(HOME)/.local

.PHONY: all deps configure build run test bench package install uninstall clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if { [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; } || \
	    { [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ] && command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; }; then \
	  echo "make run: no display here; start the game on a desktop, or under a virtual one: xvfb-run -a $(BUILD)/frostvel"; \
	  exit 1; \
	fi
	@$(BUILD)/frostvel

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark programs, then the tick-rate probe (the real game under Xvfb beside a bare
# window); the short tables of all of them come last. PIN="taskset -c 3" pins the programs.
PIN ?=
SUMMARY = $(abspath $(BENCH_BUILD))/summary.txt

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFROSTVEL_BENCH=ON -DFROSTVEL_PROBE=ON -DFROSTVEL_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@rm -f $(SUMMARY)
	@for b in $(BENCH_BUILD)/bench/bench_*; do \
	  FROSTVEL_BENCH_SUMMARY=$(SUMMARY) QT_QPA_PLATFORM=offscreen $(PIN) $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; \
	done
	@SUMMARY=$(SUMMARY) bench/tick-rate-probe.sh $(BENCH_BUILD) >/dev/null
	@echo; echo "== Summary ($$(nproc) cores) =="; cat $(SUMMARY)

package: build
	@cd $(BUILD) && cpack -G DEB

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs -d '\n' rm -f < $(BUILD)/install_manifest.txt; fi

clean:
	@rm -rf $(BUILD) $(BENCH_BUILD)
