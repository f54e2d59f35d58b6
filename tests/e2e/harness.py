"""End-to-end harness: the real test-build executable in a real window under
Xvfb, driven through WebKitWebDriver. Python standard library only.

Each AppSession gets a temporary HOME with its XDG directories, a PATH that
starts with a directory of fake programs (a logging `hyprctl` always, a fake
default browser, and whatever the test adds), a display on the test process's
one X server and its own driver port. Everything it starts is stopped when it
ends, also on failure.

    class MyTest(harness.AppTestCase):
        def test_title(self):
            app = self.start_app(hyprctl={"version": harness.answer("Hyprland 0.45.0")})
            self.assertEqual(app.title(), "desktop")
            app.click(app.find("button.primary"))
            self.assertIn(["reload"], app.calls("hyprctl"))

Environment (set by CTest): TARNVIK_EXE (the executable), TARNVIK_SOURCE_DIR,
TARNVIK_PAGE_DIR (the built page), TARNVIK_E2E_ARTIFACTS (where logs and
screenshots go).
"""

from __future__ import annotations

import atexit
import base64
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import uuid
from pathlib import Path
from typing import Any, Callable, Iterable

import x11

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
PAGE_ORIGIN = "tarnvik://localhost"
WEBDRIVER = os.environ.get("TARNVIK_WEBDRIVER", "/usr/bin/WebKitWebDriver")

# True while a status line shows and the element lies in the part of the page
# that moves when it goes.
MOVES_WITH_STATUS_LINE = ("return !!document.querySelector('.status-bar')"
                          " && !!arguments[0].closest('.content')")
UNDER_STATUS_LINE = "return !!arguments[0].closest('.content')"

# Whether the start-up sequence has shown its last status message: the
# connection check's, and with Hyprland running the configuration load's
# after it. Read from the record STATUS_WATCH keeps.
STARTUP_MESSAGES_SHOWN = """
const seen = (globalThis.__statusWatch || {seen: []}).seen.map((s) => s[0]);
const i = seen.findIndex((t) => ['Connected to Hyprland', 'Hyprland not running',
                                 'Failed to check Hyprland status'].includes(t));
if (i < 0) return false;
if (seen[i] !== 'Connected to Hyprland') return true;
return seen.slice(i + 1).some((t) => t === 'Configuration loaded' || t.startsWith('Failed to load config: '));
"""

# Records every message the status line shows, however briefly. A message
# shown less than 3000 ms after an earlier one goes with the earlier one's
# timer, so it may be on screen for a few milliseconds only: too short for
# polling, not for a mutation observer. Installed once per document.
STATUS_WATCH = """
if (!globalThis.__statusWatch) {
    const w = globalThis.__statusWatch = {seen: [], taken: 0, last: performance.now()};
    let shown = null;
    const look = () => {
        const el = document.querySelector('.status-bar');
        const now = el ? [el.textContent, el.className] : null;
        const key = now ? now.join('\\n') : null;
        if (key === shown) return;
        shown = key;
        if (!now) return;
        w.seen.push(now);
        w.last = performance.now();  // its timer runs out 3000 ms from here
    };
    new MutationObserver(look).observe(document.documentElement,
        {subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class']});
    look();
}
return true;
"""

# Starts (true) or ends (false) a 1 px change in the page's bottom-right
# corner every 30 ms.
SCREENSHOT_NUDGE = """
clearInterval(globalThis.__screenshotNudge);
document.getElementById('__screenshot-nudge')?.remove();
if (!arguments[0]) return;
const el = document.createElement('div');
el.id = '__screenshot-nudge';
el.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
document.documentElement.appendChild(el);
let n = 0;
globalThis.__screenshotNudge = setInterval(() => { el.style.background = (n++ & 1) ? '#010101' : '#020202'; }, 30);
"""

# What a fake program prints and how it ends, per first argument.
NOT_RUNNING = {"stdout": "", "stderr": "HYPRLAND_INSTANCE_SIGNATURE not set! (is hyprland running?)\n", "status": 1}


