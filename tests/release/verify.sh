# Sourced by the release checks (scripts/check-release*.sh).
# verify <what> <command...>: one check, reported on a line of its own, its
# output shown when it fails; counts into passed and failed. The output
# goes to $check/last.log.
passed=${passed:-0}
failed=${failed:-0}
verify() {
  local what=$1
  shift
  if "$@" >"$check/last.log" 2>&1; then
    passed=$((passed + 1))
    echo "  ok    $what"
  else
    failed=$((failed + 1))
    echo "  FAIL  $what"
    sed 's/^/        /' "$check/last.log" | head -n 40
  fi
}
