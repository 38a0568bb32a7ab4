#!/usr/bin/python3
"""A small HTTPS file server for the quick update tests, on 127.0.0.1 only.

    https_server.py <root> <cert.pem> <key.pem>

Prints the port it listens on, then serves GET requests from <root> (the query
is ignored; the request line and the user agent are appended to
<root>/requests.log). A file "<name>.drop" beside a served file makes the server
announce the whole length, send half the bytes and close the connection."""
import http.server
import os
import ssl
import sys

root, cert, key = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write("%s|%s\n" % (self.path, self.headers.get("User-Agent", "")))
        name = self.path.split("?", 1)[0].lstrip("/")
        path = os.path.normpath(os.path.join(root, name))
        if not path.startswith(os.path.abspath(root)) or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if os.path.exists(path + ".drop"):
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
