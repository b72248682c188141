#!/usr/bin/env bash
# Benchmark of vornt and vornc on files of random bytes: wall time as a ratio
# to cp of the same bytes and to the floor, a minimal program that does the
# same work, and peak resident memory. Prints markdown tables.
#
#   bench/run.sh [SIZE...]        sizes default to 1K 1M 256M
#
# A size is a number of MiB, or a number with K, M or G (KiB, MiB, GiB), and
# after a "-" a count of bytes less: 2G-1 is the largest file that YAPP can
# carry (its 32-bit signed length), left out by default: on a 15-core machine
# it takes about three minutes more and needs about 12 GiB free under BENCH_TMP.
#
# Environment:
#   VORN_BUILD_DIR  build here (Release, no tests) instead of the release preset
#   BENCH_TMP       where the temporary directory goes (default: $TMPDIR or /tmp);
#                   it needs about 6 times the largest size free
#   BENCH_ROUNDS    rounds (default 7): each round runs every measurement of a
#                   size once, one after the other, each round starting one
#                   measurement further on; the table gives the median and the
#                   minimum of the rounds
#   BENCH_TMUX      1 (default): also the full-screen runs in a tmux pane of
#                   80x25, as the operator sees them (needs tmux); 0: skip
#   BENCH_DIRS      1 (default): also time the directories (bench/dirs.sh); 0: skip
#   BENCH_BASELINE  a build directory of other programs, built already (of the
#                   commit before a change, say): every measurement of vornt and
#                   vornc is made with them too, in the same rounds, in a row
#                   of its own marked "(baseline)"
#
# Each file is encoded by vornt; YAPP.HEA and YAPP.OUT joined give a standard
# YAPP capture, decoded by vornc in mode S, and the same packets with checksum
# bytes added give a YappC capture, decoded in mode C; its second half after a
# YAPP.BRK of the first half is decoded in mode J, and both captures with -m
# auto. Each program runs three ways: from a script with the file or the mode
# on the command line ("batch"), full-screen with the keys on standard input
# and the screen to a file, and full-screen with the keys on standard input
# and the screen painted in a tmux pane of 80x25 ("in the pane"), the way an
# operator sees it; the full-screen decoder has no auto mode. Every output of
# the first round is compared with what it must be. VORN_WRITE_THROUGH=1 in the
# environment measures one host write per write call instead of gathered
# writes. The page cache is warm and nothing is left to write back when a run
# starts; every program writes a new file, as cp does, and its output is
# removed after it. The cp column copies the program's input file to a new
# file in the same directory (in mode J the whole YappC capture, which holds
# the bytes of the partial data and the resumed half together).
#
# The floor (yapp_floor.cpp) does the program's work and nothing else: reads of
# 64 KiB as the programs' file layer makes them, the packets parsed where they
# lie in the read buffer, checksums checked, the data written in writes of 256
# KiB as the programs gather them; in a join it copies the partial data first
# and erases them at the end, as the join does. The row "a write per 256
# bytes" copies the file with one write call per 256 bytes: what one host
# write per packet costs.
# The row "vornc --diagnose" reads the YappC capture and writes nothing; its
# floor is that of decoding it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${BENCH_ROUNDS:-7}
use_tmux=${BENCH_TMUX:-1}
use_dirs=${BENCH_DIRS:-1}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1K 1M 256M)

fail() {
  echo "bench: $*" >&2
  exit 1
}

# bytes_of SIZE and label_of SIZE: the byte count of a size argument, and how
# the table names it ("1 KiB", "2 GiB - 1 B").
bytes_of() {
  local size=${1%%-*} less=0 unit
  [[ $1 != *-* ]] || less=${1#*-}
  case $size in
    *K) unit=1024 ;;
    *G) unit=1073741824 ;;
    *) unit=1048576 ;;
  esac
  size=${size%[KMG]}
  [[ $size =~ ^[0-9]+$ && $less =~ ^[0-9]+$ ]] || fail "not a size: $1"
  echo $((size * unit - less))
}
label_of() {
  local size=${1%%-*} label
  case $size in
    *K) label="${size%K} KiB" ;;
    *G) label="${size%G} GiB" ;;
    *) label="${size%M} MiB" ;;
  esac
  [[ $1 != *-* ]] || label="$label - ${1#*-} B"
  echo "$label"
}
for size in "${sizes[@]}"; do bytes_of "$size" >/dev/null; done

