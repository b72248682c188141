#!/usr/bin/env bash
# Ctrl-C, SIGTERM and SIGHUP in the middle of a long decode in a tmux pane of
# 80x25. After each signal: the program ended by that signal, the terminal is
# back in its own modes (echo and canonical input on, autowrap on), the decoded
# file holds whole packets only and they equal the start of the original, and
# the capture is still YAPP.IN.
#
# Then the same signals in the middle of an upload's data file: the program
# ended by the signal with the terminal back in its modes, the send request
# written before stays, and neither part file (YAPPHEA.$$$, YAPPOUT.$$$) nor
# a header or data file is left. The fault-injection library cuts the reads
# of the file to send to 64 bytes, so that the upload lasts long enough to be
# met part way.
#
#   signals.sh VORNC VORNT FAIL_CALL_LIBRARY
set -euo pipefail

if ! command -v tmux >/dev/null; then
  echo "skipped: tmux is not installed"
  exit 77
fi
unset TMUX  # a server of our own, also when the tests run inside tmux

vornc=$(realpath "$1")
vornt=$(realpath "$2")
fail_call=$(realpath "$3")
size_mib=400

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-signals.XXXXXX")
socket=vorn-signals-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: polls COMMAND every 10 ms.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.01
  done
}

tm() { tmux -L "$socket" "$@"; }
screen_has() { tm capture-pane -p -t "$case_name" | grep -qF -- "$1"; }
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
decoded_at_least() { (($(file_size "$dec/BIG.BIN") >= $1)); }
# A word of `stty -a`, as it stands: "echo", or "-echo" when cleared.
has_mode() { grep -Eq "(^|[ ;])$1([ ;]|$)" <<<"$2"; }

# The file to decode: random bytes through vornt, its header and data files
# joined as a terminal would have captured them.
src=$work/src
dec=$work/dec
mkdir "$src" "$dec"
head -c $((size_mib * 1048576)) /dev/urandom >"$src/BIG.BIN"
(cd "$src" && printf 'BIG.BIN\r\r' | "$vornt" >/dev/null)
cat "$src/YAPP.HEA" "$src/YAPP.OUT" >"$dec/YAPP.IN"
rm "$src/YAPP.OUT"
original_size=$(file_size "$src/BIG.BIN")
capture_size=$(file_size "$dec/YAPP.IN")

# The pane runs vornc in the foreground on the pane's terminal, under a pid
# written down first; then records how it ended and the terminal's modes. The
# pane's shell traps Ctrl-C so that it lives on to run stty (the program still
# gets the default action, as a trap is not inherited). The shell is not
# interactive: an interactive bash puts back its own terminal modes when a job
# dies of a signal, which would hide a program that left raw mode on.
cat >"$work/pane.sh" <<EOF
trap : INT
cd "$dec"
bash -c 'echo \$\$ >vornc.pid; exec "\$0"' "$vornc"
status=\$?
stty -a >stty.txt
echo \$status >status
exec sleep 600
EOF

# The blocks line while the decoding runs: the total, then a count below it.
blocks_total=$(((original_size + 255) / 256))
counter_running() {
  local count
  count=$(tm capture-pane -p -t "$case_name" | sed -n "s|^256 byte blocks      : $blocks_total/\([0-9][0-9]*\)$|\1|p")
  [ -n "$count" ] && ((count > 0 && count < blocks_total))
}

# run_case NAME SIGNAL: decodes until part of the file is written, then sends
# SIGNAL (INT as Ctrl-C typed in the pane, others with kill).
run_case() {
  case_name=$1
  local signal=$2 started=$SECONDS failures_before=$failures
  rm -f "$dec/BIG.BIN" "$dec/status" "$dec/stty.txt" "$dec/vornc.pid"
  tm -f /dev/null new-session -d -s "$case_name" -x 80 -y 25 "bash $work/pane.sh"
  if ! wait_until 20 screen_has "File to process [or?]:"; then
    fail "no file prompt"
    return
  fi
  tm send-keys -t "$case_name" Enter
  if ! wait_until 20 screen_has "or (J)oin to previous:"; then
    fail "no mode question"
    return
  fi
  tm send-keys -t "$case_name" S
  if ! wait_until 60 decoded_at_least 1048576; then
    fail "the decoded file did not grow"
    return
  fi
  # The screen is painted at most about 30 times a second during work.
  if ! wait_until 20 counter_running; then
    fail "the pane shows no block counter running below $blocks_total"
    return
  fi
  local tty raw_modes
  tty=$(tm display -p -t "$case_name" '#{pane_tty}')
  raw_modes=$(stty -a -F "$tty")
  if has_mode echo "$raw_modes" || has_mode icanon "$raw_modes"; then
    fail "the terminal was not in raw mode while decoding"
  fi
  if [ "$signal" = INT ]; then
    tm send-keys -t "$case_name" C-c
  else
    kill -s "$signal" "$(cat "$dec/vornc.pid")"
  fi
  if ! wait_until 60 test -s "$dec/status"; then
    fail "vornc did not end after SIG$signal"
    return
  fi

  local status expected modes size
  status=$(cat "$dec/status")
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected (SIG$signal)"
  modes=$(cat "$dec/stty.txt")
  has_mode echo "$modes" || fail "echo is off after the signal"
  has_mode icanon "$modes" || fail "canonical input is off after the signal"
  [ "$(tm display -p -t "$case_name" '#{wrap_flag}')" = 1 ] || fail "autowrap is off"
  size=$(file_size "$dec/BIG.BIN")
  ((size > 0 && size < original_size)) || fail "decoded size $size: not stopped part way"
  ((size % 256 == 0)) || fail "decoded size $size holds part of a packet"
  cmp -s -n "$size" "$dec/BIG.BIN" "$src/BIG.BIN" || fail "decoded bytes differ from the original"
  [ "$(file_size "$dec/YAPP.IN")" = "$capture_size" ] || fail "YAPP.IN is gone or changed"
  [ ! -e "$dec/YAPP.BAK" ] || fail "the capture was renamed"
  tm kill-session -t "$case_name"
  ((failures > failures_before)) ||
    echo "ok: SIG$signal after $size of $original_size bytes ($((SECONDS - started)) s)"
}

