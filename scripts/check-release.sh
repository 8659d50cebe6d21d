#!/usr/bin/env bash
# The release check of make test. Builds the release packages twice, in this
# tree (scripts/release.sh, signed with a throwaway gpg key and a throwaway
# code-signing certificate) and in a copy of it in another folder (unsigned),
# and the plug-in without the update check once more, and checks:
#   - both builds give the same bytes, the signatures aside; SHA256SUMS lists
#     every package and SBOM and matches them; SHA256SUMS.asc verifies;
#   - each package's SBOM: well-formed CycloneDX 1.6, every file of the
#     package with hashes that match it, valid SPDX licences and purls
#     (tests/release/check_sbom.py);
#   - the .debs: lintian clean (without MAINTAINER: but for the documented
#     malformed-contact); their files are the documented ones in
#     their places; unpacked with dpkg -x into a fresh tree, the same files as
#     the .tar.gz; the plug-in stripped and linked to its debug file, which
#     lies by build id where gdb finds it and gives a source line, from the
#     .deb's tree and from the .tar.gz's prefix; the plug-in exporting the
#     entry points alone, with its version and server in a string and no
#     build folder; dependencies from dpkg-shlibdeps; the example host,
#     built through find_package against the unpacked tree and the system's
#     Qt, loads it, gets answers and the header's version, and completes an
#     update check against its version server, with the notification of
#     query 9; the packaged quellvantor-lic-check warns about a slip in a
#     version file and asks the build's own address through that server;
#     a crash inside the plug-in under gdb shows its source line from the
#     source archive;
#   - every path the shipped READMEs and reference name is in the package
#     (tests/release/check_doc_paths.py); the CMake package's variables;
#   - the source archive holds the tree's source files;
#   - the .zip (SKIP_WINDOWS=1 leaves it out): its files; every DLL stripped,
#     every DLL one imports either in the zip or Windows' own; the licence,
#     and notices that name each bundled DLL and the Qt source it was built
#     from; the version resource as Windows reads it, under Wine; the debug
#     zip unpacked over it gives gdb a source line, and a crash address of
#     Wine's crash dump one of the plug-in's sources, shown from the source
#     archive; the Qt kit: its files, DLLs the zip's own bytes, tools that
#     run here, pkg-config and qmake relative to it; the example host, built
#     from the zip and the kit alone and installed with
#     QuellvantorLic_RUNTIME_FILES alone, completes a check under Wine; the
#     zip's quellvantor-lic-check does what the Linux one does, under Wine;
#     the
#     detached Authenticode signature attaches to the other build's unsigned
#     DLL and verifies against the throwaway CA;
#   - the build without the update check: -nocheck in every name, and its
#     description, BUILD-INFO, version string, configure line and notices
#     say what it is and carry nothing it does not hold; its CMake package
#     names no server; lintian reports its missing MAINTAINER alone.
# Environment: JOBS, SKIP_WINDOWS, WINDOWS_BUILD_DIR (whose Wine prefix it
# reuses), RELEASE_CHECK_DIR (scratch folder, default build-release-check).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
export LC_ALL=C

scripts/deps.sh dpkg-dev file zip unzip lintian python3 gdb gnupg osslsigncode openssl \
  node-spdx-license-ids node-spdx-exceptions
