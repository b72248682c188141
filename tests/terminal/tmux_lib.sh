# Shared steps of the real-terminal tests, sourced by each test script.
#
# A program runs in a detached tmux session of its own (its own server socket
# and temporary directory, so tests run in parallel), keys are typed with
# send-keys and the screen is read with capture-pane. Rows are compared
# without their trailing blanks, since a terminal cannot tell blank cells from
# spaces. A failed check is counted and the test goes on, so one run reports
# every wrong row; a wait that times out ends the test at once.
#
# Needs bash, coreutils and tmux only.

# Conditions for wait_until are single-quoted on purpose: they are evaluated at
# every poll. The screen texts (banner) are set here for the scripts.
# shellcheck disable=SC2016,SC2034

set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset TMUX

readonly kSkip=77           # tmux missing: CTest reports the test as skipped
readonly kWaitSeconds=15    # deadline of every wait
readonly kPollSeconds=0.05

failures=0
exit_code=""
root=""      # temporary directory of the test
work=""      # the program's current directory
ctl=""       # files of the harness: session script, stty dumps, exit code
socket=""
starts=0    # each start gets a server socket of its own

# ---- Texts of the screens ----

repeat_text() {  # TEXT COUNT
  local out="" i
  for ((i = 0; i < $2; i++)); do out+=$1; done
  printf '%s' "$out"
}

# Code page 437 glyphs as UTF-8 bytes (written as bytes so the script does not
# depend on the locale it was started in).
readonly kDot=$'\xc2\xb7'                       # 250
readonly kDownSingleRightDouble=$'\xe2\x95\x92'  # 213
readonly kDoubleHorizontal=$'\xe2\x95\x90'       # 205
readonly kDoubleDownLeft=$'\xe2\x95\x97'         # 187
readonly kLightVertical=$'\xe2\x94\x82'          # 179
readonly kDoubleVertical=$'\xe2\x95\x91'         # 186
readonly kLightUpRight=$'\xe2\x94\x94'           # 192
readonly kLightHorizontal=$'\xe2\x94\x80'        # 196
readonly kUpDoubleLeftSingle=$'\xe2\x95\x9c'     # 189

# banner_rows PROGRAM: sets banner to the three banner rows of vornc or vornt.
banner_rows() {
  local dots
  dots=$(repeat_text "$kDot" 4)
  if [[ $1 == vornc ]]; then
    banner=("$kDownSingleRightDouble$(repeat_text "$kDoubleHorizontal" 43)$kDoubleDownLeft"
      "$kLightVertical      $dots VornC V 1.3            $dots     $kDoubleVertical"
      "$kLightUpRight$(repeat_text "$kLightHorizontal" 43)$kUpDoubleLeftSingle")
  else
    banner=("$kDownSingleRightDouble$(repeat_text "$kDoubleHorizontal" 41)$kDoubleDownLeft"
      "$kLightVertical    $dots  VORNT V 2.1            $dots    $kDoubleVertical"
      "$kLightUpRight$(repeat_text "$kLightHorizontal" 41)$kUpDoubleLeftSingle")
  fi
}

# ---- Files ----

# Writes the byte whose value is $1.
put_byte() {
  local octal
  printf -v octal '%03o' "$1"
  # shellcheck disable=SC2059
  printf "\\$octal"
}

# make_data FILE SIZE SEED: byte i is (37 i + SEED) mod 256, so every 256
# bytes hold every value once, NUL, CR, LF, 0x1A and 0xFF included.
make_data() {
  local format="" octal i
  for ((i = 0; i < $2; i++)); do
    printf -v octal '%03o' $(((37 * i + $3) % 256))
    format+="\\$octal"
  done
  # shellcheck disable=SC2059
  printf "$format" >"$1"
}

# Sum of COUNT bytes of FILE from OFFSET, modulo 256.
byte_sum() {  # FILE OFFSET COUNT
  local sum=0 value
  for value in $(od -An -v -tu1 -j "$2" -N "$3" "$1"); do sum=$(((sum + value) % 256)); done
  echo "$sum"
}

# data_packets FILE MODE: the data of FILE as data packets of 256 bytes and a
# short last one, each with its checksum when MODE is C; on stdout.
data_packets() {
  local size offset count
  size=$(stat -c %s "$1")
  for ((offset = 0; offset < size; offset += 256)); do
    count=$((size - offset < 256 ? size - offset : 256))
    put_byte 2
    put_byte $((count % 256))
    head -c $((offset + count)) "$1" | tail -c "$count"
    if [[ $2 == C ]]; then put_byte "$(byte_sum "$1" "$offset" "$count")"; fi
  done
}

