#!/usr/bin/env bash
# The damage kinds in the manuals are vornc's table of them: README's damage
# table and the token list of vornc(1) give the table's tokens in its order,
# each with what the capture shows and the setting to change in the table's
# words, and --help's --repair entry lists the kinds the table lets it undo.
# Before the manuals, a page and a table with known faults must be caught.
#
#   damage_kinds.sh TABLE_PROGRAM README VORNC_PAGE VORNC
set -uo pipefail

table_program=$1
readme=$2
page=$3
vornc=$4

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The README's rows, "token<TAB>shows<TAB>setting", from its damage section.
readme_rows() {
  awk '/^## Damaged captures/ { on = 1; next } /^## / { on = 0 }
       on && /^\| `/ {
         n = split($0, cell, / \| /)
         gsub(/^\| `|`$/, "", cell[1]); sub(/ \|$/, "", cell[n])
         print cell[1] "\t" cell[2] "\t" cell[3]
       }' "$1"
}

# The man page's token entries, "token<TAB>text", the text's lines joined and
# its font macros and escapes taken out.
page_entries() {
  awk '/^\.SS Damaged captures/ { on = 1; next } /^\.S[SH] / { on = 0 }
       !on { next }
       /^\.TP/ { flush(); tagged = 1; next }
       /^\.PP/ { flush(); next }
       tagged && /^\.B / { token = substr($0, 4); gsub(/\\-/, "-", token); tagged = 0; text = ""; next }
       token != "" {
         line = $0
         if (line ~ /^\.[A-Z]+ /) { sub(/^\.[A-Z]+ /, "", line); gsub(/"/, "", line) }
         gsub(/\\-/, "-", line)
         text = text == "" ? line : text " " line
       }
       function flush() { if (token != "") print token "\t" text; token = "" }
       END { flush() }' "$1"
}

# check TABLE ROWS ENTRIES WHAT: every kind of TABLE in ROWS (README form)
# or ENTRIES (man form), in the table's order, and nothing else.
check() {
  local table=$1 rows=$2 entries=$3 what=$4 token shows advice repairable
  local expected got
  expected=$(cut -f1 <<<"$table")
  if [ -n "$rows" ]; then got=$(cut -f1 <<<"$rows"); else got=$(cut -f1 <<<"$entries"); fi
  [ "$got" = "$expected" ] || fail "$what lists the tokens"$'\n'"$got"$'\n'"the table has"$'\n'"$expected"
  while IFS=$'\t' read -r token shows advice repairable; do
    if [ -n "$rows" ]; then
      local row_shows row_advice
      row_shows=$(awk -F'\t' -v t="$token" '$1 == t { print $2 }' <<<"$rows")
      row_advice=$(awk -F'\t' -v t="$token" '$1 == t { print $3 }' <<<"$rows")
      [[ $row_shows == "$shows"* ]] || fail "$what: $token shows \"$row_shows\", not \"$shows\""
      [ "$row_advice" = "$advice" ] || fail "$what: $token's setting is \"$row_advice\", not \"$advice\""
    else
      local text
      text=$(awk -F'\t' -v t="$token" '$1 == t { print $2 }' <<<"$entries")
      [[ ${text,} == *"$shows: $advice"* ]] ||
        fail "$what: $token says \"$text\", without \"$shows: $advice\""
    fi
  done <<<"$table"
}

help_repairable() {
  "$vornc" --help | awk '/^      --repair/ { on = 1 } on { printf "%s ", $0 } on && /\)/ { exit }' |
    sed 's/.*(\(.*\)).*/\1/; s/  */ /g'
}

table=$("$table_program") || { echo "FAIL: $table_program"; exit 1; }
[ -n "$table" ] || { echo "FAIL: the table is empty"; exit 1; }

# The check itself must see a fault: a table with a word changed, and a page
# with an entry left out.
changed=$(sed '1s/\t[^\t]*\t/\tsomething else\t/' <<<"$table")
before=$failures
check "$changed" "$(readme_rows "$readme")" "" "README" >/dev/null
((failures > before)) || { echo "FAIL: a changed word passes"; exit 1; }
before=$failures
check "$table" "" "$(page_entries "$page" | sed 1d)" "vornc(1)" >/dev/null
((failures > before)) || { echo "FAIL: a missing entry passes"; exit 1; }
failures=0

check "$table" "$(readme_rows "$readme")" "" "README's damage table"
check "$table" "" "$(page_entries "$page")" "vornc(1)'s token list"
expected=$(awk -F'\t' '$4 == "yes" { printf "%s%s", sep, $1; sep = ", " }' <<<"$table")
got=$(help_repairable)
[ "$got" = "$expected" ] || fail "--help's --repair undoes \"$got\", the table \"$expected\""

((failures == 0)) && echo "ok: $(wc -l <<<"$table") kinds, README, vornc(1) and --help agree"
((failures == 0))
