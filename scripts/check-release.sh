#!/usr/bin/env bash
# The release check of make test. Builds the release packages twice, in this
# tree (scripts/release.sh) and in a copy of it in another folder, and checks:
#   - both builds give the same bytes;
#   - the .deb: no lintian error; its files are the documented ones in their
#     places; unpacked with dpkg -x into a fresh tree, the same files as the
#     .tar.gz; the plug-in stripped and linked to its debug file, exporting
#     the entry points alone, with its version and server in a string and no
#     build folder; dependencies from dpkg-shlibdeps; a host built through
#     find_package against the unpacked tree alone loads it and gets answers;
#   - the .zip (SKIP_WINDOWS=1 leaves it out): its files; every DLL stripped,
#     every DLL one imports either in the zip or Windows' own; the licence,
#     and notices that name each bundled DLL and the Qt source it was built
#     from; the version resource as Windows reads it, under Wine; a host built
#     from the zip alone runs under Wine with the plug-in beside it.
# Environment: JOBS, SKIP_WINDOWS, WINDOWS_BUILD_DIR (whose Wine prefix it
# reuses), RELEASE_CHECK_DIR (scratch folder, default build-release-check).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
export LC_ALL=C

scripts/deps.sh dpkg-dev file zip unzip lintian
check=${RELEASE_CHECK_DIR:-build-release-check}
rm -rf "$check"
mkdir -p "$check"
check=$(cd "$check" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

passed=0
failed=0
# verify <what> <command...>: one check, reported on a line of its own.
verify() {
  local what=$1
  shift
  if "$@" >"$check/last.log" 2>&1; then
    passed=$((passed + 1))
    echo "  ok    $what"
  else
    failed=$((failed + 1))
    echo "  FAIL  $what"
    sed 's/^/        /' "$check/last.log" | head -n 40
  fi
}
same_lines() { diff <(printf '%s\n' "$1") <(printf '%s\n' "$2"); }
no_build_folder() {
  # Any file of the given ones that names either build's tree.
  ! grep -a -l -F -e "$tree" -e "$check" "$@"
}

echo "Release packages, in this tree and in $check/copy:"
RELEASE_DIR=$check/a scripts/release.sh
# The tracked files and the new ones not ignored: the commit, with whatever
# is not committed yet, as a clone of it would hold it.
mkdir "$check/copy"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$check/copy"
(cd "$check/copy" && RELEASE_DIR=$check/b scripts/release.sh >"$check/copy.log" 2>&1) \
  || { cat "$check/copy.log"; exit 1; }

cache=build-release/CMakeCache.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
address=$(sed -n 's/^WEBSITE_ADDRESS:STRING=//p' "$cache")
maker=$(sed -n 's/^MAKER_NAME:STRING=//p' "$cache")
scheme=$(sed -n 's/^LIC_UPDATE_HTTPS:BOOL=\(ON\|TRUE\|YES\|Y\|1\)$/https/Ip' "$cache" | grep . || echo http)
ident="quellvantorLic $version asks $scheme://$address/lastQuellvantorVersion.txt"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=quellvantor-lic_${version}_$(dpkg --print-architecture).deb
tgz=quellvantor-lic-$version-linux-$(uname -m)
zip=quellvantor-lic-$version-win64
# What the host of tests/release/host prints, on either system.
host_answers="lic: 1
simStart: 1
licPlugin_init: 1
product name: Quellvantor Campus
kind of robot.ttt: 1
about title: About Quellvantor Campus
about names the server: $address"

echo "Reproducible:"
identical_packages() {
  same_lines "$(ls "$check/a")" "$(ls "$check/b")" && for f in "$check/a"/*; do cmp "$f" "$check/b/${f##*/}"; done
}
verify "two builds in two folders give the same $(ls "$check/a" | wc -l) packages, byte for byte" identical_packages

echo "The .deb:"
verify "lintian reports no error" lintian --fail-on error "$check/a/$deb"
deb_files="./usr/include/quellvantor_lic.h
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicConfig.cmake
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicConfigVersion.cmake
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicTargets.cmake
./usr/lib/$multiarch/quellvantor/libquellvantorLic.so
./usr/lib/debug/usr/lib/$multiarch/quellvantor/libquellvantorLic.so.debug
./usr/share/doc/quellvantor-lic/BUILD-INFO
./usr/share/doc/quellvantor-lic/CHANGELOG.md
./usr/share/doc/quellvantor-lic/THIRD-PARTY-NOTICES
./usr/share/doc/quellvantor-lic/changelog.gz
./usr/share/doc/quellvantor-lic/copyright
./usr/share/doc/quellvantor-lic/host-reference.md
./usr/share/quellvantor-lic/host-names.txt"
verify "holds the plug-in, its debug file, header, names list, CMake package and documents, nothing else" \
  same_lines "$(sort <<<"$deb_files")" "$(dpkg-deb -c "$check/a/$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