build_log=$(mktemp)
if [ -n "${VORN_BUILD_DIR:-}" ]; then
  build=$VORN_BUILD_DIR
  configure=(cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_LTO=ON)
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
baseline=${BENCH_BASELINE:-}
if [ -n "$baseline" ]; then
  [ -x "$baseline/encoder/vornt" ] && [ -x "$baseline/decoder/vornc" ] ||
    fail "no vornt and vornc built in $baseline"
fi

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/vorn-bench.XXXXXX")
tmux_socket=vorn-bench-$$
cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The runner is linked statically when the toolchain can, so that it adds
# little to the peak memory the kernel reports for the child. The floor and
# the write floor are linked as the programs are (the C++ runtime a shared
# library), so that a small file's row compares the same start-up of the
# process; the floor is built at -O3, as the release build is.
compile() {
  local name=$1 level=$2 link=${3:-}
  if [ "$link" = static ] &&
    g++ -std=c++20 "$level" -Wall -Wextra -Wpedantic -Werror -static -o "$work/$name" \
      "$here/$name.cpp" 2>/dev/null; then
    return
  fi
  g++ -std=c++20 "$level" -Wall -Wextra -Wpedantic -Werror -o "$work/$name" "$here/$name.cpp"
}
compile bench_run -O2 static
compile yappc_capture -O2
compile write_floor -O2
compile yapp_floor -O3
run=$work/bench_run
floor=$work/yapp_floor

# The decoder renames its capture to YAPP.BAK; each run starts from YAPP.IN.
restore_capture() {
  if [ -e "$1/YAPP.BAK" ]; then mv "$1/YAPP.BAK" "$1/YAPP.IN"; fi
}

# A join removes the partial data once it is done; each run starts with a
# copy of them, made just before it, the floor's as the program's.
restore_join() {
  restore_capture "$1"
  [ -e "$1/YAPP.BRK" ] || cp "$1/PARTIAL" "$1/YAPP.BRK"
}
restore_floor_join() {
  [ -e "$1/FLOOR.BRK" ] || cp "$1/PARTIAL" "$1/FLOOR.BRK"
}

# Each measurement of a size is a job: job_dir, job_keys (the keys on standard
# input), job_output (the file it writes, removed before and after each run),
# job_before (a step before each run), job_env (an assignment for the run, or
# empty), job_check (how its first output is checked) and job_command, its
# words joined by the unit separator.
jobs=()
declare -A job_dir job_keys job_output job_before job_env job_command job_check
add_job() {
  local id=$1
  jobs+=("$id")
  job_dir[$id]=$2
  job_keys[$id]=$3
  job_output[$id]=$4
  job_before[$id]=$5
  job_env[$id]=$6
  job_check[$id]=$7
  shift 7
  job_command[$id]=$(
    IFS=$'\x1f'
    echo "$*"
  )
}

# add_program_job ID DIR KEYS OUTPUT BEFORE ENV CHECK PROGRAM [ARGUMENT...]:
# add_job with PROGRAM (vornt or vornc) of this build, and with a baseline
# the same job ID_base with the baseline's.
add_program_job() {
  local id=$1 program=$8 directory
  directory=$([ "$program" = vornt ] && echo encoder || echo decoder)
  add_job "${@:1:7}" "$build/$directory/$program" "${@:9}"
  if [ -n "$baseline" ]; then
    add_job "${id}_base" "${@:2:6}" "$baseline/$directory/$program" "${@:9}"
  fi
}