check=${RELEASE_CHECK_DIR:-build-release-check}
rm -rf "$check"
mkdir -p "$check"
check=$(cd "$check" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

passed=0
failed=0
. tests/release/verify.sh
same_lines() { diff <(printf '%s\n' "$1") <(printf '%s\n' "$2"); }
no_build_folder() {
  # Any file of the given ones that names either build's tree.
  ! grep -a -l -F -e "$tree" -e "$check" "$@"
}
# gdb_line <file> [gdb options...]: the source line of licPlugin_init.
gdb_line() {
  local file=$1
  shift
  gdb -nx -batch "$@" -ex "info line licPlugin_init" "$file" 2>&1 | tee /dev/stderr \
    | grep -E '^Line [0-9]+ of "[^"]*plugin/exports\.cpp"'
}

# Throwaway keys: a gpg key for SHA256SUMS.asc, and a CA with a code-signing
# certificate for the Authenticode signature. Nothing leaves $check.
keys=$check/keys
mkdir -p "$keys/gnupg"
chmod 700 "$keys/gnupg"
export GNUPGHOME=$keys/gnupg
trap 'gpgconf --kill all 2>/dev/null || true' EXIT
gpg --batch --quiet --passphrase '' --quick-gen-key "Release check <release-check@example.invalid>" \
  ed25519 sign 1d 2>/dev/null
(
  cd "$keys"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Release check CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout code.key -out code.csr -subj "/CN=Release check code signing" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >code.ext
  openssl x509 -req -in code.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile code.ext \
    -out code.pem 2>/dev/null
  openssl pkcs12 -export -inkey code.key -in code.pem -certfile ca.pem -passout pass:check -out code.p12
)
maintainer="Quellvantor Robotics <packages@quellvantor-robotics.example>"

echo "Release packages, in this tree and in $check/copy:"
MAINTAINER=$maintainer SIGN_KEY=release-check@example.invalid AUTHENTICODE_P12=$keys/code.p12 \
  AUTHENTICODE_PASS=check RELEASE_DIR=$check/a scripts/release.sh
# The tracked files and the new ones not ignored: the commit, with whatever
# is not committed yet, as a clone of it would hold it.
mkdir "$check/copy"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$check/copy"
(cd "$check/copy" && MAINTAINER=$maintainer RELEASE_DIR=$check/b scripts/release.sh >"$check/copy.log" 2>&1) \
  || { cat "$check/copy.log"; exit 1; }
# Without the update check: a third build, the plug-in alone as always, and
# not signed.
LIC_UPDATE_CHECK=OFF RELEASE_DIR=$check/nocheck scripts/release.sh >"$check/nocheck.log" 2>&1 \
  || { cat "$check/nocheck.log"; exit 1; }

cache=build-release/CMakeCache.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
address=$(sed -n 's/^WEBSITE_ADDRESS:STRING=//p' "$cache")
maker=$(sed -n 's/^MAKER_NAME:STRING=//p' "$cache")
scheme=$(sed -n 's/^LIC_UPDATE_HTTPS:BOOL=\(ON\|TRUE\|YES\|Y\|1\)$/https/Ip' "$cache" | grep . || echo http)
ident="quellvantorLic $version asks $scheme://$address/lastQuellvantorVersion.txt"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
deb=quellvantor-lic_${version}_$arch.deb
dbgsym=quellvantor-lic-dbgsym_${version}_$arch.deb
tgz=quellvantor-lic-$version-linux-$(uname -m)
zip=quellvantor-lic-$version-win64
# What the example host prints, on either system.
host_answers="lic: 1
header version: $version
simStart: 1
licPlugin_init: 1
product name: Quellvantor Campus
kind of robot.ttt: 1
about title: About Quellvantor Campus
about names the server: $address"
# ... and the update check against version_server.py, through --proxy.
newer_text="A new Quellvantor version is available for download: Quellvantor V4.1.0

Main changes in that version:
Faster dynamics
New scene browser

Please visit $address to download the last Quellvantor version."
host_session="$host_answers
Checking for an updated Quellvantor version...
$newer_text
update notification (query 9):
$newer_text"
src_name=quellvantor-lic-$version
source_archive=quellvantor-lic-$version-source.tar.gz

echo "Reproducible, with checksums and signatures:"
# The signatures are the signed build's alone: neither reproducible nor
# needed to compare the bytes.
unsigned_files() { (cd "$1" && ls | grep -v -e '\.asc$' -e '\.sig$'); }
identical_packages() {
  local f differ=0
  same_lines "$(unsigned_files "$check/a")" "$(unsigned_files "$check/b")" || return 1
  for f in $(unsigned_files "$check/a"); do
    cmp "$check/a/$f" "$check/b/$f" || differ=1
  done
  return $differ
}
verify "two builds in two folders give the same $(unsigned_files "$check/a" | wc -l) files, byte for byte" identical_packages
sums_cover() {
  (cd "$check/a" && sha256sum --strict -c SHA256SUMS) &&
    same_lines "$(unsigned_files "$check/a" | grep -vx SHA256SUMS)" "$(awk '{ print $2 }' "$check/a/SHA256SUMS" | sort)"
}
verify "SHA256SUMS matches every package and SBOM, and lists nothing else" sums_cover
verify "SHA256SUMS.asc is a good signature of SHA256SUMS by the release key" \
  gpg --batch --verify "$check/a/SHA256SUMS.asc" "$check/a/SHA256SUMS"

echo "The SBOMs:"
unpacked=$check/unpacked
unpack() {
  local package=$1 into=$unpacked/$1
  mkdir -p "$into"
  case "$package" in
    *.deb) dpkg-deb -x "$check/a/$package" "$into" ;;
    *.tar.gz) tar -xzf "$check/a/$package" -C "$into" ;;
    *.zip) unzip -q "$check/a/$package" -d "$into" ;;
  esac
  # An archive holds one folder, whose files the SBOM lists.
  case "$package" in
    *.deb) echo "$into" ;;
    *) echo "$into"/* ;;
  esac
}
for package in $(cd "$check/a" && ls | grep -E '\.(deb|tar\.gz|zip)$'); do
  root=$(unpack "$package")
  verify "$package.cdx.json: CycloneDX 1.6, every file with matching hashes, valid SPDX licences" \
    python3 tests/release/check_sbom.py "$check/a/$package.cdx.json" "$check/a/$package" "$root"
done

echo "The .debs:"
# lintian_only <tag allowed or none> <.deb...>: lintian names no other tag.
lintian_only() {
  local allowed=$1 tags
  shift
  tags=$(lintian "$@" 2>/dev/null | grep -E '^[A-Z]: ' || true)
  echo "$tags"
  ! grep -vE "^[A-Z]: [^ ]+: $allowed( |\$)" <<<"$tags" | grep -q .
}
verify "lintian reports nothing (MAINTAINER given)" lintian_only none "$check/a/$deb" "$check/a/$dbgsym"
deb_files="./usr/include/quellvantor_lic.h
./usr/include/quellvantor_lic_version.h
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicConfig.cmake
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicConfigVersion.cmake
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicDebugFiles.cmake
./usr/lib/$multiarch/cmake/QuellvantorLic/QuellvantorLicTargets.cmake
./usr/lib/$multiarch/quellvantor/libquellvantorLic.so
./usr/bin/quellvantor-lic-check
./usr/share/man/man1/quellvantor-lic-check.1.gz
./usr/share/doc/quellvantor-lic/BUILD-INFO
./usr/share/doc/quellvantor-lic/CHANGELOG.md
./usr/share/doc/quellvantor-lic/README.md
./usr/share/doc/quellvantor-lic/THIRD-PARTY-NOTICES
./usr/share/doc/quellvantor-lic/changelog.gz
./usr/share/doc/quellvantor-lic/copyright
$(cd examples && ls host | sed 's,^,./usr/share/doc/quellvantor-lic/examples/host/,')
./usr/share/doc/quellvantor-lic/host-reference.md
./usr/share/quellvantor-lic/host-names.txt"
deb_listing() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort; }
verify "holds the plug-in, header, names list, CMake package, README, example host, documents and the checker with its manual page, nothing else" \
  same_lines "$(sort <<<"$deb_files")" "$(deb_listing "$check/a/$deb")"
# Where gdb finds a binary's debug file by its build id.
build_id_file() { readelf -n "$1" | sed -n 's/.*Build ID: \(..\)\(.*\)/\1\/\2.debug/p'; }
verify "the -dbgsym package holds the debug files of the plug-in and the checker by build id, its licence, notices and changelog" \
  same_lines "$(printf './usr/lib/debug/.build-id/%s\n' "$(build_id_file build-release/plugin/libquellvantorLic.so)" \
    "$(build_id_file build-release/tools/quellvantor-lic-check)" | sort)
./usr/share/doc/quellvantor-lic-dbgsym/THIRD-PARTY-NOTICES
./usr/share/doc/quellvantor-lic-dbgsym/changelog.gz
./usr/share/doc/quellvantor-lic-dbgsym/copyright" "$(deb_listing "$check/a/$dbgsym")"
verify "its description names the server" sh -c "dpkg-deb -f '$check/a/$deb' Description | grep -F '$scheme://$address/'"
verify "its Homepage has the scheme the build asks" \
  same_lines "Homepage: $scheme://$address/" "$(dpkg-deb -f "$check/a/$deb" Homepage | sed 's/^/Homepage: /')"
verify "depends on the system's Qt Core and Network (dpkg-shlibdeps)" \
  sh -c "dpkg-deb -f '$check/a/$deb' Depends | grep -E 'libqt5core5a.*libqt5network5'"
verify "the -dbgsym package depends on exactly its plug-in's version" \
  same_lines "quellvantor-lic (= $version)" "$(dpkg-deb -f "$check/a/$dbgsym" Depends)"

root=$check/deb-root
dpkg -x "$check/a/$deb" "$root"
dpkg -x "$check/a/$dbgsym" "$root"
mkdir "$check/tgz"
tar -xzf "$check/a/$tgz.tar.gz" -C "$check/tgz"
prefix=$check/tgz/$tgz
verify "the .tar.gz holds the files of both .debs under $tgz/" diff -r "$root/usr" "$prefix"
plugin=$root/usr/lib/$multiarch/quellvantor/libquellvantorLic.so
# The plug-in's, beside the checker's.
debug=$root/usr/lib/debug/.build-id/$(build_id_file "$plugin")
verify "the header is the repository's" cmp "$root/usr/include/quellvantor_lic.h" plugin/include/quellvantor_lic.h
verify "the version header names the package's version" \
  same_lines "#define LIC_VERSION_MAJOR ${version%%.*}
#define LIC_VERSION_MINOR $(cut -d. -f2 <<<"$version")
#define LIC_VERSION_PATCH ${version##*.}
#define LIC_VERSION_STRING \"$version\"" "$(grep '^#define' "$root/usr/include/quellvantor_lic_version.h")"
verify "the header starts with its SPDX licence line" \
  same_lines "/* SPDX-License-Identifier: MIT */" "$(head -n 1 "$root/usr/include/quellvantor_lic.h")"
