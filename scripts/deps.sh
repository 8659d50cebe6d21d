#!/usr/bin/env bash
# Makes sure the Debian 12 packages the build and tests need are installed:
# installs them when run as root, otherwise names the exact command to run.
# Usage: scripts/deps.sh [package...]   (extra packages on top of the base set)
set -euo pipefail

# The plug-in, the stand-in hosts and the demo (fonts-dejavu-core: text in
# the demo's window; zlib1g-dev: the compressed replies of the update
# check's tests; openssl: the certificates of its TLS tests, made at build
# time). Callers name what else they need: the hardening checks
# clang, its runtime (libFuzzer, sanitizers) and valgrind; make bench
# libbenchmark-dev; make release dpkg-dev, file, zip, unzip and python3 (and
# gnupg or osslsigncode to sign), and its check in make test lintian, gdb,
# gnupg, osslsigncode and Debian's SPDX lists too.
packages=(cmake make g++ pkg-config qtbase5-dev libboost-dev zlib1g-dev openssl binutils fonts-dejavu-core "$@")
# A build for Qt 6 hosts (LIC_QT_MAJOR=6) takes Debian's Qt 6 beside Qt 5,
# which the Windows build's TLS test server still uses.
if [ "${LIC_QT_MAJOR:-5}" = 6 ]; then
  packages+=(qt6-base-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Run this as root, then try again:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A new machine often runs its own updates after boot: wait for their lock
# instead of failing at once (apt says whose lock it waits for).
wait_for_lock=(-o DPkg::Lock::Timeout=600)
echo "Waiting up to 10 minutes for any other apt or dpkg to finish first."
apt-get "${wait_for_lock[@]}" update -q
apt-get "${wait_for_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
