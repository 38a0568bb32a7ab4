#!/usr/bin/python3
# An FTP server on 127.0.0.1 for the publishing tests (pyftpdlib). One user
# with a home folder. With --drop-at N the connection is dropped in the middle
# of the N-th upload of the server's life: part of the file arrives, then the
# control connection closes without a reply. With --drop-name NAME the same
# happens to the first upload of that file. --refuse-delete NAME answers 550
# to every DELE of that file (it stays). --endless NAME sends that file
# without end when it is fetched, as a broken or hostile server might.
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--home", required=True)
parser.add_argument("--user", default="publisher")
parser.add_argument("--password", required=True)
parser.add_argument("--drop-at", type=int, default=0)
parser.add_argument("--drop-name", default="")
parser.add_argument("--refuse-delete", action="append", default=[])
parser.add_argument("--endless", default="")
args = parser.parse_args()

state = {"stores": 0, "dropped_name": False}


class EndlessProducer:
    def more(self):
        return b"\x00\x10\x00\x00" * 16384


class Handler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        state["stores"] += 1
        by_name = args.drop_name and os.path.basename(file) == args.drop_name and not state["dropped_name"]
        if by_name:
            state["dropped_name"] = True
        if by_name or (args.drop_at and state["stores"] == args.drop_at):
            with open(file, "wb") as partial:
                partial.write(b"<!DOCTYPE html><html><head><title>cut off")
            print("DROPPED", os.path.basename(file), flush=True)
            self.close()
            return
        return super().ftp_STOR(file, mode)

    def ftp_DELE(self, path):
        print("DELE", path, flush=True)
        if os.path.basename(path) in args.refuse_delete:
            self.respond("550 Permission denied.")
            return None
        return super().ftp_DELE(path)

    def ftp_SIZE(self, path):
        if args.endless and os.path.basename(path) == args.endless:
            self.respond("502 Command not implemented.")
            return None
        return super().ftp_SIZE(path)

    def ftp_RETR(self, file):
        if args.endless and os.path.basename(file) == args.endless:
            print("ENDLESS", os.path.basename(file), flush=True)
            self.push_dtp_data(EndlessProducer(), isproducer=True, file=None, cmd="RETR")
            return file
        return super().ftp_RETR(file)


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(("127.0.0.1", args.port), Handler)
print("READY", flush=True)
sys.stdout.flush()
server.serve_forever()
