"""The tables of export, summary and agree read by pandas: every TSV as the
CSV of the same tables, each of its lines a row; texts that begin with a
quote or hold one back as they are; the ICC interval without a finite bound
empty and its row saying why; no NaN or infinity written as a number; every
workbook readable.
Usage: tables_python_test.py WORK_DIR"""
import math
import os
import re
import sys

try:
    import openpyxl
    import pandas as pd
except ImportError as missing:
    print(f"skipped: {missing.name} is missing (Debian: python3-pandas python3-openpyxl)")
    sys.exit(77)

os.chdir(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


TABLES = {"export": ["sessions", "intervals", "totals", "wide", "columns", "sequence", "transitions"],
          "summary": ["groups", "tests"], "agree": ["agreement", "unpaired"]}
# A field that is NaN or an infinity written as a number (pandas would read
# it back as NaN, and a sheet holding it cannot be opened).
NOT_A_NUMBER = re.compile(r"(?im)(?:^|[,\t ])[-+]?(?:nan|inf|infinity)(?=$|[,\t\r ])")
FIRST, SECOND = '"OBS1.DAT', 'OBS"2.DAT'
REASON = "interval: its approximate degrees of freedom are too few for a finite bound"


def read(path, reader=pd.read_csv, **options):
    """The frame pandas reads, or None (the failure told) where it cannot."""
    try:
        return reader(path, **options)
    except Exception as error:  # a reader's every complaint is a failure here
        failures.append(f"pandas cannot read {path}: {error}")
        return None


def text_of(path):
    with open(path, encoding="utf-8", newline="") as file:
        return file.read()


for command, names in TABLES.items():
    for name in names:
        csv_path, tsv_path = f"{command}-csv/{name}.csv", f"{command}-tsv/{name}.tsv"
        for path in (csv_path, tsv_path):
            check(not NOT_A_NUMBER.search(text_of(path)), f"{path} holds NaN or infinity as a number")
        csv, tsv = read(csv_path), read(tsv_path, sep="\t")
        if csv is None or tsv is None:
            continue
        lines = text_of(tsv_path).count("\n") - 1
        check(len(tsv) == lines, f"{tsv_path}: pandas read {len(tsv)} rows of {lines}")
        check(tsv.equals(csv), f"{tsv_path} is not read as {csv_path} is: {tsv.to_dict('records')[:2]}")

sessions = read("export-tsv/sessions.tsv", sep="\t")
for column, expected in (("file", [FIRST] * 3 + [SECOND]), ("subject", ["RAT01", 'RA"T2', "RAT03", "RAT01"]),
                         ("date", ["01-02-88", '"1-"2-88', "01-02-88", "01-02-88"]),
                         ("observer", ['"OK', 'O"K', "XYZ", '"OK'])):
    if sessions is not None:
        check(list(sessions[column]) == expected, f"sessions.tsv {column}: {list(sessions[column])}, not {expected}")
groups = read("summary-tsv/groups.tsv", sep="\t")
if groups is not None:
    keys = list(dict.fromkeys(zip(groups.subject, groups.date)))
    check(keys == [("RAT01", "1988-01-02"), ('RA"T2', '"1-"2-88'), ("RAT03", "1988-01-02")],
          f"groups.tsv groups: {keys}")
unpaired = read("agree-tsv/unpaired.tsv", sep="\t")
if unpaired is not None:
    check(list(unpaired.file) == [FIRST, FIRST] and list(unpaired.subject) == ['RA"T2', "RAT03"]
          and all(reason.endswith(" in " + SECOND) for reason in unpaired.reason),
          f"unpaired.tsv: {unpaired.to_dict('records')}")

# The ICC by hand: sums 0.05 and 0.06, differences -0.05 and 0, so
# MS_subjects = 0.000025, MS_error = MS_raters = 0.000625: ICC = -12/13, F = 0.04.
for name, agreement in (("agree-csv", read("agree-csv/agreement.csv")),
                        ("agree-tsv", read("agree-tsv/agreement.tsv", sep="\t")),
                        ("csv on standard output", read("agree.csv")),
                        ("tsv on standard output", read("agree.tsv", sep="\t")),
                        ("agree.xlsx", read("agree.xlsx", pd.read_excel, sheet_name="agreement"))):
    if agreement is None:
        continue
    icc = agreement[agreement.statistic == "icc"].iloc[0]
    check(math.isnan(icc.lower) and math.isnan(icc.upper), f"{name}: interval {icc.lower} to {icc.upper}")
    check(math.isclose(icc.estimate, -12 / 13, rel_tol=1e-12), f"{name}: icc {icc.estimate}")
    check(math.isclose(icc.f, 0.04, rel_tol=1e-12) and 0 < icc.p < 1, f"{name}: F {icc.f}, p {icc.p}")
    check(icc.not_computable == REASON, f"{name}: not_computable {icc.not_computable!r}")
for path in ("agree.csv", "agree.tsv", "agree.txt"):
    check(not NOT_A_NUMBER.search(text_of(path)), f"{path} holds NaN or infinity as a number")
check(REASON in text_of("agree.txt"), "agree.txt does not say why the interval is not computable")
# Every workbook opens, and no number cell of it is NaN or infinite.
for path in ("agree.xlsx", "summary.xlsx", "export.xlsx"):
    if read(path, pd.read_excel, sheet_name=None) is None:
        continue
    for sheet in openpyxl.load_workbook(path).worksheets:
        for row in sheet.iter_rows(values_only=True):
            check(all(not isinstance(v, float) or math.isfinite(v) for v in row), f"{path} {sheet.title}: {row}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("pandas reads every TSV as its CSV, quotes and all, and no table holds NaN or infinity")
