#!/usr/bin/env bash
# The terminal host end to end, driven through tmux: the shell under the
# kernel, the hot key up and down over it, a command typed in between, the
# trace of where keys went, the installation refusal from inside the shell,
# and the shell's end ending qvrt.
#
#   terminal_e2e.sh QVRT QVASM QVCALL QVC
set -euo pipefail
qvrt=$(realpath "$1")
qvasm=$(realpath "$2")
qvcall=$(realpath "$3")
qvc=$(realpath "$4")
examples=$(realpath "$(dirname "$0")/../../examples")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

work=$(mktemp -d /tmp/qv_e2e.XXXXXX)
session=qv_e2e_$$
# A tmux server of this test's own: nothing else's sessions are touched.
tmux() { command tmux -L "qv_e2e_$$" "$@"; }
export XDG_RUNTIME_DIR=$work/run  # a socket of this test's own
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() { tmux kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

screen() { tmux capture-pane -t "$session" -p; }
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen; exit 1; }
# Waits up to 10 s for the screen to hold (or, with !, to lose) a text.
wait_for() {
  local want=$1 negate=0
  if [ "$want" = "!" ]; then negate=1; want=$2; fi
  for _ in $(seq 100); do
    if screen | grep -qF -- "$want"; then [ $negate = 0 ] && return 0
    else [ $negate = 1 ] && return 0; fi
    sleep 0.1
  done
  return 1
}
# Keypad 5 with NumLock off (ESC [ E), after the 7 ticks in which the kernel
# ignores a second hot key.
hotkey() { sleep 0.6; tmux send-keys -t "$session" -H 1b 5b 45; }

cd "$work"
tmux new-session -d -s "$session" -x 100 -y 30 \
  "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR QVRT_TRACE=$work/trace.log $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i'; echo qvrt-ended-\$?; sleep 30"

wait_for "shell>" || fail "the shell's prompt did not appear"
tmux send-keys -t "$session" "echo one-\$((40+2))" Enter
wait_for "one-42" || fail "the shell did not run a command"

hotkey
wait_for "╔" || fail "the hot key did not pop the kernel up"
screen | grep -qF "║-" || fail "the kernel's prompt is not shown"

hotkey
wait_for ! "╔" || fail "the hot key did not pop the kernel down"
screen | grep -qF "one-42" || fail "the shell's screen did not come back"

tmux send-keys -t "$session" "echo two" Enter
wait_for "two" || fail "the shell does not run commands after a pop-down"
# The trace names where the keys went and which screen was shown.
for line in 'key {HotKey} "\e[E"' 'kernel screen, on the alternate screen' \
  'foreground screen: replay of' 'key t "t"' 'stored for the foreground as word 1474 "t"'; do
  grep -qF -- "$line" "$work/trace.log" || fail "the trace has no line with '$line'"
done

tmux send-keys -t "$session" "$qvrt; echo inner-\$?" Enter
wait_for "Quorvale already installed, press hot key to activate" ||
  fail "a second qvrt did not refuse"
wait_for "inner-1" || fail "the refusal's exit status is not 1"

tmux send-keys -t "$session" "exit" Enter
wait_for "qvrt-ended-0" || fail "qvrt did not end with its shell"
tmux kill-session -t "$session"

# A program serving the pop-up interface, called from the shell with qvcall.
cat > echo.qvs <<'PROGRAM'
.var ARG 0
.var ANSWER 1
again:
    POPDOWN
    pushVariable ARG
    getApiArgument
    push ANSWER, "got ", ARG
    concatenate
    assignStatement
    push ANSWER
    setApiResult
    GOTO again
PROGRAM
"$qvasm" echo.qvs -o ECHO.\$QV
tmux new-session -d -s "$session" -x 100 -y 30 \
  "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i' ECHO; echo qvrt-ended-\$?; sleep 30"
wait_for "shell>" || fail "the shell did not start under the program"
tmux send-keys -t "$session" "$qvcall hello there; echo call-\$?" Enter
wait_for "got hello there" || fail "qvcall did not print the program's answer"
wait_for "call-0" || fail "qvcall did not end with status 0"
tmux kill-session -t "$session"

# The desk calculator: its window over the shell, popped down and up again
# with the shell used in between, resumed where it was, and Del clearing it.
"$qvc" "$examples/desk.bas" -o DESK.\$QV
tmux new-session -d -s "$session" -x 100 -y 30 \
  "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i' DESK; echo qvrt-ended-\$?; sleep 30"
wait_for "Desk calculator" || fail "the calculator's window did not appear"
tmux send-keys -t "$session" "12.5" Enter
wait_for "12.50" || fail "the calculator did not add"
hotkey
wait_for "shell>" || fail "the hot key did not pop the calculator down"
tmux send-keys -t "$session" "echo three" Enter
wait_for "three" || fail "the shell did not run a command under the resident calculator"
hotkey
wait_for "Desk calculator" || fail "the hot key did not bring the calculator back"
tmux send-keys -t "$session" "*2" Enter
wait_for "25.00" || fail "the calculator did not resume where it was"
tmux send-keys -t "$session" DC "3" Enter
wait_for " 3.00" || fail "Del did not clear the total"
echo "PASS"
