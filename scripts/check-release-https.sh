#!/usr/bin/env bash
# The release check of the update check over HTTPS, in make test. Makes the
# release packages as make release does (scripts/release.sh), with
# WEBSITE_ADDRESS=127.0.0.1:<port> LIC_UPDATE_HTTPS=ON LIC_UPDATE_CA=<the
# tests' CA>, and shows that the plug-in of each, the .tar.gz's for Linux and
# the .zip's for Windows (SKIP_WINDOWS=1 leaves Windows out), completes a
# check against a TLS server with a certificate from that CA, the version
# file's text byte for byte, and fails one against a certificate from
# another CA, and one from a CA of another key under that CA's name, which
# the host trusts (Linux: added to Qt's default configuration; Windows: a
# system root, Wine's bundle bind-mounted in a mount namespace of the
# check's own); that the packaged quellvantor-lic-check, asking the build's
# own address, takes the first certificate and names the second's failure;
# and that the packages name the pinned CA, its subject and
# SHA-256 fingerprint, where the build describes itself (BUILD-INFO, the
# .deb's description, the CMake package, the DLL's version resource), and
# https in the .deb's Homepage. The host, the server and the certificates come from the test
# builds (BUILD_DIR, default build, and WINDOWS_BUILD_DIR, default
# build-windows, whose Wine prefix it reuses), for LIC_QT_MAJOR's Qt.
# Environment: JOBS, SKIP_WINDOWS, RELEASE_HTTPS_DIR (default
# build-release-https), LIC_RELEASE_HTTPS_PORT (default 29450), OTHER_QT_DIST
# (below).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

build=${BUILD_DIR:-build}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
check=${RELEASE_HTTPS_DIR:-build-release-https}
jobs=${JOBS:-$(nproc)}
port=${LIC_RELEASE_HTTPS_PORT:-29450}
address=127.0.0.1:$port
mkdir -p "$check"
check=$(cd "$check" && pwd)

# What the test build makes: the certificates, the TLS server, the host and
# the stand-in host library.
cmake --build "$build" -j "$jobs" --target lic_tls_certificates lic_tls_server lic_check_host stand_in_hosts \
  -- --no-print-directory >/dev/null
tls=$PWD/$build/tests/update/tls
server=$PWD/$build/tests/update/tls-server/lic_tls_server

passed=0
failed=0
. tests/release/verify.sh
pid_file=$check/server.pid
stop_server() {
  if [ -f "$pid_file" ]; then
    kill "$(cat "$pid_file")" 2>/dev/null || true
    rm -f "$pid_file"
  fi
}
trap stop_server EXIT
# serve <certificate>: the TLS server, on its own, showing that certificate.
serve() {
  stop_server
  "$server" --pid-file "$pid_file" --idle-seconds 120 "$port:$tls/$1.pem:$tls/$1.key"
}

newer="Checking for an updated Quellvantor version...
A new Quellvantor version is available for download: Quellvantor V4.1.0

Main changes in that version:
Faster dynamics
New scene browser

Please visit $address to download the last Quellvantor version."
failed_text="Checking for an updated Quellvantor version...
Failed checking whether this Quellvantor version is up-to-date.
Please visit $address to verify
that you are running the last Quellvantor version."

# check_with <what> <certificate> <expected> <host folder> <command...>: one
# check through the host, the server showing that certificate.
check_with() {
  local what=$1 certificate=$2 expected=$3 folder=$4
  shift 4
  serve "$certificate"
  rm -f "$folder/updtChck.dat"
  local out status=0
  out=$("$@" 2>"$check/host.log" | tr -d '\r') || status=$?
  rm -f "$folder/updtChck.dat"
  if [ "$out" = "$(printf 'lic: 1\n%s' "$expected")" ]; then
    passed=$((passed + 1))
    echo "  ok    $what"
  else
    failed=$((failed + 1))
    echo "  FAIL  $what (status $status)"
    printf '%s\n' "$out" | sed 's/^/        /'
    sed 's/^/        /' "$check/host.log" | head -n 20
  fi
}

echo "Release packages over HTTPS, trusting only the tests' CA:"
dist=$check/dist
unpacked=$check/unpacked
rm -rf "$dist" "$unpacked"
mkdir -p "$unpacked"
RELEASE_DIR=$dist RELEASE_BUILD_DIR=$check/build WEBSITE_ADDRESS=$address LIC_UPDATE_HTTPS=ON \
  LIC_UPDATE_CA=$tls/ca.pem JOBS=$jobs scripts/release.sh >"$check/release.log" 2>&1 \
  || { cat "$check/release.log"; exit 1; }
