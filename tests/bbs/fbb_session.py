#!/usr/bin/env python3
"""Drives one session with an FBB BBS, as an operator at a raw terminal would.

  fbb_session.py register CONSOLE_PORT SYSOP SYSOP_PASSWORD USER PASSWORD
      Through FBB's console client (xfbbC), makes USER a Telnet user with
      PASSWORD (the EU command: flag M and password W).
  fbb_session.py get PORT USER PASSWORD NAME ANSWERS STEPS CAPTURE
      Logs in through `nc`, and in FBBDOS's YAPP folder downloads NAME with
      YGET. CAPTURE is every byte nc received from the YGET line on, as a
      terminal's capture holds them. STEPS tells what is sent at FBB's offer
      (^E^A) and after: 'fbb-yappc' or 'fbb-std' (the README's FBB column:
      FBBYAPPC.YAP or FBBSTD.YAP, then DLDONE.YAP at ^C^A) or 'yapp-std'
      (FBBSTD.YAP, GOTDATA.YAP at ^C^A and DLDONE.YAP at ^D^A).
  fbb_session.py put PORT USER PASSWORD FILES ANSWERS
      Uploads as the README says: YAPP.SND, UPLOAD.YAP, at ^F^A YAPP.HEA, at
      ^F^B or ^F^F YAPP.OUT, at ^F^C UPDONE.YAP. FILES is vornt's folder.

Every wait is bounded. The last line on standard output tells what happened:
for get the bytes FBB sent after the last answer, for put the answers FBB gave
and its closing text; the exit status is 0 when the steps could all be taken.
"""

import os
import re
import socket
import subprocess
import sys
import threading
import time

WAIT = 8.0  # seconds for any one answer of the BBS (over the loopback it takes well under one)
QUIET = 0.4  # the BBS has said all it will until it is answered