# make_capture CAPTURE DATA NAME MODE TEXT: what a terminal records of a
# download: TEXT, the header packet for NAME and the size of DATA, the data
# packets, the end-of-file packet and the BBS prompt.
make_capture() {
  local size
  size=$(stat -c %s "$2")
  {
    printf '%s' "$5"
    put_byte 1
    put_byte $((${#3} + 1 + ${#size} + 1))
    printf '%s\0%s\0' "$3" "$size"
    data_packets "$2" "$4"
    printf '\3\1\r\nFBB>'
  } >"$1"
}

# ---- Checks ----

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

show_screen() {
  echo "---- screen ----"
  screen | cat -n
  echo "----------------"
}

# Counts a failure when FILE does not hold the bytes of EXPECTED_FILE.
check_file() {  # FILE EXPECTED_FILE
  if [[ ! -f $1 ]]; then
    fail "file $1 is missing"
  elif ! cmp -s "$1" "$2"; then
    fail "file $1 differs from what was expected:"
    cmp "$1" "$2" || true
    od -An -c "$1" | head -5 || true
  fi
}

check_equal() {  # WHAT ACTUAL EXPECTED
  if [[ $2 != "$3" ]]; then fail "$1: got [$2], expected [$3]"; fi
}

# Ends the test: exit status 0 only when no check failed.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# ---- The session ----

cleanup() {
  if [[ -n $socket ]]; then tmux -S "$socket" kill-server 2>/dev/null || true; fi
  if [[ -n $root ]]; then rm -rf "$root"; fi
}

# setup: the temporary directories; ends the test as skipped without tmux.
setup() {
  if ! command -v tmux >/dev/null; then
    echo "tmux is not installed"
    exit "$kSkip"
  fi
  root=$(mktemp -d "${TMPDIR:-/tmp}/vorn-term.XXXXXX")
  trap cleanup EXIT
  # A test stopped by CTest's timeout still ends its tmux server.
  trap 'exit 143' TERM INT HUP
  work=$root/work
  ctl=$root/ctl
  mkdir -p "$work" "$ctl"
  # The status line off, so all rows of the window belong to the pane.
  printf 'set -g status off\nset -g history-limit 200\n' >"$ctl/tmux.conf"
  # The pane's shell: the terminal modes before and after the program, then
  # the exit code, then it idles so the last screen can be read.
  cat >"$ctl/session.sh" <<'EOF'
ctl=$1 work=$2 program=$3 delay=$4
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$work" || exit 1
stty -a >"$ctl/stty_before"
sleep "$delay"
"$program"
code=$?
stty -a >"$ctl/stty_after"
echo "$code" >"$ctl/exit_code.part" && mv "$ctl/exit_code.part" "$ctl/exit_code"
exec sleep 3600
EOF
}

tmux_() { tmux -S "$socket" "$@"; }

# start PROGRAM [ROWS]: a fresh tmux server with one session of 80 columns and
# ROWS rows (25 unless given) running PROGRAM in $work; waits until the
# program has put something on the screen.
start() {
  launch "$1" "${2:-25}" 0
  wait_until '[[ $(screen) == *[![:space:]]* ]]' "the program to draw its first screen"
}

# start_typed_ahead PROGRAM KEY...: the keys are typed at the terminal before
# PROGRAM starts, as an operator who types on while it loads; 80x25.
start_typed_ahead() {
  launch "$1" 25 1
  shift
  keys "$@"
}

# launch PROGRAM ROWS DELAY: the session, with PROGRAM started DELAY seconds
# after it.
launch() {
  local rows=$2 command
  if [[ ! -x $1 ]]; then
    echo "FAIL: no program at $1"
    exit 1
  fi
  # A server that is still shutting down can take a new one on the same socket
  # with it ("server exited unexpectedly"): every start gets a fresh socket.
  tmux_ kill-server 2>/dev/null || true
  starts=$((starts + 1))
  socket=$root/tmux.$starts.sock
  rm -f "$ctl/stty_before" "$ctl/stty_after" "$ctl/exit_code"
  exit_code=""
  printf -v command 'exec bash --norc --noprofile %q %q %q %q %q' \
    "$ctl/session.sh" "$ctl" "$work" "$1" "$3"
  tmux_ -f "$ctl/tmux.conf" new-session -d -x 80 -y "$rows" -s vorn "$command"
  local size
  size=$(tmux_ display-message -p -t vorn '#{pane_width}x#{pane_height}')
  if [[ $size != "80x$rows" ]]; then
    echo "FAIL: the pane is $size, not 80x$rows"
    exit 1
  fi
}

# Keys by tmux name: Enter, Escape, F9, DC (Delete), BSpace, Up ...
keys() { tmux_ send-keys -t vorn "$@"; }
# Text typed as it stands.
type_text() { tmux_ send-keys -t vorn -l "$1"; }

# The rows of the pane, one line each, without trailing blanks.
visible_screen() { tmux_ capture-pane -p -t vorn; }

# The rows as the program left them. While it runs, the pane. Once it has
# ended, the rows counted from the first one it drew: the way it gives the
# terminal back moves its last screen up into the scrollback when text
# stands on its last row (the shell goes on below all text), which hides
# nothing.
screen() {
  if [[ -z $exit_code ]]; then
    visible_screen
    return
  fi
  local scrolled rows
  read -r scrolled rows < <(tmux_ display-message -p -t vorn '#{history_size} #{pane_height}')
  tmux_ capture-pane -p -t vorn -S "-$scrolled" -E $((rows - 1 - scrolled))
}

row() {  # N
  screen | sed -n "$1p"
}

# wait_until CONDITION WHAT: polls the shell CONDITION until it holds; at the
# deadline the test ends with the screen shown.
wait_until() {
  local deadline=$((SECONDS + kWaitSeconds))
  until eval "$1"; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: timed out waiting for $2"
      show_screen
      exit 1
    fi
    sleep "$kPollSeconds"
  done
}

# Text without its trailing blanks, as capture-pane gives a row.
trim_right() { printf '%s' "${1%"${1##*[! ]}"}"; }

wait_row() {  # N TEXT
  local wanted_row=$1 wanted_text
  wanted_text=$(trim_right "$2")
  wait_until '[[ "$(row "$wanted_row")" == "$wanted_text" ]]' "row $1 to read [$wanted_text]"
}

check_row() {  # N TEXT
  local actual expected
  expected=$(trim_right "$2")
  actual=$(row "$1")
  if [[ $actual != "$expected" ]]; then fail "row $1: got [$actual], expected [$expected]"; fi
}

# check_rows FIRST TEXT...: consecutive rows from FIRST on.
check_rows() {
  local n=$1
  shift
  local text
  for text in "$@"; do
    check_row "$n" "$text"
    n=$((n + 1))
  done
}

# Rows FIRST to LAST are all empty.
check_empty_rows() {  # FIRST LAST
  local n
  for ((n = $1; n <= $2; n++)); do check_row "$n" ""; done
}

# Waits for the program to end and sets exit_code.
wait_exit() {
  wait_until '[[ -f $ctl/exit_code ]]' "the program to end"
  exit_code=$(<"$ctl/exit_code")
}

# The tty of the pane, as the running program sees it.
pane_tty() { tmux_ display-message -p -t vorn '#{pane_tty}'; }

# stty_words FILE: the settings of an `stty -a` dump, one a line.
stty_words() { tr -s ' ;' '\n' <"$1" | sed '/^$/d'; }

has_word() { grep -qx -- "$2" <<<"$1"; }  # WORDS WORD

# While the program waits for a key: the terminal is in its raw mode.
check_raw_mode() {
  local words
  stty -a -F "$(pane_tty)" >"$ctl/stty_running"
  words=$(stty_words "$ctl/stty_running")
  has_word "$words" -echo || fail "echo is still on while the program runs"
  has_word "$words" -icanon || fail "canonical input is still on while the program runs"
}

# After the program ended: the same terminal modes as before it started, and
# the terminal's own state as a fresh one has it (main screen, cursor shown,
# autowrap on, no keypad modes), with the cursor at column 1 of an empty row
# that has only empty rows below it, where the shell goes on.
check_terminal_restored() {
  local words flags cursor_x cursor_y rows n text
  words=$(stty_words "$ctl/stty_after")
  has_word "$words" echo || fail "echo is off after the program"
  has_word "$words" icanon || fail "canonical input is off after the program"
  if ! cmp -s "$ctl/stty_before" "$ctl/stty_after"; then
    fail "terminal modes differ from those before the program:"
    diff <(stty_words "$ctl/stty_before") <(stty_words "$ctl/stty_after") || true
  fi
  flags=$(tmux_ display-message -p -t vorn \
    'alternate=#{alternate_on} cursor=#{cursor_flag} wrap=#{wrap_flag} insert=#{insert_flag} keypad=#{keypad_flag} cursor_keys=#{keypad_cursor_flag} origin=#{origin_flag}')
  check_equal "terminal state" "$flags" \
    "alternate=0 cursor=1 wrap=1 insert=0 keypad=0 cursor_keys=0 origin=0"
  read -r cursor_x cursor_y rows < <(tmux_ display-message -p -t vorn \
    '#{cursor_x} #{cursor_y} #{pane_height}')
  check_equal "cursor column after the program" "$((cursor_x + 1))" 1
  for ((n = cursor_y + 1; n <= rows; n++)); do
    text=$(visible_screen | sed -n "${n}p")
    [[ -z $text ]] || fail "row $n below the cursor is not empty after the program: [$text]"
  done
}
