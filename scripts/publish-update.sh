#!/usr/bin/env bash
# Prepares a release for the update site: the site's v.txt with the version,
# the SHA-256 and size of the program file and an ECDSA P-256 signature over
# them, made with the publisher's private key (which never goes into the
# repository).
#
#   publish-update.sh --key KEY.pem --version 1.4.2 --program TamberPptTool.exe [--out DIR]
#                     [--sign-cert CERT.pem --sign-key SIGNKEY.pem [--timestamp-url URL]]
#       writes DIR/v.txt and copies the program to DIR/TamberPptTool.exe
#       (DIR defaults to the program's folder; then only v.txt is written).
#       With --sign-cert and --sign-key (PEM, as osslsigncode takes them) the
#       copy in DIR gets an Authenticode signature first (in the program's own
#       folder the program itself is signed), and v.txt records the digest and
#       size of the signed file. --timestamp-url has the signature
#       countersigned by that RFC 3161 timestamp server, so that it outlives
#       the certificate. Upload both files of DIR to the folder UpdateBaseUrl
#       points at.
#   publish-update.sh --public-key KEY.pem
#       prints the key's public half as the build setting UpdatePublicKey
#       (128 hex digits, X then Y).
#   publish-update.sh --new-key KEY.pem
#       creates a new private key (refuses to overwrite one).
set -euo pipefail

die() { echo "publish-update.sh: $*" >&2; exit 1; }

public_key_hex() {
    # The DER public key ends with the uncompressed point 04 || X || Y.
    openssl ec -in "$1" -pubout -outform DER 2>/dev/null | tail -c 64 | od -An -v -tx1 | tr -d ' \n'
}

check_key() {
    [ -f "$1" ] || die "no key file $1"
    openssl ec -in "$1" -noout -text 2>/dev/null | grep -q 'prime256v1' ||
        die "$1 is not an EC P-256 (prime256v1) private key"
}

# Left-pads a hex integer to 64 digits (32 bytes).
pad32() {
    local v
    v=$(printf '%s' "$1" | tr 'A-F' 'a-f' | sed 's/^0*//')
    [ ${#v} -le 64 ] || die "signature integer too long"
    printf '%064s' "$v" | tr ' ' '0'
}

key="" version="" program="" out="" mode=publish sign_cert="" sign_key="" timestamp_url=""
while [ $# -gt 0 ]; do
    case "$1" in
        --key) key=$2; shift 2 ;;
        --version) version=$2; shift 2 ;;
        --program) program=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --public-key) mode=public; key=$2; shift 2 ;;
        --new-key) mode=new; key=$2; shift 2 ;;
        --sign-cert) sign_cert=$2; shift 2 ;;
        --sign-key) sign_key=$2; shift 2 ;;
        --timestamp-url) timestamp_url=$2; shift 2 ;;
        -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
        *) die "unknown argument $1 (see --help)" ;;
    esac
done

case "$mode" in
    new)
        [ -n "$key" ] || die "--new-key needs a file name"
        [ ! -e "$key" ] || die "$key exists; not overwritten"
        (umask 077 && openssl ecparam -name prime256v1 -genkey -noout -out "$key")
        echo "UpdatePublicKey=$(public_key_hex "$key")"
        exit 0 ;;
    public)
        check_key "$key"
        public_key_hex "$key"; echo
        exit 0 ;;
esac

[ -n "$key" ] && [ -n "$version" ] && [ -n "$program" ] || die "needs --key, --version and --program"
check_key "$key"
[ -f "$program" ] || die "no program file $program"
[[ "$version" =~ ^[vV]?[0-9]+(\.[0-9]+){0,3}$ ]] || die "version must look like 1.4.2: $version"
[ "$(head -c 2 "$program")" = "MZ" ] || die "$program is not a Windows executable"
[ -n "$out" ] || out=$(dirname "$program")
if { [ -n "$sign_cert" ] && [ -z "$sign_key" ]; } || { [ -z "$sign_cert" ] && [ -n "$sign_key" ]; }; then
    die "--sign-cert and --sign-key go together"
fi
[ -z "$timestamp_url" ] || [ -n "$sign_cert" ] || die "--timestamp-url needs --sign-cert and --sign-key"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file the site will serve: signed first, so that v.txt describes it.
published=$program
if [ -n "$sign_cert" ]; then
    timestamp=()
    [ -z "$timestamp_url" ] || timestamp=(--timestamp-url "$timestamp_url")
    "$(dirname "$0")/sign-program.sh" --cert "$sign_cert" --key "$sign_key" \
        "${timestamp[@]}" --in "$program" --out "$work/TamberPptTool.exe"
    published=$work/TamberPptTool.exe
fi

size=$(wc -c < "$published" | tr -d ' ')
digest=$(openssl dgst -sha256 -r "$published" | cut -c1-64 | tr 'A-F' 'a-f')
# The exact bytes the updater rebuilds and verifies.
printf 'TamberPptTool-update-v1\nversion=%s\nsha256=%s\nsize=%s\n' "$version" "$digest" "$size" > "$work/message"
openssl dgst -sha256 -sign "$key" -out "$work/sig.der" "$work/message"
mapfile -t ints < <(openssl asn1parse -inform DER -in "$work/sig.der" | sed -n 's/.*prim: INTEGER *://p')
[ ${#ints[@]} -eq 2 ] || die "unexpected signature encoding"
sig="$(pad32 "${ints[0]}")$(pad32 "${ints[1]}")"
# Self-check with the public half before anything is written.
openssl ec -in "$key" -pubout -out "$work/pub.pem" 2>/dev/null
openssl dgst -sha256 -verify "$work/pub.pem" -signature "$work/sig.der" "$work/message" >/dev/null ||
    die "signature does not verify"

if [ "$published" != "$program" ] ||
   [ "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" != "$(cd "$out" && pwd)/TamberPptTool.exe" ]; then
    cp "$published" "$out/TamberPptTool.exe.tmp" && mv -f "$out/TamberPptTool.exe.tmp" "$out/TamberPptTool.exe"
fi
printf '%s\nsha256 %s\nsize %s\nsig %s\n' "$version" "$digest" "$size" "$sig" > "$out/v.txt.tmp"
mv -f "$out/v.txt.tmp" "$out/v.txt"
echo "wrote $out/v.txt for version $version ($size bytes)"