verify "the plug-in is stripped" sh -c "! readelf -S '$plugin' | grep -E '\.symtab|\.debug_'"
verify "its debug file holds the debug information" sh -c "readelf -S '$debug' | grep -F .debug_info"
debuglink_matches() {
  local link crc
  link=$(readelf --debug-dump=links "$plugin" 2>/dev/null)
  # gzip's trailer is the CRC-32 that a debug link records, little-endian.
  crc=$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | awk '{ print $4 $3 $2 $1 }' | sed 's/^0*//')
  echo "$link"
  grep -F "Separate debug info file: ${debug##*/}" <<<"$link" && grep -i "CRC value: 0x$crc\$" <<<"$link"
}
verify "its debug link names the debug file with its checksum" debuglink_matches
verify "gdb finds a source line for licPlugin_init through the .debs' debug package" \
  gdb_line "$plugin" -iex "set debug-file-directory $root/usr/lib/debug"
verify "gdb finds one from the .tar.gz's prefix, by build id, wherever it is unpacked" \
  gdb_line "$prefix/lib/$multiarch/quellvantor/libquellvantorLic.so" -iex "set debug-file-directory $prefix/lib/debug"
verify "it exports exactly the entry points" \
  tests/frame/exported_symbols.sh "$plugin" tests/frame/exported_symbols.txt nm -D --defined-only
# Qt's TLS names, mangled: a host's Qt built without TLS loads a plug-in
# that imports none.
tls_names='QSsl|QNetworkReply9encrypted'
if [ "$scheme" = https ]; then tls_parts=present; else tls_parts=absent; fi
verify "it imports Qt's TLS names only if it asks over HTTPS ($scheme: $tls_parts)" \
  tests/frame/library_parts.sh "$plugin" "$tls_parts" "$tls_names" nm -D --undefined-only
verify "strings finds its version and server" sh -c "strings -a '$plugin' | grep -Fx '$ident'"
verify "BUILD-INFO names the server" grep -Fx "Update server: $scheme://$address/lastQuellvantorVersion.txt" \
  "$root/usr/share/doc/quellvantor-lic/BUILD-INFO"
objcopy --decompress-debug-sections "$debug" "$check/plain.debug"
verify "no build folder in the installed files or the debug information" \
  no_build_folder -r "$root" "$check/plain.debug"

# version_server <port> <version_server.py>: starts the example's server on
# 127.0.0.1:<port> (stopped with stop_version_server), waits until it listens.
version_server() {
  python3 "$2" --port "$1" 2>"$check/version-server-$1.log" &
  version_server_pid=$!
  local tries=0
  until grep -q "serving" "$check/version-server-$1.log"; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || { cat "$check/version-server-$1.log"; return 1; }
    sleep 0.1
  done
}
stop_version_server() {
  [ -z "${version_server_pid:-}" ] || kill "$version_server_pid" 2>/dev/null || true
  wait "${version_server_pid:-}" 2>/dev/null || true
  version_server_pid=
}

