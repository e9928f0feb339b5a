"""The statistics of stats_probe against Python's on the same datasets.

pandas' describe and sem; scipy.stats' kruskal, mannwhitneyu (continuity
correction, asymptotic), ttest_ind (Welch), pearsonr and chi2_contingency;
sklearn's cohen_kappa_score; statsmodels' Table fitted values and
standardized residuals; scipy.stats' norm, chi2, t and f, with the
quantiles checked through the distribution functions. A statistic the
probe calls not computable must be an error or NaN here. What Python has no
function for (the ICC, Welch's degrees of freedom and interval in this
scipy, the methods' names) is left to the R half.
Usage: stats_python_test.py DATA PROBE_OUTPUT"""

import math
import sys
import warnings

try:
    import numpy as np
    import pandas as pd
    from scipy import stats
    from sklearn.metrics import cohen_kappa_score
    from statsmodels.stats.contingency_tables import Table
except ImportError as missing:
    print(f"skipped: {missing.name} is missing (Debian: python3-pandas python3-scipy python3-sklearn python3-statsmodels)")
    sys.exit(77)

warnings.simplefilter("ignore")
DATA, PROBE = sys.argv[1], sys.argv[2]
LEFT_TO_R = {("welch", "df"), ("welch", "lower"), ("welch", "upper")}

data = {"group": {}, "rater": {}, "label": {}, "row": {}}
dist_lines = []
with open(DATA) as lines:
    for line in lines:
        words = line.split()
        if len(words) < 2:
            continue
        values = [float(w) for w in words[2:]]
        if words[0] == "dist":
            dist_lines.append((words[1], values))
        else:
            data[words[0]].setdefault(words[1], []).append(values)

probe = {}
with open(PROBE) as lines:
    for line in lines:
        kind, set_, field, value = line.rstrip("\n").split(" ", 3)
        probe[(kind, set_, field)] = value

checked = set()
failures = []


def take(kind, set_, field):
    key = (kind, set_, field)
    checked.add(key)
    if key not in probe:
        failures.append(f"the probe did not print {' '.join(key)}")
    return probe.get(key)


def agrees(mine, theirs, relative, field):
    """Within `relative`, or both undefined; fields other than p values also within 1e-13 near 0."""
    if theirs is None or not math.isfinite(theirs):
        return (mine is None and (theirs is None or math.isnan(theirs))) or mine == theirs
    if mine is None:
        return False
    difference = abs(mine - theirs)
    return difference <= relative * max(abs(mine), abs(theirs)) or (field != "p" and difference <= 1e-13)


def same(kind, set_, field, theirs, relative=1e-9):
    text = take(kind, set_, field)
    if text is None:
        return
    mine = None if text == "NA" else float(text)
    theirs = None if theirs is None else float(theirs)
    if not agrees(mine, theirs, relative, field):
        failures.append(f"{kind} {set_} {field}: the probe says {text}, Python {theirs!r}")


def not_computable(kind, set_, field="not_computable"):
    if take(kind, set_, field) is None:
        failures.append(f"{kind} {set_} should not be computable")


def attempt(function):
    """Python's result, or None where it raises or its first number is NaN."""
    try:
        result = function()
    except (ValueError, ZeroDivisionError, FloatingPointError):
        return None
    first = result[0] if isinstance(result, tuple) else result
    return None if first is None or (isinstance(first, float) and math.isnan(first)) else result


def defined(value):
    return None if value is None or (isinstance(value, float) and math.isnan(value)) else value


for set_, groups in data["group"].items():
    for g, values in enumerate(groups, start=1):
        name = f"{set_}.{g}"
        series = pd.Series(values, dtype=float)
        described = series.describe()
        same("describe", name, "n", described["count"])
        for field, key in [("mean", "mean"), ("sd", "std"), ("min", "min"), ("q1", "25%"), ("median", "50%"),
                           ("q3", "75%"), ("max", "max")]:
            same("describe", name, field, defined(described[key]))
        same("describe", name, "sem", defined(series.sem()))
    # scipy gives NaN for an empty group; R, and the probe, refuse it.
    k = attempt(lambda: stats.kruskal(*groups)) if all(groups) else None
    if k is None:
        not_computable("kruskal", set_)
    else:
        same("kruskal", set_, "statistic", k.statistic)
        same("kruskal", set_, "df", len(groups) - 1)
        same("kruskal", set_, "p", k.pvalue)
    if len(groups) != 2:
        continue
    x, y = groups
    w = attempt(lambda: tuple(stats.mannwhitneyu(x, y, use_continuity=True, alternative="two-sided",
                                                 method="asymptotic")))
    if w is None or math.isnan(w[1]):
        not_computable("wilcox", set_)
    else:
        same("wilcox", set_, "statistic", w[0])
        same("wilcox", set_, "p", w[1])
    t = attempt(lambda: tuple(stats.ttest_ind(x, y, equal_var=False)))
    if t is None:
        not_computable("welch", set_)
    else:
        same("welch", set_, "statistic", t[0])
        same("welch", set_, "p", t[1])

