# The statistics of stats_probe against R's own on the same datasets:
# aggregate, sd and quantile; kruskal.test, wilcox.test(correct = TRUE,
# exact = FALSE) and t.test; psych::ICC and psych::cohen.kappa; cor;
# chisq.test's expected counts and standardized residuals; and pnorm,
# pchisq, pt, pf, with qt and qf checked through pt and pf. Every line the
# probe printed is checked; a statistic the probe calls not computable must
# be an error, NA or NaN here.
# Usage: Rscript stats_r_test.R DATA PROBE_OUTPUT

if (!requireNamespace("psych", quietly = TRUE)) {
  cat("skipped: psych is missing (Debian: r-cran-psych)\n")
  quit(status = 77)
}
args <- commandArgs(trailingOnly = TRUE)
failures <- character()
fail <- function(message) failures <<- c(failures, message)

# The data: a list per kind of line, set name -> list of numeric vectors.
data <- list(group = list(), rater = list(), label = list(), row = list())
dist_lines <- list()
for (line in readLines(args[1])) {
  words <- strsplit(trimws(line), "[[:space:]]+")[[1]]
  if (length(words) < 2) next
  values <- as.numeric(words[-(1:2)])
  if (words[1] == "dist") {
    dist_lines[[length(dist_lines) + 1]] <- list(name = words[2], x = values)
  } else {
    data[[words[1]]][[words[2]]] <- c(data[[words[1]]][[words[2]]], list(values))
  }
}

# The probe's output: "KIND SET FIELD VALUE", keyed by its first three words.
probe <- new.env()
for (line in readLines(args[2])) {
  parts <- regmatches(line, regexec("^(\\S+ \\S+ \\S+) (.*)$", line))[[1]]
  assign(parts[2], parts[3], envir = probe)
}
checked <- new.env()
take <- function(key) {
  assign(key, TRUE, envir = checked)
  if (!exists(key, envir = probe, inherits = FALSE)) {
    fail(paste("the probe did not print", key))
    return(NULL)
  }
  get(key, envir = probe)
}

# Within `relative` of each other, or both undefined; fields other than p
# values also within 1e-13 of each other near 0.
agrees <- function(mine, theirs, relative, field) {
  if (is.na(theirs) || !is.finite(theirs)) return(is.na(mine) && is.na(theirs) || identical(mine, theirs))
  if (is.na(mine)) return(FALSE)
  difference <- abs(mine - theirs)
  difference <= relative * max(abs(mine), abs(theirs)) || (field != "p" && difference <= 1e-13)
}
same <- function(kind, set, field, theirs, relative = 1e-9) {
  text <- take(paste(kind, set, field))
  if (is.null(text)) return()
  mine <- if (text == "NA") NA_real_ else as.numeric(text)
  if (!agrees(mine, unname(theirs), relative, field))
    fail(sprintf("%s %s %s: the probe says %s, R %.17g", kind, set, field, text, theirs))
}
same_text <- function(kind, set, field, theirs) {
  text <- take(paste(kind, set, field))
  if (!is.null(text) && text != theirs) fail(sprintf("%s %s %s: the probe says '%s', R '%s'", kind, set, field, text, theirs))
}
not_computable <- function(kind, set, field = "not_computable") {
  if (is.null(take(paste(kind, set, field)))) fail(paste(kind, set, "should not be computable"))
}
# An R result, or NULL where R stops with an error or returns NA/NaN as the statistic.
attempt <- function(expression) tryCatch(suppressMessages(suppressWarnings(expression)), error = function(e) NULL)

for (set in names(data$group)) {
  groups <- data$group[[set]]
  frame <- data.frame(value = unlist(groups), group = rep(seq_along(groups), lengths(groups)))
  means <- aggregate(value ~ group, frame, mean)
  sds <- aggregate(value ~ group, frame, sd, na.action = na.pass)
  for (g in seq_along(groups)) {
    x <- groups[[g]]
    name <- paste0(set, ".", g)
    same("describe", name, "n", length(x))
    described <- if (length(x) > 0) c(mean = means$value[means$group == g], median = median(x),
                                      q1 = quantile(x, 0.25, names = FALSE), q3 = quantile(x, 0.75, names = FALSE),
                                      min = min(x), max = max(x))
                 else c(mean = NA, median = NA, q1 = NA, q3 = NA, min = NA, max = NA)
    for (field in names(described)) same("describe", name, field, described[[field]])
    s <- if (length(x) > 0) sds$value[sds$group == g] else NA
    same("describe", name, "sd", s)
    same("describe", name, "sem", s / sqrt(length(x)))
    if (length(x) >= 2 && !isTRUE(all.equal(sd(x), s))) fail(paste("aggregate and sd disagree for", name))
  }
  k <- attempt(kruskal.test(groups))
  if (is.null(k) || is.na(k$statistic)) {
    not_computable("kruskal", set)
  } else {
    same("kruskal", set, "statistic", k$statistic)
    same("kruskal", set, "df", k$parameter)
    same("kruskal", set, "p", k$p.value)
    same_text("kruskal", set, "method", k$method)
  }
  if (length(groups) != 2) next
  w <- attempt(wilcox.test(groups[[1]], groups[[2]], correct = TRUE, exact = FALSE))
  if (is.null(w) || is.na(w$p.value)) {
    not_computable("wilcox", set)
  } else {
    same("wilcox", set, "statistic", w$statistic)
    same("wilcox", set, "p", w$p.value)
    same_text("wilcox", set, "method", w$method)
  }
  t <- attempt(t.test(groups[[1]], groups[[2]]))
  if (is.null(t) || is.na(t$statistic)) {
    not_computable("welch", set)
  } else {
    same("welch", set, "statistic", t$statistic)
    same("welch", set, "df", t$parameter)
    same("welch", set, "p", t$p.value)
    same("welch", set, "lower", t$conf.int[1])
    same("welch", set, "upper", t$conf.int[2])
    same_text("welch", set, "method", t$method)
  }
}

