# The tables of export, summary and agree read by R: every TSV by
# read.delim as the CSV of the same tables by read.csv, each of its lines a
# row; texts that begin with a quote or hold one back as they are; the ICC
# interval without a finite bound NA and its row saying why; no NaN or
# infinity written as a number; every workbook readable by readxl.
# Usage: Rscript tables_r_test.R WORK_DIR
if (!requireNamespace("readxl", quietly = TRUE)) {
  cat("skipped: readxl is missing (Debian: r-cran-readxl)\n")
  quit(status = 77)
}
setwd(commandArgs(trailingOnly = TRUE)[1])
failures <- character()
check <- function(ok, what) if (!isTRUE(ok)) failures <<- c(failures, what)
# What a reader gives, or NULL (the failure told) where it stops.
read <- function(path, reader = read.csv, ...) {
  tryCatch(reader(path, ...), error = function(e) {
    failures <<- c(failures, sprintf("R cannot read %s: %s", path, conditionMessage(e)))
    NULL
  })
}
# A field that is NaN or an infinity written as a number.
not_a_number <- "(^|[,\t ])[-+]?([Nn][Aa][Nn]|[Ii][Nn][Ff]([Ii][Nn][Ii][Tt][Yy])?)([,\t ]|$)"
text_lines <- function(path) readLines(path, encoding = "UTF-8", warn = FALSE)
first <- "\"OBS1.DAT"
second <- "OBS\"2.DAT"
reason <- "interval: its approximate degrees of freedom are too few for a finite bound"

tables <- list(export = c("sessions", "intervals", "totals", "wide", "columns", "sequence", "transitions"),
               summary = c("groups", "tests"), agree = c("agreement", "unpaired"))
for (command in names(tables)) {
  for (name in tables[[command]]) {
    csv_path <- sprintf("%s-csv/%s.csv", command, name)
    tsv_path <- sprintf("%s-tsv/%s.tsv", command, name)
    for (path in c(csv_path, tsv_path))
      check(!any(grepl(not_a_number, text_lines(path))), paste(path, "holds NaN or infinity as a number"))
    csv <- read(csv_path, encoding = "UTF-8")
    tsv <- read(tsv_path, read.delim, encoding = "UTF-8")
    if (is.null(csv) || is.null(tsv)) next
    lines <- length(text_lines(tsv_path)) - 1
    check(nrow(tsv) == lines, sprintf("%s: read.delim read %d rows of %d", tsv_path, nrow(tsv), lines))
    check(identical(tsv, csv), sprintf("%s is not read as %s is", tsv_path, csv_path))
  }
}

sessions <- read("export-tsv/sessions.tsv", read.delim, encoding = "UTF-8")
if (!is.null(sessions)) {
  expected <- list(file = c(rep(first, 3), second), subject = c("RAT01", "RA\"T2", "RAT03", "RAT01"),
                   date = c("01-02-88", "\"1-\"2-88", "01-02-88", "01-02-88"),
                   observer = c("\"OK", "O\"K", "XYZ", "\"OK"))
  for (column in names(expected))
    check(identical(sessions[[column]], expected[[column]]),
          sprintf("sessions.tsv %s: %s", column, paste(sessions[[column]], collapse = " | ")))
}
groups <- read("summary-tsv/groups.tsv", read.delim, encoding = "UTF-8")
if (!is.null(groups)) {
  keys <- unique(paste(groups$subject, groups$date))
  check(identical(keys, c("RAT01 1988-01-02", "RA\"T2 \"1-\"2-88", "RAT03 1988-01-02")),
        paste("groups.tsv groups:", paste(keys, collapse = " | ")))
}
unpaired <- read("agree-tsv/unpaired.tsv", read.delim, encoding = "UTF-8")
if (!is.null(unpaired))
  check(identical(unpaired$file, c(first, first)) && identical(unpaired$subject, c("RA\"T2", "RAT03")) &&
          all(endsWith(unpaired$reason, paste(" in", second))),
        paste("unpaired.tsv:", paste(unlist(unpaired), collapse = " | ")))

# The ICC by hand: sums 0.05 and 0.06, differences -0.05 and 0, so
# MS_subjects = 0.000025, MS_error = MS_raters = 0.000625: ICC = -12/13, F = 0.04.
forms <- list("agree-csv" = read("agree-csv/agreement.csv", encoding = "UTF-8"),
              "agree-tsv" = read("agree-tsv/agreement.tsv", read.delim, encoding = "UTF-8"),
              "csv on standard output" = read("agree.csv", encoding = "UTF-8"),
              "tsv on standard output" = read("agree.tsv", read.delim, encoding = "UTF-8"),
              "agree.xlsx" = read("agree.xlsx", readxl::read_excel, sheet = "agreement"))
for (name in names(forms)) {
  agreement <- forms[[name]]
  if (is.null(agreement)) next
  icc <- agreement[agreement$statistic == "icc", ]
  check(nrow(icc) == 1 && is.na(icc$lower) && is.na(icc$upper),
        sprintf("%s: interval %s to %s", name, icc$lower, icc$upper))
  check(isTRUE(abs(icc$estimate + 12 / 13) < 1e-12), sprintf("%s: icc %s", name, icc$estimate))
  check(isTRUE(abs(icc$f - 0.04) < 1e-12 && icc$p > 0 && icc$p < 1), sprintf("%s: F %s, p %s", name, icc$f, icc$p))
  check(identical(icc$not_computable, reason), sprintf("%s: not_computable %s", name, icc$not_computable))
}
for (path in c("agree.csv", "agree.tsv", "agree.txt"))
  check(!any(grepl(not_a_number, text_lines(path))), paste(path, "holds NaN or infinity as a number"))
check(any(grepl(reason, text_lines("agree.txt"), fixed = TRUE)),
      "agree.txt does not say why the interval is not computable")
# Every sheet of every workbook reads, and no number of it is NaN or infinite.
for (path in c("agree.xlsx", "summary.xlsx", "export.xlsx")) {
  sheets <- tryCatch(readxl::excel_sheets(path), error = function(e) character())
  check(length(sheets) > 0, paste("readxl finds no sheet in", path))
  for (sheet in sheets) {
    frame <- read(path, readxl::read_excel, sheet = sheet)
    if (is.null(frame)) next
    for (column in names(frame))
      if (is.numeric(frame[[column]]))
        check(!any(is.nan(frame[[column]]) | is.infinite(frame[[column]])), sprintf("%s %s: %s", path, sheet, column))
  }
}

if (length(failures) > 0) {
  cat(failures, sep = "\n")
  quit(status = 1)
}
cat("R reads every TSV as its CSV, quotes and all, and no table holds NaN or infinity\n")