for set_, (a, b) in data["rater"].items():
    r = attempt(lambda: tuple(stats.pearsonr(a, b)))
    if r is None:
        not_computable("pearson", set_)
    else:
        same("pearson", set_, "r", r[0])
    d = np.array(a) - np.array(b)
    mean, sd = d.mean(), d.std(ddof=1)
    same("bland", set_, "mean", mean)
    same("bland", set_, "sd", sd)
    same("bland", set_, "lower", mean - 1.96 * sd)
    same("bland", set_, "upper", mean + 1.96 * sd)

for set_, (a, b) in data["label"].items():
    kappa = attempt(lambda: float(cohen_kappa_score([int(v) for v in a], [int(v) for v in b])))
    if kappa is None:
        not_computable("kappa", set_)
    else:
        same("kappa", set_, "kappa", kappa)
        same("kappa", set_, "agreement", float(np.mean(np.array(a) == np.array(b))))

for set_, rows in data["row"].items():
    counts = np.array(rows, dtype=float)
    table = Table(counts.copy(), shift_zeros=False)
    residuals = np.asarray(table.standardized_resids)
    fitted = np.asarray(table.fittedvalues)
    if counts.min() > 0:
        # Without zero cells statsmodels' default shifts nothing: the same table.
        if not np.array_equal(np.asarray(Table(counts.copy()).standardized_resids), residuals):
            failures.append(f"contingency {set_}: statsmodels' default differs from shift_zeros=False")
    for i in range(counts.shape[0]):
        for j in range(counts.shape[1]):
            same("contingency", set_, f"expected.{i + 1}.{j + 1}", fitted[i, j])
            same("contingency", set_, f"residual.{i + 1}.{j + 1}", defined(float(residuals[i, j])))
    held = counts[counts.sum(axis=1) > 0][:, counts.sum(axis=0) > 0]
    if min(held.shape) < 2:
        not_computable("contingency", set_, "chisq.not_computable")
    else:
        statistic, p, df, _ = stats.chi2_contingency(held, correction=False)
        same("contingency", set_, "chisq.statistic", statistic)
        same("contingency", set_, "chisq.df", df)
        same("contingency", set_, "chisq.p", p)

# scipy's distribution functions (Cephes) are exact to about 1e-12 away
# from the far tails; the comparison is to 1e-9 as for the statistics.
FUNCTIONS = {
    "normal_cdf": lambda x: stats.norm.cdf(x[0]),
    "normal_upper": lambda x: stats.norm.sf(x[0]),
    "chisq_upper": lambda x: stats.chi2.sf(x[0], x[1]),
    "t_cdf": lambda x: stats.t.cdf(x[0], x[1]),
    "t_upper": lambda x: stats.t.sf(x[0], x[1]),
    "f_cdf": lambda x: stats.f.cdf(x[0], x[1], x[2]),
    "f_upper": lambda x: stats.f.sf(x[0], x[1], x[2]),
}
for n, (name, x) in enumerate(dist_lines, start=1):
    if name in ("t_quantile", "f_quantile"):
        text = take("dist", str(n), "value")
        q, p = float(text), x[0]
        law = stats.t(x[1]) if name == "t_quantile" else stats.f(x[1], x[2])
        back = law.sf(q) if p > 0.5 else law.cdf(q)
        if not agrees(float(back), 1 - p if p > 0.5 else p, 1e-9, "p"):
            failures.append(f"dist {n}: {name}{tuple(x)} = {text}, where scipy's distribution function is {back!r}")
        continue
    same("dist", str(n), "value", float(FUNCTIONS[name](x)))

unchecked = sorted(key for key in probe if key not in checked and (key[0], key[2]) not in LEFT_TO_R
                   and key[2] != "method" and key[0] != "icc")
if unchecked:
    failures.append("the probe printed what Python did not check: " + "; ".join(" ".join(k) for k in unchecked))
if failures:
    print("Python disagrees with the statistics library:")
    for failure in failures:
        print("  " + failure)
    sys.exit(1)
print(f"Python: {len(checked)} statistics agree")
