# Sourced by the test scripts: a line every 30 s while a long silent step
# runs, and one summary line per suite at the end of `make test`.
#
#   progress_start "what" [LOG]
#                           prints "what: N s" on standard error every
#                           PROGRESS_SECONDS (30), with the last "== step"
#                           line of LOG when given
#   progress_stop           ends it
#   suite_run NAME LOG -- command...
#                           runs the command with its output on the terminal
#                           and in LOG, then records NAME with the count the
#                           output shows (CTest's "out of N", libFuzzer's
#                           "Done N runs", "net fuzz: N checks in"), the time and the result
#   suite_record NAME STATUS SECONDS COUNT
#   suite_summary           prints the table of what was recorded
#
# LIC_SUITE_SUMMARY names the file the records go to; scripts/test.sh sets it
# so that the scripts it calls report into one table. Unset, nothing is
# recorded.

progress_pid=

progress_start() {
  progress_stop
  local what=$1 log=${2:-} interval=${PROGRESS_SECONDS:-30} started=$SECONDS
  (
    trap 'exit 0' TERM
    while sleep "$interval"; do
      step=
      [ -z "$log" ] || step=$(grep -E '^== ' "$log" 2>/dev/null | tail -n 1 | sed 's/^== [0-9-]* [0-9:]* //')
      printf '%s: %d s%s\n' "$what" $((SECONDS - started)) "${step:+ ($step)}" >&2
    done
  ) &
  progress_pid=$!
}

progress_stop() {
  if [ -n "$progress_pid" ]; then
    kill "$progress_pid" 2>/dev/null || true
    wait "$progress_pid" 2>/dev/null || true
    progress_pid=
  fi
}

suite_record() {
  [ -n "${LIC_SUITE_SUMMARY:-}" ] || return 0
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$LIC_SUITE_SUMMARY"
}

# The count a suite's output shows, or empty.
suite_count() {
  local log=$1 n
  n=$(grep -oE 'tests failed out of [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$') && { echo "$n tests"; return; }
  n=$(grep -oE '^Done [0-9]+ runs' "$log" | tail -n 1 | grep -oE '[0-9]+') && { echo "$n runs"; return; }
  n=$(grep -oE '^net fuzz: [0-9]+ checks in' "$log" | tail -n 1 | grep -oE '[0-9]+') && { echo "$n checks"; return; }
  echo ""
}

suite_run() {
  local name=$1 log=$2
  shift 3
  local started=$SECONDS status=0
  # The callers set pipefail: a failing command fails the pipe.
  "$@" 2>&1 | tee "$log" || status=$?
  suite_record "$name" "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" $((SECONDS - started)) \
    "$(suite_count "$log")"
  return "$status"
}

suite_summary() {
  [ -n "${LIC_SUITE_SUMMARY:-}" ] && [ -s "$LIC_SUITE_SUMMARY" ] || return 0
  printf '\n== summary\n'
  awk -F '\t' '{ printf "  %-28s %-7s %14s %6d s\n", $1, $2, $4, $3 }' "$LIC_SUITE_SUMMARY"
}
