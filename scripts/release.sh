#!/usr/bin/env bash
# The release packages of this tree (make release), into $RELEASE_DIR (dist/):
#   quellvantor-lic_<version>_amd64.deb               Linux, CPack with dpkg-shlibdeps
#   quellvantor-lic-dbgsym_<version>_amd64.deb        its debug information, by build id
#   quellvantor-lic-<version>-linux-x86_64.tar.gz     the files of both, under one folder
#   quellvantor-lic-<version>-win64.zip               Windows: the DLL and the DLLs it needs
#   quellvantor-lic-<version>-win64-debug.zip         each DLL's debug file, to unpack beside it
#   quellvantor-lic-<version>-win64-qt-<Qt>-sdk.zip   the Qt kit: the Qt of the .zip, to build
#                                                     Windows hosts against
#   quellvantor-lic-<version>-source.tar.gz           the source the packages are built from
#   <each package>.cdx.json                           its SBOM (CycloneDX 1.6)
#   SHA256SUMS                                        the checksums of all of these
# each from the install rules (cmake/install_rules.cmake) of a release build
# (RelWithDebInfo, stripped on install). SKIP_WINDOWS=1 leaves the .zips out.
# With LIC_UPDATE_CHECK=OFF the names start quellvantor-lic-nocheck; with
# LIC_QT_MAJOR=6 (for Qt 6 hosts) quellvantor-lic-qt6 (-nocheck), Linux only.
#
# Reproducible: one commit gives the same bytes in any folder. File times
# are SOURCE_DATE_EPOCH, by default the last commit's; entries are sorted;
# the binaries hold no build folder and no link time.
#
# Signing, each after the reproducible packages are made, so that they stay
# comparable between builders:
#   SIGN_KEY=<gpg key>   SHA256SUMS.asc, a detached signature of SHA256SUMS
#   AUTHENTICODE_P12=<file> AUTHENTICODE_PASS=<password>
#                        <zip name>.quellvantorLic.dll.sig: the Authenticode
#                        signature of the zip's unsigned DLL, detached
#                        (osslsigncode attach-signature puts it on the DLL)
# Environment: RELEASE_DIR, RELEASE_BUILD_DIR (the build folders' name,
# build-release by default, its Windows one with -windows after it), JOBS,
# SKIP_WINDOWS, SOURCE_DATE_EPOCH, the signing settings above and the build
# settings WEBSITE_ADDRESS, MAKER_NAME, MAINTAINER, LIC_UPDATE_CHECK,
# LIC_UPDATE_HTTPS, LIC_UPDATE_CA and LIC_QT_MAJOR (scripts/configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev: dpkg-shlibdeps; file: how CPack finds the binaries to give it;
# python3: the SBOMs; git: the source archive's files; gnupg and
# osslsigncode only when asked to sign.
tools=(dpkg-dev file zip unzip python3 git)
[ -z "${SIGN_KEY:-}" ] || tools+=(gnupg)
[ -z "${AUTHENTICODE_P12:-}" ] || tools+=(osslsigncode)
scripts/deps.sh "${tools[@]}"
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
if [ -n "${AUTHENTICODE_P12:-}" ] && [ -z "${AUTHENTICODE_PASS+set}" ]; then
  echo "AUTHENTICODE_P12 is set without AUTHENTICODE_PASS (empty for none)." >&2
  exit 1
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
mkdir -p "$out"
out=$(cd "$out" && pwd)
qt_suffix=
[ "${LIC_QT_MAJOR:-5}" = 5 ] || qt_suffix=-qt$LIC_QT_MAJOR
builds=${RELEASE_BUILD_DIR:-build-release$qt_suffix}
case "${LIC_UPDATE_CHECK:-ON}" in
  OFF|off|0|FALSE|false|NO|no) builds=${RELEASE_BUILD_DIR:-build-release$qt_suffix-nocheck} ;;
esac

