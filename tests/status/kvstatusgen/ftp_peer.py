#!/usr/bin/python3
# An FTP server on 127.0.0.1 for the publishing tests (pyftpdlib). One user
# with a home folder. With --drop-at N the connection is dropped in the middle
# of the N-th upload of the server's life: part of the file arrives, then the
# control connection closes without a reply.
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
args = parser.parse_args()

state = {"stores": 0}


class Handler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        state["stores"] += 1
        if args.drop_at and state["stores"] == args.drop_at:
            with open(file, "wb") as partial:
                partial.write(b"<!DOCTYPE html><html><head><title>cut off")
            print("DROPPED", os.path.basename(file), flush=True)
            self.close()
            return
        return super().ftp_STOR(file, mode)


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(("127.0.0.1", args.port), Handler)
print("READY", flush=True)
sys.stdout.flush()
server.serve_forever()
