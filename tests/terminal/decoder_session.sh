#!/usr/bin/env bash
# A whole decoder session at a real terminal: a name that is not found, the
# not-found dialogue, a directory listing, a new pass, the default capture and
# a complete decoding. Then a second session left with Esc at the listing's
# closing question.
# Usage: decoder_session.sh PATH_TO_VORNC
source "$(dirname "$0")/tmux_lib.sh"
vornc=$1
setup

# A capture that begins with the header: header size 15, 3 blocks.
make_data "$root/DATA.BIN" 600 200
make_capture "$root/YAPP.IN" "$root/DATA.BIN" DATA.BIN C ""

# Plain files to list; a directory and a hidden file, which are not listed.
for name in ALPHA.TXT BETA.DAT DELTA GAMMA.TXT KAPPA.BIN LAMBDA.TXT; do
  echo "$name" >"$work/$name"
done
mkdir "$work/DOWN"
echo hidden >"$work/.hidden"

banner_rows vornc
prompt="File to process [or?]: "
closing="....Press enter to continue.... OR ....ESC to stop program...."

# The not-found dialogue for NOPE.IN with MASK typed, rows 9 to 13.
dialogue_rows() {  # MASK
  dialogue=("${prompt}NOPE.IN" "" "File   *NOPE.IN*   not found !" ""
    "ENTER to retry --- OR --- Dir_mask for directory : $1")
}

# Types NOPE.IN at the prompt and MASK at the dialogue.
not_found_with_mask() {  # MASK
  wait_row 9 "${prompt}YAPP.IN"
  type_text NOPE.IN
  wait_row 9 "${prompt}NOPE.IN"  # the shown default gave way to the typed name
  keys Enter
  dialogue_rows ""
  wait_row 13 "${dialogue[4]}"
  check_rows 1 "${banner[@]}"
  check_empty_rows 4 8
  check_rows 9 "${dialogue[@]}"
  check_empty_rows 14 25
  type_text "$1"
  dialogue_rows "$1"
  wait_row 13 "${dialogue[4]}"
  keys Enter
}

echo "== not found, listing, new pass, decoding"
cp "$root/YAPP.IN" "$work/YAPP.IN"
start "$vornc"
not_found_with_mask '*.*'
wait_row 19 "$closing"
check_rows 1 "${banner[@]}"
check_rows 9 "${dialogue[@]}"
# Names in name order at columns 1, 16, 32, 48 and 64, then a second row.
check_row 14 ""
check_row 15 "$(printf '%-15s%-16s%-16s%-16s%s' ALPHA.TXT BETA.DAT DELTA GAMMA.TXT KAPPA.BIN)"
check_row 16 "$(printf '%-15s%s' LAMBDA.TXT YAPP.IN)"
check_empty_rows 17 18
check_empty_rows 20 25

keys Enter
wait_row 9 "${prompt}YAPP.IN"
check_rows 1 "${banner[@]}"
check_empty_rows 4 8
check_empty_rows 10 25

keys Enter
wait_row 12 "or (J)oin to previous: $kDot"
check_rows 9 "${prompt}YAPP.IN" "" "Yapp(C) or (S)tandard"
type_text C
wait_exit
check_rows 1 "${banner[@]}"
check_rows 9 \
  "${prompt}YAPP.IN" \
  "" \
  "Yapp(C) or (S)tandard" \
  "or (J)oin to previous: C" \
  "" \
  "Capture file type    : YappC" \
  "" \
  "Writing file         : DATA.BIN" \
  "Received length      : 600" \
  "" \
  "Removing header      : 15" \
  "" \
  "256 byte blocks      : 3/3" \
  "Counted length       : 600" \
  "" \
  "OK !" \
  ""
check_equal "exit code" "$exit_code" 0
check_terminal_restored
check_file "$work/DATA.BIN" "$root/DATA.BIN"
check_file "$work/YAPP.BAK" "$root/YAPP.IN"

echo "== Esc at the closing question"
rm -f "$work/DATA.BIN" "$work/YAPP.BAK"
cp "$root/YAPP.IN" "$work/YAPP.IN"
start "$vornc"
not_found_with_mask '*.TXT'
wait_row 18 "$closing"
check_row 15 "$(printf '%-15s%-16s%s' ALPHA.TXT GAMMA.TXT LAMBDA.TXT)"
check_empty_rows 16 17
keys Escape
wait_exit
check_equal "exit code" "$exit_code" 0
# Nothing more was written.
check_rows 9 "${dialogue[@]}"
check_row 15 "$(printf '%-15s%-16s%s' ALPHA.TXT GAMMA.TXT LAMBDA.TXT)"
check_row 18 "$closing"
check_empty_rows 19 25
check_terminal_restored
check_file "$work/YAPP.IN" "$root/YAPP.IN"
[[ ! -e $work/YAPP.BAK && ! -e $work/DATA.BIN ]] || fail "files were written after Esc"

finish
