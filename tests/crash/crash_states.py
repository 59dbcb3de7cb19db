"""The disk states that a power cut during one command could leave, built from the command's
recorded file operations (recorder.c) and the folder before it.

Three models of the disk:
- "prefix": the operations reach the disk in the order they were made; a cut after the
  first t leaves exactly those.
- "journaled" (ordered metadata, as ext4 and most journaling file systems keep it): creates,
  truncations, renames and deletes reach the disk in order; a flush (fsync) of a file puts
  its data on the disk, and it or a flush of a folder (syncdir) commits everything issued
  before it. Data written and not flushed
  may be missing after the cut: where the write extended the file, as zeros or as the old
  length; where it overwrote bytes, as the old bytes. A write over bytes of a file that
  existed before the command (in place) may reach the disk before metadata issued ahead of
  it, up to the next flush.
- "strict" (as FAT32 and exFAT, which journal nothing, and as POSIX promises): a rename or a
  delete reaches the disk only once its folder is flushed (syncdir); until then each may be
  missing, whatever came after it. A flush of a file puts its data on the disk, not its name;
  creates and truncations keep their order (this model holds back only names changed or
  removed).

In every model a file's read-only mark follows the recorded mark changes in order.

By default each crash point gives its prefix state, every journaled state that differs from
it by one such omission or early write, and every strict state that lacks some of the renames
and deletes not yet flushed; the whole product gives every combination of them. Many states
have the same files: `key` tells them apart.

A cut after the command's last box may leave, besides the last prefix state, the journaled
prefixes since the last flush (metadata not yet committed) and the strict states of the end:
`after_the_box` gives them, each of which must hold what the box said."""

import os
import stat
from dataclasses import dataclass, field
from itertools import product as combinations

MODELS = ("prefix", "journaled", "strict")
METADATA = ("create", "trunc", "rename", "unlink")
# The name changes that the strict model holds back until their folder is flushed.
NAME_CHANGES = ("rename", "unlink")
FLUSHES = ("fsync", "syncdir")


@dataclass
class Op:
    index: int
    kind: str
    ino: int
    path: str
    new_path: str = ""
    offset: int = 0
    length: int = 0
    data: bytes = b""

    def describe(self):
        if self.kind == "rename":
            return f"rename {self.path} -> {self.new_path}"
        if self.kind == "write":
            return f"write {self.path} {len(self.data)} bytes at {self.offset}"
        if self.kind == "trunc":
            return f"truncate {self.path} to {self.length}"
        if self.kind == "chmod":
            return f"mark {self.path} {'writable' if self.length else 'read-only'}"
        return f"{self.kind} {self.path}"


def unescape(text):
    out, i = bytearray(), 0
    raw = text.encode()
    while i < len(raw):
        if raw[i] == ord("%"):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode("latin-1")


def parse_log(text):
    ops = []
    for line in text.splitlines():
        fields = line.split(" ")
        kind, ino, path = fields[0], int(fields[1]), unescape(fields[2])
        op = Op(len(ops), kind, ino, path)
        if kind == "rename":
            op.new_path = unescape(fields[3])
        elif kind in ("trunc", "chmod"):
            op.length = int(fields[3])
        elif kind == "write":
            op.offset = int(fields[3])
            op.data = bytes.fromhex(fields[4])
        ops.append(op)
    return ops


class ReadOnly(bytes):
    """The bytes of a file marked read-only (Wine: without the owner's write permission); equal
    to the same bytes of a writable file, told apart by `key`."""


@dataclass
class Snapshot:
    """A folder's files: path relative to it -> (inode, bytes)."""
    files: dict = field(default_factory=dict)


def read_snapshot(folder):
    snapshot = Snapshot()
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            status = os.stat(path)
            with open(path, "rb") as f:
                content = f.read()
            if not status.st_mode & stat.S_IWUSR:
                content = ReadOnly(content)
            snapshot.files[os.path.relpath(path, folder)] = (status.st_ino, content)
    return snapshot


def inode_lengths(ops, before):
    """Each write's file length just before it, and whether its file existed before the
    command (its writes over old bytes are the in-place ones)."""
    length = {ino: len(data) for ino, data in before.files.values()}
    old = {ino: True for ino, _ in before.files.values()}
    seen = {}
    for op in ops:
        if op.kind == "create":
            length[op.ino], old[op.ino] = 0, False
        elif op.kind == "trunc":
            length[op.ino] = op.length
        elif op.kind == "write":
            seen[op.index] = (length.get(op.ino, 0), old.get(op.ino, False))
            length[op.ino] = max(length.get(op.ino, 0), op.offset + len(op.data))
    return seen


def apply(ops, before, upto, omitted=None, early=(), unnamed=()):
    """The files after the metadata and data of ops[:upto], with `omitted` writes (index ->
    "zeros" or "short") left out, the `early` writes (indexes past upto) put in and the
    `unnamed` renames and deletes (indexes) left out."""
    omitted = omitted or {}
    names = {path: ino for path, (ino, _) in before.files.items()}
    data = {ino: bytearray(content) for ino, content in before.files.values()}
    read_only = {ino for ino, content in before.files.values() if isinstance(content, ReadOnly)}

    def write(op, how):
        content = data.setdefault(op.ino, bytearray())
        end = op.offset + len(op.data)
        if how is None:
            if len(content) < op.offset:
                content.extend(bytes(op.offset - len(content)))
            content[op.offset:end] = op.data
        elif how == "as zeros" and len(content) < end:
            content.extend(bytes(end - len(content)))

    for op in ops[:upto]:
        if op.index in unnamed:
            continue
        if op.kind == "create":
            data[op.ino] = bytearray()
            names[op.path] = op.ino
        elif op.kind == "trunc":
            content = data.setdefault(op.ino, bytearray())
            del content[op.length:]
            content.extend(bytes(op.length - len(content)))
        elif op.kind == "rename":
            names.pop(op.path, None)
            names[op.new_path] = op.ino
        elif op.kind == "unlink":
            names.pop(op.path, None)
        elif op.kind == "chmod":
            (read_only.discard if op.length else read_only.add)(op.ino)
        elif op.kind == "write":
            write(op, omitted.get(op.index))
    for index in early:
        write(ops[index], None)
    return {path: (ReadOnly if ino in read_only else bytes)(data.get(ino, b""))
            for path, ino in names.items()}


