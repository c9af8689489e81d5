#!/usr/bin/env python3
"""The soak's memory verdict on a stand-in for the game: runs whose mapped file pages differ
from run to run pass, a leak that outlives its run and a growth inside a run fail."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("soak", os.path.join(HERE, "..", "..", "tools", "soak.py"))
soak = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(soak)

# Plays the game's part for the soak: a store and a report ending in its summary, and memory
# as the environment asks. FILE_MB of a file's pages are mapped from the second run on the same
# data folder (as the program's own pages are mapped as far as the page cache holds them,
# which other processes change), LEAK_MB is held per earlier run, GROW_MB is added bit by bit
# after the warm-up.
STAND_IN = r"""#!/usr/bin/env python3
import mmap, os, sqlite3, sys, time
args = sys.argv[1:]
data, report = args[args.index("--data-dir") + 1], args[args.index("--report") + 1]
env = lambda name: int(os.environ.get(name, "0"))
MB = 1 << 20
with sqlite3.connect(os.path.join(data, "settings.db")) as db:
    db.execute("CREATE TABLE IF NOT EXISTS runs (n INTEGER)")
    db.execute("INSERT INTO runs VALUES (1)")
    earlier = db.execute("SELECT COUNT(*) FROM runs").fetchone()[0] - 1
held = [bytearray(b"x") * (20 * MB + env("LEAK_MB") * earlier * MB)]
with open(os.environ["PAGES_FILE"], "rb") as f:
    pages = mmap.mmap(f.fileno(), 0, prot=mmap.PROT_READ)
if earlier >= 1:
    touched = sum(pages[i] for i in range(0, env("FILE_MB") * MB, 4096))
time.sleep(0.3)
if env("GROW_MB"):
    time.sleep(0.3)
    for _ in range(10):
        held.append(bytearray(b"x") * (env("GROW_MB") * MB // 10))
        time.sleep(0.04)
    time.sleep(0.25)
with open(report, "w") as f:
    f.write('{"t":1.0,"event":"summary","ended":true}\n')
"""


class SoakVerdict(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="soak-test-")
        self.addCleanup(self.dir.cleanup)
        binary = os.path.join(self.dir.name, "stand-in")
        with open(binary, "w") as f:
            f.write(STAND_IN)
        os.chmod(binary, 0o755)
        pages = os.path.join(self.dir.name, "pages")
        with open(pages, "wb") as f:
            f.write(os.urandom(48 << 20))
        os.environ["PAGES_FILE"] = pages
        for name in ("FILE_MB", "LEAK_MB", "GROW_MB"):
            os.environ.pop(name, None)
        self.saved = soak.WARM_UP_SECONDS
        soak.WARM_UP_SECONDS = 0.5  # the stand-in holds its memory well before this
        self.addCleanup(setattr, soak, "WARM_UP_SECONDS", self.saved)
        out = os.path.join(self.dir.name, "out")
        os.makedirs(out)
        self.soak = soak.Soak(binary, out, minutes=1.0)
        self.soak.say = lambda text: None
        self.addCleanup(self.soak.log.close)

    def rounds(self, count, **memory):
        os.environ.update({name: str(mb) for name, mb in memory.items()})
        for _ in range(count):
            self.assertEqual(self.soak.run("race circuit track 0", []), 0)
        self.soak.compare_rounds()
        return self.soak.failures

    def test_mapped_file_pages_that_differ_between_runs_pass(self):
        self.assertEqual(self.rounds(2, FILE_MB=40), [])

    def test_a_leak_that_outlives_its_run_fails(self):
        failures = self.rounds(2, LEAK_MB=12)
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("peak memory at most", failures[0])

    def test_growth_inside_a_run_fails(self):
        failures = self.rounds(1, GROW_MB=48)
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("memory grew", failures[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
