#!/usr/bin/python3
"""A scripted POP3 server on 127.0.0.1 for the fetcher's failure paths.

Usage: fakepop3.py MODE  -- prints the port, then serves until stdin closes.
Modes (all about message 2):
  ok           every command succeeds
  fail-once    the first RETR 2 is answered -ERR
  fail-always  every RETR 2 is answered -ERR
  drop         the first RETR 2 sends half the message, then closes the connection
  dupuidl      messages 1 and 2 share one unique id (ids made from the content)
  dupsize      messages 1 and 3 share one unique id and have the same size
  repeatuidl   UIDL lists message 2 twice, under two ids
  repeatlist   LIST lists message 2 twice
  longlines    message 2 holds a line just over 1 MiB, message 3 one of 10 MB
  endless      RETR 2 sends data without end (LIST announces a small size)
  drip         RETR 2 sends a line every 0.2 s without end
  stall        RETR 2 waits until the file named by FAKEPOP3_RELEASE exists
  stat0        the second session's STAT and UIDL say the mailbox is empty
  deleerr      every DELE is refused with "-ERR mailbox locked"
  nopipe       a RETR with further commands already waiting behind it closes
               the connection (a server that announces PIPELINING and breaks)
A mode may end in "+pipelining": CAPA then announces PIPELINING (otherwise
CAPA is refused). When FAKEPOP3_LOG names a file, the server appends
"pipelined" to it whenever a RETR arrives with the next command already
waiting behind it.
Deletions become final at QUIT only, as on a real server; the mailbox is
kept across connections.
"""
import os
import socket
import sys
import threading
import time

MODE = sys.argv[1]
PIPELINING = MODE.endswith("+pipelining")
if PIPELINING:
    MODE = MODE[: -len("+pipelining")]
LOG = os.environ.get("FAKEPOP3_LOG", "")
MAILBOX = {
    1: (b"uid-one", b"From: a@example.org\r\nTo: b@example.org\r\nSubject: one\r\n\r\nfirst\r\n"),
    2: (b"uid-two", b"From: a@example.org\r\nTo: b@example.org\r\nSubject: two\r\n\r\n" + b"x" * 5000 + b"\r\n"),
    3: (b"uid-three", b"From: a@example.org\r\nTo: b@example.org\r\nSubject: three\r\n\r\nthird\r\n"),
}
if MODE == "dupuidl":
    MAILBOX[2] = (b"uid-one", MAILBOX[2][1])
if MODE == "dupsize":
    MAILBOX[3] = (b"uid-one", MAILBOX[1][1].replace(b"Subject: one", b"Subject: eno"))
if MODE == "longlines":
    MAILBOX[2] = (b"uid-two", b"From: a@example.org\r\nSubject: two\r\n\r\n" + b"y" * (1024 * 1024 + 7) + b"\r\nend\r\n")
    MAILBOX[3] = (b"uid-three", b"From: a@example.org\r\nSubject: three\r\n\r\n" + b"z" * (10 * 1000 * 1000) + b"\r\n")
retr2 = 0
sessions = 0
lock = threading.Lock()


class Lines:
    """Lines from a socket, telling whether more has arrived behind them."""

    def __init__(self, conn):
        self.conn = conn
        self.buffer = b""

    def readline(self):
        while b"\n" not in self.buffer:
            data = self.conn.recv(65536)
            if not data:
                return b""
            self.buffer += data
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line + b"\n"

    def more_waiting(self):
        return bool(self.buffer)


def serve(conn):
    global retr2, sessions
    f = Lines(conn)
    conn.sendall(b"+OK fake ready\r\n")
    with lock:
        numbers = sorted(MAILBOX)
        sessions += 1
        session_number = sessions
    if MODE == "stat0" and session_number == 2:
        numbers = []
    session = {i + 1: n for i, n in enumerate(numbers)}
    deleted = set()
    while True:
        try:
            line = f.readline()
        except OSError:
            return
        if not line:
            return
        parts = line.strip().split()
        cmd = parts[0].upper() if parts else b""
        arg = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        if cmd == b"RETR" and LOG and f.more_waiting():
            with lock, open(LOG, "a") as log:
                log.write("pipelined\n")
        if cmd == b"RETR" and MODE == "nopipe" and f.more_waiting():
            conn.shutdown(socket.SHUT_RDWR)
            conn.close()
            return
        if cmd == b"CAPA" and PIPELINING:
            conn.sendall(b"+OK\r\nUIDL\r\nPIPELINING\r\n.\r\n")
        elif cmd in (b"USER", b"PASS", b"NOOP", b"RSET"):
            if cmd == b"RSET":
                deleted.clear()
            conn.sendall(b"+OK\r\n")
        elif cmd == b"STAT":
            size = sum(len(MAILBOX[n][1]) for n in session.values())
            conn.sendall(b"+OK %d %d\r\n" % (len(session), size))
        elif cmd == b"LIST":
            body = b"".join(b"%d %d\r\n" % (i, len(MAILBOX[n][1])) for i, n in session.items())
            if MODE == "repeatlist" and 2 in session:
                body += b"2 %d\r\n" % len(MAILBOX[session[2]][1])
            conn.sendall(b"+OK\r\n" + body + b".\r\n")
        elif cmd == b"UIDL":
            body = b"".join(b"%d %s\r\n" % (i, MAILBOX[n][0]) for i, n in session.items())
            if MODE == "repeatuidl" and 2 in session:
                body += b"2 uid-again\r\n"
            conn.sendall(b"+OK\r\n" + body + b".\r\n")
        elif cmd == b"RETR" and arg in session:
            n = session[arg]
            data = MAILBOX[n][1]
            if n == 2:
                with lock:
                    retr2 += 1
                    count = retr2
                if MODE == "fail-always" or (MODE == "fail-once" and count == 1):
                    conn.sendall(b"-ERR cannot read message\r\n")
                    continue
                if MODE == "drop" and count == 1:
                    conn.sendall(b"+OK\r\n" + data[: len(data) // 2])
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    return
                if MODE == "endless":
                    conn.sendall(b"+OK\r\n" + data)
                    try:
                        while True:
                            conn.sendall(b"x" * 65536 + b"\r\n")
                    except OSError:
                        return
                if MODE == "drip":
                    conn.sendall(b"+OK\r\n")
                    try:
                        while True:
                            conn.sendall(b"drip\r\n")
                            time.sleep(0.2)
                    except OSError:
                        return
                if MODE == "stall":
                    while not os.path.exists(os.environ["FAKEPOP3_RELEASE"]):
                        time.sleep(0.05)
            conn.sendall(b"+OK\r\n" + data + b".\r\n")
        elif cmd == b"DELE" and arg in session and MODE == "deleerr":
            conn.sendall(b"-ERR mailbox locked\r\n")
        elif cmd == b"DELE" and arg in session:
            deleted.add(session[arg])
            conn.sendall(b"+OK\r\n")
        elif cmd == b"QUIT":
            with lock:
                for n in deleted:
                    MAILBOX.pop(n, None)
            conn.sendall(b"+OK bye\r\n")
            conn.close()
            return
        else:
            conn.sendall(b"-ERR unknown\r\n")


def main():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(5)
    print(server.getsockname()[1], flush=True)

    def accept():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()  # the test closes stdin to stop the server
    with lock:
        sys.stderr.write("left %s\n" % sorted(MAILBOX))


if __name__ == "__main__":
    main()
