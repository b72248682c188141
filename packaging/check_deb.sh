#!/usr/bin/env bash
# Builds the Debian package (the package preset, cpack -G DEB), checks its
# file list with dpkg-deb -c against the list below (and the handshake files
# of packaging/handshake/, if any, which must hold the repository's bytes),
# and fails when lintian finds an error in it.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
(cd build/package && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/package/vorn_*_amd64.deb)

expected='./usr/bin/vornc
./usr/bin/vornt
./usr/share/bash-completion/completions/vornc
./usr/share/bash-completion/completions/vornt
./usr/share/doc/vorn/LICENSE
./usr/share/doc/vorn/README.md
./usr/share/doc/vorn/VORN.CFG
./usr/share/doc/vorn/changelog.Debian.gz
./usr/share/doc/vorn/changelog.gz
./usr/share/doc/vorn/copyright
./usr/share/man/man1/vornc.1.gz
./usr/share/man/man1/vornt.1.gz
./usr/share/man/man5/vorn.cfg.5.gz'
for file in packaging/handshake/*; do
  if [[ -f $file ]]; then expected+=$'\n'"./usr/share/vorn/${file##*/}"; fi
done
expected=$(sort <<<"$expected")
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
if [[ $actual != "$expected" ]]; then
  echo "the package holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
# The answer files byte for byte: the Telnet ones end with the CR or LF a
# Telnet BBS port needs.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for file in packaging/handshake/*; do
  [[ -f $file ]] || continue
  if ! cmp -s "$file" "$unpacked/usr/share/vorn/${file##*/}"; then
    echo "the package's /usr/share/vorn/${file##*/} is not the file of packaging/handshake/" >&2
    exit 1
  fi
done
dpkg-deb -f "$deb" Section | grep -qx hamradio
dpkg-deb -f "$deb" Recommends | grep -qx bash-completion
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb"
echo "ok: $deb, $(echo "$actual" | wc -l) files, lintian clean of errors"
