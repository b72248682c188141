#!/usr/bin/env bash
# The full-screen decoder's added keys at a real terminal: A at the mode
# question on a YappC capture, a standard one and a resumption of YAPP.BRK;
# the repair of a capture a TNC's AUTOLF damaged, offered before the break
# report and taken by R, or declined; the next transfer of a capture,
# offered after "OK !" and taken by N, or declined.
# Usage: decoder_offers.sh PATH_TO_VORNC
source "$(dirname "$0")/tmux_lib.sh"
vornc=$1
setup

banner_rows vornc
prompt="File to process [or?]: YAPP.IN"
repair_offer="Press R to repair (lf-after-cr) and decode again, any other key to go on"
next_offer="1 more transfer follows: press N to decode it, any other key to end"

# 600 bytes, 3 blocks; every byte value in each 256, CR included. Its
# header's length byte is 15: a LF after a CR leaves the header whole.
make_data "$root/DATA.BIN" 600 200
name=REPORT.BIN

# The program started on YAPP.IN in $work, the mode question waiting.
start_at_question() {
  start "$vornc"
  wait_row 9 "$prompt"
  keys Enter
  wait_row 12 "or (J)oin to previous: $kDot"
}

# Rows 12 to 21 of a decoding of DATA.BIN as $name answered with KEY: TYPE, the
# header size REMOVED and the blocks line BLOCKS.
info_rows() {  # KEY TYPE REMOVED BLOCKS
  rows=("or (J)oin to previous: $1" "" "Capture file type    : $2" ""
    "Writing file         : $name" "Received length      : 600" ""
    "Removing header      : $3" "" "256 byte blocks      : $4")
}

# Rows 12 to 24 of a complete decoding answered with KEY.
ok_rows() {  # KEY TYPE REMOVED BLOCKS
  info_rows "$@"
  rows+=("Counted length       : 600" "" "OK !")
}

echo "== A on a YappC capture"
make_capture "$work/YAPP.IN" "$root/DATA.BIN" "$name" C ""
cp "$work/YAPP.IN" "$root/yappc.in"
start_at_question
type_text A
wait_exit
check_equal "exit code" "$exit_code" 0
check_rows 1 "${banner[@]}"
check_rows 9 "$prompt" "" "Yapp(C) or (S)tandard"
ok_rows A YappC 17 3/3
check_rows 12 "${rows[@]}"
check_row 25 ""
check_file "$work/$name" "$root/DATA.BIN"
check_file "$work/YAPP.BAK" "$root/yappc.in"
check_terminal_restored

