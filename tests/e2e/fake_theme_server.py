#!/usr/bin/env python3
"""A stand-in for the theme server in end-to-end tests.

Plain HTTP on 127.0.0.1 only (a test build points its theme-server base
address at it). It answers the four calls of the page (POST /auth/login,
POST /auth/register, GET /themes, POST /themes) from a table that tests set,
and records every request it gets.

From Python:

    with FakeThemeServer(port=0) as server:
        server.set_answer("POST", "/auth/login", status=401, body={"success": False, "message": "Nope"})
        ...
        server.requests()  # [{"method", "path", "headers", "body", "json"}, ...]

From another process, through the control paths (not under the prefix):

    POST /__control/answer    {"method", "path", "status", "body" | "raw", "delay", "drop", "hold"}
    POST /__control/release   lets every held request answer
    POST /__control/reset     default answers, no recorded requests
    GET  /__control/requests  the recorded requests, oldest first

For the address the test build's page was built with (its CMake cache's
TARNVIK_THEME_SERVER, found through TARNVIK_BUILD_DIR):

    server = FakeThemeServer.for_test_build().start()

A server on a fixed port holds a lock file while it runs, so a second one
(another test program, another build directory) waits for the first to stop
instead of failing to bind.

Run as a program it prints one line "READY <base address>" and serves until
it is stopped (SIGTERM or SIGINT).
"""

from __future__ import annotations

import argparse
import copy
import fcntl
import json
import os
import re
import signal
import socket
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Any, Optional
from urllib.parse import urlsplit

CONTROL = "/__control"
DEFAULT_USER = {"id": 1, "username": "tester", "email": "tester@example.test"}
_NO_BODY = object()


@dataclass
class Answer:
    status: int = 200
    # A JSON value, sent as its JSON text; or `raw`, sent as it is.
    body: Any = None
    raw: Optional[str] = None
    content_type: str = "application/json"
    # Seconds to wait before answering.
    delay: float = 0.0
    # Close the connection without any answer: the page sees no answer. A
    # client may send an idempotent request (GET) once more before it gives up.
    drop: bool = False
    # Wait until release() before answering.
    hold: bool = False

    def payload(self) -> bytes:
        text = self.raw if self.raw is not None else json.dumps(self.body)
        return text.encode("utf-8")


def default_answers() -> dict[tuple[str, str], Answer]:
    def logged_in(status: int, message: str) -> Answer:
        data = {"token": "test-token", "user": DEFAULT_USER}
        return Answer(status, {"success": True, "data": data, "message": message})

    return {
        ("POST", "/auth/login"): logged_in(200, "Logged in"),
        ("POST", "/auth/register"): logged_in(201, "Account created"),
        ("GET", "/themes"): Answer(200, []),
        ("POST", "/themes"): Answer(201, {"success": True, "message": "Theme published"}),
    }


@dataclass
class _State:
    answers: dict[tuple[str, str], Answer] = field(default_factory=default_answers)
    requests: list[dict[str, Any]] = field(default_factory=list)
    preflights: list[dict[str, Any]] = field(default_factory=list)
    released: threading.Event = field(default_factory=threading.Event)
    lock: threading.Lock = field(default_factory=threading.Lock)


