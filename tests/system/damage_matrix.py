#!/usr/bin/env python3
"""Damaged copies of good study files, read by check, export, report, summary
and plot.

Real archives get damaged: a line lost, two lines joined, a digit turned into
a letter, half a file through a Unix tool, NUL bytes, an end-of-file mark in
the middle, two files run together. Every such damage must come out as a
misfit (exit status 1, the file named on standard error, nothing of it in the
outputs) or as a warning on export's standard error; a damaged file that
exports other numbers than the good one without a word is a silent fault.

The good studies (1, 3, 12 and 35 behaviours, with and without a sequence
section, and the example study) are made in a folder of our own; each is
first proved to fit with no warning. Each damaged copy is exported and its
sessions, totals, intervals and behaviour sequence compared row by row with
the good file's:

  misfit    exit status 1, the file named, no rows of it
  warned    exit status 0 and a warning; where rows differ, check names one
            of those records or sequence entries (or gives a warning of the
            whole file)
  same      exit status 0, no warning, every row as the good file's
  SILENT    exit status 0, no warning, and some row differs
  MISNAMED  warned, rows differ, and check's warnings name none of them
  SALVAGE   a misfit whose export --salvage keeps other sessions than the
            good file's records before the damage
  LEAK      exit status 1 without naming the file, or with rows of it
  ERROR     any other exit status (a crash)
  DISAGREE  report or summary (and plot, for one case in ten) judges the
            file otherwise than export: another exit status, other lines
            naming the file on standard error (the misfit, the warning and
            its count), an output of a misfit, or another number of sessions
            in its output than export's

A sequence line deleted or doubled whole removes or repeats a whole entry,
which no reader can see either: its sequence counts as the good one when it
is the good sequence with entries left out or repeated.

Damage that no reader can see (a digit changed within range, two values
swapped, a whole record gone) is counted, never failed, unless the commands
disagree on it.

Usage: damage_matrix.py BINARY [--kinds a,b] [--keep DIR] [--show CLASS]
                          [--variants N] [--jobs N]
Exit status 1 when a visible damage is SILENT, MISNAMED, SALVAGE, LEAK or
ERROR, or any damage DISAGREE; 2 when a good file does not fit cleanly (a
fault of this harness).
"""

import argparse
import concurrent.futures
import csv
import functools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib
from dataclasses import dataclass, field
from typing import Callable, Optional

CRLF = b"\r\n"
EOF_MARK = b"\x1a"
SEED = 19870615

# The header's fields by position (from 1, inclusive), as the reader decodes them.
HEADER_FIELDS = {
    "date": (7, 12),
    "time": (14, 19),
    "weight": (21, 24),
    "selection": (25, 26),
    "length": (28, 30),
    "interval": (32, 34),
    "condition": (36, 36),
}

# The tables compared, and the columns that name a row in each.
TABLES = {
    "sessions": ("record",),
    "totals": ("record", "behaviour"),
    "intervals": ("record", "behaviour", "interval"),
}

PASSING = ("misfit", "warned", "same")
FAILING = ("SILENT", "MISNAMED", "SALVAGE", "LEAK", "ERROR", "DISAGREE")


# --- the study files --------------------------------------------------------


@dataclass
class Study:
    behaviours: list
    length: int  # minutes
    interval: int  # seconds
    conditions: list
    heading: str
    selections: list
    weight: str = "GRAMS"

    def spec_bytes(self, behaviours=None):
        # Count, behaviour texts, test length, interval, condition count,
        # selection count, condition texts, weight designation, then the
        # menu heading and selections when there are any.
        behaviours = self.behaviours if behaviours is None else behaviours
        lines = [str(len(behaviours)), *behaviours, str(self.length), str(self.interval),
                 str(len(self.conditions)), str(len(self.selections)), *self.conditions, self.weight]
        if self.selections:
            lines += [self.heading, *self.selections]
        return b"".join(line.encode("ascii") + CRLF for line in lines)

    @property
    def spec_name(self):
        # Up to nine behaviours is VIGILON's SPEC.DOC, more is VIGILON2's
        # SPEC2.DOC; the layout of the fields is the same.
        return "SPEC2.DOC" if len(self.behaviours) > 9 else "SPEC.DOC"


def parse_spec(data):
    lines = data.decode("ascii").split("\r\n")
    count = int(lines[0])
    behaviours = lines[1:1 + count]
    at = 1 + count
    length, interval, conditions, selections = (int(x) for x in lines[at:at + 4])
    at += 4
    condition_texts = lines[at:at + conditions]
    at += conditions
    weight = lines[at]
    heading, selection_texts = "", []
    if selections > 0:
        heading = lines[at + 1]
        selection_texts = lines[at + 2:at + 2 + selections]
    return Study(behaviours, length, interval, condition_texts, heading, selection_texts, weight)


def header_line(subject, date, time, weight, selection, length, interval, condition, observer):
    line = f"{subject:<5.5} {date} {time} {weight:04d}{selection:2d} {length:03d} {interval:03d} {condition} {observer}"
    assert len(line) == 40, line
    return line


def runs_of(values):
    # Separate runs of consecutive intervals with time: the fewest bouts
    # the behaviour can have had.
    runs, inside = 0, False
    for v in values:
        if v > 0 and not inside:
            runs += 1
        inside = v > 0
    return runs


