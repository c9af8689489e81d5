#!/usr/bin/env python3
"""Soaks the game: loops headless events of every kind for a given wall time and checks that
nothing wears out. Run through tools/soak.sh (which builds under ASan first); see README.

Every event is one run of the program on one shared data folder, so the store and the replay
folder grow as they would for a player. While a run goes, its anonymous resident memory (the
heap, stacks and the sanitizer's shadow: what a leak grows) and open file descriptors are
sampled from /proc. The whole resident size is no measure here: most of it is pages of the
program file (code and read-only data, some 200 MB under the sanitizers), and how many of those
are mapped depends on what the page cache holds of the file, which other processes' reads and
writes keep changing; the same run then peaks 20-45 MB apart while its anonymous memory stays
within a megabyte. After each run:
  - the exit code is the one the event should give, and no sanitizer report is on stderr;
  - the report's last line is its summary (ended as the event should);
  - the store passes SQLite's integrity check;
  - the run's anonymous memory after its warm-up grows by no more than a small bound, and its
    descriptors after the warm-up are the ones it had when the warm-up ended.
Across the soak, a kind's runs in its second half may not peak above those of its first half
(the warm-up) by more than a bound, nor settle on more descriptors.
"""
import argparse
import glob
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

TRACKS = 4  # Oval, Twisty, Hills, Town (the town carries traffic)
ARENAS = 2
RACE_TYPES = {0: "circuit", 1: "knockout", 2: "speedtrap", 3: "checkpoints", 4: "elimination", 5: "timetrial"}
TOWN = 3

# A kind's peak memory may not grow by more than this from the first half of the soak to the
# second: each kind runs with the same seed every round, so only the growing data folder differs,
# and a kind's anonymous peaks in a 30-minute soak stay within 4 MB of each other.
RSS_ROUNDS_BOUND_KB = 8 * 1024
# Within a run, memory after the warm-up (loading the scene) may grow by twice that (ASan's
# quarantine of freed blocks, 16 MB here, may still be filling) plus what the replay's
# recording holds by design: poses and dents take about four times in memory what they take
# in the file the event writes, so the allowance is a multiple of that file's size.
RSS_RUN_BOUND_KB = 32 * 1024
RECORDING_MEMORY_PER_FILE_BYTE = 6
WARM_UP_SECONDS = 2.5  # loading and the first frames
# Freed blocks stay in ASan's quarantine for a while, so a short peak of the heap lasts longer
# than this.
SAMPLE_SECONDS = 0.02
CLOSING_SECONDS = 0.15
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehavior")

# A first session from the main menu: consent, the daily gift, a video, the car screen and a
# purchase, customization, then the exit prompt; the other walks go from the menu through the
# track or arena list and the settings into a race and a derby.
MENU_WALK = """{"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "每日礼包"}
{"t": 6.5, "click": "看视频领金币"}
{"t": 12.5, "click": "车库"}
{"t": 13.0, "click": ">"}
{"t": 13.5, "click": ">"}
{"t": 14.0, "click": "3500"}
{"t": 14.5, "click": "改装"}
{"t": 15.0, "click": "颜色"}
{"t": 15.5, "click": "MenuUI/Customize/Body/Colors/Grid/Element3/Swatch"}
{"t": 16.0, "click": "确定"}
{"t": 16.5, "key": "Escape"}
{"t": 17.0, "key": "Escape"}
{"t": 17.5, "key": "Escape"}
"""
MENU_TO_RACE = """{"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "开始比赛"}
{"t": 6.5, "click": "下一步"}
{"t": 7.0, "click": "开始"}
"""
MENU_TO_DERBY = """{"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "撞车大赛"}
{"t": 6.5, "click": "下一步"}
{"t": 7.0, "click": "开始"}
"""


