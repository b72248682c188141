#!/usr/bin/env bash
# vornt killed (SIGKILL: nothing of the program runs) at moments spread over
# an upload of 32 MiB that follows the upload of another file: after every
# kill, the three files under their names are one complete set, the old or
# the new, or not all there. Never a half-written header or data file under
# its name, never a new send request beside the old header and data.
#
#   killed_upload.sh VORNT
set -euo pipefail

vornt=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-killed.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL (killed after ${delay}s): $*"
  failures=$((failures + 1))
}

# The sets a run with nothing in its way makes, for an old file and the new.
old=$work/old
ref=$work/ref
mkdir "$old" "$ref"
head -c 1000 /dev/urandom >"$old/OLD.BIN"
(cd "$old" && "$vornt" --no-description OLD.BIN >/dev/null)
head -c $((32 * 1048576)) /dev/urandom >"$ref/DATA.BIN"
(cd "$ref" && "$vornt" --no-description DATA.BIN >/dev/null)
started=$(date +%s%N)
(cd "$ref" && "$vornt" --no-description DATA.BIN >/dev/null)
run_ms=$((($(date +%s%N) - started) / 1000000))

run=$work/run
mkdir "$run"
cp "$ref/DATA.BIN" "$run/"
same_set() {
  for name in YAPP.SND YAPP.HEA YAPP.OUT; do cmp -s "$run/$name" "$1/$name" || return 1; done
}
kills=0
complete=0
# From the start to past the end of a whole run, in twelve steps; every kill
# starts from the old complete set.
for step in $(seq 0 12); do
  delay=$(awk -v ms="$run_ms" -v step="$step" 'BEGIN { printf "%.3f", ms * step / 10000 }')
  cp "$old/YAPP.SND" "$old/YAPP.HEA" "$old/YAPP.OUT" "$run/"
  (cd "$run" && exec timeout -s KILL "$delay" "$vornt" --no-description DATA.BIN >/dev/null) 2>/dev/null || true
  kills=$((kills + 1))
  if [ -e "$run/YAPP.SND" ] && [ -e "$run/YAPP.HEA" ] && [ -e "$run/YAPP.OUT" ]; then
    complete=$((complete + 1))
    same_set "$old" || same_set "$ref" || fail "the three files are no one complete set"
  fi
done

((failures == 0)) && echo "ok: $kills kills over a run of $run_ms ms, $complete left all three"
((failures == 0))
