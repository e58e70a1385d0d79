# Set-up and build entry points; CMake + Ninja do the building.
BUILD      ?= build
JOBS       ?= $(shell nproc)
RUN_ARGS   ?= run

.PHONY: deps configure build run test bench clean

deps:
	@bash tools/setup-deps.sh

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHOOL_TESTS=OFF

build: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target school

run: build
	./$(BUILD)/release/app/school $(RUN_ARGS)

test: deps
	cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCHOOL_SANITIZE=ON -DSCHOOL_TESTS=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	cd $(BUILD)/sanitize && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCHOOL_TESTS=OFF -DSCHOOL_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	./$(BUILD)/bench/bench/school_bench

clean:
	rm -rf $(BUILD)
