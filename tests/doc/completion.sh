#!/usr/bin/env bash
# Loads the bash completion for vornc and vornt into this non-interactive
# shell and checks what it offers: options, the values of --mode, file names
# for --config and for operands. Command lines are split into COMP_WORDS as
# readline splits them with the default COMP_WORDBREAKS, where "=" is a word
# of its own. Exits 77 (skipped) when this bash has no programmable
# completion.
#
#   completion.sh COMPLETION_FILE
set -u

if ! type compgen complete >/dev/null 2>&1; then
  echo "SKIP: this bash has no programmable completion"
  exit 77
fi
if [ $# -ne 1 ]; then
  echo "usage: completion.sh COMPLETION_FILE" >&2
  exit 2
fi
completion_file=$(realpath "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files" || exit 1
mkdir down
touch report.txt radio.cfg 'my file.txt' -- -dash

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion_file"

for program in vornc vornt; do
  registered=$(complete -p "$program" 2>/dev/null)
  [[ $registered == *"-F "* ]] || fail "no completion function registered for $program"
done
function_name=$(complete -p vornc | sed -n 's/.*-F \([^ ]*\).*/\1/p')
[ -n "$function_name" ] || { echo "FAIL: cannot find the completion function"; exit 1; }

# complete_words WORD...: runs the completion with COMP_WORDS set to the words,
# the last one being completed; leaves the answer sorted in $reply, one per
# line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  "$function_name" "$1" "${COMP_WORDS[COMP_CWORD]}" "$prev" 2>"$work/stderr"
  if [ -s "$work/stderr" ]; then
    fail "'$*' wrote to standard error: $(cat "$work/stderr")"
  fi
  reply=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
}

# expect WANTED WORD...: the sorted answer for the words is WANTED, words
# separated by newlines ("" for no answer).
expect() {
  local wanted=$1
  shift
  complete_words "$@"
  if [ "$reply" != "$wanted" ]; then
    fail "'$*' gave [${reply//$'\n'/ | }], want [${wanted//$'\n'/ | }]"
  fi
}

# expect_one_of ANSWER... -- WORD...: the answer is exactly one of ANSWERs.
expect_one_of() {
  local -a answers=()
  while [ "$1" != -- ]; do
    answers+=("$1")
    shift
  done
  shift
  complete_words "$@"
  local answer
  for answer in "${answers[@]}"; do
    [ "$reply" = "$answer" ] && return 0
  done
  fail "'$*' gave [${reply//$'\n'/ | }], want one of: ${answers[*]}"
}

nl=$'\n'

# Options.
expect_one_of --mode= --mode -- vornc --mo
expect_one_of --description= --description -- vornt --d
expect "--no-description${nl}--no-yappc" vornt --no
expect_one_of --config= --config -- vornc --con
expect_one_of --config= --config -- vornt --con
expect "--help" vornc --h
expect "--all${nl}--config=${nl}--diagnose${nl}--follow${nl}--help${nl}--idle=${nl}--mode=${nl}--repair${nl}--version" vornc --
expect "--all" vornc --a
expect "--follow" vornc --f
expect_one_of --idle= --idle -- vornc --i
expect "" vornt --all
expect "--diagnose" vornc --di
expect "--repair" vornc --re
expect "radio.cfg${nl}report.txt" vornc --diagnose r
expect "radio.cfg${nl}report.txt" vornc --repair -m c r
expect "" vornt --mo
expect "" vornc --desc
complete_words vornc -
for option in --all --config= --follow --idle= --mode= --help --version -m -h -V; do
  grep -qx -- "$option" <<<"$reply" || fail "'vornc -' lacks $option"
done
grep -qx -- --description= <<<"$reply" && fail "'vornc -' offers vornt's --description="
complete_words vornt -
for option in --block-size= --config= --description= --no-description --yappc --no-yappc --help \
  --version -b -d -h -V; do
  grep -qx -- "$option" <<<"$reply" || fail "'vornt -' lacks $option"
done
grep -qx -- --mode= <<<"$reply" && fail "'vornt -' offers vornc's --mode="
complete_words vornc -
grep -qx -- --block-size= <<<"$reply" && fail "'vornc -' offers vornt's --block-size="
grep -qx -- --yappc <<<"$reply" && fail "'vornc -' offers vornt's --yappc"

# Values of --mode and -m, as a separate word and after "=".
expect "auto${nl}c${nl}j${nl}s" vornc --mode ""
expect "auto${nl}c${nl}j${nl}s" vornc -m ""
expect "s" vornc -m s
expect "auto${nl}c${nl}j${nl}s" vornc --mode =
expect "j" vornc --mode = j
expect "auto" vornc -m a
expect "" vornc --mode = x
expect "auto${nl}c${nl}j${nl}s" vornc --config=x --mode ""
# Where "=" is no word break the whole word comes back.
expect "--mode=c" vornc --mode=c
# vornt has no -m: its word is an operand.
expect "" vornt -m c

# --idle takes seconds.
expect "120${nl}60" vornc --idle ""
expect "120" vornc --follow --idle = 1
expect "--idle=60" vornc --idle=6
expect "" vornt --idle = 6

# --config takes a file name.
expect "radio.cfg${nl}report.txt" vornc --config = r
expect "radio.cfg${nl}report.txt" vornt --config r
expect "down" vornc --config = d
expect "--config=radio.cfg" vornt --config=ra

# The block size: the two sizes the BBSs need, as a separate word and
# after "=".
expect_one_of --block-size= --block-size -- vornt --bl
expect "--yappc" vornt --y
expect "255${nl}256" vornt -b ""
expect "255${nl}256" vornt --block-size = 2
expect "255" vornt --block-size = 255
expect "--block-size=256" vornt --block-size=256
expect "" vornc -b 2

# A description is free text.
expect "" vornt -d ""
expect "" vornt --description = r

# Operands are file names; a name with a blank stays one answer.
expect "radio.cfg${nl}report.txt" vornc r
expect "report.txt" vornt -d text rep
expect "down" vornt d
expect "my file.txt" vornc my
expect "radio.cfg${nl}report.txt" vornc --mode c r
expect "-dash" vornc -- -d
expect "" vornc nothing-here

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion offers what it should"