echo "== a on a standard capture"
rm -f "$work"/*
make_capture "$work/YAPP.IN" "$root/DATA.BIN" "$name" S ""
cp "$work/YAPP.IN" "$root/standard.in"
start_at_question
type_text a
wait_exit
check_equal "exit code" "$exit_code" 0
ok_rows A Yapp 17 3/3
check_rows 12 "${rows[@]}"
check_file "$work/$name" "$root/DATA.BIN"
check_file "$work/YAPP.BAK" "$root/standard.in"

echo "== A on a resumption"
# A transfer that broke after two blocks, its break files made by a run
# from a script; then the capture of the resumed download: the header of
# the whole file and the rest of its data.
rm -f "$work"/*
make_capture "$root/whole.in" "$root/DATA.BIN" "$name" C ""
head -c $((17 + 2 * 259)) "$root/whole.in" >"$work/YAPP.IN"
(cd "$work" && "$vornc" -m c YAPP.IN >/dev/null 2>&1) || true
check_equal "saved part" "$(stat -c %s "$work/YAPP.BRK" 2>/dev/null)" 512
[[ -f $work/YAPP.ERR ]] || fail "no YAPP.ERR after the break"
rm -f "$work/YAPP.BAK"
tail -c +513 "$root/DATA.BIN" >"$root/REST.BIN"
{
  head -c 17 "$root/whole.in"
  data_packets "$root/REST.BIN" C
  printf '\3\1\r\nFBB>'
} >"$work/YAPP.IN"
cp "$work/YAPP.IN" "$root/resumed.in"
start_at_question
type_text A
wait_exit
check_equal "exit code" "$exit_code" 0
# Joined: the count goes on from the two saved blocks, and a line above
# "OK !" tells of the join, so the screen is one row further up.
info_rows A YappC 17 3/3
rows+=("Counted length       : 600" "" "Joined YAPP.BRK      : 512 bytes" "OK !")
check_rows 11 "${rows[@]}"
check_file "$work/$name" "$root/DATA.BIN"
check_file "$work/YAPP.BAK" "$root/resumed.in"
[[ ! -e $work/YAPP.BRK && ! -e $work/YAPP.ERR ]] || fail "the saved part is left after the join"

# A text of 600 bytes whose lines end in CR, as packet radio ends them, and
# its capture with every CR followed by a LF, as a TNC's AUTOLF makes it.
repeat_text "73 de the BBS, a line of its text"$'\r' 20 | head -c 600 >"$root/TEXT.BIN"
autolf_capture() {
  rm -f "$work"/*
  make_capture "$root/clean.in" "$root/TEXT.BIN" "$name" C "Ready to send"$'\r'
  LC_ALL=C sed 's/\r/\r\n/g' "$root/clean.in" >"$work/YAPP.IN"
  cp "$work/YAPP.IN" "$root/autolf.in"
}

# The break at the first packet, and the offer below its blocks line.
wait_for_repair_offer() {
  start_at_question
  type_text C
  wait_row 22 "$repair_offer"
  # The LF after the BBS line's CR stands before the header.
  info_rows C YappC 32 3/
  check_rows 12 "${rows[@]}"
  check_empty_rows 23 25
  # No break file before the answer, and the capture keeps its name; the
  # decoded file holds what came before the break, as in every decoding.
  check_equal "files while the offer waits" "$(ls "$work")" "$name
YAPP.IN"
}

echo "== the repair offered and taken by R"
autolf_capture
wait_for_repair_offer
type_text R
wait_exit
check_equal "exit code" "$exit_code" 0
# The repaired run below an empty line, the screen scrolled by 11 rows: its
# lines, the LF after the BBS line undone, then the repair's line, which
# counts the LF after that CR, after each of the 17 CRs of the text and
# after the CR of the BBS prompt, and "OK !".
check_rows 10 "256 byte blocks      : 3/" "$repair_offer" "" "Capture file type    : YappC" "" \
  "Writing file         : $name" "Received length      : 600" "" \
  "Removing header      : 31" "" "256 byte blocks      : 3/3" "Counted length       : 600" "" \
  "Repaired             : lf-after-cr, 19 bytes removed" "OK !" ""
check_file "$work/$name" "$root/TEXT.BIN"
check_file "$work/YAPP.BAK" "$root/autolf.in"
check_equal "files after the repair" "$(ls "$work")" "$name
YAPP.BAK"
check_terminal_restored

echo "== the repair offered and declined"
autolf_capture
wait_for_repair_offer
type_text x
wait_exit
check_equal "exit code" "$exit_code" 0
# The break report below the offer, the screen scrolled by 4 rows.
check_rows 17 "256 byte blocks      : 3/" "$repair_offer" "" \
  "Checksum error!!    ->YAPP.ERR created" "Partial file        ->YAPP.BRK created" \
  "Length               : 0"
check_equal "files after the break" "$(ls "$work")" "YAPP.BAK
YAPP.BRK
YAPP.ERR"

echo "== the next transfer offered and taken by N"
make_data "$root/NEXT.BIN" 300 7
two_transfers() {
  rm -f "$work"/*
  make_capture "$root/first.in" "$root/DATA.BIN" "$name" C ""
  make_capture "$root/second.in" "$root/NEXT.BIN" NEXT.BIN C $'\r\n'
  cat "$root/first.in" "$root/second.in" >"$work/YAPP.IN"
  cp "$work/YAPP.IN" "$root/two.in"
  start_at_question
  type_text C
  wait_row 25 "$next_offer"
  ok_rows C YappC 17 3/3
  check_rows 12 "${rows[@]}"
  [[ ! -f $ctl/exit_code ]] || fail "the run ended without waiting for a key"
}
two_transfers
type_text N
wait_exit
check_equal "exit code" "$exit_code" 0
# The second transfer's lines below an empty one, the screen scrolled by 13
# rows; its header stands after the first one's end-of-file packet, the BBS
# prompt and a line end: 6 + 2 + 15 bytes.
check_rows 11 "OK !" "$next_offer" "" "Capture file type    : YappC" "" \
  "Writing file         : NEXT.BIN" "Received length      : 300" "" \
  "Removing header      : 23" "" "256 byte blocks      : 2/2" "Counted length       : 300" "" \
  "OK !"
check_row 25 ""
check_file "$work/$name" "$root/DATA.BIN"
check_file "$work/NEXT.BIN" "$root/NEXT.BIN"
check_file "$work/YAPP.BAK" "$root/two.in"

echo "== the next transfer offered and declined"
two_transfers
keys Escape
wait_exit
check_equal "exit code" "$exit_code" 0
# The key's line end scrolled the screen by one row.
check_rows 23 "OK !" "$next_offer" ""
check_equal "files after the first" "$(ls "$work")" "$name
YAPP.BAK"

finish
