#!/usr/bin/env bash
# SIGTERM and SIGHUP in the middle of `vornc --repair` on a damaged capture of
# 300 MiB: while the copy with the damage undone is being written, and while
# that copy is being decoded. After each signal: the program ended by that
# signal, no copy (no *.$$$ file) is left under the YAPP path, the capture is
# still YAPP.IN as it was and not renamed.
#
#   repair_signals.sh VORNC VORNT
set -euo pipefail
shopt -s nullglob

vornc=$(realpath "$1")
vornt=$(realpath "$2")
size_mib=300

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-repair-signals.XXXXXX")
pid=
cleanup() {
  [ -z "$pid" ] || kill -s KILL "$pid" 2>/dev/null || true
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

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
copies() { echo "$run"/*.\$\$\$; }
copy_at_least() {
  local copy
  copy=$(copies)
  [ -n "$copy" ] && (($(file_size "$copy") >= $1))
}
decoded_at_least() { (($(file_size "$run/BIG.BIN") >= $1)); }

# The capture: random bytes through vornt in YappC, its header and data files
# joined as a terminal would have captured them, and a LF put after every CR
# as a TNC with AUTOLF on does.
src=$work/src
run=$work/run
mkdir "$src" "$run"
head -c $((size_mib * 1048576)) /dev/urandom >"$src/BIG.BIN"
(cd "$src" && "$vornt" --yappc --no-description BIG.BIN >/dev/null)
cat "$src/YAPP.HEA" "$src/YAPP.OUT" |
  perl -pe 'BEGIN { $/ = \65536 } s/\r/\r\n/g' >"$src/YAPP.IN"
rm "$src/YAPP.HEA" "$src/YAPP.OUT"
capture_size=$(file_size "$src/YAPP.IN")

# run_case NAME SIGNAL PHASE: repairs until PHASE (copy: the copy holds 1 MiB
# and is not complete; decode: the decoded file holds 1 MiB), then sends
# SIGNAL.
run_case() {
  case_name=$1
  local signal=$2 phase=$3 started=$SECONDS failures_before=$failures
  rm -rf "${run:?}"/*
  cp "$src/YAPP.IN" "$run/"
  (cd "$run" && exec "$vornc" --repair YAPP.IN >out.txt 2>err.txt) &
  pid=$!
  if [ "$phase" = copy ]; then
    if ! wait_until 60 copy_at_least 1048576; then
      fail "no copy grew"
      return
    fi
  elif ! wait_until 60 decoded_at_least 1048576; then
    fail "the decoded file did not grow"
    return
  fi
  local copy copy_size
  copy=$(copies)
  copy_size=$(file_size "$copy")
  kill -s "$signal" "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  if [ "$phase" = copy ]; then
    [ ! -e "$run/BIG.BIN" ] || fail "the decoding had begun: the copy was complete"
    ((copy_size < capture_size)) || fail "the copy was complete at the signal"
  fi
  local expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected (SIG$signal)"
  local left
  left=$(copies)
  [ -z "$left" ] || fail "a copy is left behind: $left ($(file_size "$left") bytes)"
  cmp -s "$run/YAPP.IN" "$src/YAPP.IN" || fail "YAPP.IN is gone or changed"
  [ ! -e "$run/YAPP.BAK" ] || fail "the capture was renamed"
  ((failures > failures_before)) ||
    echo "ok: SIG$signal in the $phase, copy at $copy_size of $capture_size bytes ($((SECONDS - started)) s)"
}

run_case term_in_copy TERM copy
run_case hup_in_copy HUP copy
run_case term_in_decode TERM decode

((failures == 0))
