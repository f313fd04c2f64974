#!/usr/bin/env python3
"""A local HTTPS approval service for the tests, on 127.0.0.1 only.

  approval_service.py CERT KEY SCRIPT LOG PORTFILE

SCRIPT holds a JSON list of answers {"status": 200, "body": "...", "repeat": 1,
"delay": 0.0}: each request takes the first, and the last stays for every later
request. LOG gets one JSON line per request before it is answered: method,
path, the headers in the order they came, and the body's length and SHA-256.
PORTFILE receives the port once the service listens."""
import hashlib
import http.server
import json
import os
import ssl
import sys
import threading
import time

cert, key, script_path, log_path, port_path = sys.argv[1:6]
lock = threading.Lock()


def next_answer():
    with lock:
        with open(script_path) as f:
            answers = json.load(f)
        if len(answers) > 1:
            with open(script_path + ".tmp", "w") as f:
                json.dump(answers[1:], f)
            os.replace(script_path + ".tmp", script_path)
        return answers[0]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.do_handshake()
        super().setup()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        digest = hashlib.sha256()
        received = 0
        while received < length:
            chunk = self.rfile.read(min(length - received, 1 << 20))
            if not chunk:
                break
            digest.update(chunk)
            received += len(chunk)
        # The target as sent: the parser folds leading slashes together.
        target = self.requestline.split(" ")[1]
        entry = {"method": self.command, "path": target, "headers": [[k, v] for k, v in self.headers.items()],
                 "length": received, "sha256": digest.hexdigest()}
        with lock:
            with open(log_path, "a") as f:
                f.write(json.dumps(entry) + "\n")
        answer = next_answer()
        time.sleep(answer.get("delay", 0))
        status = answer.get("status", 200)
        body = answer.get("body", "").encode() * answer.get("repeat", 1)
        try:
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if status != 204:
                self.wfile.write(body)
        except OSError:
            pass  # the client gave up waiting

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refused the certificate


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
with open(port_path + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_path + ".tmp", port_path)
server.serve_forever()