verify "its description names the server" sh -c "dpkg-deb -f '$check/a/$deb' Description | grep -F '$scheme://$address/'"
verify "depends on the system's Qt Core and Network (dpkg-shlibdeps)" \
  sh -c "dpkg-deb -f '$check/a/$deb' Depends | grep -E 'libqt5core5a.*libqt5network5'"

root=$check/deb-root
dpkg -x "$check/a/$deb" "$root"
mkdir "$check/tgz"
tar -xzf "$check/a/$tgz.tar.gz" -C "$check/tgz"
verify "the .tar.gz holds the same files under $tgz/" diff -r "$root/usr" "$check/tgz/$tgz"
plugin=$root/usr/lib/$multiarch/quellvantor/libquellvantorLic.so
debug=$root/usr/lib/debug/usr/lib/$multiarch/quellvantor/libquellvantorLic.so.debug
verify "the header is the repository's" cmp "$root/usr/include/quellvantor_lic.h" plugin/include/quellvantor_lic.h
verify "the plug-in is stripped" sh -c "! readelf -S '$plugin' | grep -E '\.symtab|\.debug_'"
verify "its debug file holds the debug information" sh -c "readelf -S '$debug' | grep -F .debug_info"
debuglink_matches() {
  local link crc
  link=$(readelf --debug-dump=links "$plugin" 2>/dev/null)
  # gzip's trailer is the CRC-32 that a debug link records, little-endian.
  crc=$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | awk '{ print $4 $3 $2 $1 }' | sed 's/^0*//')
  echo "$link"
  grep -F "Separate debug info file: libquellvantorLic.so.debug" <<<"$link" && grep -i "CRC value: 0x$crc\$" <<<"$link"
}
verify "its debug link names the debug file with its checksum" debuglink_matches
verify "it exports exactly the entry points" \
  tests/frame/exported_symbols.sh "$plugin" tests/frame/exported_symbols.txt nm -D --defined-only
verify "strings finds its version and server" sh -c "strings -a '$plugin' | grep -Fx '$ident'"
verify "BUILD-INFO names the server" grep -Fx "Update server: $scheme://$address/lastQuellvantorVersion.txt" \
  "$root/usr/share/doc/quellvantor-lic/BUILD-INFO"
objcopy --decompress-debug-sections "$debug" "$check/plain.debug"
verify "no build folder in the installed files or the debug information" \
  no_build_folder -r "$root" "$check/plain.debug"

run_linux_host() {
  cmake -S tests/release/host -B "$check/host-linux" -DCMAKE_PREFIX_PATH="$root/usr" >"$check/host-linux.log"
  grep -F "QuellvantorLic $version: $plugin" "$check/host-linux.log"
  cmake --build "$check/host-linux" -j "${JOBS:-4}" -- --no-print-directory >>"$check/host-linux.log"
  mkdir "$check/run-linux"
  cp "$check/host-linux/quellvantor.dll" "$check/run-linux/"
  local answers
  answers=$(cd "$check/run-linux" && "$check/host-linux/release_host")
  same_lines "$host_answers" "$answers"
}
verify "a host built through find_package against the unpacked .deb alone loads the plug-in and gets its answers" \
  run_linux_host

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  echo "The .zip:"
  bundle=$check/win/$zip
  unzip -q "$check/a/$zip.zip" -d "$check/win"
  dlls="Qt5Core.dll
Qt5Network.dll
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
quellvantorLic.dll"
  zip_files="BUILD-INFO