class _Handler(BaseHTTPRequestHandler):
    server: "_Server"
    protocol_version = "HTTP/1.1"

    def log_message(self, format: str, *args: Any) -> None:  # noqa: A002 - the base class's name
        pass

    # The page runs on its own scheme, so every answer allows any origin.
    def _cors(self) -> None:
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "Content-Type, Authorization")
        self.send_header("Access-Control-Max-Age", "0")

    def _send(self, status: int, payload: bytes, content_type: str = "application/json") -> None:
        try:
            self.send_response(status)
            self._cors()
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError):
            # The page gave up on the request (a test's client went away).
            self.close_connection = True

    def _read_body(self) -> str:
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length).decode("utf-8", errors="replace") if length else ""

    def _record(self, into: list[dict[str, Any]], path: str, body: str) -> None:
        try:
            parsed = json.loads(body) if body else None
        except ValueError:
            parsed = None
        entry = {
            "method": self.command,
            "path": path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": body,
            "json": parsed,
            "time": time.time(),
        }
        with self.server.state.lock:
            into.append(entry)

    def do_OPTIONS(self) -> None:  # noqa: N802 - http.server's naming
        self._record(self.server.state.preflights, self.path, "")
        self.send_response(204)
        self._cors()
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self) -> None:  # noqa: N802
        self._dispatch()

    def do_POST(self) -> None:  # noqa: N802
        self._dispatch()

    def _dispatch(self) -> None:
        body = self._read_body()
        path = self.path.split("?", 1)[0]
        if path.startswith(CONTROL + "/"):
            self._control(path[len(CONTROL) :], body)
            return
        prefix = self.server.prefix
        if prefix and not (path == prefix or path.startswith(prefix + "/")):
            self._send(404, json.dumps({"success": False, "message": "Not found"}).encode())
            return
        path = path[len(prefix) :]
        self._record(self.server.state.requests, path, body)
        with self.server.state.lock:
            answer = self.server.state.answers.get((self.command, path))
        if answer is None:
            answer = Answer(404, {"success": False, "message": "Not found"})
        if answer.hold:
            self.server.state.released.wait()
        if answer.delay:
            time.sleep(answer.delay)
        if answer.drop:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self._send(answer.status, answer.payload(), answer.content_type)

    def _control(self, what: str, body: str) -> None:
        state = self.server.state
        try:
            if self.command == "GET" and what == "/requests":
                with state.lock:
                    payload = json.dumps(state.requests)
                self._send(200, payload.encode())
            elif self.command == "POST" and what == "/answer":
                spec = json.loads(body)
                self.server.owner.set_answer(
                    spec["method"],
                    spec["path"],
                    status=int(spec.get("status", 200)),
                    body=spec.get("body"),
                    raw=spec.get("raw"),
                    content_type=spec.get("content_type", "application/json"),
                    delay=float(spec.get("delay", 0)),
                    drop=bool(spec.get("drop", False)),
                    hold=bool(spec.get("hold", False)),
                )
                self._send(200, b"{}")
            elif self.command == "POST" and what == "/release":
                self.server.owner.release()
                self._send(200, b"{}")
            elif self.command == "POST" and what == "/reset":
                self.server.owner.reset()
                self._send(200, b"{}")
            else:
                self._send(404, b'{"message": "unknown control path"}')
        except (ValueError, KeyError, TypeError) as error:
            self._send(400, json.dumps({"message": str(error)}).encode())


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    # A fixed port may be reused right after an earlier run.
    allow_reuse_address = True

    def __init__(self, owner: "FakeThemeServer", port: int, prefix: str) -> None:
        super().__init__(("127.0.0.1", port), _Handler)
        self.owner = owner
        self.state = owner._state
        self.prefix = prefix


