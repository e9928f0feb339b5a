"""summary's groups and tests against pandas' groupby().describe() and
SciPy's kruskal, mannwhitneyu and ttest_ind, recomputed from the export of
the same files (its wide table, each column's behaviour and measure from the
columns table). Groups are in the order their first session is met; the
rank sum and Welch tests take the first as x.
Usage: summary_python_test.py WORK_DIR"""
import math
import os
import sys
import warnings

try:
    import numpy as np
    import pandas as pd
    from scipy import stats
except ImportError as missing:
    print(f"skipped: {missing.name} is missing (Debian: python3-pandas python3-scipy)")
    sys.exit(77)

os.chdir(sys.argv[1])
warnings.simplefilter("ignore")
failures = []
KEY_COLUMNS = {"condition": "condition_text", "selection": "menu_selection_text"}
STATISTICS = {"mean": "mean", "sd": "std", "median": "50%", "q1": "25%", "q3": "75%", "min": "min", "max": "max"}


def missing(value):
    return value is None or (isinstance(value, float) and math.isnan(value))


def same(what, actual, expected):
    """Agreement to 1e-9 relative, exact for 0; missing on both sides agrees."""
    if missing(actual) and missing(expected):
        return
    if missing(actual) or missing(expected) or not math.isfinite(actual) or not (
            actual == expected or abs(actual - expected) <= 1e-9 * abs(expected)):
        failures.append(f"{what}: summary {actual!r}, Python {expected!r}")


def tried(test):
    """A test's (statistic, p), or None when SciPy cannot compute it (an
    error, or a statistic or p that is not a number)."""
    try:
        result = test()
    except ValueError:
        return None
    if not (math.isfinite(result.statistic) and math.isfinite(result.pvalue)):
        return None
    return float(result.statistic), float(result.pvalue)


def welch_df(x, y):
    a, b = np.var(x, ddof=1) / len(x), np.var(y, ddof=1) / len(y)
    return (a + b) ** 2 / (a ** 2 / (len(x) - 1) + b ** 2 / (len(y) - 1))


wide = pd.read_csv("tables/wide.csv")
columns = pd.read_csv("tables/columns.csv")
counted = {"uncomputable": 0, "two groups": 0}


def check(folder, keys):
    groups = pd.read_csv(f"{folder}/groups.csv", keep_default_na=False, na_values=[""])
    tests = pd.read_csv(f"{folder}/tests.csv", keep_default_na=False, na_values=[""])
    by = [KEY_COLUMNS[k] for k in keys]
    expected_groups, expected_tests = [], []
    for column in columns.itertuples():
        grouped = wide.groupby(by, sort=False)[column.column]
        described = grouped.describe()
        # The order in which each group's first session is met (describe's
        # own order of crossed groups is not that).
        order = list(wide[by].drop_duplicates().itertuples(index=False, name=None))
        if len(by) == 1:
            order = [g for (g,) in order]
        for group in order:
            d = described.loc[group]
            expected_groups.append((group if isinstance(group, tuple) else (group,), column, d))
        samples = [grouped.get_group(g).dropna().to_numpy() for g in order]
        n = sum(len(s) for s in samples)
        if len(order) < 2:
            continue
        kruskal = tried(lambda: stats.kruskal(*samples))
        expected_tests.append((column, "Kruskal-Wallis rank sum test", n, kruskal, len(order) - 1))
        if len(order) == 2:
            x, y = samples
            rank_sum = tried(lambda: stats.mannwhitneyu(x, y, use_continuity=True, method="asymptotic"))
            expected_tests.append((column, "Wilcoxon rank sum test with continuity correction", n, rank_sum, None))
            welch = tried(lambda: stats.ttest_ind(x, y, equal_var=False))
            expected_tests.append((column, "Welch Two Sample t-test", n, welch, welch and welch_df(x, y)))
    if len(groups) != len(expected_groups):
        failures.append(f"{folder}: {len(groups)} group rows, Python {len(expected_groups)}")
    for at, ((group, column, d), row) in enumerate(zip(expected_groups, groups.itertuples())):
        what = f"{folder} row {at + 1} ({'/'.join(group)}, {column.behaviour}, {column.measure})"
        holds = (tuple(getattr(row, k) for k in keys), row.behaviour, row.behaviour_text, row.measure)
        if holds != (group, column.behaviour, column.behaviour_text, column.measure):
            failures.append(f"{what}: holds {holds}")
            continue
        if row.n != d["count"]:
            failures.append(f"{what} n: summary {row.n}, Python {d['count']}")
        for name, statistic in STATISTICS.items():
            same(f"{what} {name}", getattr(row, name), d[statistic])
        same(f"{what} sem", row.sem, d["std"] / math.sqrt(d["count"]) if d["count"] > 0 else math.nan)
    group_count = len(wide.groupby(by).size())
    if len(tests) != len(expected_tests):
        failures.append(f"{folder}: {len(tests)} test rows, Python {len(expected_tests)}")
    for at, ((column, method, n, result, df), row) in enumerate(zip(expected_tests, tests.itertuples())):
        what = f"{folder} test {at + 1} ({column.behaviour}, {column.measure}, {method})"
        if (row.behaviour, row.behaviour_text, row.measure, row.method) != (
                column.behaviour, column.behaviour_text, column.measure, method):
            failures.append(f"{what}: holds {row.behaviour} {row.measure} {row.method}")
            continue
        if (row.groups, row.n) != (group_count, n):
            failures.append(f"{what}: groups {row.groups} n {row.n}, Python {group_count} and {n}")
        if result is None:
            counted["uncomputable"] += 1
            if not (missing(row.statistic) and missing(row.df) and missing(row.p)) or missing(row.reason):
                failures.append(f"{what}: SciPy cannot compute it, summary gives {row.statistic} ({row.reason})")
            continue
        if group_count == 2:
            counted["two groups"] += 1
        if not missing(row.reason):
            failures.append(f"{what}: SciPy computes it, summary says {row.reason}")
        same(f"{what} statistic", row.statistic, result[0])
        same(f"{what} p", row.p, result[1])
        same(f"{what} df", row.df, df)


check("by_condition", ["condition"])
check("by_condition_selection", ["condition", "selection"])
check("by_selection", ["selection"])
# The data were made to hold tests that cannot be computed and two-group
# tests that can.
if counted["uncomputable"] == 0 or counted["two groups"] == 0:
    failures.append(f"{counted}: the data do not try both")
if failures:
    print("\n".join(failures[:40] + [f"... {len(failures)} in all"] if len(failures) > 40 else failures))
    sys.exit(1)
print(f"summary agrees with pandas and SciPy ({counted['uncomputable']} tests that cannot be computed, "
      f"{counted['two groups']} of two groups)")