sed -n '/^-- quellvantorLic /p' "$check/release.log" | sort -u
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$check/build/CMakeCache.txt")
package_name=$(sed -n 's/^LIC_PACKAGE_NAME:INTERNAL=//p' "$check/build/CMakeCache.txt")
tar -xzf "$dist/$package_name-$version-linux-$(uname -m).tar.gz" -C "$unpacked"
linux_plugin=$(echo "$unpacked"/quellvantor-lic-*/lib/*/quellvantor*/libquellvantorLic.so)
host=$PWD/$build/tests/update/check_host/lic_check_host
hosts=$PWD/$build/hosts/complete
run_linux() { (cd "$hosts" && "$host" "$linux_plugin"); }
check_with "Linux: the .tar.gz's plug-in completes a check with a certificate from that CA" valid "$newer" \
  "${host%/*}" run_linux
check_with "Linux: it fails one with a certificate from another CA" foreign "$failed_text" "${host%/*}" run_linux
run_linux_trusting_impostor() { (cd "$hosts" && "$host" --trust "$tls/impostor-ca.pem" "$linux_plugin"); }
check_with "Linux: it fails one from a CA of another key under that CA's name, trusted by the host" impostor \
  "$failed_text" "${host%/*}" run_linux_trusting_impostor

# checker_says <certificate> <status> <line> <command...>: the packaged
# checker against the TLS server showing that certificate: its exit status,
# and that line in its report.
checker_says() {
  local certificate=$1 expected=$2 line=$3 out status=0
  shift 3
  serve "$certificate"
  out=$("$@" | tr -d '\r') || status=$?
  printf '%s\nexit status %s\n' "$out" "$status"
  [ "$status" -eq "$expected" ] && grep -Fq -- "$line" <<<"$out"
}
checker_trust="as a host of version 4.0.0 (40000) and revision 0 asks it: over HTTPS, trusting only the CA certificates this build pins, with a deadline of 2 s."
checker_foreign="A host fails here: the server's certificate does not verify against the CA certificates this check trusts ("
linux_checker=$(echo "$unpacked"/quellvantor-lic-*/bin/quellvantor-lic-check)
verify "Linux: the .tar.gz's quellvantor-lic-check asks its own address, trusting the pinned CA" \
  checker_says valid 0 "$checker_trust" "$linux_checker"
verify "Linux: it says why a certificate from another CA fails" \
  checker_says foreign 1 "$checker_foreign" "$linux_checker"

