#!/usr/bin/env bash
# Standard output that cannot be written: a pipe whose reader has gone, and
# a full disk (/dev/full) behind a full-screen run whose output is no
# terminal. The programs never die of SIGPIPE and never end a lost screen with
# status 0: status 74 and one line on standard error.
#
#   closed_output.sh VORNC VORNT
set -uo pipefail

vornc=$(realpath "$1")
vornt=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-closed.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}

# expect STATUS PROGRAM_NAME: the status and the one line on standard error.
expect() {
  local status
  status=$(cat "$work/status")
  [ "$status" = "$1" ] || fail "status $status, expected $1"
  [ "$(cat "$work/err")" = "$2: write error on standard output" ] ||
    fail "standard error: $(cat "$work/err")"
}

# into_closed_pipe DIR COMMAND...: COMMAND in DIR, its standard output a pipe
# whose reader has exited before the first write.
into_closed_pipe() {
  local dir=$1
  shift
  { sleep 0.3; (cd "$dir" && "$@" 2>"$work/err"); echo $? >"$work/status"; } | true
}

# A capture of a small file, made with vornt.
src=$work/src
mkdir "$src"
head -c 3000 /dev/urandom >"$src/DATA.BIN"
(cd "$src" && "$vornt" --no-description DATA.BIN >/dev/null) || fail "no capture made"
capture() {
  rm -rf "$work/run"
  mkdir "$work/run"
  cat "$src/YAPP.HEA" "$src/YAPP.OUT" >"$work/run/YAPP.IN"
  cp "$src/DATA.BIN" "$work/run/FILE.BIN"
}

case_name="vornc --help into a closed pipe"
capture
into_closed_pipe "$work/run" "$vornc" --help
expect 74 vornc

case_name="vornt --version into a closed pipe"
into_closed_pipe "$work/run" "$vornt" --version
expect 74 vornt

case_name="vornc batch into a closed pipe"
capture
into_closed_pipe "$work/run" "$vornc" -m s
expect 74 vornc
cmp -s "$work/run/DATA.BIN" "$src/DATA.BIN" || fail "the file was not decoded"

case_name="vornt batch into a closed pipe"
capture
into_closed_pipe "$work/run" "$vornt" --no-description FILE.BIN
expect 74 vornt

case_name="vornc full-screen run, output on a full disk"
capture
(cd "$work/run" && printf '\rS' | "$vornc" >/dev/full 2>"$work/err"; echo $? >"$work/status")
expect 74 vornc
cmp -s "$work/run/DATA.BIN" "$src/DATA.BIN" || fail "the file was not decoded"

case_name="vornt full-screen run, output on a full disk"
capture
(cd "$work/run" && printf 'FILE.BIN\r\r' | "$vornt" >/dev/full 2>"$work/err"; echo $? >"$work/status")
expect 74 vornt

((failures == 0)) && echo "ok: a closed pipe and a full disk end in status 74 with one line"
((failures == 0))
