#!/usr/bin/env bash
# Signing on the build machine: a throwaway code-signing certificate signs the
# built programs through publish-update.sh and through the release zip's
# packing step; osslsigncode verifies them, and the published v.txt describes
# the signed file (digest and size), not the unsigned one.
#
#   signing_test.sh <source dir> <TamberPptTool.exe> <Update.exe> <scratch dir>
set -euo pipefail

src=$1 tool=$2 updater=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
check() {  # check <description> <command...>
    local what=$1; shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
sha() { openssl dgst -sha256 -r "$1" | cut -c1-64; }
verifies() { osslsigncode verify -in "$1" -CAfile cert.pem >/dev/null 2>&1; }
record() { sed -n "s/^$1 //p" "$2"; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout sign-key.pem -out cert.pem -days 2 \
    -subj "/CN=Tamber PPT tool test signing" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-key.pem -out other-cert.pem -days 2 \
    -subj "/CN=Someone else" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
"$src/scripts/publish-update.sh" --new-key update-key.pem >/dev/null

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

# A key that is not the certificate's signs nothing and publishes nothing.
check "a key of another certificate is refused" bash -c "! '$src/scripts/publish-update.sh' \
    --key update-key.pem --version 1.4.4 --program '$tool' --out refused \
    --sign-cert cert.pem --sign-key other-key.pem >/dev/null 2>&1"
check "and nothing was published" test ! -e refused/v.txt -a ! -e refused/TamberPptTool.exe
check "a certificate without its key is refused" bash -c "! '$src/scripts/publish-update.sh' \
    --key update-key.pem --version 1.4.4 --program '$tool' --out refused \
    --sign-cert cert.pem >/dev/null 2>&1"

# The release zip, packed as the package_zip target packs it.
pack() {  # pack <folder> [cert key]
    cmake -DTOOL="$tool" -DUPDATER="$updater" -DVERSION=1.4.2 -DDIR="$PWD/$1/package" \
        -DZIP="$PWD/$1/release.zip" -DSIGN_CERT="${2:-}" -DSIGN_KEY="${3:-}" \
        -DSIGN_SCRIPT="$src/scripts/sign-program.sh" \
        -DVERSION_SCRIPT="$src/updater/WriteVersionFile.cmake" \
        -P "$src/cmake/PackageZip.cmake" >/dev/null
    mkdir -p "$1/unzipped"
    (cd "$1/unzipped" && cmake -E tar xf ../release.zip)
}
pack signed-zip cert.pem sign-key.pem
for program in TamberPptTool.exe Update.exe; do
    check "the zip's $program verifies" verifies "signed-zip/unzipped/$program"
done
check "the zip's v.txt holds the version" test "$(cat signed-zip/unzipped/v.txt)" = "1.4.2"
pack plain-zip
check "without a certificate the zip's programs are the built ones" \
    test "$(sha plain-zip/unzipped/TamberPptTool.exe)" = "$unsigned_digest"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all signing checks passed"
