"""The power-cut states of small recorded logs: what each model may and may not leave."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crash_states import (ReadOnly, Snapshot, after_the_box, crash_states, key,  # noqa: E402
                          parse_log)

# A file GAME (inode 1, "old") updated in place, and a new file written, flushed or not,
# then renamed over OLD's name: the pattern of Install's staged copies and record write.
BEFORE = Snapshot({"GAME": (1, b"old!"), "CAR": (2, b"car")})


def log(*lines):
    return parse_log("\n".join(lines) + "\n")


def states_of(ops, whole=False, models=("prefix", "journaled")):
    return [(s.model, s.crash_point, s.files) for s in crash_states(ops, BEFORE, whole)
            if s.model in models]


def files_seen(ops, whole=False):
    return [files for _, _, files in states_of(ops, whole)]


class CrashStatesTest(unittest.TestCase):
    def test_prefix_states_apply_each_operation_in_turn(self):
        ops = log("create 5 CAR.NEW", "write 5 CAR.NEW 0 6e6577", "rename 2 CAR CAR.BAK",
                  "rename 5 CAR.NEW CAR")
        prefix = [files for model, _, files in states_of(ops) if model == "prefix"]
        self.assertEqual(prefix, [
            {"GAME": b"old!", "CAR": b"car"},
            {"GAME": b"old!", "CAR": b"car", "CAR.NEW": b""},
            {"GAME": b"old!", "CAR": b"car", "CAR.NEW": b"new"},
            {"GAME": b"old!", "CAR.BAK": b"car", "CAR.NEW": b"new"},
            {"GAME": b"old!", "CAR.BAK": b"car", "CAR": b"new"},
        ])

    def test_an_unflushed_copy_renamed_into_place_may_be_empty_or_zeros(self):
        ops = log("create 5 CAR.NEW", "write 5 CAR.NEW 0 6e6577", "rename 2 CAR CAR.BAK",
                  "rename 5 CAR.NEW CAR")
        last = [files for _, point, files in states_of(ops) if point == 4]
        self.assertIn({"GAME": b"old!", "CAR.BAK": b"car", "CAR": b""}, last)
        self.assertIn({"GAME": b"old!", "CAR.BAK": b"car", "CAR": b"\0\0\0"}, last)

    def test_a_flushed_write_is_never_missing(self):
        ops = log("create 5 CAR.NEW", "write 5 CAR.NEW 0 6e6577", "fsync 5 CAR.NEW",
                  "rename 2 CAR CAR.BAK", "rename 5 CAR.NEW CAR")
        for _, point, files in states_of(ops, whole=True):
            if point >= 3:
                self.assertEqual(files.get("CAR.NEW", files.get("CAR")), b"new", files)

    def test_an_unflushed_write_over_old_bytes_may_leave_them(self):
        ops = log("write 1 GAME 1 4c44", "rename 2 CAR CAR.BAK")
        at_end = [files for _, point, files in states_of(ops) if point == 2]
        self.assertIn({"GAME": b"oLD!", "CAR.BAK": b"car"}, at_end)
        self.assertIn({"GAME": b"old!", "CAR.BAK": b"car"}, at_end)

    def test_an_in_place_write_may_come_before_earlier_metadata_until_a_flush(self):
        ops = log("rename 2 CAR CAR.BAK", "write 1 GAME 0 4f", "fsync 1 GAME",
                  "write 1 GAME 1 4c")
        at_start = [files for _, point, files in states_of(ops) if point == 0]
        self.assertIn({"GAME": b"Old!", "CAR": b"car"}, at_start)
        # The second write comes after the flush: it cannot be on the disk without the rename.
        for files in files_seen(ops, whole=True):
            if "CAR" in files:
                self.assertEqual(files["GAME"][1:2], b"l", files)

    def test_a_write_to_a_new_file_is_never_early(self):
        ops = log("create 5 X", "write 5 X 0 6162", "rename 2 CAR CAR.BAK", "write 5 X 0 63")
        for files in files_seen(ops, whole=True):
            if "CAR" in files and "X" in files:
                self.assertNotIn(b"c", files["X"], files)

    def test_the_whole_product_holds_every_combination_of_omissions(self):
        ops = log("create 5 A", "write 5 A 0 61", "create 6 B", "write 6 B 0 62")
        final = [files for _, point, files in states_of(ops, whole=True) if point == 4]
        for a in (b"a", b"", b"\0"):
            for b in (b"b", b"", b"\0"):
                self.assertIn({"GAME": b"old!", "CAR": b"car", "A": a, "B": b}, final)
        single = [files for _, point, files in states_of(ops) if point == 4]
        self.assertNotIn({"GAME": b"old!", "CAR": b"car", "A": b"", "B": b""}, single)

    def test_strict_renames_and_deletes_wait_for_their_folder_flush(self):
        ops = log("create 5 CAR.NEW", "write 5 CAR.NEW 0 6e6577", "fsync 5 CAR.NEW",
                  "rename 2 CAR CAR.BAK", "rename 5 CAR.NEW CAR", "fsync 5 CAR", "unlink 1 GAME")
        at_end = [files for _, point, files in states_of(ops, models=("strict",)) if point == 7]
        # Each of the three name changes may be missing, alone or with the others: the
        # car's own file may have lost its name to the new one.
        self.assertIn({"CAR": b"new"}, at_end)
        self.assertIn({"GAME": b"old!", "CAR": b"new"}, at_end)
        self.assertIn({"GAME": b"old!", "CAR": b"car", "CAR.NEW": b"new"}, at_end)
        self.assertEqual(len(at_end), 7)

    def test_a_folder_flush_puts_the_names_before_it_on_the_disk(self):
        ops = log("rename 2 CAR CAR.BAK", "syncdir 9 .", "unlink 1 GAME", "syncdir 9 OTHER")
        strict = [(point, files) for _, point, files in states_of(ops, True, ("strict",))]
        # Until the flush the rename may be missing; the delete stays missable after a flush
        # of another folder.
        self.assertEqual(strict, [(1, {"GAME": b"old!", "CAR": b"car"}),
                                  (3, {"GAME": b"old!", "CAR.BAK": b"car"}),
                                  (4, {"GAME": b"old!", "CAR.BAK": b"car"})])

    def test_a_cut_after_the_box_may_lose_what_came_after_the_last_flush(self):
        lines = ("write 1 GAME 0 4e", "fsync 1 GAME", "rename 2 CAR CAR.BAK", "unlink 1 GAME")
        ops = log(*lines)
        seen = [(s.model, s.files) for s in after_the_box(ops, BEFORE)]
        self.assertEqual(seen, [
            ("journaled", {"GAME": b"Nld!", "CAR": b"car"}),
            ("journaled", {"GAME": b"Nld!", "CAR.BAK": b"car"}),
            ("strict", {"CAR": b"car"}),
            ("strict", {"GAME": b"Nld!", "CAR.BAK": b"car"}),
            ("strict", {"GAME": b"Nld!", "CAR": b"car"}),
        ])
        self.assertEqual(after_the_box(log(*lines, "syncdir 9 ."), BEFORE), [])

    def test_a_read_only_mark_taken_off_for_a_moment_shows_between_the_changes(self):
        before = Snapshot({"CAR": (2, ReadOnly(b"car"))})
        ops = log("rename 2 CAR CAR.BAK", "chmod 2 CAR.BAK 1", "chmod 2 CAR.BAK 0")
        seen = [s.files for s in crash_states(ops, before) if s.model == "prefix"]
        self.assertEqual([type(files.get("CAR.BAK", files.get("CAR"))) for files in seen],
                         [ReadOnly, ReadOnly, bytes, ReadOnly])
        self.assertNotEqual(key(seen[1]), key({"CAR.BAK": b"car"}))

    def test_paths_are_unescaped_and_deletes_remove_the_name(self):
        ops = log("create 7 CAR%20COPY", "unlink 2 CAR")
        self.assertEqual(files_seen(ops)[-1], {"GAME": b"old!", "CAR COPY": b""})


if __name__ == "__main__":
    unittest.main()
