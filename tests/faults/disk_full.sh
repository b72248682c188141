#!/usr/bin/env bash
# A full disk while decoding and while encoding. The file-size limit of the
# shell (ulimit -f, in KiB; the programs ignore SIGXFSZ, so the write that
# meets the limit comes up short) stops a file part way; the fault-injection
# library makes every write to one file fail with ENOSPC, as on a disk that is
# full from the start. Standard input and output are pipes here.
#
#   disk_full.sh VORNC VORNT FAIL_CALL_LIBRARY
set -euo pipefail

vornc=$(realpath "$1")
vornt=$(realpath "$2")
fail_call=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-disk-full.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

kDecodeFull="Trying to write, not able ! (disc full??)"
kEncodeFull="Write error ! (disk may be full!)"

# run DIR LIMIT_KIB KEYS PROGRAM [FULL_FILE]: the screen goes to
# DIR/screen.txt, the exit status to $status. LIMIT_KIB "-" sets no limit; the
# first write to FULL_FILE finds no space left.
run() {
  local dir=$1 limit=$2 keys=$3 program=$4 full=${5:-}
  status=0
  (
    cd "$dir"
    [ "$limit" = - ] || ulimit -f "$limit"
    if [ -n "$full" ]; then
      export LD_PRELOAD=$fail_call VORN_FAIL_AT=1 VORN_FAIL_STICKY=1 VORN_FAIL_ERRNO=28 VORN_FAIL_KINDS=write \
        VORN_FAIL_NAME=$full ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
    fi
    printf %b "$keys" | "$program" >screen.txt
  ) || status=$?
}

# expect_stop DIR MESSAGE: exit status 0 and MESSAGE on a line of its own.
expect_stop() {
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  grep -qxF -- "$2" "$1/screen.txt" || fail "no \"$2\" on the screen: $(cat "$1/screen.txt")"
}

# The file to send and, through vornt with no limit, its standard YAPP capture.
src=$work/src
mkdir "$src"
head -c 1048576 /dev/urandom >"$src/DATA.BIN"
(cd "$src" && printf 'DATA.BIN\r\r' | "$vornt" >/dev/null)
capture() {
  mkdir -p "$1"
  rm -f "$1"/*
  cat "$src/YAPP.HEA" "$src/YAPP.OUT" >"$1/YAPP.IN"
}

# ---- Decoding ----

# 100 KiB hold 400 packets of 256 bytes; the 401st write stores nothing.
case_name="decode, file-size limit"
dir=$work/decode_limit
capture "$dir"
run "$dir" 100 '\rS' "$vornc"
expect_stop "$dir" "$kDecodeFull"
size=$(file_size "$dir/DATA.BIN")
[ "$size" = 102400 ] || fail "decoded file holds $size bytes, expected 102400"
cmp -s -n 102400 "$dir/DATA.BIN" "$src/DATA.BIN" || fail "decoded bytes differ from the original"
[ -e "$dir/YAPP.IN" ] || fail "the capture is not YAPP.IN any more"
[ ! -e "$dir/YAPP.BAK" ] || fail "the capture was renamed"
[ ! -e "$dir/YAPP.BRK" ] || fail "YAPP.BRK was made"
[ ! -e "$dir/YAPP.ERR" ] || fail "YAPP.ERR was made"

case_name="decode, no space left"
dir=$work/decode_enospc
capture "$dir"
run "$dir" - '\rS' "$vornc" DATA.BIN
expect_stop "$dir" "$kDecodeFull"
[ "$(file_size "$dir/DATA.BIN")" = 0 ] || fail "the decoded file holds bytes"
[ -e "$dir/YAPP.IN" ] || fail "the capture is not YAPP.IN any more"

# ---- Encoding ----

# The header and data files are made under their part names and named only
# once both are complete; a failed run erases the part files and leaves the
# send request alone, so no set under the names looks ready.
header_part='YAPPHEA.$$$'
data_part='YAPPOUT.$$$'
no_set() {
  [ ! -e "$1/YAPP.HEA" ] || fail "YAPP.HEA is there after a failure"
  [ ! -e "$1/YAPP.OUT" ] || fail "YAPP.OUT is there after a failure"
  [ ! -e "$1/$header_part" ] || fail "$header_part is left after a failure"
  [ ! -e "$1/$data_part" ] || fail "$data_part is left after a failure"
  cmp -s "$1/YAPP.SND" "$src/YAPP.SND" || fail "YAPP.SND differs from a run with room"
}

# 129 KiB hold exactly 512 packets of 258 bytes (2 + 256), and the small
# YAPP.SND and YAPP.HEA fit well under the limit: the 513th packet's write
# fails, with the counter at the 512 written.
case_name="encode, file-size limit"
dir=$work/encode_limit
mkdir "$dir"
cp "$src/DATA.BIN" "$dir/"
run "$dir" 129 'DATA.BIN\r\r' "$vornt"
expect_stop "$dir" "$kEncodeFull"
grep -qxF "256 byte  blocks     : 4097/512" "$dir/screen.txt" || fail "the counter does not stand at 512"
no_set "$dir"

case_name="encode data, no space left"
dir=$work/encode_enospc
mkdir "$dir"
cp "$src/DATA.BIN" "$dir/"
run "$dir" - 'DATA.BIN\r\r' "$vornt" "$data_part"
expect_stop "$dir" "$kEncodeFull"
grep -qF "Writing data file    : DATA.BIN" "$dir/screen.txt" || fail "stopped before the data file"
no_set "$dir"

# The header write fails: the stop follows the header file's line, before
# its length line.
case_name="encode header, no space left"
dir=$work/encode_header
mkdir "$dir"
cp "$src/DATA.BIN" "$dir/"
run "$dir" - 'DATA.BIN\r\r' "$vornt" "$header_part"
expect_stop "$dir" "$kEncodeFull"
grep -qxF "Writing header file  : YAPP.HEA" "$dir/screen.txt" || fail "no header file line"
! grep -qF "length  :" "$dir/screen.txt" || fail "a length line follows the failed header write"
! grep -qF "Writing data file" "$dir/screen.txt" || fail "the data file was begun after the header failed"
no_set "$dir"

((failures == 0)) && echo "ok: full disk while decoding and encoding"