# release_build <build folder> <cmake options...>: configures and builds the
# plug-in alone for a release; prints the line that names the build.
release_build() {
  local build=$1
  shift
  scripts/configure.sh "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DLIC_BUILD_DEMO=OFF -DLIC_REPRODUCIBLE_BUILD=ON "$@" | sed -n '/^-- quellvantorLic /p'
  cmake --build "$build" -j "$jobs" -- --no-print-directory >/dev/null
}

# stage <build folder> <folder name> [component]: the install rules (of one
# component, or all) into a fresh folder of that name, every time set to
# SOURCE_DATE_EPOCH; prints its parent.
stage() {
  local stage_dir
  stage_dir=$(cd "$1" && pwd)/stage${3:+-$3}
  rm -rf "$stage_dir"
  cmake --install "$1" --prefix "$stage_dir/$2" ${3:+--component "$3"} >/dev/null
  find "$stage_dir/$2" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  echo "$stage_dir"
}

cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# zip_folder <parent> <folder> <zip>: the folder's files, sorted, with no
# owner, extra times or folder entries.
zip_folder() {
  rm -f "$3"
  (cd "$1" && find "$2" -type f | sort | zip -X -D -9 -q "$3" -@)
}

# sbom <package file> <unpacked package> [source]: <package file>.cdx.json.
sbom() {
  python3 scripts/sbom.py "$1" "$2" "$1.cdx.json" "$package_name" "$version" ${3:+"$3"}
}

# The source's files, NUL-separated: the tracked ones and the new ones not
# ignored, as a clone of the commit with the changes not yet committed would
# hold them; in a tree that is no clone (an unpacked source archive), every
# file its .gitignore does not exclude.
source_files() {
  local empty
  if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    git ls-files -z --cached --others --exclude-standard
  else
    empty=$(mktemp -d)
    git init -q --bare "$empty"
    git --git-dir="$empty" --work-tree=. ls-files -z --others --exclude-standard
    rm -rf "$empty"
  fi | while IFS= read -r -d '' file; do
    [ ! -e "$file" ] || printf '%s\0' "$file"
  done
}

linux=$builds
release_build "$linux" -DCMAKE_INSTALL_PREFIX=/usr
version=$(cache_value "$linux" CMAKE_PROJECT_VERSION)
package_name=$(cache_value "$linux" LIC_PACKAGE_NAME)
architecture=$(dpkg --print-architecture)
rm -rf "$linux/packages"
(cd "$linux" && cpack -G DEB -B "$PWD/packages" >/dev/null)
packages=()
for deb in "${package_name}_${version}_$architecture.deb" "$package_name-dbgsym_${version}_$architecture.deb"; do
  cp "$linux/packages/$deb" "$out/"
  rm -rf "$linux/deb-root"
  dpkg-deb -x "$out/$deb" "$linux/deb-root"
  sbom "$out/$deb" "$linux/deb-root"
  packages+=("$deb")
done

name=$package_name-$version-linux-$(uname -m)
staged=$(stage "$linux" "$name")
tar -C "$staged" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9 -n >"$out/$name.tar.gz"
sbom "$out/$name.tar.gz" "$staged/$name"
packages+=("$name.tar.gz")
plugin_sizes="Linux plug-in: $(stat -c %s "$linux/plugin/libquellvantorLic.so") bytes built,"
plugin_sizes+=" $(stat -c %s "$staged/$name/lib/"*/quellvantor$qt_suffix/libquellvantorLic.so) stripped"

# The source under the folder its debug information names
# (/usr/src/quellvantor-lic-<version>, CMakeLists.txt), sorted, with the
# commit's time and plain modes, so that any builder makes the same bytes.
source_name=$package_name-$version-source
source_folder=quellvantor-lic-$version
source_files | tar --null -T - --transform "s,^,$source_folder/," --sort=name --format=gnu \
  --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w,a+rX' --mtime="@$SOURCE_DATE_EPOCH" -cf - \
  | gzip -9 -n >"$out/$source_name.tar.gz"
rm -rf "$linux/source-stage"
mkdir -p "$linux/source-stage"
tar -xzf "$out/$source_name.tar.gz" -C "$linux/source-stage"
sbom "$out/$source_name.tar.gz" "$linux/source-stage/$source_folder" source
packages+=("$source_name.tar.gz")

