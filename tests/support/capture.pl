#!/usr/bin/env perl
# A YAPP capture as the terminal records a download: BBS text, the header
# packet announcing the whole file (with the DOS date and time DATE, 8 hex
# digits, when given), the data packets from byte FROM on (with YappC
# checksums when YAPPC is 1), the end-of-file packet and more text. The
# checksum of packet number DAMAGED (from 1) is made wrong. DATA is a file of
# the data, or - for standard input.
#
#   capture.pl OUT NAME DATA YAPPC [FROM [DAMAGED [DATE]]]
use strict;
use warnings;
my ($out, $name, $data_file, $yappc, $from, $damaged, $date) = @ARGV;
$from //= 0;
$damaged //= 0;
my $in;
if ($data_file eq '-') {
  $in = \*STDIN;
  binmode $in;
} else {
  open($in, '<:raw', $data_file) or die "$data_file: $!";
}
my $data = do { local $/; <$in> };
my $fields = "$name\0" . length($data) . "\0";
$fields .= "$date\0" if defined $date;
my $bytes = "Ready to send\r\n" . chr(1) . chr(length $fields) . $fields;
my $number = 0;
for (my $at = $from; $at < length $data; $at += 256) {
  my $chunk = substr($data, $at, 256);
  $bytes .= chr(2) . chr(length($chunk) % 256) . $chunk;
  next unless $yappc;
  my $sum = unpack('%32C*', $chunk) % 256;
  $sum = ($sum + 1) % 256 if ++$number == $damaged;
  $bytes .= chr($sum);
}
$bytes .= "\x03\x01\r\n73 de BBS>\r\n";
open(my $fh, '>:raw', $out) or die "$out: $!";
print $fh $bytes;
