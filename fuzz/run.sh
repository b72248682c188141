#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset) and runs each for a bounded
# time, starting from a copy of its seed corpus in a temporary directory, so
# that the work tree stays clean. Prints each target's executions per second
# and coverage, and fails when any target finds a broken property or a crash.
#
#   fuzz/run.sh [SECONDS [TARGET...]]    default: 60 seconds, every target
#
# FUZZ_BUILD_DIR   build directory (default: the preset's build/fuzz)
# VORN_DAMAGE_FUZZ_PROOF=1, VORN_TRANSFERS_FUZZ_PROOF=1
#                  damage_fuzz and transfers_fuzz fail on the kinds of finding
#                  today's decoder is known to make, which they otherwise print
#                  and pass over (see each target's opening comment)
# Inputs that broke a target are kept under $FUZZ_BUILD_DIR/findings/.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(header_fuzz decode_fuzz config_fuzz key_fuzz damage_fuzz transfers_fuzz)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
findings=$build/findings

# Inputs longer than this are of no use to the target (it caps them anyway).
declare -A max_len=([header_fuzz]=4096 [decode_fuzz]=4200 [config_fuzz]=4096 [key_fuzz]=300
  [damage_fuzz]=64 [transfers_fuzz]=64)

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== building the fuzz targets in $build"
if ! { (cd "$root" && cmake --preset fuzz -B "$build") &&
  cmake --build "$build" --parallel "$(nproc)"; } > "$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "== the fuzz targets do not build"
  exit 1
fi

clean=0
broken=0
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  if [[ ! -x $binary || ! -d $root/fuzz/corpus/$target ]]; then
    echo "== $target: no such target" >&2
    broken=$((broken + 1))
    continue
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp -R "$root/fuzz/corpus/$target/." "$work/$target/corpus/"
  log=$work/$target/log
  # The seed corpus given by a relative path, as one types it, must be read as
  # whole as by an absolute one: the target may not lose it by changing its
  # current directory.
  # The count of seed files read, not the corpus libFuzzer keeps after them:
  # which inputs it keeps depends on the order of coverage, which can vary.
  seeded() { (cd "$work/$target" && "$binary" -runs=0 "$1" 2>&1) | sed -n 's/^INFO: seed corpus: files: \([0-9]*\).*/\1/p'; }
  relative=$(seeded corpus)
  absolute=$(seeded "$work/$target/corpus")
  if [[ -z $absolute || $relative != "$absolute" ]]; then
    echo "== $target: the seed corpus by a relative path gives ${relative:-no} files, by an absolute one ${absolute:-no} files"
    broken=$((broken + 1))
    continue
  fi
  echo "== $target: ${seconds} s"
  (cd "$work/$target" &&
    timeout $((seconds + 300)) "$binary" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=3072 -max_len="${max_len[$target]:-4096}" -print_final_stats=1 \
      -artifact_prefix=artifacts/ corpus > "$log" 2>&1)
  status=$?
  # The final stats line; after a finding, the last status line before it.
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
  last_line=$(grep -E '^#[0-9]+[[:space:]].* cov: ' "$log" | tail -n 1)
  execs=$(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' "$log")
  runs=$(sed -n 's/^stat::number_of_executed_units:[[:space:]]*//p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last_line")
  corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<< "$last_line")
  artifacts=$(find "$work/$target/artifacts" -type f | wc -l)
  echo "   runs: ${runs:-?}  exec/s: ${execs:-?}  cov: ${cov:-?}  ft: ${ft:-?}  corpus: ${corpus:-?}"
  if [[ $status -ne 0 || $artifacts -ne 0 || -z $done_line ]]; then
    broken=$((broken + 1))
    echo "   FAILED (exit status $status)"
    grep -E -A40 '^\*\*\* Property broken|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' \
      "$log" | head -n 80
    tail -n 8 "$log"
    mkdir -p "$findings/$target"
    cp "$log" "$findings/$target/log"
    find "$work/$target/artifacts" -type f -exec cp {} "$findings/$target/" \;
    echo "   log and inputs kept in $findings/$target"
    echo "   reproduce with: $binary INPUT"
  else
    clean=$((clean + 1))
  fi
done

echo "== fuzz targets: $clean clean, $broken with findings"
[[ $broken -eq 0 ]]