def make_record(rng, study, subject, observer):
    behaviours = len(study.behaviours)
    intervals = study.length * 60 // study.interval
    limit = study.interval * 100
    values = [[0] * intervals for _ in range(behaviours)]
    for i in range(intervals):
        # The behaviours exclude each other, as in the example study: what
        # the interval holds is shared among the ones seen in it.
        if behaviours == 1:
            active = [0] if rng.random() < 0.7 else []
        elif behaviours <= 3:
            active = [b for b in range(behaviours) if rng.random() < 0.75] or [rng.randrange(behaviours)]
        else:
            active = rng.sample(range(behaviours), rng.randint(1, 4))
        total = limit if rng.random() < 0.5 else rng.randint(limit // 2, limit)
        cuts = sorted(rng.sample(range(1, total), len(active) - 1)) if len(active) > 1 else []
        parts = [b - a for a, b in zip([0] + cuts, cuts + [total])]
        for b, part in zip(active, parts):
            values[b][i] = part
    frequencies = []
    for b in range(behaviours):
        runs = runs_of(values[b])
        frequencies.append(runs + rng.randint(0, 3) if runs else 0)
    date = f"{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}{rng.randint(85, 93):02d}"
    time = f"{rng.randint(8, 17):02d}{rng.randint(0, 59):02d}{rng.randint(0, 59):02d}"
    header = header_line(subject, date, time, rng.randint(150, 450), rng.randrange(len(study.selections)),
                         study.length, study.interval, rng.randint(1, len(study.conditions)), observer)
    lines = [header] + [str(f) for f in frequencies] + [str(v) for row in values for v in row]
    return lines


def make_data_file(rng, study, records, sequence):
    lines = []
    observer = rng.choice(["ABC", "DEF", "JKL"])
    for r in range(records):
        lines += make_record(rng, study, f"RAT{r + 1:02d}", observer)
    if sequence:
        # A GROVA sequence: subject number, a blank, behaviour number.
        for s in range(1, records + 1):
            for _ in range(rng.randint(2, 4)):
                lines.append(f"{s} {rng.randint(1, len(study.behaviours))}")
    return b"".join(line.encode("ascii") + CRLF for line in lines)


def synthetic_studies():
    names = ["GROOMING", "REARING", "RESTING", "SNIFFING", "WALKING", "SITTING", "LICKING", "SCRATCHING",
             "FREEZING", "CLIMBING", "DIGGING", "STRETCHED ATTEND POSTURE"]
    many = names + [f"BEHAVIOUR {k}" for k in range(len(names) + 1, 36)]
    return {
        "B01": Study(["SNIFFING"], 2, 10, ["SALINE", "DRUG A"], "SEX", ["MALE", "FEMALE"]),
        "B03": Study(names[:3], 10, 60, ["SALINE", "DRUG A", "DRUG B"], "STRAIN", ["WISTAR", "LISTER", "SD"]),
        "B12": Study(names[:12], 5, 30, ["SALINE", "LOW", "MEDIUM", "HIGH"], "SEX", ["MALE", "FEMALE", "UNKNOWN", "MIXED"]),
        "B35": Study(many[:35], 2, 20, [f"DOSE {k}" for k in range(1, 9)], "CAGE", [f"CAGE {k}" for k in range(5)]),
    }


# --- a good file, line by line ------------------------------------------------


@dataclass
class Line:
    start: int
    text: bytes
    role: str  # header, frequency, interval, sequence
    record: int  # from 1; the sequence section's lines count as record n + 1
    behaviour: int = 0
    interval: int = 0

    @property
    def end(self):  # after its CR LF
        return self.start + len(self.text) + 2

    def describe(self):
        if self.role == "header":
            return f"header of record {self.record}"
        if self.role == "frequency":
            return f"frequency {self.behaviour} of record {self.record}"
        if self.role == "interval":
            return f"interval {self.interval} of behaviour {self.behaviour}, record {self.record}"
        return "a sequence entry"


@dataclass
class Good:
    name: str  # unique: study/file
    path: str
    spec: str
    study: Study
    data: bytes
    lines: list = field(default_factory=list)
    record_ends: list = field(default_factory=list)  # offset after each record
    record_starts: list = field(default_factory=list)
    sequence_start: Optional[int] = None
    header_at: dict = field(default_factory=dict)  # record -> index of its header line
    intervals: int = 0
    limit: int = 0

    @property
    def records(self):
        return len(self.record_ends)

    def values(self, record, behaviour):
        return [int(l.text) for l in self.lines
                if l.role == "interval" and l.record == record and l.behaviour == behaviour]

    def frequency_line(self, record, behaviour):
        return next(i for i, l in enumerate(self.lines)
                    if l.role == "frequency" and l.record == record and l.behaviour == behaviour)


def parse_data(good):
    """Gives every line of a good file its place: header, frequency, interval
    value or sequence entry, and the record it belongs to."""
    pieces = good.data.split(CRLF)
    assert pieces[-1] == b"", f"{good.name} does not end in CR LF"
    pieces.pop()
    behaviours = len(good.study.behaviours)
    offset, k, record = 0, 0, 0
    while k < len(pieces):
        # Records, then a sequence section; a merged archive goes on with
        # more records after it.
        while k < len(pieces) and len(pieces[k]) >= 10:
            header = pieces[k].decode("ascii")
            if record == 0:
                good.intervals = round(int(header[27:30]) * 60 / int(header[31:34]))
                good.limit = int(header[31:34]) * 100
            record += 1
            good.record_starts.append(offset)
            good.header_at[record] = len(good.lines)
            good.lines.append(Line(offset, pieces[k], "header", record))
            offset += len(pieces[k]) + 2
            k += 1
            for b in range(1, behaviours + 1):
                good.lines.append(Line(offset, pieces[k], "frequency", record, b))
                offset += len(pieces[k]) + 2
                k += 1
            for b in range(1, behaviours + 1):
                for i in range(1, good.intervals + 1):
                    good.lines.append(Line(offset, pieces[k], "interval", record, b, i))
                    offset += len(pieces[k]) + 2
                    k += 1
            good.record_ends.append(offset)
        if k < len(pieces) and good.sequence_start is None:
            good.sequence_start = offset
        while k < len(pieces) and len(pieces[k]) < 10:
            good.lines.append(Line(offset, pieces[k], "sequence", record + 1))
            offset += len(pieces[k]) + 2
            k += 1
    assert offset == len(good.data)
    return good


def crlf_lines(texts):
    return b"".join(t + CRLF for t in texts)


# --- the damage -------------------------------------------------------------


@dataclass
class Damage:
    data: bytes
    detail: str
    spec: Optional[bytes] = None  # a damaged spec file instead of the good one
    reference: Optional[str] = None  # the reference's name, when not the good file
    record_map: Optional[Callable] = None  # damaged record number -> the reference's
    salvage: Optional[int] = None  # sessions --salvage keeps, when not from the bytes
    whole_entries: bool = False  # a sequence line deleted or doubled as it stands


def pick_line(rng, good, roles=("header", "frequency", "interval", "sequence"), where=lambda i, l: True):
    # A role first, then a line of it, so that headers and frequencies are
    # damaged as often as the far more numerous interval values.
    candidates = {}
    for i, l in enumerate(good.lines):
        if l.role in roles and where(i, l):
            candidates.setdefault(l.role, []).append(i)
    if not candidates:
        return None
    role = rng.choice(sorted(candidates))
    return rng.choice(candidates[role])


def texts_of(good):
    return [l.text for l in good.lines]


def letter_for(rng, digit):
    # l for 1 and O for 0, as a typist or a worn print reads them, else x.
    look_alike = {"1": "l", "0": "O"}.get(digit)
    return look_alike if look_alike and rng.random() < 0.7 else "x"


def replace_in_header(good, record, first, new_text):
    line = good.lines[good.header_at[record]]
    text = line.text.decode("ascii")
    text = text[:first - 1] + new_text + text[first - 1 + len(new_text):]
    texts = texts_of(good)
    texts[good.header_at[record]] = text.encode("ascii")
    return crlf_lines(texts)


def delete_line(rng, good, ctx):
    i = pick_line(rng, good)
    texts = texts_of(good)
    del texts[i]
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) deleted",
                  whole_entries=good.lines[i].role == "sequence")


def join_lines(rng, good, ctx):
    i = pick_line(rng, good, where=lambda i, l: i + 1 < len(good.lines))
    texts = texts_of(good)
    texts[i:i + 2] = [texts[i] + texts[i + 1]]
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) joined to the next")


