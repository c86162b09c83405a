#!/usr/bin/env python3
"""An HTTPS proxy on 127.0.0.1 that inspects TLS the way a company network's proxy does.

It accepts CONNECT, answers the client's TLS with a certificate for the host asked for, issued
there and then by the authority given (the client must trust that authority to get anywhere), and
passes what the client sends on to the real host over TLS verified against this machine's store.

    tls_inspecting_proxy.py PORT_FILE AUTHORITY_CERT AUTHORITY_KEY WORK_DIR

The proxy writes the port it listens on to PORT_FILE once it listens, and serves until it is
killed. The certificates it issues, and their private keys, are made in WORK_DIR, a folder of the
caller's that goes with it: the proxy may be killed at any time and removes nothing itself.
"""

import os
import select
import socket
import ssl
import subprocess
import sys
import threading

# A connection that stays silent this long is closed.
IDLE_SECONDS = 120

contexts = {}
contexts_lock = threading.Lock()


def context_for(host, authority, authority_key, work):
    """A server context whose certificate names `host`, with the authority's after it; its files
    are made in `work`."""
    with contexts_lock:
        if host not in contexts:
            base = os.path.join(work, str(len(contexts)))
            subprocess.run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", base + ".key", "-subj", f"/CN={host}", "-out",
                            base + ".csr"], check=True, capture_output=True, timeout=60)
            with open(base + ".ext", "w") as out:
                out.write(f"subjectAltName=DNS:{host}\n")
            subprocess.run(["openssl", "x509", "-req", "-in", base + ".csr", "-CA", authority,
                            "-CAkey", authority_key, "-CAcreateserial", "-days", "2",
                            "-extfile", base + ".ext", "-out", base + ".crt"], check=True,
                           capture_output=True, timeout=60)
            with open(base + ".crt", "a") as chain, open(authority) as issuer:
                chain.write(issuer.read())
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(base + ".crt", base + ".key")
            contexts[host] = context
        return contexts[host]


def read_request(conn):
    """The CONNECT request's head, read a byte at a time: what follows it (the client's TLS
    hello, sent early by some clients) stays in the socket for the TLS layer."""
    head = b""
    while not head.endswith(b"\r\n\r\n") and len(head) < 65536:
        byte = conn.recv(1)
        if not byte:
            break
        head += byte
    return head.decode("latin-1").split("\r\n")[0].split()


def relay(a, b):
    """Passes bytes both ways until either side ends or both stay silent too long."""
    sides = {a: b, b: a}
    while True:
        ready = [s for s in sides if s.pending()]
        if not ready:
            ready = select.select(list(sides), [], [], IDLE_SECONDS)[0]
        if not ready:
            return
        for side in ready:
            data = side.recv(65536)
            if not data:
                return
            sides[side].sendall(data)


def handle(conn, authority, authority_key, work):
    upstream = None
    try:
        conn.settimeout(IDLE_SECONDS)
        request = read_request(conn)
        if len(request) < 2 or request[0] != "CONNECT":
            conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = request[1].rpartition(":")
        raw = socket.create_connection((host, int(port)), timeout=60)
        upstream = ssl.create_default_context().wrap_socket(raw, server_hostname=host)
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        # A client that refuses the certificate ends here, as it would at a company's proxy.
        conn = context_for(host, authority, authority_key, work).wrap_socket(conn, server_side=True)
        relay(conn, upstream)
    except (OSError, ValueError, subprocess.SubprocessError):
        pass
    finally:
        conn.close()
        if upstream is not None:
            upstream.close()


def main(port_file, authority, authority_key, work):
    server = socket.create_server(("127.0.0.1", 0))
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(conn, authority, authority_key, work),
                         daemon=True).start()


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:5])
