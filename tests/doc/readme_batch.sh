#!/usr/bin/env bash
# The README's "Batch use" against the programs: every example line of its
# first code block runs in a fresh directory, with the files it needs, and
# must succeed; every status of the table's vornc column is given by a case
# the table's words describe (the words are looked for in that row, so a row
# reworded or removed fails here too), and every status the cases give has
# its row. Paths under /home/op in the examples are made under the temporary
# directory.
#
#   readme_batch.sh README.md VORNC VORNT
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: readme_batch.sh README.md VORNC VORNT" >&2
  exit 2
fi
readme=$1
vornc=$(realpath "$2")
vornt=$(realpath "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The section from its heading to the next one.
section=$(awk '/^## Batch use$/ { on = 1; next } /^## / { on = 0 } on' "$readme")
[ -n "$section" ] || { echo "no section Batch use in $readme"; exit 1; }

# data SIZE: SIZE bytes of varied content, the same for every call.
data() {
  perl -e 'my $x = 7; print map { $x = ($x * 1103515245 + 12345) % 2**31; chr(($x >> 16) & 255) } 1 .. $ARGV[0]' "$1"
}

# capture OUT NAME SIZE YAPPC [FROM [DAMAGED]]: a download of `data SIZE` as
# the terminal records it: text, the header announcing SIZE bytes, the data
# packets of the bytes from FROM on (YappC checksums when YAPPC; packet
# DAMAGED, from 1, with a wrong one), the end-of-file packet and text.
capture() {
  data "$3" | perl "$here/../support/capture.pl" "$1" "$2" - "$4" "${5:-0}" "${6:-0}"
}

# request COUNT: the resume request YAPP.ERR for COUNT bytes.
request() {
  perl -e 'my $d = $ARGV[0]; print "\x06\x01\x15" . chr(5 + length $d) . "R\0$d\0C\0"' "$1"
}

# cut FILE BYTES: FILE keeps its first BYTES bytes.
cut_to() {
  head -c "$2" "$1" >"$1.cut" && mv "$1.cut" "$1"
}

# ---- The examples ----

examples=$(awk '/^    (vornc|vornt)( |$)/ { sub(/^    /, ""); sub(/ +#.*$/, ""); print }' \
  <<<"$section")
[ -n "$examples" ] || fail "no example lines in Batch use"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  dir=$work/example$n
  mkdir -p "$dir"
  line=${line//\/home\/op/$dir/home/op}
  eval "words=($line)"
  program=${words[0]}
  mode=auto operand=
  for ((i = 1; i < ${#words[@]}; i++)); do
    case ${words[i]} in
      -m | -d) [ "${words[i]}" = -m ] && mode=${words[i + 1]}; i=$((i + 1)) ;;
      --mode=*) mode=${words[i]#--mode=} ;;
      -m?) mode=${words[i]#-m} ;;
      -*) ;;
      *) operand=${words[i]} ;;
    esac
  done
  if [ "$program" = vornc ]; then
    target=${operand:-$dir/YAPP.IN}
    [ "${target#/}" = "$target" ] && target=$dir/$target
    mkdir -p "$(dirname "$target")"
    case $mode in
      j | J)
        capture "$target" REPORT.TXT 1000 1 512
        data 1000 | head -c 512 >"$dir/YAPP.BRK"
        request 512 >"$dir/YAPP.ERR"
        ;;
      s | S) capture "$target" REPORT.TXT 1000 0 ;;
      *) capture "$target" REPORT.TXT 1000 1 ;;
    esac
    binary=$vornc
  else
    [ -n "$operand" ] && printf 'minutes of the club\r\n' >"$dir/$operand"
    binary=$vornt
  fi
  (cd "$dir" && "$binary" "${words[@]:1}" >"$dir.out" 2>"$dir.err" </dev/null)
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "example '$line' ended with status $status: $(cat "$dir.err")"
  elif [ "$program" = vornc ] && ! grep -qx 'OK !' "$dir.out"; then
    fail "example '$line' shows no OK !"
  fi
done <<<"$examples"

# ---- The table ----

# The vornc cell of the row of STATUS, empty when there is none.
cell() {
  awk -F'|' -v status="$1" '$2 ~ "^ *" status " *$" { print $3 }' <<<"$section"
}