class Peer:
    """A child process whose output is gathered by a thread as it comes."""

    def __init__(self, argv):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, bufsize=0)
        self.data = bytearray()
        self.last = time.monotonic()
        self.closed = False
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            with self.lock:
                if not chunk:
                    self.closed = True
                    self.lock.notify_all()
                    return
                self.data += chunk
                self.last = time.monotonic()
                self.lock.notify_all()

    def send(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def wait_for(self, test, start=0, wait=WAIT, quiet=0.0):
        """Waits until test(bytes since start) holds and nothing more has
        come for `quiet` seconds; returns whether it did."""
        end = time.monotonic() + wait
        with self.lock:
            while True:
                now = time.monotonic()
                if test(bytes(self.data[start:])) and now - self.last >= quiet:
                    return True
                if now >= end or (self.closed and not test(bytes(self.data[start:]))):
                    return False
                self.lock.wait(min(end - now, max(quiet - (now - self.last), 0.05)))

    def mark(self):
        with self.lock:
            return len(self.data)

    def since(self, start):
        with self.lock:
            return bytes(self.data[start:])

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def fail(what, peer, start=0):
    tail = peer.since(start)[-300:]
    print(f"STUCK {what}: last bytes {tail!r}")
    return 1


def ends(suffix):
    return lambda b: b.endswith(suffix)


def has(pattern):
    regex = re.compile(pattern, re.S)
    return lambda b: regex.search(b) is not None


def register(console_port, sysop, sysop_password, user, password):
    peer = Peer(["xfbbC", "-r", "-c", "-h", "127.0.0.1", "-p", console_port,
                 "-i", sysop, "-w", sysop_password])
    prompt = has(rb"BBS \(H for help\) >\s*$")

    def to_prompt(start):
        # The first login shows a paged text: Enter goes on.
        while not peer.wait_for(lambda b: prompt(b) or b.rstrip().endswith(b"-->"), start,
                                quiet=QUIET):
            return False
        while not prompt(peer.since(start)):
            start = peer.mark()
            peer.send(b"\n")
            if not peer.wait_for(lambda b: prompt(b) or b.rstrip().endswith(b"-->"), start,
                                 quiet=QUIET):
                return False
        return True

    try:
        if not to_prompt(0):
            return fail("at the console login", peer)
        start = peer.mark()
        peer.send(b"EU %s\n" % user.encode())
        if not peer.wait_for(has(rb"Create it \(Y/N\) \?"), start, quiet=QUIET):
            return fail("at EU", peer, start)
        edit = has(rb"Z zip code\. >\s*$")
        for line in (b"Y", b"M", b"W " + password.encode()):
            start = peer.mark()
            peer.send(line + b"\n")
            if not peer.wait_for(edit, start, quiet=QUIET):
                return fail(f"after {line!r}", peer, start)
        record = peer.since(start)
        start = peer.mark()
        peer.send(b"\n")
        if not peer.wait_for(prompt, start, quiet=QUIET):
            return fail("leaving EU", peer, start)
        peer.send(b"B\n")
        row = re.search(rb"(?m)^(" + re.escape(user.encode()) + rb"-0 .*?)\r?$", record)
        print("registered:", row.group(1).decode("latin-1").rstrip() if row else record[-200:])
        return 0
    finally:
        peer.close()


def login(port, user, password):
    peer = Peer(["nc", "127.0.0.1", port])
    for expect, line in ((rb"Callsign : $", user), (rb"Password : $", password)):
        if not peer.wait_for(has(expect), quiet=QUIET):
            return peer, fail(f"before {line}", peer)
        peer.send(line.encode() + b"\r")
    start = peer.mark()
    if not peer.wait_for(has(rb"BBS \(H for help\) >\s*$"), start, quiet=QUIET):
        return peer, fail("after the password", peer, start)
    for command, expect in ((b"D", rb"C:\\>$"), (b"CD YAPP", rb"C:\\yapp>$")):
        start = peer.mark()
        peer.send(command + b"\r")
        if not peer.wait_for(has(expect), start, quiet=QUIET):
            return peer, fail(f"after {command!r}", peer, start)
    return peer, 0


def answer(answers, name):
    with open(os.path.join(answers, name), "rb") as f:
        return f.read()


DOS_PROMPT = has(rb"C:\\yapp>$")


def get(port, user, password, name, answers, steps, capture):
    peer, status = login(port, user, password)
    if status:
        peer.close()
        return status
    try:
        start = peer.mark()
        peer.send(b"YGET " + name.encode() + b"\r")
        offer = ends(b"\x05\x01")
        if not peer.wait_for(offer, start, quiet=QUIET):
            return fail("at the offer", peer, start)
        plan = {
            "fbb-yappc": ["FBBYAPPC.YAP", (b"\x03\x01", "DLDONE.YAP")],
            "fbb-std": ["FBBSTD.YAP", (b"\x03\x01", "DLDONE.YAP")],
            "yapp-std": ["FBBSTD.YAP", (b"\x03\x01", "GOTDATA.YAP"), (b"\x04\x01", "DLDONE.YAP")],
        }[steps]
        peer.send(answer(answers, plan[0]))
        for wanted, reply in plan[1:]:
            mark = peer.mark()
            if not peer.wait_for(ends(wanted), mark, quiet=QUIET):
                return fail(f"waiting for {wanted!r}", peer, mark)
            peer.send(answer(answers, reply))
        mark = peer.mark()
        done = peer.wait_for(DOS_PROMPT, mark, quiet=QUIET)
        after = peer.since(mark)
        with open(capture, "wb") as f:
            f.write(peer.since(start))
        print("after the last answer:", repr(after))
        peer.send(b"B\r")
        return 0 if done else fail("after the last answer", peer, mark)
    finally:
        peer.close()


def put(port, user, password, files, answers):
    peer, status = login(port, user, password)
    if status:
        peer.close()
        return status
    said = []
    try:
        def work(name):
            with open(os.path.join(files, name), "rb") as f:
                return f.read()

        start = peer.mark()
        peer.send(work("YAPP.SND"))
        ready = has(rb"Ready to receive .* with YAPP protocol\.\r\n$")
        if not peer.wait_for(lambda b: ready(b) or DOS_PROMPT(b), start, quiet=QUIET) or \
                not ready(peer.since(start)):
            return fail("after YAPP.SND", peer, start)
        steps = [(answer(answers, "UPLOAD.YAP"), ends(b"\x06\x01")),
                 (work("YAPP.HEA"), lambda b: b.endswith(b"\x06\x02") or b.endswith(b"\x06\x06")),
                 (work("YAPP.OUT"), ends(b"\x06\x03")),
                 (answer(answers, "UPDONE.YAP"), has(rb"\x06\x04.*C:\\yapp>$"))]
        for data, reply in steps:
            mark = peer.mark()
            peer.send(data)
            ok = peer.wait_for(reply, mark, quiet=QUIET)
            said.append(peer.since(mark))
            if not ok:
                print("answers:", repr(said))
                return fail("waiting for an answer", peer, mark)
        print("answers:", repr(said))
        peer.send(b"B\r")
        return 0
    finally:
        peer.close()


def main(argv):
    commands = {"register": (register, 5), "get": (get, 7), "put": (put, 5)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[argv[1]][0](*argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
