#!/usr/bin/env bash
# The Windows build, cross-compiled here with MinGW-w64 against a Qt of our
# own (scripts/windows-qt.sh builds it once into a cache outside the clone).
#
# Usage: scripts/windows.sh test     builds the plug-in and the test suite and
#                                    runs the suite with CTest under Wine
#        scripts/windows.sh plugin   builds quellvantorLic.dll and puts it with
#                                    the DLLs it needs in $WINDOWS_BUILD_DIR/quellvantorLic/
#        scripts/windows.sh test-without-tls
#                                    the suite of the plain-HTTP plug-in against
#                                    the same Qt configured without TLS, as
#                                    hosts' own may be (scripts/windows-qt.sh
#                                    --without-tls), in $WINDOWS_NO_TLS_BUILD_DIR
#                                    (default build-windows-no-tls)
# Environment: WINDOWS_BUILD_DIR (default build-windows, build-windows-qt6 for
# Qt 6), JOBS, and the build settings WEBSITE_ADDRESS, MAKER_NAME,
# LIC_UPDATE_CHECK, LIC_UPDATE_HTTPS, LIC_UPDATE_CA and LIC_QT_MAJOR
# (scripts/configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite_report.sh

mode=${1:-}
qt_options=()
# Qt 6's in a folder of its own (LIC_QT_MAJOR=6).
qt_suffix=
[ "${LIC_QT_MAJOR:-5}" = 5 ] || qt_suffix=-qt$LIC_QT_MAJOR
build=${WINDOWS_BUILD_DIR:-build-windows$qt_suffix}
suite="Windows (Wine)${qt_suffix:+, Qt ${LIC_QT_MAJOR}}"
case "$mode" in
  test|plugin) ;;
  test-without-tls)
    qt_options=(--without-tls)
    build=${WINDOWS_NO_TLS_BUILD_DIR:-build-windows-no-tls}
    suite="Windows, Qt without TLS"
    # Plain HTTP: an HTTPS build cannot be made against that Qt.
    export LIC_UPDATE_HTTPS= LIC_UPDATE_CA=
    ;;
  *) echo "Usage: $0 test|plugin|test-without-tls" >&2; exit 2 ;;
esac

# cmake, make and the Debian packages of the Linux build (Boost's headers
# are shared); then the cross compilers, Wine and the Windows Qt.
scripts/deps.sh
prefix=$(scripts/windows-qt.sh "${qt_options[@]}" | tail -n 1)
jobs=${JOBS:-$(nproc)}

# One build folder for both: the plug-in alone builds only its own target.
# Of the configure's output only the server the plug-in asks.
scripts/configure.sh "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DLIC_WINDOWS_QT_PREFIX="$prefix" -DBUILD_TESTING=ON ${CMAKE_ARGS:-} | sed -n '/^-- quellvantorLic /p'
if [ "$mode" = plugin ]; then
  cmake --build "$build" -j "$jobs" --target quellvantorLic_bundle
  echo "The Windows plug-in and the DLLs it needs: $build/quellvantorLic/"
  exit 0
fi

cmake --build "$build" -j "$jobs"
# The Wine prefix is the build's own ($build/wine), started by the first test.
suite_run "$suite" "$build/ctest.log" -- ctest --test-dir "$build" --output-on-failure -j "$jobs"
