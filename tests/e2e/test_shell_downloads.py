"""Downloads the page starts land in the user's download folder under their
suggested name, numbered instead of overwriting."""

import unittest

import harness

DOWNLOAD = """
const [name, text] = arguments;
const a = document.createElement('a');
a.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
a.download = name;
a.click();
"""


def arrived(path, text):
    return lambda: path.exists() and path.read_text() == text


class DownloadsTest(harness.AppTestCase):
    def test_lands_in_the_download_folder_without_overwriting(self):
        app = self.start_app()
        folder = app.download_dir
        self.assertFalse(folder.exists())
        first = "general {\n    gaps_in = 5\n}\n"
        app.execute(DOWNLOAD, "hyprland.conf", first)
        harness.wait_until(arrived(folder / "hyprland.conf", first), what="the first download")

        second = "general {\n    gaps_in = 12\n}\n"
        app.execute(DOWNLOAD, "hyprland.conf", second)
        harness.wait_until(arrived(folder / "hyprland (1).conf", second), what="the numbered download")
        app.execute(DOWNLOAD, "hyprland.conf", "third\n")
        harness.wait_until(arrived(folder / "hyprland (2).conf", "third\n"), what="the second numbered download")
        self.assertEqual((folder / "hyprland.conf").read_text(), first)
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         ["hyprland (1).conf", "hyprland (2).conf", "hyprland.conf"])

    def test_follows_the_desktops_download_directory(self):
        app = self.start_app(download_dir="Dl")
        app.execute(DOWNLOAD, "hyprland.conf", "text\n")
        harness.wait_until(arrived(app.home / "Dl" / "hyprland.conf", "text\n"), what="the download in ~/Dl")
        self.assertFalse((app.home / "Downloads").exists())

    def test_falls_back_to_downloads_in_home(self):
        kept = "an older file\n"

        def existing_file(session):
            (session.home / "Downloads").mkdir()
            (session.home / "Downloads" / "hyprland.conf").write_text(kept)

        app = self.start_app(download_dir=None, before_start=existing_file)
        self.assertFalse((app.config_home / "user-dirs.dirs").exists())
        app.execute(DOWNLOAD, "hyprland.conf", "new\n")
        harness.wait_until(arrived(app.home / "Downloads" / "hyprland (1).conf", "new\n"), what="the download")
        self.assertEqual((app.home / "Downloads" / "hyprland.conf").read_text(), kept)

    def test_suggested_name_stays_inside_the_folder(self):
        app = self.start_app()
        app.execute(DOWNLOAD, "../../escaped.conf", "payload\n")
        harness.wait_until(lambda: app.download_dir.exists() and any(
            p.read_text() == "payload\n" for p in app.download_dir.iterdir() if p.is_file()), what="the download")
        # A download after it has landed: whatever the first left behind is there by now.
        app.execute(DOWNLOAD, "after.conf", "after\n")
        harness.wait_until(arrived(app.download_dir / "after.conf", "after\n"), what="the download after it")
        written = [p for p in app.root.rglob("*escaped*")]
        self.assertTrue(written)
        for p in written:
            self.assertEqual(p.parent, app.download_dir, p)


if __name__ == "__main__":
    unittest.main()
