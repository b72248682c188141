#!/usr/bin/env bash
# The README's pictures of the screens against today's programs: each
# picture's 25 rows of text, read back from its SVG, must be the rows the
# built program leaves at a real terminal (tmux at 80x25, driven as
# make_screens.sh drives it). A picture that differs names its rows and how to
# make it anew. The README shows every picture, and the reader tells a picture
# with a changed row from the screen. Without tmux the test exits 77.
# Usage: screens.sh PATH_TO_VORNC PATH_TO_VORNT SCREENS_DIRECTORY README
set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8

vornc=$1 vornt=$2 screens=$3 readme=$4
readonly kPictures=(decoder_ok decoder_break encoder_ok)
readonly kRows=25

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# svg_text SVG: the text of each row of a picture, one line a row: the
# characters of each <text> element (one a line, as make_screens.sh writes
# them) with its tags taken out and the XML entities read back.
svg_text() {
  awk '
    /<text[ >]/ {
      line = $0
      sub(/^.*<text[^>]*>/, "", line)
      sub(/<\/text>.*$/, "", line)
      gsub(/<[^>]*>/, "", line)
      gsub(/&lt;/, "<", line)
      gsub(/&gt;/, ">", line)
      gsub(/&quot;/, "\"", line)
      gsub(/&apos;/, "'\''", line)
      gsub(/&amp;/, "\\&", line)
      print line
    }' "$1"
}

# Lines without their trailing blanks, as capture-pane gives rows.
trimmed() { sed 's/ *$//' "$1"; }

# same_screen NAME SVG TEXT: counts a failure unless SVG carries the rows of
# TEXT; returns 1 then.
same_screen() {
  local name=$1 from_svg=$tmp/$1.from_svg
  svg_text "$2" >"$from_svg"
  if ! diff -u --label "$name.svg (committed)" --label "$name (today's screen)" \
    <(trimmed "$from_svg") <(trimmed "$3"); then
    fail "$name.svg is not today's screen; make the pictures anew with doc/screens/make_screens.sh"
    return 1
  fi
}

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-screens.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Today's screens, as text.
status=0
bash "$screens/make_screens.sh" --text "$vornc" "$vornt" "$tmp" || status=$?
if ((status != 0)); then
  echo "FAIL: make_screens.sh --text ended with status $status"
  exit 1
fi

for name in "${kPictures[@]}"; do
  svg=$screens/$name.svg
  if [[ ! -f $svg ]]; then
    fail "no picture $svg"
    continue
  fi
  rows=$(svg_text "$svg" | wc -l)
  ((rows == kRows)) || fail "$name.svg has $rows rows of text, not $kRows"
  [[ $(wc -l <"$tmp/$name.txt") -eq $kRows ]] || fail "today's $name screen has not $kRows rows"
  same_screen "$name" "$svg" "$tmp/$name.txt" || true
  grep -qF "](doc/screens/$name.svg)" "$readme" || fail "README.md does not show doc/screens/$name.svg"
done

# What each picture is there to show, read from the pictures themselves.
svg_text "$screens/decoder_ok.svg" | grep -qx 'OK !' || fail "decoder_ok.svg shows no OK !"
svg_text "$screens/decoder_break.svg" | grep -q '^Partial file  *->YAPP.BRK created' ||
  fail "decoder_break.svg shows no break report"
svg_text "$screens/decoder_break.svg" | grep -q '^damage: ' ||
  fail "decoder_break.svg shows no damage line"
svg_text "$screens/encoder_ok.svg" | grep -qx 'OK !' || fail "encoder_ok.svg shows no OK !"

# The comparison sees a changed row: a copy of a picture with one row
# changed (and an entity in it) must not pass for today's screen.
sed 's/Counted length       : 1000/Counted length       : 1000 \&amp; more/' \
  "$screens/decoder_ok.svg" >"$tmp/changed.svg"
if cmp -s "$tmp/changed.svg" "$screens/decoder_ok.svg"; then
  fail "the row to change is not in decoder_ok.svg"
elif same_screen changed "$tmp/changed.svg" "$tmp/decoder_ok.txt" >/dev/null; then
  fail "a picture with a changed row passed for today's screen"
else
  failures=$((failures - 1))  # the failure same_screen counted was wanted
  svg_text "$tmp/changed.svg" | grep -qx 'Counted length       : 1000 & more' ||
    fail "the reader does not read back an entity"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
