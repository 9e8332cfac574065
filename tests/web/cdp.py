"""A small client of chromium's DevTools protocol over a pipe, for the page's tests and the
benchmark. No browser is downloaded: it starts the installed chromium headless with
--remote-debugging-pipe, so the browser reads commands on its fd 3 and writes replies and
events on its fd 4, each message one JSON text ended by a NUL byte.

    with Browser(width, height) as browser:
        page = browser.new_page()
        page.navigate(url)
        page.evaluate("qv.state")

One reader thread takes every message off the pipe: replies wake the caller that waits for
them, events are kept per session (console errors and exceptions are gathered as they come,
so a test can ask at any time what the page reported). The browser runs in its own process
group with its own profile folder; close() (or leaving the with-block, also on an exception)
kills the whole group and removes the folder.
"""
import base64
import fcntl
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

CHROMIUM = os.environ.get("QV_CHROMIUM", "/usr/bin/chromium")

# WebGL through SwiftShader (no GPU here); no sandbox, since the tests run as root; nothing
# that talks to the network or shows first-run pages.
FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--disable-sync",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-default-apps",
    "--mute-audio",
    "--hide-scrollbars",
    "--force-device-scale-factor=1",
    # A page that is not in front keeps its timers and frames: the tests' page is the only one.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


# WebGL through Mesa's llvmpipe instead (ANGLE on the machine's GL): a browser with a window,
# on the X display DISPLAY names, since Mesa's GL needs one here; chromium blocks llvmpipe
# for WebGL unless told otherwise.
LLVMPIPE = {"--headless=new": None, "--use-angle=swiftshader": "--use-angle=gl",
            "--enable-unsafe-swiftshader": "--ignore-gpu-blocklist"}


class CdpError(Exception):
    pass


