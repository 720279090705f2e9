# Frostvel: `make run` builds and starts the game, `make test` builds and runs every test.
# Both first install what is missing (scripts/install-deps.sh).

# CMake's makefiles are make run from make: without this each of them says where it goes.
MAKEFLAGS += --no-print-directory

BUILD       ?= build
BENCH_BUILD ?= build-bench
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX      ?= $(HOME)/.local

.PHONY: all deps configure build run test bench package install uninstall clean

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
	@cmake --build $(BUILD) -j $(JOBS)

# The game alone: the test programs are built by `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target frostvel
	@if { [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; } || \
	    { [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ] && command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; }; then \
	  echo "make run: no display here; start the game on a desktop, or under a virtual one: xvfb-run -a $(BUILD)/frostvel"; \
	  exit 1; \
	fi
	@$(BUILD)/frostvel

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFROSTVEL_BENCH=ON -DFROSTVEL_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do QT_QPA_PLATFORM=offscreen $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# Seeded matches of the computer player against an idle player, random keys and itself.
.PHONY: strength
strength: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFROSTVEL_BENCH=ON -DFROSTVEL_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target frostvel_strength
	@$(BENCH_BUILD)/bench/frostvel_strength

package: build
	@cd $(BUILD) && cpack -G DEB

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs -d '\n' rm -f < $(BUILD)/install_manifest.txt; fi

clean:
	@rm -rf $(BUILD) $(BENCH_BUILD)
