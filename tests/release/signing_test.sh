#!/usr/bin/env bash
# Signing on the build machine: a throwaway code-signing certificate signs the
# built programs through publish-update.sh and through the release zip's
# packing step; osslsigncode verifies them, and the published v.txt describes
# the signed file (digest and size), not the unsigned one. A loopback RFC 3161
# timestamp authority (openssl ts behind tsa_server.py, with a throwaway
# timestamping certificate) countersigns them when asked; one that cannot be
# reached, or refuses, fails the signing and changes nothing.
#
#   signing_test.sh <source dir> <TamberPptTool.exe> <Update.exe> <scratch dir>
set -euo pipefail

src=$1 tool=$2 updater=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
tsa_pid=""
trap '[ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
check() {  # check <description> <command...>
    local what=$1; shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
sha() { openssl dgst -sha256 -r "$1" | cut -c1-64; }
verifies() { osslsigncode verify -in "$1" -CAfile cert.pem >/dev/null 2>&1; }
record() { sed -n "s/^$1 //p" "$2"; }
# The countersignature is there and verifies with the timestamp authority's
# certificate (by default the test authority's).
timestamped() {
    osslsigncode verify -in "$1" -CAfile cert.pem -TSA-CAfile "${2:-tsa/tsa-cert.pem}" 2>&1 |
        grep -q "^Timestamp Server Signature verification: ok"
}
requests() { if [ -f tsa/requests ]; then wc -l < tsa/requests | tr -d ' '; else echo 0; fi; }
fails() { if "$@" >/dev/null 2>&1; then return 1; fi; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout sign-key.pem -out cert.pem -days 2 \
    -subj "/CN=Tamber PPT tool test signing" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-key.pem -out other-cert.pem -days 2 \
    -subj "/CN=Someone else" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
"$src/scripts/publish-update.sh" --new-key update-key.pem >/dev/null

# The timestamp authority, on a free loopback port.
mkdir tsa
openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa/tsa-key.pem -out tsa/tsa-cert.pem -days 2 \
    -subj "/CN=Tamber PPT tool test timestamps" \
    -addext "extendedKeyUsage=critical,timeStamping" 2>/dev/null
echo 01 > tsa/serial
cat > tsa/tsa.cnf <<'CNF'
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = ./serial
signer_cert = ./tsa-cert.pem
signer_key = ./tsa-key.pem
certs = ./tsa-cert.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ess_cert_id_alg = sha256
CNF
python3 "$src/tests/release/tsa_server.py" tsa 2> tsa/errors &
tsa_pid=$!
deadline=$((SECONDS + 30))
until [ -s tsa/port ]; do
    [ $SECONDS -lt $deadline ] || { echo "the timestamp authority did not start"; cat tsa/errors; exit 1; }
    sleep 0.1
done
tsa_url="http://127.0.0.1:$(cat tsa/port)/"
# A loopback port nothing listens on.
closed_url="http://127.0.0.1:$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')/"

unsigned_digest=$(sha "$tool")
unsigned_size=$(wc -c < "$tool" | tr -d ' ')
check "the built program carries no signature" bash -c "! osslsigncode verify -in '$tool' >/dev/null 2>&1"

# Into a site folder: the copy there is signed, the build's file is left alone.
"$src/scripts/publish-update.sh" --key update-key.pem --version 1.4.2 --program "$tool" \
    --out site --sign-cert cert.pem --sign-key sign-key.pem >/dev/null
check "the site's program verifies with the certificate" verifies site/TamberPptTool.exe
check "v.txt records the signed file's digest" \
    test "$(record sha256 site/v.txt)" = "$(sha site/TamberPptTool.exe)"
check "v.txt records the signed file's size" \
    test "$(record size site/v.txt)" = "$(wc -c < site/TamberPptTool.exe | tr -d ' ')"
check "the signed file differs from the unsigned one" \
    test "$(sha site/TamberPptTool.exe)" != "$unsigned_digest"
check "the build's program is unchanged" test "$(sha "$tool")" = "$unsigned_digest"
check "the build's program is still unsigned" test "$(wc -c < "$tool" | tr -d ' ')" = "$unsigned_size"

# In the program's own folder: the program itself is signed and described.
mkdir inplace
cp "$tool" inplace/TamberPptTool.exe
"$src/scripts/publish-update.sh" --key update-key.pem --version 1.4.3 \
    --program inplace/TamberPptTool.exe --sign-cert cert.pem --sign-key sign-key.pem >/dev/null
check "signed in its own folder, the program verifies" verifies inplace/TamberPptTool.exe
check "and v.txt describes it" \
    test "$(record sha256 inplace/v.txt)" = "$(sha inplace/TamberPptTool.exe)"

# Timestamped: the countersignature is there and verifies with the authority's
# certificate, and with no other.
check "a signature without --timestamp-url has no timestamp" fails timestamped site/TamberPptTool.exe
cp "$tool" stamped.exe
before=$(requests)
"$src/scripts/sign-program.sh" --cert cert.pem --key sign-key.pem --in stamped.exe \
    --timestamp-url "$tsa_url"
check "a timestamped program verifies" verifies stamped.exe
check "its timestamp verifies with the authority's certificate" timestamped stamped.exe
check "the timestamp authority was asked" test "$(requests)" -gt "$before"
check "the timestamp does not verify with another certificate" fails timestamped stamped.exe cert.pem
"$src/scripts/publish-update.sh" --key update-key.pem --version 1.4.2 --program "$tool" \
    --out stamped-site --sign-cert cert.pem --sign-key sign-key.pem \
    --timestamp-url "$tsa_url" >/dev/null
check "the published program is timestamped" timestamped stamped-site/TamberPptTool.exe
check "and v.txt records the timestamped file's digest" \
    test "$(record sha256 stamped-site/v.txt)" = "$(sha stamped-site/TamberPptTool.exe)"

# A timestamp authority that cannot be reached, or refuses, fails the signing:
# the program stays as it was and nothing is published.
for url in "$closed_url" "${tsa_url}refuse"; do
    cp "$tool" unstamped.exe
    check "signing with $url fails" fails "$src/scripts/sign-program.sh" --cert cert.pem \
        --key sign-key.pem --in unstamped.exe --timestamp-url "$url"
    check "and says the timestamp failed" bash -c "'$src/scripts/sign-program.sh' --cert cert.pem \
        --key sign-key.pem --in unstamped.exe --timestamp-url '$url' 2>&1 |
        grep -q 'with a timestamp from $url'"
    check "and leaves the program unsigned" test "$(sha unstamped.exe)" = "$unsigned_digest"
    check "and leaves no temporary files" test "$(ls unstamped.exe*)" = "unstamped.exe"
    check "publishing with $url fails" fails "$src/scripts/publish-update.sh" --key update-key.pem \
        --version 1.4.4 --program "$tool" --out unstamped-site --sign-cert cert.pem \
        --sign-key sign-key.pem --timestamp-url "$url"
    check "and publishes nothing" test ! -e unstamped-site/v.txt -a ! -e unstamped-site/TamberPptTool.exe
done
check "a timestamp without a certificate is refused" fails "$src/scripts/publish-update.sh" \
    --key update-key.pem --version 1.4.4 --program "$tool" --out refused --timestamp-url "$tsa_url"

# A key that is not the certificate's signs nothing and publishes nothing.
check "a key of another certificate is refused" bash -c "! '$src/scripts/publish-update.sh' \
    --key update-key.pem --version 1.4.4 --program '$tool' --out refused \
    --sign-cert cert.pem --sign-key other-key.pem >/dev/null 2>&1"
check "and nothing was published" test ! -e refused/v.txt -a ! -e refused/TamberPptTool.exe
check "a certificate without its key is refused" bash -c "! '$src/scripts/publish-update.sh' \
    --key update-key.pem --version 1.4.4 --program '$tool' --out refused \
    --sign-cert cert.pem >/dev/null 2>&1"

# The release zip, packed as the package_zip target packs it.
pack() {  # pack <folder> [cert key [timestamp url]]
    cmake -DTOOL="$tool" -DUPDATER="$updater" -DVERSION=1.4.2 -DDIR="$PWD/$1/package" \
        -DZIP="$PWD/$1/release.zip" -DSIGN_CERT="${2:-}" -DSIGN_KEY="${3:-}" \
        -DSIGN_TIMESTAMP_URL="${4:-}" -DSIGN_SCRIPT="$src/scripts/sign-program.sh" \
        -DVERSION_SCRIPT="$src/updater/WriteVersionFile.cmake" \
        -P "$src/cmake/PackageZip.cmake" >/dev/null || return 1
    mkdir -p "$1/unzipped"
    (cd "$1/unzipped" && cmake -E tar xf ../release.zip)
}
pack signed-zip cert.pem sign-key.pem
for program in TamberPptTool.exe Update.exe; do
    check "the zip's $program verifies" verifies "signed-zip/unzipped/$program"
done
check "the zip's v.txt holds the version" test "$(cat signed-zip/unzipped/v.txt)" = "1.4.2"
pack plain-zip
check "without a timestamp server the zip's programs have no timestamp" \
    fails timestamped signed-zip/unzipped/Update.exe
pack stamped-zip cert.pem sign-key.pem "$tsa_url"
for program in TamberPptTool.exe Update.exe; do
    check "with SignTimestampUrl the zip's $program is timestamped" \
        timestamped "stamped-zip/unzipped/$program"
done
check "a zip whose timestamp server cannot be reached is not made" \
    fails pack unreachable-zip cert.pem sign-key.pem "$closed_url"
check "and no zip is left" test ! -e unreachable-zip/release.zip
check "a timestamp server without a certificate is refused" \
    fails pack no-cert-zip "" "" "$tsa_url"
check "without a certificate the zip's programs are the built ones" \
    test "$(sha plain-zip/unzipped/TamberPptTool.exe)" = "$unsigned_digest"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all signing checks passed"
