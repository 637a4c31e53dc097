#!/usr/bin/env python3
"""The local release bucket: an HTTPS file server for tests and the demo.

It serves a folder tree (``latest.json`` files and packages) as the bucket host, by default
``releases.velmora.example``. The launcher reaches that host through the CONNECT proxy on the one
loopback port this program listens on (HTTPS_PROXY=http://127.0.0.1:PORT) and trusts it through a
throwaway test CA written to the state folder (SSL_CERT_FILE=STATE/ca.pem). A second host,
``untrusted.velmora.example``, answers with a certificate from a CA nobody trusts; a third,
``stalled.velmora.example``, accepts the tunnel and then never answers the TLS handshake. The
same port also serves the bucket host over plain HTTP to a client that uses it as an HTTP proxy
(``GET http://releases.velmora.example/...``), so a test can see whether a client followed a
redirect away from HTTPS.

Faults are switched per path while it runs, by JSON lines on standard input or by
``POST /__bucket/control`` on the port (same JSON). Each command is answered with one line.

  {"op": "fault", "path": "/pc-module/latest.json", "rule": {...}}   set the rule of a path
  {"op": "clear"}                                                    drop every rule and the log
  {"op": "reset"}                  clear, remove every served file and close every tunnel (a fresh
                                   bucket per test)
  {"op": "close_connections"}      close every tunnel the proxy holds open, as a restarted bucket
                                   would; the next request through the proxy opens a new one
  {"op": "publish", "args": [...]}   run the --publisher program with the root and these args
  {"op": "requests"}                                                 the requests seen so far
  {"op": "connections"}   the TLS connections opened so far: host, and whether the handshake
                          resumed an earlier session (each request names its connection)
  {"op": "put", "path": "/pc-module/Hub.zip", "base64": "..."}       serve these bytes at a path
  {"op": "proxy_auth", "credentials": "user:pass"}   CONNECT needs this Proxy-Authorization
                                                     (Basic); null drops the check; clear drops it

A rule may hold (all optional, applied in this order):
  redirects: N      answer with N redirects in a row (302) before the file
  redirect_to: URL  then answer with one redirect (302) to this address
  delay: S          wait S seconds before answering
  continues: N, continue_interval: S   send N "100 Continue" answers, S seconds apart, first
  header_interval: S   send the status line and headers one byte at a time, S seconds apart
  status: N         answer with this status and a short body instead of the file
  content_type: T   the Content-Type of the answer
  extra_bytes: N    send N bytes more than the file (and announce them)
  missing_bytes: N  send N bytes fewer than the file (and announce that)
  length_delta: N   announce N bytes more (or fewer) in Content-Length than are sent
  piece: N          send the body in pieces of N bytes (default 262144)
  interval: S       wait S seconds after every piece
  pause_after: N, pause: S   wait S seconds once N bytes have been sent
  drop_after: N     close the connection once N bytes have been sent

It stops by itself when standard input closes (the test that started it ended) or its parent
process goes away, unless --forever is given. With --run COMMAND... it starts COMMAND with
VELMORA_BUCKET_PORT and VELMORA_BUCKET_CA_PEM (the test CA) in its environment, stops when the
command ends, and exits with its status: for test programs that cannot start the bucket
themselves (the Windows tests under Wine).
"""

import argparse
import base64
import http.server
import json
import os
import posixpath
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

DEFAULT_PIECE = 256 * 1024
STALLED_HOST = "stalled.velmora.example"


