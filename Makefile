# Set-up and build entry points; CMake + Ninja do the building.
BUILD      ?= build
JOBS       ?= $(shell nproc)
# `make run` runs one school day on a fresh temporary data folder; RUN replaces the span and
# the other flags (RUN="--until 12:00 --speed 7"), DATA=dir keeps preferences and saves there.
RUN        ?= --days 1
DATA       ?=

.PHONY: deps configure build run play test bench soak fuzz share-demo clean

deps:
	@bash tools/setup-deps.sh

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHOOL_TESTS=OFF

build: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target school

run: build
	@if [ -n "$(DATA)" ]; then \
	  ./$(BUILD)/release/app/school run --data "$(DATA)" $(RUN); \
	else \
	  data=$$(mktemp -d); ./$(BUILD)/release/app/school run --data "$$data" $(RUN); status=$$?; \
	  rm -rf "$$data"; exit $$status; \
	fi

# `make play` opens the game in a window (PLAY adds flags: PLAY="--size 1600x900 --seed 3").
PLAY       ?=
play: build
	@if [ -n "$(DATA)" ]; then \
	  ./$(BUILD)/release/app/school play --data "$(DATA)" $(PLAY); \
	else \
	  ./$(BUILD)/release/app/school play $(PLAY); \
	fi

test: deps
	cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCHOOL_SANITIZE=ON -DSCHOOL_TESTS=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	cd $(BUILD)/sanitize && ctest --output-on-failure -j $(JOBS)

# `make soak` runs DAYS game days of zombie mode at speed 7 (thirty by default), optimised with
# assertions on (RelWithDebInfo without NDEBUG, in its own build folder); SANITIZE=1 runs it under
# ASan/UBSan in the tests' build instead, several times slower. It prints the school's counts at
# every turn of the calendar and fails when one grows beyond what the cast allows.
DAYS       ?= 30
SANITIZE   ?=
ifeq ($(SANITIZE),1)
SOAK_BUILD := $(BUILD)/sanitize
SOAK_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DSCHOOL_SANITIZE=ON
else
SOAK_BUILD := $(BUILD)/soak
SOAK_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g"
endif
soak: deps
	cmake -S . -B $(SOAK_BUILD) -G Ninja $(SOAK_FLAGS) -DSCHOOL_TESTS=ON
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target zombie_soak
	SCHOOL_SOAK_DAYS=$(DAYS) ./$(SOAK_BUILD)/tests/zombie_soak

# Two headless players meet through the loopback share server: A's chat line reaches B, each
# sees the other's ghost, and a cola A gives to B's ghost ends in B's hand (`make test` runs it).
share-demo: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target share_demo share_server
	./$(BUILD)/release/tools/share_server/share_demo

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCHOOL_TESTS=OFF -DSCHOOL_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	./$(BUILD)/bench/bench/school_bench
	LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" ./$(BUILD)/bench/bench/window_bench

# libFuzzer needs clang; the seeds in tests/fuzz/corpus/<target>/ are only read, new inputs go
# to the build. `make fuzz` runs every target for FUZZ_TIME seconds in turn, `make fuzz
# TARGET=name` one of them; a crash stops the loop and leaves its input in $(BUILD)/fuzz/.
FUZZ_TIME    ?= 600
FUZZ_TARGETS := save_data save_records prefs_file save_slot translation_table scene_file canvas_file input_script share_replies
TARGET       ?= $(FUZZ_TARGETS)
fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang++ with libFuzzer (Debian: clang)" >&2; exit 1; }
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHOOL_TESTS=OFF -DSCHOOL_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(TARGET))
	@for t in $(TARGET); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$t && \
	  ./$(BUILD)/fuzz/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_TIME) -timeout=20 \
	    -artifact_prefix=$(BUILD)/fuzz/$$t- $(BUILD)/fuzz/corpus/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD)
