#!/usr/bin/env python3
"""The crash-state tier: for one scenario, records the file operations of the real setup.exe
under Wine, builds every disk state a power cut could leave (crash_states.py), lays each out
as a game folder, runs Restore original, and Install then Restore original, on it, and checks
that the original car's bytes (its asset files and its record in the global memory file) come
back. A state where they do not is a loss, and a success box over it is reported with it.

Runs inside tools/wine-env.sh (WINEPREFIX set, as the test user):
  crash_tier.py BUILD_DIR SCENARIO [--all] [--rows FILE]
--all (or CRASH_STATES_ALL=1) builds the whole product of omissions instead of single ones;
--rows writes the scenario's rows for docs/reliability.md. CRASH_WORKERS (default 4) setup.exe
runs go at once."""

import argparse
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_states  # noqa: E402

CAR = "CARS/MURCIELAGO/"
CHECKED = ("GLOBAL/GLOBALMEMORYFILE.BIN", CAR + "GEOMETRY.BIN", CAR + "TEXTURES.BIN")
# The package of the recorded command, the commands that lead up to it (each with its
# package), the command recorded, and its name in the rows.
SCENARIOS = {
    "install": ("config", [], "install", "first Install"),
    "install-over-install": ("other", [("config", "install")], "install",
                             "Install over an install"),
    "install-without-configuration": ("none", [], "install", "Install without a configuration"),
    "restore": ("config", [("config", "install")], "restore", "Restore original"),
}
SEQUENCES = {"restore": "restore", "install-restore": "install,restore"}
# Each job is one setup.exe with at most two commands of 60 s each (crash_driver.cpp).
JOB_TIMEOUT = 150


def fail(message):
    print(f"crash_tier: {message}", file=sys.stderr)
    sys.exit(1)


