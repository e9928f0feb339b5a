# agree's table against psych::ICC, psych::cohen.kappa and cor, recomputed
# from the export of the same two files (paired here by subject, the key
# the generated sessions differ in).
# Usage: Rscript agree_r_test.R WORK_DIR
if (!requireNamespace("psych", quietly = TRUE)) {
  cat("skipped: psych is missing (Debian: r-cran-psych)\n")
  quit(status = 77)
}
setwd(commandArgs(trailingOnly = TRUE)[1])
failures <- character()
same <- function(what, actual, expected) {
  ok <- length(actual) == 1 && length(expected) == 1 && is.finite(actual) &&
    (actual == expected || abs(actual - expected) <= 1e-9 * abs(expected))
  if (!isTRUE(ok)) failures <<- c(failures, sprintf("%s: agree %s, R %s", what, format(actual, digits = 17),
                                                    format(expected, digits = 17)))
}
agreement <- read.csv("agree/agreement.csv")
unpaired <- read.csv("agree/unpaired.csv")
if (!identical(trimws(unpaired$subject), "S99") || unpaired$file != "B.DAT")
  failures <- c(failures, "unpaired.csv does not hold exactly B.DAT's S99")
row <- function(statistic, behaviour) {
  r <- agreement[agreement$statistic == statistic & (is.na(behaviour) | agreement$behaviour %in% behaviour), ]
  if (is.na(behaviour)) r <- r[is.na(r$behaviour), ]
  r
}
intervals <- merge(read.csv("first/intervals.csv"), read.csv("second/intervals.csv"),
                   by = c("subject", "behaviour", "interval"), suffixes = c(".a", ".b"))
totals <- merge(read.csv("first/totals.csv"), read.csv("second/totals.csv"),
                by = c("subject", "behaviour"), suffixes = c(".a", ".b"))
for (b in 1:3) {
  v <- intervals[intervals$behaviour == b, ]
  icc <- psych::ICC(cbind(v$seconds.a, v$seconds.b), lmer = FALSE)$results
  icc <- icc[icc$type == "ICC2", ]
  r <- row("icc", b)
  same(sprintf("icc %d n", b), r$n, nrow(v))
  same(sprintf("icc %d", b), r$estimate, icc$ICC)
  same(sprintf("icc %d F", b), r$f, icc$F)
  same(sprintf("icc %d df1", b), r$df1, icc$df1)
  same(sprintf("icc %d df2", b), r$df2, icc$df2)
  same(sprintf("icc %d p", b), r$p, icc$p)
  same(sprintf("icc %d lower", b), r$lower, icc$`lower bound`)
  same(sprintf("icc %d upper", b), r$upper, icc$`upper bound`)
  k <- psych::cohen.kappa(cbind(as.integer(v$seconds.a > 0), as.integer(v$seconds.b > 0)))
  r <- row("occurrence_kappa", b)
  same(sprintf("occurrence kappa %d", b), r$estimate, k$kappa)
  same(sprintf("percent agreement %d", b), r$percent_agreement, 100 * mean((v$seconds.a > 0) == (v$seconds.b > 0)))
  t <- totals[totals$behaviour == b, ]
  same(sprintf("pearson %d", b), row("pearson_r", b)$estimate, cor(t$total_s.a, t$total_s.b))
  d <- t$total_s.a - t$total_s.b
  r <- row("bland_altman", b)
  same(sprintf("mean difference %d", b), r$estimate, mean(d))
  same(sprintf("lower limit %d", b), r$lower, mean(d) - 1.96 * sd(d))
  same(sprintf("upper limit %d", b), r$upper, mean(d) + 1.96 * sd(d))
}
sa <- read.csv("first/sequence.csv")
sb <- read.csv("second/sequence.csv")
k <- psych::cohen.kappa(cbind(sa$behaviour, sb$behaviour))
same("sequence kappa", row("sequence_kappa", NA)$estimate, k$kappa)
same("sequence entries", row("sequence_kappa", NA)$n, nrow(sa))
if (length(failures) > 0) {
  cat(failures, sep = "\n")
  quit(status = 1)
}
cat("agree agrees with psych::ICC, psych::cohen.kappa and cor\n")