run_linux_host() {
  cmake -S "$root/usr/share/doc/quellvantor-lic/examples/host" -B "$check/host-linux" \
    -DCMAKE_PREFIX_PATH="$root/usr" >"$check/host-linux.log"
  grep -F "QuellvantorLic $version: $plugin" "$check/host-linux.log"
  cmake --build "$check/host-linux" -j "${JOBS:-4}" -- --no-print-directory >>"$check/host-linux.log"
  mkdir "$check/run-linux"
  cp "$check/host-linux/quellvantor.dll" "$check/run-linux/"
  # As the package's README says: its server, reached as the host's proxy;
  # the user's state file in a folder of this run's own.
  version_server 29461 "$root/usr/share/doc/quellvantor-lic/examples/host/version_server.py" || return 1
  local answers status=0
  answers=$(cd "$check/run-linux" && XDG_DATA_HOME=$check/run-linux/data \
    "$check/host-linux/release_host" --proxy 127.0.0.1:29461) || status=$?
  stop_version_server
  cat "$check/version-server-29461.log"
  same_lines "$host_session" "$answers" && [ "$status" -eq 0 ] &&
    grep -F "GET http://$address/lastQuellvantorVersion.txt?a=" "$check/version-server-29461.log"
}
verify "the example host, built through find_package against the unpacked .deb alone, gets its answers and completes an update check against its version server, query 9 handing over the notification" \
  run_linux_host

