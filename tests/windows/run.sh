#!/usr/bin/env bash
# The Windows build and its tests: installs the mingw-w64 cross compiler and
# Wine when they are missing, builds the windows preset, runs its unit tests
# under Wine, and runs vornc.exe and vornt.exe under Wine beside the Linux
# programs on the same files and keys. Each run has a fresh directory, keys on
# a pipe and the screen on a file (neither a console); every file left in the
# directory, the screen text and the exit code must be the same byte for byte.
#
# Usage: tests/windows/run.sh LINUX_VORNC LINUX_VORNT
# (e.g. build/default/decoder/vornc build/default/encoder/vornt). Exits
# non-zero on any failed unit test or any difference.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 LINUX_VORNC LINUX_VORNT" >&2
  exit 64
fi
linux_vornc=$(realpath "$1")
linux_vornt=$(realpath "$2")
cd "$(dirname "$0")/../.."

packages=(g++-mingw-w64-x86-64-posix wine64 groff)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi

cmake --preset windows
cmake --build --preset windows
# One Wine server for the whole test run, started before the tests: eight
# test programs starting at once each starting their own server now and then
# lost one at its start (a failure in 0.01 s with no output at all). The
# prefix is made first: a prefix folder that already holds the mapped drives
# passes for a made one, and Wine then finds no kernel32.dll. The second drive
# the file service tests move files to is mapped before the server starts for
# good, since a running server keeps the drives it found (the tests' fixture
# maps it again).
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all
# Wine makes a program started directly on a terminal the only process of its
# console, which a program takes for a start from Explorer and waits for a
# key at its end; the runs here are not that, but those in
# lone_console_step below.
export VORN_NO_WAIT=1
if [[ ! -e $WINEPREFIX/drive_c/windows/system32/kernel32.dll ]]; then
  rm -rf "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
fi
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
sh tests/platform/files/wine_drives.sh map "$WINEPREFIX"
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
ctest --preset windows
# A file's time in a zone with daylight-saving time, dated in the season
# other than today's as well as in today's: Wine takes its zone from TZ.
TZ=Europe/Berlin ctest --preset windows -R 'FileTimesTest\.'

# The zip an operator downloads, named for the release: both programs and
# what to read at its top, the text files with CR LF line ends, the man pages
# as text without overstrikes or escape sequences, and the handshake files of
# packaging/handshake/ if there are any.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
zip=build/windows/vorn-$version-win64.zip
(cd build/windows && rm -f vorn-*-win64.zip && cpack -G ZIP >/dev/null)
expected="CHANGELOG.txt LICENSE.txt README.txt VORN.CFG vorn.cfg.5.txt vornc.1.txt vornc.exe"
expected+=" vornt.1.txt vornt.exe"
for file in packaging/handshake/*; do
  if [[ -f $file ]]; then expected+=" ${file##*/}"; fi
done
expected=$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | tr '\n' ' ')
zip_files=$(cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ')
if [[ $zip_files != "$expected" ]]; then
  echo "the zip holds: $zip_files" >&2
  echo "and not:       $expected" >&2
  exit 1
fi
unzipped=$(mktemp -d)
(cd "$unzipped" && cmake -E tar xf "$OLDPWD/$zip")
for text in "$unzipped"/*.txt "$unzipped/VORN.CFG"; do
  if ! awk '!/\r$/ { exit 1 }' "$text"; then
    echo "${text##*/} in the zip has a line without CR LF" >&2
    exit 1
  fi
  if LC_ALL=C grep -q $'[\b\e]' "$text"; then
    echo "${text##*/} in the zip holds overstrikes or escape sequences" >&2
    exit 1
  fi
done
if ! grep -q "^vorn $version " "$unzipped/vornc.1.txt"; then
  echo "vornc.1.txt in the zip has no footer of release $version" >&2
  exit 1
