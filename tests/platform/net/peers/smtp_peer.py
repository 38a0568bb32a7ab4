#!/usr/bin/python3
"""SMTP server for tests, run by the SmtpPeer fixture.

Listens on 127.0.0.1 on a port of the system's choice and prints "READY <port>"
once it accepts connections. Every accepted message is written to the output
folder as msg-NNNN.json (envelope, options, login and the data in base64),
written under a temporary name and renamed. It can refuse given recipients,
refuse messages holding a given text, require AUTH, offer STARTTLS and hold
back its answer to DATA. It ends on SIGTERM, when its standard input closes
(the test process went away) or after --lifetime seconds.
"""
import argparse
import asyncio
import base64
import json
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--refuse-rcpt", action="append", default=[])
    p.add_argument("--refuse-data", default="")
    p.add_argument("--auth", default="", help="user:password that AUTH must give")
    p.add_argument("--auth-without-tls", action="store_true")
    p.add_argument("--no-auth-plain", action="store_true", help="offer AUTH LOGIN only")
    p.add_argument("--tls-cert", default="")
    p.add_argument("--tls-key", default="")
    p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte instead of STARTTLS")
    p.add_argument("--stall-data", type=float, default=0.0)
    p.add_argument("--lifetime", type=float, default=300.0)
    return p.parse_args()


class Recorder:
    def __init__(self, args):
        self.args = args
        self.refused = {a.lower() for a in args.refuse_rcpt}
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected: test peer" % address
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.stall_data > 0:
            await asyncio.sleep(self.args.stall_data)
        data = envelope.original_content or envelope.content or b""
        if self.args.refuse_data and self.args.refuse_data.encode() in data:
            return "554 5.6.0 Message refused: test peer"
        self.count += 1
        auth = getattr(session, "auth_data", None)
        login = auth.login if isinstance(auth, LoginPassword) else b""
        record = {
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_login": login.decode("utf-8", "replace") if isinstance(login, bytes) else (login or ""),
            "tls": session.ssl is not None or self.args.implicit_tls,
            "data": base64.b64encode(data).decode("ascii"),
        }
        path = os.path.join(self.args.out, "msg-%04d.json" % self.count)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 2.0.0 Ok: queued as %d" % self.count


def main():
    args = parse_args()
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Recorder(args)

    tls = None
    if args.tls_cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.tls_cert, args.tls_key)

    authenticator = None
    if args.auth:
        user, _, password = args.auth.partition(":")

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login == user.encode() and auth_data.password == password.encode())
            return AuthResult(success=ok, handled=False, auth_data=auth_data)

    def factory():
        return SMTP(handler, hostname="peer.test", tls_context=None if args.implicit_tls else tls,
                    require_starttls=False,
                    authenticator=authenticator, auth_required=bool(args.auth),
                    auth_exclude_mechanism=["PLAIN"] if args.no_auth_plain else None,
                    auth_require_tls=not args.auth_without_tls, timeout=60)

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=tls if args.implicit_tls else None))
    port = server.sockets[0].getsockname()[1]
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(args.lifetime, loop.stop)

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
