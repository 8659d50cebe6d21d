#!/usr/bin/env bash
# The whole test suite from a fresh Debian 12 machine: packages, configure,
# build, CTest. Extra checks (sanitizers, leak checks, fuzzing) run after
# the plain suite when their script is present. Ends with one line per suite.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite_report.sh

# make's "Entering directory" lines for every CMake sub-make say nothing here.
export MAKEFLAGS="${MAKEFLAGS:-} --no-print-directory"

build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
export LIC_SUITE_SUMMARY=$PWD/$build/suite-summary.tsv
: >"$LIC_SUITE_SUMMARY"
started=$SECONDS
finish() {
  local status=$?
  progress_stop
  suite_summary
  printf '  %-28s %-7s %14s %6d s\n' "make test" "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" "" \
    $((SECONDS - started))
}
trap finish EXIT

# One install (or one apt-get line) for the plain suite and the hardening.
# The release check: dpkg-shlibdeps (dpkg-dev), file, zip, unzip, lintian,
# python3 and the SPDX lists (the SBOMs), gdb, gnupg, osslsigncode, openssl.
release_packages=(dpkg-dev file zip unzip lintian python3 gdb gnupg osslsigncode openssl
  node-spdx-license-ids node-spdx-exceptions)
if [ "${SKIP_HARDENING:-0}" = 1 ]; then
  scripts/deps.sh "${release_packages[@]}"
else
  scripts/deps.sh "${release_packages[@]}" clang libclang-rt-14-dev valgrind
fi
scripts/configure.sh "$build" -DBUILD_TESTING=ON ${CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
suite_run "Linux" "$build/ctest.log" -- ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The same suite against Debian's Qt 6, for hosts that have moved to it.
qt6_build=$build-qt6
LIC_QT_MAJOR=6 scripts/deps.sh
LIC_QT_MAJOR=6 scripts/configure.sh "$qt6_build" -DBUILD_TESTING=ON ${CMAKE_ARGS:-}
cmake --build "$qt6_build" -j "$jobs"
suite_run "Linux, Qt 6" "$qt6_build/ctest.log" -- ctest --test-dir "$qt6_build" --output-on-failure -j "$jobs"

# The Windows build of the same suite, under Wine, for Qt 5 and Qt 6 (a Qt of
# each built once into the cache); and the plain-HTTP plug-in's suite
# against a Windows Qt 5 without TLS.
if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/windows.sh test
  LIC_QT_MAJOR=6 scripts/windows.sh test
  scripts/windows.sh test-without-tls
fi

# The release packages, built twice and checked (the Windows half unless
# SKIP_WINDOWS=1).
suite_run "release packages" "$build/release-check.log" -- scripts/check-release.sh
# Release plug-ins over HTTPS with a CA of the tests' own, against its TLS
# server (the Windows one unless SKIP_WINDOWS=1).
suite_run "release over HTTPS" "$build/release-https-check.log" -- scripts/check-release-https.sh
# The release packages for Qt 6 hosts (Linux), checked the same way by a
# host built against Qt 6, and found by a host's CMake beside Qt 5's.
suite_run "release over HTTPS, Qt 6" "$qt6_build/release-https-check.log" -- \
  env LIC_QT_MAJOR=6 BUILD_DIR="$qt6_build" RELEASE_HTTPS_DIR=build-release-https-qt6 SKIP_WINDOWS=1 \
  OTHER_QT_DIST=build-release-https/dist \
  scripts/check-release-https.sh

if [ -x scripts/hardening.sh ] && [ "${SKIP_HARDENING:-0}" != 1 ]; then
  scripts/hardening.sh
fi
