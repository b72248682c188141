#!/usr/bin/env bash
# Makes the README's pictures of the screens an operator sees, from the built
# programs: each program runs in tmux at 80x25 as the real-terminal tests run
# it, keys are typed with send-keys, and the cells of its last screen, read
# with their colours by `capture-pane -e`, become an SVG of 80x25 cells.
#
#   decoder_ok.svg     vornc: Enter takes YAPP.IN, C, the run to "OK !"
#   decoder_break.svg  vornc: a capture closed too early, the break report and
#                      its damage line
#   encoder_ok.svg     vornt: a file and its description, the run to "OK !"
#
# Usage: make_screens.sh [--text] PATH_TO_VORNC PATH_TO_VORNT [DIRECTORY]
# DIRECTORY is this script's own unless given. With --text each screen is
# written instead as NAME.txt, its rows as capture-pane gives them without
# colours, one a line: what tests/doc/screens.sh compares with the text the
# committed pictures carry.
#
# The pictures depend on the programs only: fixed data, file names and file
# times, a fixed terminal size, and no cursor drawn. Needs bash, coreutils and
# tmux.
# shellcheck source=../../tests/terminal/tmux_lib.sh
source "$(dirname "$0")/../../tests/terminal/tmux_lib.sh"

text_only=0
if [[ ${1-} == --text ]]; then
  text_only=1
  shift