def split_line(rng, good, ctx):
    i = pick_line(rng, good, where=lambda i, l: len(l.text) >= 2)
    if i is None:
        return None
    texts = texts_of(good)
    at = rng.randint(1, len(texts[i]) - 1)
    texts[i:i + 1] = [texts[i][:at], texts[i][at:]]
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) split after {at} characters")


def duplicate_line(rng, good, ctx):
    i = pick_line(rng, good)
    texts = texts_of(good)
    texts.insert(i, texts[i])
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) twice",
                  whole_entries=good.lines[i].role == "sequence")


def letter_in_value(rng, good, ctx):
    # Mostly in a value other than 0, which most of a large study's are.
    nonzero = rng.random() < 0.8
    i = pick_line(rng, good, ("frequency", "interval"), lambda i, l: not nonzero or l.text != b"0")
    text = good.lines[i].text.decode("ascii")
    at = rng.randrange(len(text))
    texts = texts_of(good)
    texts[i] = (text[:at] + letter_for(rng, text[at]) + text[at + 1:]).encode("ascii")
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) {text!r} -> {texts[i].decode()!r}")


def letter_in_header(rng, good, ctx):
    record = rng.randint(1, good.records)
    name = rng.choice(sorted(HEADER_FIELDS))
    first, last = HEADER_FIELDS[name]
    header = good.lines[good.header_at[record]].text.decode("ascii")
    digits = [p for p in range(first, last + 1) if header[p - 1].isdigit()]
    at = rng.choice(digits)
    new = letter_for(rng, header[at - 1])
    return Damage(replace_in_header(good, record, at, new),
                  f"record {record}'s {name} {header[first - 1:last]!r}: position {at} -> {new!r}")


def later_length(rng, good, ctx):
    record = rng.randint(2, good.records)
    length = int(good.lines[good.header_at[record]].text[27:30])
    new = rng.choice([v for v in (length + 1, length * 2, length - 1) if 0 < v <= 999 and v != length])
    return Damage(replace_in_header(good, record, 28, f"{new:03d}"),
                  f"record {record}'s test length {length:03d} -> {new:03d}")


def later_interval(rng, good, ctx):
    record = rng.randint(2, good.records)
    interval = int(good.lines[good.header_at[record]].text[31:34])
    choices = [interval * 2, interval + 600] + ([interval // 2] if interval % 2 == 0 else [])
    new = rng.choice([v for v in choices if 0 < v <= 999])
    return Damage(replace_in_header(good, record, 32, f"{new:03d}"),
                  f"record {record}'s interval {interval:03d} -> {new:03d}")


def selection_lacking(rng, good, ctx):
    count = len(good.study.selections)
    if count >= 10:
        return None
    record = rng.randint(1, good.records)
    new = rng.randint(count, 9)
    return Damage(replace_in_header(good, record, 25, f"{new:2d}"),
                  f"record {record}'s selection -> {new} (the study has 0 to {count - 1})")


def condition_lacking(rng, good, ctx):
    count = len(good.study.conditions)
    if count >= 9:
        return None
    record = rng.randint(1, good.records)
    new = rng.randint(count + 1, 9)
    return Damage(replace_in_header(good, record, 36, str(new)),
                  f"record {record}'s condition -> {new} (the study has 1 to {count})")


def bad_date(rng, good, ctx):
    record = rng.randint(1, good.records)
    at, new = rng.choice([(7, "46"), (7, "13"), (7, "00"), (9, "32"), (9, "00")])
    return Damage(replace_in_header(good, record, at, new),
                  f"record {record}'s date: {'month' if at == 7 else 'day'} {new}")


def bad_time(rng, good, ctx):
    record = rng.randint(1, good.records)
    at, new = rng.choice([(14, "92"), (14, "24"), (16, "75"), (16, "60"), (18, "99")])
    return Damage(replace_in_header(good, record, at, new),
                  f"record {record}'s time: {({14: 'hour', 16: 'minute', 18: 'second'})[at]} {new}")


def second_half_lf(rng, good, ctx):
    # From a line in the middle on, every line ends in LF alone. The line
    # where it starts is never a record's last one, so that the first
    # record changed is the one it starts in.
    n = len(good.lines)
    i = pick_line(rng, good, where=lambda i, l: n // 3 <= i < 2 * n // 3 and i + 1 < n
                  and good.lines[i + 1].record == l.record)
    texts = texts_of(good)
    data = crlf_lines(texts[:i]) + b"".join(t + b"\n" for t in texts[i:])
    return Damage(data, f"LF line ends from line {i + 1} ({good.lines[i].describe()}) on")


def nul_over_line_end(rng, good, ctx):
    i = pick_line(rng, good)
    line = good.lines[i]
    cr = line.start + len(line.text)
    before = rng.randint(0, min(2, len(line.text)))
    after_room = len(good.lines[i + 1].text) if i + 1 < len(good.lines) else 0
    after = rng.randint(0, min(2, after_room))
    data = bytearray(good.data)
    data[cr - before:cr + 2 + after] = b"\0" * (before + 2 + after)
    return Damage(bytes(data), f"{before + 2 + after} NUL bytes over the line end of line {i + 1} ({line.describe()})")


def nul_before_digits(rng, good, ctx):
    i = pick_line(rng, good, ("frequency", "interval"))
    texts = texts_of(good)
    count = rng.randint(1, 4)
    texts[i] = b"\0" * count + texts[i]
    return Damage(crlf_lines(texts), f"{count} NUL bytes before line {i + 1} ({good.lines[i].describe()})")


def lf_inside_value(rng, good, ctx):
    i = pick_line(rng, good, ("frequency", "interval"), lambda i, l: len(l.text) >= 2)
    if i is None:
        return None
    texts = texts_of(good)
    at = rng.randint(1, len(texts[i]) - 1)
    texts[i] = texts[i][:at] + b"\n" + texts[i][at:]
    return Damage(crlf_lines(texts), f"LF inside line {i + 1} ({good.lines[i].describe()}): {texts[i]!r}")


def bare_lf_line_end(rng, good, ctx):
    # One line end of the CR LF file is LF alone: 1000 LF 2000 on one line.
    i = pick_line(rng, good, ("frequency", "interval"), lambda i, l: i + 1 < len(good.lines)
                  and good.lines[i + 1].role in ("frequency", "interval"))
    texts = texts_of(good)
    texts[i:i + 2] = [texts[i] + b"\n" + texts[i + 1]]
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) ends in LF alone")


def eof_mark_inside(rng, good, ctx):
    # The mark at the start of a later record, or of any line, with the
    # rest of the file after it.
    if rng.random() < 0.5:
        record = rng.randint(2, good.records)
        i = good.header_at[record]
    else:
        i = pick_line(rng, good, where=lambda i, l: i > 0)
    at = good.lines[i].start
    return Damage(good.data[:at] + EOF_MARK + good.data[at:],
                  f"an end-of-file mark before line {i + 1} ({good.lines[i].describe()}), the rest after it")


def eof_mark_in_value(rng, good, ctx):
    i = pick_line(rng, good, ("frequency", "interval"), lambda i, l: len(l.text) >= 2)
    if i is None:
        return None
    at = good.lines[i].start + rng.randint(1, len(good.lines[i].text) - 1)
    return Damage(good.data[:at] + EOF_MARK + good.data[at:],
                  f"an end-of-file mark inside line {i + 1} ({good.lines[i].describe()})")


def cut_in_last_line(rng, good, ctx):
    last = good.lines[-1]
    if len(last.text) < 2:
        return None
    keep = rng.randint(1, len(last.text) - 1)
    return Damage(good.data[:last.start + keep], f"cut after {keep} of the last line's {len(last.text)} characters")


def concat_unterminated(rng, good, ctx):
    other = ctx.sibling(good)
    reference = ctx.joined(good, other)
    return Damage(good.data[:-2] + other.data, f"{other.name} after it, its last line without CR LF",
                  reference=reference)


def concat_two_studies(rng, good, ctx):
    others = [g for g in ctx.goods if len(g.study.behaviours) != len(good.study.behaviours)]
    other = rng.choice(others)
    return Damage(good.data + other.data, f"{other.name} ({len(other.study.behaviours)} behaviours) after it")


def time_without_frequency(rng, good, ctx):
    pairs = [(r, b) for r in range(1, good.records + 1) for b in range(1, len(good.study.behaviours) + 1)
             if sum(good.values(r, b)) > 0]
    r, b = rng.choice(pairs)
    i = good.frequency_line(r, b)
    texts = texts_of(good)
    texts[i] = b"0"
    return Damage(crlf_lines(texts), f"record {r}, behaviour {b}: frequency {good.lines[i].text.decode()} -> 0")


def frequency_below_runs(rng, good, ctx):
    pairs = [(r, b, runs_of(good.values(r, b))) for r in range(1, good.records + 1)
             for b in range(1, len(good.study.behaviours) + 1)]
    pairs = [p for p in pairs if p[2] >= 2]
    if not pairs:
        return None
    r, b, runs = rng.choice(pairs)
    i = good.frequency_line(r, b)
    new = rng.randint(1, runs - 1)
    texts = texts_of(good)
    texts[i] = str(new).encode()
    return Damage(crlf_lines(texts), f"record {r}, behaviour {b}: frequency {good.lines[i].text.decode()} -> "
                                     f"{new}, fewer than its {runs} runs of intervals")


def empty_file(rng, good, ctx):
    return Damage(b"", "empty")


def only_sequence(rng, good, ctx):
    if good.sequence_start is None:
        return None
    return Damage(good.data[good.sequence_start:], "only its sequence section")


def sequence_line(rng, good):
    # A line of the sequence section, any of them.
    return pick_line(rng, good, ("sequence",))


def letter_in_sequence(rng, good, ctx):
    # A letter for a digit of an entry's behaviour number, or one after it.
    i = sequence_line(rng, good)
    if i is None:
        return None
    subject, behaviour = good.lines[i].text.decode("ascii").split(" ")
    if rng.random() < 0.7:
        at = rng.randrange(len(behaviour))
        new = behaviour[:at] + letter_for(rng, behaviour[at]) + behaviour[at + 1:]
    else:
        new = behaviour + rng.choice("xlO")
    texts = texts_of(good)
    texts[i] = f"{subject} {new}".encode("ascii")
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) "
                                     f"{good.lines[i].text.decode()!r} -> {texts[i].decode()!r}")


