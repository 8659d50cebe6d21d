#!/bin/sh
# Compares the names a library exports with an expected list; prints the
# difference when they differ.
# Usage: exported_symbols.sh <library> <expected list> <reader...>
#   reader: "nm -D --defined-only" (ELF) or "<objdump> -p" (a DLL's export table)
set -eu
library=$1
expected=$2
shift 2
case "$1" in
  *objdump*)
    # The names follow the "[Ordinal/Name Pointer] Table" line, one per line
    # as "[   n] name", up to the first blank line.
    actual=$("$@" "$library" | awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
      table && NF == 0 { exit } table { print $NF }' | sort -u) ;;
  *)
    actual=$("$@" "$library" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u) ;;
esac
if [ "$actual" = "$(sort -u "$expected")" ]; then
  echo "exported names match: $(echo "$actual" | wc -l)"
  exit 0
fi
echo "exported names differ from $expected (< expected, > actual):"
echo "$actual" | diff "$expected" - || true
exit 1
