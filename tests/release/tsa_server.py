#!/usr/bin/env python3
"""A loopback RFC 3161 timestamp authority for the signing test.

    tsa_server.py <folder>

The folder holds tsa.cnf, tsa-cert.pem and tsa-key.pem (made by the test).
Listens on 127.0.0.1 at a free port, which it writes to <folder>/port once it
accepts connections. A POSTed timestamp query is answered by `openssl ts
-reply`; every query is counted in <folder>/requests. A query to /refuse is
answered with HTTP 500, as a failing server would. Ends when it is killed, or
by itself after ten minutes.
"""

import http.server
import os
import subprocess
import sys
import tempfile
import threading

LIFETIME_S = 600


def main(argv):
    folder = os.path.abspath(argv[1])

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(length)
            with open(os.path.join(folder, "requests"), "a") as log:
                log.write(self.path + "\n")
            reply = b""
            if self.path != "/refuse":
                with tempfile.TemporaryDirectory(dir=folder) as work:
                    query_file = os.path.join(work, "query.tsq")
                    reply_file = os.path.join(work, "reply.tsr")
                    with open(query_file, "wb") as f:
                        f.write(query)
                    done = subprocess.run(
                        ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", query_file,
                         "-out", reply_file],
                        cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    if done.returncode == 0:
                        with open(reply_file, "rb") as f:
                            reply = f.read()
                    else:
                        sys.stderr.write(done.stderr.decode(errors="replace"))
            self.send_response(200 if reply else 500)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    stop = threading.Timer(LIFETIME_S, server.shutdown)
    stop.daemon = True
    stop.start()
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
