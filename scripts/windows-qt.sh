#!/usr/bin/env bash
# A Qt 5 or Qt 6 (Core, Network, Test) for Windows x86-64, cross-compiled
# with MinGW-w64 from Debian's own qtbase source package, built once into a
# cache outside the clone and reused while Debian's source version stays the
# same.
# Also installs the cross compilers and Wine, which runs the results here.
#
# Usage: scripts/windows-qt.sh            installs what is missing (as root;
#                                         otherwise names the command), builds
#                                         Qt unless the cache holds it, then
#                                         prints the Qt prefix on stdout
#        scripts/windows-qt.sh --prefix   prints the prefix of a complete
#                                         cache and changes nothing; fails
#                                         when there is none
#        scripts/windows-qt.sh --configure-options
#                                         prints Qt's configure options, one
#                                         a line (the prefix's name ends in
#                                         their digest), and changes nothing
#        --without-tls, with any of them: the same Qt configured -no-ssl, as
#                                         many hosts' own are: the plain-HTTP
#                                         plug-in is tested against it
# Environment: LIC_QT_MAJOR (5, the default, or 6) the Qt; LIC_WINDOWS_QT_CACHE
# (default ~/.cache/quellvantor) holds the builds, one folder per source
# version and configure line; JOBS (default nproc) the jobs of its build;
# TMPDIR the source build, removed afterwards.
set -euo pipefail
. "$(dirname "$0")/suite_report.sh"

mode=build
tls=(-schannel -no-openssl)
for argument in "$@"; do
  case "$argument" in
    --prefix) mode=prefix ;;
    --configure-options) mode=options ;;
    --without-tls) tls=(-no-ssl) ;;
    *) echo "Usage: $0 [--prefix|--configure-options] [--without-tls]" >&2; exit 2 ;;
  esac
done

major=${LIC_QT_MAJOR:-5}
case "$major" in
  5) source_package=qtbase-opensource-src ;;
  6) source_package=qt6-base ;;
  *) echo "LIC_QT_MAJOR=$major: 5 or 6" >&2; exit 2 ;;
esac
if [ "$major" = 6 ] && [ "${tls[0]}" = -no-ssl ]; then
  echo "--without-tls: a Qt 5 only" >&2
  exit 2
fi
target=x86_64-w64-mingw32
cache=${LIC_WINDOWS_QT_CACHE:-$HOME/.cache/quellvantor}
sources=/etc/apt/sources.list.d/debian.sources
stamp=.quellvantor-complete

# g++ and make build Qt's host tools (qmake, moc, rcc), which run here;
# dpkg-dev unpacks the source package; wine64 gives /usr/lib/wine/wine64,
# the only program needed to run a Windows build (Debian 12 puts no wine64
# on PATH, and its wine wrapper only picks this one when wine32 is missing).
# libz-mingw-w64-dev: Debian's own zlib for MinGW, kept patched by Debian,
# in place of the older copy inside Qt's sources (its zlib1.dll ships with
# the plug-in).
packages=(g++ make dpkg-dev g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev)
# A cross-built Qt 6 runs the host tools (moc, rcc, ...) of a Qt 6 of this
# machine, which must be of the same version: Debian's of the same source.
# Its build is CMake's, with Ninja.
host_tools=()
if [ "$major" = 6 ]; then
  host_tools=(qt6-base-dev qt6-base-dev-tools)
  packages+=(cmake ninja-build "${host_tools[@]}")
fi

# The .dsc that apt-get source would fetch names the version; empty when no
# deb-src entry offers the package.
source_version() {
  apt-get source --print-uris -qq "$source_package" 2>/dev/null \
    | awk -v p="${source_package}_" '$2 ~ /\.dsc$/ && index($2, p) == 1 {
        v = substr($2, length(p) + 1); print substr(v, 1, length(v) - 4); exit }'
}

