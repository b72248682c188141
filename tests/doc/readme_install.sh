#!/usr/bin/env bash
# The README's "cmake --install" route, run as written: its command lines,
# with the build folder given, a prefix under a temporary folder for
# /usr/local and sudo left out, install every file of the manifest, and its
# uninstall lines then leave the prefix as it was before: every file gone,
# every folder the install made gone, and the folders that were there before
# (one empty, one holding a file of something else) kept.
#
#   readme_install.sh README.md BUILD_DIR
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: readme_install.sh README.md BUILD_DIR" >&2
  exit 2
fi
readme=$1
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The section's code blocks: the install block first, the uninstall block
# last; the build line is left out (the build is given).
section=$(awk '/^### cmake --install$/ { on = 1; next } /^##/ { on = 0 } on' "$readme")
blocks=$(awk '/^    / { sub(/^    /, ""); print; next } /^$/ { next } { print "--" }' <<<"$section" |
  awk '$0 == "--" { if (n) { print "=="; n = 0 } next } { print; n++ } END { if (n) print "==" }')
install=$(awk -v RS='==\n' 'NR == 1' <<<"$blocks" | grep -v '^cmake --preset release')
uninstall=$(awk -v RS='==\n' 'NR == 2' <<<"$blocks")
if [ -z "$install" ] || [ -z "$uninstall" ]; then
  echo "FAIL: no install or no uninstall block in the section cmake --install"
  exit 1
fi
adapt() {
  sed -e "s|build/release|$build|g" -e "s|/usr/local|$work/usr/local|g" -e 's/\bsudo //g'
}

prefix=$work/usr/local
mkdir -p "$prefix/share/man/man1" "$prefix/share/doc/other"
echo "kept" >"$prefix/share/doc/other/README"
before=$(cd "$work/usr" && find . | LC_ALL=C sort)
# The README's lines run from the repository's top: build/stage lies there.
mkdir -p "$work/top/build"

failures=0
if ! (cd "$work/top" && bash -euo pipefail -c "$(adapt <<<"$install")") >"$work/install.log" 2>&1; then
  echo "FAIL: the install lines fail:"
  sed 's/^/    /' "$work/install.log"
  exit 1
fi
manifest=$build/install_manifest.txt
if [ ! -s "$manifest" ] || ! grep -q "^$prefix/bin/vornc$" "$manifest"; then
  echo "FAIL: the install wrote no manifest naming $prefix/bin/vornc"
  failures=$((failures + 1))
fi
for dir in share/vorn share/doc/vorn; do
  [ -d "$prefix/$dir" ] || { echo "FAIL: no $dir after the install"; failures=$((failures + 1)); }
done

if ! (cd "$work/top" && bash -euo pipefail -c "$(adapt <<<"$uninstall")") >"$work/uninstall.log" 2>&1; then
  echo "FAIL: the uninstall lines fail:"
  sed 's/^/    /' "$work/uninstall.log"
  failures=$((failures + 1))
fi
rm -f "$work/install.log" "$work/uninstall.log"
after=$(cd "$work/usr" && find . | LC_ALL=C sort)
if [ "$before" != "$after" ]; then
  echo "FAIL: after the uninstall the prefix differs from before the install:"
  diff <(echo "$before") <(echo "$after") | sed 's/^/    /'
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install and uninstall as the README gives them: the prefix is as it was"