fi
rm -rf "$unzipped"
echo "$zip holds: $zip_files"
# Its texts as an operator with only the zip reads them.
bash tests/windows/zip_check.sh "$zip"

# Both programs carry their manifest (resource type 24: Windows 10 and 11,
# long-path aware) and their version information (type 16) with the release.
for program in build/windows/decoder/vornc.exe build/windows/encoder/vornt.exe; do
  types=$(x86_64-w64-mingw32-objdump -p "$program" |
    sed -n '/The .rsrc Resource Directory/,/Resources start/p' | sed -n 's/^...   Entry: ID: //p')
  resources=$(x86_64-w64-mingw32-windres -i "$program" -O rc)
  name=${program##*/}
  for wanted in "0x000010," "0x000018,"; do
    if [[ $types != *"$wanted"* ]]; then
      echo "$program has no resource of type $wanted" >&2
      exit 1
    fi
  done
  for wanted in '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>' \
                '>true</longPathAware>' "VALUE \"ProductName\", \"vorn\"" \
                "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
                "VALUE \"OriginalFilename\", \"$name\"" "MIT License"; do
    if [[ $resources != *"$wanted"* ]]; then
      echo "$program: its resources lack $wanted" >&2
      exit 1
    fi
  done
  echo "$program: manifest and version information of release $version"
done

# Linked statically: the programs import from Windows' own DLLs only.
for program in build/windows/decoder/vornc.exe build/windows/encoder/vornt.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
  echo "$program imports:" $imports
  if grep -viqE '^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|shell32)\.dll$|^api-ms-win-' <<<"$imports"; then
    echo "$program needs a DLL that Windows does not have" >&2
    exit 1
  fi
done

# ---- The programs under Wine beside the Linux build ----

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# UTF-8 for tmux and for Wine's console on a pane; no tmux around us.
export LC_ALL=C.UTF-8
unset TMUX
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_vornc=$PWD/build/windows/decoder/vornc.exe
windows_vornt=$PWD/build/windows/encoder/vornt.exe

work=$(mktemp -d)
socket=vorn-windows-$$  # the tmux server of the console runs
# One Wine server for all runs, so that no run starts while the last one's
# server is going away: the one started before the unit tests, kept for good
# (waiting for it to end would wait forever); it is ended with the script, as
# is tmux.
wineserver -p || true
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; wineserver -k 2>/dev/null || true
      rm -rf "$work"' EXIT

# A capture of a download: see tests/support/capture.pl.
capture_script=$PWD/tests/support/capture.pl
capture() { perl "$capture_script" "$@"; }

# SIZE bytes of varied content, the same on every run.
data() {
  perl -e 'my $x = 12345; print map { $x = ($x * 1103515245 + 12345) % 2**31; chr(($x >> 16) & 255) } 1 .. $ARGV[0]' "$1"
}

# Runs one step of a case on one side: PROGRAM (vornc or vornt) in DIR with
# KEYS on a pipe; keeps the screen, the exit code and a copy of the files.
step() {
  local side=$1 dir=$2 label=$3 program=$4 keys=$5
  local out=$work/results/$side/$label
  mkdir -p "$out"
  local code=0
  if [[ $side == linux ]]; then
    local binary=$linux_vornc
    [[ $program == vornt ]] && binary=$linux_vornt
    (cd "$dir" && printf '%b' "$keys" | timeout 60 "$binary" >"$out/screen.txt" \
      2>"$work/$side-$label.stderr") || code=$?
  else
    local binary=$windows_vornc
    [[ $program == vornt ]] && binary=$windows_vornt
    (cd "$dir" && printf '%b' "$keys" | timeout 60 "$wine" "$binary" >"$out/screen.txt" \
      2>"$work/$side-$label.stderr") || code=$?
  fi
  echo "$code" >"$out/exit-code"
  cp -a "$dir" "$out/files"
}

# A run from a script: PROGRAM with ARGUMENTS and no keys; keeps standard
# output, standard error, the exit code and a copy of the files.
batch_step() {
  local side=$1 dir=$2 label=$3 program=$4
  shift 4
  local out=$work/results/$side/$label
  mkdir -p "$out"
  local binary code=0
  if [[ $side == linux ]]; then
    binary=$linux_vornc
    [[ $program == vornt ]] && binary=$linux_vornt
    (cd "$dir" && timeout 60 "$binary" "$@" </dev/null >"$out/stdout.txt" 2>"$out/stderr.txt") ||
      code=$?
  else
    binary=$windows_vornc
    [[ $program == vornt ]] && binary=$windows_vornt
    (cd "$dir" && timeout 60 "$wine" "$binary" "$@" </dev/null >"$out/stdout.txt" \
      2>"$out/stderr.txt") || code=$?
  fi
  echo "$code" >"$out/exit-code"
  cp -a "$dir" "$out/files"
}

# ---- The cases: each fills a fresh directory and runs its steps ----

case_download_yappc() {
  data 1000 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1
  step "$1" "$2" download_yappc vornc '\rC'
}

case_download_standard() {
  data 1000 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 0
  step "$1" "$2" download_standard vornc '\rS'
}

case_join_with_partial_data() {
  data 1000 >"$2/data"
  head -c 512 "$2/data" >"$2/YAPP.BRK"
  printf 'resume request' >"$2/YAPP.ERR"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 512
  step "$1" "$2" join_with_partial_data vornc '\rJ'
}

case_break_then_join() {
  data 1000 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 0 3
  step "$1" "$2" break vornc '\rC'
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 512
  step "$1" "$2" break_then_join vornc '\rJ'
}

case_code_page_name() {
  data 300 >"$2/data"
  capture "$2/YAPP.IN" $'CAF\x90.TXT' "$2/data" 1
  step "$1" "$2" code_page_name vornc '\rC'
}

case_upload() {
  data 1000 >"$2/REPORT.TXT"
  step "$1" "$2" upload vornt 'report.txt\rMonthly report, 1 of 2\r'
}

case_not_found_browser() {
  mkdir "$2/SUB"
  touch "$2/notes.doc" "$2/Report 2024.txt" "$2/.hidden" "$2/YAPP.BAK"
  step "$1" "$2" not_found_browser vornc 'NOPE.IN\r*.*\r\x1b'
}

case_read_only_target() {
  data 600 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1
  printf 'keep' >"$2/REPORT.TXT"
  chmod a-w "$2/REPORT.TXT"
  step "$1" "$2" read_only_decoded_file vornc '\rC'
  printf 'YPUT OLD.TXT\r\n' >"$2/YAPP.SND"
  chmod a-w "$2/YAPP.SND"
  step "$1" "$2" read_only_send_request vornt ''
}

# The command line: batch runs, their lines and exit codes, and usage errors.
case_batch_runs() {
  data 1000 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 0 3
  batch_step "$1" "$2" batch_break vornc --mode=c
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 512
  batch_step "$1" "$2" batch_join vornc -m j YAPP.IN
  batch_step "$1" "$2" batch_upload vornt -d 'Monthly report' REPORT.TXT
  batch_step "$1" "$2" batch_missing vornc NOPE.IN
  batch_step "$1" "$2" batch_usage vornc -x
  batch_step "$1" "$2" batch_version vornt --version
  # Arguments beyond ASCII: the command line's own characters, not the ANSI
  # code page's.
  printf 'hello' >"$2/$(printf '\xc3\x9c')ber.txt"
  batch_step "$1" "$2" batch_host_text vornt -d "caf$(printf '\xc3\xa9')" "$(printf '\xc3\x9c')ber.txt"
  batch_step "$1" "$2" batch_host_text_missing vornc "$(printf '\xc3\x9c')ber.in"
}

# vornc -m auto, the batch default: the form the capture shows, a break, the
# join of the resumed capture, a capture both forms read alike; and the
# header's date on the decoded file.
case_batch_auto() {
  data 1000 >"$2/data"
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 0
  batch_step "$1" "$2" batch_auto_standard vornc YAPP.IN
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 0 3
  batch_step "$1" "$2" batch_auto_break vornc YAPP.IN
  capture "$2/YAPP.IN" REPORT.TXT "$2/data" 1 512
  batch_step "$1" "$2" batch_auto_join vornc -m auto
  # A file of one byte whose checksum was not captured.
  printf '\x01\x06A.B\x001\x00\x02\x01' >"$2/YAPP.IN"
  head -c 1 "$2/data" >>"$2/YAPP.IN"
  batch_step "$1" "$2" batch_auto_alike vornc -m a YAPP.IN
  capture "$2/YAPP.IN" DATED.TXT "$2/data" 1 0 0 5D989BC0
  batch_step "$1" "$2" batch_auto_dated vornc YAPP.IN
  date -r "$2/DATED.TXT" '+%Y-%m-%d %H:%M:%S' >"$work/results/$1/batch_auto_dated/time"
}

# Dates in summer and winter in a zone with daylight-saving time: the header
# vornt --yappc writes and the time vornc gives the decoded file take the
# offset in force at the date (2021-06-15 13:45:30 is 52CF6DAF, 2021-01-15
# 13:45:30 is 522F6DAF), whatever today's season is.
checks_failed=0
# The date field of YAPP.HEA in DIR is DATE (eight hex digits, as worked by
# hand), else a failed check.
header_dated() {
  local side=$1 dir=$2 date=$3 field
  field=$(tr '\0' '\n' <"$dir/YAPP.HEA" | sed -n 3p)
  if [[ $field != "$date" ]]; then
    echo "$side: YAPP.HEA is dated $field, not $date" >&2
    checks_failed=$((checks_failed + 1))
  fi
}

case_dated_in_either_season() {
  local -x TZ=Europe/Berlin
  printf 'summer' >"$2/SUMMER.TXT"
  touch -d '2021-06-15 13:45:30' "$2/SUMMER.TXT"
  batch_step "$1" "$2" dated_summer_upload vornt --yappc SUMMER.TXT
  header_dated "$1" "$2" 52CF6DAF
  printf 'winter' >"$2/WINTER.TXT"
  touch -d '2021-01-15 13:45:30' "$2/WINTER.TXT"
  batch_step "$1" "$2" dated_winter_upload vornt --yappc WINTER.TXT
  header_dated "$1" "$2" 522F6DAF
  data 300 >"$2/data"
  capture "$2/YAPP.IN" SUMMER.DAT "$2/data" 1 0 0 52CF6DAF
  batch_step "$1" "$2" dated_summer_download vornc YAPP.IN
  local time
  time=$(date -r "$2/SUMMER.DAT" '+%Y-%m-%d %H:%M:%S')
  echo "$time" >"$work/results/$1/dated_summer_download/time"
  if [[ $time != "2021-06-15 13:45:30" ]]; then
    echo "$1: the decoded file is dated $time, not 2021-06-15 13:45:30" >&2
    checks_failed=$((checks_failed + 1))
  fi
}

cases=(download_yappc download_standard join_with_partial_data break_then_join code_page_name
       upload not_found_browser read_only_target batch_runs batch_auto dated_in_either_season)
for name in "${cases[@]}"; do
  for side in linux windows; do
    dir=$work/$side/$name
    mkdir -p "$dir"
    "case_$name" "$side" "$dir"
  done
done

# ---- The console: both programs in tmux panes, typed at ----
# Under Wine the console is Wine's own, drawn on the pane; the pane's text and
# cursor must be those the Linux program leaves. Wine's console takes a lone
# Esc for the start of an Alt key, so no case types Esc.

# The pane's text and cursor once TEXT shows and the pane holds still.
pane_when() {
  local session=$1 text=$2 last="" now
  for _ in $(seq 150); do
    now=$(tmux -L "$socket" capture-pane -p -t "$session" 2>/dev/null || true)
    now+=$'\n'$(tmux -L "$socket" display -p -t "$session" 'cursor #{cursor_x},#{cursor_y}' 2>/dev/null || true)
    if [[ $now == *"$text"* && $now == "$last" ]]; then
      printf '%s\n' "$now"
      return 0
    fi
    last=$now
    sleep 0.2
  done
  printf '%s\n' "$now"
  echo "timed out waiting for: $text"
  return 1
}

# vornc on one side in a pane of ROWS rows, a capture of a download at hand:
# wait for a text, type keys (tmux key names), and so on; the pane at the last
# text is the result.
console_step() {
  local side=$1 label=$2 rows=$3
  shift 3
  local dir=$work/$side/$label out=$work/results/$side/$label
  mkdir -p "$dir" "$out"
  data 1000 >"$dir/data"
  capture "$dir/YAPP.IN" REPORT.TXT "$dir/data" 1
  local command
  if [[ $side == linux ]]; then
    command=$linux_vornc
  else
    command="$wine $windows_vornc"
  fi
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y "$rows" -s "$side-$label" \
    "cd '$dir' && $command; echo \"[exit \$?]\"; sleep 600"
  while (($# > 1)); do
    pane_when "$side-$label" "$1" >/dev/null || true
    local keys
    read -ra keys <<<"$2"
    tmux -L "$socket" send-keys -t "$side-$label" "${keys[@]}"
    shift 2
  done
  pane_when "$side-$label" "$1" >"$out/pane.txt" || true
  tmux -L "$socket" kill-session -t "$side-$label"
  cp -a "$dir" "$out/files"
}

if command -v tmux >/dev/null; then
  for side in linux windows; do
    console_step "$side" console_download 25 "File to process" "Enter c" "[exit 0]"
    console_step "$side" console_download_20_rows 20 "File to process" "Enter c" "[exit 0]"
    console_step "$side" console_browser 25 "File to process" "N O P E . I N Enter" \
      "Dir_mask" "* . * Enter" "ESC to stop program"
  done
else
  echo "no tmux: the console runs are left out"
fi

# ---- The window that stays to be read ----
# vornc.exe started by Wine right on a pane is the only process of its
# console, as one started from Explorer is; under cmd /c it shares the
# console with cmd. START is how it is started, TEXT what the pane shows
# once it ends or waits; HOLD "hold" to look again a moment later; WANTED the
# text that must show at the last, UNWANTED one that must not.
lone_console_failed=0
# A short name of digits: the settings line must fit its row, and cmd hands
# the program a current directory whose mixed-case long names it may not
# find again.
lone_root=/tmp/vl$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; wineserver -k 2>/dev/null || true
      rm -rf "$work" "$lone_root"' EXIT
lone_console_step() {
  local label=$1 start=$2 text=$3 key=$4 wanted=$5 unwanted=$6
  local dir=$lone_root/$label
  mkdir -p "$dir"
  data 1000 >"$dir/data"
  capture "$dir/YAPP.IN" REPORT.TXT "$dir/data" 1
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "lone-$label" \
    "cd '$dir' && $start; echo \"[exit \$?]\"; sleep 600"
  local pane
  pane=$(pane_when "lone-$label" "$text") || true
  if [[ $key == hold ]]; then
    # Still there a moment later: the window stays.
    sleep 2
    pane=$(pane_when "lone-$label" "$text") || true
  fi
  if [[ $pane != *"$wanted"* || ( -n $unwanted && $pane == *"$unwanted"* ) ]]; then
    echo "LONE CONSOLE $label: wanted \"$wanted\", not \"$unwanted\"; the pane:" >&2
    printf '%s\n' "$pane" >&2
    lone_console_failed=$((lone_console_failed + 1))
  else
    echo "lone console: $label"
  fi
  tmux -L "$socket" kill-session -t "lone-$label"
}

if command -v tmux >/dev/null; then
  prompt="Press any key to close this window."
  lone="env -u VORN_NO_WAIT $wine"
  # cmd takes the program's Windows name, quoted for the pane's shell.
  under_cmd="$lone cmd /c 'Z:${windows_vornc//\//\\}'"
  lone_console_typed() {
    local label=$1 start=$2 wanted=$3 unwanted=$4
    local dir=$lone_root/$label
    mkdir -p "$dir"
    data 1000 >"$dir/data"
    capture "$dir/YAPP.IN" REPORT.TXT "$dir/data" 1
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "lone-$label" \
      "cd '$dir' && $start; echo \"[exit \$?]\"; sleep 600"
    pane_when "lone-$label" "File to process" >/dev/null || true
    tmux -L "$socket" send-keys -t "lone-$label" Enter
    pane_when "lone-$label" "or (J)oin" >/dev/null || true
    tmux -L "$socket" send-keys -t "lone-$label" c
    local pane
    pane=$(pane_when "lone-$label" "$wanted") || true
    if [[ -n $unwanted ]]; then
      if [[ $pane != *"[exit 0]"* || $pane == *"$unwanted"* ]]; then
        echo "LONE CONSOLE $label: waited, or did not end; the pane:" >&2
        printf '%s\n' "$pane" >&2
        lone_console_failed=$((lone_console_failed + 1))
      else
        echo "lone console: $label"
      fi
    else
      sleep 2
      pane=$(pane_when "lone-$label" "$wanted") || true
      if [[ $pane == *"[exit "* ]]; then
        echo "LONE CONSOLE $label: ended before the key; the pane:" >&2
        printf '%s\n' "$pane" >&2
        lone_console_failed=$((lone_console_failed + 1))
      else
        tmux -L "$socket" send-keys -t "lone-$label" x
        pane=$(pane_when "lone-$label" "[exit 0]") || true
        if [[ $pane != *"[exit 0]"* || $pane != *"OK !"* ]]; then
          echo "LONE CONSOLE $label: the key did not end it; the pane:" >&2
          printf '%s\n' "$pane" >&2
          lone_console_failed=$((lone_console_failed + 1))
        else
          echo "lone console: $label"
        fi
      fi
    fi
    tmux -L "$socket" kill-session -t "lone-$label"
  }
  # The full-screen run, alone in the console, waits for a key, which ends it;
  # under cmd /c, or told not to, it ends at once.
  lone_console_typed full_screen_alone "$lone $windows_vornc" "$prompt" ""
  lone_console_typed full_screen_under_cmd "$under_cmd" \
    "OK !" "$prompt"
  lone_console_typed full_screen_told_not_to "VORN_NO_WAIT=1 $wine $windows_vornc" "OK !" "$prompt"
  # A capture dropped on the program: a batch run, and the window stays,
  # naming the settings it read (none here). Wine's console reads its terminal
  # only once a program has asked it for a key, so the key is not tried here:
  # the window still stands a moment later.
  lone_console_step drop "$lone $windows_vornc YAPP.IN" "$prompt" hold \
    "drop\\VORN.CFG: built-in settings used"$'\n'"$prompt" "[exit "
  lone_console_step dropped_under_cmd "$under_cmd YAPP.IN" \
    "[exit 0]" "" "OK !" "$prompt"
  echo "lone console runs: $lone_console_failed failed"
fi

passed=0
failed=0
for result in "$work"/results/linux/*; do
  label=${result##*/}
  if diff -r "$result" "$work/results/windows/$label" >"$work/$label.diff"; then
    echo "same: $label"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $label"
    cat "$work/$label.diff" "$work"/*-"$label".stderr 2>/dev/null || true
    failed=$((failed + 1))
  fi
done
echo "windows comparisons: $passed passed, $failed failed; $checks_failed checks failed"
((failed == 0 && checks_failed == 0 && lone_console_failed == 0))
