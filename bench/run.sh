#!/usr/bin/env bash
# Benchmark of vornt and vornc on files of random bytes: wall time as a ratio
# to cp of the same bytes and to the floor of one write per packet, and peak
# resident memory. Prints markdown tables.
#
#   bench/run.sh [SIZE_MIB...]        sizes default to 1 64 256
#
# Environment:
#   VORN_BUILD_DIR  build here (Release, no tests) instead of the release preset
#   BENCH_TMP       where the temporary directory goes (default: $TMPDIR or /tmp);
#                   it needs about 5 times the largest size free
#   BENCH_RUNS      runs per measurement, the best one counts (default 3)
#   BENCH_TMUX      1 (default): also decode the largest standard capture in a
#                   tmux pane of 80x25, output to the pane and output to a file
#                   taking turns, and compare; 0: skip
#
# Each file is encoded by vornt; YAPP.HEA and YAPP.OUT joined give a standard
# YAPP capture, decoded by vornc in mode S, and the same packets with checksum
# bytes added give a YappC capture, decoded in mode C; its second half after a
# YAPP.BRK of the first half is decoded in mode J. Every decoded file is
# compared with the original. VORN_WRITE_THROUGH=1 in the environment measures
# one host write per write call instead of gathered writes. Times are the best of BENCH_RUNS runs with the
# page cache warm and nothing left to write back; the cp column copies the
# program's input file to a new file in the same directory. Output files are
# removed before each run, so every program writes a new file as cp does. The
# floor row copies the file with one write call per 256 bytes and nothing else:
# what the design's one host write per packet costs on this machine, which no
# program of this design can beat.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${BENCH_RUNS:-3}
use_tmux=${BENCH_TMUX:-1}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 64 256)

build_log=$(mktemp)
if [ -n "${VORN_BUILD_DIR:-}" ]; then
  build=$VORN_BUILD_DIR
  configure=(cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF)
  compile_all=(cmake --build "$build" -j "$(nproc)")
else
  build=$root/build/release
  configure=(cmake --preset release)
  compile_all=(cmake --build --preset release)
fi
if ! (cd "$root" && "${configure[@]}" && "${compile_all[@]}") \
  >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
rm -f "$build_log"
vornt=$build/encoder/vornt
vornc=$build/decoder/vornc

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/vorn-bench.XXXXXX")
tmux_socket=vorn-bench-$$
cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The runner is linked statically when the toolchain can, so that it adds
# little to the peak memory the kernel reports for the child.
compile() {
  g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static -o "$work/$1" "$here/$1.cpp" \
    2>/dev/null || g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -o "$work/$1" "$here/$1.cpp"
}
compile bench_run
compile yappc_capture
compile write_floor
run=$work/bench_run

fail() {
  echo "bench: $*" >&2
  exit 1
}

# measure DIR KEYS REMOVE COMMAND...: the best wall time and the highest peak
# memory of $runs runs in DIR, keys on standard input, the screen to
# DIR/screen.txt; REMOVE is deleted before each run. Sets best_s and peak_kib.
measure() {
  local dir=$1 keys=$2 remove=$3
  shift 3
  best_s=
  peak_kib=0
  local i seconds kib status
  for ((i = 0; i < runs; i++)); do
    rm -f "$dir/$remove"
    if [ -n "${before_run:-}" ]; then "$before_run" "$dir"; fi
    sync  # no writeback of earlier runs during this one
    (cd "$dir" && printf %b "$keys" | "$run" "$work/result" "$@" >"$dir/screen.txt")
    read -r seconds kib status <"$work/result"
    [ "$status" = 0 ] || fail "$* in $dir ended with $status; screen: $(cat "$dir/screen.txt")"
    if [ -z "$best_s" ] || awk -v a="$seconds" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$seconds
    fi
    [ "$kib" -le "$peak_kib" ] || peak_kib=$kib
  done
}

# The decoder renames its capture to YAPP.BAK; each run starts from YAPP.IN.
restore_capture() {
  if [ -e "$1/YAPP.BAK" ]; then mv "$1/YAPP.BAK" "$1/YAPP.IN"; fi
}

# A join removes the partial data once it is done; each run starts with it.
restore_join() {
  restore_capture "$1"
  [ -e "$1/YAPP.BRK" ] || cp "$1/PARTIAL" "$1/YAPP.BRK"
}

rows=()
# add_row SIZE PROGRAM SECONDS CP_SECONDS KIB: against cp and the floor of the
# same size ($floor_s).
add_row() {
  rows+=("$(awk -v size="$1" -v prog="$2" -v s="$3" -v cp="$4" -v kib="$5" -v floor="$floor_s" 'BEGIN {
    printf "| %s MiB | %s | %.3f | %.3f | %.2f | %.2f | %.1f |",
      size, prog, s, cp, s / cp, s / floor, kib / 1024 }')")
}

time_cp() {
  local dir=$1 file=$2
  before_run=
  measure "$dir" "" COPY.BIN cp "$file" COPY.BIN
  cp_s=$best_s
  rm -f "$dir/COPY.BIN"
}

