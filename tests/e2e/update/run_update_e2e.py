#!/usr/bin/env python3
"""Runs the end-to-end update test with the loopback update site around it.

    run_update_e2e.py <wine> <test.exe>
    (environment: TPT_UPDATE_SIGNING_KEY, the build's test key;
     TPT_UPDATE_SITE_PORT, the HTTPS port built into the loopback programs)

Serves an empty site folder with tests/fixtures/http/serve_update_site.py on
https://localhost:<port>/ (v.txt files published through it are signed with
the test key) and plain http://127.0.0.1:<port + 1>/ for the control requests,
and runs the test program inside it. The test program sees:

    TPT_E2E_SITE_ROOT   the site folder, as a Windows path (Z:\\...)
    TPT_E2E_HTTP_PORT   the plain HTTP port (GET /__publish?site=/<folder>&version=...)
    TPT_TEST_CA_DER     the site's throwaway CA (DER), as a Windows path

The ports are fixed, so a run waits (up to three minutes) while another build
tree's run still holds them. Everything is removed afterwards; the exit code
is the test program's.
"""

import os
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
HTTP_DIR = os.path.join(HERE, "..", "..", "fixtures", "http")
SERVE = os.path.join(HTTP_DIR, "serve_update_site.py")
sys.path.insert(0, HTTP_DIR)
import with_servers  # noqa: E402

PORT_WAIT_S = 180


def port_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def wait_for_ports(ports):
    deadline = time.monotonic() + PORT_WAIT_S
    while not all(port_free(p) for p in ports):
        if time.monotonic() > deadline:
            print("run_update_e2e.py: ports %s stay taken" % ports, file=sys.stderr)
            return False
        time.sleep(0.5)
    return True


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    key = os.environ["TPT_UPDATE_SIGNING_KEY"]
    port = int(os.environ.get("TPT_UPDATE_SITE_PORT", "48443"))
    http_port = port + 1
    if not wait_for_ports([port, http_port]):
        return 1
    with tempfile.TemporaryDirectory(prefix="tpt-e2e-site-") as work:
        root = os.path.join(work, "site")
        os.makedirs(root)
        ca = os.path.join(work, "ca.der")
        env = dict(os.environ)
        env.update({
            "TPT_E2E_SITE_ROOT": with_servers.windows_path(root),
            "TPT_E2E_HTTP_PORT": str(http_port),
            "TPT_TEST_CA_DER": with_servers.windows_path(ca),
            "PYTHONDONTWRITEBYTECODE": "1",
        })
        command = [sys.executable, SERVE, "--root", root, "--key", key, "--port", str(port),
                   "--http-port", str(http_port), "--ca-out", ca, "--"] + argv[1:]
        return subprocess.call(command, env=env)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
