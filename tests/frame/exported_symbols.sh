#!/bin/sh
# Compares the names a library defines in its dynamic symbol table with an
# expected list; prints the difference when they differ.
set -eu
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u)
if [ "$actual" = "$(sort -u "$expected")" ]; then
  echo "exported names match: $(echo "$actual" | wc -l)"
  exit 0
fi
echo "exported names differ from $expected (< expected, > actual):"
echo "$actual" | diff "$expected" - || true
exit 1
