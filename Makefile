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

# Two game days of zombie mode at speed 7 under ASan/UBSan (half an hour or so).
soak: deps
	cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCHOOL_SANITIZE=ON -DSCHOOL_TESTS=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS) --target zombie_soak
	./$(BUILD)/sanitize/tests/zombie_soak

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

# libFuzzer needs clang; the seeds in tests/fuzz/corpus/ are only read, new inputs go to the build.
FUZZ_TIME  ?= 600
fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang++ with libFuzzer (Debian: clang)" >&2; exit 1; }
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHOOL_TESTS=OFF -DSCHOOL_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target save_data_fuzz
	mkdir -p $(BUILD)/fuzz/corpus/save_data
	./$(BUILD)/fuzz/tests/fuzz/save_data_fuzz -max_total_time=$(FUZZ_TIME) -max_len=16384 -artifact_prefix=$(BUILD)/fuzz/ \
	  $(BUILD)/fuzz/corpus/save_data tests/fuzz/corpus/save_data

clean:
	rm -rf $(BUILD)
