#!/usr/bin/env bash
# A Qt 5 (Core, Network, Test) for Windows x86-64, cross-compiled with
# MinGW-w64 from Debian's own qtbase source package, built once into a cache
# outside the clone and reused while Debian's source version stays the same.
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
# Environment: LIC_WINDOWS_QT_CACHE (default ~/.cache/quellvantor) holds the
# builds, one folder per source version and configure line; JOBS (default
# nproc) the jobs of its build; TMPDIR the source build, removed
# afterwards.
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

source_package=qtbase-opensource-src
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
configure_options=(-xplatform win32-g++ -device-option "CROSS_COMPILE=$target-"
  -opensource -confirm-license -release -shared
  -no-gui -no-widgets -no-opengl -no-dbus -no-icu "${tls[@]}"
  -nomake examples -nomake tests -no-feature-sql -no-feature-xml -no-feature-concurrent
  -system-zlib -qt-pcre)
options_digest=$(printf '%s\n' "${configure_options[@]}" | sha256sum | cut -c 1-8)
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
step done
progress_stop
echo "Built Qt $version for $target" >&2
echo "$version" >"$prefix/$stamp"
echo "$prefix"
