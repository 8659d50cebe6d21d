#!/usr/bin/env bash
# Configures a build folder with the build settings from the environment:
# WEBSITE_ADDRESS, MAKER_NAME, MAINTAINER, LIC_UPDATE_CHECK, LIC_UPDATE_HTTPS,
# LIC_UPDATE_CA and LIC_QT_MAJOR (make's variables of the same names), or CMakeLists.txt's
# defaults when they are unset or empty. Each is passed to every configure,
# so that a build folder never keeps an earlier run's value.
# Usage: scripts/configure.sh <build folder> [cmake options...]
set -euo pipefail
# The CA file as named where the caller stands.
if [ -n "${LIC_UPDATE_CA:-}" ]; then
  LIC_UPDATE_CA=$(realpath -m -- "$LIC_UPDATE_CA")
fi
cd "$(dirname "$0")/.."

build=$1
shift
settings=()
for name in WEBSITE_ADDRESS MAKER_NAME MAINTAINER LIC_UPDATE_CHECK LIC_UPDATE_HTTPS LIC_UPDATE_CA LIC_QT_MAJOR; do
  if [ -n "${!name:-}" ]; then
    settings+=("-D$name=${!name}")
  else
    settings+=("-U$name")
  fi
done
exec cmake -S . -B "$build" "${settings[@]}" "$@"
