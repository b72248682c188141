#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the two
# programs, the man pages, the bash completion under both names, the docs and
# the handshake files (those in HANDSHAKE_DIR, if any, byte for byte), and
# nothing else; the installed programs answer --version with the release
# VERSION first, and the man pages' footers name it.
#
#   install_tree.sh BUILD_DIR VERSION HANDSHAKE_DIR
set -euo pipefail

build=$1
version=$2
handshake=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vorn-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/vornc
  bin/vornt
  share/bash-completion/completions/vornc
  share/bash-completion/completions/vornt
  share/doc/vorn/CHANGELOG.md
  share/doc/vorn/LICENSE
  share/doc/vorn/README.md
  share/doc/vorn/VORN.CFG
  share/man/man1/vornc.1
  share/man/man1/vornt.1
  share/man/man5/vorn.cfg.5
)
if [[ -d $handshake ]]; then
  for file in "$handshake"/*; do
    if [[ -f $file ]]; then expected+=("share/vorn/${file##*/}"); fi
  done
fi
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ $actual != "$wanted" ]]; then
  echo "FAIL: the installed tree differs from the expected one:"
  diff <(echo "$wanted") <(echo "$actual") || true
  exit 1
fi
# The answer files byte for byte: the Telnet ones end with the CR or LF a
# Telnet BBS port needs, which no line-end conversion may touch.
if [[ -d $handshake ]]; then
  for file in "$handshake"/*; do
    [[ -f $file ]] || continue
    if ! cmp -s "$file" "$prefix/share/vorn/${file##*/}"; then
      echo "FAIL: share/vorn/${file##*/} is not the file of $handshake"
      exit 1
    fi
  done
fi
for program in vornc vornt; do
  [[ -x $prefix/bin/$program ]] || { echo "FAIL: bin/$program is not executable"; exit 1; }
done
for pair in vornc:1.3 vornt:2.1; do
  program=${pair%:*}
  output=$("$prefix/bin/$program" --version)
  lines=$(head -2 <<<"$output")
  if [[ $lines != "$program (vorn) $version"$'\n'"Banner version: ${pair#*:}" ]]; then
    echo "FAIL: $program --version begins with:"$'\n'"$lines"
    exit 1
  fi
done
for page in man1/vornc.1 man1/vornt.1 man5/vorn.cfg.5; do
  if ! head -1 "$prefix/share/man/$page" |
    grep -qE "^\.TH [A-Z.]+ [15] [0-9]{4}-[0-9]{2}-[0-9]{2} \"vorn $version\" "; then
    echo "FAIL: the footer of $page: $(head -1 "$prefix/share/man/$page")"
    exit 1
  fi
done
echo "ok: installed tree under a temporary prefix"
