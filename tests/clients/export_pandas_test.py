"""The export read back by pandas with its default readers.

The fixture (tests/export_fixture): a study of three behaviours whose texts
hold a comma, a quote, a PC-set letter and box drawing; A.DAT with two
sessions of three 20-second intervals and a sequence section, B.DAT with one
session and an invalid date, SHORT.DAT ending inside its second record.
Seconds, totals, bins and shares are checked as text against the data
files' stored hundredths, summed and divided here with exact decimals; the
report's summary against the single-precision sums it makes; the
transitions against counts made by hand.
Usage: export_pandas_test.py BINARY FIXTURE_DIR"""

import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from decimal import ROUND_HALF_EVEN, Context, Decimal

try:
    import numpy as np
    import pandas as pd
    import openpyxl  # noqa: F401  (pandas reads XLSX through it)
except ImportError as missing:
    print(f"skipped: {missing.name} is missing (Debian: python3-pandas python3-openpyxl)")
    sys.exit(77)

BINARY, FIXTURE = sys.argv[1], sys.argv[2]
BEHAVIOURS = ["GROOMING", "EATING, SLOW", 'R\u00fcHREN "\u2554\u2550\u2557"']
COLUMNS = {
    "sessions": ["file", "record", "subject", "date", "date_iso", "time", "weight", "weight_unit", "menu_heading",
                 "menu_selection", "menu_selection_text", "condition", "condition_text", "observer",
                 "test_length_min", "interval_s", "intervals"],
    "intervals": ["file", "record", "subject", "behaviour", "behaviour_text", "interval", "start_s", "end_s",
                  "seconds"],
    "totals": ["file", "record", "subject", "behaviour", "behaviour_text", "frequency", "total_s", "share_of_test",
               "rate_per_min", "mean_bout_s", "intervals_present", "share_of_intervals", "latency_s"],
    "sequence": ["file", "section", "entry", "subject", "behaviour", "behaviour_text"],
    "transitions": ["file", "section", "subject", "from_behaviour", "from_text", "to_behaviour", "to_text", "count",
                    "probability", "expected", "adjusted_residual"],
}
MEASURES = ["total_s", "frequency", "share_of_test", "rate_per_min", "mean_bout_s", "intervals_present",
            "share_of_intervals", "latency_s"]
# The behaviour texts as names: lower case, other characters folded to _.
NAMES = ["grooming", "eating_slow", "r_hren"]
COLUMNS["wide"] = COLUMNS["sessions"] + [f"{name}_{measure}" for name in NAMES for measure in MEASURES]
COLUMNS["columns"] = ["column", "behaviour", "behaviour_text", "measure"]
NUMERIC = {"record", "weight", "menu_selection", "condition", "test_length_min", "interval_s", "intervals",
           "behaviour", "interval", "start_s", "end_s", "seconds", "frequency", "total_s", "share_of_test",
           "section", "entry", "subject_number", "from_behaviour", "to_behaviour", "count", "probability", "expected",
           "adjusted_residual", "rate_per_min", "mean_bout_s", "intervals_present", "share_of_intervals",
           "latency_s"} | set(COLUMNS["wide"][len(COLUMNS["sessions"]):])
ROWS = {"sessions": 3, "intervals": 3 * 3 * 3, "totals": 3 * 3, "sequence": 8, "transitions": 5, "wide": 3,
        "columns": 3 * 8}
# Counted by hand: subject 1 shows behaviours 1 2 1 2 3, subject 2 shows 2 2 1.
TRANSITIONS = {(1, 1, 2): (2, 1.0), (1, 2, 1): (1, 0.5), (1, 2, 3): (1, 0.5), (2, 2, 1): (1, 0.5),
               (2, 2, 2): (1, 0.5)}
failures = []
# A share or a probability: the exact quotient to 15 significant digits.
QUOTIENT = Context(prec=15, rounding=ROUND_HALF_EVEN)


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*arguments, expect=0):
    """Runs the binary; `expect` is its exit status, or None for any failure."""
    result = subprocess.run([BINARY, *arguments], capture_output=True, text=True)
    good = result.returncode != 0 if expect is None else result.returncode == expect
    check(good, f"{' '.join(arguments)}: exit {result.returncode}, wanted {expect}; stderr: {result.stderr.strip()}")
    return result