def behaviour_lacking(rng, good, ctx):
    # An entry's behaviour number beyond the study's: the next one, or any
    # up to 99. (0 names the empty slot before the first behaviour, which a
    # section may hold: a digit turned 0 is damage within the range.)
    i = sequence_line(rng, good)
    if i is None:
        return None
    count = len(good.study.behaviours)
    subject = good.lines[i].text.decode("ascii").split(" ")[0]
    new = rng.choice([count + 1, rng.randint(count + 1, 99)])
    texts = texts_of(good)
    texts[i] = f"{subject} {new}".encode("ascii")
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) {good.lines[i].text.decode()!r} "
                                     f"-> {texts[i].decode()!r} (the study has 1 to {count})")


def eof_mark_in_sequence(rng, good, ctx):
    # The mark before an entry, the entries after it still there.
    i = sequence_line(rng, good)
    if i is None:
        return None
    at = good.lines[i].start
    return Damage(good.data[:at] + EOF_MARK + good.data[at:],
                  f"an end-of-file mark before line {i + 1} ({good.lines[i].describe()}), the rest after it")


def spec_extra_behaviour(rng, good, ctx):
    if len(good.study.behaviours) >= 35:
        return None
    spec = good.study.spec_bytes(good.study.behaviours + ["EXTRA BEHAVIOUR"])
    return Damage(good.data, f"a spec file of {len(good.study.behaviours) + 1} behaviours", spec=spec, salvage=0)


def spec_missing_behaviour(rng, good, ctx):
    if len(good.study.behaviours) < 2:
        return None
    spec = good.study.spec_bytes(good.study.behaviours[:-1])
    return Damage(good.data, f"a spec file of {len(good.study.behaviours) - 1} behaviours", spec=spec, salvage=0)


# Damage no reader can see: the file is as well formed as the good one.

def digit_within_range(rng, good, ctx):
    texts = texts_of(good)
    if rng.random() < 0.5:
        # A frequency a little higher: still at least its runs.
        r = rng.randint(1, good.records)
        b = rng.randint(1, len(good.study.behaviours))
        i = good.frequency_line(r, b)
        if int(texts[i]) == 0:
            return None
        texts[i] = str(int(texts[i]) + rng.randint(1, 3)).encode()
    else:
        # An interval value a little lower: still above 0 and within the
        # interval with the others.
        def places(text):
            return [p for p in range(len(text)) if int(text[p]) > (1 if p == 0 else 0)]

        i = pick_line(rng, good, ("interval",), lambda i, l: len(l.text) >= 2 and places(l.text.decode()))
        text = good.lines[i].text.decode()
        p = rng.choice(places(text))
        texts[i] = (text[:p] + str(rng.randint(1 if p == 0 else 0, int(text[p]) - 1)) + text[p + 1:]).encode()
    return Damage(crlf_lines(texts), f"line {i + 1} ({good.lines[i].describe()}) "
                                     f"{good.lines[i].text.decode()} -> {texts[i].decode()}")


def values_swapped(rng, good, ctx):
    # Two values with time that trade places within an interval (two
    # behaviours) or within a behaviour (two intervals), where each
    # interval's sum stays within it.
    r = rng.randint(1, good.records)
    cells = {(l.behaviour, l.interval): (i, int(l.text)) for i, l in enumerate(good.lines)
             if l.role == "interval" and l.record == r}
    sums = {}
    for (b, iv), (_, v) in cells.items():
        sums[iv] = sums.get(iv, 0) + v
    pairs = []
    keys = sorted(k for k, (_, v) in cells.items() if v > 0)
    for x in keys:
        for y in keys:
            if x >= y or cells[x][1] == cells[y][1]:
                continue
            if x[1] == y[1]:
                pairs.append((x, y))
            elif x[0] == y[0]:
                dx = cells[y][1] - cells[x][1]
                if sums[x[1]] + dx <= good.limit and sums[y[1]] - dx <= good.limit:
                    pairs.append((x, y))
    if not pairs:
        return None
    x, y = rng.choice(pairs)
    texts = texts_of(good)
    i, j = cells[x][0], cells[y][0]
    texts[i], texts[j] = texts[j], texts[i]
    return Damage(crlf_lines(texts), f"record {r}: interval {x[1]} of behaviour {x[0]} and "
                                     f"interval {y[1]} of behaviour {y[0]} swapped")


