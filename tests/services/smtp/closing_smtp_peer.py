#!/usr/bin/python3
"""SMTP server for tests that ends each session after a number of messages.

Like many real servers with a limit of messages per connection, it answers
the first command after --per-session accepted messages with "421" and closes
the connection. Listens on 127.0.0.1 on a port of the system's choice, prints
"READY <port>", writes each accepted message to --out as msg-NNNN.eml with a
first line "SESSION <n>", and ends on SIGTERM, when its standard input closes
or after --lifetime seconds.
"""
import argparse
import asyncio
import os
import signal
import sys


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--per-session", type=int, default=2)
    p.add_argument("--lifetime", type=float, default=120.0)
    return p.parse_args()


ARGS = parse_args()
STATE = {"messages": 0, "sessions": 0}


async def session(reader, writer):
    STATE["sessions"] += 1
    number = STATE["sessions"]
    accepted = 0

    async def send(line):
        writer.write((line + "\r\n").encode())
        await writer.drain()

    await send("220 closing.test ESMTP")
    try:
        while True:
            raw = await reader.readline()
            if not raw:
                break
            command = raw.decode("utf-8", "replace").strip()
            verb = command.split(" ", 1)[0].split(":", 1)[0].upper()
            if accepted >= ARGS.per_session and verb not in ("QUIT",):
                await send("421 4.7.0 closing.test Too many messages in one session")
                break
            if verb in ("EHLO", "HELO"):
                await send("250 closing.test")
            elif verb in ("RSET", "MAIL", "RCPT", "NOOP"):
                await send("250 OK")
            elif verb == "DATA":
                await send("354 End data with <CR><LF>.<CR><LF>")
                data = b""
                while True:
                    line = await reader.readline()
                    if not line:
                        return
                    if line == b".\r\n":
                        break
                    data += line
                STATE["messages"] += 1
                accepted += 1
                path = os.path.join(ARGS.out, "msg-%04d.eml" % STATE["messages"])
                with open(path + ".tmp", "wb") as f:
                    f.write(b"SESSION %d\r\n" % number + data)
                os.rename(path + ".tmp", path)
                await send("250 OK queued")
            elif verb == "QUIT":
                await send("221 Bye")
                break
            else:
                await send("502 5.5.2 Not implemented")
    finally:
        writer.close()


def main():
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(asyncio.start_server(session, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(ARGS.lifetime, loop.stop)

    def stdin_closed():
        if not sys.stdin.buffer.read1(1024):
            loop.stop()
    loop.add_reader(sys.stdin.fileno(), stdin_closed)
    print("READY %d" % port, flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
