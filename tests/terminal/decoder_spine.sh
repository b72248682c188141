#!/usr/bin/env bash
# A download decoded at a real terminal: Enter takes the default capture
# YAPP.IN, C answers the mode question, and the run shows its info lines and
# "OK !" on their fixed rows, writes TEST.TXT and keeps the capture as
# YAPP.BAK. Once more on an 80x24 terminal, which shows the rows that hold the
# cursor, and once with both keys typed before the program has started.
# Usage: decoder_spine.sh PATH_TO_VORNC
source "$(dirname "$0")/tmux_lib.sh"
vornc=$1
setup

# 30 bytes of BBS text before the header: the download command's echo and the
# BBS's reply, which ends in ^E^A.
bbs_text=$'YGET TEST.TXT\r\nReady to send\x05\x01'
check_equal "length of the BBS text" "${#bbs_text}" 30
make_data "$root/TEST.TXT" 1000 11
make_capture "$root/YAPP.IN" "$root/TEST.TXT" TEST.TXT C "$bbs_text"

banner_rows vornc
prompt="File to process [or?]: YAPP.IN"

# Rows 9 to 24 of a complete run.
final_rows=(
  "$prompt"
  ""
  "Yapp(C) or (S)tandard"
  "or (J)oin to previous: C"
  ""
  "Capture file type    : YappC"
  ""
  "Writing file         : TEST.TXT"
  "Received length      : 1000"
  ""
  "Removing header      : 46"
  ""
  "256 byte blocks      : 4/4"
  "Counted length       : 1000"
  ""
  "OK !"
)

check_outcome() {
  check_equal "exit code" "$exit_code" 0
  check_terminal_restored
  check_file "$work/TEST.TXT" "$root/TEST.TXT"
  check_file "$work/YAPP.BAK" "$root/YAPP.IN"
  [[ ! -e $work/YAPP.IN ]] || fail "YAPP.IN is still there"
}

echo "== 80x25"
cp "$root/YAPP.IN" "$work/YAPP.IN"
start "$vornc"
wait_row 9 "$prompt"
check_rows 1 "${banner[@]}"
check_empty_rows 4 8
check_empty_rows 10 25
check_raw_mode

keys Enter
wait_row 12 "or (J)oin to previous: $kDot"
check_rows 9 "$prompt" "" "Yapp(C) or (S)tandard"
check_empty_rows 13 25

type_text C
wait_exit
check_rows 1 "${banner[@]}"
check_empty_rows 4 8
check_rows 9 "${final_rows[@]}"
check_row 25 ""
check_outcome

echo "== 80x24"
rm -f "$work"/*
cp "$root/YAPP.IN" "$work/YAPP.IN"
start "$vornc" 24
# The cursor stands on row 9, so the view begins with the screen's first row.
wait_row 9 "$prompt"
check_rows 1 "${banner[@]}"
keys Enter
wait_row 12 "or (J)oin to previous: $kDot"
type_text C
wait_exit
# The cursor ends on row 25, so the view shows rows 2 to 25 of the screen.
check_rows 1 "${banner[@]:1}"
check_empty_rows 3 7
check_rows 8 "${final_rows[@]}"
check_row 24 ""
check_outcome

echo "== keys typed while the program starts"
rm -f "$work"/*
cp "$root/YAPP.IN" "$work/YAPP.IN"
start_typed_ahead "$vornc" Enter C
wait_exit
# The terminal echoed the keys before the program cleared the screen, which
# moved that echo into the scrollback.
tmux_ clear-history
check_rows 1 "${banner[@]}"
check_rows 9 "${final_rows[@]}"
check_outcome

finish
