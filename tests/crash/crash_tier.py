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
import socket
import struct
import subprocess
import sys
import threading
import time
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
    "restore-read-only-backup": ("config", [("config", "install")], "restore",
                                 "Restore original of a backup marked read-only"),
}
# The files that the player marks read-only before the recorded command: the car file that
# each stands for must keep the mark, whatever the cut.
MARKED_READ_ONLY = {"restore-read-only-backup": (CAR + "GEOMETRY.BIN.BAK",)}
SEQUENCES = {"restore": "restore", "install-restore": "install,restore"}
# Each job is one setup.exe, its start bounded at 120 s, with at most two commands of 180 s
# each (crash_driver.cpp, command_runner.cpp).
JOB_TIMEOUT = 510
# The displays that the scenarios' screens may take, clear of those that xvfb-run picks (99
# up).
SCREEN_DISPLAYS = range(300, 400)


def fail(message):
    print(f"crash_tier: {message}", file=sys.stderr)
    sys.exit(1)


class Tier:
    """One scenario's Wine session: a copy of the build's prefix with a wineserver and a
    screen of its own, so that the recorder can be loaded into a fresh wineserver, and the
    windows of its few dozen setup.exe do not cover those of the tests running beside it."""

    def __init__(self, build, scenario):
        self.build = build
        self.scenario = scenario
        self.prefix = os.path.join(build, f"crash-prefix-{scenario}")
        self.drive = os.path.join(self.prefix, "drive_c")
        self.driver = os.path.join(build, "tests", "crash", "crash_driver.exe")
        self.recorder = os.path.join(build, "tests", "crash", "librecorder.so")
        self.work = os.path.join(self.drive, "setup-tests", "crash", scenario)
        self.made = set()
        self.screen = None

    def start(self):
        shared = os.environ["WINEPREFIX"]
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.drive)
        for name in os.listdir(shared):
            if name != "drive_c":
                subprocess.run(["cp", "-a", os.path.join(shared, name), self.prefix], check=True)
        for name in os.listdir(os.path.join(shared, "drive_c")):
            if not name.startswith("setup-"):
                subprocess.run(["cp", "-a", os.path.join(shared, "drive_c", name), self.drive],
                               check=True)
        for display in SCREEN_DISPLAYS:
            if self.start_screen(display):
                break
        else:
            fail(f"Xvfb found no free display from :{SCREEN_DISPLAYS[0]} to "
                 f":{SCREEN_DISPLAYS[-1]}")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, DISPLAY=f":{display}")

    def start_screen(self, display):
        """Starts Xvfb on the display; True once the display is its own and answers, else it
        has ended. Xvfb takes a display by its lock file, which it only makes when given the
        display: left to pick one itself (-displayfd), two started at once have taken the
        same."""
        self.screen = subprocess.Popen(
            ["Xvfb", f":{display}", "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while self.screen.poll() is None and time.monotonic() < deadline:
            if lock_owner(display) == self.screen.pid and screen_answers(display):
                return True
            time.sleep(0.05)
        self.screen.terminate()
        self.screen.wait(timeout=30)
        return False

    def end_session(self):
        """Ends the session's wineserver and its programs, so that the next command starts a
        fresh one."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def stop(self, keep_prefix):
        self.end_session()
        self.screen.terminate()
        self.screen.wait(timeout=30)
        if not keep_prefix:
            shutil.rmtree(self.prefix, ignore_errors=True)

    def windows_path(self, path):
        return "C:\\" + os.path.relpath(path, self.drive).replace("/", "\\")

    def fixture(self, kind):
        """The package folder of a fixture and its original game folder, made afresh once
        per run (the package holds a copy of the built setup.exe)."""
        root = os.path.join(self.drive, "setup-tests", "crash_driver", kind)
        if kind not in self.made:
            self.wine(["fixture", kind, kind], timeout=120)
            self.made.add(kind)
        return os.path.join(root, "package"), os.path.join(root, "game")

    def wine(self, arguments, timeout, env=None):
        """crash_driver's output. It goes to a file, not a pipe: programs of the session that
        the first Wine program starts may keep a pipe open."""
        out_path = os.path.join(self.build, f"crash-out-{self.scenario}-{threading.get_ident()}")
        with open(out_path, "w") as out:
            result = subprocess.run(["wine", self.driver] + arguments, env=env or self.env,
                                    timeout=timeout, stdout=out, stderr=subprocess.DEVNULL)
        with open(out_path, encoding="latin-1") as f:
            text = f.read()
        os.unlink(out_path)
        if result.returncode != 0:
            fail(f"crash_driver {' '.join(arguments)} ended with {result.returncode}")
        return text

    def run_jobs(self, jobs, jobs_file, env=None):
        """Runs the jobs (package folder, game folder, commands) in one crash_driver; each
        job's boxes as (command, text)."""
        with open(jobs_file, "w", encoding="latin-1") as f:
            for package, game, commands in jobs:
                exe = self.windows_path(os.path.join(package, "setup.exe"))
                f.write(f"{exe}\t{self.windows_path(game)}\\\t{commands}\n")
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
        game = os.path.join(self.work, "start", "game")
        shutil.copytree(self.fixture(kind)[1], game)
        for lead_kind, command in before:
            boxes = self.run_jobs([(self.fixture(lead_kind)[0], game, command)],
                                  os.path.join(self.work, "lead-up.txt"))[0]
            if not any("successfully" in text for _, text in boxes):
                fail(f"the {command} before the recorded command did not succeed: {boxes}")
        for path in MARKED_READ_ONLY.get(self.scenario, ()):
            os.chmod(os.path.join(game, path), 0o444)
        return game

    def record(self, start):
        """The recorded command's operations, the game folder before it, and its boxes. The
        command runs in a fresh wineserver that loads the recorder, as its client does."""
        kind, _, command, _ = SCENARIOS[self.scenario]
        place = os.path.join(self.drive, "setup-tests", "record")
        game = os.path.join(place, "game")
        shutil.copytree(start, game)
        before = crash_states.read_snapshot(game)
        log = os.path.join(place, "operations.log")
        self.end_session()
        env = dict(self.env, LD_PRELOAD=self.recorder, CRASH_RECORD_LOG=log,
                   CRASH_RECORD_ROOT=game)
        try:
            boxes = self.run_jobs([(self.fixture(kind)[0], game, command)],
                                  os.path.join(place, "job.txt"), env=env)[0]
        finally:
            self.end_session()
        ops = []
        if os.path.exists(log):
            with open(log, encoding="latin-1") as f:
                ops = crash_states.parse_log(f.read())
        if not any("successfully" in text for _, text in boxes):
            fail(f"the recorded {command} did not succeed: {boxes}")
        if not any(op.kind in ("create", "rename") for op in ops):
            fail(f"the recorder saw no create or rename of the {command} (log {log})")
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
                    if isinstance(content, crash_states.ReadOnly):
                        os.chmod(os.path.join(game, path), 0o444)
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
        # A state that setup.exe never got to work on would pass unseen.
        for j, (number, sequence, game) in enumerate(where):
            unfinished = [text for _, text in boxes[j] if text.startswith("(")]
            if unfinished or len({command for command, _ in boxes[j]}) < len(
                    SEQUENCES[sequence].split(",")):
                fail(f"{sequence} on state s{number:04d} did not run through: {boxes[j]}")
        return [(number, sequence, boxes[j], self.lost(game))
                for j, (number, sequence, game) in enumerate(where)]

    def lost(self, game):
        """What of the original car is not back in the game folder: its bytes, and the
        read-only mark of a file that the player marked."""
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
        for path in MARKED_READ_ONLY.get(self.scenario, ()):
            kept = path[:-len(".BAK")]
            if os.path.exists(os.path.join(game, kept)) and os.access(os.path.join(game, kept),
                                                                      os.W_OK):
                wrong.append(f"{kept} writable, the player's file was read-only")
        return wrong


def lock_owner(display):
    """The process that holds the display's lock file, or None."""
    try:
        with open(f"/tmp/.X{display}-lock") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def screen_answers(display):
    """True when the X server of the display accepts a connection: the reply to the
    connection setup (no authorisation) starts with 1, success."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(30)
        try:
            connection.connect(f"/tmp/.X11-unix/X{display}")
            # Byte order 'l', protocol 11.0, no authorisation name or data.
            connection.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
            return connection.recv(1) == b"\x01"
        except OSError:
            return False


def describe_difference(path, content, original):
    if len(content) != len(original):
        return f"{path} {len(content)} bytes instead of {len(original)}"
    first = next(i for i, (a, b) in enumerate(zip(content, original)) if a != b)
    last = max(i for i, (a, b) in enumerate(zip(content, original)) if a != b)
    zeros = all(b == 0 for b in content[first:last + 1])
    return f"{path} bytes {first}..{last} {'zeros' if zeros else 'differ'}"


def crash_point_text(ops, upto):
    return "before any change" if upto == 0 else f"after {upto}: {ops[upto - 1].describe()}"


def grouped(outcomes):
    """The models (in order) with the same outcome in one: [models, states, outcome]; each
    model's (states, outcome)."""
    groups = []
    for model in crash_states.MODELS:
        count, outcome = outcomes[model]
        for group in groups:
            if group[2] == outcome:
                group[0].append(model)
                group[1] += count
                break
        else:
            groups.append([[model], count, outcome])
    return groups


def write_rows(path, command, ops, rows, after_box):
    """One row a crash point, the models that lost the same in one (a model with no state of
    its own there leaves the prefix state); then the cut after the box, the same way."""

    def row(point, models, count, what):
        f.write(f"| {command} | {point} | {', '.join(models)} "
                f"({count} state{'s' if count != 1 else ''}) | {what} |\n")

    with open(path, "w") as f:
        for upto in range(len(ops) + 1):
            prefix = rows[(upto, "prefix")]
            outcomes = {model: (rows[(upto, model)][0], frozenset(rows[(upto, model)][1]))
                        if (upto, model) in rows else (0, frozenset(prefix[1]))
                        for model in crash_states.MODELS}
            for models, count, lost in grouped(outcomes):
                what = "; ".join(sorted(lost)) or "nothing"
                row(crash_point_text(ops, upto), models, count, what)
        outcomes = {model: (sum(1 for m, _ in after_box if m == model) + (model == "prefix"),
                            frozenset(w for m, w in after_box if m == model and w))
                    for model in crash_states.MODELS}
        for models, count, wrong in grouped(outcomes):
            row("a cut after its box", models, count,
                "; ".join(sorted(wrong)) or "nothing: what the box said")


def box_differences(state, final):
    """How a state that a cut after the box may leave differs from what the box said."""
    wrong = [f"{path} missing" for path in sorted(set(final) - set(state.files))]
    wrong += [f"{path} left" for path in sorted(set(state.files) - set(final))]
    wrong += [f"{path} differs" for path in sorted(set(final) & set(state.files))
              if not crash_states.same_file(state.files[path], final[path])]
    return ", ".join(wrong)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--all", action="store_true",
                        default=os.environ.get("CRASH_STATES_ALL") == "1")
    parser.add_argument("--rows")
    args = parser.parse_args()
    tier = Tier(os.path.abspath(args.build), args.scenario)
    tier.start()
    losses, false_boxes = {}, 0
    try:
        losses, false_boxes = run_scenario(tier, args)
    finally:
        tier.stop(keep_prefix=bool(losses))
    if losses:
        print(f"the game folders of the lost states are kept below {tier.work}")
    if losses or false_boxes:
        sys.exit(1)


def run_scenario(tier, args):
    """Records the command, builds and runs its states, reports; the lost states and the
    number of states after the box that differ from what it said."""
    kind, _, command, title = SCENARIOS[args.scenario]
    package, original_game = tier.fixture(kind)
    tier.original = {path: open(os.path.join(original_game, path), "rb").read()
                     for path in CHECKED}

    ops, before, boxes = tier.record(tier.lead_up())
    print(f"{args.scenario}: the recorded {command} made {len(ops)} operations, "
          f"{sum(op.kind in crash_states.FLUSHES for op in ops)} of them flushes; its boxes: "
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
    counts = ", ".join(f"{sum(s.model == m for s in states)} {m}" for m in crash_states.MODELS)
    print(f"{args.scenario}: {len(states)} states ({counts}, "
          f"{'whole product' if args.all else 'single omissions'}), {len(unique)} distinct; "
          f"each with {' and '.join(SEQUENCES)}")
    outcomes = tier.run_states(unique, package)
    losses = {}
    for number, sequence, seen, wrong in outcomes:
        if wrong:
            losses.setdefault(number, []).append((sequence, seen, wrong))

    rows = {}
    said = {model: 0 for model in crash_states.MODELS}
    for state in states:
        number = number_of[crash_states.key(state.files)]
        row = rows.setdefault((state.crash_point, state.model), [0, set()])
        row[0] += 1
        for sequence, seen, wrong in losses.get(number, []):
            success = any("successfully" in text for _, text in seen)
            said[state.model] += success
            row[1].add(f"{sequence}: {', '.join(wrong)}{' (said successfully)' if success else ''}")
        if number in losses:
            print(f"LOST  {args.scenario} {state.model} {crash_point_text(ops, state.crash_point)}"
                  f"{'; ' + state.change if state.change else ''} (state s{number:04d})")
            for sequence, seen, wrong in losses[number]:
                print(f"      {sequence}: {', '.join(wrong)}; boxes: "
                      + " | ".join(f"{c}: {t}" for c, t in seen))

    # What the command's own box said must hold after a cut that comes after it.
    final = crash_states.apply(ops, before, len(ops))
    after_box = []
    for state in crash_states.after_the_box(ops, before):
        wrong = box_differences(state, final)
        after_box.append((state.model, wrong))
        if wrong:
            print(f"FALSE BOX  {args.scenario} {state.model} a cut after the box"
                  f"{' at ' + crash_point_text(ops, state.crash_point) if not state.change else ''}"
                  f"{'; ' + state.change if state.change else ''}: {wrong}")
    false_boxes = {model: sum(1 for m, w in after_box if m == model and w)
                   for model in crash_states.MODELS}
    for model in crash_states.MODELS:
        of_model = [s for s in states if s.model == model]
        lost = [s for s in of_model if number_of[crash_states.key(s.files)] in losses]
        print(f"{args.scenario}: {model}: {len(lost)} of {len(of_model)} states lost part of "
              f"the original car ({len({number_of[crash_states.key(s.files)] for s in lost})} "
              f"distinct), {said[model]} success boxes over a loss; a cut after the box: "
              f"{false_boxes[model]} states that differ from what it said")
    print(f"{args.scenario}: {len(losses)} of {len(unique)} distinct states lost part of the "
          f"original car")
    if args.rows:
        write_rows(args.rows, title, ops, rows, after_box)
    return losses, sum(false_boxes.values())


if __name__ == "__main__":
    main()