CHANGELOG.md
LICENSE
THIRD-PARTY-NOTICES
cmake/QuellvantorLicConfig.cmake
cmake/QuellvantorLicConfigVersion.cmake
cmake/QuellvantorLicTargets.cmake
host-names.txt
host-reference.md
include/quellvantor_lic.h
$dlls"
  verify "holds the DLL and the DLLs it needs, header, names list, CMake package, licence and notices" \
    same_lines "$(sort <<<"$zip_files")" "$(cd "$bundle" && find . -type f | sed 's,^\./,,' | sort)"
  verify "its comment names the server" sh -c "unzip -z '$check/a/$zip.zip' | grep -Fx 'Update server: $scheme://$address/lastQuellvantorVersion.txt'"
  objdump=x86_64-w64-mingw32-objdump
  stripped() {
    local dll
    for dll in $dlls; do
      if $objdump -h "$bundle/$dll" | grep -F .debug_ || [ -n "$($objdump -t "$bundle/$dll" | grep -E '^\[ *[0-9]+\]')" ]; then
        echo "$dll is not stripped"
        return 1
      fi
    done
  }
  verify "every DLL is stripped" stripped
  wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  imports_present() {
    local dll import missing=0
    for dll in $dlls; do
      for import in $($objdump -p "$bundle/$dll" | awk '/DLL Name:/ { print $3 }'); do
        if ! grep -qixF "$import" <<<"$dlls" && [ ! -e "$wine_dlls/${import,,}" ]; then
          echo "$dll imports $import, which is neither in the zip nor Windows' own"
          missing=1
        fi
      done
    done
    return $missing
  }
  verify "every DLL one of them imports is in the zip or Windows' own" imports_present
  verify "the DLL exports exactly the entry points" \
    tests/frame/exported_symbols.sh "$bundle/quellvantorLic.dll" tests/frame/exported_symbols.txt $objdump -p
  verify "the licence is the repository's" cmp "$bundle/LICENSE" LICENSE
  qt_source=$(sed -n "s/^Against: Qt .*from Debian's qtbase-opensource-src \([^ ]*\) .*/\1/p" "$bundle/BUILD-INFO")
  notices_cover() {
    local dll
    [ -n "$qt_source" ] || { echo "BUILD-INFO names no Qt source"; return 1; }
    grep -F "qtbase-opensource-src $qt_source" "$bundle/THIRD-PARTY-NOTICES" \
      || { echo "THIRD-PARTY-NOTICES does not name qtbase-opensource-src $qt_source, the bundled Qt's source"; return 1; }
    for dll in $dlls; do
      [ "$dll" = quellvantorLic.dll ] || grep -F "$dll" "$bundle/THIRD-PARTY-NOTICES" >/dev/null \
        || { echo "THIRD-PARTY-NOTICES does not name $dll"; return 1; }
    done
  }
  verify "the notices name every bundled DLL and the Qt source ($qt_source)" notices_cover
  verify "strings finds the DLL's version and server" sh -c "strings -a '$bundle/quellvantorLic.dll' | grep -Fx '$ident'"
  verify "no build folder in the zip's files" no_build_folder -r "$bundle"

  wine_prefix=${WINDOWS_BUILD_DIR:-build-windows}/wine
  [ -d "$wine_prefix" ] || wine_prefix=$check/wine
  wine_prefix=$(mkdir -p "$wine_prefix" && cd "$wine_prefix" && pwd)
  wine() {
    WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@" </dev/null
  }
  version_resource() {
    x86_64-w64-mingw32-gcc-posix -O2 -Wall -o "$check/file_version.exe" tests/release/file_version.c -lversion
    local fields
    fields=$(cd "$bundle" && wine "$check/file_version.exe" quellvantorLic.dll | tr -d '\r')
    same_lines "FILEVERSION: $version.0
PRODUCTVERSION: $version.0
CompanyName: $maker
FileDescription: Quellvantor identity and update plug-in
FileVersion: $version
ProductVersion: $version
OriginalFilename: quellvantorLic.dll
LegalCopyright: Copyright (c) 2026 Quellvantor Robotics. MIT License.
Comments: Asks $scheme://$address/lastQuellvantorVersion.txt for updates." "$fields"
  }
  verify "Windows reads the version, maker and server from the version resource (Wine)" version_resource

  run_windows_host() {
    cmake -S tests/release/host -B "$check/host-windows" -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
      -DCMAKE_PREFIX_PATH="$bundle" >"$check/host-windows.log"
    grep -F "QuellvantorLic $version: $bundle/quellvantorLic.dll" "$check/host-windows.log"
    cmake --build "$check/host-windows" -j "${JOBS:-4}" -- --no-print-directory >>"$check/host-windows.log"
    # As a host ships: its program in the folder of the plug-in and its DLLs.
    cp "$check/host-windows/release_host.exe" "$bundle/"
    mkdir "$check/run-windows"
    cp "$check/host-windows/quellvantor.dll" "$check/run-windows/"
    local answers
    answers=$(cd "$check/run-windows" && wine "$bundle/release_host.exe" | tr -d '\r')
    same_lines "$host_answers" "$answers"
  }
  verify "a host built from the zip alone loads the plug-in beside it and gets its answers (Wine)" run_windows_host
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
fi

echo "release check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
