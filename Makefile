# The README's commands. Everything installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build program test run bench demo demo-worker screens

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j $(JOBS)

# Only what the window needs: the program, its update installer and the generated assets (the
# tests and benchmarks are built by make test and make bench).
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target QUORVA_FISH updater generated_assets

# The main window needs an X display; without one, say so and name what runs without it.
run: program
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/QUORVA_FISH; \
	else echo "make run: no X display (\$$DISPLAY is empty); make demo shows the whole program with a simulated game under its own Xvfb."; fi

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@set -e; for b in $(BUILD)/bench_*; do \
	  echo "== $$b"; OMP_THREAD_LIMIT=$${OMP_THREAD_LIMIT:-1} "$$b" --benchmark_repetitions=15 --benchmark_report_aggregates_only=true; \
	done
	@echo "== end to end: a minute of fishing the simulated game"
	$(BUILD)/qf-e2e-demo --seconds 60

# The whole program under Xvfb: window, worker, the loopback bot and update service, step by step.
demo: build
	$(BUILD)/qf-demo

# Three minutes of the worker with every chore fishing the simulated game under Xvfb, with each
# chore printed as the game logs it and a picture of each new state.
demo-worker: build
	$(BUILD)/qf-e2e-demo --chores --seconds 180 --screenshots $(BUILD)/demo

# A picture of every window state in $(BUILD)/screens, for people to look at.
screens: build
	cd $(BUILD) && ctest -L screens --output-on-failure -j $(JOBS)
	@ls -1 $(BUILD)/screens/*.png