class Tier:
    def __init__(self, build, scenario):
        self.build = build
        self.scenario = scenario
        self.prefix = os.environ["WINEPREFIX"]
        self.drive = os.path.join(self.prefix, "drive_c")
        self.driver = os.path.join(build, "tests", "crash", "crash_driver.exe")
        self.recorder = os.path.join(build, "tests", "crash", "librecorder.so")
        self.work = os.path.join(self.drive, "setup-tests", "crash", scenario)
        self.made = set()

    def windows_path(self, path, drive=None):
        relative = os.path.relpath(path, drive or self.drive)
        return "C:\\" + relative.replace("/", "\\")

    def fixture(self, kind):
        """The package folder of a fixture and its original game folder, made afresh once
        per run (the package holds a copy of the built setup.exe)."""
        name = f"{self.scenario}-{kind}"
        root = os.path.join(self.drive, "setup-tests", "crash_driver", name)
        if name not in self.made:
            self.wine(["fixture", name, kind], timeout=120)
            self.made.add(name)
        return os.path.join(root, "package"), os.path.join(root, "game")

    def wine(self, arguments, timeout, env=None):
        result = subprocess.run(["wine", self.driver] + arguments, env=env, timeout=timeout,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                encoding="latin-1")
        if result.returncode != 0:
            fail(f"crash_driver {' '.join(arguments)} ended with {result.returncode}")
        return result.stdout

    def run_jobs(self, jobs, jobs_file, env=None, drive=None):
        """Runs the jobs (package folder, game folder, commands) in one crash_driver; each
        job's boxes as (command, text)."""
        with open(jobs_file, "w", encoding="latin-1") as f:
            for package, game, commands in jobs:
                exe = self.windows_path(os.path.join(package, "setup.exe"), drive)
                f.write(f"{exe}\t{self.windows_path(game, drive)}\\\t{commands}\n")
        out = self.wine(["run", "Z:" + jobs_file.replace("/", "\\")],
                        timeout=JOB_TIMEOUT * len(jobs), env=env)
        boxes = [[] for _ in jobs]
        for line in out.splitlines():
            job, command, text = line.split("\t", 2)
            boxes[int(job)].append((command, text))
        return boxes

    def lead_up(self):
        """The game folder as the recorded command finds it."""
        kind, before, _, _ = SCENARIOS[self.scenario]
        shutil.rmtree(self.work, ignore_errors=True)
        game = os.path.join(self.work, "start", "game")
        shutil.copytree(self.fixture(kind)[1], game)
        for lead_kind, command in before:
            boxes = self.run_jobs([(self.fixture(lead_kind)[0], game, command)],
                                  os.path.join(self.work, "lead-up.txt"))[0]
            if not any("successfully" in text for _, text in boxes):
                fail(f"the {command} before the recorded command did not succeed: {boxes}")
        return game

    def record(self, start):
        """The recorded command's operations, the game folder before it, and its boxes. It
        runs in a copy of the prefix, so that its wineserver is a fresh one that loads the
        recorder."""
        kind, _, command, _ = SCENARIOS[self.scenario]
        copy = os.path.join(self.build, f"crash-prefix-{self.scenario}")
        shutil.rmtree(copy, ignore_errors=True)
        os.makedirs(os.path.join(copy, "drive_c"))
        for name in os.listdir(self.prefix):
            if name != "drive_c":
                subprocess.run(["cp", "-a", os.path.join(self.prefix, name), copy], check=True)
        for name in os.listdir(self.drive):
            if not name.startswith("setup-"):
                subprocess.run(["cp", "-a", os.path.join(self.drive, name),
                                os.path.join(copy, "drive_c")], check=True)
        place = os.path.join(copy, "drive_c", "setup-tests", "record")
        game, package = os.path.join(place, "game"), os.path.join(place, "package")
        shutil.copytree(start, game)
        shutil.copytree(self.fixture(kind)[0], package)
        before = crash_states.read_snapshot(game)
        log = os.path.join(place, "operations.log")
        env = dict(os.environ, WINEPREFIX=copy, LD_PRELOAD=self.recorder,
                   CRASH_RECORD_LOG=log, CRASH_RECORD_ROOT=game)
        try:
            boxes = self.run_jobs([(package, game, command)], os.path.join(place, "job.txt"),
                                  env=env, drive=os.path.join(copy, "drive_c"))[0]
        finally:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=copy),
                           timeout=60)
            subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=copy),
                           timeout=60)
        ops = []
        if os.path.exists(log):
            with open(log, encoding="latin-1") as f:
                ops = crash_states.parse_log(f.read())
        shutil.rmtree(copy)
        if not any(op.kind in ("create", "rename") for op in ops):
            fail(f"the recorder saw no create or rename of the {command} (log {log})")
        if not any("successfully" in text for _, text in boxes):
            fail(f"the recorded {command} did not succeed: {boxes}")
        return ops, before, boxes

    def run_states(self, unique, package):
        """Runs each sequence on each state in its own game folder; (state, sequence, boxes,
        what was lost)."""
        jobs, where = [], []
        for number, files in enumerate(unique):
            for sequence, commands in SEQUENCES.items():
                game = os.path.join(self.work, f"s{number:04d}-{sequence}", "game")
                for path, content in files.items():
                    os.makedirs(os.path.dirname(os.path.join(game, path)), exist_ok=True)
                    with open(os.path.join(game, path), "wb") as f:
                        f.write(content)
                jobs.append((package, game, commands))
                where.append((number, sequence, game))
        workers = int(os.environ.get("CRASH_WORKERS", "4"))
        chunks = [list(range(i, len(jobs), workers)) for i in range(workers)]

        def run_chunk(i):
            return self.run_jobs([jobs[j] for j in chunks[i]],
                                 os.path.join(self.work, f"jobs-{i}.txt"))

        with ThreadPoolExecutor(workers) as pool:
            results = list(pool.map(run_chunk, range(workers)))
        boxes = [None] * len(jobs)
        for chunk, result in zip(chunks, results):
            for j, job_boxes in zip(chunk, result):
                boxes[j] = job_boxes
        return [(number, sequence, boxes[j], self.lost(game))
                for j, (number, sequence, game) in enumerate(where)]

    def lost(self, game):
        """What of the original car is not back in the game folder."""
        wrong = []
        for path in CHECKED:
            try:
                with open(os.path.join(game, path), "rb") as f:
                    content = f.read()
            except FileNotFoundError:
                wrong.append(f"{path} missing")
                continue
            if content != self.original[path]:
                wrong.append(describe_difference(path, content, self.original[path]))
        return wrong


