# Thin front door over CMake; see README.md.
.PHONY: all test build clean

BUILD_DIR ?= build

all: build

build:
	scripts/deps.sh
	cmake -S . -B $(BUILD_DIR) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $$(nproc)

test:
	BUILD_DIR=$(BUILD_DIR) scripts/test.sh

clean:
	rm -rf $(BUILD_DIR)