class Soak:
    def __init__(self, binary, out, minutes, only=""):
        self.only = only
        self.binary = binary
        self.out = out
        self.deadline = time.monotonic() + minutes * 60.0
        self.data = os.path.join(out, "data")
        os.makedirs(self.data, exist_ok=True)
        self.runs = 0
        self.by_kind = {}  # kind -> list of (peak rss kB, steady fds)
        self.integrity_checks = 0
        self.failures = []
        self.first_rss = None
        self.last_rss = None
        self.fd_counts = set()
        self.log = open(os.path.join(out, "soak.log"), "w", encoding="utf-8")

    def say(self, text):
        print(text, flush=True)
        self.log.write(text + "\n")
        self.log.flush()

    def fail(self, kind, why):
        self.failures.append(f"{kind}: {why}")
        self.say(f"  FAIL {kind}: {why}")

    def time_left(self):
        return time.monotonic() < self.deadline

    # ---- one run ---------------------------------------------------------------------
    def run(self, kind, args, expect_code=0, expect_ended=True, data=None, plays=None, loads_later=False):
        if self.only not in kind:
            return None
        report = os.path.join(self.out, "report.jsonl")
        err_path = os.path.join(self.out, "stderr.txt")
        data = data or self.data
        cmd = [self.binary, "--headless", "--data-dir", data, "--report", report] + args
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        samples = []  # (seconds since the start, anonymous resident kB, fds)
        high_water = 0  # the kernel's peak of the whole resident size, file pages and all
        started = time.monotonic()
        started_wall = time.time() - 1.0  # file times are coarser than the clock
        with open(err_path, "w") as err:
            proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, env=env)
            while proc.poll() is None:
                sample = read_proc(proc.pid)
                if sample:
                    anon, fds, hwm = sample
                    samples.append((time.monotonic() - started, anon, fds))
                    high_water = max(high_water, hwm)
                time.sleep(SAMPLE_SECONDS)
        wall = time.monotonic() - started
        self.runs += 1
        code = proc.returncode
        with open(err_path, encoding="utf-8", errors="replace") as f:
            err_text = f.read()
        self.check_exit(kind, code, expect_code, err_text)
        ended = self.check_report(kind, report, expect_ended)
        self.check_store(kind, data)
        recorded = sum(os.path.getsize(f) for f in glob.glob(os.path.join(data, "replays", "event-*.vkreplay"))
                       if os.path.getmtime(f) >= started_wall)
        if plays:  # a replay played back holds what it read as the recording held it
            recorded += os.path.getsize(plays)
        # A walk from the menu into an event loads its scene after the warm-up; only its
        # rounds are compared.
        peak, fds = self.check_samples(kind, samples, recorded, check_growth=not loads_later)
        self.by_kind.setdefault(kind, []).append((peak, fds))
        self.say(f"{self.runs:5d} {kind:32s} exit {code} ended {ended} {wall:6.1f} s  "
                 f"peak {peak // 1024} MB (with file pages {high_water // 1024} MB)  fds {fds}  "
                 f"({len(samples)} samples)")
        return code

    def check_exit(self, kind, code, expect, err_text):
        if code != expect:
            self.fail(kind, f"exit code {code}, expected {expect}: {err_text[-400:]}")
        for mark in SANITIZER_MARKS:
            if mark in err_text:
                at = err_text.index(mark)
                self.fail(kind, "sanitizer: " + err_text[at:at + 600])
                keep = os.path.join(self.out, f"sanitizer-{self.runs}.txt")
                with open(keep, "w", encoding="utf-8") as f:
                    f.write(err_text)
                break

    def check_report(self, kind, path, expect_ended):
        try:
            with open(path, encoding="utf-8") as f:
                lines = [line for line in f.read().splitlines() if line.strip()]
        except OSError as e:
            self.fail(kind, f"no report: {e}")
            return None
        if not lines:
            self.fail(kind, "the report is empty")
            return None
        try:
            last = json.loads(lines[-1])
        except ValueError:
            self.fail(kind, "the report's last line is not JSON: " + lines[-1][:200])
            return None
        if last.get("event") != "summary":
            self.fail(kind, "the report does not end with its summary: " + lines[-1][:200])
            return None
        if last.get("ended") != expect_ended:
            self.fail(kind, f"summary says ended {last.get('ended')}, expected {expect_ended}")
        for line in lines:
            if '"event":"error"' in line:
                self.fail(kind, "error line: " + line[:300])
        return last.get("ended")

    def check_store(self, kind, data):
        path = os.path.join(data, "settings.db")
        if not os.path.exists(path):
            self.fail(kind, "no store after the run")
            return
        try:
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
                result = db.execute("PRAGMA integrity_check").fetchall()
        except sqlite3.Error as e:
            self.fail(kind, f"the store cannot be read: {e}")
            return
        self.integrity_checks += 1
        if result != [("ok",)]:
            self.fail(kind, f"integrity check: {result}")

    def check_samples(self, kind, samples, recorded_bytes, check_growth=True):
        if not samples:
            return 0, 0
        peak = max(rss for _, rss, _ in samples)
        # The last samples catch the run closing down (the replay written, the scene torn down).
        closing = samples[-1][0] - CLOSING_SECONDS
        steady = [s for s in samples if WARM_UP_SECONDS <= s[0] < closing]
        if len(steady) >= 10:
            _, warm_rss, warm_fds = steady[0]
            growth = max(rss for _, rss, _ in steady) - warm_rss
            allowed = RSS_RUN_BOUND_KB + RECORDING_MEMORY_PER_FILE_BYTE * recorded_bytes / 1024
            if check_growth and growth > allowed:
                self.fail(kind, f"memory grew {growth // 1024} MB after the warm-up ({warm_rss // 1024} MB), "
                          f"more than {int(allowed) // 1024} MB")
            # A transaction's journal or a replay being written holds one more for a moment,
            # so the halves compare the counts they hold most of the time.
            fds_after = [fd for _, _, fd in steady]
            half = len(fds_after) // 2
            early, late = most_common(fds_after[:half]), most_common(fds_after[half:])
            if late > early or max(fds_after) > early + 2:
                self.fail(kind, f"descriptors {early} after warm-up, then {late} (at most {max(fds_after)})")
        # The descriptors the run settles on: the count seen most often.
        fds = most_common([fd for _, _, fd in samples[1:]] or [samples[0][2]])
        self.fd_counts.add(fds)
        self.last_rss = peak
        if self.first_rss is None:
            self.first_rss = peak
        return peak, fds

    # ---- the events ------------------------------------------------------------------
    def round(self, n):
        seed = "1000"  # the same every round, so a kind's rounds can be compared
        for track in range(TRACKS):
            for rt, name in RACE_TYPES.items():
                if not self.time_left():
                    return
                args = ["--scene", "TracksRacing", "--track", str(track), "--race-type", str(rt), "--autopilot",
                        "--seed", seed]
                if rt == 5:  # a time trial has no lap limit: it runs until its time limit
                    self.run(f"race {name} track {track}", args + ["--time-limit", "150"], 3, False)
                else:
                    self.run(f"race {name} track {track}", args)
                    self.replay(f"replay of {name} track {track}")
        for arena in range(ARENAS):
            for difficulty in range(3):
                if not self.time_left():
                    return
                self.run(f"derby arena {arena} level {difficulty}",
                         ["--scene", "TracksDemolition", "--track", str(arena), "--difficulty", str(difficulty),
                          "--autopilot", "--seed", seed])
                self.replay(f"replay of derby arena {arena} level {difficulty}")
        if not self.time_left():
            return
        # Long runs, where memory has time to show a slow growth: traffic on the town track
        # for several laps, and a long race on the oval.
        self.run("long race town with traffic", ["--scene", "TracksRacing", "--track", str(TOWN), "--laps", "4",
                                                 "--autopilot", "--seed", seed])
        self.replay("replay of long town race")
        self.run("long race oval", ["--scene", "TracksRacing", "--track", "0", "--laps", "10", "--autopilot",
                                    "--seed", seed])
        for script, kind, limit in ((MENU_WALK, "menu walk", "20"), (MENU_TO_RACE, "menu to race", ""),
                                    (MENU_TO_DERBY, "menu to derby", "")):
            if not self.time_left():
                return
            # Each walk starts from a fresh folder, as a first launch does.
            fresh = tempfile.mkdtemp(prefix="walk-", dir=self.out)
            path = os.path.join(self.out, "walk.jsonl")
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            if limit:
                self.run(kind, ["--input", path, "--time-limit", limit], 3, False, data=fresh)
            else:
                self.run(kind, ["--input", path, "--autopilot"], data=fresh, loads_later=True)
            subprocess.run(["rm", "-rf", fresh], check=False)

    def replay(self, kind):
        if self.only not in kind:
            return
        files = sorted(glob.glob(os.path.join(self.data, "replays", "event-*.vkreplay")), key=os.path.getmtime)
        if not files:
            self.fail(kind, "the event left no replay")
            return
        self.run(kind, ["--replay", files[-1]], plays=files[-1])

    def compare_rounds(self):
        for kind, runs in sorted(self.by_kind.items()):
            if len(runs) < 2:
                continue
            # A leak that outlives a run lives in the data folder, which every round shares, so
            # it lifts every later run. A kind fails when even its lowest run of the second half
            # peaks above the highest of the first half (the warm-up, in which the folder fills
            # up to the replays it keeps) by more than the bound; growth inside a run is
            # checked per run.
            half = len(runs) // 2
            early, late = runs[:half], runs[half:]
            early_peak, late_peak = max(p for p, _ in early), min(p for p, _ in late)
            if late_peak - early_peak > RSS_ROUNDS_BOUND_KB:
                self.fail(kind, f"peak memory at most {early_peak // 1024} MB in the first {half} rounds, "
                          f"at least {late_peak // 1024} MB after")
            early_fds, late_fds = most_common([f for _, f in early]), most_common([f for _, f in late])
            if late_fds > early_fds:
                self.fail(kind, f"descriptors {early_fds} in the first {half} rounds, {late_fds} after")

    def main(self):
        n = 0
        started = time.monotonic()
        while self.time_left():
            n += 1
            self.say(f"-- round {n}")
            self.round(n)
        self.compare_rounds()
        summary = {
            "minutes": round((time.monotonic() - started) / 60.0, 1),
            "rounds": n,
            "events_run": self.runs,
            "integrity_checks": self.integrity_checks,
            "kinds": len(self.by_kind),
            "steady_fds_seen": sorted(self.fd_counts),
            "peak_mb_first_run": (self.first_rss or 0) // 1024,
            "peak_mb_last_run": (self.last_rss or 0) // 1024,
            "peak_mb_first_last_round": {k: [v[0][0] // 1024, v[-1][0] // 1024] for k, v in sorted(self.by_kind.items())},
            "failures": self.failures,
        }
        with open(os.path.join(self.out, "summary.json"), "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False, indent=1)
        self.say(json.dumps(summary, ensure_ascii=False, indent=1))
        self.say("soak: " + ("OK" if not self.failures else f"{len(self.failures)} failures"))
        return 0 if not self.failures else 1


def most_common(values):
    return max(set(values), key=values.count)


def read_proc(pid):
    """(anonymous resident kB, open descriptors, peak of the whole resident size kB so far) of a
    running process, or None once it is gone. Shared memory counts as anonymous: it is made, not
    read from the program's files."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
            fields = {line.split(":")[0]: int(line.split()[1]) for line in f
                      if line.startswith(("RssAnon:", "RssShmem:", "VmHWM:"))}
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        return fields["RssAnon"] + fields["RssShmem"], fds, fields["VmHWM"]
    except (OSError, KeyError, ValueError):
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=30.0, help="wall time to soak for (default 30)")
    parser.add_argument("--binary", default="build-asan/varokett", help="the program (default build-asan/varokett)")
    parser.add_argument("--only", default="", help="run only the kinds of event whose names contain this")
    parser.add_argument("--out", default="", help="folder for the log, the data and the summary (default: a new one)")
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="varokett-soak-")
    os.makedirs(out, exist_ok=True)
    print(f"soak: {args.minutes} minutes, results in {out}", flush=True)
    # The program and the assets are copied first, so a rebuild or a checkout during a long
    # soak changes nothing under it.
    binary = os.path.join(out, "varokett")
    shutil.copy2(args.binary, binary)
    assets = os.path.join(out, "assets")
    shutil.rmtree(assets, ignore_errors=True)
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"), assets)
    os.environ["VAROKETT_ASSETS"] = assets
    return Soak(binary, out, args.minutes, args.only).main()


if __name__ == "__main__":
    sys.exit(main())