def agrees(table_value, report_text):
    """The report shows 7 significant digits: the table's value rounds to it."""
    shown = float(report_text)
    if shown == 0:
        return table_value == 0
    unit = 10.0 ** (math.floor(math.log10(abs(shown))) - 6)
    return abs(float(np.float32(table_value)) - shown) <= 0.5 * unit * (1 + 1e-9)


def decimal_text(value):
    """The shortest plain decimal of an exact value: 54.95, 490, 0.0915833333333333."""
    return format(value.normalize(), "f") if value else "0"


def stored_records(path):
    """Each session of a data file the tests write (blank-separated header,
    no sequence section checked): its seconds by behaviour, as Decimal, read
    from the stored hundredths; its test length in minutes. The first
    record fixes the interval count of the file."""
    lines = open(path, "rb").read().decode("cp437").split("\r\n")
    records, at, intervals = [], 0, None
    while at < len(lines) and len(lines[at]) >= 10:
        fields = lines[at].split()
        minutes, interval = int(fields[5]), int(fields[6])
        intervals = intervals or -(-minutes * 60 // interval)
        frequencies = [Decimal(v) for v in lines[at + 1:at + 4]]
        at += 1 + 3
        values = [Decimal(v) / 100 for v in lines[at:at + 3 * intervals]]
        at += 3 * intervals
        records.append((minutes, interval, [values[b * intervals:(b + 1) * intervals] for b in range(3)], frequencies))
    return records


def read_texts(directory, name):
    return pd.read_csv(os.path.join(directory, f"{name}.csv"), dtype=str, keep_default_na=False)


def check_exact(directory, files, kind, bin_seconds=None):
    """The seconds (or bins), totals and shares of `directory` as text: the
    exact sums and quotients of the files' stored hundredths."""
    intervals, totals = read_texts(directory, "intervals"), read_texts(directory, "totals")
    expected_seconds, expected_totals, expected_shares = [], [], []
    expected = {name: [] for name in MEASURES[3:]}
    for path in files:
        for minutes, interval, behaviours, frequencies in stored_records(path):
            per_bin = bin_seconds // interval if bin_seconds else 1
            for values, frequency in zip(behaviours, frequencies):
                expected_seconds += [decimal_text(sum(values[i:i + per_bin], Decimal(0)))
                                     for i in range(0, len(values), per_bin)]
                total = sum(values, Decimal(0))
                expected_totals.append(decimal_text(total))
                expected_shares.append(decimal_text(QUOTIENT.divide(total, Decimal(minutes * 60))))
                # The other measures: counted and divided here.
                present = [i for i, v in enumerate(values) if v > 0]
                expected["rate_per_min"].append(decimal_text(QUOTIENT.divide(frequency, Decimal(minutes))))
                expected["mean_bout_s"].append(decimal_text(QUOTIENT.divide(total, frequency)) if frequency else "")
                expected["intervals_present"].append(str(len(present)))
                expected["share_of_intervals"].append(
                    decimal_text(QUOTIENT.divide(Decimal(len(present)), Decimal(len(values)))))
                expected["latency_s"].append(str(present[0] * interval) if present else "")
    for name, values in expected.items():
        check(list(totals[name]) == values, f"{kind}: {name} {list(totals[name])[:6]}, counted {values[:6]}")
    # The wide table: a row per session, each behaviour's measures those of the totals.
    wide = read_texts(directory, "wide")
    check(len(wide) * 3 == len(totals), f"{kind}: {len(wide)} wide rows for {len(totals)} totals")
    for row in range(len(totals)):
        for measure in MEASURES:
            value = wide[f"{NAMES[row % 3]}_{measure}"][row // 3]
            check(value == totals[measure][row], f"{kind}: wide {NAMES[row % 3]}_{measure} {value} in row {row // 3}")
    check(list(intervals["seconds"]) == expected_seconds, f"{kind}: seconds are not the stored hundredths")
    check(list(totals["total_s"]) == expected_totals,
          f"{kind}: total_s {list(totals['total_s'])[:6]}, exactly {expected_totals[:6]}")
    check(list(totals["share_of_test"]) == expected_shares,
          f"{kind}: share_of_test {list(totals['share_of_test'])[:6]}, exactly {expected_shares[:6]}")
    return expected_totals, expected_shares


def single_sums(path):
    """The summary's totals as the report makes them: single precision, in order."""
    sums = []
    for _, _, behaviours, _ in stored_records(path):
        for values in behaviours:
            total = np.float32(0)
            for value in values:
                total = np.float32(total + np.float32(int(value * 100)) / np.float32(100))
            sums.append(float(total))
    return sums


def report_values(path):
    text = open(path, "rb").read().decode("cp437")
    totals = re.findall(r"TOTAL TIME SPENT (.*) = ?(\S+)  SECONDS", text)
    frequencies = re.findall(r"FREQUENCY OF (.*) = ?(\S+) ", text)
    rows = [line.split() for line in text.split("\r\n") if re.match(r"^ +\d+ +\d+\.\d\d", line)]
    return text, totals, frequencies, rows


def check_tables(tables, kind):
    for name, columns in COLUMNS.items():
        frame = tables[name]
        check(list(frame.columns) == columns, f"{kind} {name}: columns {list(frame.columns)}")
        check(len(frame) == ROWS[name], f"{kind} {name}: {len(frame)} rows, wanted {ROWS[name]}")
        for column in columns:
            numeric = column in NUMERIC or (name in ("sequence", "transitions") and column == "subject")
            if numeric:
                check(pd.api.types.is_numeric_dtype(frame[column]), f"{kind} {name}.{column}: {frame[column].dtype}")
            elif column not in ("date_iso",):
                check(frame[column].dtype == object, f"{kind} {name}.{column}: {frame[column].dtype}, wanted text")

    sessions = tables["sessions"]
    iso = pd.to_datetime(sessions["date_iso"], format="%Y-%m-%d")
    check(list(iso.dt.strftime("%Y-%m-%d").fillna("")) == ["1987-06-15", "1999-12-31", ""], f"{kind} date_iso {list(iso)}")
    check(list(sessions["subject"]) == ["R\u00fcT01", "RAT02", "MOUSE"], f"{kind} subjects {list(sessions['subject'])}")
    check(list(sessions["weight"]) == [25.3, 120.0, 0.5], f"{kind} weights {list(sessions['weight'])}")
    check(list(sessions["condition_text"]) == ["DRUG A", "SALINE", "SALINE"], f"{kind} conditions")
    check(list(sessions["menu_selection_text"]) == ["FEMALE", "MALE", "MALE"], f"{kind} selections")

    text, totals, frequencies, rows = report_values(REPORT)
    table = tables["totals"]
    check([t for t, _ in totals] == list(table["behaviour_text"]), f"{kind} totals: behaviours differ from the report")
    check(list(table["behaviour_text"][:3]) == BEHAVIOURS, f"{kind} texts {list(table['behaviour_text'][:3])}")
    # The report sums in single precision; the table exactly (checked by check_exact).
    for (description, shown), value in zip(totals, single_sums("A.DAT") + single_sums("B.DAT")):
        check(agrees(value, shown), f"{kind} single sum {value} for {description}, the report shows {shown}")
    for (description, shown), value in zip(totals, table["total_s"]):
        check(abs(float(value) - float(shown)) <= 1e-3 * max(1, abs(float(value))),
              f"{kind} total_s {value} for {description}, the report shows {shown}")
    for (description, shown), value in zip(frequencies, table["frequency"]):
        check(agrees(value, shown), f"{kind} frequency {value} for {description}, the report shows {shown}")
    check(len(totals) == len(table) == len(frequencies), f"{kind} totals: {len(totals)} in the report")
    share = table["total_s"] / 60
    check(np.allclose(table["share_of_test"], share, rtol=1e-14), f"{kind} share_of_test")

    # The report's interval rows: one line per interval, a column per behaviour.
    intervals = tables["intervals"]
    shown = [float(value) for row in rows for value in row[1:]]
    ordered = intervals.sort_values(["file", "record", "interval", "behaviour"], kind="stable")
    check(len(shown) == len(ordered), f"{kind} intervals: {len(shown)} values in the report")
    for value, printed in zip(ordered["seconds"], shown):
        check(abs(round(value + 1e-9, 2) - printed) < 1e-9, f"{kind} interval {value}, the report shows {printed}")
    check(list(intervals["start_s"][:3]) == [0, 20, 40] and list(intervals["end_s"][:3]) == [20, 40, 60],
          f"{kind} interval times")

    columns = tables["columns"]
    check(list(columns["column"]) == COLUMNS["wide"][len(COLUMNS["sessions"]):] and
          list(columns["measure"]) == MEASURES * 3 and list(columns["behaviour"]) == [b for b in (1, 2, 3) for _ in MEASURES]
          and list(columns["behaviour_text"]) == [t for t in BEHAVIOURS for _ in MEASURES], f"{kind} columns table")
    for measure in MEASURES:
        check(np.allclose(tables["wide"][f"grooming_{measure}"].astype(float), tables["totals"][measure][::3].astype(float),
                          equal_nan=True), f"{kind} wide grooming_{measure}")

    transitions = tables["transitions"]
    counted = {(int(r.subject), int(r.from_behaviour), int(r.to_behaviour)): (int(r["count"]), float(r.probability))
               for _, r in transitions.iterrows()}
    check(counted == TRANSITIONS, f"{kind} transitions {counted}")
    check(list(transitions["from_text"][:1]) == ["GROOMING"] and BEHAVIOURS[2] in list(transitions["to_text"]),
          f"{kind} transition texts")
    check(list(tables["sequence"]["behaviour"]) == [1, 2, 2, 1, 2, 2, 1, 3], f"{kind} sequence")
    check_transition_statistics(transitions, kind)


def check_transition_statistics(transitions, kind):
    """The expected counts and adjusted residuals against statsmodels, from each
    subject's table of counts (a row for each behaviour left, a column for each
    one reached), as the export makes it; where statsmodels gives no finite
    residual (a table of one row or column) the export leaves it empty."""
    from statsmodels.stats.contingency_tables import Table
    for key, group in transitions.groupby(["file", "section", "subject"]):
        counts = group.pivot_table(index="from_behaviour", columns="to_behaviour", values="count", aggfunc="sum",
                                   fill_value=0)
        with np.errstate(divide="ignore", invalid="ignore"):
            table = Table(counts.to_numpy(dtype=float), shift_zeros=False)
            fitted, residuals = np.asarray(table.fittedvalues), np.asarray(table.standardized_resids)
        for _, r in group.iterrows():
            i, j = list(counts.index).index(r.from_behaviour), list(counts.columns).index(r.to_behaviour)
            check(abs(r.expected - fitted[i][j]) <= 1e-9 * abs(fitted[i][j]), f"{kind} {key} expected {r.expected}")
            if np.isfinite(residuals[i][j]):
                check(abs(r.adjusted_residual - residuals[i][j]) <= 1e-9 * max(1.0, abs(residuals[i][j])),
                      f"{kind} {key} residual {r.adjusted_residual}, statsmodels {residuals[i][j]}")
            else:
                check(np.isnan(r.adjusted_residual), f"{kind} {key} residual {r.adjusted_residual} where none is")


def round_trip(seed):
    """A generated file of 7 sessions, 3 behaviours and 30 intervals: totals and
    frequencies as the report's summary prints them, one row per session,
    behaviour and interval, and bins of 5 intervals that sum their seconds."""
    rng = np.random.default_rng(seed)
    data = b""
    for session in range(7):
        header = b"G%04d 010290 120000 0100 0 010 020 1 GEN" % session
        values = list(rng.integers(0, 100, 3)) + list(rng.integers(0, 6000, 3 * 30))
        data += header + b"\r\n" + b"".join(b"%d\r\n" % v for v in values)
    with open("GEN.DAT", "wb") as f:
        f.write(data)
    run("report", "--spec", "SPEC.DOC", "-o", "GEN.TXT", "GEN.DAT")
    run("export", "--spec", "SPEC.DOC", "-o", "gen", "GEN.DAT")
    run("export", "--spec", "SPEC.DOC", "-o", "gen_bins", "--bin", "100", "GEN.DAT")
    _, totals, frequencies, _ = report_values("GEN.TXT")
    table = read_csv("gen")["totals"]
    check(len(totals) == len(frequencies) == len(table) == 7 * 3, f"generated: {len(table)} totals")
    for (_, shown), value in zip(totals, single_sums("GEN.DAT")):
        check(agrees(value, shown), f"generated single sum {value}, the report shows {shown}")
    exact, _ = check_exact("gen", ["GEN.DAT"], "generated")
    check_exact("gen_bins", ["GEN.DAT"], "generated bins", bin_seconds=100)
    for value, text in zip(table["total_s"], exact):
        check(value == float(text), f"generated total_s read as {value!r}, not the double of {text}")
    for (_, shown), value in zip(frequencies, table["frequency"]):
        check(agrees(value, shown), f"generated frequency {value}, the report shows {shown}")
    intervals, bins = read_csv("gen")["intervals"], read_csv("gen_bins")["intervals"]
    check(len(intervals) == 7 * 3 * 30 and len(bins) == 7 * 3 * 6, f"generated: {len(intervals)}, {len(bins)} rows")
    check(open("gen_bins/totals.csv", "rb").read() == open("gen/totals.csv", "rb").read(), "generated: bins changed the totals")


def exact_sums():
    """Sums that single precision gets wrong: 54.95 (54.949997), 490
    (490.00003), a bin of 0.01 and 15.68 (15.690001), an hour of 27.12
    seconds in each interval (3254.405); as text, as pandas reads the CSV
    and as the workbook holds them."""
    values = [[0, 185, 5310, 0, 0, 0, 0, 0, 0, 0], [3974, 5427, 5229, 3534, 4515, 5473, 4941, 5562, 5379, 4966],
              [1, 1568, 0, 0, 0, 0, 0, 0, 0, 12]]
    data = b"EXACT 010290 120000 0100 0 010 060 1 GEN\r\n1\r\n2\r\n3\r\n"
    data += b"".join(b"%d\r\n" % v for row in values for v in row)
    with open("EXACT.DAT", "wb") as f:
        f.write(data)
    with open("HOUR.DAT", "wb") as f:
        f.write(b"HOUR1 010290 120000 0100 0 060 030 1 GEN\r\n1\r\n0\r\n0\r\n" + b"2712\r\n" * 120 + b"0\r\n" * 240)
    files = ["EXACT.DAT", "HOUR.DAT"]
    singles = single_sums("EXACT.DAT") + single_sums("HOUR.DAT")
    for single, text in ((singles[0], "54.95"), (singles[1], "490"), (singles[3], "3254.4")):
        check(str(np.float32(single)) != text, f"exact: the fixture sums {text} right in single precision")
    run("export", "--spec", "SPEC.DOC", "-o", "exact", *files)
    run("export", "--spec", "SPEC.DOC", "-o", "exact_bins", "--bin", "120", *files)
    run("export", "--spec", "SPEC.DOC", "-o", "exact.xlsx", *files)
    totals, shares = check_exact("exact", files, "exact")
    check(totals[:4] == ["54.95", "490", "15.81", "3254.4"], f"exact: totals {totals}")
    check_exact("exact_bins", files, "exact bins", bin_seconds=120)
    check(list(read_texts("exact_bins", "intervals")["seconds"])[10] == "15.69", "exact: the bin of 15.69")
    frame = pd.read_csv("exact/totals.csv")
    sheet = pd.read_excel("exact.xlsx", sheet_name="totals")
    for name, table in (("csv", frame), ("xlsx", sheet)):
        check(list(table["total_s"]) == [float(t) for t in totals], f"exact {name}: total_s {list(table['total_s'])}")
        check(all(math.isclose(v, float(s), rel_tol=1e-15) for v, s in zip(table["share_of_test"], shares)),
              f"exact {name}: share_of_test {list(table['share_of_test'])}")


def read_csv(directory, extension="csv", separator=","):
    return {name: pd.read_csv(os.path.join(directory, f"{name}.{extension}"), sep=separator) for name in COLUMNS}


work = tempfile.mkdtemp(prefix="vigilon-export-")
try:
    for name in os.listdir(FIXTURE):
        shutil.copy(os.path.join(FIXTURE, name), work)
    os.chdir(work)
    REPORT = "REPORT.TXT"
    run("report", "--spec", "SPEC.DOC", "-o", REPORT, "A.DAT", "B.DAT")
    run("export", "--spec", "SPEC.DOC", "--format", "csv", "-o", "csv", "A.DAT", "B.DAT")
    check_tables(read_csv("csv"), "csv")
    check_exact("csv", ["A.DAT", "B.DAT"], "csv")
    raw = open("csv/totals.csv", "rb").read()
    check(raw.startswith(b"file,record,") and raw.endswith(b"\r\n") and not raw.startswith(b"\xef\xbb\xbf"),
          "csv: header row, CR LF, no byte-order mark")
    run("export", "--spec", "SPEC.DOC", "--format", "tsv", "-o", "tsv", "A.DAT", "B.DAT")
    check_tables(read_csv("tsv", "tsv", "\t"), "tsv")
    run("export", "--spec", "SPEC.DOC", "--format", "xlsx", "-o", "all.xlsx", "A.DAT", "B.DAT")
    sheets = pd.read_excel("all.xlsx", sheet_name=None)
    check(list(sheets) == list(COLUMNS) + ["about"], f"xlsx sheets {list(sheets)}")
    check(pd.api.types.is_datetime64_any_dtype(sheets["sessions"]["date_iso"]), "xlsx date_iso is not a date")
    check_tables(sheets, "xlsx")
    about = dict(zip(sheets["about"]["item"], sheets["about"]["value"]))
    check("version" in about and "exported" in about and "spec_file" in about, f"xlsx about {about}")
    book = openpyxl.load_workbook("all.xlsx")
    sheet = book["totals"]
    check(sheet.freeze_panes == "A2" and sheet["A1"].font.b, "xlsx header row not bold and frozen")
    check(sheet.column_dimensions["E"].width > len("behaviour_text"), "xlsx column not sized to its contents")

    # The pooled transitions: every file's, section's and subject's summed,
    # with statsmodels' expected counts and residuals of that summed table.
    run("export", "--spec", "SPEC.DOC", "--pooled", "-o", "pooled", "A.DAT", "B.DAT")
    per_subject = pd.read_csv("pooled/transitions.csv")
    pooled = pd.read_csv("pooled/transitions_pooled.csv")
    summed = per_subject.groupby(["from_behaviour", "to_behaviour"])["count"].sum()
    check({k: int(v) for k, v in summed.items()} ==
          {(int(r.from_behaviour), int(r.to_behaviour)): int(r["count"]) for _, r in pooled.iterrows()},
          f"pooled counts {list(pooled['count'])}, summed {dict(summed)}")
    pooled.insert(0, "file", "all")
    pooled.insert(1, "section", 1)
    pooled.insert(2, "subject", 0)
    check_transition_statistics(pooled, "pooled")
    check(not os.path.exists("csv/transitions_pooled.csv"), "transitions_pooled written without --pooled")

    round_trip(seed=12)
    exact_sums()

    # Bins of 40 seconds: intervals 1-2 and 3; the totals stay as they are.
    run("export", "--spec", "SPEC.DOC", "-o", "binned", "--bin", "40", "A.DAT", "B.DAT")
    plain, binned = read_csv("csv")["intervals"], read_csv("binned")["intervals"]
    check(len(binned) == 3 * 3 * 2, f"binned: {len(binned)} rows")
    check_exact("binned", ["A.DAT", "B.DAT"], "binned", bin_seconds=40)
    for (key, group) in binned.groupby(["file", "record", "behaviour"], sort=False):
        check(list(group["end_s"]) == [40, 60] and list(group["start_s"]) == [0, 40], f"bin times {key}")
    check(open("binned/totals.csv", "rb").read() == open("csv/totals.csv", "rb").read(), "binned totals changed")
    run("export", "--spec", "SPEC.DOC", "-o", "bad_bin", "--bin", "30", "A.DAT", expect=1)
    check(not os.path.exists("bad_bin/intervals.csv"), "a refused bin left output")

    # A record filter keeps a session out of every table of sessions.
    run("export", "--spec", "SPEC.DOC", "-o", "filtered", "--subject", "RAT*", "A.DAT", "B.DAT")
    filtered = read_csv("filtered")
    check(list(filtered["sessions"]["subject"]) == ["RAT02"] and len(filtered["intervals"]) == 9 and
          set(filtered["totals"]["subject"]) == {"RAT02"} and len(filtered["sequence"]) == 8, "--subject filter")

    # A missing file and one that ends inside a record add no row; the others are exported.
    failed = run("export", "--spec", "SPEC.DOC", "-o", "partial", "A.DAT", "MISSING.DAT", "SHORT.DAT", "B.DAT",
                 expect=1)
    check("MISSING.DAT" in failed.stderr and "SHORT.DAT" in failed.stderr, f"failures not named: {failed.stderr}")
    for name in COLUMNS:
        check(open(f"partial/{name}.csv", "rb").read() == open(f"csv/{name}.csv", "rb").read(),
              f"partial {name}: differs from the export of A.DAT and B.DAT")

    # An existing output is refused and left alone, unless --force.
    before = open("csv/sessions.csv", "rb").read()
    run("export", "--spec", "SPEC.DOC", "-o", "csv", "B.DAT", expect=None)
    check(open("csv/sessions.csv", "rb").read() == before, "a refused export changed the output")
    run("export", "--spec", "SPEC.DOC", "-o", "csv", "--force", "B.DAT")
    check(len(pd.read_csv("csv/sessions.csv")) == 1, "--force did not replace the output")

    # A file whose tables wait outside memory until it has been read whole
    # (more than 4 MB of lines): the same bytes whatever --jobs is.
    with open("A.DAT", "rb") as f:
        session = f.read().split(b"1 1\r\n")[0]
    with open("MID.DAT", "wb") as f:
        f.write(session * 6000)
    run("export", "--spec", "SPEC.DOC", "-o", "mid1", "--jobs", "1", "B.DAT", "MID.DAT", "A.DAT")
    run("export", "--spec", "SPEC.DOC", "-o", "mid3", "--jobs", "3", "B.DAT", "MID.DAT", "A.DAT")
    lines = open("mid1/intervals.csv", "rb").read()
    count = lines.count(b"\r\n")
    check(count == 1 + 9 * (1 + 12000 + 2), f"mid: {count} interval lines")
    check(b'\r\nMID.DAT,12000,RAT02,3,"R\xc3\xbcHREN' in lines, "mid: the last session is missing")
    for name in COLUMNS:
        check(open(f"mid1/{name}.csv", "rb").read() == open(f"mid3/{name}.csv", "rb").read(), f"mid {name}: --jobs 3 differs")

    # A file-size limit of 1 MB: the long file's tables cannot wait on disk,
    # so it fails and is named; the other files are exported as before.
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    limited_run = subprocess.run([BINARY, "export", "--spec", "SPEC.DOC", "-o", "limited", "B.DAT", "MID.DAT", "A.DAT"],
                                 capture_output=True, text=True, preexec_fn=limited)
    check(limited_run.returncode == 1 and "MID.DAT" in limited_run.stderr and "large" in limited_run.stderr,
          f"file-size limit: exit {limited_run.returncode}, {limited_run.stderr.strip()}")
    run("export", "--spec", "SPEC.DOC", "-o", "small", "B.DAT", "A.DAT")
    for name in COLUMNS:
        check(open(f"limited/{name}.csv", "rb").read() == open(f"small/{name}.csv", "rb").read(),
              f"file-size limit: {name} differs from the export of B.DAT and A.DAT")

    # Interrupted while it reads a long file: no output at all.
    def reading(pid, path):
        """Whether the process holds the file open."""
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            return False
        for fd in fds:
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return True
            except OSError:
                pass
        return False

    with open("LONG.DAT", "wb") as f:
        f.write(session * 60000)
    before = set(os.listdir("."))
    for interrupt in (signal.SIGINT, signal.SIGTERM):
        child = subprocess.Popen([BINARY, "export", "--spec", "SPEC.DOC", "-o", "cut", "A.DAT", "LONG.DAT"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Until it reads the long file: it holds LONG.DAT open.
        long_file = os.path.realpath("LONG.DAT")
        deadline = time.monotonic() + 20
        while not reading(child.pid, long_file) and child.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        check(reading(child.pid, long_file), "the long export never held LONG.DAT open")
        check(child.poll() is None, "the long export ended before it could be interrupted")
        child.send_signal(interrupt)
        try:
            child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            check(False, f"signal {interrupt} did not end the export")
        check(child.returncode == 130, f"an export ended by signal {interrupt} gave exit {child.returncode}")
        check(not os.path.exists("cut"), f"an interrupted export left {os.listdir('cut') if os.path.isdir('cut') else 'cut'}")
        check(set(os.listdir(".")) - before == set(), f"left behind: {set(os.listdir('.')) - before}")
finally:
    os.chdir("/")
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print("FAILED:", failure)
print(f"pandas: {len(failures)} failures")
sys.exit(1 if failures else 0)
