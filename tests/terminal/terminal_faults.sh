#!/usr/bin/env bash
# The terminal host when its world goes away, driven through tmux: the
# foreground shell killed while the kernel is popped up leaves the kernel
# usable and ends qvrt at the pop-down, and the terminal closing under it
# (SIGHUP) ends qvrt and its shell.
#
#   terminal_faults.sh QVRT
set -euo pipefail
qvrt=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

work=$(mktemp -d /tmp/qv_faults.XXXXXX)
session=qv_faults_$$
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

screen() { tmux capture-pane -t "$session" -p; }
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen 2>/dev/null || true; exit 1; }
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s for a process to end.
wait_gone() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
hotkey() { sleep 0.6; tmux send-keys -t "$session" -H 1b 5b 45; }
start() {
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i'; echo qvrt-ended-\$?; sleep 30"
  wait_for "shell>" || fail "the shell's prompt did not appear"
  pane=$(tmux display-message -p -t "$session" '#{pane_pid}')
  kernel=$(pgrep -P "$pane" | head -1)
  shell=$(pgrep -P "$kernel" | head -1)
  [ -n "$kernel" ] && [ -n "$shell" ] || fail "qvrt and its shell were not found"
}

cd "$work"

# The foreground ends while the kernel is up.
start
hotkey
wait_for "╔" || fail "the hot key did not pop the kernel up"
kill -KILL "$shell"
sleep 0.5
kill -0 "$kernel" || fail "qvrt ended while the kernel was up"
hotkey
wait_for "qvrt-ended-0" || fail "qvrt did not end at the pop-down after its foreground ended"
wait_gone "$kernel" || fail "qvrt is still running"
tmux kill-session -t "$session"

# The terminal goes away.
start
tmux kill-session -t "$session"
wait_gone "$kernel" || { kill -KILL "$kernel" "$shell" 2>/dev/null; fail "qvrt did not end with its terminal"; }
wait_gone "$shell" || { kill -KILL "$shell" 2>/dev/null; fail "the shell outlived qvrt"; }
echo "terminal faults: ok"
