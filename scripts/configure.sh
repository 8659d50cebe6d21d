#!/usr/bin/env bash
# Configures a build folder with the build settings from the environment:
# WEBSITE_ADDRESS, MAKER_NAME, MAINTAINER and LIC_UPDATE_CHECK (make's variables of the
# same names), or CMakeLists.txt's defaults when they are unset or empty. Each
# is passed to every configure, so that a build folder never keeps an earlier
# run's value.
# Usage: scripts/configure.sh <build folder> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
shift
settings=()
for name in WEBSITE_ADDRESS MAKER_NAME MAINTAINER LIC_UPDATE_CHECK; do
  if [ -n "${!name:-}" ]; then
    settings+=("-D$name=${!name}")
  else
    settings+=("-U$name")
  fi
done
exec cmake -S . -B "$build" "${settings[@]}" "$@"
