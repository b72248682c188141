#!/usr/bin/env bash
# The option table against what is written by hand: the options each
# program's --help lists (its option lines come from the table) must be
# exactly those the bash completion offers after "-" and those the man page's
# OPTIONS section gives an entry, long forms and short ones alike. Before the
# real files, a completion and a page that each lack an option must be caught,
# so the check is seen to fail when it should.
#
#   options.sh VORNC VORNT COMPLETION_FILE VORNC_PAGE VORNT_PAGE
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: options.sh VORNC VORNT COMPLETION_FILE VORNC_PAGE VORNT_PAGE" >&2
  exit 2
fi
completion_file=$3
declare -A binary=([vornc]=$1 [vornt]=$2) page=([vornc]=$4 [vornt]=$5) help=()

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-options.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# help_options PROGRAM: the options of the --help lines, sorted, one a line:
# "--mode=" for one that takes a value, "--all", and "-m" for a short form.
help_options() {
  "$1" --help | sed -nE 's/^  (-([A-Za-z]), |    )--([a-z][a-z-]*)(=[A-Z]+)?( .*)?$/\2 --\3\4/p' |
    sed -E 's/=[A-Z]+$/=/' | tr ' ' '\n' | sed '/^$/d' | sed -E 's/^([A-Za-z])$/-\1/' | LC_ALL=C sort
}

# completion_options FILE PROGRAM: what the completion in FILE offers after
# "PROGRAM -", sorted.
completion_options() {
  bash -c '
    source "$1" || exit 1
    function_name=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    COMP_WORDS=("$2" -)
    COMP_CWORD=1
    COMP_LINE="$2 -"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function_name" "$2" - "$2"
    printf "%s\n" "${COMPREPLY[@]}"
  ' completion "$1" "$2" | sed '/^$/d' | LC_ALL=C sort
}

# page_options PAGE: the options named in the heads of the OPTIONS section's
# .TP entries, sorted: "\-\-mode= MODE" gives "--mode=".
page_options() {
  awk '/^\.SH/ { in_options = ($0 ~ /^\.SH "?OPTIONS"?$/) }
       in_options && head { print; head = 0 }
       in_options && /^\.TP/ { head = 1 }' "$1" |
    sed 's/\\-/-/g; s/\\f[BIRP]//g; s/"/ /g; s/,/ /g' | tr ' ' '\n' |
    grep -E '^(--[a-z][a-z-]*=?|-[A-Za-z])$' | LC_ALL=C sort -u
}

# same WHAT WANTED HAVE: WANTED and HAVE list the same options.
same() {
  if [ "$2" != "$3" ]; then
    fail "$1: lacks [$(comm -23 <(echo "$2") <(echo "$3") | tr '\n' ' ')]," \
      "has beyond the table [$(comm -13 <(echo "$2") <(echo "$3") | tr '\n' ' ')]"
    return 1
  fi
}

# The options every program has, so that an empty or broken --help is seen.
for program in vornc vornt; do
  help[$program]=$(help_options "${binary[$program]}")
  for option in --config= --help --version -h -V; do
    grep -qx -- "$option" <<<"${help[$program]}" || fail "$program --help: no $option"
  done
done

# The check itself: a completion without --repair, a page without --all.
sed 's/ --repair / /' "$completion_file" >"$work/vorn.bash"
[ "$(completion_options "$work/vorn.bash" vornc)" = "${help[vornc]}" ] &&
  fail "the check passed a completion that lacks --repair"
awk 'tp && /^\.B \\-\\-all$/ { tp = 0; next } { tp = /^\.TP/; print }' "${page[vornc]}" >"$work/vornc.1"
[ "$(page_options "$work/vornc.1")" = "${help[vornc]}" ] && fail "the check passed a page that lacks --all"

for program in vornc vornt; do
  same "$completion_file ($program)" "${help[$program]}" \
    "$(completion_options "$completion_file" "$program")" && echo "ok: $program completion"
  same "${page[$program]}" "${help[$program]}" "$(page_options "${page[$program]}")" &&
    echo "ok: $program page"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the completion and the man pages list the table's options"