def record_deleted(rng, good, ctx):
    if good.records < 2:
        return None
    k = rng.randint(1, good.records)
    start, end = good.record_starts[k - 1], good.record_ends[k - 1]
    return Damage(good.data[:start] + good.data[end:], f"record {k} deleted whole",
                  record_map=lambda record, k=k: record + 1 if record >= k else record)


# name -> (function, visible)
KINDS = {
    "delete_line": (delete_line, True),
    "join_lines": (join_lines, True),
    "split_line": (split_line, True),
    "duplicate_line": (duplicate_line, True),
    "letter_in_value": (letter_in_value, True),
    "letter_in_header": (letter_in_header, True),
    "later_length": (later_length, True),
    "later_interval": (later_interval, True),
    "selection_lacking": (selection_lacking, True),
    "condition_lacking": (condition_lacking, True),
    "bad_date": (bad_date, True),
    "bad_time": (bad_time, True),
    "second_half_lf": (second_half_lf, True),
    "nul_over_line_end": (nul_over_line_end, True),
    "nul_before_digits": (nul_before_digits, True),
    "lf_inside_value": (lf_inside_value, True),
    "bare_lf_line_end": (bare_lf_line_end, True),
    "eof_mark_inside": (eof_mark_inside, True),
    "eof_mark_in_value": (eof_mark_in_value, True),
    "cut_in_last_line": (cut_in_last_line, True),
    "concat_unterminated": (concat_unterminated, True),
    "concat_two_studies": (concat_two_studies, True),
    "time_without_frequency": (time_without_frequency, True),
    "frequency_below_runs": (frequency_below_runs, True),
    "empty_file": (empty_file, True),
    "only_sequence": (only_sequence, True),
    "letter_in_sequence": (letter_in_sequence, True),
    "behaviour_lacking": (behaviour_lacking, True),
    "eof_mark_in_sequence": (eof_mark_in_sequence, True),
    "spec_extra_behaviour": (spec_extra_behaviour, True),
    "spec_missing_behaviour": (spec_missing_behaviour, True),
    "digit_within_range": (digit_within_range, False),
    "values_swapped": (values_swapped, False),
    "record_deleted": (record_deleted, False),
}

# Kinds with one damaged copy a good file: nothing in them to vary.
SINGLE = {"empty_file", "only_sequence", "spec_extra_behaviour", "spec_missing_behaviour", "concat_unterminated"}


# --- running the binary -------------------------------------------------------


def run(args):
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        return "a hang", "", "no end after 60 seconds"  # classified as ERROR
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def read_tables(folder):
    """The compared tables of an export: {table: {key: row without file and
    key}} (None for a table not written), and whether a key came twice."""
    tables, twice = {}, False
    for name, keys in TABLES.items():
        path = os.path.join(folder, name + ".csv")
        if not os.path.exists(path):
            tables[name] = None
            continue
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        head = rows[0]
        at = [head.index(k) for k in keys]
        rest = [i for i in range(len(head)) if i not in at and head[i] != "file"]
        table = {}
        for row in rows[1:]:
            # A key that is no number matches no row of the reference.
            key = tuple(int(row[i]) if row[i].isdigit() else row[i] for i in at)
            twice = twice or key in table
            table[key] = tuple((head[i], row[i]) for i in rest)
        tables[name] = table
    return tables, twice


def read_sequence(folder):
    """The sequence table of an export, in order: (section, entry, subject,
    behaviour) for each row; None when it was not written."""
    path = os.path.join(folder, "sequence.csv")
    if not os.path.exists(path):
        return None
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    at = [rows[0].index(k) for k in ("section", "entry", "subject", "behaviour")]
    return [tuple(row[i] for i in at) for row in rows[1:]]


def session_rows(folder):
    # Rows, not keys: a session exported twice counts twice.
    path = os.path.join(folder, "sessions.csv")
    if not os.path.exists(path):
        return 0
    with open(path, newline="", encoding="utf-8") as f:
        return len(list(csv.reader(f))) - 1


def export_command(binary, out, spec, data, salvage=False):
    return [binary, "export"] + (["--salvage"] if salvage else []) + ["-o", out, "--force", "--spec", spec, data]


def export_warnings(stderr):
    return [line for line in stderr.splitlines() if line.startswith("vigilon-support export: ") and "warning" in line]


def check_warnings(stdout):
    # check's line: "FILE: ...; fits SPEC; warning: record 3, ...: ...; warning: ..."
    warnings = []
    for line in stdout.splitlines():
        warnings += line.split("; warning: ")[1:]
    return warnings


@dataclass
class Reference:
    name: str
    path: str
    spec: str
    data: bytes
    record_ends: list
    entries: int = 0  # lines of its sequence sections
    tables: dict = None
    sequence: list = None

    @functools.cached_property
    def line_starts(self):
        return [0] + [m.end() for m in re.finditer(CRLF, self.data)]


@dataclass
class Case:
    kind: str
    visible: bool
    name: str
    path: str
    spec: str
    reference: Reference
    damage: Damage
    out: str
    marker: str  # a line each session's report has once
    plot: bool  # plot it too
    outcome: str = ""
    note: str = ""
    command: list = None  # the command to run again, when not the export
    export: tuple = None  # export's exit status and standard error
    sessions: int = 0  # session rows export wrote


def common_prefix(a, b):
    n = min(len(a), len(b))
    lo, hi = 0, n
    while lo < hi:  # the longest equal prefix, by halves
        mid = (lo + hi + 1) // 2
        if a[:mid] == b[:mid]:
            lo = mid
        else:
            hi = mid - 1
    return lo


def compare(case, tables):
    """The damaged file's records whose rows are not the reference's, and the
    reference's records it has no rows of."""
    ref = case.reference.tables
    record_map = case.damage.record_map or (lambda r: r)

    def mapped(record):
        return record_map(record) if isinstance(record, int) else record

    differ = set()
    for name in TABLES:
        for key, row in (tables[name] or {}).items():
            if ref[name].get((mapped(key[0]),) + key[1:]) != row:
                differ.add(key[0])
    back = {mapped(r): r for r in {k[0] for t in tables.values() if t for k in t}}
    missing = set()
    for name in TABLES:
        seen = {(mapped(k[0]),) + k[1:] for k in (tables[name] or {})}
        for key in ref[name]:
            if key not in seen:
                if key[0] in back:
                    differ.add(back[key[0]])  # a record with rows missing
                else:
                    missing.add(key[0])
    return differ, missing


