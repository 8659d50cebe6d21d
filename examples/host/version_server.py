#!/usr/bin/env python3
"""A small version server for trying a host's update check: Python's
standard library alone.

    python3 version_server.py [--port 8080] [--bind 127.0.0.1]
                              [--file lastQuellvantorVersion.txt]
                              [--certificate cert.pem --key key.pem]

Answers GET /lastQuellvantorVersion.txt, whatever its query, with the
version file (given, or one that names version 4.1.0 for a host at 4.0.0),
and 404 to anything else. The request may come straight to it, for a
plug-in built for its address (WEBSITE_ADDRESS=127.0.0.1:8080), or to it as
an HTTP proxy, for a plug-in built for any server over HTTP (release_host
--proxy 127.0.0.1:8080; on Linux also http_proxy=http://127.0.0.1:8080).
With a certificate and its key it speaks HTTPS instead, for a plug-in built
with LIC_UPDATE_HTTPS=ON for its address whose CA issued that certificate.

Prints each request's query on standard error; runs until interrupted.
"""
import argparse
import http.server
import ssl
import sys
import urllib.parse

PATH = "/lastQuellvantorVersion.txt"
SAMPLE = (b"last: 40100 rev2\n"
          b"change Faster dynamics\n"
          b"change New scene browser\n"
          b"rev1 Fixed a crash\n")


class VersionFile(http.server.BaseHTTPRequestHandler):
    body = SAMPLE

    def do_GET(self):
        # The origin form (GET /path?query) or, through a proxy, the
        # absolute one (GET http://host/path?query).
        url = urllib.parse.urlsplit(self.path)
        if url.path != PATH:
            self.answer(404, b"not found\n")
            return
        self.answer(200, self.body)

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("version server: %s %s\n" % (self.address_string(), format % args))


def main():
    parser = argparse.ArgumentParser(description="Serves a version file for the plug-in's update check.")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1", help="the address to listen on (default 127.0.0.1)")
    parser.add_argument("--file", help="the version file to serve (default: a sample naming 4.1.0)")
    parser.add_argument("--certificate", help="PEM certificate chain: speak HTTPS")
    parser.add_argument("--key", help="the certificate's PEM key")
    options = parser.parse_args()
    if bool(options.certificate) != bool(options.key):
        parser.error("--certificate and --key go together")
    if options.file:
        with open(options.file, "rb") as stream:
            VersionFile.body = stream.read()

    server = http.server.HTTPServer((options.bind, options.port), VersionFile)
    scheme = "http"
    if options.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    sys.stderr.write("version server: serving %s at %s://%s:%d%s\n"
                     % (options.file or "a sample naming 4.1.0", scheme, options.bind, options.port, PATH))
    sys.stderr.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
