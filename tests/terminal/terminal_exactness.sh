#!/usr/bin/env bash
# The shell under qvrt behaves as without it, driven through tmux: every
# scenario runs in a plain pane and in a pane where the shell runs under
# qvrt, and the two are compared. Keys: what a raw-mode recorder receives of
# a scripted sequence. Output: `capture-pane -e` of scripted drawing and of
# vim, also after a pop-up and pop-down; output written while the kernel is
# up, shown at the pop-down; output that broke the emulator. Then the size (a
# resize, an 80 x 24 terminal) and a hot key chosen with --hotkey.
#
#   terminal_exactness.sh QVRT
set -euo pipefail
qvrt=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
command -v perl >/dev/null || { echo "perl is not installed"; exit 77; }

work=$(mktemp -d /tmp/qv_exact.XXXXXX)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
plain=qv_plain_$$
under=qv_under_$$
# A tmux server of this test's own: other tests' sessions come and go.
tmux() { command tmux -L "qv_exact_$$" "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A session for the whole run keeps the server up between the scenarios'
# sessions (a server ending as the next session starts fails it).
tmux new-session -d -s keep "sleep 900"

screen() { tmux capture-pane -t "$1" -p; }
fail() { echo "FAIL: $1"; for s in "$plain" "$under"; do echo "--- $s ---"; screen "$s" 2>/dev/null || true; done; exit 1; }
wait_for() {  # SESSION TEXT [TENTHS]: up to 10 s unless told
  for _ in $(seq "${3:-100}"); do screen "$1" | grep -qF -- "$2" && return 0; sleep 0.1; done
  return 1
}
wait_gone() {  # SESSION TEXT
  for _ in $(seq 100); do screen "$1" | grep -qF -- "$2" || return 0; sleep 0.1; done
  return 1
}
hotkey() { sleep 0.6; tmux send-keys -t "$under" -H 1b 5b 45; }
shell="env PS1=shell\\> HISTFILE=/dev/null bash --norc --noprofile -i"
# Both panes: the plain shell, and the same shell under qvrt. Extra qvrt
# options in $@; $before runs first in both panes' terminals.
start() {
  local cols=$1 rows=$2
  shift 2
  tmux kill-session -t "$plain" 2>/dev/null || true
  tmux kill-session -t "$under" 2>/dev/null || true
  tmux new-session -d -s "$plain" -x "$cols" -y "$rows" "${before:-}$shell"
  tmux new-session -d -s "$under" -x "$cols" -y "$rows" "${before:-}$qvrt $* --exec '$shell'; sleep 30"
  wait_for "$plain" "shell>" 300 || fail "the plain shell did not start"
  wait_for "$under" "shell>" 300 || fail "the shell under qvrt did not start"
  screen "$under" >"$work/start.txt"
  # Start from the same empty screen.
  for s in "$plain" "$under"; do tmux send-keys -t "$s" "clear" Enter; done
  sleep 0.3
}
both() { for s in "$plain" "$under"; do tmux send-keys -t "$s" "$@"; done; }
# Runs a command in both panes and waits for its end mark.
run_both() {
  both "$1; echo done-\$((6*7))" Enter
  for s in "$plain" "$under"; do wait_for "$s" "done-42" || fail "'$1' did not end in $s"; done
  sleep 0.3
}
same_screens() {  # WHAT
  tmux capture-pane -t "$plain" -p -e >"$work/plain.txt"
  tmux capture-pane -t "$under" -p -e >"$work/under.txt"
  diff "$work/plain.txt" "$work/under.txt" >"$work/diff.txt" || { cat "$work/diff.txt"; fail "$1"; }
}

cd "$work"

# --- Keys: what a raw-mode reader receives --------------------------------
cat >rec.sh <<'RECORDER'
#!/bin/sh
# Records the raw bytes typed until ZZEND into $1 (hexadecimal), with bracketed paste on.
printf '\033[?2004h'
stty raw -echo
perl -e 'binmode STDIN; $b = ""; while (sysread(STDIN, $c, 1)) { $b .= $c; last if $b =~ /ZZEND$/ }
         open F, ">", $ARGV[0]; print F unpack("H*", $b); close F' "$1"
stty sane
printf '\033[?2004l'
echo recorded
RECORDER
chmod +x rec.sh
start 100 30
tmux set-buffer -b qv_paste "$(printf 'echo one\necho two')"
for s in "$plain" "$under"; do
  tmux send-keys -t "$s" "./rec.sh $s.hex" Enter
  sleep 0.5
  tmux send-keys -t "$s" -H 1b 3a 77 71 0d  # Esc and a command in one write
  tmux send-keys -t "$s" M-. M-, M-/ S-Up S-Home S-End M-Up M-PPage C-DC C-IC F11 F12 S-F4 S-F5
  tmux send-keys -t "$s" C-h C-Space Escape
  tmux send-keys -t "$s" -l '♥→☺•日本✓😀€дαé'
  tmux paste-buffer -p -b qv_paste -t "$s"
  tmux send-keys -t "$s" -l ZZEND
  wait_for "$s" recorded || fail "the recorder in $s did not end"
done
cmp -s "$plain.hex" "$under.hex" ||
  fail "the keys differ: $(cat "$plain.hex") (plain) against $(cat "$under.hex") (under qvrt)"

# --- Output: as drawn, and after a pop-up and pop-down ----------------------
start 100 30
cat >draw.sh <<'DRAW'
printf '\033]2;a title\007'
printf 'plain \033[1mbold\033[0m \033[3mitalic\033[0m \033[4munder\033[0m \033[9mstrike\033[0m\n'
for i in 16 52 88 124 160 196 202 208 214 220 226; do printf '\033[38;5;%dm#\033[48;5;%dm \033[0m' $i $((i + 1)); done; echo
printf '\033[38;2;10;200;30mtrue\033[48;2;200;20;100mcolour\033[0m \033[91mbright\033[0m\n'
printf 'UTF-8 日本語 ✓ € д α ♥ → ☺ • 😀 wide|\n'
printf '\033[44mblue to the end\033[K\033[0m\n'
DRAW
run_both "sh draw.sh"
same_screens "scripted output differs"
hotkey
wait_for "$under" "╔" || fail "the hot key did not pop the kernel up"
hotkey
wait_gone "$under" "╔" || fail "the hot key did not pop the kernel down"
same_screens "scripted output differs after a pop-up"

printf 'line one\nint main() { return 0; } /* note */\n' >x.c
both "vim -u NONE -N -n -i NONE -c 'syntax on' x.c" Enter
for s in "$plain" "$under"; do wait_for "$s" "x.c" || fail "vim did not start in $s"; done
sleep 0.5
same_screens "vim's screen differs"
hotkey
wait_for "$under" "╔" || fail "the hot key did not pop the kernel up over vim"
hotkey
wait_gone "$under" "╔" || fail "the hot key did not pop the kernel down over vim"
same_screens "vim's screen differs after a pop-up"
both Escape
both ":q!" Enter
for s in "$plain" "$under"; do wait_for "$s" "shell>" || fail "vim did not end in $s"; done

# --- Output while the kernel is up, shown at the pop-down --------------------
both "clear" Enter
sleep 0.3
both "sleep 2; seq -s ' ' 1 400; printf '\\033[1;32mgreen\\033[0m \\303\\251\\n'; echo done-\$((6*8))" Enter
hotkey
wait_for "$under" "╔" || fail "the hot key did not pop the kernel up before the output"
wait_for "$plain" "done-48" || fail "the output did not end in the plain shell"
sleep 1
screen "$under" | grep -qF "done-48" && fail "the output showed through the kernel"
hotkey
wait_gone "$under" "╔" || fail "the kernel did not pop down after the output"
wait_for "$under" "done-48" || fail "the output written while the kernel was up was not shown"
sleep 0.3
same_screens "output written while the kernel was up differs"

# --- Output that broke the emulator: qvrt goes on --------------------------
{ printf '\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mhello\r\n'  # 17 parameters
  printf 'x\033[48;2E\302\233\033H+ hello\r\n'             # CNL, a C1 CSI, HTS
  printf '\033P$q q\033\\\033P$qm\033\\'                 # status requests
  printf '\033[1;79H\346\227\245\033[1;80H\033[5b'          # REP of a wide character
  printf '\033[5;5H\314\201\033[9b\r\n'                    # REP of a lone mark
} >broke.txt
both "clear" Enter
sleep 0.3
run_both "cat broke.txt"
hotkey
wait_for "$under" "╔" || fail "the kernel did not pop up after output that broke the emulator"
hotkey
wait_gone "$under" "╔" || fail "the kernel did not pop down after output that broke the emulator"
run_both "echo still here"
screen "$under" | grep -qx "still here" || fail "the shell under qvrt did not go on"

# --- The size ---------------------------------------------------------------
run_both "stty size"
screen "$under" | grep -qx "30 100" || fail "the shell does not have the terminal's size"
tmux resize-window -t "$under" -x 90 -y 28
sleep 0.5
tmux send-keys -t "$under" "clear; stty size" Enter
wait_for "$under" "28 90" || fail "the shell's size did not follow a resize"

start 80 24
hotkey
wait_for "$under" "╔" || fail "the kernel did not pop up in 80 x 24"
wait_for "$under" "80 x 25" || fail "80 x 24 did not say what size shows everything"
hotkey
wait_gone "$under" "╔" || fail "the kernel did not pop down in 80 x 24"

# --- A hot key of the user's choice ------------------------------------------
start 100 30 --hotkey F12
grep -qF "Press F12 to pop it up." "$work/start.txt" || fail "the banner does not name the hot key F12"
sleep 0.6
tmux send-keys -t "$under" F12
wait_for "$under" "╔" || fail "F12 did not pop the kernel up"
sleep 0.6
tmux send-keys -t "$under" F12
wait_gone "$under" "╔" || fail "F12 did not pop the kernel down"

# --- The user's terminal modes reach the shell --------------------------------
user_modes() {
  before='stty erase ^H intr ^X -ixon; ' start 100 30
  run_both "stty -a"
  same_screens "the shell's terminal modes differ from the user's"
  # Erase (^H here) takes a whole UTF-8 character.
  both "od -c" Enter
  sleep 0.3
  both -l '日本'
  both C-h Enter C-d
  for s in "$plain" "$under"; do wait_for "$s" "0000004" || fail "od did not end in $s"; done
  same_screens "erasing a UTF-8 character differs"
}
user_modes

# --- A paste without bracketed paste -----------------------------------------
paste_burst() {
  start 100 30
  perl -e 'srand 7; for (1 .. 1200) { print join("", map { chr(97 + rand 26) } 1 .. 1 + rand 100), "\n" }' >paste.txt
  size=$(stat -c %s paste.txt)
  # Records what a raw reader gets of the paste, and in how many reads.
  cat >burst.sh <<BURST
stty raw -echo
perl -e 'binmode STDIN; \$b = ""; \$r = 0;
  while (length(\$b) < $size && sysread(STDIN, \$c, 1 << 20)) { \$b .= \$c; ++\$r }
  open F, ">", "\$ARGV[0].paste"; print F \$b; close F; open F, ">", "\$ARGV[0].reads"; print F \$r; close F' "\$1"
stty sane
echo burst-done
BURST
  tmux load-buffer -b qv_burst paste.txt
  for s in "$plain" "$under"; do
    tmux send-keys -t "$s" "sh burst.sh $s" Enter
    sleep 0.5
    tmux paste-buffer -b qv_burst -t "$s"
    wait_for "$s" burst-done 300 || fail "the paste did not reach the reader in $s"
  done
  cmp -s "$plain.paste" "$under.paste" || fail "the paste differs under qvrt"
  # Plain, a paste arrives in a few reads; a key at a time it takes thousands.
  [ "$(cat "$under.reads")" -le $((4 * $(cat "$plain.reads") + 32)) ] ||
    fail "the paste came in $(cat "$under.reads") reads under qvrt, $(cat "$plain.reads") plain"
}
paste_burst
# --- Much output while the kernel is up: the scrollback keeps it ------------
scrollback_while_up() {
  # A session of its own keeps the server, and the limit, for the panes to come.
  tmux new-session -d -s qv_history \; set-option -g history-limit 200000
  start 100 30
  both "sleep 2; seq 1 550000; echo done-\$((6*9))" Enter
  hotkey
  wait_for "$under" "╔" || fail "the hot key did not pop the kernel up before much output"
  wait_for "$plain" "done-54" 300 || fail "much output did not end in the plain shell"
  sleep 1
  hotkey
  wait_gone "$under" "╔" || fail "the kernel did not pop down after much output"
  wait_for "$under" "done-54" 300 || fail "much output written while the kernel was up was not shown"
  sleep 0.5
  for s in "$plain" "$under"; do
    tmux capture-pane -t "$s" -p -S -200000 | grep -x '[0-9]*' | tail -n 100000 >"$work/$s.history"
  done
  [ "$(wc -l <"$work/$under.history")" -eq 100000 ] ||
    fail "the scrollback under qvrt holds $(wc -l <"$work/$under.history") of the last 100000 lines"
  cmp -s "$work/$plain.history" "$work/$under.history" || fail "the scrollback after much output differs"
  tmux kill-session -t qv_history
}
scrollback_while_up
# --- A program asks the terminal while the kernel is up ----------------------
queries_while_up() {
  start 100 30
  cat >ask.sh <<'ASK'
# Asks the cursor position, the background colour, the version and the device
# attributes on the screen named by $2 and records the answers in hexadecimal
# into $1.
stty raw -echo
[ "$2" = alternate ] && printf '\033[?1049h'
printf 'xyz\033[6n\033]11;?\033\\\033[>q\033[>c\033[c'
perl -e 'binmode STDIN; $b = ""; while (sysread(STDIN, $c, 1)) { $b .= $c; last if $b =~ /\e\[\?[0-9;]*c$/ }
         open F, ">", "$ARGV[0].tmp"; print F unpack("H*", $b); close F; rename "$ARGV[0].tmp", $ARGV[0]' "$1"
[ "$2" = alternate ] && printf '\033[?1049l'
stty sane
echo asked
ASK
  for where in normal alternate; do
    for s in "$plain" "$under"; do
      rm -f "$s.answers"
      tmux send-keys -t "$s" "clear; sleep 2; sh ask.sh $s.answers $where" Enter
    done
    hotkey
    wait_for "$under" "╔" || fail "the kernel did not pop up before the queries ($where screen)"
    for _ in $(seq 100); do [ -f "$under.answers" ] && break; sleep 0.1; done
    [ -f "$under.answers" ] || fail "a program asking while the kernel was up got no answer ($where screen)"
    hotkey
    wait_gone "$under" "╔" || fail "the kernel did not pop down after the queries ($where screen)"
    for s in "$plain" "$under"; do wait_for "$s" "asked" || fail "the queries did not end in $s"; done
    cmp -s "$plain.answers" "$under.answers" ||
      fail "answers on the $where screen: $(cat "$under.answers") under qvrt, $(cat "$plain.answers") plain"
  done
  run_both "echo after the queries"
  same_screens "the screen after the queries differs"
}
queries_while_up
# --- A pop-up over a program that does not redraw ----------------------------
# Attributes, colour forms, line drawing and erased colour come back as the
# program drew them, with what it wrote while the kernel was up.
popup_over_drawing() {
  start 100 30
  cat >full.sh <<'FULL'
printf '\033[?1049h\033[H\033[2J'
printf '\033[2mdim\033[0m \033[8mhidden\033[0m \033[53mover\033[0m \033[4;58;5;196mulcolour\033[0m '
printf '\033[38;5;1mindex1\033[0m \033[1;38;5;3mbold3\033[0m \033[1;33mbold33\033[0m\r\n'
printf '\033(0lqqk\r\nx  x\r\nmqqj\033(B ascii\r\n'
printf '\033[44m\033[2K\033[0mafter a blue erase\r\n'
sleep 2
printf 'written while up \033[2mdim\033[0m\r\n'
read -r line
printf '\033[?1049l'
FULL
  both "sh full.sh" Enter
  for s in "$plain" "$under"; do wait_for "$s" "ascii" || fail "the drawing did not start in $s"; done
  hotkey
  wait_for "$under" "╔" || fail "the hot key did not pop the kernel up over the drawing"
  wait_for "$plain" "written while up" || fail "the drawing did not go on in the plain pane"
  sleep 0.5
  hotkey
  wait_gone "$under" "╔" || fail "the kernel did not pop down over the drawing"
  wait_for "$under" "written while up" || fail "what the drawing wrote while up was not shown"
  sleep 0.3
  same_screens "the drawing differs after a pop-up"
  both Enter
}
popup_over_drawing

# --- The kernel draws in a state of its own -----------------------------------
# A program in origin mode with a scroll region and line drawing selected, on
# the alternate screen (drawn again at the pop-down) and on the normal one
# (its output replayed): the kernel is drawn at the top in its own glyphs,
# and the program's output goes on in its modes.
popup_over_modes() {  # SCREEN: alternate or normal
  start 100 30
  local enter='' leave=''
  [ "$1" = alternate ] && enter='\033[?1049h\033[H\033[2J' leave='\033[?1049l'
  cat >modes.sh <<MODES
printf '$enter\033[5;20r\033[?6h\033(0'
printf 'lqqk in the region\r\n'
sleep 2
printf 'written while up lqqk\r\n'
read -r line
printf '\033(B\033[?6l\033[r$leave'
MODES
  both "sh modes.sh" Enter
  for s in "$plain" "$under"; do wait_for "$s" "in the region" || fail "the modes did not start in $s ($1)"; done
  hotkey
  wait_for "$under" "╔" || fail "the hot key did not pop the kernel up over the modes ($1)"
  screen "$under" | head -1 | grep -q "^╔" || fail "the kernel was not drawn at the top ($1)"
  screen "$under" | sed -n 2p | grep -q "^║-" || fail "the kernel's text was drawn in line drawing ($1)"
  wait_for "$plain" "written while up" || fail "the modes' output did not go on in the plain pane"
  sleep 0.5
  hotkey
  wait_gone "$under" "╔" || fail "the kernel did not pop down over the modes ($1)"
  wait_for "$under" "written while up" || fail "what was written while up was not shown ($1)"
  sleep 0.3
  same_screens "the program's screen differs after a pop-up over its modes ($1)"
  both Enter
  sleep 0.3
  both "echo after; echo done-\$((6*7))" Enter
  for s in "$plain" "$under"; do wait_for "$s" "done-42" || fail "the shell did not go on in $s ($1)"; done
  sleep 0.3
  same_screens "the program's modes were not its own after the pop-up ($1)"
}
popup_over_modes alternate
popup_over_modes normal

# --- A resize while the kernel is up ------------------------------------------
resize_while_up() {  # FROM_COLS FROM_ROWS TO_COLS TO_ROWS
  start "$1" "$2"
  run_both "seq 1 60"
  hotkey
  wait_for "$under" "╔" || fail "the kernel did not pop up in $1 x $2"
  for s in "$plain" "$under"; do tmux resize-window -t "$s" -x "$3" -y "$4"; done
  sleep 1
  hotkey
  wait_gone "$under" "╔" || fail "the kernel did not pop down after $1 x $2 -> $3 x $4"
  sleep 0.5
  screen "$under" | grep -qE "[╔╗╚╝║═]" && fail "the kernel's frame stayed after $1 x $2 -> $3 x $4"
  run_both "echo after the resize"
  screen "$under" | grep -qx "after the resize" || fail "the shell did not go on after $1 x $2 -> $3 x $4"
}
resize_while_up 79 24 80 25
resize_while_up 70 20 130 45
echo "PASS"