class Browser:
    def __init__(self, width=1280, height=800, extra_flags=(), audible=False, env=None, gl="swiftshader"):
        self.profile = tempfile.mkdtemp(prefix="qv-chromium.")
        flags = [f for f in FLAGS if not (audible and f == "--mute-audio")]
        if gl == "llvmpipe":
            flags = [LLVMPIPE.get(f, f) for f in flags if LLVMPIPE.get(f, f)]
        # fd 3: commands to the browser; fd 4: its replies and events.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        # Moved into place in the child; the two numbers are kept open past the closing of
        # every other descriptor, which comes after this.
        # (through numbers above both, so that neither end is overwritten before it is moved).
        def child_fds():
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.log = open(os.path.join(self.profile, "browser.log"), "w+b")
        # The screen is the window's size (headless, it would be 800 x 600 whatever the window):
        # full screen then fills the window, as on a desktop whose browser is maximised.
        screen = [f"--screen-info={{{width}x{height}}}"] if gl != "llvmpipe" else []  # a real screen's there
        args = [CHROMIUM, *flags, f"--window-size={width},{height}", *screen,
                f"--user-data-dir={self.profile}",
                "--remote-debugging-pipe", *extra_flags, "about:blank"]
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     preexec_fn=child_fds, pass_fds=(3, 4),
                                     start_new_session=True, env=env)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._cond = threading.Condition(self._lock)
        self._replies = {}
        self._events = []  # (sessionId, method, params, time) in arrival order
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        try:
            self.send("Target.setDiscoverTargets", {"discover": True}, timeout=30)
        except CdpError:
            self.close()  # no with-block holds a browser that failed to start: clean up here
            raise

    # --- the pipe ------------------------------------------------------------------------
    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                text, buffer = buffer.split(b"\0", 1)
                message = json.loads(text)
                with self._cond:
                    if "id" in message:
                        self._replies[message["id"]] = message
                    else:
                        self._events.append((message.get("sessionId"), message["method"],
                                             message.get("params", {}), time.monotonic()))
                    self._cond.notify_all()
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def send(self, method, params=None, session=None, timeout=30):
        return self.reply(self.post(method, params, session), method, timeout)

    def post(self, method, params=None, session=None):
        """Sends a command without waiting for its reply: its number, for reply()."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                data = data[os.write(self._to_browser, data):]
        except OSError as e:
            raise CdpError(f"{method}: the browser went away ({e}; {self.log_tail()})") from None
        return ident

    def reply(self, ident, method, timeout=30):
        deadline = time.monotonic() + timeout
        with self._cond:
            while ident not in self._replies:
                if self._closed:
                    raise CdpError(f"{method}: the browser went away ({self.log_tail()})")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"{method}: no reply in {timeout} s")
                self._cond.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')} {reply['error'].get('data', '')}")
        return reply.get("result", {})

    def events(self, session=None, method=None, since=0):
        """Events so far (of a session, of a method), from index `since` of the whole list."""
        with self._lock:
            return [e for e in self._events[since:]
                    if (session is None or e[0] == session) and (method is None or e[1] == method)]

    def event_count(self):
        with self._lock:
            return len(self._events)

    def wait_event(self, method, session=None, since=0, timeout=30, test=lambda params: True):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for s, m, p, _ in self._events[since:]:
                    if m == method and (session is None or s == session) and test(p):
                        return p
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise CdpError(f"no {method} in {timeout} s")
                self._cond.wait(left)

    def log_tail(self, lines=20):
        try:
            self.log.flush()
            with open(self.log.name, "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode(errors="replace")
        except OSError:
            return ""

    # --- pages -----------------------------------------------------------------------------
    def new_page(self, url="about:blank"):
        target = self.send("Target.createTarget", {"url": url})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("Browser.close", timeout=5)
                self.proc.wait(timeout=5)
            except (CdpError, OSError, subprocess.TimeoutExpired):
                pass
        # Whatever is left of the browser's processes (renderer, GPU, audio utility) goes too.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# Keys as the browser's input layer wants them: key, code, Windows virtual-key code.
KEYS = {
    "Escape": ("Escape", "Escape", 27),
    "Enter": ("Enter", "Enter", 13),
    "Space": (" ", "Space", 32),
    "F1": ("F1", "F1", 112),
    "F2": ("F2", "F2", 113),
    "F3": ("F3", "F3", 114),
    "F4": ("F4", "F4", 115),
    "Y": ("y", "KeyY", 89),
    "N": ("n", "KeyN", 78),
}


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.first_event = browser.event_count()
        for domain in ("Runtime", "Log", "Page"):
            self.send(f"{domain}.enable")

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def navigate(self, url, timeout=30):
        since = self.browser.event_count()
        reply = self.send("Page.navigate", {"url": url})
        if reply.get("errorText"):
            raise CdpError(f"navigate {url}: {reply['errorText']}")
        self.browser.wait_event("Page.loadEventFired", self.session, since, timeout)

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression (a promise is awaited), or CdpError when it threw."""
        reply = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                               "returnByValue": True}, timeout)
        if "exceptionDetails" in reply:
            details = reply["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"{expression}: {text}")
        return reply["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Waits until the expression is truthy; returns its value, or CdpError on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"waited {timeout} s for {expression}; last value {value!r}")
            time.sleep(interval)

    def click(self, selector):
        """A mouse click in the middle of the element, as a person's press and release."""
        box = self.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
            if (!e) return null; const r = e.getBoundingClientRect();
            return {{x: r.left + r.width / 2, y: r.top + r.height / 2}}; }})()""")
        if not box:
            raise CdpError(f"no element {selector}")
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": box["x"], "y": box["y"], "button": "left" if kind != "mouseMoved" else "none"}
            if kind != "mouseMoved":
                params["clickCount"] = 1
            self.send("Input.dispatchMouseEvent", params)

    def tap(self, name):
        """A quick finger's tap: the key down, then up at once."""
        key, code, vk = KEYS[name]
        common = {"key": key, "code": code, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        down = dict(common, type="keyDown")
        if len(key) == 1:
            down["text"] = key
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", dict(common, type="keyUp"))

    def double_tap(self, x, y):
        """Two quick taps, sent together so that a busy browser does not spread them apart."""
        sent = []
        for _ in range(2):
            for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
                sent.append(self.browser.post("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points},
                                              self.session))
        for ident in sent:
            self.browser.reply(ident, "Input.dispatchTouchEvent")

    def touch(self, x, y, hold=0.0):
        """A finger on the screen at (x, y) in CSS pixels, lifted after `hold` seconds (0: a
        quick tap, its two events sent together so that a busy browser does not spread them
        apart)."""
        if hold:
            self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            time.sleep(hold)
            self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            return
        sent = [self.browser.post("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points}, self.session)
                for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", []))]
        for ident in sent:
            self.browser.reply(ident, "Input.dispatchTouchEvent")

    def centre(self, selector):
        """The middle of the element's box in CSS pixels."""
        box = self.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
            if (!e) return null; const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
        if not box:
            raise CdpError(f"no element {selector}")
        return box

    def emulate(self, width, height, scale, touch=True, angle=None):
        """A phone's or tablet's screen: WIDTH x HEIGHT CSS pixels of SCALE device pixels each,
        a mobile viewport, touch; `angle` (0 or 90) the screen's orientation. Called again with
        the sides swapped, it rotates the device."""
        angle = (0 if height >= width else 90) if angle is None else angle
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "portraitPrimary" if angle == 0 else "landscapePrimary", "angle": angle}})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def screenshot(self, selector="#canvas"):
        """PNG bytes of the element's box on the screen, at one device pixel per CSS pixel."""
        box = self.evaluate(f"""(() => {{ const r = document.querySelector({json.dumps(selector)})
            .getBoundingClientRect(); return {{x: r.left, y: r.top, width: r.width, height: r.height}}; }})()""")
        box["scale"] = 1
        reply = self.send("Page.captureScreenshot", {"format": "png", "clip": box, "captureBeyondViewport": False})
        return base64.b64decode(reply["data"])

    def problems(self):
        """What the page reported as an error so far: console errors, uncaught exceptions, log
        entries of level error (a failed load of a file among them)."""
        found = []
        for _, method, params, _ in self.browser.events(self.session, since=self.first_event):
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console." + params["type"] + ": " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                d = params["exceptionDetails"]
                thrown = d.get("exception", {})
                what = thrown.get("description") or str(thrown.get("value", ""))
                found.append(f"exception: {d.get('text', '')} {what} ({d.get('url', '')}:{d.get('lineNumber', 0) + 1})")
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                e = params["entry"]
                found.append(f"log ({e.get('source')}): {e.get('text')} {e.get('url', '')}")
        return found
