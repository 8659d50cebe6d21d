# Thin front door over CMake; see README.md.
.PHONY: all test build bench demo windows windows-qt release clean

# CMake's sub-makes would each print "Entering/Leaving directory".
MAKEFLAGS += --no-print-directory

BUILD_DIR ?= build
BENCH_DIR ?= build-bench
# --fresh forgets the last update check, so that every run shows one.
DEMO_ARGS ?= --fresh
# The plug-in's build settings: its maker's server and name, e.g.
#   make release WEBSITE_ADDRESS=updates.example.org MAKER_NAME="Example Robotics"
# Every configure gets them (scripts/configure.sh), so no run keeps an older
# one; unset, the defaults of CMakeLists.txt.
WEBSITE_ADDRESS ?=
MAKER_NAME ?=
# OFF builds the plug-in without its update check.
LIC_UPDATE_CHECK ?=
# ON asks the server over HTTPS; LIC_UPDATE_CA=ca.pem then trusts only the
# CA certificates in that file.
LIC_UPDATE_HTTPS ?=
LIC_UPDATE_CA ?=
# The .deb's maintainer, "Name <address>"; unset, MAKER_NAME alone.
MAINTAINER ?=
# The Qt of the hosts the plug-in is for: 5 (unset) or 6.
LIC_QT_MAJOR ?=
export WEBSITE_ADDRESS MAKER_NAME LIC_UPDATE_CHECK LIC_UPDATE_HTTPS LIC_UPDATE_CA MAINTAINER LIC_QT_MAJOR
# make release only: a gpg key to sign SHA256SUMS with, and a PKCS#12 file
# with its password to sign the Windows DLL with (Authenticode, detached).
SIGN_KEY ?=
AUTHENTICODE_P12 ?=
export SIGN_KEY AUTHENTICODE_P12 AUTHENTICODE_PASS

all: build

build:
	scripts/deps.sh
	scripts/configure.sh $(BUILD_DIR) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $$(nproc)

test:
	BUILD_DIR=$(BUILD_DIR) LIC_UPDATE_CHECK=$(LIC_UPDATE_CHECK) scripts/test.sh

# Benchmarks with a ratio against the floor for each goal; never a pass/fail.
bench:
	scripts/deps.sh libbenchmark-dev
	scripts/configure.sh $(BENCH_DIR) -DBUILD_TESTING=ON -DLIC_BUILD_BENCHMARKS=ON
	cmake --build $(BENCH_DIR) -j $$(nproc) --target lic_bench
	$(BENCH_DIR)/bench/lic_bench

# The stand-in host: builds the plug-in and the demo only, then runs it.
demo:
	scripts/deps.sh
	scripts/configure.sh $(BUILD_DIR) -DLIC_BUILD_DEMO=ON
	cmake --build $(BUILD_DIR) -j $$(nproc) --target quellvantor-demo -- --no-print-directory
	$(BUILD_DIR)/demo/quellvantor-demo $(DEMO_ARGS)

# quellvantorLic.dll for Windows hosts, with the DLLs it needs beside it.
windows:
	scripts/windows.sh plugin

# The Qt 5.15 for MinGW-w64 that the Windows plug-in is built against and
# ships (Qt 6.4 with LIC_QT_MAJOR=6): builds it once, then prints its prefix
# (headers, import libraries, CMake packages), which a Windows host can be
# built against too.
windows-qt:
	@scripts/windows-qt.sh

# The release packages in dist/: a .deb and a .tar.gz for Linux, a .zip for
# Windows (SKIP_WINDOWS=1 leaves it out), stripped and reproducible.
release:
	scripts/release.sh

clean:
	rm -rf $(BUILD_DIR)
