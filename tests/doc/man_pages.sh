#!/usr/bin/env bash
# Lints the man pages: each renders through groff's man macros without a
# single warning or error, for Linux and for the Windows zip (-rW1), reads as
# a page without a build (no @PLACEHOLDER@), is plain ASCII, names itself as its file does and
# has the sections a reader looks for. Before the pages, a page with a known
# fault must be caught, so the check itself is seen to fail when it should.
# Exits 77 (skipped) without groff.
#
#   man_pages.sh PAGE...
set -uo pipefail

if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed"
  exit 77
fi
if [ $# -eq 0 ]; then
  echo "usage: man_pages.sh PAGE..." >&2
  exit 2
fi

required_1=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "ENVIRONMENT" "FILES" "EXIT STATUS"
            "EXAMPLES" "SEE ALSO")
required_5=("NAME" "SYNOPSIS" "DESCRIPTION" "FILES" "EXAMPLES" "SEE ALSO")

# lint PAGE: prints one line per problem; returns 1 when there was any.
lint() {
  local page=$1 problems=0 output status
  if [ ! -r "$page" ]; then
    echo "$page: cannot be read"
    return 1
  fi

  # As the Linux pages and as the text of the Windows zip (register W).
  local flavour
  for flavour in -rW0 -rW1; do
    output=$(groff -man -Tutf8 -ww -z "$flavour" "$page" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$output" ]; then
      echo "$page: groff $flavour reports (exit $status):"
      printf '%s\n' "$output" | sed 's/^/    /'
      problems=1
    fi
  done

  # The page reads as it is (man -l): no placeholder for a build to fill in.
  if grep -n '@[A-Za-z_]*@' "$page" >/dev/null; then
    echo "$page: a placeholder that only a build fills in:"
    grep -n '@[A-Za-z_]*@' "$page" | sed 's/^/    /' | head -3
    problems=1
  fi

  if LC_ALL=C grep -n '[^ -~]' "$page" >/dev/null; then
    echo "$page: characters outside printable ASCII (use groff escapes):"
    LC_ALL=C grep -n '[^ -~]' "$page" | sed 's/^/    /' | head -5
    problems=1
  fi

  # .TH NAME SECTION ...: the file is NAME.SECTION, case aside.
  local th name section file_name file_section
  th=$(grep -m1 '^\.TH ' "$page")
  name=$(awk '{print $2}' <<<"$th")
  section=$(awk '{print $3}' <<<"$th")
  file_name=$(basename "$page")
  file_section=${file_name##*.}
  file_name=${file_name%.*}
  if [ -z "$th" ]; then
    echo "$page: no .TH line"
    problems=1
  elif [ "${name,,}" != "${file_name,,}" ] || [ "$section" != "$file_section" ]; then
    echo "$page: .TH names $name($section), the file is $file_name($file_section)"
    problems=1
  fi

  local -a headings required
  mapfile -t headings < <(sed -n 's/^\.SH[[:space:]]*//p' "$page" | tr -d '"')
  case $section in
    1) required=("${required_1[@]}") ;;
    5) required=("${required_5[@]}") ;;
    *)
      echo "$page: section '$section' is neither 1 nor 5"
      return 1
      ;;
  esac
  local want have found
  for want in "${required[@]}"; do
    found=0
    for have in "${headings[@]}"; do
      [ "$have" = "$want" ] && found=1
    done
    if [ "$found" -eq 0 ]; then
      echo "$page: no section $want"
      problems=1
    fi
  done
  if [ "${headings[0]:-}" != "NAME" ]; then
    echo "$page: the first section is '${headings[0]:-}', not NAME"
    problems=1
  fi

  # The NAME line as whatis and apropos read it: "name \- what it is".
  local name_line
  name_line=$(awk '/^\.SH[[:space:]]+"?NAME"?/{getline; print; exit}' "$page")
  if ! grep -q '^[a-z][a-z.]* \\- [a-z]' <<<"$name_line"; then
    echo "$page: NAME line '$name_line' is not 'name \\- description'"
    problems=1
  fi

  return "$problems"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-man-pages.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0

# The check must catch a page with an undefined macro, a missing section and
# a placeholder.
cat >"$work/broken.1" <<'PAGE'
.TH BROKEN 1 @DATE@ "broken 1.0" "Test"
.SH NAME
broken \- a page with faults
.SH DESCRIPTION
.XY an undefined macro
PAGE
if lint "$work/broken.1" >"$work/broken.out"; then
  echo "FAIL: the lint passed a page with an undefined macro, missing sections and a placeholder"
  failures=$((failures + 1))
elif ! grep -q "groff -rW0 reports" "$work/broken.out" || ! grep -q "no section SYNOPSIS" "$work/broken.out" ||
  ! grep -q "placeholder" "$work/broken.out"; then
  echo "FAIL: the lint missed a fault of the broken page:"
  sed 's/^/    /' "$work/broken.out"
  failures=$((failures + 1))
fi

for page in "$@"; do
  if lint "$page"; then
    echo "ok: $page"
  else
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all $# pages clean"