class Bucket:
    """What every connection shares: the served folder, the fault rules and the request log."""

    def __init__(self, root, host, untrusted_host, publisher=None):
        self.root = os.path.realpath(root)
        self.publisher = publisher
        self.host = host
        self.untrusted_host = untrusted_host
        self.lock = threading.Lock()
        self.rules = {}
        self.requests = []
        self.connections = []
        self.proxy_credentials = None
        # The sockets of the tunnels open now. A client may keep a tunnel for later requests;
        # under Wine one bucket serves every test of a run, and Wine keeps connections for the
        # whole process, so a tunnel a test left open would carry the next test's requests.
        self.tunnels = set()

    def command(self, text):
        try:
            message = json.loads(text)
        except ValueError as error:
            return json.dumps({"error": "not JSON: %s" % error})
        op = message.get("op")
        with self.lock:
            if op == "fault":
                self.rules[message["path"]] = dict(message.get("rule") or {})
                return '"ok"'
            if op == "proxy_auth":
                self.proxy_credentials = message.get("credentials")
                return '"ok"'
            if op in ("clear", "reset"):
                self.rules.clear()
                self.requests.clear()
                self.connections.clear()
                self.proxy_credentials = None
                if op == "reset":
                    self.remove_served_files()
                    self.close_tunnels()
                return '"ok"'
            if op == "close_connections":
                self.close_tunnels()
                return '"ok"'
            if op == "requests":
                return json.dumps(self.requests)
            if op == "connections":
                return json.dumps(self.connections)
        if op == "put":
            return self.put(message["path"], base64.b64decode(message.get("base64", "")))
        if op == "publish" and self.publisher:
            return self.publish([str(arg) for arg in message.get("args", [])])
        return json.dumps({"error": "unknown op %r" % op})

    def open_tunnel(self, fd):
        with self.lock:
            self.tunnels.add(fd)

    def end_tunnel(self, fd):
        """Called before the tunnel's socket closes, so its number is never taken for another."""
        with self.lock:
            self.tunnels.discard(fd)

    def close_tunnels(self):
        """Shuts every open tunnel down (the caller holds the lock); their handlers then end."""
        for fd in self.tunnels:
            try:
                with socket.socket(fileno=os.dup(fd)) as tunnel:
                    tunnel.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.tunnels.clear()

    def remove_served_files(self):
        for entry in os.scandir(self.root):
            if entry.is_dir(follow_symlinks=False):
                shutil.rmtree(entry.path)
            else:
                os.remove(entry.path)

    def publish(self, args):
        """Runs the publisher given at start (a test's release maker) on the served folder."""
        done = subprocess.run([*self.publisher, self.root, *args], capture_output=True, text=True)
        if done.returncode != 0:
            return json.dumps({"error": "publisher failed: " + done.stderr[-2000:]})
        return '"ok"'

    def put(self, path, data):
        clean = posixpath.normpath("/" + path.lstrip("/"))
        target = os.path.join(self.root, clean.lstrip("/"))
        if not os.path.realpath(target).startswith(self.root + os.sep):
            return json.dumps({"error": "outside the served folder"})
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(data)
        return '"ok"'

    def proxy_authorized(self, header):
        with self.lock:
            credentials = self.proxy_credentials
        if credentials is None:
            return True
        expected = "Basic " + base64.b64encode(credentials.encode("utf-8")).decode("ascii")
        return (header or "").strip() == expected

    def rule_for(self, path):
        with self.lock:
            return dict(self.rules.get(path, {}))

    def log(self, entry):
        with self.lock:
            self.requests.append(entry)

    def log_connection(self, host, resumed):
        """Records a finished TLS handshake; returns the connection's number, from 1."""
        with self.lock:
            self.connections.append({"host": host, "resumed": resumed})
            return len(self.connections)

    def file_for(self, path):
        """The file under the root that a URL path names, or None; never outside the root."""
        clean = posixpath.normpath(urllib.parse.unquote(path))
        if not clean.startswith("/") or "\0" in clean:
            return None
        candidate = os.path.realpath(os.path.join(self.root, clean.lstrip("/")))
        if not candidate.startswith(self.root + os.sep) or not os.path.isfile(candidate):
            return None
        return candidate