# add_program_row PROGRAM ID CP_ID FLOOR_ID: add_row, and the baseline's row.
add_program_row() {
  add_row "$@"
  if [ -n "$baseline" ]; then add_row "$1 (baseline)" "${2}_base" "$3" "$4"; fi
}

# check_output ID: the output of the job's first run is what it must be.
check_output() {
  local id=$1 output=${job_dir[$1]}/${job_output[$1]}
  case ${job_check[$id]} in
    none) ;;
    file) cmp -s "$output" "$size_dir/FILE.BIN" || fail "$id: $output differs from the file at $size_label" ;;
    packets)
      # The data packets: the standard capture after its header.
      cmp -s "$output" <(tail -c +$((header_size + 1)) "$size_dir/s/YAPP.IN") ||
        fail "$id: $output differs from the data packets at $size_label"
      ;;
  esac
}

# run_job ID ROUND: one run, its seconds and peak KiB appended to $work/times.ID.
# A job whose id ends in _pane paints its screen in the tmux pane.
run_job() {
  local id=$1 round=$2 dir=${job_dir[$1]} seconds kib status
  local -a command
  IFS=$'\x1f' read -r -a command <<<"${job_command[$id]}"
  rm -f "${dir:?}/${job_output[$id]}"
  if [ -n "${job_before[$id]}" ]; then "${job_before[$id]}" "$dir"; fi
  sync # no writeback of earlier runs during this one
  (
    cd "$dir"
    [ -z "${job_env[$id]}" ] || export "${job_env[$id]?}"
    screen=$dir/screen.txt
    [[ $id != *_pane ]] || screen=$pane_tty
    printf %b "${job_keys[$id]}" | "$run" "$work/result" "${command[@]}" >"$screen"
  )
  read -r seconds kib status <"$work/result"
  [ "$status" = 0 ] || fail "$id in $dir ended with $status; screen: $(cat "$dir/screen.txt")"
  echo "$seconds $kib" >>"$work/times.$id"
  restore_capture "$dir"
  if ((round == 0)); then
    check_output "$id"
    # The pane shows the screen the run left, its last line among them.
    if [[ $id == *_pane ]] && ! tmux -L "$tmux_socket" capture-pane -p | grep -q '^OK !'; then
      fail "$id: the pane does not show the finished screen: $(tmux -L "$tmux_socket" capture-pane -p)"
    fi
  fi
  rm -f "${dir:?}/${job_output[$id]}"
}

# stats ID: the median and minimum seconds and the highest peak KiB of its runs.
stats() {
  sort -n "$work/times.$1" | awk '
    { s[NR] = $1; if ($2 > kib) kib = $2 }
    END {
      median = NR % 2 ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2
      print median, s[1], kib }'
}

rows=()
# add_row PROGRAM ID CP_ID FLOOR_ID: a table row, against cp and the floor; a
# job that did not run (no tmux) gives none.
add_row() {
  [ -e "$work/times.$2" ] || return 0
  local median min kib cp_median cp_min floor_median floor_min
  read -r median min kib <<<"$(stats "$2")"
  read -r cp_median cp_min _ <<<"$(stats "$3")"
  read -r floor_median floor_min _ <<<"$(stats "$4")"
  rows+=("$(awk -v size="$size_label" -v prog="$1" -v m="$median" -v n="$min" -v kib="$kib" \
    -v cm="$cp_median" -v cn="$cp_min" -v fm="$floor_median" -v fn="$floor_min" 'BEGIN {
    printf "| %s | %s | %.4f | %.4f | %.4f | %.2f | %.2f | %.2f | %.2f | %.1f |",
      size, prog, m, n, cm, m / cm, n / cn, m / fm, n / fn, kib / 1024 }')")
}

# The pane the full-screen runs paint in: a tmux pane of 80x25 that runs
# nothing but a sleep, so that the runs, started from here, write to its
# terminal and tmux takes what they paint, as a terminal emulator does.
pane_tty=
if [ "$use_tmux" = 1 ] && command -v tmux >/dev/null; then
  unset TMUX
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 "sleep 86400"
  pane_tty=$(tmux -L "$tmux_socket" display-message -p '#{pane_tty}')
  [ -w "$pane_tty" ] || fail "cannot write to the tmux pane's terminal $pane_tty"
