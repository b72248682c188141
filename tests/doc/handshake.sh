#!/usr/bin/env bash
# Checks the handshake answer files against the README's table of them: each
# file of the folder is a row "| `NAME` | `^F^A` | ... |" whose control pairs
# are the file's bytes exactly, each row names a file of the folder, and each
# name is an 8.3 DOS name in upper case (the terminal sends it with :rprg).
# A row whose third column names another answer file (the Telnet port's
# table) holds that file's pairs and one line end more: a CR (^M) after a
# download's answer (^F pairs), a LF (^J) after an upload's (^E^A, ^D^A),
# which a Telnet BBS port needs before it passes a short message on.
#
#   handshake.sh README HANDSHAKE_DIR
set -u

if [ $# -ne 2 ]; then
  echo "usage: handshake.sh README HANDSHAKE_DIR" >&2
  exit 2
fi
readme=$1
folder=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The rows: NAME and its carets, one pair a line.
mapfile -t rows < <(sed -n 's/^| `\([^`]*\)` | `\(\(\^[A-Z]\)*\)` |.*/\1 \2/p' "$readme")
[ ${#rows[@]} -gt 0 ] || fail "$readme has no table of answer files"

# The Telnet rows: NAME, its carets and the plain file it stands for.
mapfile -t twins < <(sed -n 's/^| `\([^`]*\)` | `\(\(\^[A-Z]\)*\)` | `\([A-Z0-9_]*\.YAP\)` |.*/\1 \2 \4/p' \
  "$readme")
[ ${#twins[@]} -gt 0 ] || fail "$readme has no table of answer files for a Telnet port"

declare -A in_table=() carets_of=()
for row in "${rows[@]}"; do
  name=${row% *}
  carets=${row#* }
  in_table[$name]=1
  carets_of[$name]=$carets
  [[ $name =~ ^[A-Z0-9_]{1,8}\.[A-Z0-9_]{1,3}$ ]] || fail "$name is no 8.3 name in upper case"
  if [ ! -f "$folder/$name" ]; then
    fail "the README names $name, which $folder lacks"
    continue
  fi
  # ^F is the byte of F minus 64: 06.
  wanted=
  rest=$carets
  while [ -n "$rest" ]; do
    letter=${rest:1:1}
    wanted+=$(printf '%02x' $(($(printf '%d' "'$letter") - 64)))
    rest=${rest:2}
  done
  actual=$(od -An -v -tx1 "$folder/$name" | tr -d ' \n')
  [ "$actual" = "$wanted" ] || fail "$name holds $actual, the README says $carets ($wanted)"
done

for twin in "${twins[@]}"; do
  read -r name carets plain <<<"$twin"
  plain_carets=${carets_of[$plain]:-}
  if [ -z "$plain_carets" ]; then
    fail "$name stands for $plain, which is not in the README's table"
    continue
  fi
  case $plain_carets in
    ^F*) end='^M' ;;
    *) end='^J' ;;
  esac
  [ "$carets" = "$plain_carets$end" ] ||
    fail "$name holds $carets: a Telnet port needs $plain_carets$end in place of $plain"
done

for file in "$folder"/*; do
  [ -f "$file" ] || continue
  name=${file##*/}
  [ -n "${in_table[$name]:-}" ] || fail "$name is not in the README's table"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the ${#rows[@]} answer files hold what the README says"