# Adds deb-src to the Types: of the stanzas whose URIs are on Debian's own
# hosts; other stanzas and files stay as they are. Fails when there is no
# such stanza.
enable_deb_src() {
  [ -f "$sources" ] || return 1
  local status=0
  awk '
    FNR == 1 { file++; stanza = 1 }
    /^[[:space:]]*$/ { stanza++ }
    file == 1 && tolower($1) == "uris:" {
      for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\/([^\/]*\.)?debian\.org(\/|$)/) { debian[stanza] = 1; found = 1 }
    }
    file == 2 && debian[stanza] && tolower($1) == "types:" && !/deb-src/ { $0 = $0 " deb-src"; changed = 1 }
    file == 2 { print }
    END { exit changed ? 0 : found ? 3 : 1 }
  ' "$sources" "$sources" >"$sources.new" || status=$?
  # Written in place, so that the file keeps its owner and mode.
  [ "$status" -ne 0 ] || cat "$sources.new" >"$sources"
  rm -f "$sources.new"
  case $status in
    0) echo "Added deb-src to Debian's entries in $sources" >&2 ;;
    3) ;;
    *) return 1 ;;
  esac
}

# TLS through Windows' own Schannel: no OpenSSL DLLs to ship and keep
# patched, nor to be planted beside the host (or none, --without-tls).
# Bundled PCRE2, Debian's zlib.
# The cache folder's name carries a digest of this line, so a change of it
# builds a new Qt instead of reusing one configured otherwise.
common_options=(-opensource -confirm-license -release -shared
  -no-gui -no-widgets -no-opengl -no-dbus -no-icu "${tls[@]}"
  -nomake examples -nomake tests -no-feature-sql -no-feature-xml -no-feature-concurrent
  -system-zlib -qt-pcre)
if [ "$major" = 5 ]; then
  configure_options=(-xplatform win32-g++ -device-option "CROSS_COMPILE=$target-" "${common_options[@]}")
  toolchain=
else
  # Qt 6 takes its cross compilers from a CMake toolchain file, and finds
  # the host tools through the host Qt's CMake packages.
  host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
  configure_options=(-qt-host-path /usr "${common_options[@]}" -- "-DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir")
  toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
fi
options_digest=$( (printf '%s\n' "${configure_options[@]}"; [ -z "$toolchain" ] || printf '%s\n' "$toolchain") \
  | sha256sum | cut -c 1-8)
if [ "$mode" = options ]; then
  printf '%s\n' "${configure_options[@]}"
  exit 0
fi

version=$(source_version || true)

if [ "$mode" = prefix ]; then
  prefix=$cache/qt-$version-$target-$options_digest
  if [ -z "$version" ] || [ ! -f "$prefix/$stamp" ]; then
    echo "No complete Windows Qt in $cache for Debian's $source_package${version:+ $version}; run $0 first." >&2
    exit 1
  fi
  echo "$prefix"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# Host tools of another version than the source: installed anew (the
# archive's candidate is the source's version).
for package in "${host_tools[@]}"; do
  installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  if [ -n "$installed" ] && [ -n "$version" ] && [ "$installed" != "$version" ]; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ -z "$version" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if [ -z "$version" ]; then
      echo "Debian's source packages are not enabled. Run this script as root once: it adds" >&2
      echo "deb-src to the Types: of Debian's entries in $sources." >&2
    fi
    if [ ${#missing[@]} -gt 0 ]; then
      echo "Missing Debian packages. Run this as root, then try again:" >&2
      echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    fi
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$version" ]; then
    if ! enable_deb_src; then
      echo "Found no Debian entry in $sources to add deb-src to; add a deb-src entry for Debian's archive, then try again." >&2
      exit 1
    fi
  fi
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]}" >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  version=$(source_version || true)
  if [ -z "$version" ]; then
    echo "apt-get source offers no $source_package." >&2
    exit 1
  fi
fi

