#!/bin/sh
# Checks that a built library holds, or does not hold, a part: a library it
# links (ldd, or a DLL's import table) or code of its own (its symbols).
# Prints the matching lines when the answer is not the expected one.
# Usage: library_parts.sh <library> present|absent <pattern> <lister...>
#   pattern: an extended regular expression matched against the lister's lines
#   lister:  "ldd", "<objdump> -p" (DLL Name lines) or "<nm> -C"
set -eu
library=$1
expected=$2
pattern=$3
shift 3
# A lister that fails, or finds nothing at all, proves nothing.
listing=$("$@" "$library")
if [ -z "$listing" ]; then
  echo "$* $library listed nothing"
  exit 1
fi
found=$(printf '%s\n' "$listing" | grep -E -- "$pattern" || true)
case "$expected" in
  present)
    if [ -n "$found" ]; then
      echo "$library holds $pattern: $(printf '%s\n' "$found" | wc -l) lines"
      exit 0
    fi
    echo "$library holds nothing that matches $pattern" ;;
  absent)
    if [ -z "$found" ]; then
      echo "$library holds nothing that matches $pattern"
      exit 0
    fi
    echo "$library holds $pattern:"
    printf '%s\n' "$found" | head -n 20 ;;
  *)
    echo "expected present or absent, not $expected" ;;
esac
exit 1