for (set in names(data$rater)) {
  a <- data$rater[[set]][[1]]
  b <- data$rater[[set]][[2]]
  icc <- attempt(psych::ICC(cbind(a, b), lmer = FALSE)$results)
  if (is.null(icc)) {
    not_computable("icc", set)
  } else {
    row <- icc[icc$type == "ICC2", ]
    same("icc", set, "icc", row$ICC)
    # Where the raters' differences do not vary, psych's residual mean
    # square is the rounding of its ANOVA, and its F a number of that.
    if (var(a - b) == 0) {
      not_computable("icc", set, "inference_not_computable")
    } else {
      same("icc", set, "f", row$F)
      same("icc", set, "df1", row$df1)
      same("icc", set, "df2", row$df2)
      same("icc", set, "p", row$p)
      # Where an F quantile of the interval is beyond every double, psych's
      # lower bound is NaN (and its upper one below the estimate).
      if (!is.finite(row$`lower bound`) || !is.finite(row$`upper bound`)) {
        not_computable("icc", set, "interval_not_computable")
      } else {
        same("icc", set, "lower", row$`lower bound`)
        same("icc", set, "upper", row$`upper bound`)
      }
    }
  }
  r <- attempt(cor(a, b))
  if (is.null(r) || is.na(r)) not_computable("pearson", set) else same("pearson", set, "r", r)
  d <- a - b
  same("bland", set, "mean", mean(d))
  same("bland", set, "sd", sd(d))
  same("bland", set, "lower", mean(d) - 1.96 * sd(d))
  same("bland", set, "upper", mean(d) + 1.96 * sd(d))
}

for (set in names(data$label)) {
  ratings <- cbind(data$label[[set]][[1]], data$label[[set]][[2]])
  k <- attempt(psych::cohen.kappa(ratings))
  if (is.null(k) || is.na(k$kappa)) {
    not_computable("kappa", set)
  } else {
    same("kappa", set, "kappa", k$kappa)
    same("kappa", set, "agreement", sum(diag(k$agree)))
  }
}

for (set in names(data$row)) {
  counts <- do.call(rbind, data$row[[set]])
  full <- suppressWarnings(chisq.test(counts, correct = FALSE))
  for (i in seq_len(nrow(counts))) for (j in seq_len(ncol(counts))) {
    same("contingency", set, sprintf("expected.%d.%d", i, j), full$expected[i, j])
    same("contingency", set, sprintf("residual.%d.%d", i, j), full$stdres[i, j])
  }
  # The test of independence over the rows and columns that hold counts
  # (a table of one row or column would be a goodness-of-fit test to R).
  held <- counts[rowSums(counts) > 0, colSums(counts) > 0, drop = FALSE]
  if (nrow(held) < 2 || ncol(held) < 2) {
    not_computable("contingency", set, "chisq.not_computable")
  } else {
    test <- suppressWarnings(chisq.test(held, correct = FALSE))
    same("contingency", set, "chisq.statistic", test$statistic)
    same("contingency", set, "chisq.df", test$parameter)
    same("contingency", set, "chisq.p", test$p.value)
  }
}

# The distribution functions to 1e-12 relative, where R's are exact to
# about that. A quantile is checked by R's distribution function at it, in
# the smaller tail: R's qt and qf are less exact than their inverses.
for (n in seq_along(dist_lines)) {
  x <- dist_lines[[n]]$x
  name <- dist_lines[[n]]$name
  if (name %in% c("t_quantile", "f_quantile")) {
    text <- take(paste("dist", n, "value"))
    q <- as.numeric(text)
    p <- x[1]
    tail <- p > 0.5
    back <- if (name == "t_quantile") pt(q, x[2], lower.tail = !tail) else pf(q, x[2], x[3], lower.tail = !tail)
    if (!agrees(back, if (tail) 1 - p else p, 1e-12, "p"))
      fail(sprintf("dist %d: %s(%s) = %s, where R's distribution function is %.17g", n, name,
                   paste(x, collapse = ", "), text, back))
    next
  }
  theirs <- switch(name,
    normal_cdf = pnorm(x[1]), normal_upper = pnorm(x[1], lower.tail = FALSE),
    chisq_upper = pchisq(x[1], x[2], lower.tail = FALSE),
    t_cdf = pt(x[1], x[2]), t_upper = pt(x[1], x[2], lower.tail = FALSE),
    f_cdf = pf(x[1], x[2], x[3]), f_upper = pf(x[1], x[2], x[3], lower.tail = FALSE))
  same("dist", n, "value", theirs, 1e-12)
}

unchecked <- setdiff(ls(probe), ls(checked))
if (length(unchecked) > 0) fail(paste("the probe printed what R did not check:", paste(unchecked, collapse = "; ")))
if (length(failures) > 0) {
  cat("R disagrees with the statistics library:\n", paste0("  ", failures, "\n"), sep = "")
  quit(status = 1)
}
cat(sprintf("R: %d statistics agree\n", length(ls(checked))))
