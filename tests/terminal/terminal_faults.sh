#!/usr/bin/env bash
# The terminal host when its world goes away, driven through tmux: the
# foreground shell killed while the kernel is popped up leaves the kernel
# usable and ends qvrt at the pop-down, and the terminal closing under it
# (SIGHUP) ends qvrt and its shell; unloading leaves the shell running, a
# call nobody serves is answered at once, SIGTERM restores the terminal and
# removes the call socket, so does a fatal signal, which ends qvrt as it
# would end a plain program; qvrt ends with its shell's exit status.
#
#   terminal_faults.sh QVRT QVCALL
set -euo pipefail
qvrt=$(realpath "$1")
qvcall=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

work=$(mktemp -d /tmp/qv_faults.XXXXXX)
session=qv_faults_$$
# A tmux server of this test's own: nothing else's sessions are touched.
tmux() { command tmux -L "qv_faults_$$" "$@"; }
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() { tmux kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# A session for the whole run keeps the server up between the tests' sessions
# (a server ending as the next session starts fails it).
tmux new-session -d -s keep "sleep 600"

screen() { tmux capture-pane -t "$session" -p; }
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen 2>/dev/null || true; exit 1; }
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s for a process to end (a zombie has: orphans may wait long
# for their reaper).
wait_gone() {
  for _ in $(seq 100); do
    [ "$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null || echo Z)" = Z ] && return 0
    sleep 0.1
  done
  return 1
}
hotkey() { sleep 0.6; tmux send-keys -t "$session" -H 1b 5b 45; }
# qvrt over a shell in the session; $before runs in the pane before it, $after after.
start() {
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "${before:-}XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i'; echo qvrt-ended-\$?; ${after:-}sleep 30"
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
wait_for "qvrt-ended-137" || fail "qvrt did not end at the pop-down with the status of its foreground killed by SIGKILL"
wait_gone "$kernel" || fail "qvrt is still running"
tmux kill-session -t "$session"

# The terminal goes away.
start
tmux kill-session -t "$session"
wait_gone "$kernel" || { kill -KILL "$kernel" "$shell" 2>/dev/null; fail "qvrt did not end with its terminal"; }
wait_gone "$shell" || { kill -KILL "$shell" 2>/dev/null; fail "the shell outlived qvrt"; }

# Unloading (at the kernel's prompt, the key sequence) leaves the shell and
# the vim in it running.
start
tmux send-keys -t "$session" "vim -u NONE -N -i NONE $work/kept.txt" Enter
wait_for "kept.txt" || fail "vim did not start"
hotkey
wait_for "╔" || fail "the hot key did not pop the kernel up over vim"
tmux send-keys -t "$session" M-k M-i M-l M-l
sleep 1
kill -0 "$kernel" || fail "qvrt ended at the unload"
kill -0 "$shell" || fail "the shell ended at the unload"
wait_for "kept.txt" || fail "vim's screen did not come back after the unload"
tmux send-keys -t "$session" "ikept" Escape
sleep 0.3
tmux send-keys -t "$session" ":wq" Enter
wait_for "shell>" || fail "vim did not end after the unload"
grep -qx kept "$work/kept.txt" || fail "vim's text was not saved after the unload"
tmux send-keys -t "$session" "echo still-\$((40+2))" Enter
wait_for "still-42" || fail "the shell does not run commands after the unload"
hotkey
sleep 0.5
screen | grep -qF "╔" && fail "the kernel popped up after it unloaded"
tmux kill-session -t "$session"

# A call nobody serves is answered at once, and the kernel does not spin.
start
ticks() { awk '{print $14 + $15}' "/proc/$kernel/stat"; }
began=$(date +%s%N)
set +e
"$qvcall" hello 2>"$work/call.err"
code=$?
set -e
took=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$code" = 1 ] || fail "an unserved call ended with $code, not 1"
grep -qF "no program is serving calls" "$work/call.err" || fail "an unserved call said: $(cat "$work/call.err")"
[ "$took" -lt 2000 ] || fail "an unserved call took $took ms"
before=$(ticks)
sleep 2
after=$(ticks)
# An idle kernel takes a tick or two of CPU time in 2 s (18 timer ticks a second).
[ $((after - before)) -lt 20 ] || fail "the kernel spins after a call: $((after - before)) ticks of CPU in 2 s"
tmux kill-session -t "$session"

# SIGTERM gives the terminal back as it was: modes, the normal screen, the cursor.
tmux new-session -d -s "$session" -x 100 -y 30 \
  "stty -a >$work/stty.before; XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec 'env PS1=shell\\> bash --norc --noprofile -i'; echo qvrt-ended-\$?; stty -a >$work/stty.after; sleep 30"
wait_for "shell>" || fail "the shell's prompt did not appear"
pane=$(tmux display-message -p -t "$session" '#{pane_pid}')
kernel=$(pgrep -P "$pane" | head -1)
tmux send-keys -t "$session" "vim -u NONE -N -i NONE" Enter
sleep 0.5
[ -S "$XDG_RUNTIME_DIR/quorvale/kernel.sock" ] || fail "the resident kernel has no socket"
kill -TERM "$kernel"
wait_for "qvrt-ended-143" || fail "qvrt did not end by SIGTERM"
[ ! -e "$XDG_RUNTIME_DIR/quorvale" ] || fail "SIGTERM left the socket behind: $(ls -A "$XDG_RUNTIME_DIR/quorvale")"
sleep 0.3
diff "$work/stty.before" "$work/stty.after" || fail "the terminal's modes differ after SIGTERM"
[ "$(tmux display-message -p -t "$session" '#{alternate_on}')" = 0 ] || fail "the terminal stayed on the alternate screen"
tmux kill-session -t "$session"

# qvrt ends with its foreground's status as the foreground's parent sees it:
# its exit code, or 128 + N when signal N ended it.
while IFS=: read -r command expected; do
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $qvrt --exec '$command'; echo qvrt-ended-\$?; sleep 30"
  wait_for "qvrt-ended-$expected" || fail "'$command' under qvrt did not end it with $expected"
  tmux kill-session -t "$session"
done <<'STATUSES'
exit 3:3
exit 255:255
kill -KILL $$:137
kill -TERM $$:143
STATUSES

# A fatal signal sent to qvrt gives the terminal back, removes the socket,
# hangs up the shell and ends qvrt by that signal (no core file).
for signal in SEGV:139 BUS:135 FPE:136 ILL:132; do
  before="ulimit -c 0; stty -a >$work/stty.before; " after="stty -a >$work/stty.after; " start
  kill "-${signal%:*}" "$kernel"
  wait_for "qvrt-ended-${signal#*:}" || fail "qvrt did not end by SIG${signal%:*}"
  wait_gone "$shell" || fail "the shell outlived qvrt ended by SIG${signal%:*}"
  [ ! -e "$XDG_RUNTIME_DIR/quorvale" ] || fail "SIG${signal%:*} left the socket behind"
  diff "$work/stty.before" "$work/stty.after" || fail "the terminal's modes differ after SIG${signal%:*}"
  tmux kill-session -t "$session"
done
echo "terminal faults: ok"
