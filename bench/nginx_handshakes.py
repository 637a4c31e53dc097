#!/usr/bin/env python3
"""How many TLS connections and handshakes the launcher makes against a real HTTP/2 server:
Debian's nginx serves the demo's sample releases over TLS 1.2/1.3 with HTTP/2 on a loopback port,
with a certificate of the local bucket's test CA, and logs each request's connection serial,
whether its TLS session was resumed and its protocol. The launcher reaches the bucket host
through a small CONNECT proxy here that forwards every tunnel to nginx, as it reaches the local
bucket through HTTPS_PROXY. The launcher is opened (the page asks for every product's status and
the launcher's own update), left until every status is final, then one product is installed.

  bench/nginx_handshakes.py [LAUNCHER]

LAUNCHER is a test build with WebDriver automation (default build/debug/src/velmora-launcher).
Needs nginx, WebKitWebDriver, Xvfb and a session bus: run it as
  xvfb-run -a dbus-run-session -- bench/nginx_handshakes.py
Prints the requests, then the tunnels, connections and full handshakes of each phase. A
measurement, not a test: it never fails on the figures, only when something could not run."""

import os
import selectors
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUCKET_HOST = "releases.velmora.example"
CARD = 'article.card[data-product="tavelle-engine"]'
CHECKED = ("tavelle-engine", "tavelle-zerith", "pc-module", "launcher")
PACKAGE = "/tavelle-engine/tavelle-engine-1.4.0-linux-x86_64.zip"

sys.path.insert(0, os.path.join(ROOT, "tools", "bucket"))
import bucket  # noqa: E402  (the test CA and host certificate, made as the local bucket makes them)

sys.path.insert(0, os.path.join(ROOT, "tests", "webdriver"))
from webdriver import Driver  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class TunnelProxy(socketserver.ThreadingTCPServer):
    """Answers CONNECT to the bucket host by opening a connection to nginx and relaying bytes both
    ways; anything else gets a 502. Counts the tunnels it opened."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, target_port):
        super().__init__(("127.0.0.1", 0), TunnelHandler)
        self.target_port = target_port
        self.tunnels = 0
        self.lock = threading.Lock()


class TunnelHandler(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk or len(head) > 65536:
                return
            head += chunk
        head, rest = head.split(b"\r\n\r\n", 1)
        parts = head.split(b"\r\n", 1)[0].split()
        if len(parts) < 2 or parts[0] != b"CONNECT" or \
                parts[1].decode(errors="replace").rsplit(":", 1)[0].lower() != BUCKET_HOST:
            self.request.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", self.server.target_port), timeout=10)
        except OSError:
            self.request.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        upstream.settimeout(None)
        with self.server.lock:
            self.server.tunnels += 1
        self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        if rest:
            upstream.sendall(rest)
        relay(self.request, upstream)


def relay(a, b):
    """Copies bytes between the two sockets until either side closes."""
    selector = selectors.DefaultSelector()
    selector.register(a, selectors.EVENT_READ, b)
    selector.register(b, selectors.EVENT_READ, a)
    try:
        while True:
            for key, _ in selector.select():
                data = key.fileobj.recv(65536)
                if not data:
                    return
                key.data.sendall(data)
    except OSError:
        return
    finally:
        selector.close()
        b.close()


NGINX_CONF = """
daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 64; }}
http {{
    log_format routes '$connection $ssl_session_reused $server_protocol $status $uri';
    access_log {work}/access.log routes;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    types {{ application/json json; application/zip zip; }}
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port} ssl http2;
        server_name {host};
        ssl_certificate {state}/bucket.pem;
        ssl_certificate_key {state}/bucket.key;
        ssl_session_cache shared:velmora:1m;
        root {root};
    }}
}}
"""


def start_nginx(work, state, releases):
    port = free_port()
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as out:
        out.write(NGINX_CONF.format(work=work, port=port, host=BUCKET_HOST, state=state,
                                    root=releases))
    server = subprocess.Popen(["nginx", "-p", work, "-c", conf], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if server.poll() is not None:
            with open(os.path.join(work, "error.log")) as log:
                sys.exit("nginx did not start:\n" + log.read())
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, port
        except OSError:
            time.sleep(0.05)
    server.terminate()
    sys.exit("nginx did not start listening")


def read_log(path):
    """The access log's lines: connection serial, session reused ('r' or '.'), protocol, status
    and address."""
    try:
        with open(path) as log:
            return [line.split() for line in log if line.strip()]
    except FileNotFoundError:
        return []


def settled(driver, seconds=60):
    """Every card's status is final: no card says it is checking or working."""
    driver.wait_for("const pills = [...document.querySelectorAll('article.card .pill')];"
                    "return pills.length === 3 && pills.every(p => !p.matches('.pill--busy') &&"
                    " p.textContent.trim() !== 'Checking');", seconds)
    driver.wait_until_at_rest()


