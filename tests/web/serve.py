"""A plain static file server for the page's folder on 127.0.0.1, on a free port, in a thread:
no special headers (no cross-origin isolation), the types any host would send.

    with Server(folder) as server:
        server.url("index.html?test")
"""
import functools
import http.server
import threading


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass  # the tests say what failed; a line per request would bury it

    def end_headers(self):
        # Every request fetches the file again: a rebuilt page is never read from a cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Server:
    def __init__(self, folder):
        handler = functools.partial(_Handler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
