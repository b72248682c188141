#!/usr/bin/env bash
# The texts of the Windows zip, as an operator with only the zip reads them
# in Notepad: every *.txt begins with a UTF-8 byte-order mark (an older
# Notepad takes UTF-8 without one for the ANSI code page) or is plain ASCII,
# is valid UTF-8 and has no line over 80 columns; VORN.CFG and the *.YAP
# answer files are the repository's bytes (VORN.CFG with CR LF line ends, no
# mark, as the programs read it); README.txt is the zip's own README, with no
# build, Debian or benchmark text; and no text speaks of the Linux build
# (its file system, install paths, locale, signals). Before the zip, each
# check is seen to catch a text made to fail it.
#
# Usage: tests/windows/zip_check.sh ZIP (from the repository's top).
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 ZIP" >&2
  exit 64
fi
zip=$(realpath "$1")
cd "$(dirname "$0")/../.."
top=$PWD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sentences of the Linux build that have no place in a Windows text.
linux_only='Linux|/usr/|/home/|sudo|apt |dpkg|\$ vorn|SIG(INT|TERM|HUP|QUIT|KILL)|LC_ALL|LC_CTYPE|bash'
# Text of the repository's README that a Windows operator has no use for.
build_only='cmake|Debian|[Bb]enchmark|ctest|mingw|Wine|tests/'

# problems FILE: one line for each fault of the text FILE of the zip.
problems() {
  local file=$1 name=${1##*/}
  local bytes
  bytes=$(head -c 3 "$file" | od -An -tx1 | tr -d ' \n')
  if [[ $bytes != efbbbf ]] && LC_ALL=C grep -q '[^ -~'$'\r\t'']' "$file"; then
    echo "$name: not plain ASCII and no UTF-8 byte-order mark"
  fi
  if ! iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1; then
    echo "$name: not valid UTF-8"
  fi
  # Columns as Notepad counts them: characters, without the mark and the CR.
  local wide
  wide=$(perl -CSD -ne 's/^\x{FEFF}// if $. == 1; s/\r?\n$//;
    if (length > 80) { print "$.: ", length, " columns"; exit }' "$file")
  if [[ -n $wide ]]; then echo "$name: line $wide"; fi
  case $name in
    CHANGELOG.txt) ;;  # the history of every release, the Linux build's too
    *)
      if grep -nE "$linux_only" "$file" >"$work/hits"; then
        echo "$name: Linux-only text: $(head -1 "$work/hits" | tr -d '\r')"
      fi
      ;;
  esac
  if [[ $name == README.txt ]] && grep -nE "$build_only" "$file" >"$work/hits"; then
    echo "$name: build or package text: $(head -1 "$work/hits" | tr -d '\r')"
  fi
}

# The checks catch what they are for.
failures=0
printf 'caf\xc3\xa9\r\n' >"$work/NOMARK.txt"
printf '\xef\xbb\xbf%081d\r\n' 0 >"$work/WIDE.txt"
printf '\xef\xbb\xbfC:\\ is the root of the Linux file system\r\n' >"$work/LINUX.txt"
printf 'cmake --preset windows\r\n' >"$work/README.txt"
for case in NOMARK:'no UTF-8 byte-order mark' WIDE:'81 columns' LINUX:'Linux-only text' \
            README:'build or package text'; do
  file=$work/${case%%:*}.txt
  if [[ $(problems "$file") != *"${case#*:}"* ]]; then
    echo "FAIL: the check passed ${file##*/}, which has: ${case#*:}" >&2
    failures=$((failures + 1))
  fi
done
printf '\xef\xbb\xbfcaf\xc3\xa9 %075d\r\n' 0 >"$work/FITS.txt"
if [[ -n $(problems "$work/FITS.txt") ]]; then
  echo "FAIL: the check faults a text with a mark and a line of 80 columns:" >&2
  problems "$work/FITS.txt" >&2
  failures=$((failures + 1))
fi
rm -f "$work"/*.txt

mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
echo "$zip:"
(cd "$work/zip" && LC_ALL=C ls -l | sed 1d)

for text in "$work"/zip/*.txt; do
  while IFS= read -r line; do
    echo "$line" >&2
    failures=$((failures + 1))
  done < <(problems "$text")
done

# README.txt is the zip's own, not the repository's README.md.
readme=$top/packaging/windows/README-windows.txt
if ! cmp -s <(sed '1s/^\xEF\xBB\xBF//; s/\r$//' "$work/zip/README.txt") "$readme"; then
  echo "README.txt in the zip is not packaging/windows/README-windows.txt" >&2
  failures=$((failures + 1))
fi

# Byte for byte: the answer files as they are, VORN.CFG with CR LF.
for answer in "$top"/packaging/handshake/*.YAP; do
  if ! cmp -s "$answer" "$work/zip/${answer##*/}"; then
    echo "${answer##*/} in the zip is not the file of packaging/handshake/" >&2
    failures=$((failures + 1))
  fi
done
if ! cmp -s <(sed 's/$/\r/' "$top/doc/windows/VORN.CFG") "$work/zip/VORN.CFG"; then
  echo "VORN.CFG in the zip is not doc/windows/VORN.CFG with CR LF line ends" >&2
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "zip texts: $failures problem(s)" >&2
  exit 1
fi
echo "zip texts: each with a byte-order mark or ASCII, at most 80 columns, no Linux-only text"