fi
if (($# < 2 || $# > 3)); then
  echo "usage: $0 [--text] PATH_TO_VORNC PATH_TO_VORNT [DIRECTORY]" >&2
  exit 64
fi
vornc=$(realpath "$1")
vornt=$(realpath "$2")
out=$(realpath "${3:-$(dirname "$0")}")
mkdir -p "$out"
setup

# ---- Cells to SVG ----

readonly kCellWidth=9 kCellHeight=16 kBaseline=13  # a VGA text cell
readonly kColumns=80 kRows=25

# The console's sixteen colours (the VGA palette) and its default cell, light
# grey on black: the programs paint no colours of their own, so what stands in
# the terminal's default colours is drawn in the console's.
readonly kPalette=(
  "#000000" "#AA0000" "#00AA00" "#AA5500" "#0000AA" "#AA00AA" "#00AAAA" "#AAAAAA"
  "#555555" "#FF5555" "#55FF55" "#FFFF55" "#5555FF" "#FF55FF" "#55FFFF" "#FFFFFF")
readonly kDefaultForeground=7 kDefaultBackground=0

# The SGR state of the row being read.
fg="" bg="" bold=0 reverse=0

apply_sgr() {  # PARAMETERS (as between "ESC [" and "m")
  local -a p
  local i=0 n
  IFS=';' read -r -a p <<<"${1:-0}"
  ((${#p[@]} > 0)) || p=(0)
  while ((i < ${#p[@]})); do
    n=$((10#${p[i]:-0}))
    case $n in
      0) fg="" bg="" bold=0 reverse=0 ;;
      1) bold=1 ;;
      22) bold=0 ;;
      7) reverse=1 ;;
      27) reverse=0 ;;
      3[0-7]) fg=$((n - 30)) ;;
      39) fg="" ;;
      4[0-7]) bg=$((n - 40)) ;;
      49) bg="" ;;
      9[0-7]) fg=$((n - 90 + 8)) ;;
      10[0-7]) bg=$((n - 100 + 8)) ;;
      38 | 48)
        # 256 colours (5;N) and direct colour (2;R;G;B): the first sixteen
        # are the console's, others are kept as they are.
        local colour
        if [[ ${p[i + 1]-} == 5 ]]; then
          colour=$((10#${p[i + 2]:-0}))
          ((colour < 16)) || colour=$(printf '#%s' "$(xterm_256 "$colour")")
          i=$((i + 2))
        else
          colour=$(printf '#%02X%02X%02X' "${p[i + 2]:-0}" "${p[i + 3]:-0}" "${p[i + 4]:-0}")
          i=$((i + 4))
        fi
        if ((n == 38)); then fg=$colour; else bg=$colour; fi
        ;;
    esac
    i=$((i + 1))
  done
}

xterm_256() {  # N (16 to 255): the colour as six hexadecimal digits
  local n=$1 levels=(0 95 135 175 215 255)
  if ((n >= 232)); then
    local grey=$((8 + 10 * (n - 232)))
    printf '%02X%02X%02X' "$grey" "$grey" "$grey"
  else
    n=$((n - 16))
    printf '%02X%02X%02X' "${levels[n / 36]}" "${levels[n / 6 % 6]}" "${levels[n % 6]}"
  fi
}

colour_value() {  # INDEX_OR_HEX
  if [[ $1 == "#"* ]]; then printf '%s' "$1"; else printf '%s' "${kPalette[$1]}"; fi
}

# The current cell's colours, as "FOREGROUND BACKGROUND" values.
cell_colours() {
  local f=${fg:-$kDefaultForeground} b=${bg:-$kDefaultBackground}
  if ((bold)) && [[ $f != "#"* ]] && ((f < 8)); then f=$((f + 8)); fi
  if ((reverse)); then
    local t=$f
    f=$b
    b=$t
  fi
  printf '%s %s' "$(colour_value "$f")" "$(colour_value "$b")"
}

xml_escape() {  # TEXT
  # Quoted replacements: an unquoted & in one stands for the match.
  local s=${1//&/"&amp;"}
  s=${s//</"&lt;"}
  s=${s//>/"&gt;"}
  printf '%s' "$s"
}

# The x of each of COUNT cells from COLUMN (0-based), for a tspan's x list:
# every character stands in its own cell, whatever the font's advance.
cell_positions() {  # COLUMN COUNT
  local i xs=""
  for ((i = $1; i < $1 + $2; i++)); do xs+="${xs:+ }$((i * kCellWidth))"; done
  printf '%s' "$xs"
}

# svg_of_cells ROWS_FILE: the SVG of the rows capture-pane -e gave, on stdout.
# Each row is one <text> element (25 of them, empty rows too), its
# characters in tspans of one colour each; cells whose background is not the
# console's black get a rectangle below the text. Trailing blanks of a row on
# the default background are left out, as capture-pane leaves them out.
svg_of_cells() {
  local width=$((kColumns * kCellWidth)) height=$((kRows * kCellHeight))
  local default_fg default_bg
  default_fg=${kPalette[kDefaultForeground]}
  default_bg=${kPalette[kDefaultBackground]}
  local -a lines
  mapfile -t lines <"$1"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
    "$width" "$height" "$width" "$height"
  printf '<rect width="%d" height="%d" fill="%s"/>\n' "$width" "$height" "$default_bg"
  printf '<g font-family="DejaVu Sans Mono, Consolas, Lucida Console, monospace" font-size="15" fill="%s" xml:space="preserve">\n' \
    "$default_fg"
  local r line
  for ((r = 0; r < kRows; r++)); do
    line=${lines[r]-}
    fg="" bg="" bold=0 reverse=0
    # Cells of the row: characters and their colours.
    local -a chars=() colours=()
    local i=0 len=${#line} c params
    while ((i < len)); do
      c=${line:i:1}
      if [[ $c == $'\e' && ${line:i+1:1} == "[" ]]; then
        params=""
        i=$((i + 2))
        while ((i < len)) && [[ ${line:i:1} == [0-9\;:] ]]; do
          params+=${line:i:1}
          i=$((i + 1))
        done
        [[ ${line:i:1} == m ]] && apply_sgr "${params//:/;}"
        i=$((i + 1))
        continue
      fi
      if ((${#chars[@]} < kColumns)); then
        chars+=("$c")
        colours+=("$(cell_colours)")
      fi
      i=$((i + 1))
    done
    # Trailing blanks that show nothing.
    local n=${#chars[@]}
    while ((n > 0)) && [[ ${chars[n - 1]} == " " && ${colours[n - 1]#* } == "$default_bg" ]]; do
      n=$((n - 1))
    done
    # Backgrounds first, then the text above them.
    local start=0 k
    while ((start < n)); do
      k=$start
      while ((k < n)) && [[ ${colours[k]#* } == "${colours[start]#* }" ]]; do k=$((k + 1)); done
      if [[ ${colours[start]#* } != "$default_bg" ]]; then
        printf '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>\n' \
          $((start * kCellWidth)) $((r * kCellHeight)) $(((k - start) * kCellWidth)) \
          "$kCellHeight" "${colours[start]#* }"
      fi
      start=$k
    done
    printf '<text y="%d">' $((r * kCellHeight + kBaseline))
    start=0
    while ((start < n)); do
      k=$start
      local run=""
      while ((k < n)) && [[ ${colours[k]% *} == "${colours[start]% *}" ]]; do
        run+=${chars[k]}
        k=$((k + 1))
      done
      if [[ ${colours[start]% *} == "$default_fg" ]]; then
        printf '<tspan x="%s">%s</tspan>' "$(cell_positions "$start" $((k - start)))" \
          "$(xml_escape "$run")"
      else
        printf '<tspan x="%s" fill="%s">%s</tspan>' "$(cell_positions "$start" $((k - start)))" \
          "${colours[start]% *}" "$(xml_escape "$run")"
      fi
      start=$k
    done
    printf '</text>\n'
  done
  printf '</g>\n</svg>\n'
}

# ---- The screens ----

# The rows the program left, as the tests' screen() reads them: with their
# colours (capture-pane -e) for a picture, plain for --text.
last_screen() {
  local scrolled rows
  read -r scrolled rows < <(tmux_ display-message -p -t vorn '#{history_size} #{pane_height}')
  if ((text_only)); then
    tmux_ capture-pane -p -t vorn -S "-$scrolled" -E $((rows - 1 - scrolled))
  else
    tmux_ capture-pane -e -p -t vorn -S "-$scrolled" -E $((rows - 1 - scrolled))
  fi
}

save_screen() {  # NAME
  last_screen >"$ctl/$1.cells"
  if ((text_only)); then
    cp "$ctl/$1.cells" "$out/$1.txt"
  else
    svg_of_cells "$ctl/$1.cells" >"$out/$1.svg"
  fi
}

# A fixed time for every file the programs read, so nothing depends on today.
readonly kFileTime="2026-12-24 20:00:00 UTC"
fix_times() { touch -d "$kFileTime" "$@"; }

fresh_work() {
  rm -rf "$work"
  mkdir -p "$work"
}

bbs_text=$'YGET REPORT.TXT\r\nReady to send.......\x05\x01'
make_data "$root/REPORT.TXT" 1000 11
make_capture "$root/YAPP.IN" "$root/REPORT.TXT" REPORT.TXT C "$bbs_text"
prompt="File to process [or?]: YAPP.IN"

# decoder_ok: the default capture, answered C.
decode_screen() {  # NAME
  start "$vornc"
  wait_row 9 "$prompt"
  keys Enter
  wait_row 12 "or (J)oin to previous: $kDot"
  type_text C
  wait_exit
  save_screen "$1"
}

fresh_work
cp "$root/YAPP.IN" "$work/YAPP.IN"
fix_times "$work/YAPP.IN"
decode_screen decoder_ok
check_file "$work/REPORT.TXT" "$root/REPORT.TXT"

# decoder_break: the capture closed at byte 600, inside the third data packet.
fresh_work
head -c 600 "$root/YAPP.IN" >"$work/YAPP.IN"
fix_times "$work/YAPP.IN"
decode_screen decoder_break
[[ -f $work/YAPP.BRK && -f $work/YAPP.ERR ]] || fail "the break report made no YAPP.BRK and YAPP.ERR"

# encoder_ok: REPORT.TXT with its description, without VORN.CFG.
fresh_work
cp "$root/REPORT.TXT" "$work/REPORT.TXT"
fix_times "$work/REPORT.TXT"
start "$vornt"
wait_row 7 "File to send [?=help]: "
type_text REPORT.TXT
wait_row 7 "File to send [?=help]: REPORT.TXT"
keys Enter
wait_row 8 "Description for file : "
type_text "Club minutes, December"
wait_row 8 "Description for file : Club minutes, December"
keys Enter
wait_exit
save_screen encoder_ok
[[ -f $work/YAPP.OUT ]] || fail "vornt made no YAPP.OUT"

finish >/dev/null
