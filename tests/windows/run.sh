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

packages=(g++-mingw-w64-x86-64-posix wine64)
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
ctest --preset windows

# ---- The programs under Wine beside the Linux build ----

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_vornc=$PWD/build/windows/decoder/vornc.exe
windows_vornt=$PWD/build/windows/encoder/vornt.exe

work=$(mktemp -d)
# A Wine server of this prefix still running at the end is ended with it.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# A YAPP capture as the terminal records a download: BBS text, the header
# packet announcing the whole file, the data packets from byte FROM on (with
# YappC checksums when YAPPC), the end-of-file packet and more text. The
# checksum of packet number DAMAGED (from 1) is made wrong.
cat > "$work/capture.pl" <<'PERL'
use strict;
use warnings;
my ($out, $name, $data_file, $yappc, $from, $damaged) = @ARGV;
$from //= 0;
$damaged //= 0;
open(my $in, '<:raw', $data_file) or die "$data_file: $!";
my $data = do { local $/; <$in> };
my $fields = "$name\0" . length($data) . "\0";
my $bytes = "Ready to send\r\n" . chr(1) . chr(length $fields) . $fields;
my $number = 0;
for (my $at = $from; $at < length $data; $at += 256) {
  my $chunk = substr($data, $at, 256);
  $bytes .= chr(2) . chr(length($chunk) % 256) . $chunk;
  next unless $yappc;
  my $sum = unpack('%32C*', $chunk) % 256;
  $sum = ($sum + 1) % 256 if ++$number == $damaged;
  $bytes .= chr($sum);
}
$bytes .= "\x03\x01\r\n73 de BBS>\r\n";
open(my $fh, '>:raw', $out) or die "$out: $!";
print $fh $bytes;
PERL

# SIZE bytes of varied content, the same on every run.
data() {
  perl -e 'my $x = 12345; print map { $x = ($x * 1103515245 + 12345) % 2**31; chr(($x >> 16) & 255) } 1 .. $ARGV[0]' "$1"
}
capture() { perl "$work/capture.pl" "$@"; }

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
    (cd "$dir" && printf '%b' "$keys" | LC_ALL=C.UTF-8 timeout 60 "$binary" >"$out/screen.txt" \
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

cases=(download_yappc download_standard join_with_partial_data break_then_join code_page_name
       upload not_found_browser read_only_target)
passed=0
failed=0
for name in "${cases[@]}"; do
  for side in linux windows; do
    dir=$work/$side/$name
    mkdir -p "$dir"
    "case_$name" "$side" "$dir"
  done
done
for label in $(ls "$work/results/linux"); do
  if diff -r "$work/results/linux/$label" "$work/results/windows/$label" >"$work/$label.diff"; then
    echo "same: $label (exit code $(cat "$work/results/linux/$label/exit-code"))"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $label"
    cat "$work/$label.diff"
    for side in linux windows; do
      echo "--- $side screen:"
      cat "$work/results/$side/$label/screen.txt"
      cat "$work/$side-$label.stderr"
    done
    failed=$((failed + 1))
  fi
done
echo "windows comparisons: $passed passed, $failed failed"
((failed == 0))