# case STATUS WORDS SETUP ARGS...: in a fresh directory SETUP (shell code) makes
# the files; vornc ARGS must end with STATUS, and the row of STATUS must hold
# WORDS.
declare -A given=()
cases=0
case_() {
  local status=$1 words=$2 setup=$3
  shift 3
  cases=$((cases + 1))
  local dir=$work/case$cases
  mkdir -p "$dir"
  given[$status]=1
  if ! grep -qF -- "$words" <<<"$(cell "$status")"; then
    fail "the row of status $status does not say '$words'"
  fi
  (cd "$dir" && eval "$setup")
  local out=/dev/null
  [ "${1:-}" = ">/dev/full" ] && { out=/dev/full; shift; }
  (cd "$dir" && "$vornc" "$@" >"$out" 2>"$dir.err" </dev/null)
  local got=$?
  [ "$got" -eq "$status" ] || fail "status $status, '$words': vornc $* gave $got: $(cat "$dir.err")"
}

# Text, a header of 13 bytes and YappC packets of 259 bytes: 546 bytes end
# after the second packet; standard packets of 258 bytes: 544.
case_ 0 "decoded completely" 'capture YAPP.IN A.TXT 1000 1' YAPP.IN
case_ 1 "arrived damaged" 'capture YAPP.IN A.TXT 1000 1 0 3' YAPP.IN
case_ 1 "broke off" 'capture YAPP.IN A.TXT 1000 1 && cut_to YAPP.IN 546' -m c
case_ 1 "YAPP.BRK and YAPP.ERR written" 'capture YAPP.IN A.TXT 1000 1 && cut_to YAPP.IN 400' \
  -m c YAPP.IN
case_ 64 "usage error" '' -x
case_ 65 "no header" 'printf "just text\r\n" >YAPP.IN' YAPP.IN
case_ 65 "packets out of step" 'capture YAPP.IN A.TXT 1000 1' -m s
case_ 65 "a standard capture that ends early" 'capture YAPP.IN A.TXT 1000 0 && cut_to YAPP.IN 544' \
  -m s
# A header announcing 300 bytes, two packets of 256 and a length byte.
case_ 65 "more than announced" \
  'perl -e "print qq(\x01\x0aA.TXT\x00300\x00), (qq(\x02\x00) . (q(a) x 256)) x 2, qq(\x02\x10)" >YAPP.IN' \
  -m s
# A file of one byte whose checksum was not captured.
case_ 65 "a form \`-m auto\` cannot tell" 'printf "\x01\x06A.B\x001\x00\x02\x01x" >YAPP.IN' YAPP.IN
case_ 65 "replace the saved YAPP.BRK" \
  'capture YAPP.IN A.TXT 1000 1 512 && data 1000 | head -c 512 >YAPP.BRK && request 512 >YAPP.ERR' \
  -m c
case_ 66 "missing" '' NOPE.IN
case_ 66 "YAPP.BRK when joining" 'capture YAPP.IN A.TXT 1000 1' -m j
case_ 66 "the \`--config\` file" 'capture YAPP.IN A.TXT 1000 1' --config=NONE.CFG YAPP.IN
case_ 73 "the decoded file cannot be made" 'capture YAPP.IN A.TXT 1000 1 && mkdir A.TXT' YAPP.IN
case_ 73 "the capture is a work file" 'capture YAPP.BRK A.TXT 1000 1' YAPP.BRK
case_ 74 "a read, write, rename or erase failed" \
  'capture YAPP.IN A.TXT 1000 1 && touch YAPP.BAK && chmod a-w YAPP.BAK' YAPP.IN
case_ 74 "standard output too" 'capture YAPP.IN A.TXT 1000 1' ">/dev/full" YAPP.IN

# Every row of the vornc column has its case.
while IFS= read -r status; do
  [ -n "${given[$status]:-}" ] || fail "no case gives status $status of the table"
done < <(awk -F'|' '$2 ~ /^ *[0-9]+ *$/ && $3 !~ /^ *$/ { gsub(/ /, "", $2); print $2 }' \
  <<<"$section")

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "ok: $n examples, $cases cases for ${#given[@]} statuses of the table"
