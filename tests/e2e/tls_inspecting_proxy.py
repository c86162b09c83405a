#!/usr/bin/env python3
"""An HTTPS proxy on 127.0.0.1 that inspects TLS the way a company network's proxy does.

It accepts CONNECT, answers the client's TLS with a certificate for the host asked for, issued
there and then by the authority given (the client must trust that authority to get anywhere), and
passes what the client sends on to the real host over TLS verified against this machine's store.

    tls_inspecting_proxy.py PORT_FILE AUTHORITY_CERT AUTHORITY_KEY

The proxy writes the port it listens on to PORT_FILE once it listens, and serves until it is
killed.
"""

import asyncio
import os
import ssl
import subprocess
import sys
import tempfile

work = tempfile.mkdtemp(prefix="tls-proxy-")
contexts = {}


def context_for(host, authority, authority_key):
    """A server context whose certificate names `host`, with the authority's after it."""
    if host not in contexts:
        key, request, cert = (os.path.join(work, f"{len(contexts)}.{kind}")
                              for kind in ("key", "csr", "crt"))
        subprocess.run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-subj", f"/CN={host}", "-out", request], check=True,
                       capture_output=True, timeout=60)
        extensions = os.path.join(work, f"{len(contexts)}.ext")
        with open(extensions, "w") as out:
            out.write(f"subjectAltName=DNS:{host}\n")
        subprocess.run(["openssl", "x509", "-req", "-in", request, "-CA", authority,
                        "-CAkey", authority_key, "-CAcreateserial", "-days", "2",
                        "-extfile", extensions, "-out", cert], check=True,
                       capture_output=True, timeout=60)
        with open(cert, "a") as chain, open(authority) as issuer:
            chain.write(issuer.read())
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        contexts[host] = context
    return contexts[host]


async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, ssl.SSLError):
        pass
    finally:
        writer.close()


async def handle(reader, writer, authority, authority_key):
    try:
        request = (await reader.readline()).decode("latin-1").split()
        while (await reader.readline()) not in (b"\r\n", b"\n", b""):
            pass
        if len(request) < 2 or request[0] != "CONNECT":
            writer.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            await writer.drain()
            writer.close()
            return
        host, _, port = request[1].rpartition(":")
        upstream_reader, upstream_writer = await asyncio.wait_for(
            asyncio.open_connection(host, int(port), ssl=ssl.create_default_context()), 60)
        writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        await writer.drain()
        await writer.start_tls(context_for(host, authority, authority_key))
    except (ConnectionError, ssl.SSLError, asyncio.TimeoutError, OSError, ValueError,
            subprocess.SubprocessError):
        # A client that refuses the certificate ends here, as it would at a company's proxy.
        writer.close()
        return
    await asyncio.gather(pipe(reader, upstream_writer), pipe(upstream_reader, writer))


async def main(port_file, authority, authority_key):
    server = await asyncio.start_server(
        lambda r, w: handle(r, w, authority, authority_key), "127.0.0.1", 0)
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(*sys.argv[1:4]))
