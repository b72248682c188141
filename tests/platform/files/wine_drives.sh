#!/bin/sh
# The places the Windows file service tests move files to under Wine, on a
# file system other than the prefix's drive C: drive V:, and C:\vorn-shm, a
# directory of drive C that lies on that other file system. Both lie in
# /dev/shm (a tmpfs); without it nothing is mapped and the tests that need
# them are skipped.
#
# Usage: wine_drives.sh map|unmap WINEPREFIX
set -eu
action=$1
prefix=$2
shm=/dev/shm/vorn-wine-$(printf '%s' "$prefix" | cksum | cut -d ' ' -f 1)
case $action in
map)
  [ -d /dev/shm ] || exit 0
  mkdir -p "$shm/v" "$shm/c" "$prefix/dosdevices" "$prefix/drive_c"
  ln -sfn "$shm/v" "$prefix/dosdevices/v:"
  ln -sfn "$shm/c" "$prefix/drive_c/vorn-shm"
  ;;
unmap)
  rm -f "$prefix/dosdevices/v:" "$prefix/drive_c/vorn-shm"
  rm -rf "$shm"
  ;;
*)
  echo "usage: $0 map|unmap WINEPREFIX" >&2
  exit 64
  ;;
esac
