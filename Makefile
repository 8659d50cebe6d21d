# Thin front door over CMake; see README.md.
.PHONY: all test build bench demo windows clean

# CMake's sub-makes would each print "Entering/Leaving directory".
MAKEFLAGS += --no-print-directory

BUILD_DIR ?= build
BENCH_DIR ?= build-bench
# --fresh forgets the last update check, so that every run shows one.
DEMO_ARGS ?= --fresh
# OFF builds the plug-in without its update check (build, test and demo).
LIC_UPDATE_CHECK ?= ON

all: build

build:
	scripts/deps.sh
	cmake -S . -B $(BUILD_DIR) -DBUILD_TESTING=ON -DLIC_UPDATE_CHECK=$(LIC_UPDATE_CHECK)
	cmake --build $(BUILD_DIR) -j $$(nproc)

test:
	BUILD_DIR=$(BUILD_DIR) LIC_UPDATE_CHECK=$(LIC_UPDATE_CHECK) scripts/test.sh

# Benchmarks with a ratio against the floor for each goal; never a pass/fail.
bench:
	scripts/deps.sh libbenchmark-dev
	cmake -S . -B $(BENCH_DIR) -DBUILD_TESTING=ON -DLIC_BUILD_BENCHMARKS=ON
	cmake --build $(BENCH_DIR) -j $$(nproc) --target lic_bench
	$(BENCH_DIR)/bench/lic_bench

# The stand-in host: builds the plug-in and the demo only, then runs it.
demo:
	scripts/deps.sh
	cmake -S . -B $(BUILD_DIR) -DLIC_BUILD_DEMO=ON -DLIC_UPDATE_CHECK=$(LIC_UPDATE_CHECK)
	cmake --build $(BUILD_DIR) -j $$(nproc) --target quellvantor-demo -- --no-print-directory
	$(BUILD_DIR)/demo/quellvantor-demo $(DEMO_ARGS)

# quellvantorLic.dll for Windows hosts, with the DLLs it needs beside it.
windows:
	scripts/windows.sh plugin

clean:
	rm -rf $(BUILD_DIR)