class FakeThemeServer:
    """The fake server; start() binds 127.0.0.1 (port 0: any free port)."""

    def __init__(self, port: int = 0, prefix: str = "/api") -> None:
        self._state = _State()
        self._prefix = "/" + prefix.strip("/") if prefix.strip("/") else ""
        self._port = port
        self._server: Optional[_Server] = None
        self._thread: Optional[threading.Thread] = None
        self._lock: Optional[_PortLock] = None

    @classmethod
    def for_test_build(cls) -> "FakeThemeServer":
        """A server on the address the test build's page was built with (not
        started). The build must point its theme server at plain HTTP on
        127.0.0.1 with a fixed port."""
        base = test_build_theme_server()
        parts = urlsplit(base)
        if parts.scheme != "http" or parts.hostname != "127.0.0.1" or not parts.port:
            raise AssertionError(
                f"the test build's theme server is {base!r}: configure it with"
                " -DTARNVIK_THEME_SERVER=http://127.0.0.1:<port>[/path] to run these tests")
        return cls(parts.port, parts.path)

    def start(self, lock_timeout: float = 600.0) -> "FakeThemeServer":
        if self._port:
            self._lock = _PortLock(self._port, lock_timeout)
        try:
            self._server = _Server(self, self._port, self._prefix)
        except BaseException:
            self._release_lock()
            raise
        self._thread = threading.Thread(target=self._server.serve_forever, name="fake-theme-server", daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        if self._server is None:
            return
        self.release()
        self._server.shutdown()
        self._server.server_close()
        self._server = None
        self._release_lock()

    def _release_lock(self) -> None:
        if self._lock is not None:
            self._lock.release()
            self._lock = None

    def __enter__(self) -> "FakeThemeServer":
        return self.start()

    def __exit__(self, *_exc: Any) -> None:
        self.stop()

    @property
    def port(self) -> int:
        assert self._server is not None, "not started"
        return self._server.server_address[1]

    @property
    def base_url(self) -> str:
        """The theme-server base address to build the page with, no trailing slash."""
        return f"http://127.0.0.1:{self.port}{self._prefix}"

    def set_answer(
        self,
        method: str,
        path: str,
        status: int = 200,
        body: Any = _NO_BODY,
        raw: Optional[str] = None,
        content_type: str = "application/json",
        delay: float = 0.0,
        drop: bool = False,
        hold: bool = False,
    ) -> None:
        """How the server answers one call from now on; path without the prefix."""
        answer = Answer(
            status=status,
            body=None if body is _NO_BODY else copy.deepcopy(body),
            raw=raw,
            content_type=content_type,
            delay=delay,
            drop=drop,
            hold=hold,
        )
        if hold:
            self._state.released.clear()
        with self._state.lock:
            self._state.answers[(method.upper(), path)] = answer

    def release(self) -> None:
        """Lets every held request answer."""
        self._state.released.set()

    def reset(self) -> None:
        with self._state.lock:
            self._state.answers = default_answers()
            self._state.requests.clear()
            self._state.preflights.clear()
        self.release()

    def requests(self, method: Optional[str] = None, path: Optional[str] = None) -> list[dict[str, Any]]:
        """What the page sent, oldest first; preflight requests are not listed."""
        with self._state.lock:
            found = copy.deepcopy(self._state.requests)
        return [r for r in found if (method is None or r["method"] == method) and (path is None or r["path"] == path)]

    def preflights(self) -> list[dict[str, Any]]:
        with self._state.lock:
            return copy.deepcopy(self._state.preflights)


def test_build_theme_server() -> str:
    """The theme-server base address in the test build's CMake cache."""
    build_dir = os.environ.get("TARNVIK_BUILD_DIR")
    if not build_dir:
        raise AssertionError("TARNVIK_BUILD_DIR is not set (run through CTest)")
    cache = (Path(build_dir) / "CMakeCache.txt").read_text(errors="replace")
    found = re.search(r"^TARNVIK_THEME_SERVER:[A-Z]+=(.*)$", cache, re.MULTILINE)
    if not found:
        raise AssertionError(f"no TARNVIK_THEME_SERVER in {build_dir}/CMakeCache.txt")
    return found.group(1).strip()


class _PortLock:
    """One fake server per fixed port on this machine at a time, across test
    programs and build directories: later ones wait for the earlier to end."""

    def __init__(self, port: int, timeout: float) -> None:
        path = Path(tempfile.gettempdir()) / f"tarnvik-fake-theme-server-{port}.lock"
        self._fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(self._fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.monotonic() > deadline:
                    os.close(self._fd)
                    raise TimeoutError(f"port {port} stayed taken by another fake theme server") from None
                time.sleep(0.2)

    def release(self) -> None:
        fcntl.flock(self._fd, fcntl.LOCK_UN)
        os.close(self._fd)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--prefix", default="/api", help="path of the base address")
    args = parser.parse_args()

    server = FakeThemeServer(args.port, args.prefix).start()
    stopped = threading.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stopped.set())

    print(f"READY {server.base_url}", flush=True)
    stopped.wait()
    server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