def folder_of(path):
    return os.path.dirname(path) or "."


def unflushed_names(ops, upto):
    """The renames and deletes of ops[:upto] that the strict model may still lack: those
    with a folder (either folder of a rename) not flushed since."""
    pending = {}
    for op in ops[:upto]:
        if op.kind in NAME_CHANGES:
            pending[op.index] = {folder_of(op.path)} | (
                {folder_of(op.new_path)} if op.kind == "rename" else set())
        elif op.kind == "syncdir":
            for folders in pending.values():
                folders.discard(op.path)
            pending = {index: folders for index, folders in pending.items() if folders}
    return sorted(pending)


def subsets(items):
    """Every non-empty subset of the items."""
    return [[item for bit, item in enumerate(items) if mask >> bit & 1]
            for mask in range(1, 1 << len(items))]


def choices(ops, before, upto):
    """What may differ from the prefix ops[:upto] under the journaled model: the writes that
    may be missing, each with its ways of missing, and the in-place writes that may be on the
    disk already. A missing write that extended its file leaves zeros or the old length (the
    size committed with the data or not); one over old bytes leaves those."""
    lengths = inode_lengths(ops, before)
    missing = []
    for op in ops[:upto]:
        if op.kind != "write":
            continue
        flushed = any(o.kind == "fsync" and o.ino == op.ino for o in ops[op.index + 1:upto])
        if flushed:
            continue
        length, _ = lengths[op.index]
        extends = op.offset + len(op.data) > length
        missing.append((op.index, ("as zeros", "as the old length") if extends else
                        ("as the old bytes",)))
    early = []
    for op in ops[upto:]:
        if op.kind in FLUSHES:
            break
        if op.kind == "write":
            length, old = lengths[op.index]
            if old and op.offset + len(op.data) <= length:
                early.append(op.index)
    return missing, early


def missing_text(op, how):
    return f"{op.describe()} missing, {how}"


def early_text(op):
    return f"{op.describe()} on the disk early"


@dataclass
class State:
    model: str
    crash_point: int  # the operations before the cut
    change: str  # how it differs from the prefix state, or ""
    files: dict


def same_file(a, b):
    return a == b and isinstance(a, ReadOnly) == isinstance(b, ReadOnly)


def key(files):
    return tuple(sorted((path, content, isinstance(content, ReadOnly))
                        for path, content in files.items()))


def crash_states(ops, before, whole_product=False):
    states = []

    def add(model, upto, change, files):
        states.append(State(model, upto, change, files))

    for upto in range(len(ops) + 1):
        add("prefix", upto, "", apply(ops, before, upto))
        missing, early = choices(ops, before, upto)
        if whole_product:
            options = [[None] + list(ways) for _, ways in missing] + [[False, True] for _ in early]
            for picked in combinations(*options):
                omitted = {index: how for (index, _), how in zip(missing, picked) if how}
                added = [index for index, on in zip(early, picked[len(missing):]) if on]
                change = ", ".join([missing_text(ops[i], how) for i, how in omitted.items()] +
                                   [early_text(ops[i]) for i in added])
                add("journaled", upto, change, apply(ops, before, upto, omitted, added))
            continue
        for index, ways in missing:
            for how in ways:
                add("journaled", upto, missing_text(ops[index], how),
                    apply(ops, before, upto, {index: how}))
        for index in early:
            add("journaled", upto, early_text(ops[index]),
                apply(ops, before, upto, early=[index]))
    for upto in range(len(ops) + 1):
        add_strict(states, ops, before, upto, whole_product)
    return states


def add_strict(states, ops, before, upto, whole_product):
    """The strict states of a crash point: some of the renames and deletes not yet flushed
    missing, with (in the whole product) every way of the unflushed data too."""
    missing, _ = choices(ops, before, upto)
    data_options = [[None] + list(ways) for _, ways in missing] if whole_product else []
    for unnamed in subsets(unflushed_names(ops, upto)):
        for picked in combinations(*data_options):
            omitted = {index: how for (index, _), how in zip(missing, picked) if how}
            change = ", ".join([f"{ops[i].describe()} not on the disk" for i in unnamed] +
                               [missing_text(ops[i], how) for i, how in omitted.items()])
            states.append(State("strict", upto, change,
                                apply(ops, before, upto, omitted, unnamed=unnamed)))


def after_the_box(ops, before):
    """The states that a cut after the command's last box may leave, beside the last prefix
    state: the journaled prefixes since the last flush, and the strict states of the end."""
    last_flush = max((op.index + 1 for op in ops if op.kind in FLUSHES), default=0)
    states = [State("journaled", upto, "", apply(ops, before, upto))
              for upto in range(last_flush, len(ops))]
    add_strict(states, ops, before, len(ops), whole_product=False)
    return states