def answer(stdout: str = "", stderr: str = "", status: int = 0) -> dict:
    """One answer of a fake program."""
    return {"stdout": stdout, "stderr": stderr, "status": status}


def executable() -> Path:
    exe = os.environ.get("TARNVIK_EXE")
    if not exe:
        raise unittest.SkipTest("TARNVIK_EXE is not set (run through CTest)")
    return Path(exe)


def artifacts_root() -> Path:
    root = os.environ.get("TARNVIK_E2E_ARTIFACTS")
    if not root:
        root = str(Path(os.environ.get("TARNVIK_BUILD_DIR", tempfile.gettempdir())) / "artifacts")
    path = Path(root)
    path.mkdir(parents=True, exist_ok=True)
    return path


def page_dir() -> Path:
    return Path(os.environ["TARNVIK_PAGE_DIR"])


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition: Callable[[], Any], timeout: float = 20.0, interval: float = 0.1, what: str = "condition"):
    """Polls until condition() is truthy and returns its value. Most
    conditions hold within a few polls, so the pause starts at 20 ms and
    doubles up to interval."""
    deadline = time.monotonic() + timeout
    last_error: Exception | None = None
    pause = min(0.02, interval)
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # noqa: BLE001 - kept for the message below
            last_error = e
        time.sleep(pause)
        pause = min(pause * 2, interval)
    raise AssertionError(f"timed out after {timeout}s waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


# --- processes ---------------------------------------------------------------


def stop_process_group(proc: subprocess.Popen | None, grace: float = 5.0) -> None:
    """Ends a process started with its own session, with all of its group."""
    if proc is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
        proc.poll()  # reaps the leader, so its group can empty
        if not _group_alive(proc.pid):
            break
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            proc.poll()
            if not _group_alive(proc.pid):
                break
            time.sleep(0.02)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


def _group_alive(pgid: int) -> bool:
    """Whether a process of the group still runs. Zombies do not count: a
    member whose parent has died (the bus's helpers, the web processes) is
    left to init, which reaps it when it will, and it holds nothing by then."""
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
        fields = stat[stat.rindex(b")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] not in (b"Z", b"X"):
            return True
    return False


def _kill_marked(marker: str) -> None:
    """Kills whatever still carries the session's marker in its environment
    (processes that left the process group, such as web processes)."""
    needle = f"TARNVIK_E2E_SESSION={marker}".encode()
    me = os.getpid()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == me:
            continue
        try:
            env = (entry / "environ").read_bytes()
        except OSError:
            continue
        if needle in env.split(b"\0"):
            try:
                os.kill(int(entry.name), signal.SIGKILL)
            except OSError:
                pass


class Xvfb:
    """A private X server; the server picks a free display number itself."""

    def __init__(self, width: int = 2560, height: int = 1600):
        self.size = (width, height)
        self.proc: subprocess.Popen | None = None
        self.display: str | None = None

    def start(self) -> str:
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        data = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_fd, "rb", buffering=0) as r:
            while not data.endswith(b"\n") and time.monotonic() < deadline:
                chunk = r.read(16)
                if not chunk:
                    break
                data += chunk
        if not data.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + data.decode().strip()
        return self.display

    def stop(self) -> None:
        stop_process_group(self.proc, grace=2.0)
        self.proc = None


class SharedDisplay:
    """A session's display on the one X server of the test process, which
    its sessions take in turn: instead of a server of its own (about 0.4 s
    to start), a session waits until the windows of the one before it have
    gone with its processes. A session started while another holds the
    server gets a server of its own."""

    _server: Xvfb | None = None
    _held = False

    def __init__(self):
        self.display: str | None = None
        self._own: Xvfb | None = None
        self._holding = False

    @classmethod
    def _running(cls) -> Xvfb:
        server = cls._server
        if server is None or server.proc is None or server.proc.poll() is not None:
            server = cls._server = Xvfb()
            server.start()
            atexit.register(server.stop)
        return server

    def start(self) -> str:
        if SharedDisplay._held:
            self._own = Xvfb()
            self.display = self._own.start()
            return self.display
        self.display = self._running().display
        SharedDisplay._held = self._holding = True
        with x11.connect(self.display) as conn:
            wait_until(lambda: not conn.top_level_windows(), timeout=20,
                       what="the windows of the session before to go")
        return self.display

    def stop(self) -> None:
        """Gives the shared server back; it ends with the process."""
        if self._own:
            self._own.stop()
            self._own = None
        if self._holding:
            SharedDisplay._held = self._holding = False


class PrivateBus:
    """A session bus of our own (and, when asked, an unlocked keyring on it),
    so nothing reaches the desktop's real services."""

    def __init__(self, root: Path, env: dict[str, str], keyring: bool):
        self.root, self.env, self.keyring = root, env, keyring
        self.procs: list[subprocess.Popen] = []
        self.address = ""

    def start(self) -> str:
        sock = self.root / "bus"
        self.address = f"unix:path={sock}"
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={self.address}"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.procs.append(bus)
        wait_until(sock.exists, timeout=10, what="the session bus")
        if self.keyring:
            env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.address)
            keyring = subprocess.Popen(
                ["gnome-keyring-daemon", "--unlock", "--replace", "--foreground", "--components=secrets"],
                env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            keyring.stdin.write(b"pw")
            keyring.stdin.close()
            self.procs.append(keyring)
            wait_until(lambda: self._keyring_ready(env), timeout=10, what="the keyring")
        return self.address

    @staticmethod
    def _keyring_ready(env: dict[str, str]) -> bool:
        """Whether the store answers with an unlocked default collection. The
        name is asked for first: a call to it while unowned would have the bus
        start a keyring of its own."""
        def call(dest: str, path: str, method: str, *args: str) -> str:
            out = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                                  "--method", method, *args], env=env, capture_output=True, text=True, timeout=10)
            return out.stdout if out.returncode == 0 else ""
        owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                     "org.freedesktop.secrets")
        if "true" not in owned:
            return False
        found = re.search(r"objectpath '([^']+)'", call("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                        "org.freedesktop.Secret.Service.ReadAlias", "default"))
        if not found or found.group(1) == "/":
            return False
        locked = call("org.freedesktop.secrets", found.group(1), "org.freedesktop.DBus.Properties.Get",
                      "org.freedesktop.Secret.Collection", "Locked")
        return "false" in locked

    def stop(self) -> None:
        for p in reversed(self.procs):
            stop_process_group(p, grace=2.0)
        self.procs.clear()


# --- fake programs -----------------------------------------------------------

_FAKE_PROGRAM = r'''#!{python}
# Fake {name}: logs its argument list and answers from its table.
import json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join({log_dir!r}, "{name}.log"), "a", encoding="utf-8") as log:
    log.write(json.dumps({{"args": sys.argv[1:], "time": time.monotonic_ns()}}) + "\n")
with open(os.path.join(here, ".{name}.json"), encoding="utf-8") as f:
    table = json.load(f)
key = sys.argv[1] if len(sys.argv) > 1 else ""
a = table.get(key, table.get("*", {{}}))
if a.get("sleep"):
    time.sleep(a["sleep"])
if a.get("hold"):
    # Answers once the test lets it (FakePrograms.release), two minutes at most.
    gate, deadline = os.path.join(here, ".{name}.go"), time.monotonic() + 120
    while not os.path.exists(gate) and time.monotonic() < deadline:
        time.sleep(0.02)
sys.stdout.write(a.get("stdout", ""))
sys.stderr.write(a.get("stderr", ""))
sys.exit(a.get("status", 0))
'''


class FakePrograms:
    """A directory of fake programs put first on PATH. Each logs its argument
    lists (one JSON line per call) and answers per first argument from a
    table: {"version": answer("Hyprland 0.45.0"), "*": answer(status=1)}.
    An answer with "hold": True waits until the test calls release(name)."""

    def __init__(self, bin_dir: Path, log_dir: Path):
        self.bin_dir, self.log_dir = bin_dir, log_dir
        bin_dir.mkdir(parents=True, exist_ok=True)
        log_dir.mkdir(parents=True, exist_ok=True)

    def add(self, name: str, table: dict[str, dict] | None = None) -> Path:
        """A logging fake answering from table (default: print nothing, exit 0)."""
        path = self.bin_dir / name
        path.write_text(_FAKE_PROGRAM.format(python=sys.executable, name=name, log_dir=str(self.log_dir)))
        path.chmod(0o755)
        self.set_answers(name, table if table is not None else {"*": answer()})
        return path

    def set_answers(self, name: str, table: dict[str, dict]) -> None:
        """Changes a fake's answers; takes effect with its next call."""
        (self.bin_dir / f".{name}.json").write_text(json.dumps(table))

    def release(self, name: str) -> None:
        """Lets the held calls of a fake answer, and its later calls too."""
        (self.bin_dir / f".{name}.go").touch()

    def add_script(self, name: str, text: str) -> Path:
        """A fake with a script of the test's own (it should log for itself)."""
        path = self.bin_dir / name
        path.write_text(text)
        path.chmod(0o755)
        return path

    def calls(self, name: str) -> list[list[str]]:
        """The argument lists the fake was called with, oldest first."""
        return [entry["args"] for entry in self.call_log(name)]

    def call_log(self, name: str) -> list[dict]:
        log = self.log_dir / f"{name}.log"
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines() if line.strip()]


# --- a local web server for cross-origin tests -------------------------------


class LocalServer:
    """Serves {path: (bytes | str, content type)} on 127.0.0.1 and records the
    paths asked for."""

    def __init__(self, files: dict[str, tuple[bytes | str, str]]):
        self.files = {p: (c.encode() if isinstance(c, str) else c, t) for p, (c, t) in files.items()}
        self.requests: list[str] = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the server's interface
                server.requests.append(self.path)
                body, ctype = server.files.get(self.path.split("?")[0], (None, None))
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_POST = do_GET  # noqa: N815

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self) -> str:
        return f"http://127.0.0.1:{self.httpd.server_address[1]}"

    def url(self, path: str) -> str:
        return self.origin + path

    def stop(self) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()