def left_out_or_repeated(good, damaged):
    """Whether damaged is good with entries left out or repeated in place,
    entry numbers aside (they count on after a lost entry)."""
    good = [(section, subject, behaviour) for section, _, subject, behaviour in good]
    j = -1
    for section, _, subject, behaviour in damaged:
        row = (section, subject, behaviour)
        if j >= 0 and good[j] == row:
            continue  # repeated
        j = next((k for k in range(j + 1, len(good)) if good[k] == row), None)
        if j is None:
            return False
    return True


def compare_sequence(case, sequence):
    """The damaged file's sequence entries, (section, entry), that are not
    the reference's, or that it lacks; none for a whole sequence line lost or
    doubled that left out or repeated whole entries."""
    ref, sequence = case.reference.sequence, sequence or []
    if sequence == ref or (case.damage.whole_entries and left_out_or_repeated(ref, sequence)):
        return set()
    theirs = {row[:2]: row for row in sequence}
    ours = {row[:2]: row for row in ref}
    differ = {key for key in theirs.keys() | ours.keys() if theirs.get(key) != ours.get(key)}
    return differ or {sequence[0][:2]}  # an entry numbered twice


def entry_numbers(entries):
    return {int(entry) for _, entry in entries if entry.isdigit()}


def classify(binary, case):
    """export's outcome, then whether report, summary and plot agree with it."""
    outcome, note = classify_export(binary, case)
    if outcome == "ERROR":
        return outcome, note
    disagreement = agreement(binary, case)
    if disagreement:
        if outcome in PASSING or not case.visible:
            return "DISAGREE", disagreement
        note += f"; and {disagreement}"
    return outcome, note


def classify_export(binary, case):
    code, _, err = run(export_command(binary, case.out, case.spec, case.path))
    case.export = (code, err)
    if code not in (0, 1):
        return "ERROR", f"exit status {code}: {err.strip()[:200]}"
    tables, twice = read_tables(case.out)
    sequence = read_sequence(case.out)
    case.sessions = session_rows(case.out)
    rows = sum(len(t) for t in tables.values() if t) + len(sequence or [])
    if code == 1:
        if case.path not in err:
            return "LEAK", "exit status 1, and standard error does not name the file"
        if rows:
            return "LEAK", f"exit status 1 with {rows} rows of the file in the tables"
        return salvage(binary, case)
    differ, missing = compare(case, tables)
    entries = compare_sequence(case, sequence)
    changed = twice or bool(differ) or (case.visible and bool(missing)) or bool(entries)
    if not export_warnings(err):
        if not changed:
            return "same", ""
        return "SILENT", rows_note(differ, missing, twice, entries)
    if not changed:
        return "warned", ""
    _, out, _ = run([binary, "check", "--spec", case.spec, case.path])
    named, named_entries = set(), set()
    for warning in check_warnings(out):
        m = re.match(r"record (\d+), ", warning)
        e = re.match(r"sequence entry (\d+), ", warning)
        if m:
            named.add(int(m.group(1)))
        elif e:
            named_entries.add(int(e.group(1)))
        else:
            return "warned", "a warning of the whole file"
    # An entry named at or before the first that differs is where the damage
    # lies: entries joined into one shift every one after it.
    numbers = entry_numbers(entries)
    if named & (differ | missing) or named_entries & numbers or (
            numbers and named_entries and min(named_entries) <= min(numbers)):
        return "warned", ""
    return "MISNAMED", (f"{rows_note(differ, missing, twice, entries)}; check names records {sorted(named) or 'none'}"
                        f", sequence entries {sorted(named_entries) or 'none'}")


def ordered(records):
    # Record numbers in order, any key that was no number after them.
    return sorted(records, key=lambda r: (isinstance(r, str), r if isinstance(r, int) else 0, str(r)))


def rows_note(differ, missing, twice, entries=()):
    parts = []
    if differ:
        parts.append(f"records {ordered(differ)[:8]} differ")
    if missing:
        parts.append(f"records {ordered(missing)[:8]} missing")
    if twice:
        parts.append("a row twice")
    if entries:
        parts.append(f"sequence entries {sorted(entry_numbers(entries))[:8]} differ")
    return ", ".join(parts)


def salvage_range(case):
    """How many sessions a misfit's export --salvage keeps: the reference's
    records before the good line in which the first byte differs. Where
    that line starts a record and the damaged file has no header there (a
    value, a mark, a line end), the record before it may go either way:
    a line too many or too few where a header is due may as well belong
    to it."""
    if case.damage.salvage is not None:
        return case.damage.salvage, case.damage.salvage
    data, ends = case.damage.data, case.reference.record_ends
    p = common_prefix(data, case.reference.data)
    line = max(start for start in case.reference.line_starts if start <= p)
    kept = sum(1 for end in ends if end <= line)
    there = re.split(rb"[\r\n]", data[line:line + 100], maxsplit=1)[0]
    header = len(there) >= 10 and b"\0" not in there and EOF_MARK not in there
    if line in ends and not header:
        return kept - 1, kept
    return kept, kept


def salvage(binary, case):
    """A misfit's export --salvage keeps the reference's leading records up
    to the damage, and no row that differs."""
    if not case.visible:
        return "misfit", ""
    low, high = salvage_range(case)
    out = case.out + ".salvage"
    code, _, err = run(export_command(binary, out, case.spec, case.path, salvage=True))
    if code != 1:
        return "SALVAGE", f"--salvage: exit status {code}"
    tables, twice = read_tables(out)
    kept = sorted((tables["sessions"] or {}).keys())
    differ, _ = compare(case, tables)
    if twice or differ:
        return "SALVAGE", f"--salvage kept records {ordered(differ)[:8]} that differ"
    # Of the sequence, only entries before the damage, as the good file has them.
    sequence, ref = read_sequence(out) or [], case.reference.sequence
    if sequence != ref[:len(sequence)] and not (case.damage.whole_entries and left_out_or_repeated(ref, sequence)):
        return "SALVAGE", f"--salvage kept {len(sequence)} sequence entries that are not the good file's first ones"
    if kept != [(r,) for r in range(1, len(kept) + 1)] or not low <= len(kept) <= high:
        want = f"{low}" if low == high else f"{low} or {high}"
        return "SALVAGE", f"--salvage kept {len(kept)} sessions, not the {want} before the damage"
    return "misfit", ""


# --- the other commands --------------------------------------------------------


def other_commands(binary, out, spec, data, plot):
    """report, summary and, when asked, plot of one data file: (command,
    arguments, the output it makes)."""
    commands = [("report", ["-o", out + ".PRN"], out + ".PRN"),
                ("summary", ["--by", "condition", "-o", out + ".summary"], out + ".summary")]
    if plot:
        commands.append(("plot", ["-o", out + ".pdf"], out + ".pdf"))
    return [(command, [binary, command, "--spec", spec] + options + ["--force", data], output)
            for command, options, output in commands]