fi
# add_pane_job ID ...: add_job when there is a pane.
add_pane_job() {
  [ -z "$pane_tty" ] || add_job "$@"
}

# add_program_pane_job: add_program_job where the pane is there.
add_program_pane_job() {
  [ -z "$pane_tty" ] || add_program_job "$@"
}

for size in "${sizes[@]}"; do
  size_bytes=$(bytes_of "$size")
  size_label=$(label_of "$size")
  size_dir=$work/$size
  mkdir -p "$size_dir/s" "$size_dir/c" "$size_dir/j"
  head -c "$size_bytes" /dev/urandom >"$size_dir/FILE.BIN"

  # The captures, from one encoding.
  (cd "$size_dir" && printf 'FILE.BIN\r\r' | "$vornt" >/dev/null) || fail "vornt failed at $size_label"
  header_size=$(stat -c %s "$size_dir/YAPP.HEA")
  cat "$size_dir/YAPP.HEA" "$size_dir/YAPP.OUT" >"$size_dir/s/YAPP.IN"
  "$work/yappc_capture" "$size_dir/YAPP.HEA" "$size_dir/YAPP.OUT" "$size_dir/c/YAPP.IN"
  # The resumed half: packets from the middle on, after the first half's bytes.
  half=$(((size_bytes / 256) / 2))
  head -c $((half * 256)) "$size_dir/FILE.BIN" >"$size_dir/j/PARTIAL"
  "$work/yappc_capture" "$size_dir/YAPP.HEA" "$size_dir/YAPP.OUT" "$size_dir/j/YAPP.IN" "$half"
  rm -f "$size_dir/YAPP.OUT"

  jobs=()
  rm -f "$work"/times.*
  d=$size_dir
  add_job cp_file "$d" "" COPY.BIN "" "" none cp FILE.BIN COPY.BIN
  add_job cp_s "$d/s" "" COPY.BIN "" "" none cp YAPP.IN COPY.BIN
  add_job cp_c "$d/c" "" COPY.BIN "" "" none cp YAPP.IN COPY.BIN
  add_job write_floor "$d" "" COPY.BIN "" "" file "$work/write_floor" FILE.BIN COPY.BIN
  add_job floor_t "$d" "" FLOOR.OUT "" "" packets "$floor" encode FILE.BIN FLOOR.OUT
  add_program_job vornt_batch "$d" "" YAPP.OUT "" "" packets vornt FILE.BIN
  add_program_job vornt "$d" 'FILE.BIN\r\r' YAPP.OUT "" "" packets vornt
  add_program_pane_job vornt_pane "$d" 'FILE.BIN\r\r' YAPP.OUT "" "" packets vornt
  add_program_job vornt_wt "$d" "" YAPP.OUT "" VORN_WRITE_THROUGH=1 packets vornt FILE.BIN
  add_job floor_s "$d/s" "" FLOOR.BIN "" "" file "$floor" decode S YAPP.IN FLOOR.BIN
  add_program_job vornc_s_batch "$d/s" "" FILE.BIN restore_capture "" file vornc -m s
  add_program_job vornc_s "$d/s" '\rS' FILE.BIN restore_capture "" file vornc
  add_program_pane_job vornc_s_pane "$d/s" '\rS' FILE.BIN restore_capture "" file vornc
  add_program_job vornc_auto_s "$d/s" "" FILE.BIN restore_capture "" file vornc -m auto
  add_job floor_c "$d/c" "" FLOOR.BIN "" "" file "$floor" decode C YAPP.IN FLOOR.BIN
  add_program_job vornc_c_batch "$d/c" "" FILE.BIN restore_capture "" file vornc -m c
  add_program_job vornc_c "$d/c" '\rC' FILE.BIN restore_capture "" file vornc
  add_program_pane_job vornc_c_pane "$d/c" '\rC' FILE.BIN restore_capture "" file vornc
  add_program_job vornc_auto_c "$d/c" "" FILE.BIN restore_capture "" file vornc -m auto
  add_program_job vornc_c_wt "$d/c" "" FILE.BIN restore_capture VORN_WRITE_THROUGH=1 file vornc -m c
  # Reads only: nothing to remove, nothing to check but its status 0.
  add_program_job vornc_diagnose "$d/c" "" DIAGNOSE.OUT "" "" none vornc --diagnose YAPP.IN
  add_job floor_j "$d/j" "" FLOOR.BIN restore_floor_join "" file "$floor" decode C YAPP.IN FLOOR.BIN FLOOR.BRK
  add_program_job vornc_j_batch "$d/j" "" FILE.BIN restore_join "" file vornc -m j
  add_program_job vornc_j "$d/j" '\rJ' FILE.BIN restore_join "" file vornc
  add_program_pane_job vornc_j_pane "$d/j" '\rJ' FILE.BIN restore_join "" file vornc

  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#jobs[@]}; i++)); do
      run_job "${jobs[(round + i) % ${#jobs[@]}]}" "$round"
    done
  done

  add_row "floor of vornt" floor_t cp_file floor_t
  add_row "a write per 256 bytes" write_floor cp_file floor_t
  add_program_row "vornt FILE, batch" vornt_batch cp_file floor_t
  add_program_row "vornt full-screen, screen to a file" vornt cp_file floor_t
  add_program_row "vornt full-screen, in the pane" vornt_pane cp_file floor_t
  add_program_row "vornt FILE, one write per call" vornt_wt cp_file floor_t
  add_row "floor of vornc mode S" floor_s cp_s floor_s
  add_program_row "vornc -m s, batch" vornc_s_batch cp_s floor_s
  add_program_row "vornc mode S full-screen, screen to a file" vornc_s cp_s floor_s
  add_program_row "vornc mode S full-screen, in the pane" vornc_s_pane cp_s floor_s
  add_program_row "vornc -m auto (standard), batch" vornc_auto_s cp_s floor_s
  add_row "floor of vornc mode C" floor_c cp_c floor_c
  add_program_row "vornc -m c, batch" vornc_c_batch cp_c floor_c
  add_program_row "vornc mode C full-screen, screen to a file" vornc_c cp_c floor_c
  add_program_row "vornc mode C full-screen, in the pane" vornc_c_pane cp_c floor_c
  add_program_row "vornc -m auto (YappC), batch" vornc_auto_c cp_c floor_c
  add_program_row "vornc -m c, one write per call" vornc_c_wt cp_c floor_c
  add_program_row "vornc --diagnose (YappC)" vornc_diagnose cp_c floor_c
  add_row "floor of vornc mode J" floor_j cp_c floor_j
  add_program_row "vornc -m j, batch" vornc_j_batch cp_c floor_j
  add_program_row "vornc mode J full-screen, screen to a file" vornc_j cp_c floor_j
  add_program_row "vornc mode J full-screen, in the pane" vornc_j_pane cp_c floor_j

  rm -f "$size_dir/c/YAPP.IN" "$size_dir/j/YAPP.IN" "$size_dir/j/PARTIAL" "$size_dir/j/YAPP.BRK" \
    "$size_dir/j/FLOOR.BRK"
  if [ -n "${last:-}" ]; then rm -rf "${last:?}"; fi
  last=$size_dir
done

echo "$rounds interleaved rounds; ratios of medians, and of minimums:"
echo
echo "| Size | Program | Median (s) | Min (s) | cp median (s) | Ratio to cp | Ratio to cp, min | Ratio to floor | Ratio to floor, min | Peak RSS (MiB) |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"

# Directories of many long names: look-up, search and listing.
if [ "$use_dirs" = 1 ]; then
  echo
  "$here/dirs.sh"
fi
