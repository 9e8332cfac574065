#!/usr/bin/env python3
"""Looks at the intro's page as a user would and prints how fast it draws: serves the web
build's folder on localhost, opens it in chromium (software WebGL), answers the start question
No, takes a screenshot at each of the given show seconds and prints the frames a second over
the stretch. A look and a benchmark, not a test: say the machine's load beside its figures.

    tests/webgl/page_look.py WEB_DIR OUT SECONDS...

Chromium is driven over its DevTools pipe (file descriptors 3 and 4), with no outside module.
"""
import base64
import functools
import http.server
import json
import os
import subprocess
import sys
import threading
import time


class DevTools:
    """Commands to chromium over --remote-debugging-pipe, one page session."""

    def __init__(self, url):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        self.browser = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--remote-debugging-pipe", "--window-size=640,480", "--autoplay-policy=no-user-gesture-required",
             "about:blank"],
            close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: (os.dup2(to_browser_r, 3), os.dup2(from_browser_w, 4)))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Page.navigate", {"url": url})

    def call(self, method, params=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("chromium closed its pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def close(self):
        self.browser.terminate()
        self.browser.wait(timeout=30)


def main():
    if len(sys.argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    folder, out, moments = sys.argv[1], sys.argv[2], [float(s) for s in sys.argv[3:]]
    os.makedirs(out, exist_ok=True)
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = DevTools(f"http://127.0.0.1:{server.server_address[1]}/index.html?test")
    try:
        deadline = time.time() + 60
        while page.evaluate("window.qv ? qv.state : 'none'") != "question":
            if time.time() > deadline:
                print("the question never came")
                return 1
            time.sleep(0.2)
        page.evaluate("document.getElementById('no').click()")
        first = None
        for second in moments:
            while (page.evaluate("qv.show().seconds") or 0) < second:
                if page.evaluate("qv.state") != "running":
                    print(f"page state {page.evaluate('qv.state')}")
                    return 1
                time.sleep(0.05)
            shown = page.evaluate("[qv.show().seconds, qv.frames, performance.now()]")
            first = first or shown
            shot = page.call("Page.captureScreenshot", {"format": "png"})["data"]
            with open(os.path.join(out, f"page-{second:05.1f}s.png"), "wb") as f:
                f.write(base64.b64decode(shot))
            print(f"{shown[0]:6.2f} s: screenshot taken, {shown[1]} frames so far")
        if first and shown is not first:
            rate = (shown[1] - first[1]) / ((shown[2] - first[2]) / 1000.0)
            print(f"{rate:.1f} frames a second from {first[0]:.1f} s to {shown[0]:.1f} s of the show "
                  f"(screenshots in between); canvas {page.evaluate('[canvas.width, canvas.height]')}")
        print(f"state {page.evaluate('qv.state')}, answered to first frame "
              f"{page.evaluate('qv.firstFrameAt - qv.answeredAt'):.0f} ms")
    finally:
        page.close()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