def judgement(command, stderr, data):
    """What a run says of its data file: the lines naming it (the misfit, or
    the one line of its warnings) and the line of a run that read no
    session, without the command's name."""
    prefix = f"vigilon-support {command}: "
    return [line[len(prefix):] for line in stderr.splitlines() if line.startswith(prefix)
            and (line.startswith(prefix + data + ": ") or "no session record was read" in line)]


def warning_count(lines, data):
    # "FILE: warning: ..." is one, "FILE: N warnings, the first: ..." N.
    for line in lines:
        m = re.match(re.escape(data) + r": (?:(warning): |(\d+) warnings, the first: )", line)
        if m:
            return 1 if m.group(1) else int(m.group(2))
    return 0


PDF_PAGE = re.compile(rb"/Type\s*/Page(?![A-Za-z])")


def sessions_in(command, output, marker):
    """The sessions an output holds: a report's forms (a session of many
    behaviours takes more than one page, each with the header, so it counts
    the first behaviour's line of the summary), the n of summary's groups
    for one behaviour and measure, plot's pages."""
    if command == "report":
        with open(output, "rb") as f:
            return f.read().count(marker.encode("ascii"))
    if command == "summary":
        with open(os.path.join(output, "groups.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        return sum(int(r["n"]) for r in rows if r["behaviour"] == "1" and r["measure"] == "total_s")
    with open(output, "rb") as f:
        return len(PDF_PAGE.findall(f.read()))


def agreement(binary, case):
    """How report, summary and plot disagree with export's run of the case,
    or "" when they do not: each must exit as export did, name the file on
    standard error in the same words (the misfit, the warning and its
    count), write nothing of a misfit, and hold export's sessions."""
    code, err = case.export
    ours = judgement("export", err, case.path)
    for command, args, output in other_commands(binary, case.out, case.spec, case.path, case.plot):
        theirs_code, _, theirs_err = run(args)
        theirs = judgement(command, theirs_err, case.path)
        note = ""
        if theirs_code != code:
            note = f"exit status {theirs_code}, export's {code}"
        elif theirs != ours:
            count, export_count = warning_count(theirs, case.path), warning_count(ours, case.path)
            what = f"{count} warnings, export's {export_count}" if count != export_count else "other words"
            note = f"{what}: {theirs[:2] or 'nothing of the file'} where export says {ours[:2] or 'nothing'}"
        elif code != 0 and os.path.exists(output):
            note = f"it wrote {os.path.basename(output)} of a file that failed"
        elif code == 0:
            held = sessions_in(command, output, case.marker)
            if held != case.sessions:
                note = f"{held} sessions in {os.path.basename(output)}, export's {case.sessions}"
        if note:
            case.command = args
            return f"{command}: {note}"[:400]
    return ""


# --- the run ------------------------------------------------------------------


class Context:
    def __init__(self, root, goods):
        self.root = root
        self.goods = goods
        self.references = {}

    def sibling(self, good):
        # The other file of the same study.
        return next(g for g in self.goods if g.spec == good.spec and g is not good)

    def joined(self, first, second):
        # The two files run together as they should be: a reference of its own.
        name = f"{first.name}+{second.name}".replace("/", "-")
        if name not in self.references:
            path = os.path.join(self.root, "references", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            data = first.data + second.data
            with open(path, "wb") as f:
                f.write(data)
            joined = parse_data(Good(name, path, first.spec, first.study, data))
            self.references[name] = reference_of(joined)
        return name


def reference_of(good):
    entries = sum(1 for line in good.lines if line.role == "sequence")
    return Reference(good.name, good.path, good.spec, good.data, good.record_ends, entries)


def prove_good(binary, ref, root, records, marker):
    """A good file fits with no warning, exports its records and sequence
    entries, and report, summary and plot hold its sessions: otherwise this
    harness, not the program, is at fault."""
    code, out, err = run([binary, "check", "--spec", ref.spec, ref.path])
    if code != 0 or "; fits " not in out or "warning" in out or err.strip():
        sys.exit(f"damage_matrix: good file {ref.path} does not fit cleanly: {out.strip()} {err.strip()}")
    folder = os.path.join(root, "references", ref.name.replace("/", "-") + ".out")
    code, _, err = run(export_command(binary, folder, ref.spec, ref.path))
    if code != 0 or export_warnings(err):
        sys.exit(f"damage_matrix: good file {ref.path} does not export cleanly: {err.strip()}")
    ref.tables, twice = read_tables(folder)
    if twice or len(ref.tables["sessions"]) != records:
        sys.exit(f"damage_matrix: good file {ref.path} exports {len(ref.tables['sessions'])} sessions, not {records}")
    ref.sequence = read_sequence(folder)
    if len(ref.sequence) != ref.entries:
        sys.exit(f"damage_matrix: good file {ref.path} exports {len(ref.sequence)} sequence entries, not {ref.entries}")
    for command, args, output in other_commands(binary, folder, ref.spec, ref.path, True):
        code, _, err = run(args)
        if code != 0 or err.strip():
            sys.exit(f"damage_matrix: {command} of good file {ref.path}: exit status {code}: {err.strip()}")
        held = sessions_in(command, output, marker)
        if held != records:
            sys.exit(f"damage_matrix: {command} of good file {ref.path} holds {held} sessions, not {records}")


def make_goods(root, examples):
    goods = []
    rng = random.Random(SEED)
    for name, study in synthetic_studies().items():
        folder = os.path.join(root, "good", name)
        os.makedirs(folder)
        spec = os.path.join(folder, study.spec_name)
        with open(spec, "wb") as f:
            f.write(study.spec_bytes())
        for stem, records, sequence in ((name, 4, False), (name + "S", 3, True)):
            path = os.path.join(folder, stem + ".DAT")
            data = make_data_file(rng, study, records, sequence)
            with open(path, "wb") as f:
                f.write(data)
            goods.append(Good(f"{name}/{stem}.DAT", path, spec, study, data))
    folder = os.path.join(root, "good", "examples")
    os.makedirs(folder)
    for file in ("SPEC.DOC", "RATS.DAT", "GROUPS.DAT"):
        shutil.copyfile(os.path.join(examples, file), os.path.join(folder, file))
    spec = os.path.join(folder, "SPEC.DOC")
    with open(spec, "rb") as f:
        spec_data = f.read()
    study = parse_spec(spec_data)
    assert study.spec_bytes() == spec_data, "the example spec file reads back otherwise"
    for file in ("RATS.DAT", "GROUPS.DAT"):
        path = os.path.join(folder, file)
        with open(path, "rb") as f:
            goods.append(Good(f"examples/{file}", path, spec, study, f.read()))
    for good in goods:
        parse_data(good)
        for r in range(1, good.records + 1):
            for b in range(1, len(good.study.behaviours) + 1):
                values = good.values(r, b)
                assert all(0 <= v <= good.limit for v in values), (good.name, r, b)
                f = int(good.lines[good.frequency_line(r, b)].text)
                assert f >= runs_of(values) and (f > 0) == (sum(values) > 0), (good.name, r, b, f, values)
    return goods


def marker_of(study):
    return f"TOTAL TIME SPENT {study.behaviours[0]} = "


def make_cases(root, ctx, kinds, variants):
    cases = []
    for kind in kinds:
        function, visible = KINDS[kind]
        for good in ctx.goods:
            rng = random.Random(f"{SEED}:{kind}:{good.name}")
            seen = {good.data}
            for n in range(1 if kind in SINGLE else variants):
                damage = None
                for _ in range(20):  # a few tries for a copy not made before
                    damage = function(rng, good, ctx)
                    if damage is None or damage.spec is not None or damage.data not in seen:
                        break
                    damage = None
                if damage is None:
                    continue
                seen.add(damage.data)
                stem = good.name.replace("/", "-").removesuffix(".DAT")
                name = f"{stem}-{n + 1}"
                folder = os.path.join(root, "cases", kind)
                os.makedirs(folder, exist_ok=True)
                path = os.path.join(folder, name + ".DAT")
                with open(path, "wb") as f:
                    f.write(damage.data)
                spec = good.spec
                if damage.spec is not None:
                    spec = os.path.join(folder, name + ".DOC")
                    with open(spec, "wb") as f:
                        f.write(damage.spec)
                reference = ctx.references[damage.reference or good.name]
                # The folder above the outputs is there before any export
                # runs: an export removes the folders it made and kept
                # nothing in, and runs in parallel must not share one.
                out = os.path.join(root, "out", kind, name)
                os.makedirs(os.path.dirname(out), exist_ok=True)
                case_name = f"{kind}/{name}.DAT"
                # One case in ten is plotted too, the same ones every run.
                plot = zlib.crc32(case_name.encode()) % 10 == 0
                cases.append(Case(kind, visible, case_name, path, spec, reference, damage, out,
                                  marker_of(good.study), plot))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--kinds", help="comma-separated kinds of damage to run (default: all): " + ", ".join(KINDS))
    parser.add_argument("--keep", metavar="DIR", help="make the studies, cases and outputs in DIR and keep them")
    # Each case runs five commands or so: few copies by default, as a
    # sanitizer build runs it too; --variants 8 or more for a search.
    parser.add_argument("--variants", type=int, default=4, help="damaged copies of each good file per kind (default 4)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)) or 2,
                        help="cases run at once (default: the cores this process may use)")
    parser.add_argument("--show", metavar="CLASS", action="append", default=[],
                        help="list every case of this class (misfit, warned, same, SILENT, ...), repeatable")
    o = parser.parse_args()
    kinds = list(KINDS)
    if o.kinds:
        kinds = [k for k in o.kinds.split(",") if k]
        unknown = [k for k in kinds if k not in KINDS]
        if unknown:
            parser.error(f"unknown kinds {', '.join(unknown)}; the kinds are {', '.join(KINDS)}")
    binary = os.path.abspath(o.binary)
    if not os.access(binary, os.X_OK):
        parser.error(f"{binary} is not a program that can be run")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    examples = os.path.join(source, "examples")
    # A sanitizer build's leak report of the libraries (fontconfig, for plot)
    # is not ours: the list the other tests use, unless one is given.
    supp = os.path.realpath(os.path.join(source, "tests", "lsan.supp"))
    os.environ.setdefault("LSAN_OPTIONS", f"suppressions={supp}:print_suppressions=0")

    if o.keep:
        root = os.path.abspath(o.keep)
        marker = os.path.join(root, ".damage-matrix")
        if os.path.isdir(root) and os.listdir(root):
            # Only a folder this harness made is emptied again.
            if not os.path.exists(marker):
                parser.error(f"{root} is not empty and was not made by damage_matrix.py")
            for entry in os.listdir(root):
                path = os.path.join(root, entry)
                if os.path.isdir(path):
                    shutil.rmtree(path)
        os.makedirs(root, exist_ok=True)
        open(marker, "w").close()
        temporary = None
    else:
        temporary = tempfile.TemporaryDirectory(prefix="damage-matrix-")
        root = temporary.name

    try:
        return run_matrix(binary, root, examples, kinds, o)
    finally:
        if temporary:
            temporary.cleanup()


def run_matrix(binary, root, examples, kinds, o):
    goods = make_goods(root, examples)
    ctx = Context(root, goods)
    for good in goods:
        ctx.references[good.name] = reference_of(good)
    cases = make_cases(root, ctx, kinds, o.variants)
    # Every reference is of a good file's study (a joined one of two files of one).
    study_of = {good.spec: good.study for good in goods}
    with concurrent.futures.ThreadPoolExecutor(o.jobs) as pool:
        list(pool.map(lambda ref: prove_good(binary, ref, root, len(ref.record_ends), marker_of(study_of[ref.spec])),
                      ctx.references.values()))

        def one(case):
            case.outcome, case.note = classify(binary, case)
            if not o.keep:  # the outputs take more room than the cases
                for folder in (case.out, case.out + ".salvage", case.out + ".summary"):
                    shutil.rmtree(folder, ignore_errors=True)
                for file in (case.out + ".PRN", case.out + ".pdf"):
                    if os.path.exists(file):
                        os.remove(file)

        list(pool.map(one, cases))

    classes = PASSING + FAILING
    counts = {}
    for case in cases:
        counts.setdefault(case.kind, {}).setdefault(case.outcome, 0)
        counts[case.kind][case.outcome] += 1
    width = max(len(k) for k in kinds) + 12
    print(f"{'damage':<{width}}" + "".join(f"{c:>9}" for c in classes))
    for kind in kinds:
        label = kind + ("" if KINDS[kind][1] else " (invisible)")
        print(f"{label:<{width}}" + "".join(f"{counts.get(kind, {}).get(c, 0) or '.':>9}" for c in classes))
    total = {c: sum(1 for x in cases if x.outcome == c) for c in classes}
    print(f"{'all':<{width}}" + "".join(f"{total[c]:>9}" for c in classes))

    # Commands that disagree fail on any damage, one that no reader can see too.
    failed = [c for c in cases if c.outcome in FAILING and (c.visible or c.outcome == "DISAGREE")]
    for outcome in FAILING:
        shown = [c for c in failed if c.outcome == outcome]
        if not shown:
            continue
        print(f"\nfirst {outcome} cases of {len(shown)}:")
        for case in shown[:6]:
            print(f"  {case.kind}: {case.name}: {case.damage.detail}; {case.note}")
            print(f"    {' '.join(case.command or export_command(binary, case.out, case.spec, case.path))}")
    for outcome in o.show:
        print(f"\n{outcome} cases:")
        for case in (c for c in cases if c.outcome == outcome):
            print(f"  {case.name}: {case.damage.detail}" + (f"; {case.note}" if case.note else ""))
    if failed and not o.keep:
        print("\n(the cases are removed at the end: run with --keep DIR to keep them for these commands)")
    passed = sum(1 for c in cases if c.outcome in PASSING)
    print(f"\n{passed} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