# The Windows plug-in for Qt 6 is built and tested (make test), but not yet
# packed: its Qt needs its TLS plug-in in a folder of its own beside the
# host's program, and its DLLs' notices are not written.
if [ -n "$qt_suffix" ] && [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  echo "Note: no Windows packages for Qt $LIC_QT_MAJOR hosts yet; the Linux ones only." >&2
  SKIP_WINDOWS=1
fi
if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  windows=$builds-windows
  prefix=$(scripts/windows-qt.sh | tail -n 1)
  release_build "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DLIC_WINDOWS_QT_PREFIX="$prefix"
  name=$package_name-$version-win64
  staged=$(stage "$windows" "$name" plugin)
  zip_folder "$staged" "$name" "$out/$name.zip"
  # The comment names the build: the first two lines of BUILD-INFO, with the
  # server the DLL asks.
  head -n 2 "$staged/$name/BUILD-INFO" | zip -z -q "$out/$name.zip"
  sbom "$out/$name.zip" "$staged/$name"
  packages+=("$name.zip")
  # The debug files under the same folder name: unpacked over the zip, each
  # lies beside its DLL, where gdb follows the DLL's debug link.
  debug_staged=$(stage "$windows" "$name" debug)
  zip_folder "$debug_staged" "$name" "$out/$name-debug.zip"
  sbom "$out/$name-debug.zip" "$debug_staged/$name"
  packages+=("$name-debug.zip")
  # The Qt kit, for a Qt of scripts/windows-qt.sh's (cmake/qt_kit.cmake).
  if [ "$(cache_value "$windows" LIC_QT_KIT)" = ON ]; then
    kit=$(cache_value "$windows" LIC_QT_KIT_NAME)
    kit_staged=$(stage "$windows" "$kit" qtkit)
    zip_folder "$kit_staged" "$kit" "$out/$kit.zip"
    sbom "$out/$kit.zip" "$kit_staged/$kit"
    packages+=("$kit.zip")
  fi
  plugin_sizes+=$'\n'"Windows DLL: $(stat -c %s "$windows/plugin/quellvantorLic.dll") bytes built,"
  plugin_sizes+=" $(stat -c %s "$staged/$name/quellvantorLic.dll") stripped"

  if [ -n "${AUTHENTICODE_P12:-}" ]; then
    # Signed on a copy: the zip keeps the unsigned DLL, whose bytes any
    # builder of this commit can compare; the signature attaches to either.
    signed=$windows/signed
    rm -rf "$signed"
    mkdir -p "$signed"
    osslsigncode sign -pkcs12 "$AUTHENTICODE_P12" -pass "$AUTHENTICODE_PASS" -h sha256 \
      -n "Quellvantor identity and update plug-in" -in "$staged/$name/quellvantorLic.dll" \
      -out "$signed/quellvantorLic.dll" >/dev/null
    signature=$name.quellvantorLic.dll.sig
    rm -f "$out/$signature"
    osslsigncode extract-signature -in "$signed/quellvantorLic.dll" -out "$out/$signature" >/dev/null
    packages+=("$signature")
  fi
fi

# SHA256SUMS lists what any builder of this commit makes alike: the
# packages and their SBOMs, not the signatures.
reproducible=()
for package in "${packages[@]}"; do
  case "$package" in *.sig) ;; *) reproducible+=("$package" "$package.cdx.json") ;; esac
done
(cd "$out" && sha256sum "${reproducible[@]}" >SHA256SUMS)
listed=("${packages[@]}" SHA256SUMS)
if [ -n "${SIGN_KEY:-}" ]; then
  rm -f "$out/SHA256SUMS.asc"
  gpg --batch --yes --local-user "$SIGN_KEY" --armor --detach-sign --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
  listed+=(SHA256SUMS.asc)
fi

echo "Release packages in $out:"
for package in "${listed[@]}"; do
  printf '  %9d  %s\n' "$(stat -c %s "$out/$package")" "$package"
done
echo "$plugin_sizes"