prefix=$cache/qt-$version-$target-$options_digest
log=$prefix.log
mkdir -p "$cache"
# Two runs at once would build into the same prefix.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quellvantor-qt.XXXXXXXX")
trap 'progress_stop; rm -rf "$work"' EXIT
# Each step starts with the time in the log, which shows where a slow build
# spends it.
step() {
  echo "== $(date -u '+%F %T') $*" >>"$log"
}
failed() {
  echo "$1 failed; the last lines of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

jobs=${JOBS:-$(nproc)}
echo "Building Qt $version for $target with $jobs jobs (log: $log)" >&2
rm -rf "$prefix"
: >"$log"
progress_start "Qt for Windows" "$log"
step "apt-get source $source_package"
(cd "$work" && apt-get source -q "$source_package") >>"$log" 2>&1 || failed "apt-get source"
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n 1)
[ -n "$src" ] || failed "Unpacking the source"

if [ "$major" = 5 ]; then
  # Qt's mkspec calls the compilers by the bare target prefix, which Debian's
  # alternatives may point at the win32-threading ones; their libstdc++ DLL
  # clashes with the posix one our programs load, so pin the posix compilers.
  mkdir "$work/bin"
  for tool in gcc g++ c++ cpp; do
    ln -s "/usr/bin/$target-$tool-posix" "$work/bin/$target-$tool"
  done
  export PATH=$work/bin:$PATH

  # The Schannel backend links -lSecur32 and -lCrypt32, which MinGW spells in
  # lower case (libsecur32.a): a case-sensitive file system finds them only so.
  sed -i 's/"-lSecur32" "-lCrypt32"/"-lsecur32" "-lcrypt32"/' "$src/src/network/ssl/ssl.pri"
  grep -q '"-lsecur32" "-lcrypt32"' "$src/src/network/ssl/ssl.pri" || failed "Lower-casing Schannel's libraries"
  # MAKEFLAGS: configure builds qmake with a plain make, a quarter of the whole
  # build on one core.
  step configure
  (cd "$src" && MAKEFLAGS=-j$jobs ./configure -prefix "$prefix" "${configure_options[@]}") >>"$log" 2>&1 \
    || failed "Configuring Qt"
  if [ "${tls[0]}" != -no-ssl ]; then
    grep -Eq 'Schannel[ .]+yes' "$src/config.summary" || failed "Configuring Qt with Schannel"
  fi
  step "make -j $jobs"
  make -C "$src" -j "$jobs" >>"$log" 2>&1 || failed "Building Qt"
  step "make install"
  make -C "$src" install >>"$log" 2>&1 || failed "Installing Qt"
  if [ "${tls[0]}" = -no-ssl ]; then
    grep -q '^#define QT_FEATURE_ssl -1$' "$prefix/include/QtNetwork/qtnetwork-config.h" \
      || failed "Configuring Qt without TLS"
  fi

  # CMake's AUTOMOC runs these on this machine.
  for tool in qmake moc rcc; do
    "$prefix/bin/$tool" -v >>"$log" 2>&1 || failed "Running $prefix/bin/$tool here"
  done
else
  for package in "${host_tools[@]}"; do
    installed=$(dpkg-query -W -f='${Version}' "$package")
    [ "$installed" = "$version" ] || failed "Host tools $package $installed for source $version"
  done
  printf '%s\n' "$toolchain" >"$work/toolchain.cmake"
  mkdir "$work/build"
  step configure
  (cd "$work/build" && "$src/configure" -prefix "$prefix" "${configure_options[@]}" \
     "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake") >>"$log" 2>&1 || failed "Configuring Qt"
  grep -Eq 'Schannel[ .]+yes' "$work/build/config.summary" || failed "Configuring Qt with Schannel"
  step "cmake --build --parallel $jobs"
  cmake --build "$work/build" --parallel "$jobs" >>"$log" 2>&1 || failed "Building Qt"
  step "cmake --install"
  cmake --install "$work/build" >>"$log" 2>&1 || failed "Installing Qt"
  # CMake's AUTOMOC runs the host's tools; the prefix's packages find them.
  for tool in moc rcc; do
    /usr/lib/qt6/libexec/$tool -v >>"$log" 2>&1 || failed "Running the host's $tool"
  done
  [ -f "$prefix/plugins/tls/qschannelbackend.dll" ] || failed "Building Qt's Schannel backend"
fi
step done
progress_stop
echo "Built Qt $version for $target" >&2
echo "$version" >"$prefix/$stamp"
echo "$prefix"