def describe_difference(path, content, original):
    if len(content) != len(original):
        return f"{path} {len(content)} bytes instead of {len(original)}"
    first = next(i for i, (a, b) in enumerate(zip(content, original)) if a != b)
    last = max(i for i, (a, b) in enumerate(zip(content, original)) if a != b)
    zeros = all(b == 0 for b in content[first:last + 1])
    return f"{path} bytes {first}..{last} {'zeros' if zeros else 'differ'}"


def crash_point_text(ops, upto):
    return "before any change" if upto == 0 else f"after {upto}: {ops[upto - 1].describe()}"


def write_rows(path, command, ops, rows):
    """One row a crash point, both models in one where they lost the same."""
    with open(path, "w") as f:
        for upto in range(len(ops) + 1):
            prefix, journaled = rows[(upto, "prefix")], rows.get((upto, "journaled"))
            if journaled is None:  # nothing unflushed: both models leave the prefix
                outcomes = [("prefix, journaled", prefix)]
            elif prefix[1] == journaled[1]:
                outcomes = [("prefix, journaled", [prefix[0] + journaled[0], prefix[1]])]
            else:
                outcomes = [("prefix", prefix), ("journaled", journaled)]
            for model, (count, lost) in outcomes:
                what = "; ".join(sorted(lost)) or "nothing"
                f.write(f"| {command} | {crash_point_text(ops, upto)} | {model} "
                        f"({count} state{'s' if count > 1 else ''}) | {what} |\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--all", action="store_true",
                        default=os.environ.get("CRASH_STATES_ALL") == "1")
    parser.add_argument("--rows")
    args = parser.parse_args()
    tier = Tier(os.path.abspath(args.build), args.scenario)
    kind, _, command, title = SCENARIOS[args.scenario]
    package, original_game = tier.fixture(kind)
    tier.original = {path: open(os.path.join(original_game, path), "rb").read()
                     for path in CHECKED}

    ops, before, boxes = tier.record(tier.lead_up())
    print(f"{args.scenario}: the recorded {command} made {len(ops)} operations, "
          f"{sum(op.kind == 'fsync' for op in ops)} of them flushes; its boxes: "
          + " | ".join(text for _, text in boxes))
    for op in ops:
        print(f"  {op.index + 1:3}  {op.describe()}")
    states = crash_states.crash_states(ops, before, args.all)
    unique, number_of = [], {}
    for state in states:
        k = crash_states.key(state.files)
        if k not in number_of:
            number_of[k] = len(unique)
            unique.append(state.files)
    print(f"{args.scenario}: {len(states)} states "
          f"({sum(s.model == 'prefix' for s in states)} prefix, "
          f"{sum(s.model == 'journaled' for s in states)} journaled, "
          f"{'whole product' if args.all else 'single omissions'}), {len(unique)} distinct; "
          f"each with {' and '.join(SEQUENCES)}")
    outcomes = tier.run_states(unique, package)
    losses = {}
    for number, sequence, seen, wrong in outcomes:
        if wrong:
            losses.setdefault(number, []).append((sequence, seen, wrong))

    rows = {}
    for state in states:
        number = number_of[crash_states.key(state.files)]
        row = rows.setdefault((state.crash_point, state.model), [0, set()])
        row[0] += 1
        for sequence, seen, wrong in losses.get(number, []):
            success = any("successfully" in text for _, text in seen)
            row[1].add(f"{sequence}: {', '.join(wrong)}{' (said successfully)' if success else ''}")
        if number in losses:
            print(f"LOST  {args.scenario} {state.model} {crash_point_text(ops, state.crash_point)}"
                  f"{'; ' + state.change if state.change else ''} (state s{number:04d})")
            for sequence, seen, wrong in losses[number]:
                print(f"      {sequence}: {', '.join(wrong)}; boxes: "
                      + " | ".join(f"{c}: {t}" for c, t in seen))
    lost_states = sum(1 for s in states if number_of[crash_states.key(s.files)] in losses)
    print(f"{args.scenario}: {lost_states} of {len(states)} states "
          f"({len(losses)} of {len(unique)} distinct) lost bytes of the original car")
    if args.rows:
        write_rows(args.rows, title, ops, rows)
    if losses:
        sys.exit(1)
    shutil.rmtree(tier.work, ignore_errors=True)


if __name__ == "__main__":
    main()
