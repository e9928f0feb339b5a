# summary's groups and tests against R's aggregate, mean, sd, median,
# quantile(type = 7), min, max, kruskal.test, wilcox.test and t.test,
# recomputed from the export of the same files (its totals table, each
# session's groups from its sessions table). Groups are in the order their
# first session is met; the rank sum and Welch tests take the first as x.
# Usage: Rscript summary_r_test.R WORK_DIR
setwd(commandArgs(trailingOnly = TRUE)[1])
failures <- character()
fail <- function(text) failures <<- c(failures, text)
# Agreement to 1e-9 relative, exact for 0; missing on both sides agrees.
same <- function(what, actual, expected) {
  if (is.na(expected) && is.na(actual)) return()
  ok <- !is.na(actual) && !is.na(expected) && is.finite(actual) &&
    (actual == expected || abs(actual - expected) <= 1e-9 * abs(expected))
  if (!isTRUE(ok)) fail(sprintf("%s: summary %s, R %s", what, format(actual, digits = 17), format(expected, digits = 17)))
}
blank <- function(text) is.na(text) | text == ""

measures <- c("total_s", "frequency", "share_of_test", "rate_per_min", "mean_bout_s", "intervals_present",
              "share_of_intervals", "latency_s")
keyColumn <- c(condition = "condition_text", selection = "menu_selection_text")
sessions <- read.csv("tables/sessions.csv", stringsAsFactors = FALSE)
totals <- read.csv("tables/totals.csv", stringsAsFactors = FALSE)
texts <- unique(totals[order(totals$behaviour), c("behaviour", "behaviour_text")])

describe <- function(x) {
  x <- x[!is.na(x)]
  n <- length(x)
  if (n == 0) return(c(n = 0, mean = NA, sd = NA, sem = NA, median = NA, q1 = NA, q3 = NA, min = NA, max = NA))
  s <- if (n > 1) sd(x) else NA
  q <- quantile(x, c(0.25, 0.75), type = 7, names = FALSE)
  c(n = n, mean = mean(x), sd = s, sem = s / sqrt(n), median = median(x), q1 = q[1], q3 = q[2], min = min(x),
    max = max(x))
}
# A test's statistic, df and p, or NULL when R cannot compute it (an error,
# or a statistic or p that is not a number).
tried <- function(test) {
  r <- tryCatch(suppressWarnings(test()), error = function(e) NULL)
  if (is.null(r) || !is.finite(r$statistic) || !is.finite(r$p.value)) return(NULL)
  list(statistic = unname(r$statistic), df = if (is.null(r$parameter)) NA else unname(r$parameter), p = r$p.value)
}

uncomputable <- 0
twoGroupRows <- 0
check <- function(folder, keys) {
  groups <- read.csv(file.path(folder, "groups.csv"), stringsAsFactors = FALSE)
  tests <- read.csv(file.path(folder, "tests.csv"), stringsAsFactors = FALSE)
  label <- function(frame) do.call(paste, c(lapply(keyColumn[keys], function(k) frame[[k]]), sep = " / "))
  sessions$group <- label(sessions)
  order <- unique(sessions$group)
  long <- merge(totals, sessions[, c("file", "record", "group")], by = c("file", "record"))
  long$group <- factor(long$group, levels = order)
  shown <- do.call(paste, c(lapply(keys, function(k) groups[[k]]), sep = " / "))
  expectedRows <- nrow(texts) * length(measures) * length(order)
  if (nrow(groups) != expectedRows) fail(sprintf("%s: %d group rows, R %d", folder, nrow(groups), expectedRows))
  at <- 0
  testAt <- 0
  for (b in texts$behaviour) {
    for (m in measures) {
      v <- long[long$behaviour == b, ]
      described <- aggregate(v[m], by = list(group = v$group), FUN = describe, drop = FALSE)
      for (g in order) {
        at <- at + 1
        if (at > nrow(groups)) break
        row <- groups[at, ]
        what <- sprintf("%s row %d (%s, %d, %s)", folder, at, g, b, m)
        if (shown[at] != g || row$behaviour != b || row$measure != m ||
            row$behaviour_text != texts$behaviour_text[texts$behaviour == b]) {
          fail(sprintf("%s: holds %s, %d %s, %s", what, shown[at], row$behaviour, row$behaviour_text, row$measure))
          next
        }
        d <- described[[m]][described$group == g, ]
        if (row$n != d[["n"]]) fail(sprintf("%s n: summary %d, R %d", what, row$n, d[["n"]]))
        for (s in c("mean", "sd", "sem", "median", "q1", "q3", "min", "max"))
          same(paste(what, s), row[[s]], d[[s]])
      }
      samples <- lapply(split(v[[m]], v$group), function(x) x[!is.na(x)])
      expected <- list(list(method = "Kruskal-Wallis rank sum test",
                            result = tried(function() kruskal.test(samples))))
      if (length(order) == 2) {
        x <- samples[[1]]
        y <- samples[[2]]
        expected <- c(expected, list(
          list(method = "Wilcoxon rank sum test with continuity correction",
               result = tried(function() wilcox.test(x, y, correct = TRUE, exact = FALSE))),
          list(method = "Welch Two Sample t-test", result = tried(function() t.test(x, y)))))
      }
      if (length(order) < 2) expected <- list()
      for (e in expected) {
        testAt <- testAt + 1
        if (testAt > nrow(tests)) break
        row <- tests[testAt, ]
        what <- sprintf("%s test %d (%d, %s, %s)", folder, testAt, b, m, e$method)
        if (row$method != e$method || row$behaviour != b || row$measure != m) {
          fail(sprintf("%s: holds %d %s %s", what, row$behaviour, row$measure, row$method))
          next
        }
        if (row$groups != length(order) || row$n != sum(lengths(samples)))
          fail(sprintf("%s: groups %d n %d, R %d and %d", what, row$groups, row$n, length(order), sum(lengths(samples))))
        if (is.null(e$result)) {
          uncomputable <<- uncomputable + 1
          if (!is.na(row$statistic) || !is.na(row$p) || !is.na(row$df) || blank(row$reason))
            fail(sprintf("%s: R cannot compute it, summary gives %s (%s)", what, row$statistic, row$reason))
        } else {
          if (length(order) == 2) twoGroupRows <<- twoGroupRows + 1
          if (!blank(row$reason)) fail(sprintf("%s: R computes it, summary says %s", what, row$reason))
          same(paste(what, "statistic"), row$statistic, e$result$statistic)
          same(paste(what, "df"), row$df, e$result$df)
          same(paste(what, "p"), row$p, e$result$p)
        }
      }
    }
  }
  if (testAt != nrow(tests)) fail(sprintf("%s: %d test rows, R %d", folder, nrow(tests), testAt))
}
check("by_condition", "condition")
check("by_condition_selection", c("condition", "selection"))
check("by_selection", "selection")
# The data were made to hold tests that cannot be computed and two-group
# tests that can.
if (uncomputable == 0 || twoGroupRows == 0)
  fail(sprintf("%d tests R cannot compute, %d two-group ones: the data do not try both", uncomputable, twoGroupRows))
if (length(failures) > 0) {
  cat(failures, sep = "\n")
  quit(status = 1)
}
cat(sprintf("summary agrees with R (%d tests that cannot be computed, %d of two groups)\n", uncomputable, twoGroupRows))
