"""agree's table against scikit-learn's cohen_kappa_score and pandas' corr,
with the ICC(2,1) recomputed from its two-way ANOVA, from the export of the
same two files (paired here by subject, the key the generated sessions
differ in).
Usage: agree_python_test.py WORK_DIR"""
import math
import os
import sys

try:
    import numpy as np
    import pandas as pd
    from scipy import stats
    from sklearn.metrics import cohen_kappa_score
except ImportError as missing:
    print(f"skipped: {missing.name} is missing (Debian: python3-pandas python3-scipy python3-sklearn)")
    sys.exit(77)

os.chdir(sys.argv[1])
failures = []


def same(what, actual, expected):
    if not (math.isfinite(actual) and (actual == expected or abs(actual - expected) <= 1e-9 * abs(expected))):
        failures.append(f"{what}: agree {actual!r}, Python {expected!r}")


agreement = pd.read_csv("agree/agreement.csv")


def row(statistic, behaviour=None):
    rows = agreement[agreement.statistic == statistic]
    rows = rows[rows.behaviour.isna()] if behaviour is None else rows[rows.behaviour == behaviour]
    assert len(rows) == 1, (statistic, behaviour)
    return rows.iloc[0]


intervals = pd.read_csv("first/intervals.csv").merge(
    pd.read_csv("second/intervals.csv"), on=["subject", "behaviour", "interval"], suffixes=("_a", "_b"))
totals = pd.read_csv("first/totals.csv").merge(
    pd.read_csv("second/totals.csv"), on=["subject", "behaviour"], suffixes=("_a", "_b"))
for b in (1, 2, 3):
    v = intervals[intervals.behaviour == b]
    x = np.column_stack([v.seconds_a, v.seconds_b])
    n, k = x.shape
    grand = x.mean()
    ms_rows = k * ((x.mean(axis=1) - grand) ** 2).sum() / (n - 1)
    ms_columns = n * ((x.mean(axis=0) - grand) ** 2).sum() / (k - 1)
    residual = x - x.mean(axis=1, keepdims=True) - x.mean(axis=0, keepdims=True) + grand
    ms_error = (residual ** 2).sum() / ((n - 1) * (k - 1))
    icc = (ms_rows - ms_error) / (ms_rows + (k - 1) * ms_error + k * (ms_columns - ms_error) / n)
    r = row("icc", b)
    same(f"icc {b}", r.estimate, icc)
    same(f"icc {b} F", r.f, ms_rows / ms_error)
    same(f"icc {b} p", r.p, stats.f.sf(ms_rows / ms_error, n - 1, (n - 1) * (k - 1)))
    occurrence_a, occurrence_b = (v.seconds_a > 0).astype(int), (v.seconds_b > 0).astype(int)
    r = row("occurrence_kappa", b)
    same(f"occurrence kappa {b}", r.estimate, cohen_kappa_score(occurrence_a, occurrence_b))
    same(f"percent agreement {b}", r.percent_agreement, 100 * (occurrence_a == occurrence_b).mean())
    t = totals[totals.behaviour == b]
    same(f"pearson {b}", row("pearson_r", b).estimate, t.total_s_a.corr(t.total_s_b))
    d = t.total_s_a - t.total_s_b
    r = row("bland_altman", b)
    same(f"mean difference {b}", r.estimate, d.mean())
    same(f"sd of differences {b}", r.sd_difference, d.std())
    same(f"upper limit {b}", r.upper, d.mean() + 1.96 * d.std())

sa, sb = pd.read_csv("first/sequence.csv"), pd.read_csv("second/sequence.csv")
same("sequence kappa", row("sequence_kappa").estimate, cohen_kappa_score(sa.behaviour, sb.behaviour))
unpaired = pd.read_csv("agree/unpaired.csv")
if [s.strip() for s in unpaired.subject] != ["S99"]:
    failures.append(f"unpaired.csv holds {list(unpaired.subject)}, not S99 alone")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("agree agrees with scikit-learn's cohen_kappa_score, pandas' corr and the ANOVA of the ICC")
