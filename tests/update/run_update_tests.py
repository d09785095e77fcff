#!/usr/bin/env python3
"""Runs the updater tests with a loopback update site around them.

    run_update_tests.py <wine> <test.exe>
    (environment: TPT_UPDATE_SIGNING_KEY, the build's test key; TPT_PUBLISH_SCRIPT)

Makes two throwaway P-256 key pairs with openssl and a signed sample v.txt
for the signature tests, then starts the loopback HTTP/HTTPS servers of
tests/fixtures/http (their environment is described in with_servers.py) with
the update-site additions, publishing with the build's test key. Extra
environment for the test program:

    TPT_UPDATE_VECTOR_DIR   folder (Windows path) with sample.exe, v.txt signed by key A
    TPT_UPDATE_KEY_A        public key A as 128 hex digits
    TPT_UPDATE_KEY_B        public key B (signed nothing)
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "http"))
import update_site  # noqa: E402
import with_servers  # noqa: E402


def main(argv):
    build_key = os.environ["TPT_UPDATE_SIGNING_KEY"]
    publish = os.environ["TPT_PUBLISH_SCRIPT"]
    command = argv[1:]
    update_site.install(build_key, publish)
    with tempfile.TemporaryDirectory(prefix="tpt-update-") as work:
        keys = {}
        for name in ("a", "b"):
            pem = os.path.join(work, name + ".pem")
            subprocess.run(["bash", publish, "--new-key", pem], check=True, stdout=subprocess.DEVNULL)
            keys[name] = subprocess.run(["bash", publish, "--public-key", pem], check=True,
                                        stdout=subprocess.PIPE, text=True).stdout.strip()
        vectors = os.path.join(work, "vectors")
        os.makedirs(vectors)
        sample = os.path.join(vectors, "sample.exe")
        with open(sample, "wb") as f:
            f.write(b"MZ" + bytes(range(256)) * 40)
        subprocess.run(["bash", publish, "--key", os.path.join(work, "a.pem"), "--version", "1.4.2",
                        "--program", sample], check=True, stdout=subprocess.DEVNULL)
        os.environ["TPT_UPDATE_VECTOR_DIR"] = with_servers.windows_path(vectors)
        os.environ["TPT_UPDATE_KEY_A"] = keys["a"]
        os.environ["TPT_UPDATE_KEY_B"] = keys["b"]
        return with_servers.main(["with_servers.py"] + command)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
