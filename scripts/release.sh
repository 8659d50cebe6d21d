#!/usr/bin/env bash
# The release packages of this tree (make release), into $RELEASE_DIR (dist/):
#   quellvantor-lic_<version>_amd64.deb               Linux, CPack with dpkg-shlibdeps
#   quellvantor-lic-<version>-linux-x86_64.tar.gz     the same files, under one folder
#   quellvantor-lic-<version>-win64.zip               Windows: the DLL and the DLLs it needs
# each from the install rules (cmake/install_rules.cmake) of a release build
# (RelWithDebInfo, stripped on install). SKIP_WINDOWS=1 leaves the .zip out.
#
# Reproducible: one commit gives the same bytes in any folder. File times
# are SOURCE_DATE_EPOCH, by default the last commit's; entries are sorted;
# the binaries hold no build folder and no link time.
# Environment: RELEASE_DIR, JOBS, SKIP_WINDOWS, SOURCE_DATE_EPOCH and the
# build settings WEBSITE_ADDRESS and MAKER_NAME (scripts/configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev: dpkg-shlibdeps; file: how CPack finds the binaries to give it.
scripts/deps.sh dpkg-dev file zip
out=${RELEASE_DIR:-dist}
jobs=${JOBS:-$(nproc)}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "Not a git clone: set SOURCE_DATE_EPOCH to the time the packages' files should carry." >&2
    exit 1
  fi
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: uncommitted changes; the packages carry the last commit's time." >&2
  fi
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
mkdir -p "$out"
out=$(cd "$out" && pwd)

# release_build <build folder> <cmake options...>: configures and builds the
# plug-in alone for a release.
release_build() {
  local build=$1
  shift
  scripts/configure.sh "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DLIC_BUILD_DEMO=OFF -DLIC_REPRODUCIBLE_BUILD=ON "$@" | sed -n '/ asks https\{0,1\}:/p'
  cmake --build "$build" -j "$jobs" -- --no-print-directory >/dev/null
}

# stage <build folder> <package name>: the install rules into a fresh
# folder of that name, every time set to SOURCE_DATE_EPOCH; prints its parent.
stage() {
  local stage_dir
  stage_dir=$(cd "$1" && pwd)/stage
  rm -rf "$stage_dir"
  cmake --install "$1" --prefix "$stage_dir/$2" >/dev/null
  find "$stage_dir/$2" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  echo "$stage_dir"
}

version_of() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

linux=build-release
release_build "$linux" -DCMAKE_INSTALL_PREFIX=/usr
version=$(version_of "$linux")
rm -rf "$linux/packages"
(cd "$linux" && cpack -G DEB -B "$PWD/packages" >/dev/null)
deb=quellvantor-lic_${version}_$(dpkg --print-architecture).deb
cp "$linux/packages/$deb" "$out/"

name=quellvantor-lic-$version-linux-$(uname -m)
staged=$(stage "$linux" "$name")
tar -C "$staged" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9 -n >"$out/$name.tar.gz"
packages=("$deb" "$name.tar.gz")
plugin_sizes="Linux plug-in: $(stat -c %s "$linux/plugin/libquellvantorLic.so") bytes built,"
plugin_sizes+=" $(stat -c %s "$staged/$name/lib/"*/quellvantor/libquellvantorLic.so) stripped"

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  windows=build-release-windows
  prefix=$(scripts/windows-qt.sh | tail -n 1)
  release_build "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DLIC_WINDOWS_QT_PREFIX="$prefix"
  name=quellvantor-lic-$version-win64
  staged=$(stage "$windows" "$name")
  rm -f "$out/$name.zip"
  # -X: no owner or extra times; -D: no folder entries. The comment names
  # the build, the first line of BUILD-INFO with the server the DLL asks.
  (cd "$staged" && find "$name" -type f | sort | zip -X -D -9 -q "$out/$name.zip" -@)
  head -n 2 "$staged/$name/BUILD-INFO" | zip -z -q "$out/$name.zip"
  packages+=("$name.zip")
  plugin_sizes+=$'\n'"Windows DLL: $(stat -c %s "$windows/plugin/quellvantorLic.dll") bytes built,"
  plugin_sizes+=" $(stat -c %s "$staged/$name/quellvantorLic.dll") stripped"
fi

echo "Release packages in $out:"
for package in "${packages[@]}"; do
  printf '  %9d  %s\n' "$(stat -c %s "$out/$package")" "$package"
done
echo "$plugin_sizes"
