#!/usr/bin/env bash
# Benchmark of the DOS view of large directories: in directories of long host
# names that all need aliases of one base, the time to open a file by its
# short alias and by its exact long name, to walk a search for *.* to its end,
# and to list *.* in the directory browser. Prints a markdown table.
#
#   bench/dirs.sh [COUNT...]          counts default to 1000 10000 100000
#
# Environment:
#   VORN_BUILD_DIR  build here (Release, no tests) instead of the release preset
#   BENCH_TMP       where the temporary directory goes (default: $TMPDIR or /tmp)
#   BENCH_RUNS      runs per measurement at the largest count, the best one counts
#                   (default 3); a count of a tenth of it runs ten times as often
#   BENCH_INSTRUCTIONS  1: also count each operation's instructions, one run of
#                   each under callgrind (valgrind), which a loaded machine does
#                   not change; 0 (default): skip
#
# "Per entry" is the time per entry as a ratio to that of the same operation
# at the first count; "n log n" is what that ratio would be for a cost growing
# as n log n (log n over log of the first count), so a growth no faster shows
# as a first ratio no larger than the second. The instructions per entry are
# the program's own work alone: the kernel's, and the waits on memory that
# grow with a directory's size, are not in them. The browser is the program's
# own (frontend::file_prompt::directory_browser, listing plain files) on a
# console whose every key is Enter, its output kept in the screen model.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${BENCH_RUNS:-3}
use_instructions=${BENCH_INSTRUCTIONS:-0}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)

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

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/vorn-dirs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Linked with the libraries of the build, as the programs are; with debug
# information, which changes no instruction, for callgrind's function names.
g++ -std=c++20 -O2 -g -Wall -Wextra -Wpedantic -Werror -I"$root/common" -o "$work/dir_bench" \
  "$here/dir_bench.cpp" "$build/common/frontend/libfrontend.a" "$build/common/yapp/libyapp.a" \
  "$build/common/platform/libplatform_files.a" "$build/common/platform/libplatform_console.a" \
  "$build/common/platform/libplatform_process.a"

operations=(open-alias open-long-name search browser)
declare -A label=(
  [open-alias]="open by short alias"
  [open-long-name]="open by exact long name"
  [search]="search *.* to its end, each size read"
  [browser]="browser listing *.* (files, names only)"
)
declare -A seconds_of instructions_of
declare -A function_of=(
  [open-alias]=operation_open_alias
  [open-long-name]=operation_open_long_name
  [search]=operation_search
  [browser]=operation_browser
)
if [ "$use_instructions" = 1 ]; then
  command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null ||
    { echo "dirs: BENCH_INSTRUCTIONS=1 needs valgrind" >&2; exit 1; }
fi
largest=0
for count in "${counts[@]}"; do ((count > largest)) && largest=$count; done
for count in "${counts[@]}"; do
  # Smaller directories run more often, as many entries in all as the largest
  # (up to 100 times BENCH_RUNS): their few milliseconds are otherwise noise.
  scale=$((largest / count))
  ((scale > 100)) && scale=100
  "$work/dir_bench" "$work/$count" "$count" "$((runs * scale))" >"$work/result"
  while read -r operation seconds; do
    seconds_of[$operation $count]=$seconds
  done <"$work/result"
  rm -rf "${work:?}/$count"
  if [ "$use_instructions" = 1 ]; then
    # One run of each operation; a function's inclusive count, the largest of
    # the lines callgrind_annotate gives it (one per source file it spans).
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
      "$work/dir_bench" "$work/$count" "$count" 1 >/dev/null 2>"$work/valgrind.log" ||
      { cat "$work/valgrind.log" >&2; exit 1; }
    rm -rf "${work:?}/$count"
    callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind.out" >"$work/annotated"
    for operation in "${operations[@]}"; do
      instructions_of[$operation $count]=$(awk -v f="::${function_of[$operation]}(" '
        index($0, f) && $1 != "=>" { n = $1; gsub(",", "", n); if (n + 0 > best) best = n + 0 }
        END { print best + 0 }' "$work/annotated")
    done
  fi
done

if [ "$use_instructions" = 1 ]; then
  echo "| Entries | Operation | Seconds (best of $runs or more) | Per entry, ratio to ${counts[0]} | Instructions | Instructions per entry, ratio to ${counts[0]} | n log n |"
  echo "|---:|---|---:|---:|---:|---:|---:|"
else
  echo "| Entries | Operation | Seconds (best of $runs or more) | Per entry, ratio to ${counts[0]} | n log n |"
  echo "|---:|---|---:|---:|---:|"
fi
for operation in "${operations[@]}"; do
  for count in "${counts[@]}"; do
    awk -v n="$count" -v op="${label[$operation]}" -v s="${seconds_of[$operation $count]}" \
      -v n1="${counts[0]}" -v s1="${seconds_of[$operation ${counts[0]}]}" \
      -v i="${instructions_of[$operation $count]:-}" -v i1="${instructions_of[$operation ${counts[0]}]:-}" 'BEGIN {
        ratio = s1 > 0 ? (s / n) / (s1 / n1) : 0
        printf "| %d | %s | %.6f | %.2f |", n, op, s, ratio
        if (i != "") printf " %.0f | %.2f |", i, (i1 > 0 ? (i / n) / (i1 / n1) : 0)
        printf " %.2f |\n", log(n) / log(n1) }'
  done
done
