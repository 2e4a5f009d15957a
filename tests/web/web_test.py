#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web build in a real headless browser, served from 127.0.0.1:
    web_test.py PAGE_DIR REFERENCE_DIR NATIVE_GAME [unittest options and test names]
PAGE_DIR holds the built page; REFERENCE_DIR what web_reference drew with the
native code; NATIVE_GAME the native binary, run from its folder, whose
--verify lines the page's must equal."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import serve  # noqa: E402

PAGE_DIR = REFERENCE_DIR = NATIVE_GAME = None
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H = 800, 480
# The most pixels the title's star trails can cover: 512 stars of 30 points.
MOST_STAR_PIXELS = 512 * 30
MUSIC_OPTIONS = 6   # the catalogue's index of the options screen's track


def fnv1a(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def title_mismatch(page, reference):
    """(pixels the native title draws that the page has otherwise, black
    pixels of the native title the page has coloured, where stars go)."""
    wrong = stars = 0
    for i in range(0, len(reference), 3):
        r = reference[i:i + 3]
        p = page[i:i + 3]
        if r != p:
            if r == b"\0\0\0":
                stars += 1
            else:
                wrong += 1
    return wrong, stars


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.address = serve.start(PAGE_DIR)
        with open(os.path.join(REFERENCE_DIR, "press-a-key.txt")) as f:
            cls.press_a_key = {int(line, 16) for line in f if line.strip()}
        cls.titles = []
        for n in range(3):
            with open(os.path.join(REFERENCE_DIR, f"title-{n}.rgb"), "rb") as f:
                cls.titles.append(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()

    def setUp(self):
        self.browser = cdp.Browser()

    def tearDown(self):
        self.browser.close()

    def load(self, query=""):
        b = self.browser
        b.navigate(self.address + query)
        b.wait_for("document.body && document.body.dataset.firstPicture", what="the first picture")

    def wait_for_picture(self, matches, what, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            picture = self.browser.canvas_rgb()
            found = matches(picture)
            if found:
                return picture
            if time.monotonic() > deadline:
                self.fail(f"the page never showed {what} in {timeout} s: {found!r}; "
                          f"console: {self.browser.console[-10:]}")
            time.sleep(0.2)

    def title_shown(self, page):
        results = [title_mismatch(page, t) for t in self.titles]
        return any(wrong == 0 and stars <= MOST_STAR_PIXELS for wrong, stars in results)

    def to_the_title(self):
        self.load()
        self.wait_for_picture(lambda p: fnv1a(p) in self.press_a_key, "a native press-a-key picture")
        self.browser.press("Space")
        self.wait_for_picture(self.title_shown, "the native title after its reveal")

    def test_pictures_match_the_native_ones_and_a_key_starts_a_game(self):
        self.to_the_title()
        self.browser.press("Enter")   # one player
        before = self.wait_for_picture(lambda p: not self.title_shown(p), "a picture other than the title")
        # The play field (below the status area) moves from frame to frame.
        field = slice(100 * W * 3, H * W * 3)
        self.wait_for_picture(lambda p: p[field] != before[field], "the play field moving")

        # The page losing the focus pauses the game (the pause screen holds
        # the music), and a key resumes it, as on the desktop.
        b = self.browser
        b.evaluate("window.dispatchEvent(new Event('blur'))")
        b.wait_for("PLOX.music && PLOX.music.paused", what="the pause on losing the focus")
        b.press("Space")
        b.wait_for("PLOX.music && !PLOX.music.paused", what="the game going on after a key")

    def test_keys_reach_the_game_as_the_desktop_reports_them(self):
        # (DOM code, DOM key, Shift held, SDL 1.2 key symbol): the game's
        # keys and the CONFIG_KEY_* settings are SDL 1.2's symbols.
        cases = [("ArrowLeft", "ArrowLeft", False, 276), ("ArrowRight", "ArrowRight", False, 275),
                 ("ArrowUp", "ArrowUp", False, 273), ("ArrowDown", "ArrowDown", False, 274),
                 ("Space", " ", False, 32), ("Enter", "Enter", False, 13), ("NumpadEnter", "Enter", False, 271),
                 ("Tab", "Tab", False, 9), ("Escape", "Escape", False, 27),
                 ("ShiftLeft", "Shift", True, 304), ("ShiftRight", "Shift", True, 303),
                 ("ControlLeft", "Control", False, 306), ("ControlRight", "Control", False, 305),
                 ("AltLeft", "Alt", False, 308), ("AltRight", "AltGraph", False, 307),
                 ("KeyP", "p", False, 112), ("KeyP", "P", True, 112), ("KeyH", "h", False, 104),
                 ("Digit1", "1", False, 49), ("Digit1", "!", True, 49), ("Digit2", "@", True, 50),
                 ("KeyQ", "a", False, 97),   # a French keyboard's A, where a US one has Q
                 ("Minus", "_", True, 45), ("Numpad1", "1", False, 257), ("F1", "F1", False, 282)]
        self.load("?nosound")
        for code, key, shift, sym in cases:
            with self.subTest(code=code, key=key, shift=shift):
                got = self.browser.evaluate(f"PLOX.keySym({{code: '{code}', key: '{key}', shiftKey: {str(shift).lower()}}})")
                self.assertEqual(got, sym)

    def test_golden_replays_verify_with_the_native_hashes(self):
        for name in ("one-player.rep", "two-players.rep"):
            with self.subTest(replay=name):
                native = subprocess.run([NATIVE_GAME, "--replay", os.path.join(SOURCE_DIR, "tests/replays", name),
                                         "--verify"], cwd=os.path.dirname(NATIVE_GAME), capture_output=True,
                                        text=True, timeout=120)
                self.assertEqual(native.returncode, 0, native.stderr)
                self.browser.navigate(self.address + "?verify=" + name)
                verdict = self.browser.wait_for("document.body && document.body.dataset.verify", timeout=120,
                                                what=f"the verdict on {name}")
                log = self.browser.evaluate("document.getElementById('log').textContent")
                self.assertEqual(verdict, "passed", log)
                games = [line for line in log.splitlines() if line.startswith("Game ")]
                self.assertEqual(games, native.stdout.splitlines())
        # Only a shipped replay's plain name is taken from the address.
        for name in ("../data/music/ants.ogg", "missing.rep"):
            with self.subTest(replay=name):
                self.browser.navigate(self.address + "?verify=" + name)
                verdict = self.browser.wait_for("document.body && document.body.dataset.verify", timeout=60,
                                                what=f"the verdict on {name}")
                self.assertEqual(verdict, "failed")

    def test_a_changed_setting_survives_a_reload(self):
        b = self.browser
        self.to_the_title()
        for key in ("ArrowDown", "ArrowDown", "Enter"):   # Options
            b.press(key)
        b.wait_for(f"PLOX.music && PLOX.music.track === {MUSIC_OPTIONS}", what="the options screen's music")
        # The first line, the effects volume, one step down from 5.
        b.press("ArrowLeft")
        b.press("Escape")
        b.wait_for("document.body.dataset.stored", what="the settings stored")
        settings = "FS.readFile('/home/web_user/.ploxitanerrc', {encoding: 'utf8'})"
        stored = b.evaluate(settings)
        self.assertIn("CONFIG_EFFECTS_VOLUME = 4\n", stored, b.console)
        b.console.clear()
        self.load()
        b.wait_for("typeof Module !== 'undefined' && Module.calledRun", what="the game to start again")
        self.assertEqual(b.evaluate(settings), stored)
        self.assertFalse([line for line in b.console if "Cannot read config" in line], b.console)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    PAGE_DIR, REFERENCE_DIR, NATIVE_GAME = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)   # then unittest's own options
