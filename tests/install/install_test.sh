#!/bin/sh
# make install into a DESTDIR: every program, its manual page, the manuals
# of BASIC and of the text form where the manual pages say, and the examples
# in their places; the installed qvlink and qvc --exe, run from
# another directory, link with their default kernels, and the executables
# they write run from a third one.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$(realpath "$1")
stage=$(mktemp -d /tmp/qvinstall_XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" >"$stage/install.log" ||
  fail "cmake --install: $(cat "$stage/install.log")"
prefix="$stage/root/usr/local"
for program in qvrt qvrts qvlink qvasm qvdis qvcall qvpng qvc; do
  [ -x "$prefix/bin/$program" ] || fail "no $program in bin/"
  [ -s "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
  grep -q '^\.TH' "$prefix/share/man/man1/$program.1" ||
    fail "$program.1 is not a manual page"
done
doc="$prefix/share/doc/quorvale"
for pair in qvc:basic.md qvasm:assembler.md; do
  page=${pair%%:*} manual=${pair#*:}
  [ -s "$doc/$manual" ] || fail "no $manual in share/doc/quorvale/"
  # roff writes "\&" after a full stop
  sed 's/\\&//g' "$prefix/share/man/man1/$page.1" | grep -q "share/doc/quorvale/$manual" ||
    fail "$page.1 does not name share/doc/quorvale/$manual"
done
examples="$doc/examples"
[ -f "$examples/desk.bas" ] && [ -f "$examples/DESK.\$QV" ] || fail "examples missing"

# Linked from a directory with nothing but the program in it.
mkdir "$stage/work" "$stage/bin" "$stage/elsewhere"
cd "$stage/work"
printf '    push "Hello from an installed link"\n    PRINT_ITEM\n    END\n' >hello.qvs
"$prefix/bin/qvasm" hello.qvs || fail "installed qvasm"
"$prefix/bin/qvlink" , hello hello </dev/null >link.log 2>&1 ||
  fail "installed qvlink: $(cat link.log)"
printf 'PRINT "Hello from qvc --exe"\n' >greet.bas
"$prefix/bin/qvc" --exe greet.bas -o greet >qvc.log 2>&1 || fail "installed qvc --exe: $(cat qvc.log)"

# On PATH, run from a third directory.
cp hello.EXE greet "$stage/bin/"
cd "$stage/elsewhere"
PATH="$stage/bin:$PATH" hello.EXE --headless >hello.out 2>&1 || fail "hello.EXE: $(cat hello.out)"
grep -q "Hello from an installed link" hello.out || fail "hello.EXE did not run its program"
PATH="$stage/bin:$PATH" greet --headless >greet.out 2>&1 || fail "greet: $(cat greet.out)"
grep -q "Hello from qvc --exe" greet.out || fail "greet did not run its program"
echo "installed and run from elsewhere"
