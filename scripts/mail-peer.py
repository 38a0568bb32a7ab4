#!/usr/bin/env python3
"""The demo's mail server: POP3 and SMTP on 127.0.0.1 over one mailbox folder.

    scripts/mail-peer.py <folder> [--pop3-port 1110] [--smtp-port 1025]

<folder>/password holds the mailbox's password (first line; the demo server
folder's MailPeer/password, made by KvNewDatabase --demo-server). The messages
served by POP3 are the files of <folder>/mailbox; SMTP delivers every message
it accepts into the same folder, so what the help desk sends to its own
address comes back as new mail. Loopback only, no TLS: for the demo alone.
"""
import argparse
import asyncio
import os
import time


def read_password(folder):
    with open(os.path.join(folder, "password"), encoding="utf-8") as f:
        return f.readline().rstrip("\r\n")


class Mailbox:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mailbox")
        os.makedirs(self.folder, exist_ok=True)

    def names(self):
        return sorted(n for n in os.listdir(self.folder) if n.endswith(".eml"))

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def add(self, data):
        name = "%d-%d.eml" % (time.time_ns(), os.getpid())
        tmp = os.path.join(self.folder, name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.rename(tmp, os.path.join(self.folder, name))

    def delete(self, name):
        try:
            os.remove(os.path.join(self.folder, name))
        except FileNotFoundError:
            pass


async def pop3(reader, writer, box, password):
    def send(line):
        writer.write(line.encode() + b"\r\n")

    send("+OK demo POP3 server ready")
    user, logged_in, names, deleted = None, False, [], set()
    while True:
        raw = await reader.readline()
        if not raw:
            break
        parts = raw.decode("utf-8", "replace").rstrip("\r\n").split(" ")
        cmd, args = parts[0].upper(), parts[1:]
        if cmd == "QUIT":
            for n in deleted:
                box.delete(n)
            send("+OK bye")
            break
        if cmd == "CAPA":
            send("+OK capabilities")
            send("USER")
            send("UIDL")
            send(".")
        elif cmd == "NOOP":
            send("+OK")
        elif not logged_in:
            if cmd == "USER" and args:
                user = args[0]
                send("+OK")
            elif cmd == "PASS" and user is not None:
                if " ".join(args) == password:
                    logged_in, names = True, box.names()
                    send("+OK %d messages" % len(names))
                else:
                    send("-ERR invalid password")
            else:
                send("-ERR log in first")
        else:
            live = [(i + 1, n) for i, n in enumerate(names) if n not in deleted]

            def pick():
                try:
                    i = int(args[0])
                    n = names[i - 1]
                    return i, (None if n in deleted else n)
                except (IndexError, ValueError):
                    return None, None

            if cmd == "STAT":
                send("+OK %d %d" % (len(live), sum(len(box.read(n)) for _, n in live)))
            elif cmd in ("LIST", "UIDL"):
                value = (lambda n: str(len(box.read(n)))) if cmd == "LIST" else (lambda n: n)
                if args:
                    i, n = pick()
                    send("+OK %d %s" % (i, value(n)) if n else "-ERR no such message")
                else:
                    send("+OK")
                    for i, n in live:
                        send("%d %s" % (i, value(n)))
                    send(".")
            elif cmd == "RETR":
                _, n = pick()
                if not n:
                    send("-ERR no such message")
                else:
                    send("+OK")
                    for line in box.read(n).splitlines():
                        writer.write((b"." + line if line.startswith(b".") else line) + b"\r\n")
                    send(".")
            elif cmd == "DELE":
                _, n = pick()
                if n:
                    deleted.add(n)
                send("+OK" if n else "-ERR no such message")
            elif cmd == "RSET":
                deleted.clear()
                send("+OK")
            else:
                send("-ERR unknown command")
        await writer.drain()
    await writer.drain()
    writer.close()


async def smtp(reader, writer, box):
    def send(line):
        writer.write(line.encode() + b"\r\n")

    send("220 demo ESMTP ready")
    recipients, sender = [], None
    while True:
        raw = await reader.readline()
        if not raw:
            break
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        cmd = line[:4].upper()
        if cmd == "EHLO":
            send("250-demo")
            send("250 SIZE 20000000")
        elif cmd == "HELO":
            send("250 demo")
        elif cmd == "MAIL":
            sender, recipients = line[10:], []
            send("250 OK")
        elif cmd == "RCPT":
            recipients.append(line[8:])
            send("250 OK")
        elif cmd == "DATA":
            if sender is None or not recipients:
                send("503 MAIL and RCPT first")
            else:
                send("354 end with <CRLF>.<CRLF>")
                await writer.drain()
                lines = []
                while True:
                    data = await reader.readline()
                    if not data or data in (b".\r\n", b".\n"):
                        break
                    lines.append(data[1:] if data.startswith(b"..") else data)
                box.add(b"".join(lines))
                sender, recipients = None, []
                send("250 OK delivered")
        elif cmd == "RSET":
            sender, recipients = None, []
            send("250 OK")
        elif cmd == "NOOP":
            send("250 OK")
        elif cmd == "QUIT":
            send("221 bye")
            break
        else:
            send("502 not implemented")
        await writer.drain()
    await writer.drain()
    writer.close()


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--pop3-port", type=int, default=1110)
    parser.add_argument("--smtp-port", type=int, default=1025)
    options = parser.parse_args()
    password = read_password(options.folder)
    box = Mailbox(options.folder)
    pop = await asyncio.start_server(lambda r, w: pop3(r, w, box, password), "127.0.0.1", options.pop3_port)
    out = await asyncio.start_server(lambda r, w: smtp(r, w, box), "127.0.0.1", options.smtp_port)
    print("POP3 on 127.0.0.1:%d, SMTP on 127.0.0.1:%d, mailbox %s" % (options.pop3_port, options.smtp_port, box.folder),
          flush=True)
    async with pop, out:
        await asyncio.gather(pop.serve_forever(), out.serve_forever())


if __name__ == "__main__":
    asyncio.run(main())