run_case ctrl_c INT
run_case sigterm TERM
run_case sighup HUP

# ---- Uploads ----

enc=$work/enc
mkdir "$enc"
ln "$src/BIG.BIN" "$enc/BIG.BIN"
printf 'YPUT BIG.BIN\r\n\r\n' >"$work/request"
cat >"$work/upload_pane.sh" <<EOF
trap : INT
cd "$enc"
export LD_PRELOAD="$fail_call" VORN_FAIL_READ_CAP=64 VORN_FAIL_KINDS=read VORN_FAIL_NAME=BIG.BIN
export ASAN_OPTIONS=\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0
bash -c 'echo \$\$ >vornt.pid; exec "\$0"' "$vornt"
status=\$?
stty -a >stty.txt
echo \$status >status
exec sleep 600
EOF

upload_total=$((original_size / 256 + 1))
upload_counter_running() {
  local count
  count=$(tm capture-pane -p -t "$case_name" | sed -n "s|^256 byte  blocks     : $upload_total/\([0-9][0-9]*\)$|\1|p")
  [ -n "$count" ] && ((count > 0 && count < upload_total))
}
data_part_at_least() { (($(file_size "$enc/YAPPOUT.\$\$\$") >= $1)); }

# upload_case NAME SIGNAL: uploads over an old set until part of the data
# file is written, then sends SIGNAL (INT as Ctrl-C typed in the pane).
upload_case() {
  case_name=$1
  local signal=$2 started=$SECONDS failures_before=$failures
  rm -f "$enc"/YAPP* "$enc/status" "$enc/stty.txt" "$enc/vornt.pid"
  printf 'YPUT OLD.BIN\r\n' >"$enc/YAPP.SND"
  printf '\001\012OLD.BIN\0001\000' >"$enc/YAPP.HEA"
  printf '\002\001x\003\001' >"$enc/YAPP.OUT"
  tm -f /dev/null new-session -d -s "$case_name" -x 80 -y 25 "bash $work/upload_pane.sh"
  if ! wait_until 20 screen_has "File to send [?=help]:"; then
    fail "no file prompt"
    return
  fi
  tm send-keys -t "$case_name" BIG.BIN Enter
  if ! wait_until 20 screen_has "Description for file :"; then
    fail "no description prompt"
    return
  fi
  tm send-keys -t "$case_name" Enter
  if ! wait_until 60 data_part_at_least 1048576; then
    fail "the data file did not grow"
    return
  fi
  if ! wait_until 20 upload_counter_running; then
    fail "the pane shows no block counter running below $upload_total"
    return
  fi
  if [ "$signal" = INT ]; then
    tm send-keys -t "$case_name" C-c
  else
    kill -s "$signal" "$(cat "$enc/vornt.pid")"
  fi
  if ! wait_until 60 test -s "$enc/status"; then
    fail "vornt did not end after SIG$signal"
    return
  fi

  local status expected modes name
  status=$(cat "$enc/status")
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected (SIG$signal)"
  modes=$(cat "$enc/stty.txt")
  has_mode echo "$modes" || fail "echo is off after the signal"
  has_mode icanon "$modes" || fail "canonical input is off after the signal"
  [ "$(tm display -p -t "$case_name" '#{wrap_flag}')" = 1 ] || fail "autowrap is off"
  cmp -s "$enc/YAPP.SND" "$work/request" || fail "YAPP.SND is not the new send request"
  for name in 'YAPPHEA.$$$' 'YAPPOUT.$$$' YAPP.HEA YAPP.OUT; do
    [ ! -e "$enc/$name" ] || fail "$name is left after SIG$signal"
  done
  tm kill-session -t "$case_name"
  ((failures > failures_before)) || echo "ok: upload, SIG$signal ($((SECONDS - started)) s)"
}

upload_case upload_ctrl_c INT
upload_case upload_sigterm TERM
upload_case upload_sighup HUP

((failures == 0))