# The pin as the build names it, against what openssl says of the CA file.
pin_subject=$(openssl x509 -noout -subject -in "$tls/ca.pem" | sed 's/^subject=//')
pin_sha256=$(openssl x509 -noout -fingerprint -sha256 -in "$tls/ca.pem" | sed 's/^[Ss][Hh][Aa]256 Fingerprint=//')
pin_in_build_info() {
  grep -Fx "Pinned CA: $pin_subject; SHA-256 fingerprint $pin_sha256" "$unpacked/$package_name-$version-linux-$(uname -m)/share/doc/$package_name/BUILD-INFO"
}
pin_in_description() {
  local deb description
  deb=$(echo "$dist/${package_name}"_*.deb)
  description=$(dpkg-deb -f "$deb" Description)
  echo "$description"
  grep -Fx " Pinned CA: $pin_subject" <<<"$description" &&
    grep -Fx " SHA-256 fingerprint ${pin_sha256:0:47}:" <<<"$description" &&
    grep -Fx " ${pin_sha256:48}" <<<"$description" &&
    [ "$(dpkg-deb -f "$deb" Homepage)" = "https://$address/" ]
}
pin_in_cmake_package() {
  local values
  rm -rf "$check/variables"
  values=$(cmake -S tests/release/package_variables -B "$check/variables" \
    -DCMAKE_PREFIX_PATH="$unpacked/$package_name-$version-linux-$(uname -m)" \
    -DCMAKE_LIBRARY_ARCHITECTURE="$(dpkg-architecture -qDEB_HOST_MULTIARCH)" 2>&1 | sed -n 's/^-- QuellvantorLic_//p')
  echo "$values"
  grep -Fx "PINNED_CA_SUBJECTS=$pin_subject" <<<"$values" && grep -Fx "PINNED_CA_SHA256=$pin_sha256" <<<"$values"
}
verify "BUILD-INFO names the pinned CA with its SHA-256 fingerprint" pin_in_build_info
verify "so does the .deb's description, and its Homepage is https" pin_in_description
verify "so does the CMake package (QuellvantorLic_PINNED_CA_SUBJECTS, _SHA256)" pin_in_cmake_package

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  cmake --build "$windows_build" -j "$jobs" --target lic_check_host stand_in_hosts -- --no-print-directory >/dev/null
  unzip -q "$dist/$package_name-$version-win64.zip" -d "$unpacked"
  windows_plugin=Z:$unpacked/$package_name-$version-win64/quellvantorLic.dll
  windows_host=$PWD/$windows_build/tests/update/check_host/lic_check_host.exe
  windows_hosts=$PWD/$windows_build/hosts/complete
  wine_prefix=$(mkdir -p "$windows_build/wine" && cd "$windows_build/wine" && pwd)
  wine() {
    WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@" </dev/null
  }
  run_windows() {
    (cd "$windows_hosts" && wine "$windows_host" "$windows_plugin")
  }
  check_with "Windows: the .zip's plug-in completes a check with a certificate from that CA" valid "$newer" \
    "${windows_host%/*}" run_windows
  check_with "Windows: it fails one with a certificate from another CA" foreign "$failed_text" \
    "${windows_host%/*}" run_windows
  # Wine takes the system's roots from /etc/ssl/certs.
  run_windows_impostor_system_root() {
    (cd "$windows_hosts" && unshare -m sh -c 'mount --bind "$0" /etc/ssl/certs && exec env WINEPREFIX="$1" WINEDEBUG=-all \
      WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$2" "$3" </dev/null' \
      "$tls/system-roots" "$wine_prefix" "$windows_host" "$windows_plugin")
  }
  check_with "Windows: it fails one from a CA of another key under that CA's name, a system root" impostor \
    "$failed_text" "${windows_host%/*}" run_windows_impostor_system_root
  run_windows_checker() {
    (cd "$unpacked/quellvantor-lic-$version-win64" && wine quellvantor-lic-check.exe)
  }
  verify "Windows: the .zip's quellvantor-lic-check.exe asks its own address, trusting the pinned CA" \
    checker_says valid 0 "$checker_trust" run_windows_checker
  verify "Windows: it says why a certificate from another CA fails" \
    checker_says foreign 1 "$checker_foreign" run_windows_checker
  pin_in_version_resource() {
    local comments
    x86_64-w64-mingw32-gcc-posix -O2 -Wall -o "$check/file_version.exe" tests/release/file_version.c -lversion
    comments=$(cd "$unpacked/quellvantor-lic-$version-win64" && wine "$check/file_version.exe" quellvantorLic.dll \
      | tr -d '\r' | grep '^Comments: ')
    echo "$comments"
    [ "$comments" = "Comments: Asks https://$address/lastQuellvantorVersion.txt for updates. Pinned CA: $pin_subject, SHA-256 $pin_sha256." ]
  }
  verify "the DLL's version resource names the pinned CA with its SHA-256 fingerprint (Wine)" pin_in_version_resource
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
fi

# With the other Qt's .tar.gz beside this one (OTHER_QT_DIST, a dist folder
# of this script's), a host's find_package takes the package for the Qt it
# has found, whichever comes first in its path, and refuses the other alone.
if [ -n "${OTHER_QT_DIST:-}" ]; then
  other=$(ls "$OTHER_QT_DIST"/quellvantor-lic*-"$version"-linux-"$(uname -m)".tar.gz)
  tar -xzf "$other" -C "$unpacked"
  this_prefix=$(echo "$unpacked/$package_name-$version-linux-$(uname -m)")
  other_prefix=$(echo "$unpacked/$(basename "$other" .tar.gz)")
  this_qt=${LIC_QT_MAJOR:-5}
  other_qt=$((this_qt == 5 ? 6 : 5))
  project=$check/find-package
  mkdir -p "$project"
  cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(FindPackage CXX)
find_package(Qt${HOST_QT} REQUIRED COMPONENTS Core)
find_package(QuellvantorLic 1.1 CONFIG)
message(STATUS "found: ${QuellvantorLic_FOUND} Qt ${QuellvantorLic_QT_MAJOR}")
CMAKE
  # finds <host's Qt> <prefix path> <expected line>: what find_package
  # finds for such a host.
  finds() {
    local out
    rm -rf "$project/build"
    out=$(cmake -S "$project" -B "$project/build" -DHOST_QT="$1" "-DCMAKE_PREFIX_PATH=$2" 2>&1 | grep -F -- '-- found: ')
    echo "${out:-no line}"
    [ "$out" = "-- found: $3" ]
  }
  verify "a Qt $this_qt host finds this package, the other's first in its path" \
    finds "$this_qt" "$other_prefix;$this_prefix" "1 Qt $this_qt"
  verify "a Qt $other_qt host finds the other, this one first in its path" \
    finds "$other_qt" "$this_prefix;$other_prefix" "1 Qt $other_qt"
  verify "a Qt $other_qt host does not take this one alone" finds "$other_qt" "$this_prefix" "0 Qt "
fi

echo "release check over HTTPS: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