def wait_for_log(path, addresses, seconds=30):
    """Waits until nginx has logged a request for each of ADDRESSES (it logs once answered)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        lines = read_log(path)
        if set(addresses) <= {line[4] for line in lines}:
            return lines
        time.sleep(0.05)
    sys.exit(f"nginx never answered all of {', '.join(addresses)}; it logged:\n" +
             "\n".join(" ".join(line) for line in read_log(path)))


def summary(name, lines, tunnels, earlier=()):
    """One phase's figures; EARLIER are the lines before it, whose connections it may reuse."""
    before = {line[0] for line in earlier}
    used = {line[0] for line in lines}
    new = used - before
    # nginx logs $ssl_session_reused per request: '.' on a connection that made a full
    # handshake, 'r' on one that resumed an earlier session.
    full = {line[0] for line in lines if line[0] in new and line[1] == "."}
    protocols = sorted({line[2] for line in lines})
    return (f"{name:<28}{len(lines):>9}{tunnels:>9}{len(used):>7}{len(new):>6}{len(full):>16}"
            f"   {', '.join(protocols)}")


def main():
    launcher = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                               os.path.join(ROOT, "build", "debug", "src", "velmora-launcher"))
    if not os.access(launcher, os.X_OK):
        sys.exit(f"no launcher at {launcher}: build the debug preset first")
    if not shutil.which("nginx"):
        sys.exit("nginx is missing: apt-get install nginx")
    work = tempfile.mkdtemp(prefix="velmora-nginx-")
    nginx = proxy = driver = None
    try:
        releases = os.path.join(work, "releases")
        subprocess.run([os.path.join(ROOT, "tools", "demo", "make-releases"), releases],
                       check=True, stdout=subprocess.DEVNULL)
        state = os.path.join(work, "state")
        bucket.prepare_certificates(state, BUCKET_HOST, "untrusted.velmora.example")
        nginx, port = start_nginx(work, state, releases)
        proxy = TunnelProxy(port)
        threading.Thread(target=proxy.serve_forever, daemon=True).start()

        data_home = os.path.join(work, "data")
        env = dict(os.environ, XDG_DATA_HOME=data_home, NO_AT_BRIDGE="1",
                   HTTPS_PROXY=f"http://127.0.0.1:{proxy.server_address[1]}",
                   SSL_CERT_FILE=os.path.join(state, "ca.pem"))
        env.pop("LOCALAPPDATA", None)
        access = os.path.join(work, "access.log")
        driver = Driver(launcher, env)
        settled(driver)
        # Three products' manifests (one unpublished: a 404) and the launcher's own.
        opened = wait_for_log(access, [f"/{folder}/latest.json" for folder in CHECKED])
        opened_tunnels = proxy.tunnels

        driver.run(f"document.querySelector('{CARD} button[aria-label=\"Install Tavelle "
                   "Engine\"]').click()")
        driver.wait_for(f"return !!document.querySelector('{CARD} button[aria-label=\"Launch "
                        "Tavelle Engine\"]')", 120)
        driver.wait_until_at_rest()
        wait_for_log(access, [PACKAGE])
        settled(driver)  # the status after the install is fetched afresh
        whole = read_log(access)
        install = whole[len(opened):]
        install_tunnels = proxy.tunnels - opened_tunnels
    finally:
        if driver:
            driver.close()
        if proxy:
            proxy.shutdown()
        if nginx:
            nginx.terminate()
            nginx.wait(10)
    version = subprocess.run(["nginx", "-v"], stderr=subprocess.PIPE, text=True).stderr.strip()
    print(f"{version}, HTTP/2 over TLS on 127.0.0.1, through a CONNECT proxy")
    print("requests (connection, session reused, protocol, status, address):")
    for line in whole:
        print("  " + " ".join(line))
    print(f"{'phase':<28}{'requests':>9}{'tunnels':>9}{'used':>7}{'new':>6}{'full handshakes':>16}"
          "   protocol")
    print(summary("open, all statuses final", opened, opened_tunnels))
    print(summary("one install", install, install_tunnels, opened))
    print(summary("both", whole, proxy.tunnels))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