# --- WebDriver ----------------------------------------------------------------


class WebDriverError(AssertionError):
    pass


class AppSession:
    """One run of the application under WebDriver, with its own HOME, PATH,
    X display and driver. Use as a context manager, or through
    AppTestCase.start_app, which stops it at the test's end."""

    def __init__(self, name: str = "session", *, hyprctl: dict[str, dict] | None = None,
                 fakes: dict[str, dict] | None = None, download_dir: str | None = "Downloads",
                 private_bus: bool = True, keyring: bool = False, env: dict[str, str] | None = None,
                 before_start: Callable[["AppSession"], None] | None = None):
        self.name = re.sub(r"[^A-Za-z0-9_.-]+", "_", name)
        self.root = Path(tempfile.mkdtemp(prefix="tarnvik-e2e-"))
        self.home = self.root / "home"
        self.config_home = self.home / ".config"
        self.data_home = self.home / ".local" / "share"
        self.runtime_dir = self.root / "runtime"
        self.tmp_dir = self.root / "tmp"
        for d in (self.home, self.config_home, self.data_home, self.home / ".cache", self.tmp_dir):
            d.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700)
        self.fakes = FakePrograms(self.root / "bin", self.root / "logs")
        self.fakes.add("hyprctl", hyprctl if hyprctl is not None else {"*": NOT_RUNNING})
        for prog, table in (fakes or {}).items():
            self.fakes.add(prog, table)
        self._install_fake_browser()
        # The desktop's download folder; None leaves it unset (the fallback ~/Downloads).
        self.download_dir = self.home / (download_dir or "Downloads")
        if download_dir is not None:
            (self.config_home / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="$HOME/{download_dir}"\n')
        self.marker = uuid.uuid4().hex
        self.private_bus, self.keyring = private_bus, keyring
        self.extra_env = env or {}
        self.before_start = before_start
        # What the driver starts as the browser; before_start may put a
        # wrapper of the executable here.
        self.binary: Path | None = None
        self.xvfb = SharedDisplay()
        self.bus: PrivateBus | None = None
        self.driver: subprocess.Popen | None = None
        self.driver_log = self.root / "driver-and-app.log"
        self.port = 0
        self.session_id: str | None = None
        self.artifacts = artifacts_root() / self.name

    # -- setup ---------------------------------------------------------------

    def _install_fake_browser(self) -> None:
        """The desktop's default browser is a logging fake, so a link the page
        opens lands in calls("browser") and never in a real browser."""
        self.fakes.add("browser")
        apps = self.data_home / "applications"
        apps.mkdir(parents=True, exist_ok=True)
        (apps / "tarnvik-e2e-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Fake browser\n"
            f"Exec={self.fakes.bin_dir / 'browser'} %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n")
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n"
            "x-scheme-handler/http=tarnvik-e2e-browser.desktop\n"
            "x-scheme-handler/https=tarnvik-e2e-browser.desktop\n"
            "text/html=tarnvik-e2e-browser.desktop\n")

    def environment(self) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "DBUS_", "GTK_"))}
        env.update({
            "HOME": str(self.home),
            "PATH": f"{self.fakes.bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_STATE_HOME": str(self.home / ".local" / "state"),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "TMPDIR": str(self.tmp_dir),
            "DISPLAY": self.xvfb.display or "",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GIO_USE_VFS": "local",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            # GTK and WebKit keep allocations of their own until exit.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
            "UBSAN_OPTIONS": "print_stacktrace=1",
            "TARNVIK_E2E_SESSION": self.marker,
        })
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address if self.bus else f"unix:path={self.root / 'no-bus'}"
        env.update(self.extra_env)
        return env

    def start(self) -> "AppSession":
        try:
            self.xvfb.start()
            if self.private_bus:
                self.bus = PrivateBus(self.root, self.environment(), self.keyring)
                self.bus.start()
            if self.before_start:
                self.before_start(self)
            self.port = free_port()
            log = open(self.driver_log, "wb")
            self.driver = subprocess.Popen(
                [WEBDRIVER, f"--port={self.port}", "--host=127.0.0.1"], env=self.environment(),
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            log.close()
            wait_until(self._driver_ready, timeout=20, what="WebKitWebDriver")
            caps = {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": str(self.binary or executable()), "args": []},
                "timeouts": {"script": 30000, "pageLoad": 60000, "implicit": 0},
            }}}
            value = self._request("POST", "/session", caps, timeout=90)
            self.session_id = value["sessionId"]
            self.wait_for_page()
            return self
        except BaseException:
            self.stop()
            raise

    def _driver_ready(self) -> bool:
        if self.driver and self.driver.poll() is not None:
            raise RuntimeError(f"WebKitWebDriver ended: {self.log_text()[-2000:]}")
        try:
            self._request("GET", "/status", None, timeout=2)
            return True
        except (urllib.error.URLError, ConnectionError, OSError):
            return False

    def wait_for_page(self, timeout: float = 60) -> None:
        """Waits until the embedded page has loaded and mounted."""
        try:
            wait_until(lambda: self.execute(
                "return document.readyState === 'complete' && location.origin === arguments[0]"
                " && document.getElementById('app') !== null && document.getElementById('app').childElementCount > 0",
                PAGE_ORIGIN), timeout=timeout, what="the embedded page")
            self.execute(STATUS_WATCH)
        except AssertionError as e:
            tail = "\n".join(self.log_text().splitlines()[-20:])
            raise AssertionError(f"{e}\n--- application output ---\n{tail}") from None

    # -- teardown ------------------------------------------------------------

    def stop(self) -> None:
        try:
            if self.session_id:
                try:
                    self._request("DELETE", f"/session/{self.session_id}", None, timeout=10)
                except Exception:  # noqa: BLE001 - best effort, the group is killed below
                    pass
                self.session_id = None
            stop_process_group(self.driver)
            self.driver = None
            _kill_marked(self.marker)
        finally:
            if self.bus:
                self.bus.stop()
                self.bus = None
            self.xvfb.stop()
            self._save_artifacts()
            shutil.rmtree(self.root, ignore_errors=True)

    def _save_artifacts(self) -> None:
        self.artifacts.mkdir(parents=True, exist_ok=True)
        if self.driver_log.exists():
            shutil.copyfile(self.driver_log, self.artifacts / "driver-and-app.log")
        logs = self.fakes.log_dir
        if logs.exists():
            for f in logs.iterdir():
                shutil.copyfile(f, self.artifacts / f.name)

    def __enter__(self) -> "AppSession":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    # -- WebDriver commands --------------------------------------------------

    def _request(self, method: str, path: str, body: Any, timeout: float = 60) -> Any:
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                payload = json.loads(resp.read() or b"{}")
        except urllib.error.HTTPError as e:
            text = e.read().decode(errors="replace")
            try:
                v = json.loads(text).get("value", {})
                raise WebDriverError(f"{method} {path}: {v.get('error')}: {v.get('message')}") from None
            except (ValueError, AttributeError):
                raise WebDriverError(f"{method} {path}: HTTP {e.code}: {text}") from None
        return payload.get("value")

    def command(self, method: str, path: str, body: Any = None, timeout: float = 60) -> Any:
        return self._request(method, f"/session/{self.session_id}{path}", body, timeout)

    def execute(self, script: str, *args: Any) -> Any:
        """Runs script (a function body; arguments in `arguments`) in the page."""
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args: Any, timeout: float = 60) -> Any:
        """Like execute; the script calls arguments[arguments.length - 1] with its result."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=timeout)

    def invoke(self, cmd: str, args: dict | None = None) -> dict:
        """Sends one command call from the page, as the page's bridge sends it,
        and returns the shell's answer {"ok": ..., "value": ...}."""
        return self.execute_async(
            "const [cmd, args, done] = arguments;"
            "fetch('tarnvik://localhost/__ipc/' + encodeURIComponent(cmd), {method: 'POST',"
            " headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})"
            ".then(r => r.json()).then(done, e => done({ok: false, value: 'fetch failed: ' + e}));",
            cmd, args if args is not None else {})

    def title(self) -> str:
        return self.command("GET", "/title")

    def url(self) -> str:
        return self.command("GET", "/url")

    def find(self, css: str) -> dict:
        """The first element matching css (an element reference)."""
        return self.command("POST", "/element", {"using": "css selector", "value": css})

    def find_all(self, css: str) -> list[dict]:
        return self.command("POST", "/elements", {"using": "css selector", "value": css})

    def wait_for(self, css: str, timeout: float = 20) -> dict:
        return wait_until(lambda: self.find_all(css) and self.find_all(css)[0], timeout=timeout, what=css)

    def find_by_text(self, css: str, text: str, timeout: float = 20) -> dict:
        """The first element matching css whose visible text, trimmed, is text."""
        def look():
            for el in self.find_all(css):
                if self.text(el).strip() == text:
                    return el
            return None
        return wait_until(look, timeout=timeout, what=f"{css} with text {text!r}")

    def click(self, element: dict, during_startup: bool = False) -> None:
        """A pointer click on the element's centre, as a user makes it.

        The status line sits above the panels, comes with a message and goes
        away on its own timer, moving everything under it: a click whose
        point was taken before and that is delivered after lands off its
        target. A click into that part of the page therefore waits for the
        start-up sequence's messages to have come (unless the test clicks
        during_startup on purpose) and for the line to go."""
        if not during_startup and self.execute(UNDER_STATUS_LINE, element):
            wait_until(lambda: self.execute(STARTUP_MESSAGES_SHOWN), timeout=30,
                       what="the start-up's status messages before a click under the status line")
        if self.execute(MOVES_WITH_STATUS_LINE, element):
            wait_until(lambda: not self.execute(MOVES_WITH_STATUS_LINE, element), timeout=10,
                       what="the status line to clear before a click under it")
        self.command("POST", f"/element/{element[ELEMENT_KEY]}/click", {})

    def text(self, element: dict) -> str:
        return self.command("GET", f"/element/{element[ELEMENT_KEY]}/text")

    def attribute(self, element: dict, name: str) -> str | None:
        return self.command("GET", f"/element/{element[ELEMENT_KEY]}/attribute/{name}")

    def property(self, element: dict, name: str) -> Any:
        return self.command("GET", f"/element/{element[ELEMENT_KEY]}/property/{name}")

    def send_keys(self, element: dict, text: str) -> None:
        self.command("POST", f"/element/{element[ELEMENT_KEY]}/value", {"text": text})

    def clear(self, element: dict) -> None:
        self.command("POST", f"/element/{element[ELEMENT_KEY]}/clear", {})

    def actions(self, actions: list[dict]) -> None:
        """Raw WebDriver actions (pointer drags, key presses)."""
        self.command("POST", "/actions", {"actions": actions})

    def release_actions(self) -> None:
        self.command("DELETE", "/actions")

    def switch_to_frame(self, element: dict | None) -> None:
        """Into an iframe element, or back to the top document with None."""
        self.command("POST", "/frame", {"id": element})

    def window_rect(self) -> dict:
        return self.command("GET", "/window/rect")

    def set_window_rect(self, width: int | None = None, height: int | None = None, x: int | None = None,
                        y: int | None = None) -> dict:
        rect = {k: v for k, v in {"width": width, "height": height, "x": x, "y": y}.items() if v is not None}
        return self.command("POST", "/window/rect", rect)

    def next_frames(self) -> None:
        """Returns once the page has drawn two more frames: input delivered
        before this call has been handled and its outcome drawn by then."""
        self.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()))")

    def screenshot(self, name: str) -> Path:
        """Saves a PNG of the page under the session's artifacts, once two
        frames were drawn: the first capture can otherwise show an old frame."""
        self.next_frames()
        self.artifacts.mkdir(parents=True, exist_ok=True)
        path = self.artifacts / (name if name.endswith(".png") else name + ".png")
        # The engine captures after the next frame it draws, and a page at
        # rest painted without GPU layers draws none: a corner pixel that
        # keeps changing brings one.
        self.execute(SCREENSHOT_NUDGE, True)
        try:
            path.write_bytes(base64.b64decode(self.command("GET", "/screenshot")))
        finally:
            self.execute(SCREENSHOT_NUDGE, False)
        return path

    # -- what the fakes saw --------------------------------------------------

    def calls(self, program: str) -> list[list[str]]:
        """Argument lists a fake program was called with."""
        return self.fakes.calls(program)

    def log_text(self) -> str:
        """What the driver and the application wrote so far."""
        return self.driver_log.read_text(errors="replace") if self.driver_log.exists() else ""

    def app_pids(self) -> list[int]:
        """The application's processes (it and its web processes)."""
        needle = f"TARNVIK_E2E_SESSION={self.marker}".encode()
        pids = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    if needle in (entry / "environ").read_bytes().split(b"\0"):
                        pids.append(int(entry.name))
                except OSError:
                    pass
        return pids


class AppTestCase(unittest.TestCase):
    """Stops every session and server a test starts, whatever happens."""

    def start_app(self, **kwargs) -> AppSession:
        session = AppSession(self.id().split(".", 1)[-1], **kwargs)
        self.addCleanup(session.stop)
        session.start()
        return session

    @classmethod
    def start_shared_app(cls, **kwargs) -> AppSession:
        """One session for every test of the class, stopped after the last
        one, or at once when the class's set-up fails after starting it."""
        session = AppSession(cls.__name__, **kwargs)
        cls.addClassCleanup(session.stop)
        session.start()
        return session

    def serve(self, files: dict[str, tuple[bytes | str, str]]) -> LocalServer:
        server = LocalServer(files)
        self.addCleanup(server.stop)
        return server


def run_program(args: Iterable[str], env: dict[str, str], timeout: float = 60) -> subprocess.CompletedProcess:
    """Runs a program to its end in a session of its own (killed on time-out)."""
    proc = subprocess.Popen(list(args), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        stop_process_group(proc, grace=1.0)
        raise
    finally:
        stop_process_group(proc, grace=1.0)
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)
