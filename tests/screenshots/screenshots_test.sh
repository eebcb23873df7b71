#!/bin/sh
# The script that makes the documentation's pictures, run into a scratch
# folder: every program beside it still compiles and runs, and each picture
# it names is a 720 x 400 PNG.
# Usage: screenshots_test.sh BUILD_DIR SCREENSHOTS_DIR
set -eu
build=$1
dir=$2
out=$(mktemp -d /tmp/qvshots_test_XXXXXX)
trap 'rm -rf "$out"' EXIT
"$dir/make-screenshots" "$build" "$out" >"$out/log" 2>&1 || {
  cat "$out/log" >&2
  echo "FAIL: make-screenshots" >&2
  exit 1
}
# The signature, the header chunk's length and name, width 720, height 400.
header=89504e470d0a1a0a0000000d49484452000002d000000190
for source in "$dir"/*.bas shell.bas desk.bas; do
  name=$(basename "$source" .bas)
  got=$(head -c 24 "$out/$name.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')
  [ "$got" = "$header" ] || { echo "FAIL: $name.png is no 720 x 400 PNG" >&2; exit 1; }
  # The committed picture is the one the script makes now.
  cmp -s "$out/$name.png" "$dir/$name.png" || { echo "FAIL: $dir/$name.png is out of date: run docs/screenshots/make-screenshots" >&2; exit 1; }
done
echo "every picture made"
