#!/usr/bin/env bash
# Gives a Windows program an Authenticode signature (SHA-256) with osslsigncode,
# so that SmartScreen and virus scanners see who published it.
#
#   sign-program.sh --cert CERT.pem --key KEY.pem --in FILE.exe [--out SIGNED.exe]
#                   [--timestamp-url URL]
#
# CERT is the code-signing certificate (PEM, with its chain after it when it
# has one), KEY its private key (PEM, not encrypted). Without --out the file
# is signed in place. A signature the file already has is replaced. The
# result is verified against the certificate before it is kept.
# With --timestamp-url the signature is countersigned by that RFC 3161
# timestamp server, so it stays valid after the certificate expires; a server
# that cannot be reached or gives no timestamp fails the signing.
set -euo pipefail

die() { echo "sign-program.sh: $*" >&2; exit 1; }

cert="" key="" in="" out="" timestamp_url=""
while [ $# -gt 0 ]; do
    case "$1" in
        --cert) cert=$2; shift 2 ;;
        --key) key=$2; shift 2 ;;
        --in) in=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --timestamp-url) timestamp_url=$2; shift 2 ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        *) die "unknown argument $1 (see --help)" ;;
    esac
done
[ -n "$cert" ] && [ -n "$key" ] && [ -n "$in" ] || die "needs --cert, --key and --in"
[ -f "$cert" ] || die "no certificate file $cert"
[ -f "$key" ] || die "no key file $key"
[ -f "$in" ] || die "no program file $in"
[ "$(head -c 2 "$in")" = "MZ" ] || die "$in is not a Windows executable"
command -v osslsigncode >/dev/null || die "osslsigncode is not installed (scripts/install-deps.sh)"
[ -n "$out" ] || out=$in

tmp="$out.signing"
trust="$out.trust.pem"
rm -f "$tmp" "$trust"
trap 'rm -f "$tmp" "$trust"' EXIT
timestamp=()
[ -z "$timestamp_url" ] || timestamp=(-ts "$timestamp_url")
if ! osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Tamber PPT tool" \
    "${timestamp[@]}" -in "$in" -out "$tmp" >/dev/null; then
    [ -z "$timestamp_url" ] ||
        die "osslsigncode could not sign $in with a timestamp from $timestamp_url" \
            "(can the timestamp server be reached?)"
    die "osslsigncode could not sign $in"
fi
# The signature must hold: trusted are the certificate file itself (a
# throwaway or in-house certificate) and this machine's root certificates (a
# purchased one, whose file holds only the certificate and its chain).
cat "$cert" > "$trust"
[ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >> "$trust"
verified=$(osslsigncode verify -in "$tmp" -CAfile "$trust" 2>&1) ||
    die "the signature of $in does not verify with $cert"
# Whether the timestamp server is trusted is the verifier's matter (Windows
# checks it against its roots); here the countersignature must be there.
if [ -n "$timestamp_url" ] && ! grep -q "Timestamp time:" <<<"$verified"; then
    die "the signature of $in carries no timestamp from $timestamp_url"
fi
mv -f "$tmp" "$out"
rm -f "$trust"
trap - EXIT