class TunnelHandler(http.server.BaseHTTPRequestHandler):
    """HTTP inside the TLS tunnel: the bucket host itself."""

    protocol_version = "HTTP/1.1"
    server_version = "VelmoraBucket/1"
    # Headers and body leave in separate writes; with Nagle's algorithm the body would wait for the
    # client's delayed acknowledgement of the headers (40 ms or more per answer). The proxy handler
    # inherits this, and the TLS socket of a tunnel is the proxy connection's own socket.
    disable_nagle_algorithm = True

    def __init__(self, request, client_address, server, connection_number=0):
        # Which TLS connection (from 1, see Bucket.log_connection) carries the requests; 0 for
        # plain HTTP through the proxy port.
        self.connection_number = connection_number
        super().__init__(request, client_address, server)

    def log_message(self, format, *args):  # quiet: tests read their own logs
        pass

    scheme = "https"

    def do_GET(self):
        bucket = self.server.bucket
        self.header_interval = 0
        target = self.path
        if "://" in target:  # absolute form, as some clients send it inside a tunnel
            parsed = urllib.parse.urlsplit(target)
            target = parsed.path + ("?" + parsed.query if parsed.query else "")
        path, _, query = target.partition("?")
        bucket.log({"path": path, "query": query, "scheme": self.scheme,
                    "connection": self.connection_number,
                    "headers": {k.lower(): v for k, v in self.headers.items()}})

        hop = 0
        hop_match = re.match(r"^/__hop/(\d+)(/.*)$", path)
        if hop_match:
            hop, path = int(hop_match.group(1)), hop_match.group(2)
        rule = bucket.rule_for(path)

        redirects = int(rule.get("redirects", 0))
        if hop < redirects:
            location = "/__hop/%d%s" % (hop + 1, path) + ("?" + query if query else "")
            return self.answer(302, b"", extra={"Location": location})
        if rule.get("redirect_to") and self.scheme == "https":
            return self.answer(302, b"", extra={"Location": rule["redirect_to"]})
        if rule.get("delay"):
            time.sleep(float(rule["delay"]))
        for _ in range(int(rule.get("continues", 0))):
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()
            time.sleep(float(rule.get("continue_interval", 0)))
        self.header_interval = float(rule.get("header_interval", 0))
        if rule.get("status"):
            return self.answer(int(rule["status"]), b"status %d\n" % int(rule["status"]),
                               content_type="text/plain")

        file_path = bucket.file_for(path)
        if file_path is None:
            return self.answer(404, b"not found\n", content_type="text/plain")
        self.send_file(file_path, rule)

    header_interval = 0

    def end_headers(self):
        if not self.header_interval:
            return super().end_headers()
        # The status line and headers trickle out one byte at a time.
        self._headers_buffer.append(b"\r\n")
        head = b"".join(self._headers_buffer)
        self._headers_buffer = []
        for i in range(len(head)):
            self.wfile.write(head[i:i + 1])
            self.wfile.flush()
            time.sleep(self.header_interval)

    def answer(self, status, body, content_type="application/octet-stream", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, file_path, rule):
        size = os.path.getsize(file_path)
        extra = int(rule.get("extra_bytes", 0))
        missing = min(int(rule.get("missing_bytes", 0)), size)
        body_size = size + extra - missing
        announced = body_size + int(rule.get("length_delta", 0))
        content_type = rule.get("content_type") or (
            "application/json" if file_path.endswith(".json") else "application/octet-stream")

        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(max(0, announced)))
        self.end_headers()
        self.wfile.flush()

        piece = int(rule.get("piece", DEFAULT_PIECE))
        interval = float(rule.get("interval", 0))
        pause_after = rule.get("pause_after")
        drop_after = rule.get("drop_after")
        sent = 0
        paused = False
        with open(file_path, "rb") as source:
            while sent < body_size:
                wanted = min(piece, body_size - sent)
                data = source.read(min(wanted, max(0, size - missing - sent)))
                data += b"\xAA" * (wanted - len(data))  # the extra bytes, past the file's end
                if drop_after is not None and sent + len(data) >= int(drop_after):
                    self.wfile.write(data[: max(0, int(drop_after) - sent)])
                    self.wfile.flush()
                    return self.drop()
                self.wfile.write(data)
                self.wfile.flush()
                sent += len(data)
                if interval:
                    time.sleep(interval)
                if pause_after is not None and not paused and sent >= int(pause_after):
                    paused = True
                    time.sleep(float(rule.get("pause", 0)))
        if announced != body_size:
            self.drop()

    def drop(self):
        """Ends the connection at once, as a network failure would."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class ProxyHandler(TunnelHandler):
    """The plain side of the port: CONNECT to the bucket hosts, plain HTTP to the bucket host for
    clients that use the port as an HTTP proxy, and the control endpoint."""

    scheme = "http"

    protocol_version = "HTTP/1.1"
    server_version = "VelmoraBucket/1"

    def log_message(self, format, *args):
        pass

    def do_CONNECT(self):
        host = self.path.rsplit(":", 1)[0].strip("[]").lower()
        bucket = self.server.bucket
        if not bucket.proxy_authorized(self.headers.get("Proxy-Authorization")):
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="bucket"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if host not in (bucket.host, bucket.untrusted_host, STALLED_HOST):
            self.send_response(502)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        # Every way out takes the tunnel off the open list before its socket closes, so that
        # closing the open tunnels never reaches a socket that has taken over its number.
        fd = self.connection.fileno()
        bucket.open_tunnel(fd)
        if host == STALLED_HOST:
            try:
                return self.stall()
            finally:
                bucket.end_tunnel(fd)  # the server closes the socket once this returns
        try:
            tls = self.server.tls_context.wrap_socket(self.connection, server_side=True,
                                                      do_handshake_on_connect=False)
        except (ssl.SSLError, OSError):
            bucket.end_tunnel(fd)
            return
        try:
            tls.do_handshake()
            number = bucket.log_connection(host, tls.session_reused)
            TunnelHandler(tls, self.client_address, self.server, number)
        except (ssl.SSLError, OSError):
            pass
        finally:
            bucket.end_tunnel(fd)
            try:
                tls.close()
            except OSError:
                pass

    def stall(self):
        """Takes whatever the client sends (its TLS hello) and never answers, until it closes."""
        self.close_connection = True
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def do_POST(self):
        if self.path != "/__bucket/control":
            return self.reply(404, b"not found\n")
        length = int(self.headers.get("Content-Length", "0"))
        answer = self.server.bucket.command(self.rfile.read(length).decode("utf-8"))
        self.reply(200, answer.encode("utf-8") + b"\n")

    def do_GET(self):
        bucket = self.server.bucket
        prefix = "http://" + bucket.host
        if self.path.lower().startswith(prefix + "/"):
            return super().do_GET()
        self.reply(400, b"this port is a proxy: use CONNECT\n")

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_ca(folder, name, subject):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
            "-out", name + ".pem", "-days", "30", "-subj", subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def make_host_certificate(folder, ca, name, hosts):
    names = ",".join("DNS:" + h for h in hosts) + ",IP:127.0.0.1"
    with open(os.path.join(folder, name + ".ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=%s\n" % names)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
            name + ".csr", "-subj", "/CN=" + hosts[0], cwd=folder)
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "30", "-extfile", name + ".ext",
            cwd=folder)


def prepare_certificates(state, host, untrusted_host):
    """The test CA (ca.pem, what clients trust), the bucket host's certificate, and an
    untrusted CA with a certificate for the untrusted host. Made once per state folder."""
    marker = "certificates-for-" + host
    if os.path.exists(os.path.join(state, marker)):
        return
    # Made in a folder of their own and moved into place in one step, so buckets started at the
    # same time with the same state folder never see half-made files.
    parent = os.path.dirname(os.path.abspath(state))
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".bucket-state-", dir=parent)
    make_ca(work, "ca", "/CN=Velmora Test CA")
    make_host_certificate(work, "ca", "bucket", [host, "localhost"])
    make_ca(work, "untrusted-ca", "/CN=Untrusted Test CA")
    make_host_certificate(work, "untrusted-ca", "untrusted", [untrusted_host])
    open(os.path.join(work, marker), "w").close()
    if os.path.isdir(state) and not os.listdir(state):
        os.rmdir(state)
    try:
        os.rename(work, state)
    except OSError:
        shutil.rmtree(work, ignore_errors=True)
        if not os.path.exists(os.path.join(state, marker)):
            raise


def tls_context(state, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # TLS 1.2: the Windows lane's TLS (Wine 8) cannot speak 1.3 only.
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(os.path.join(state, name + ".pem"), os.path.join(state, name + ".key"))
    return context


def watch_for_end(watch_stdin, bucket):
    """Ends the process when the test that started it is gone."""
    parent = os.getppid()

    def stdin_loop():
        for line in sys.stdin:
            if line.strip():
                sys.stdout.write(bucket.command(line) + "\n")
                sys.stdout.flush()
        os._exit(0)

    def parent_loop():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    if watch_stdin:
        threading.Thread(target=stdin_loop, daemon=True).start()
    threading.Thread(target=parent_loop, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, help="folder tree to serve")
    parser.add_argument("--state", help="folder for the test CA and certificates "
                        "(default: a new temporary folder)")
    parser.add_argument("--host", default="releases.velmora.example", help="bucket host name")
    parser.add_argument("--untrusted-host", default="untrusted.velmora.example")
    parser.add_argument("--port", type=int, default=0, help="loopback port (default: any free)")
    parser.add_argument("--publisher", nargs="+",
                        help="program the publish op runs (tests that cannot reach the root)")
    parser.add_argument("--forever", action="store_true",
                        help="keep running when standard input closes or the parent goes")
    parser.add_argument("--run", nargs=argparse.REMAINDER,
                        help="run this command against the bucket, then stop")
    args = parser.parse_args()

    os.makedirs(args.root, exist_ok=True)
    state = args.state or tempfile.mkdtemp(prefix="velmora-bucket-")
    prepare_certificates(state, args.host.lower(), args.untrusted_host.lower())

    bucket = Bucket(args.root, args.host.lower(), args.untrusted_host.lower(), args.publisher)
    trusted = tls_context(state, "bucket")
    untrusted = tls_context(state, "untrusted")

    def choose_certificate(sock, server_name, _context):
        if server_name and server_name.lower() == bucket.untrusted_host:
            sock.context = untrusted

    trusted.sni_callback = choose_certificate

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), ProxyHandler)
    server.daemon_threads = True
    server.bucket = bucket
    server.tls_context = trusted

    port = server.server_address[1]
    ca_file = os.path.join(state, "ca.pem")
    if args.run:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        with open(ca_file) as pem:
            env = dict(os.environ, VELMORA_BUCKET_PORT=str(port), VELMORA_BUCKET_CA_PEM=pem.read())
        sys.exit(subprocess.call(args.run, env=env))
    sys.stdout.write("listening on 127.0.0.1:%d ca %s\n" % (port, ca_file))
    sys.stdout.flush()
    if not args.forever:
        watch_for_end(True, bucket)
    server.serve_forever()


if __name__ == "__main__":
    main()
