"""The embedded page as the web view receives it: the four files served
decompressed with their content types, the allowed-script hash carried in the
executable, and a missing answer for anything else."""

import base64
import hashlib
import re
import unittest

import harness

FETCH = """
const [path, done] = arguments;
fetch(path).then(async r => {
    const bytes = new Uint8Array(await r.arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    done({status: r.status, type: r.headers.get('Content-Type'), size: bytes.length,
          sha256: Array.from(digest, b => b.toString(16).padStart(2, '0')).join(''),
          text: bytes.length < 4096 ? new TextDecoder().decode(bytes) : null});
}, e => done({error: String(e)}));
"""


class AssetsTest(harness.AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = cls.start_shared_app()
        index = (harness.page_dir() / "index.html").read_text()
        cls.script = re.search(r'<script type="module" crossorigin src="([^"]+)"', index).group(1)
        cls.style = re.search(r'<link rel="stylesheet" crossorigin href="([^"]+)"', index).group(1)

    def served(self, path):
        return self.app.execute_async(FETCH, path)

    def test_page_title_is_desktop(self):
        self.assertEqual(self.app.title(), "desktop")
        self.assertEqual(self.app.url(), "tarnvik://localhost/index.html")

    def test_the_four_files_are_served_as_built(self):
        cases = [("/index.html", "text/html"), (self.script, "text/javascript"), (self.style, "text/css"),
                 ("/mascot.png", "image/png")]
        for path, media_type in cases:
            with self.subTest(path=path):
                got = self.served(path)
                built = (harness.page_dir() / path.lstrip("/")).read_bytes()
                self.assertEqual(got.get("status"), 200, got)
                self.assertEqual(got["type"].split(";")[0], media_type)
                self.assertEqual(got["size"], len(built))
                self.assertEqual(got["sha256"], hashlib.sha256(built).hexdigest())
        index = self.served("/index.html")["text"]
        self.assertTrue(index.lower().startswith("<!doctype html>"), index[:40])

    def test_executable_carries_the_hash_of_the_served_script(self):
        got = self.served(self.script)
        digest = base64.b64encode(bytes.fromhex(got["sha256"])).decode()
        expression = f"'sha256-{digest}'".encode()
        self.assertIn(expression, harness.executable().read_bytes())

    def test_unknown_paths_answer_as_missing(self):
        for path in ("/assets/nope.js", "/", "/index.htm", "/INDEX.HTML", "/mascot.png/x", "/__ipc"):
            with self.subTest(path=path):
                got = self.served(path)
                self.assertEqual(got.get("status"), 404, got)
                self.assertEqual(got["text"], "Not Found")


if __name__ == "__main__":
    unittest.main()
