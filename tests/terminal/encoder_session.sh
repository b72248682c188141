#!/usr/bin/env bash
# A whole encoder session at a real terminal, without VORN.CFG (send command
# YPUT, description on): the file prompt, the description typed with a
# correction and two letters beyond ASCII, the progress lines, and the three
# files byte for byte. Files of an earlier run are replaced.
# Usage: encoder_session.sh PATH_TO_VORNT
source "$(dirname "$0")/tmux_lib.sh"
vornt=$1
setup

make_data "$work/TEST.TXT" 1000 5
cp "$work/TEST.TXT" "$root/TEST.TXT"
# Left from an earlier run, and longer than the new ones.
make_data "$work/YAPP.SND" 3000 1
make_data "$work/YAPP.HEA" 3000 2
make_data "$work/YAPP.OUT" 3000 3

# ü and ß: typed as UTF-8, kept as code page 437 (0x81, 0xE1).
description_shown=$'Test file for Gr\xc3\xbc\xc3\x9fe'
printf 'YPUT TEST.TXT\r\nTest file for Gr\x81\xe1e\r\n' >"$root/YAPP.SND"
printf '\x01\x0eTEST.TXT\x001000\x00' >"$root/YAPP.HEA"
{
  data_packets "$root/TEST.TXT" S
  printf '\x03\x01'
} >"$root/YAPP.OUT"

banner_rows vornt
config_rows=("Yapp send command    : YPUT" "Yapp send description: TRUE")

start "$vornt"
wait_row 7 "File to send [?=help]: "
check_rows 1 "${banner[@]}" "" "${config_rows[@]}"
check_empty_rows 8 25
check_raw_mode

type_text TEST.TXT
wait_row 7 "File to send [?=help]: TEST.TXT"
keys Enter
wait_row 8 "Description for file : "
type_text "Test filx"
keys BSpace
type_text $'e for Gr\xc3\xbc\xc3\x9fe'
wait_row 8 "Description for file : $description_shown"
keys Enter
wait_exit

check_rows 1 "${banner[@]}" "" "${config_rows[@]}"
check_rows 7 \
  "File to send [?=help]: TEST.TXT" \
  "Description for file : $description_shown" \
  "" \
  "Writing send req.    : YAPP.SND" \
  "Writing header file  : YAPP.HEA" \
  "             length  : 16" \
  "" \
  "Writing data file    : TEST.TXT" \
  "into output  file    : YAPP.OUT" \
  "             length  : 1000" \
  "256 byte  blocks     : 4/4" \
  "" \
  "Writing tailer       : 2" \
  "" \
  "OK !"
check_empty_rows 22 25
check_equal "exit code" "$exit_code" 0
check_terminal_restored

check_file "$work/YAPP.SND" "$root/YAPP.SND"
check_file "$work/YAPP.HEA" "$root/YAPP.HEA"
check_file "$work/YAPP.OUT" "$root/YAPP.OUT"
check_file "$work/TEST.TXT" "$root/TEST.TXT"
# The packet starts of YAPP.OUT, read straight from the file: three full data
# packets, one of 232 bytes, the end-of-file packet; 1010 bytes in all.
check_equal "length of YAPP.OUT" "$(stat -c %s "$work/YAPP.OUT")" 1010
for start_and_bytes in "0:2 0" "258:2 0" "516:2 0" "774:2 232" "1008:3 1"; do
  offset=${start_and_bytes%%:*}
  check_equal "YAPP.OUT at $offset" "$(od -An -tu1 -j "$offset" -N 2 "$work/YAPP.OUT" | xargs)" \
    "${start_and_bytes#*:}"
done

finish
