#!/usr/bin/env bash
# The README's table "Terminal programs", row by row, on the programs
# themselves: a download made by vornt goes out of the BBS's end of a pty
# pair (or a telnet port on 127.0.0.1), the terminal program records it with
# the capture feature the table names, and vornc decodes the capture.
#
# A setting the table gives as binary-clean must record the stream's bytes
# as they were sent and decode to the very file with "OK !". A default or
# setting the table says damages a download must do to the bytes what the
# row says, and vornc must not answer "OK !" for the capture; the damage
# kinds vornc names are shown. A program whose package is missing is skipped
# with a line saying so; without tmux, socat or perl the whole test is
# skipped (status 77).
#
#   terminal_programs.sh VORNC VORNT README
set -uo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset TMUX

readonly kSkip=77
readonly kPoll=0.05
vornc=$1
vornt=$2
readme=$3

for tool in tmux socat perl stty; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit "$kSkip"
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

root=$(mktemp -d "${TMPDIR:-/tmp}/vorn-programs.XXXXXX")
pids=()
sockets=()
cleanup() {
  local socket pid
  for socket in "${sockets[@]}"; do tmux -S "$socket" kill-server 2>/dev/null; done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# wait_for CONDITION SECONDS: polls the shell CONDITION; status 1 after
# SECONDS (a whole number).
wait_for() {
  local deadline=$(($(now_us) + $2 * 1000000))
  until eval "$1"; do
    (($(now_us) < deadline)) || return 1
    sleep "$kPoll"
  done
}

# ---- The downloads ----

# Every byte value, then the pairs the processes of the table act on: CR LF,
# CR NUL, 0xFF 0xFF, an escape sequence, XON and XOFF, a lone CR.
perl -e 'binmode STDOUT; print map(chr, 0 .. 255), "\r\n\r\0\xff\xff\e[0m\x11\x13\r"' >"$root/ALLBYTES.BIN"
# A text file with CR LF line ends and a tab, as a BBS's bulletin.
perl -e 'binmode STDOUT; print map("Bulletin line $_\tof the test, with CR LF line ends.\r\n", 1 .. 7)' \
  >"$root/NOTE.TXT"

# make_stream NAME FILE [--yappc]: what the BBS sends for a download of FILE,
# made by vornt: a line of text, the header packet, the data packets, the
# end-of-file packet and the prompt.
make_stream() {
  local name=$1 file=$2 dir=$root/make.$1
  shift 2
  mkdir -p "$dir"
  cp "$root/$file" "$dir/"
  if ! (cd "$dir" && "$vornt" "$@" "$file" >vornt.out 2>&1); then
    echo "FAIL: vornt $* $file:"
    cat "$dir/vornt.out"
    exit 1
  fi
  {
    printf 'Welcome to the BBS\r\n'
    cat "$dir/YAPP.HEA" "$dir/YAPP.OUT"
    printf '\r\n73 de BBS>\r\n'
  } >"$root/$name.stream"
}
make_stream yappc ALLBYTES.BIN --yappc
make_stream binary ALLBYTES.BIN
make_stream text NOTE.TXT
declare -A stream_file=([yappc]=ALLBYTES.BIN [binary]=ALLBYTES.BIN [text]=NOTE.TXT)
declare -A stream_mode=([yappc]=c [binary]=s [text]=s)

# ---- Decoding a capture ----

decodes=0

# decode CAPTURE STREAM: vornc -m MODE on a copy of CAPTURE. Sets decoded
# (yes when it printed "OK !" and exited 0), same (yes when the file it
# wrote is the one sent), tokens (the damage kinds it named) and result.
decode() {
  decodes=$((decodes + 1))
  local dir=$root/decode.$decodes status
  mkdir -p "$dir"
  cp "$1" "$dir/YAPP.IN"
  (cd "$dir" && timeout 20 "$vornc" -m "${stream_mode[$2]}" YAPP.IN \
    >out 2>err)
  status=$?
  decoded=no
  if ((status == 0)) && grep -qx 'OK !' "$dir/out"; then decoded=yes; fi
  same=no
  if cmp -s "$dir/${stream_file[$2]}" "$root/${stream_file[$2]}"; then same=yes; fi
  tokens=$(sed -n 's/^vornc: YAPP.IN: damage: \([a-z-]*\):.*/\1/p' "$dir/err" | paste -sd, -)
  # The stop's or the break's line, else the last line of the screen's.
  result=$(grep -v ': damage: ' "$dir/err" | head -n 1 | sed 's/^vornc: YAPP.IN: //')
  [[ -n $result ]] || result=$(tail -n 1 "$dir/out")
  result="status $status, \"$result\""
  decode_dir=$dir
}

# ---- The claims on the bytes ----

# bytes_claim WHAT CAPTURE STREAM PERL: the row's claim on what the
# program does to the bytes, as PERL, which sees the capture in $c and the
# stream sent in $s and returns true when the claim holds.
bytes_claim() {
  if ! perl -e '
      sub slurp { open(my $f, "<:raw", $_[0]) or die "$_[0]: $!"; local $/; <$f> }
      our $c = slurp($ARGV[0]); our $s = slurp($ARGV[1]);
      exit(eval($ARGV[2]) ? 0 : 1)' "$2" "$3" "$4"; then
    fail "$1: the capture is not as the table says ($(stat -c %s "$2") bytes, the stream $(stat -c %s "$3")):"
    od -An -tx1 "$2" | head -n 6
  fi
}

# ---- Running a program ----

serial=0
# on_serial_line DIR STREAM: a pty pair whose terminal end is DIR/line and
# whose BBS end sends STREAM once DIR/go exists and stays open until
# DIR/done exists. The terminal end starts as a serial port does, in the
# tty's default (cooked) modes, which each program must set for itself.
on_serial_line() {
  local dir=$1 stream=$2
  serial=$((serial + 1))
  # A name of its own per line: minicom and C-Kermit lock a port by its name.
  line=$dir/ttyVORN$$x$serial
  socat "PTY,link=$line,rawer" \
    SYSTEM:"i=0; while [ ! -e '$dir/go' ] && [ \$i -lt 200 ]; do sleep $kPoll; i=\$((i + 1)); done;
      cat '$stream' && touch '$dir/sent';
      i=0; while [ ! -e '$dir/done' ] && [ \$i -lt 400 ]; do sleep $kPoll; i=\$((i + 1)); done" \
    2>"$dir/socat.err" &
  pids+=($!)
  wait_for '[[ -e $line ]]' 5 || { fail "socat made no pty"; return 1; }
  stty -F "$line" sane
  sane_modes=$(stty -F "$line" -g)
}

# in_terminal DIR COMMAND...: COMMAND in a tmux session of its own, 80x25,
# in DIR; its exit status goes to DIR/status.
in_terminal() {
  local dir=$1 command
  shift
  printf -v command '%q ' "$@"
  socket=$dir/tmux.sock
  sockets+=("$socket")
  tmux -S "$socket" -f /dev/null new-session -d -s vorn -x 80 -y 25 \
    "cd $(printf %q "$dir") && $command; echo \$? >status.part && mv status.part status"
}

# end_program DIR KEY...: types KEY... (each a tmux key name, one after the
# other) to end the program, or with no KEY closes the BBS's end of the line;
# kills its terminal if it has not ended within a few seconds.
end_program() {
  local dir=$1 key
  shift
  (($#)) || touch "$dir/done"
  for key in "$@"; do
    tmux -S "$socket" send-keys -t vorn "$key" 2>/dev/null
    sleep 0.2
  done
  if ! wait_for '[[ -e $dir/status ]]' 3; then
    echo "   (the program did not end by its keys; its terminal is closed)"
    tmux -S "$socket" kill-server 2>/dev/null
  fi
}

# settled FILE: FILE has not grown for 0.3 seconds (at most 4 seconds).
settled() {
  local size=-1 now stable=0 deadline=$(($(now_us) + 4000000))
  while (($(now_us) < deadline)); do
    now=$(stat -c %s "$1" 2>/dev/null || echo -1)
    if [[ $now == "$size" ]]; then
      stable=$((stable + 1))
      ((stable >= 6)) && return 0
    else
      stable=0
      size=$now
    fi
    sleep "$kPoll"
  done
}

# serial_capture NAME STREAM QUIT_KEYS COMMAND...: the program COMMAND on
# a serial line ({line} in COMMAND stands for the port, {capture} for the
# capture file) records the download STREAM; ended by QUIT_KEYS (words
# separated by spaces). Sets capture to the file it wrote.
serial_capture() {
  local name=$1 stream=$2 quit=$3 dir=$root/run.$1.$2 word args=()
  shift 3
  mkdir -p "$dir"
  capture=$dir/capture
  on_serial_line "$dir" "$root/$stream.stream" || return 1
  for word in "$@"; do
    word=${word//\{line\}/$line}
    args+=("${word//\{capture\}/$capture}")
  done
  in_terminal "$dir" "${args[@]}"
  # Once the program has set the port's modes and opened its capture (or
  # after two seconds: a program that leaves the modes alone), the BBS sends.
  wait_for '[[ -e $capture && $(stty -F "$line" -g 2>/dev/null) != "$sane_modes" ]]' 2
  sleep 0.3
  touch "$dir/go"
  wait_for '[[ -e $dir/sent ]]' 5 || fail "$name: the BBS could not send"
  # The BBS's prompt ends every capture; GNU screen writes its log only
  # every few seconds and at its end, script its file as its buffer fills.
  [[ $name == screen* || $name == script* ]] || wait_for 'grep -qa "73 de BBS>" "$capture"' 5
  settled "$capture"
  # shellcheck disable=SC2086
  end_program "$dir" $quit
  touch "$dir/done"
  [[ -e $capture ]] || { fail "$name: no capture file was written"; return 1; }
}

# ---- A telnet port ----

# A BBS's telnet port on 127.0.0.1: it takes one connection, agrees to the
# binary option where the client asks for it and refuses every other, sends
# the stream with each 0xFF doubled (IAC IAC) and closes the connection.
cat >"$root/telnet_bbs.pl" <<'EOF_PERL'
use strict;
use warnings;
use IO::Select;
use IO::Socket::INET;
my ($stream_file, $port_file) = @ARGV;
open(my $in, '<:raw', $stream_file) or die "$stream_file: $!";
my $stream = do { local $/; <$in> };
my $server = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 1)
  or die "listen: $!";
open(my $out, '>', "$port_file.part") or die "$port_file: $!";
print $out $server->sockport, "\n";
close $out;
rename("$port_file.part", $port_file) or die "$port_file: $!";
$SIG{ALRM} = sub { exit 1 };
alarm 15;
my $client = $server->accept or die "accept: $!";
binmode $client;
my $select = IO::Select->new($client);
my $pending = '';
# Answers the client's option requests (IAC DO/WILL/DONT/WONT option) for
# SECONDS: yes to the binary option (0), no to any other.
sub negotiate {
  my $until = time + $_[0];
  while ((my $left = $until - time) > 0) {
    last unless $select->can_read($left);
    my $got = sysread($client, my $bytes, 4096);
    last unless $got;
    $pending .= $bytes;
    while ($pending =~ s/^[^\xff]*\xff([\xfb-\xfe])(.)//s) {
      my ($verb, $option) = (ord $1, ord $2);
      my $answer;
      if ($verb == 253) { $answer = $option == 0 ? 251 : 252 }    # DO: WILL or WONT
      elsif ($verb == 251) { $answer = $option == 0 ? 253 : 254 } # WILL: DO or DONT
      else { next }
      syswrite($client, pack('C3', 255, $answer, $option));
    }
  }
}
negotiate(0.5);
(my $escaped = $stream) =~ s/\xff/\xff\xff/g;
syswrite($client, $escaped);
negotiate(0.3);
close $client;
EOF_PERL

# telnet_capture NAME STREAM SHELL_COMMAND: SHELL_COMMAND ({port} in it
# stands for the telnet port, {capture} for the capture file) records the
# download STREAM from the telnet port; it ends when the port closes. Sets
# capture.
telnet_capture() {
  local name=$1 stream=$2 command=$3 dir=$root/run.$1.$2 port
  mkdir -p "$dir"
  capture=$dir/capture
  perl "$root/telnet_bbs.pl" "$root/$stream.stream" "$dir/port" 2>"$dir/telnet_bbs.err" &
  pids+=($!)
  wait_for '[[ -e $dir/port ]]' 5 || { fail "$name: the telnet port did not open"; return 1; }
  port=$(<"$dir/port")
  command=${command//\{port\}/$port}
  in_terminal "$dir" bash -c "${command//\{capture\}/$capture}"
  wait_for '[[ -e $dir/status ]]' 8 || fail "$name: did not end when the telnet port closed"
  [[ -e $capture ]] || { fail "$name: no capture file was written"; return 1; }
}

# ---- Checking a row ----

# clean WHAT STREAM CAPTURE BYTES_CLAIM: the capture holds the stream as
# sent (BYTES_CLAIM) and decodes to the very file with "OK !".
clean() {
  local what="$1 ($2)"
  bytes_claim "$what" "$3" "$root/$2.stream" "$4"
  decode "$3" "$2"
  if [[ $decoded == yes && $same == yes ]]; then
    echo "ok: $what: OK !, the file as sent"
  else
    fail "$what: the table calls it binary-clean, but vornc gave: $result (same file: $same)"
    cat "$decode_dir/out" "$decode_dir/err"
  fi
}

# damaged WHAT STREAM CAPTURE BYTES_CLAIM: the capture shows the row's
# damage (BYTES_CLAIM) and vornc does not answer "OK !" for it.
damaged() {
  local what="$1 ($2)"
  if cmp -s "$3" "$root/$2.stream"; then
    fail "$what: the table says it damages a download, but the capture holds the stream as sent"
    return
  fi
  bytes_claim "$what" "$3" "$root/$2.stream" "$4"
  decode "$3" "$2"
  if [[ $decoded == yes && $same == yes ]]; then
    fail "$what: the table says it damages a download, but it decodes to the file sent"
  elif [[ $decoded == yes ]]; then
    fail "$what: \"OK !\" for a wrong file (a damaged capture taken for a good one)"
  else
    echo "ok: $what: no \"OK !\" ($result); damage named: ${tokens:-none}"
  fi
}

# have PROGRAM: the program is installed; otherwise says that its rows are
# skipped.
have() {
  if command -v "$1" >/dev/null; then return 0; fi
  echo "skipped: $1 is not installed, its rows are not checked"
  return 1
}

# The claims, in perl over the capture $c and the stream $s.
readonly kSame='$c eq $s'
readonly kNoXonXoff='(my $t = $s) =~ tr/\x11\x13//d; $c eq $t'
readonly kNoControlsButLf='$c !~ /[\x00-\x09\x0b-\x1f]/ && $c =~ /\n/'
readonly kNoCrNulEnqSubEsc='$c !~ /[\r\0\x05\x1a\e]/'
readonly kNoCrXonXoffEsc='$c !~ /[\r\x11\x13\e]/'
readonly kTrailingStream='substr($c, -length $s) eq $s && index($c, "\x01") == length($c) - length($s) + index($s, "\x01")'
readonly kTelnetText='(my $t = $s) =~ s/\r([\n\0])/$1 eq "\n" ? "\n" : "\r"/ge; substr($c, -length $t) eq $t'
readonly kFfDoubled='(my $t = $s) =~ s/\xff/\xff\xff/g; $c eq $t'
readonly kCooked='$c !~ /\r/ && length($c) < length($s)'
readonly kScriptClean='$c =~ /\AScript started[^\n]*\n\Q$s\E/ && $c =~ /\nScript done[^\n]*\n\z/'
readonly kScriptOnlcr='(my $t = $s) =~ s/\n/\r\n/g; $c =~ /\AScript started[^\n]*\n\Q$t\E/'

# readme_says PROGRAM TEXT...: the README's row for PROGRAM in its table
# "Terminal programs" gives each TEXT, the settings checked here.
readme_says() {
  local program=$1 row text
  row=$(awk -v program="$1" '/^## / { on = $0 == "## Terminal programs" }
    on && index($0, "| " program " |") == 1' "$readme")
  if [[ -z $row ]]; then
    fail "README's table \"Terminal programs\" has no row for $1"
    return
  fi
  shift
  for text in "$@"; do
    [[ $row == *"$text"* ]] || fail "README's row for $program does not give $text"
  done
}

# ---- The rows ----

if have picocom; then
  readme_says picocom "picocom --logfile YAPP.IN" "--flow x"
  for stream in yappc text; do
    serial_capture picocom "$stream" "C-a C-x" picocom -q --logfile {capture} {line} &&
      clean "picocom --logfile" "$stream" "$capture" "$kSame"
  done
  for stream in yappc binary; do
    serial_capture picocom-flow-x "$stream" "C-a C-x" picocom -q --flow x --logfile {capture} {line} &&
      damaged "picocom --flow x --logfile: 0x11 and 0x13 dropped" "$stream" "$capture" "$kNoXonXoff"
  done
fi

if have tio; then
  readme_says tio "tio --log --log-file YAPP.IN" "--log-strip"
  for stream in yappc text; do
    serial_capture tio "$stream" "C-t q" tio --log --log-file {capture} {line} &&
      clean "tio --log" "$stream" "$capture" "$kSame"
  done
  for stream in yappc binary; do
    serial_capture tio-log-strip "$stream" "C-t q" tio --log --log-strip --log-file {capture} {line} &&
      damaged "tio --log --log-strip: control bytes stripped" "$stream" "$capture" "$kNoControlsButLf"
  done
fi

if have minicom; then
  readme_says minicom "-C FILE" "never"
  for stream in yappc binary; do
    serial_capture minicom "$stream" "C-a x Enter" minicom -o -D {line} -C {capture} &&
      damaged "minicom -C: CR, NUL, ^E, ^Z and escapes dropped" "$stream" "$capture" "$kNoCrNulEnqSubEsc"
  done
fi

if have kermit; then
  readme_says C-Kermit "set session-log binary" "text log"
  kermit_setup='set line {line}, set carrier-watch off, set exit warning off'
  for stream in yappc text; do
    serial_capture kermit-binary "$stream" "C-\\ c" kermit -Y -C \
      "$kermit_setup, set session-log binary, log session {capture}, connect, close session, exit" &&
      clean "kermit: set session-log binary, log session" "$stream" "$capture" "$kSame"
  done
  for stream in yappc binary; do
    serial_capture kermit-text "$stream" "C-\\ c" kermit -Y -C \
      "$kermit_setup, log session {capture}, connect, close session, exit" &&
      damaged "kermit: log session (text): CR, XON/XOFF and escapes dropped" "$stream" "$capture" "$kNoCrXonXoffEsc"
  done
fi

if have screen; then
  readme_says "GNU screen" "screen -L -Logfile YAPP.IN /dev/ttyS0 9600,-ixon" 'without `-ixon`'
  for stream in yappc text; do
    serial_capture screen-ixon "$stream" "C-a k y" screen -L -Logfile {capture} {line} 9600,-ixon &&
      clean "screen -L, port 9600,-ixon" "$stream" "$capture" "$kSame"
  done
  for stream in yappc binary; do
    serial_capture screen "$stream" "C-a k y" screen -L -Logfile {capture} {line} 9600 &&
      damaged "screen -L, port 9600: 0x11 and 0x13 dropped" "$stream" "$capture" "$kNoXonXoff"
  done
fi

if have socat; then
  readme_says socat "socat -u /dev/ttyS0,rawer CREATE:FILE" "without it"
  for stream in yappc text; do
    serial_capture socat-rawer "$stream" "" socat -u {line},rawer CREATE:{capture} &&
      clean "socat -u PORT,rawer CREATE:FILE" "$stream" "$capture" "$kSame"
  done
  for stream in yappc binary; do
    serial_capture socat "$stream" "" socat -u {line} CREATE:{capture} &&
      damaged "socat -u PORT CREATE:FILE, the port cooked: CR to LF, line editing" \
        "$stream" "$capture" "$kCooked"
  done
fi

if have script; then
  readme_says script "stty -opost" "a CR before every LF"
  for stream in yappc text; do
    serial_capture script-opost "$stream" "" script -q -c "stty -opost; stty -F {line} raw -echo; cat {line}" {capture} &&
      clean "script, stty -opost, a program that leaves the output modes alone" "$stream" "$capture" "$kScriptClean"
  done
  for stream in yappc binary; do
    serial_capture script "$stream" "" script -q -c "stty -F {line} raw -echo; cat {line}" {capture} &&
      damaged "script: CR before every LF" "$stream" "$capture" "$kScriptOnlcr"
  done
fi

if have telnet; then
  readme_says telnet "telnet -8 -- HOST -PORT" 'with `-8` but no minus sign'
  for stream in yappc text; do
    # A port other than 23 needs its minus sign for telnet to negotiate.
    telnet_capture telnet-binary "$stream" 'telnet -8 -- 127.0.0.1 -{port} | tee {capture}' &&
      clean "telnet -8 -- HOST -PORT (binary negotiated)" "$stream" "$capture" "$kTrailingStream"
  done
  for stream in yappc binary; do
    telnet_capture telnet "$stream" 'telnet 127.0.0.1 {port} | tee {capture}' &&
      damaged "telnet HOST PORT: CR LF to LF, CR NUL to CR" "$stream" "$capture" "$kTelnetText"
  done
  # Without the minus sign -8 negotiates nothing on a port other than 23.
  telnet_capture telnet-8 yappc 'telnet -8 127.0.0.1 {port} | tee {capture}' &&
    damaged "telnet -8 HOST PORT: CR LF to LF, CR NUL to CR" yappc "$capture" "$kTelnetText"
fi

if have nc; then
  readme_says nc "every 0xFF stays doubled"
  for stream in yappc binary; do
    # -d: nc reads no keys, so it ends when the port closes; the bytes it
    # writes are the same.
    telnet_capture nc "$stream" 'nc -d 127.0.0.1 {port} | tee {capture}' &&
      damaged "nc to a telnet port: 0xFF doubled" "$stream" "$capture" "$kFfDoubled"
  done
fi

echo "terminal programs: $failures failure(s)"
((failures == 0))