for size in "${sizes[@]}"; do
  dir=$work/$size
  mkdir -p "$dir/s" "$dir/c"
  head -c $((size * 1048576)) /dev/urandom >"$dir/FILE.BIN"

  time_cp "$dir" FILE.BIN
  before_run=
  measure "$dir" "" COPY.BIN "$work/write_floor" FILE.BIN COPY.BIN
  floor_s=$best_s
  add_row "$size" "floor: a write per 256 bytes" "$best_s" "$cp_s" "$peak_kib"
  rm -f "$dir/COPY.BIN"
  measure "$dir" 'FILE.BIN\r\r' YAPP.OUT "$vornt"
  add_row "$size" "vornt" "$best_s" "$cp_s" "$peak_kib"
  VORN_WRITE_THROUGH=1 measure "$dir" 'FILE.BIN\r\r' YAPP.OUT "$vornt"
  add_row "$size" "vornt, one write per call" "$best_s" "$cp_s" "$peak_kib"

  cat "$dir/YAPP.HEA" "$dir/YAPP.OUT" >"$dir/s/YAPP.IN"
  "$work/yappc_capture" "$dir/YAPP.HEA" "$dir/YAPP.OUT" "$dir/c/YAPP.IN"

  # The resumed half: packets from the middle on, after the first half's bytes.
  half=$(((size * 1048576 / 256) / 2))
  mkdir -p "$dir/j"
  head -c $((half * 256)) "$dir/FILE.BIN" >"$dir/j/PARTIAL"
  "$work/yappc_capture" "$dir/YAPP.HEA" "$dir/YAPP.OUT" "$dir/j/YAPP.IN" "$half"
  rm -f "$dir/YAPP.OUT"

  for mode in S C J; do
    sub=$dir/${mode,,}
    # cp of the bytes the mode reads: its capture; in mode J the partial data
    # and the resumed half together, which hold the bytes of the whole capture.
    if [ "$mode" = J ]; then time_cp "$dir/c" YAPP.IN; else time_cp "$sub" YAPP.IN; fi
    before_run=restore_capture
    [ "$mode" != J ] || before_run=restore_join
    measure "$sub" "\\r$mode" FILE.BIN "$vornc"
    restore_capture "$sub"
    cmp -s "$sub/FILE.BIN" "$dir/FILE.BIN" || fail "mode $mode: decoded file differs at $size MiB"
    add_row "$size" "vornc mode $mode" "$best_s" "$cp_s" "$peak_kib"
    rm -f "$sub/FILE.BIN"
    if [ "$mode" = C ]; then
      VORN_WRITE_THROUGH=1 measure "$sub" "\\r$mode" FILE.BIN "$vornc"
      restore_capture "$sub"
      add_row "$size" "vornc mode C, one write per call" "$best_s" "$cp_s" "$peak_kib"
      rm -f "$sub/FILE.BIN"
    fi
  done
  rm -f "$dir/c/YAPP.IN" "$dir/j/YAPP.IN" "$dir/j/PARTIAL" "$dir/j/YAPP.BRK"
  last=$dir
  last_size=$size
done

echo "| Size | Program | Wall (s) | cp (s) | Ratio to cp | Ratio to floor | Peak RSS (MiB) |"
echo "|---:|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"

# The largest standard capture decoded again by a script in a tmux pane of
# 80x25, with the same runner, taking turns between output to the pane and
# output to a file, so that both are measured in the same minute. The keys come
# from a pipe in both, so only the painting differs.
best_of() {
  local best='' seconds kib status file
  for file in "$@"; do
    read -r seconds kib status <"$file"
    [ "$status" = 0 ] || fail "the decode in tmux ended with $status"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  echo "$best"
}

if [ "$use_tmux" = 1 ] && command -v tmux >/dev/null; then
  sub=$last/s
  cat >"$work/in_pane.sh" <<EOF
cd "$sub"
decode() {
  rm -f FILE.BIN
  [ ! -e YAPP.BAK ] || mv YAPP.BAK YAPP.IN
  printf '\\rS' | "$run" "\$@" "$vornc"
}
for ((i = 0; i < $runs; i++)); do
  decode "$work/pane.tty.\$i"
  decode "$work/pane.file.\$i" >"$work/pane.screen"
done
touch "$work/pane.done"
EOF
  unset TMUX
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 "bash $work/in_pane.sh; sleep 600"
  for ((wait = 0; wait < 6000; wait++)); do
    [ ! -e "$work/pane.done" ] || break
    sleep 0.1
  done
  [ -e "$work/pane.done" ] || fail "the decode in tmux did not finish"
  restore_capture "$sub"
  cmp -s "$sub/FILE.BIN" "$last/FILE.BIN" || fail "the decode in tmux gave a different file"
  tty_s=$(best_of "$work"/pane.tty.*)
  file_s=$(best_of "$work"/pane.file.*)
  echo
  echo "| Size | vornc mode S in tmux, output to | Wall (s) | Ratio to output to a file |"
  echo "|---:|---|---:|---:|"
  awk -v size="$last_size" -v a="$tty_s" -v b="$file_s" 'BEGIN {
    printf "| %s MiB | a file | %.3f | 1.00 |\n", size, b
    printf "| %s MiB | the pane (80x25) | %.3f | %.2f |\n", size, a, a / b }'
fi

# Directories of many long names: look-up, search and listing.
echo
"$here/dirs.sh"
