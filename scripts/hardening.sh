#!/usr/bin/env bash
# Checks after the plain suite (scripts/test.sh runs this when it is
# executable), each failing the run on any report:
#   sanitizers  the whole suite again, built with AddressSanitizer and
#               UndefinedBehaviorSanitizer (build-asan)
#   valgrind    the end-to-end tests (CTest label e2e) under valgrind memcheck,
#               on the plain build
#   fuzz        each libFuzzer target for FUZZ_SECONDS, built with clang
#               (build-fuzz)
#   netfuzz     the network-level fuzzer for FUZZ_SECONDS: the update check
#               of a built plug-in against hostile loopback replies, in the
#               sanitizer build
# Usage: scripts/hardening.sh [sanitizers] [valgrind] [fuzz] [netfuzz]   (default: all)
# Environment: JOBS (default: all cores), BUILD_DIR (the plain build, default
# build), FUZZ_SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite_report.sh

jobs=${JOBS:-$(nproc)}
plain_build=${BUILD_DIR:-build}
fuzz_seconds=${FUZZ_SECONDS:-60}
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(sanitizers valgrind fuzz netfuzz)

scripts/deps.sh clang libclang-rt-14-dev valgrind

say() {
  printf '\n== hardening: %s\n' "$*"
}

asan_dir=build-asan
update_check=${LIC_UPDATE_CHECK:-ON}
# Without the update check there is no network path to fuzz.
net_fuzzer=ON
[ "$update_check" != OFF ] || net_fuzzer=OFF

# The suite and the network fuzzer, built with both sanitizers; nothing is
# rebuilt when the folder is up to date.
asan_build() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S . -B "$asan_dir" -DBUILD_TESTING=ON -DLIC_BUILD_NET_FUZZER="$net_fuzzer" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIC_UPDATE_CHECK="$update_check" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
  cmake --build "$asan_dir" -j "$jobs"
}

sanitizers() {
  local dir=$asan_dir
  say "whole suite under AddressSanitizer and UndefinedBehaviorSanitizer ($dir)"
  asan_build
  # Any report ends the process with a failure, leaks at exit included. Full
  # stacks on allocation, so that a suppression of Qt's own leaks can name
  # the Qt frame they come from and match nothing of ours.
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    suite_run "ASan+UBSan" "$dir/ctest.log" -- ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

valgrind_memcheck() {
  local dir=$plain_build
  say "end-to-end tests under valgrind memcheck ($dir)"
  # Nothing is rebuilt when test.sh has just built this folder.
  cmake -S . -B "$dir" -DBUILD_TESTING=ON
  cmake --build "$dir" -j "$jobs"
  if [ -z "$(ctest --test-dir "$dir" -N -L e2e | grep -E '^ *Test +#')" ]; then
    echo "no test carries the label e2e" >&2
    return 1
  fi
  # A definite leak or any invalid access makes valgrind, and so the test, fail.
  local options="--tool=memcheck --error-exitcode=86 --leak-check=full --errors-for-leak-kinds=definite"
  options+=" --show-leak-kinds=definite --num-callers=40 --track-origins=yes --gen-suppressions=all"
  rm -f "$dir"/Testing/Temporary/MemoryChecker.*.log
  local status=0
  suite_run "valgrind (e2e)" "$dir/memcheck.log" -- ctest --test-dir "$dir" -L e2e -T memcheck --output-on-failure -j "$jobs" \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="$options" \
    --overwrite MemoryCheckSuppressionFile="$PWD/scripts/valgrind-qt.supp" \
    --timeout 600 || status=$?
  # valgrind writes its findings to logs of its own: show the ones with any.
  local log
  for log in "$dir"/Testing/Temporary/MemoryChecker.*.log; do
    if [ -f "$log" ] && grep -qE 'ERROR SUMMARY: [1-9]' "$log"; then
      echo "== $log" >&2
      cat "$log" >&2
    fi
  done
  return "$status"
}

fuzz() {
  local dir=build-fuzz
  say "each fuzzer for ${fuzz_seconds}s ($dir)"
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DBUILD_TESTING=OFF -DLIC_BUILD_FUZZERS=ON
  cmake --build "$dir" -j "$jobs" --target fuzzers
  local names=(version_file state_file)
  local pids=()
  local started=$SECONDS
  mkdir -p "$dir/artifacts"
  for name in "${names[@]}"; do
    # New inputs go to the build folder; the checked-in seeds stay as they are.
    mkdir -p "$dir/corpus/$name"
    "$dir/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$name-" "$dir/corpus/$name" "fuzz/corpus/$name" \
      >"$dir/fuzz_$name.log" 2>&1 &
    pids+=($!)
  done
  progress_start "fuzzers (${fuzz_seconds} s)"
  local failed=0
  for i in "${!names[@]}"; do
    local log=$dir/fuzz_${names[$i]}.log
    if wait "${pids[$i]}"; then
      echo "fuzz_${names[$i]}: $(grep -E '^Done [0-9]+ runs' "$log" || echo done)"
      suite_record "fuzz_${names[$i]}" passed $((SECONDS - started)) "$(suite_count "$log")"
    else
      suite_record "fuzz_${names[$i]}" FAILED $((SECONDS - started)) "$(suite_count "$log")"
      failed=1
      echo "fuzz_${names[$i]} FAILED; the input is in $dir/artifacts/. Its log ends:" >&2
      tail -n 60 "$dir/fuzz_${names[$i]}.log" >&2
    fi
  done
  progress_stop
  return "$failed"
}

netfuzz() {
  local program=$asan_dir/fuzz/net/host/fuzz_net
  if [ "$net_fuzzer" = OFF ]; then
    say "network fuzzer skipped: built without the update check"
    return 0
  fi
  say "network fuzzer for ${fuzz_seconds}s ($program)"
  asan_build
  # Fast unwinding: Qt's header and cookie handling allocates so much that
  # full stacks on every allocation slow it forty times. The program keeps
  # the quarantine small itself. Any report ends the run.
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    suite_run "netfuzz (ASan+UBSan)" "$asan_dir/netfuzz.log" -- "$program" --seconds "$fuzz_seconds"
}

for step in "${steps[@]}"; do
  case $step in
    sanitizers) sanitizers ;;
    valgrind) valgrind_memcheck ;;
    fuzz) fuzz ;;
    netfuzz) netfuzz ;;
    *) echo "unknown step: $step (sanitizers, valgrind, fuzz, netfuzz)" >&2; exit 2 ;;
  esac
done
say "all green: ${steps[*]}"
