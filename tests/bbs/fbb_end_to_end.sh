#!/usr/bin/env bash
# An FBB BBS end to end: Debian's xfbbd with one Telnet port on the loopback,
# configured by the files in fbb/, a user made through its console client,
# then for each test file a download with YGET captured by nc and answered
# with the handshake answer files, decoded by vornc, and an upload of the
# file made by vornt with YPUT, compared with the file FBB stored.
#
#   fbb_end_to_end.sh VORNC VORNT HANDSHAKE_DIR
#
# Exits 77 (skipped) when xfbbd, xfbbC, nc or python3 is missing. The BBS
# runs in a network namespace of its own where unshare allows one (its ports
# listen on every address: there only the loopback has one), under timeout,
# and the temporary directory holds all it writes.
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: fbb_end_to_end.sh VORNC VORNT HANDSHAKE_DIR" >&2
  exit 2
fi
for tool in xfbbd xfbbC nc python3 perl timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: no $tool (Debian's fbb package brings xfbbd and xfbbC)"
    exit 77
  fi
done
vornc=$(realpath "$1")
vornt=$(realpath "$2")
answers=$(realpath "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session="python3 $here/fbb_session.py"

if [ -z "${VORN_FBB_NAMESPACE:-}" ] && command -v unshare >/dev/null && command -v ip >/dev/null; then
  for flags in -n -rn; do
    if unshare "$flags" true 2>/dev/null; then
      exec unshare "$flags" env VORN_FBB_NAMESPACE=1 bash "${BASH_SOURCE[0]}" "$vornc" "$vornt" "$answers"
    fi
  done
fi
if [ -n "${VORN_FBB_NAMESPACE:-}" ]; then
  ip link set lo up || exit 1
else
  echo "note: no network namespace; the BBS listens on every address while the test runs"
fi

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
telnet_port=$(free_port)
console_port=$(free_port)
while [ "$console_port" = "$telnet_port" ]; do console_port=$(free_port); done

# ---- The BBS ----

# The package's own configuration files (languages, texts, the empty tables),
# then the test's: the folders, the Telnet port, the sysop's password.
mkdir -p "$work/conf" "$work/data/wp" "$work/data/sat" "$work/docs" "$work/fbbdos/yapp"
for n in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$work/mail/mail$n" "$work/binmail/mail$n"; done
cp -r /etc/ax25/fbb/. "$work/conf/"
for sample in "$work"/conf/lang/*.ent.sample; do cp "$sample" "${sample%.sample}"; done
sed "s|@WORK@|$work|g" "$here/fbb/fbb.conf" >"$work/conf/fbb.conf"
sed "s|@TELNET@|$(printf '%X' "$telnet_port")|g" "$here/fbb/port.sys" >"$work/conf/port.sys"
cp "$here/fbb/passwd.sys" "$work/conf/passwd.sys"
sysop_password=$(grep -v '^#' "$here/fbb/passwd.sys" | head -n 1)

# ---- The test files ----

files=(E0.BIN S1.BIN S255.BIN S256.BIN S257.BIN S5000.BIN S100K.BIN ALL.BIN DOS.TXT CTRL.BIN)
mkdir "$work/files"
# data SIZE: SIZE bytes of varied content.
data() {
  perl -e 'my $x = 7; print map { $x = ($x * 1103515245 + 12345) % 2**31; chr(($x >> 16) & 255) } 1 .. $ARGV[0]' "$1"
}
(
  cd "$work/files" || exit 1
  : >E0.BIN
  data 1 >S1.BIN
  data 255 >S255.BIN
  data 256 >S256.BIN
  data 257 >S257.BIN
  data 5000 >S5000.BIN
  data 100000 >S100K.BIN
  perl -e 'print map { chr } 0 .. 255' >ALL.BIN
  perl -e 'printf "Line %d of the club minutes, as a DOS editor saves them.\r\n", $_ for 1 .. 40; print "\x1a"' >DOS.TXT
  perl -e 'print "a\xffb\rc\0d\ne\bf\x7fg\r\0h\r\ni\xff\xffj\n\rk" x 8' >CTRL.BIN
)
# The downloads are FBB's copies of them.
cp "$work"/files/* "$work/fbbdos/yapp/"

echo "starting xfbbd: Telnet port $telnet_port, console port $console_port"
# xfbbd asks on standard input before it makes each of its data files.
(cd "$work" && exec env FBBCONF="$work/conf/fbb.conf" timeout 900 xfbbd -v -p "$console_port" \
  < <(yes Y) >"$work/xfbbd.log" 2>&1) &
server=$!
for ((i = 0; i < 150; i++)); do
  grep -q 'xfbbd ready and running' "$work/xfbbd.log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.2
done
if ! grep -q 'xfbbd ready and running' "$work/xfbbd.log" 2>/dev/null; then
  echo "xfbbd did not start:"
  tail -c 2000 "$work/xfbbd.log"
  [ -f "$work/ERROR.SYS" ] && cat "$work/ERROR.SYS"
  exit 1
fi

user=N0TEST
password=SECRET
if ! $session register "$console_port" N0BBS "$sysop_password" "$user" "$password"; then
  echo "the user could not be made"
  exit 1
fi

# ---- Downloads ----

# FBB's Telnet port sends a LF after every CR and 0xFF twice (the Telnet
# escape of IAC), header and framing bytes included; nc passes both on.
# UNDONE=OUT undo_telnet CAPTURE: OUT is CAPTURE with both undone from the offer
# (^E^A) to the end-of-file packet (^C^A); prints what was found there:
# clean, lf-after-cr, or ff-doubled.
undo_telnet() {
  perl -0777 -ne '
    my $at = index($_, "\x05\x01");
    my $end = rindex($_, "\x03\x01");
    $at = 0 if $at < 0;
    $end = $end < $at ? length : $end + 2;
    my ($text, $transfer, $tail) = (substr($_, 0, $at), substr($_, $at, $end - $at), substr($_, $end));
    my $kind = "clean";
    $kind = "lf-after-cr" if $transfer =~ /\r\n/;
    (my $undone = $transfer) =~ s/\xff\xff/\xff/g;
    $kind = "ff-doubled" if $undone ne $transfer;
    $undone =~ s/\r\n/\r/g;
    open(my $out, ">:raw", $ENV{UNDONE}) or die "$ENV{UNDONE}: $!";
    print $out $text, $undone, $tail;
    close $out or die;
    print $kind;' <"$1"
}

# decode DIR CAPTURE [OPTION]: vornc on a copy of CAPTURE in DIR; prints its
# status.
decode() {
  local dir=$1 capture=$2
  shift 2
  mkdir -p "$dir"
  printf '.\r\n.\r\n' >"$dir/VORN.CFG"
  cp "$capture" "$dir/YAPP.IN"
  (cd "$dir" && "$vornc" --config=VORN.CFG "$@" YAPP.IN >out.txt 2>err.txt)
  echo "$?"
}
# outcome DIR STATUS NAME: "exact", or what vornc did instead.
outcome() {
  if [ "$2" = 0 ] && cmp -s "$1/$3" "$work/files/$3"; then
    echo exact
  elif [ "$2" = 0 ]; then
    echo "status 0 with a wrong file"
  else
    echo "status $2: $(tail -n 1 "$1/err.txt")"
  fi
}

declare -A result=()
# The README's FBB steps (FBBYAPPC.YAP or FBBSTD.YAP at the offer, DLDONE.YAP
# at ^C^A), and standard YAPP's (GOTDATA.YAP at ^C^A, DLDONE.YAP at ^D^A).
for steps in fbb-yappc fbb-std yapp-std; do
  for name in "${files[@]}"; do
    key="get $steps $name"
    capture=$work/captures/$steps/$name
    mkdir -p "$(dirname "$capture")"
    said=$($session get "$telnet_port" "$user" "$password" "$name" "$answers" "$steps" "$capture")
    if [ $? -ne 0 ] || [ ! -f "$capture" ]; then
      fail "$key: ${said##*$'\n'}"
      result[$key]="stuck: ${said##*$'\n'}"
      continue
    fi
    after=${said##*after the last answer: }
    # At the README's DLDONE.YAP after ^C^A, FBB cancels: CAN "Abort".
    if [ "$steps" = yapp-std ]; then
      [[ $after != *Abort* ]] || fail "$key: FBB cancelled after GOTDATA.YAP and DLDONE.YAP: $after"
    else
      [[ $after == *'\x18\x06Abort'* ]] || fail "$key: FBB did not cancel at DLDONE.YAP after ^C^A: $after"
    fi
    kind=$(UNDONE=$capture.undone undo_telnet "$capture")
    dir=$work/decode/$steps/$name
    auto=$(outcome "$dir/auto" "$(decode "$dir/auto" "$capture")" "$name")
    repair=$(outcome "$dir/repair" "$(decode "$dir/repair" "$capture" --repair)" "$name")
    undone=$(outcome "$dir/undone" "$(decode "$dir/undone" "$capture.undone")" "$name")
    # Every capture carries the file exactly, once the port's changes are
    # undone; vornc never reports a wrong file as decoded.
    [ "$undone" = exact ] || fail "$key: with the port's changes undone: $undone"
    for got in "$auto" "$repair"; do
      [ "$got" != "status 0 with a wrong file" ] || fail "$key: a wrong file decoded with status 0"
    done
    case $kind in
      clean) [ "$auto" = exact ] || fail "$key: untouched by the port, yet: $auto" ;;
      # A LF after every CR, and 0xFF doubled, are undone by --repair where
      # one undoing alone explains the capture; a text of CR LF lines holds
      # as many CRs as LFs in every packet, whose order no checksum sees, so
      # that a file with every CR and LF swapped through a tty's onlcr and
      # ocrnl explains it too, and the repair is refused as ambiguous.
      lf-after-cr | ff-doubled)
        [[ $repair == exact || $repair == "status 65"* ]] ||
          fail "$key: --repair on $kind: $repair" ;;
    esac
    result[$key]="$kind; auto: $auto; --repair: $repair; undone by the test: $undone; after the last answer: $after"
  done
done

# ---- Uploads ----

# FBB's Telnet port drops the LF of a CR LF, takes 0xFF 0xFF as one 0xFF,
# 0xFF with a Telnet command byte (0xFB to 0xFE) and its option away, and
# stalls at 0xFF before any other byte. An upload whose YAPP.HEA and YAPP.OUT
# hold neither CR LF nor 0xFF arrives exactly; any other does not.
for form in std yappc; do
  for name in "${files[@]}"; do
    key="put $form $name"
    stored=${form:0:1}$name
    stored=${stored^^}
    dir=$work/upload/$form/$name
    mkdir -p "$dir"
    cp "$work/files/$name" "$dir/$stored"
    printf '.\r\n.\r\nYPUT\r\nyes\r\n' >"$dir/VORN.CFG"
    option=()
    [ "$form" = yappc ] && option=(--yappc)
    if ! (cd "$dir" && "$vornt" --config=VORN.CFG "${option[@]}" -d "test file $name" "$stored" >out.txt 2>&1); then
      fail "$key: vornt: $(tail -n 1 "$dir/out.txt")"
      continue
    fi
    if cat "$dir/YAPP.HEA" "$dir/YAPP.OUT" | perl -0777 -ne 'exit(/\r\n|\xff/ ? 0 : 1)'; then
      clean=no
    else
      clean=yes
    fi
    said=$($session put "$telnet_port" "$user" "$password" "$dir" "$answers")
    status=$?
    copy=$work/fbbdos/yapp/$stored
    if [ ! -f "$copy" ]; then
      word="nothing stored"
    elif cmp -s "$copy" "$work/files/$name"; then
      word=exact
    else
      word="stored $(stat -c %s "$copy") bytes of $(stat -c %s "$work/files/$name"), not the file"
    fi
    if [ $clean = yes ]; then
      [ "$word" = exact ] && [ $status -eq 0 ] || fail "$key: free of CR LF and 0xFF, yet $word"
    else
      [ "$word" != exact ] || fail "$key: stored exactly through CR LF or 0xFF: update this test"
    fi
    result[$key]="CR LF or 0xFF sent: $([ $clean = yes ] && echo no || echo yes); $word; ${said//$'\n'/ | }"
  done
done

for key in "${!result[@]}"; do echo "$key: ${result[$key]}"; done | sort

echo "$failures failure(s)"
[ $failures -eq 0 ] && exit 0
exit 1
