#!/usr/bin/env python3
"""A release host for the self-update tests: HTTPS on 127.0.0.1 only.

Serves the files under --root. Beside a path P, a file P.redirect answers
302 to the address it holds, P.status answers with that status and no body,
P.stall-headers never answers, P.stall-body sends the headers and half the
body, then stalls. P.length holding N answers N zero bytes with that
Content-Length, P.chunked holding N answers them in chunks without one.
Anything else is 404. Every request is logged to --log as
"<path> <Accept header>". The chosen port is printed as the first line.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time

STALL_SECONDS = 120


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        root = self.server.root
        with self.server.log_lock, open(self.server.log, "a") as log:
            log.write(f"{self.path} {self.headers.get('Accept', '-')}\n")
        local = os.path.join(root, self.path.lstrip("/"))
        if os.path.isfile(local + ".stall-headers"):
            time.sleep(STALL_SECONDS)
            return
        if os.path.isfile(local + ".stall-body"):
            self.send_response(200)
            self.send_header("Content-Length", "2000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
            return
        if os.path.isfile(local + ".length") or os.path.isfile(local + ".chunked"):
            chunked = os.path.isfile(local + ".chunked")
            with open(local + (".chunked" if chunked else ".length")) as f:
                size = int(f.read().strip())
            self.send_response(200)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            piece = b"\0" * 65536
            try:
                while size > 0:
                    n = min(size, len(piece))
                    self.wfile.write(b"%x\r\n%s\r\n" % (n, piece[:n]) if chunked else piece[:n])
                    size -= n
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except (ConnectionError, ssl.SSLError):
                pass  # the client stopped reading: what the size tests want
            return
        if os.path.isfile(local + ".redirect"):
            with open(local + ".redirect") as f:
                location = f.read().strip()
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if os.path.isfile(local + ".status"):
            with open(local + ".status") as f:
                code = int(f.read().strip())
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if os.path.isfile(local):
            with open(local, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that refuse the certificate or hang up are part of the tests.
        if isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.root = args.root
    server.log = args.log
    server.log_lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    # The handshake happens in the connection's own thread, so a client that
    # refuses the certificate never holds up the next one.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    # A test that dies without stopping the host must not leave it behind.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()

    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
