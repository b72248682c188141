#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the two
# programs, the man pages, the bash completion under both names and the docs,
# and nothing else; the installed programs answer --version.
#
#   install_tree.sh BUILD_DIR
set -euo pipefail

build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vorn-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/vornc
  bin/vornt
  share/bash-completion/completions/vornc
  share/bash-completion/completions/vornt
  share/doc/vorn/LICENSE
  share/doc/vorn/README.md
  share/doc/vorn/VORN.CFG
  share/man/man1/vornc.1
  share/man/man1/vornt.1
  share/man/man5/vorn.cfg.5
)
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ $actual != "$wanted" ]]; then
  echo "FAIL: the installed tree differs from the expected one:"
  diff <(echo "$wanted") <(echo "$actual") || true
  exit 1
fi
for program in vornc vornt; do
  [[ -x $prefix/bin/$program ]] || { echo "FAIL: bin/$program is not executable"; exit 1; }
done
[[ $("$prefix/bin/vornc" --version) == "vornc 1.3" ]] || { echo "FAIL: vornc --version"; exit 1; }
[[ $("$prefix/bin/vornt" --version) == "vornt 2.1" ]] || { echo "FAIL: vornt --version"; exit 1; }
echo "ok: installed tree under a temporary prefix"
