#!/usr/bin/env python3
"""Test server for the URL loader, on 127.0.0.1 only, at a free port it prints as "PORT <n>".

    serve.py http ROOT             files of ROOT and the routes below
    serve.py https ROOT CERT KEY   the same over TLS with the given certificate
    serve.py ftp ROOT              ROOT over ftp: anonymous, and the login user / pw

It ends when its standard input closes (the test that started it ended) or on SIGTERM.

http routes (the query ?type=<content type> sets the Content-Type of a file; ?type=none sends none):
    /echo/agent          the User-Agent header as the body
    /echo/auth           the Authorization header as the body ("-" when none)
    /status/<code>       that status, with a small error page
    /redirect?to=<url>   302 to that address (which may be of the other scheme)
    /nolength/<file>     the file without Content-Length, the connection closed after it
    /short/<file>        the file's full length announced, half of it sent, the connection closed
    /endless/<file>      the file without Content-Length, then zeros without end
    /drip/<file>         the file's length announced, then 2 bytes of it every 0.9 s
    /<file>              the file
A request for an absolute address (as to a proxy) answers "proxy <address> <Proxy-Authorization> <Authorization>".
"""
import http.server
import logging
import os
import ssl
import sys
import threading
import time
import urllib.parse


def exit_when_stdin_closes():
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="application/octet-stream", length=None, close=False):
        self.send_response(status)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def file(self, name):
        path = os.path.join(self.root, os.path.basename(name))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_file(self, path, content_type):
        # Straight from the file to the socket (sendfile where the socket allows it), so that the server costs
        # little beside the client a bench times.
        self.send_response(200)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(os.path.getsize(path)))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            self.connection.sendfile(f)

    def endless(self, data, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.write(data)
        zeros = bytes(65536)
        while True:  # until the client hangs up
            self.wfile.write(zeros)

    def drip(self, data, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for i in range(0, len(data), 2):
            self.wfile.write(data[i : i + 2])
            self.wfile.flush()
            time.sleep(0.9)

    def do_GET(self):
        if self.path.startswith("http://") or self.path.startswith("https://"):
            text = "proxy %s %s %s" % (self.path, self.headers.get("Proxy-Authorization", "-"),
                                       self.headers.get("Authorization", "-"))
            body = text.encode()
            return self.reply(200, body, "text/plain", len(body))
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/")
        if parts[0] == "echo" and len(parts) == 2:
            header = {"agent": "User-Agent", "auth": "Authorization"}.get(parts[1], "")
            body = self.headers.get(header, "-").encode()
            return self.reply(200, body, "text/plain", len(body))
        if parts[0] == "redirect" and "to" in query:
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if parts[0] == "status" and len(parts) == 2:
            body = b"<html>error page</html>"
            return self.reply(int(parts[1]), body, "text/html", len(body))
        data = self.file(parts[-1])
        if data is None:
            body = b"not found"
            return self.reply(404, body, "text/plain", len(body))
        content_type = query.get("type", ["application/octet-stream"])[0]
        if content_type == "none":
            content_type = None
        if len(parts) == 1:
            return self.send_file(os.path.join(self.root, os.path.basename(parts[0])), content_type)
        if parts[0] == "nolength":
            return self.reply(200, data, content_type, None, close=True)
        if parts[0] == "endless":
            return self.endless(data, content_type)
        if parts[0] == "drip":
            return self.drip(data, content_type)
        if parts[0] == "short":
            return self.reply(200, data[: len(data) // 2], content_type, len(data), close=True)
        return self.reply(200, data, content_type, len(data))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that stops a transfer early (as the tests do on purpose) is no error of the server's.
        pass


def serve_http(root, cert=None, key=None):
    Handler.root = root
    server = Server(("127.0.0.1", 0), Handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    announce(server.server_address[1])
    server.serve_forever()


def serve_ftp(root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "pw", root, perm="elr")
    authorizer.add_anonymous(root)
    handler = FTPHandler
    handler.authorizer = authorizer
    # A wrong password is answered at once (the default delay of 3 s would only slow the tests).
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    announce(server.socket.getsockname()[1])
    server.serve_forever()


def main():
    exit_when_stdin_closes()
    mode, root = sys.argv[1], sys.argv[2]
    if mode == "http":
        serve_http(root)
    elif mode == "https":
        serve_http(root, sys.argv[3], sys.argv[4])
    elif mode == "ftp":
        serve_ftp(root)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