# The packaged checker: a version file with the slip of a version written
# 4.1.0, then (over plain HTTP) the build's own address asked through the
# example's version server, as a proxy from the environment.
printf 'last: 4.1.0 rev2\nchange Faster dynamics\n' >"$check/slip.txt"
slip_warning='  line 1: the version "4.1.0" is no number, so the line gives no version: version 4.1.0 is written 40100 (major x 10000 + minor x 100 + patch).'
checker_request="Asked $scheme://$address/lastQuellvantorVersion.txt?a=0&b=1&c=40000&d=5&e=0&f=0&g=0&h=00000000000000000000000000000000&info=anonymizedData"
checker_newer="  | A new Quellvantor version is available for download: Quellvantor V4.1.0"
# checker_says <expected status> <line>... reads the checker's output and
# status from $checker_out and $checker_status.
checker_says() {
  local expected=$1 line
  shift
  echo "$checker_out"
  [ "$checker_status" -eq "$expected" ] || { echo "exit status $checker_status, not $expected"; return 1; }
  for line in "$@"; do
    grep -Fxq -- "$line" <<<"$checker_out" || { echo "no line: $line"; return 1; }
  done
}
run_linux_checker() {
  local checker=$root/usr/bin/quellvantor-lic-check
  checker_status=0
  checker_out=$("$checker" "$check/slip.txt") || checker_status=$?
  checker_says 1 "$slip_warning" "It publishes no version." || return 1
  [ "$scheme" = http ] || return 0
  version_server 29461 "$root/usr/share/doc/quellvantor-lic/examples/host/version_server.py" || return 1
  checker_status=0
  checker_out=$(http_proxy=http://127.0.0.1:29461 no_proxy= "$checker" --host 4.0.0:5) || checker_status=$?
  stop_version_server
  checker_says 0 "$checker_request" "$checker_newer" "No warnings."
}
verify "the .deb's quellvantor-lic-check warns about a version written 4.1.0 and asks the build's own address ($scheme), through a proxy" \
  run_linux_checker

# The source archive, unpacked where gdb is told the sources are.
sources=$check/sources
mkdir -p "$sources"
tar -xzf "$check/a/$source_archive" -C "$sources"
source_files_match() {
  same_lines "$(git ls-files --cached --others --exclude-standard | while read -r f; do [ ! -e "$f" ] || echo "$f"; done | sort)" \
    "$(tar -tzf "$check/a/$source_archive" | sed "s,^$src_name/,," | sort)"
}
verify "the source archive holds the tree's source files, under $src_name/" source_files_match

# shows_source <frame> <binary> [gdb options...]: for a frame's place in
# the plug-in's sources as the debug information names it
# ("/usr/src/<source>/<file>:<line>"), gdb with set substitute-path prints
# that line of the source archive as the source holds it.
shows_source() {
  local frame=$1 binary=$2 file line text out
  shift 2
  [ -n "$frame" ] || { echo "no frame with a line of the plug-in's own sources"; return 1; }
  file=$(sed -E "s,^ ?(at )?/usr/src/$src_name/([^:]+):([0-9]+).*,\2," <<<"$frame")
  line=$(sed -E "s,^.*:([0-9]+).*$,\1," <<<"$frame")
  out=$(gdb -nx -batch "$@" -iex "set substitute-path /usr/src/$src_name $sources/$src_name" \
    -ex "list $file:$line,$line" "$binary" 2>&1)
  echo "$out"
  text=$(sed -n "${line}p" "$sources/$src_name/$file")
  [ -n "$text" ] && grep -qxF "$line	$text" <<<"$out" && ! grep -q "No such file" <<<"$out"
}
gcc -O2 -Wall -o "$check/crash_host" tests/release/crash_host.c -ldl
linux_crash_shows_source() {
  local out
  out=$(gdb -nx -batch -iex "set debug-file-directory $root/usr/lib/debug" -ex run -ex bt \
    --args "$check/crash_host" "$plugin" 2>&1)
  echo "$out"
  # The innermost frame in the plug-in's own sources.
  shows_source "$(grep -oE " at /usr/src/$src_name/[^:]+:[0-9]+$" <<<"$out" | head -n 1)" "$plugin" \
    -iex "set debug-file-directory $root/usr/lib/debug"
}
verify "a crash inside the plug-in: gdb names its frame's source line and, with set substitute-path, shows it from the source archive" \
  linux_crash_shows_source

# package_variables <prefix>: what find_package(QuellvantorLic) gives a host.
package_variables() {
  rm -rf "$check/variables"
  cmake -S tests/release/package_variables -B "$check/variables" -DCMAKE_PREFIX_PATH="$1" \
    -DCMAKE_LIBRARY_ARCHITECTURE="$multiarch" 2>&1 \
    | sed -n 's/^-- QuellvantorLic_//p'
}
linux_variables() {
  local values
  values=$(package_variables "$root/usr")
  echo "$values"
  grep -Fx "WEBSITE_ADDRESS=$address" <<<"$values" && grep -Fx "UPDATE_CHECK=ON" <<<"$values" &&
    grep -Fx "PINNED_CA_SUBJECTS=" <<<"$values" &&
    grep -Fx "DEBUG_FILES=$root/usr/lib/debug/.build-id/$(build_id_file "$plugin");$root/usr/lib/debug/.build-id/$(build_id_file "$root/usr/bin/quellvantor-lic-check")" <<<"$values"
}
verify "the CMake package names the server, no pinned CA, and the debug files the -dbgsym package installed" linux_variables

echo "The documents' paths:"
verify "every path the .deb's README and reference name is in the .debs" \
  python3 tests/release/check_doc_paths.py "$root/usr" "$root/usr/share/doc/quellvantor-lic/README.md" \
  "$root/usr/share/doc/quellvantor-lic/host-reference.md"
verify "every path the .tar.gz's README and reference name is in the .tar.gz" \
  python3 tests/release/check_doc_paths.py "$prefix" "$prefix/share/doc/quellvantor-lic/README.md" \
  "$prefix/share/doc/quellvantor-lic/host-reference.md"
verify "the README is the host developers', not the source tree's" \
  sh -c "grep -Fx '# Quellvantor identity-and-update plug-in $version, for host developers' '$root/usr/share/doc/quellvantor-lic/README.md' && ! grep -F 'make demo' '$root/usr/share/doc/quellvantor-lic/README.md'"

nocheck=$check/nocheck
nocheck_deb=quellvantor-lic-nocheck_${version}_$arch.deb
nocheck_zip=quellvantor-lic-nocheck-$version-win64
nocheck_packages="$nocheck_deb
quellvantor-lic-nocheck-dbgsym_${version}_$arch.deb
quellvantor-lic-nocheck-$version-linux-$(uname -m).tar.gz
quellvantor-lic-nocheck-$version-source.tar.gz"
[ "${SKIP_WINDOWS:-0}" = 1 ] || nocheck_packages+="
$nocheck_zip.zip
$nocheck_zip-debug.zip"
nocheck_root=$check/nocheck-root
dpkg -x "$nocheck/$nocheck_deb" "$nocheck_root"
dpkg -x "$nocheck/quellvantor-lic-nocheck-dbgsym_${version}_$arch.deb" "$nocheck_root"
nocheck_plugin=$nocheck_root/usr/lib/$multiarch/quellvantor/libquellvantorLic.so
nocheck_doc=$nocheck_root/usr/share/doc/quellvantor-lic-nocheck
echo "Without the update check:"
verify "every package's name says -nocheck" \
  same_lines "$(sort <<<"$nocheck_packages")" "$(cd "$nocheck" && ls | grep -E '\.(deb|tar\.gz|zip)$' | sort)"
verify "the configure line says it has no update check" \
  grep -Fx -- "-- quellvantorLic $version, no update check; maker: $maker" "$check/nocheck.log"
nocheck_description() {
  local fields
  fields=$(dpkg-deb -f "$nocheck/$nocheck_deb" Package Description Conflicts Maintainer)
  echo "$fields"
  grep -Fx "Package: quellvantor-lic-nocheck" <<<"$fields" &&
    grep -F "Description: identity plug-in for the Quellvantor host, no update check" <<<"$fields" &&
    grep -Fx "Conflicts: quellvantor-lic" <<<"$fields" &&
    ! grep -F "lastQuellvantorVersion.txt" <<<"$fields" &&
    # Without MAINTAINER: the maker's name alone, no address made up.
    grep -Fx "Maintainer: $maker" <<<"$fields"
}
verify "its .deb has its own name and description, names no server and conflicts with the checking one" \
  nocheck_description
verify "BUILD-INFO says it has no update check" \
  same_lines "quellvantorLic $version, no update check
Update server: none, no update check (the plug-in never contacts a server)" "$(head -n 2 "$nocheck_doc/BUILD-INFO")"
verify "strings finds the version string saying so, and no server" \
  sh -c "strings -a '$nocheck_plugin' | grep -Fx 'quellvantorLic $version, no update check' && ! strings -a '$nocheck_plugin' | grep -F 'lastQuellvantorVersion.txt'"
verify "lintian reports nothing but the documented malformed-contact (no MAINTAINER)" \
  lintian_only malformed-contact "$nocheck/$nocheck_deb" "$nocheck/quellvantor-lic-nocheck-dbgsym_${version}_$arch.deb"
nocheck_variables() {
  local values
  values=$(package_variables "$nocheck_root/usr")
  echo "$values"
  grep -Fx "WEBSITE_ADDRESS=" <<<"$values" && grep -Fx "UPDATE_CHECK=OFF" <<<"$values"
}
verify "its CMake package names no server" nocheck_variables
verify "every path its README and reference name is in its .deb" \
  python3 tests/release/check_doc_paths.py "$nocheck_root/usr" "$nocheck_doc/README.md" "$nocheck_doc/host-reference.md"
verify "it carries no checker of the version file, nor its manual page" \
  sh -c "! dpkg-deb -c '$nocheck/$nocheck_deb' | grep -F quellvantor-lic-check"
verify "its notices carry no section of what it does not hold" \
  sh -c "grep -F 'It holds no software of others: no section applies.' '$nocheck_doc/THIRD-PARTY-NOTICES' && ! grep -E '^[0-9]+\. |Qt5Core\.dll|Boost' '$nocheck_doc/THIRD-PARTY-NOTICES'"

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
  echo "The .zips:"
  bundle=$check/win/$zip
  unzip -q "$check/a/$zip.zip" -d "$check/win"
  dlls="Qt5Core.dll
Qt5Network.dll
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
quellvantorLic.dll
zlib1.dll"
  zip_files="BUILD-INFO
CHANGELOG.md
LICENSE
README.md
THIRD-PARTY-NOTICES
cmake/QuellvantorLicConfig.cmake
cmake/QuellvantorLicConfigVersion.cmake
cmake/QuellvantorLicDebugFiles.cmake
cmake/QuellvantorLicTargets.cmake
$(cd examples && ls host | sed 's,^,examples/host/,')
host-names.txt
host-reference.md
include/quellvantor_lic.h
include/quellvantor_lic_version.h
quellvantor-lic-check.exe
$dlls"
  verify "holds the DLL and the DLLs it needs, headers, names list, CMake package, README, example host, licence, notices and the checker" \
    same_lines "$(sort <<<"$zip_files")" "$(cd "$bundle" && find . -type f | sed 's,^\./,,' | sort)"
  verify "its comment names the server" sh -c "unzip -z '$check/a/$zip.zip' | grep -Fx 'Update server: $scheme://$address/lastQuellvantorVersion.txt'"
  objdump=x86_64-w64-mingw32-objdump
  stripped() {
    local dll
    for dll in $dlls quellvantor-lic-check.exe; do
      if $objdump -h "$bundle/$dll" | grep -F .debug_ || [ -n "$($objdump -t "$bundle/$dll" | grep -E '^\[ *[0-9]+\]')" ]; then
        echo "$dll is not stripped"
        return 1
      fi
    done
  }
  verify "every DLL and the checker are stripped" stripped
  wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  imports_present() {
    local dll import missing=0
    for dll in $dlls quellvantor-lic-check.exe; do
      for import in $($objdump -p "$bundle/$dll" | awk '/DLL Name:/ { print $3 }'); do
        if ! grep -qixF "$import" <<<"$dlls" && [ ! -e "$wine_dlls/${import,,}" ]; then
          echo "$dll imports $import, which is neither in the zip nor Windows' own"
          missing=1
        fi
      done
    done
    return $missing
  }
  verify "every DLL one of them or the checker imports is in the zip or Windows' own" imports_present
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
  verify "the DLL imports Qt's TLS names only if it asks over HTTPS ($scheme: $tls_parts)" \
    tests/frame/library_parts.sh "$bundle/quellvantorLic.dll" "$tls_parts" "$tls_names" $objdump -p
  verify "strings finds the DLL's version and server" sh -c "strings -a '$bundle/quellvantorLic.dll' | grep -Fx '$ident'"
  verify "no build folder in the zip's files" no_build_folder -r "$bundle"

  debug_bundle=$check/win-debug/$zip
  mkdir -p "$check/win-debug"
  cp -r "$bundle" "$check/win-debug/"
  unzip -q -o "$check/a/$zip-debug.zip" -d "$check/win-debug"
  verify "the debug zip holds a debug file for each DLL with debug information and the checker, its licence and notices" \
    same_lines "LICENSE
THIRD-PARTY-NOTICES
libgcc_s_seh-1.dll.debug
libstdc++-6.dll.debug
libwinpthread-1.dll.debug
quellvantor-lic-check.exe.debug
quellvantorLic.dll.debug" "$(unzip -Z1 "$check/a/$zip-debug.zip" | sed 's,^[^/]*/,,' | sort)"
  verify "unpacked over the zip, it gives gdb a source line for licPlugin_init" \
    gdb_line "$debug_bundle/quellvantorLic.dll"

  verify "every path the zip's README and reference name is in the zip" \
    python3 tests/release/check_doc_paths.py "$bundle" "$bundle/README.md" "$bundle/host-reference.md"
  windows_variables() {
    local values
    values=$(package_variables "$bundle")
    echo "$values"
    grep -Fx "WEBSITE_ADDRESS=$address" <<<"$values" && grep -Fx "DEBUG_FILES=" <<<"$values" || return 1
    values=$(package_variables "$debug_bundle")
    echo "$values"
    grep -Fx "DEBUG_FILES=$(for f in quellvantorLic.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll quellvantor-lic-check.exe; do printf '%s;' "$debug_bundle/$f.debug"; done | sed 's/;$//')" <<<"$values"
  }
  verify "the CMake package lists no debug file until the debug zip is unpacked over the zip, then each" windows_variables

  wine_prefix=${WINDOWS_BUILD_DIR:-build-windows}/wine
  [ -d "$wine_prefix" ] || wine_prefix=$check/wine
  wine_prefix=$(mkdir -p "$wine_prefix" && cd "$wine_prefix" && pwd)
  wine() {
    WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@" </dev/null
  }
  x86_64-w64-mingw32-gcc-posix -O2 -Wall -o "$check/file_version.exe" tests/release/file_version.c -lversion
  version_resource() {
    local fields
    fields=$(cd "$1" && wine "$check/file_version.exe" quellvantorLic.dll | tr -d '\r')
    same_lines "FILEVERSION: $version.0
PRODUCTVERSION: $version.0
CompanyName: $maker
FileDescription: $2
FileVersion: $version
ProductVersion: $version
OriginalFilename: quellvantorLic.dll
LegalCopyright: Copyright (c) 2026 Quellvantor Robotics. MIT License.
Comments: $3" "$fields"
  }
  verify "Windows reads the version, maker and server from the version resource (Wine)" \
    version_resource "$bundle" "Quellvantor identity and update plug-in" \
    "Asks $scheme://$address/lastQuellvantorVersion.txt for updates."

  # The zip's checker, as the .deb's: the file, then (over plain HTTP) the
  # example's version server at an address of its own.
  run_windows_checker() {
    checker_status=0
    checker_out=$(cd "$bundle" && wine quellvantor-lic-check.exe "Z:$check/slip.txt" | tr -d '\r') || checker_status=$?
    checker_says 1 "$slip_warning" "It publishes no version." || return 1
    [ "$scheme" = http ] || return 0
    version_server 29462 "$bundle/examples/host/version_server.py" || return 1
    checker_status=0
    checker_out=$(cd "$bundle" && wine quellvantor-lic-check.exe --host 4.0.0:5 http://127.0.0.1:29462 | tr -d '\r') \
      || checker_status=$?
    stop_version_server
    checker_says 0 "Asked http://127.0.0.1:29462/lastQuellvantorVersion.txt?a=0&b=1&c=40000&d=5&e=0&f=0&g=0&h=00000000000000000000000000000000&info=anonymizedData" \
      "$checker_newer" "No warnings."
  }
  verify "the zip's quellvantor-lic-check.exe warns about the same slip and asks a version server ($scheme), under Wine" \
    run_windows_checker

  echo "The Qt kit:"
  qt_version=$(sed -n 's/^Against: Qt \([0-9.]*\),.*/\1/p' "$bundle/BUILD-INFO")
  kit=quellvantor-lic-$version-win64-qt-$qt_version-sdk
  kit_root=$check/kit/$kit
  verify "the release has a Qt kit for the zip's Qt ($qt_version), named for it" test -f "$check/a/$kit.zip"
  mkdir -p "$check/kit"
  unzip -q "$check/a/$kit.zip" -d "$check/kit"
  kit_holds() {
    local f missing=0
    for f in README.md BUILD-INFO THIRD-PARTY-NOTICES bin/moc bin/rcc bin/qmake bin/Qt5Core.dll bin/Qt5Network.dll \
      include/QtCore/QObject include/QtNetwork/QNetworkAccessManager lib/libQt5Core.a lib/libQt5Network.a \
      lib/libqtmain.a lib/cmake/Qt5/Qt5Config.cmake lib/cmake/Qt5Core/Qt5CoreConfig.cmake \
      lib/cmake/Qt5Network/Qt5NetworkConfig.cmake lib/pkgconfig/Qt5Core.pc mkspecs/win32-g++/qmake.conf \
      mkspecs/qconfig.pri; do
      [ -e "$kit_root/$f" ] || { echo "no $f"; missing=1; }
    done
    # Nothing of what the zip's DLLs are not: no Qt Test, no Qt build's own.
    ! find "$kit_root" -name 'Qt5Test*' -o -name 'QtTest' -o -name '*Bootstrap*' -o -name 'qt_lib_testlib*' \
      -o -iname '*zlib*' | grep . &&
      [ "$missing" -eq 0 ]
  }
  verify "it holds the headers, import libraries, CMake packages, pkg-config files, mkspecs and tools of Qt Core and Network, and no other module" kit_holds
  kit_dlls_same() { cmp "$kit_root/bin/Qt5Core.dll" "$bundle/Qt5Core.dll" && cmp "$kit_root/bin/Qt5Network.dll" "$bundle/Qt5Network.dll"; }
  verify "its Qt5Core.dll and Qt5Network.dll are the zip's, byte for byte" kit_dlls_same
  kit_source() {
    grep -F "qtbase-opensource-src $qt_source" "$kit_root/BUILD-INFO" &&
      same_lines "Configure: ./configure -prefix <prefix> $(scripts/windows-qt.sh --configure-options | tr '\n' ' ' | sed 's/ $//')" \
        "$(grep '^Configure: ' "$kit_root/BUILD-INFO")" &&
      grep -F "qtbase-opensource-src $qt_source" "$kit_root/THIRD-PARTY-NOTICES" &&
      grep -F "GPL-3.0-only WITH Qt-GPL-exception-1.0" "$kit_root/THIRD-PARTY-NOTICES" &&
      grep -F "GNU LESSER GENERAL PUBLIC LICENSE" "$kit_root/THIRD-PARTY-NOTICES"
  }
  verify "its BUILD-INFO and notices name Debian's source version, the configure line and the licences" kit_source
  kit_sbom_licence() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["metadata"]["component"]["licenses"][0]["expression"])' \
      "$check/a/$kit.zip.cdx.json" | grep -Fx "LGPL-3.0-only AND GPL-3.0-only WITH Qt-GPL-exception-1.0 AND BSD-3-Clause"
  }
  verify "its SBOM gives the kit as a whole Qt's licences, not the plug-in's" kit_sbom_licence
  kit_tools_run() {
    "$kit_root/bin/moc" -v && "$kit_root/bin/rcc" -v &&
      same_lines "$kit_root" "$("$kit_root/bin/qmake" -query QT_INSTALL_PREFIX)" &&
      same_lines "$kit_root/include" "$(PKG_CONFIG_LIBDIR=$kit_root/lib/pkgconfig pkg-config --variable=includedir Qt5Core | xargs realpath)"
  }
  verify "its tools run here, and qmake and pkg-config name the kit where it is unpacked" kit_tools_run
  verify "every path its README names is in the kit" python3 tests/release/check_doc_paths.py "$kit_root" "$kit_root/README.md"

  run_windows_host() {
    # As a host developer with the release alone: the zip and the Qt kit.
    cmake -S "$bundle/examples/host" -B "$check/host-windows" -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
      -DCMAKE_PREFIX_PATH="$bundle;$kit_root" >"$check/host-windows.log"
    grep -F "QuellvantorLic $version: $bundle/quellvantorLic.dll" "$check/host-windows.log"
    grep -Fx "Qt5Core_DIR:PATH=$kit_root/lib/cmake/Qt5Core" "$check/host-windows/CMakeCache.txt"
    cmake --build "$check/host-windows" -j "${JOBS:-4}" -- --no-print-directory >>"$check/host-windows.log"
    cmake --install "$check/host-windows" --prefix "$check/install-windows" >>"$check/host-windows.log"
    # The program's folder holds the host's two files and the runtime files
    # alone: nothing copied by hand.
    same_lines "$(sort <<<"quellvantor.dll
release_host.exe
$dlls")" "$(ls "$check/install-windows/bin")" || return 1
    # A state file of an earlier run in the Wine prefix's user folder would
    # make the check not due.
    rm -f "$wine_prefix"/drive_c/users/*/AppData/Local/Quellvantor/updtChck.dat
    version_server 29462 "$bundle/examples/host/version_server.py" || return 1
    local answers status=0
    answers=$(cd "$check/install-windows/bin" && wine release_host.exe --proxy 127.0.0.1:29462 | tr -d '\r') || status=$?
    stop_version_server
    cat "$check/version-server-29462.log"
    same_lines "$host_session" "$answers" && [ "$status" -eq 0 ]
  }
  verify "the example host, built from the zip and the Qt kit alone and installed with QuellvantorLic_RUNTIME_FILES alone, completes an update check under Wine" \
    run_windows_host

  windows_crash_shows_source() {
    local out offset base address chain
    x86_64-w64-mingw32-gcc-posix -O2 -Wall -o "$debug_bundle/crash_host.exe" tests/release/crash_host.c
    out=$(cd "$debug_bundle" && wine crash_host.exe quellvantorLic.dll 2>&1 | tr -d '\r')
    rm -f "$debug_bundle/crash_host.exe"
    offset=$(grep -oE "in quellvantorlic \(\+0x[0-9a-f]+\)" <<<"$out" | head -n 1 | grep -oE "0x[0-9a-f]+")
    [ -n "$offset" ] || { echo "$out" | head -n 40; echo "Wine named no frame of quellvantorlic"; return 1; }
    base=$($objdump -p "$debug_bundle/quellvantorLic.dll" | awk '/^ImageBase/ { print "0x" $2 }')
    # A frame above the first: its address is where the call returns.
    address=$(printf '0x%x' $((base + offset - 1)))
    echo "Wine: quellvantorlic (+$offset); ImageBase $base; address $address"
    gdb -nx -batch -ex "info line *($base + $offset - 1)" "$debug_bundle/quellvantorLic.dll" 2>&1 | grep -E '^Line [0-9]+ of "' || return 1
    chain=$(x86_64-w64-mingw32-addr2line -i -e "$debug_bundle/quellvantorLic.dll" "$address")
    echo "$chain"
    shows_source "$(grep -E "^/usr/src/$src_name/[^:]+:[0-9]+" <<<"$chain" | head -n 1)" "$debug_bundle/quellvantorLic.dll"
  }
  verify "a crash address of Wine's crash dump: image base plus offset gives gdb a line, addr2line the plug-in's own, and set substitute-path shows it from the source archive" \
    windows_crash_shows_source

  signature=$check/a/$zip.quellvantorLic.dll.sig
  authenticode_attaches() {
    mkdir -p "$check/other"
    unzip -q -o "$check/b/$zip.zip" "$zip/quellvantorLic.dll" -d "$check/other"
    osslsigncode attach-signature -sigin "$signature" -in "$check/other/$zip/quellvantorLic.dll" \
      -out "$check/other/signed.dll"
    osslsigncode verify -in "$check/other/signed.dll" -CAfile "$keys/ca.pem"
  }
  verify "the detached Authenticode signature attaches to the other build's unsigned DLL and verifies against the CA" \
    authenticode_attaches
  verify "without it, that DLL is unsigned" sh -c "! osslsigncode verify -in '$check/other/$zip/quellvantorLic.dll' -CAfile '$keys/ca.pem'"

  nocheck_bundle=$check/nocheck-win/$nocheck_zip
  unzip -q "$nocheck/$nocheck_zip.zip" -d "$check/nocheck-win"
  verify "the -nocheck zip carries no checker" sh -c "! unzip -Z1 '$nocheck/$nocheck_zip.zip' | grep -F quellvantor-lic-check"
  verify "the -nocheck zip carries no Qt DLL, and its notices name none of them" \
    sh -c "! ls '$nocheck_bundle' | grep -E 'Qt5|zlib1' && ! grep -E 'Qt5Core\.dll|Qt5Network\.dll|zlib1\.dll' '$nocheck_bundle/THIRD-PARTY-NOTICES' && grep -F 'libwinpthread-1.dll' '$nocheck_bundle/THIRD-PARTY-NOTICES'"
  verify "its comment says it has no update check" \
    sh -c "unzip -z '$nocheck/$nocheck_zip.zip' | grep -Fx 'quellvantorLic $version, no update check'" 
  verify "every path its README and reference name is in its zip" \
    python3 tests/release/check_doc_paths.py "$nocheck_bundle" "$nocheck_bundle/README.md" "$nocheck_bundle/host-reference.md"
  verify "Windows reads the version resource without a server (Wine)" \
    version_resource "$nocheck_bundle" "Quellvantor identity plug-in, no update check" \
    "No update check: never contacts a server."
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
fi

echo "release check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
