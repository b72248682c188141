#!/usr/bin/env bash
# Keys as a real terminal sends them: F9 and Delete at the decoder's mode
# question answer C and S (their second key codes are those of C and S);
# cursor and function keys at the encoder's closing question are ignored,
# not taken for the Esc that begins their sequences; a lone Esc there ends
# the program.
# Usage: keys.sh PATH_TO_VORNC PATH_TO_VORNT
source "$(dirname "$0")/tmux_lib.sh"
vornc=$1
vornt=$2
setup

make_data "$root/KEYS.BIN" 300 77

# decode_with_key KEY MODE TYPE: a capture of MODE answered with KEY.
decode_with_key() {
  rm -rf "${work:?}"/*
  make_capture "$work/YAPP.IN" "$root/KEYS.BIN" KEYS.BIN "$2" ""
  cp "$work/YAPP.IN" "$root/YAPP.IN"
  start "$vornc"
  wait_row 9 "File to process [or?]: YAPP.IN"
  keys Enter
  wait_row 12 "or (J)oin to previous: $kDot"
  keys "$1"
  wait_exit
  check_rows 12 "or (J)oin to previous: $2" "" "Capture file type    : $3"
  check_row 21 "256 byte blocks      : 2/2"
  check_row 24 "OK !"
  check_equal "exit code" "$exit_code" 0
  check_terminal_restored
  check_file "$work/KEYS.BIN" "$root/KEYS.BIN"
  check_file "$work/YAPP.BAK" "$root/YAPP.IN"
}

echo "== F9 answers C"
decode_with_key F9 C YappC
echo "== Delete answers S"
decode_with_key DC S Yapp

closing="....Press enter to continue.... OR ....ESC to stop program...."

# Types a missing name and the mask *.* at the encoder; waits for the listing.
encoder_listing() {
  wait_row 7 "File to send [?=help]: "
  check_empty_rows 8 25
  type_text NOPE.TXT
  keys Enter
  wait_row 11 "ENTER to retry --- OR --- Dir_mask for directory : "
  check_row 9 "File   *NOPE.TXT*   not found !"
  type_text '*.*'
  keys Enter
  wait_row 16 "$closing"
  # The old send request was removed before the prompt.
  check_row 13 "TEST.TXT"
}

echo "== keys with sequences at the closing question, then a lone Esc"
rm -rf "${work:?}"/*
echo data >"$work/TEST.TXT"
echo "YPUT OLD.TXT" >"$work/YAPP.SND"
start "$vornt"
encoder_listing
keys Up F1 Left PageDown
# Still waiting: Enter starts a new pass.
keys Enter
wait_row 7 "File to send [?=help]: "
check_empty_rows 8 25
encoder_listing
keys Escape
wait_exit
check_equal "exit code" "$exit_code" 0
check_row 16 "$closing"
check_empty_rows 17 25
check_terminal_restored
[[ ! -e $work/YAPP.SND ]] || fail "YAPP.SND is still there after Esc"

finish
