#!/bin/sh
# The certificates of the update check's TLS tests, made anew in <folder>:
#   ca.pem                 the test CA, the one the tests pin
#   valid.pem              127.0.0.1 and localhost, from the test CA
#   wrong-name.pem         another host name only, from the test CA
#   expired.pem            127.0.0.1, from the test CA, valid for a day in 2020
#   self-signed.pem        127.0.0.1, its own issuer
#   foreign-ca.pem         a CA the tests never pin
#   foreign.pem            127.0.0.1, from the foreign CA
#   impostor-ca.pem        a CA of another key under the test CA's name
#   impostor.pem           127.0.0.1, from the impostor CA
#   ca-renewed.pem         the test CA issued anew under its own key
#   valid-extra.pem        valid.pem's certificate followed by an unrelated
#                          one (the foreign CA), its key valid.key
#   intermediate-ca.pem    a CA from the test CA
#   chained.pem            127.0.0.1, from the intermediate CA, sent with it
#                          and without the test CA
#   valid-extra-root.pem, chained-root.pem
#                          the same with the test CA sent last, for Wine's
#                          Schannel, which finds it nowhere else
#   system-roots/          a folder to stand for /etc/ssl/certs, whose
#                          bundle ca-certificates.crt holds the impostor CA
# each with its key beside it (.key). A server's file holds its chain, the
# CA's certificate after its own, as the server sends it: Wine's Schannel
# cannot read the CA list Qt hands it and finds the issuer only there.
# Never trusted anywhere but in a test.
# Usage: make_certificates.sh <folder>
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# openssl writes progress to stderr; only failures matter.
quiet() { "$@" 2>openssl.log || { cat openssl.log >&2; exit 1; }; }

make_ca() { # name, common name
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 7300 -sha256 \
    -subj "/O=Quellvantor Tests/CN=$2" -addext "basicConstraints=critical,CA:true" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
}
server_extensions() { # subject alternative names
  printf 'basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature,keyEncipherment\n'
  printf 'extendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$1"
}
request() { # name, common name
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/O=Quellvantor Tests/CN=$2"
}
sign() { # name, CA, names, days
  server_extensions "$3" >"$1.ext"
  quiet openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" \
    -days "$4" -sha256 -extfile "$1.ext" -out "$1.pem"
  cat "$2.pem" >>"$1.pem"
}

make_ca ca "Quellvantor Test CA"
make_ca foreign-ca "Foreign Test CA"
make_ca impostor-ca "Quellvantor Test CA"
ca_extensions() { printf 'basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign\n'; }
quiet openssl req -x509 -new -key ca.key -out ca-renewed.pem -days 7300 -sha256 \
  -subj "/O=Quellvantor Tests/CN=Quellvantor Test CA" -addext "basicConstraints=critical,CA:true" \
  -addext "keyUsage=critical,keyCertSign,cRLSign"
loopback="IP:127.0.0.1,DNS:localhost"
request valid 127.0.0.1 && sign valid ca "$loopback" 3650
quiet openssl x509 -in valid.pem -out valid-extra.pem
cat foreign-ca.pem >>valid-extra.pem
request impostor 127.0.0.1 && sign impostor impostor-ca "$loopback" 3650
request intermediate-ca "Quellvantor Test Intermediate CA"
ca_extensions >intermediate-ca.ext
quiet openssl x509 -req -in intermediate-ca.csr -CA ca.pem -CAkey ca.key \
  -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" -days 7300 -sha256 -extfile intermediate-ca.ext \
  -out intermediate-ca.pem
request chained 127.0.0.1 && sign chained intermediate-ca "$loopback" 3650
cat valid-extra.pem ca.pem >valid-extra-root.pem
cat chained.pem ca.pem >chained-root.pem
mkdir system-roots
cp impostor-ca.pem system-roots/ca-certificates.crt
request wrong-name updates.other.test && sign wrong-name ca "DNS:updates.other.test" 3650
request foreign 127.0.0.1 && sign foreign foreign-ca "$loopback" 3650
server_extensions "$loopback" >self-signed.ext
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout self-signed.key -out self-signed.pem -days 3650 -sha256 \
  -subj "/O=Quellvantor Tests/CN=127.0.0.1" -extensions v3_self -config /dev/stdin <<CONFIG
[req]
distinguished_name = name
[name]
[v3_self]
$(cat self-signed.ext)
CONFIG
# An expired one needs dates in the past, which only openssl ca sets.
request expired 127.0.0.1
server_extensions "$loopback" >expired.ext
: >index.txt
cat >expired.cnf <<CONFIG
[ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
certificate = ca.pem
private_key = ca.key
serial = expired.serial
default_md = sha256
policy = any
[any]
commonName = supplied
organizationName = optional
CONFIG
echo 01 >expired.serial
quiet openssl ca -batch -notext -config expired.cnf -startdate 20200101000000Z -enddate 20200102000000Z \
  -extfile expired.ext -in expired.csr -out expired.pem
cat ca.pem >>expired.pem
rm -f ./*.csr ./*.ext index.txt* expired.cnf expired.serial* ./*.old 01.pem openssl.log
