#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The benchmark's web mode: the page of build-web/ in headless Chromium
against the native build on the same machine in the same run.
    bench/web_bench.py [PAGE_DIR [NATIVE_BENCH]]   (build-web, build-test/ploxitaner_bench)
It prints, for each golden replay, the median wall time of a game frame
(simulation, drawing, present) natively and on the page and their ratio
(goal: at most 2); the bytes the page transfers from a cold cache (goal:
under 15 MB); and the time to its first picture (goal: within 3 s)."""
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402
import serve  # noqa: E402

RUNS = 3
FIGURES = re.compile(r"replay frames: (\d+), median ([\d.]+) ms, p90 ([\d.]+) ms, (as recorded|NOT as recorded)")


def figures(text, where):
    m = FIGURES.search(text)
    if not m or m.group(4) != "as recorded":
        sys.exit(f"{where}: no figures or not as recorded:\n{text}")
    return float(m.group(2))


def main():
    page_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
    native = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-test", "ploxitaner_bench"))
    server, address = serve.start(page_dir)
    status = 0
    print(f"Ploxitaner web benchmark: {page_dir} at {address} against {native}, median of {RUNS} runs")
    for replay in ("one-player.rep", "two-players.rep"):
        natives, webs = [], []
        for _ in range(RUNS):
            r = subprocess.run([native, "--replay-frames", os.path.join(ROOT, "tests", "replays", replay)],
                               cwd=os.path.dirname(native), capture_output=True, text=True, timeout=300)
            natives.append(figures(r.stdout + r.stderr, "native " + replay))
            b = cdp.Browser()
            try:
                b.navigate(address + "?bench=" + replay)
                b.wait_for("document.body && document.body.dataset.bench", timeout=300)
                webs.append(figures(b.evaluate("document.getElementById('log').textContent"), "web " + replay))
            finally:
                b.close()
        n, w = statistics.median(natives), statistics.median(webs)
        verdict = "ok" if w <= 2 * n else "OVER THE GOAL"
        print(f"  game frame, {replay:15} native {n:.3f} ms, web {w:.3f} ms: {w / n:.2f}x (goal 2x) {verdict}")
        status |= w > 2 * n

    sizes, firsts = [], []
    for _ in range(RUNS):
        b = cdp.Browser()   # a fresh profile: nothing cached
        try:
            b.navigate(address)
            first = float(b.wait_for("document.body && document.body.dataset.firstPicture", timeout=60))
            b.wait_for("typeof Module !== 'undefined' && Module.calledRun", timeout=60)
            size = b.evaluate("performance.getEntriesByType('navigation').concat("
                              "performance.getEntriesByType('resource')).reduce((s, e) => s + e.transferSize, 0)")
        finally:
            b.close()
        sizes.append(size)
        firsts.append(first)
    size, first = statistics.median(sizes), statistics.median(firsts)
    print(f"  transfer {size / 1e6:.2f} MB (goal under 15 MB) {'ok' if size < 15e6 else 'OVER THE GOAL'}")
    print(f"  first picture {first:.0f} ms after navigation (goal 3000 ms) {'ok' if first <= 3000 else 'OVER THE GOAL'}")
    status |= size >= 15e6 or first > 3000
    server.shutdown()
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main())
