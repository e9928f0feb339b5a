# The export read back by R with its default readers: read.csv for CSV,
# readxl's read_excel for XLSX. The fixture is the one of
# export_pandas_test.py; values are checked against the report of the same
# files and against transitions counted by hand.
# Usage: Rscript export_r_test.R BINARY FIXTURE_DIR

if (!requireNamespace("readxl", quietly = TRUE)) {
  cat("skipped: readxl is missing (Debian: r-cran-readxl)\n")
  quit(status = 77)
}
args <- commandArgs(trailingOnly = TRUE)
binary <- normalizePath(args[1])
fixture <- normalizePath(args[2])
failures <- character()
check <- function(ok, message) if (!isTRUE(ok)) failures <<- c(failures, message)

columns <- list(
  sessions = c("file", "record", "subject", "date", "date_iso", "time", "weight", "weight_unit", "menu_heading",
               "menu_selection", "menu_selection_text", "condition", "condition_text", "observer",
               "test_length_min", "interval_s", "intervals"),
  intervals = c("file", "record", "subject", "behaviour", "behaviour_text", "interval", "start_s", "end_s",
                "seconds"),
  totals = c("file", "record", "subject", "behaviour", "behaviour_text", "frequency", "total_s", "share_of_test"),
  sequence = c("file", "entry", "subject", "behaviour", "behaviour_text"),
  transitions = c("file", "subject", "from_behaviour", "from_text", "to_behaviour", "to_text", "count",
                  "probability"))
rows <- c(sessions = 3, intervals = 27, totals = 9, sequence = 8, transitions = 5)
numeric <- c("record", "weight", "menu_selection", "condition", "test_length_min", "interval_s", "intervals",
             "behaviour", "interval", "start_s", "end_s", "seconds", "frequency", "total_s", "share_of_test",
             "entry", "from_behaviour", "to_behaviour", "count", "probability")
behaviours <- c("GROOMING", "EATING, SLOW", "R\u00fcHREN \"\u2554\u2550\u2557\"")

work <- tempfile("vigilon-export-r-")
dir.create(work)
file.copy(list.files(fixture, full.names = TRUE), work)
setwd(work)
run <- function(...) system2(binary, c(...), stdout = FALSE, stderr = FALSE)
check(run("report", "--spec", "SPEC.DOC", "-o", "REPORT.TXT", "A.DAT", "B.DAT") == 0, "report failed")
check(run("export", "--spec", "SPEC.DOC", "-o", "csv", "A.DAT", "B.DAT") == 0, "csv export failed")
check(run("export", "--spec", "SPEC.DOC", "--format", "xlsx", "-o", "all.xlsx", "A.DAT", "B.DAT") == 0,
      "xlsx export failed")

# The report's summary: 7 significant digits of each total and frequency.
report <- iconv(readLines("REPORT.TXT", warn = FALSE), from = "CP437", to = "UTF-8")
shown <- function(pattern) {
  lines <- grep(pattern, report, value = TRUE)
  as.numeric(sub(paste0(".*", pattern, ".* = ?(\\S+).*"), "\\1", lines))
}
agrees <- function(value, printed) {
  unit <- ifelse(printed == 0, 0, 10^(floor(log10(abs(printed))) - 6))
  all(abs(value - printed) <= 0.5 * unit * (1 + 1e-9) + 1e-12)
}
reported_totals <- shown("TOTAL TIME SPENT")
reported_frequencies <- shown("FREQUENCY OF")

check_tables <- function(tables, kind) {
  for (name in names(columns)) {
    frame <- tables[[name]]
    check(identical(names(frame), columns[[name]]), paste(kind, name, "columns:", paste(names(frame), collapse = " ")))
    check(nrow(frame) == rows[[name]], paste(kind, name, nrow(frame), "rows"))
    for (column in intersect(names(frame), c(numeric, if (name %in% c("sequence", "transitions")) "subject")))
      check(is.numeric(frame[[column]]), paste(kind, name, column, "is not numeric"))
  }
  sessions <- tables$sessions
  iso <- if (inherits(sessions$date_iso, "POSIXct")) as.Date(sessions$date_iso) else
    as.Date(sessions$date_iso, format = "%Y-%m-%d")
  check(identical(format(iso), c("1987-06-15", "1999-12-31", NA)), paste(kind, "date_iso:", paste(iso, collapse = " ")))
  check(identical(sessions$subject, c("R\u00fcT01", "RAT02", "MOUSE")), paste(kind, "subjects"))
  check(identical(sessions$weight, c(25.3, 120, 0.5)), paste(kind, "weights"))
  totals <- tables$totals
  check(identical(totals$behaviour_text[1:3], behaviours), paste(kind, "texts:", paste(totals$behaviour_text[1:3], collapse = "|")))
  check(length(reported_totals) == nrow(totals) && agrees(totals$total_s, reported_totals),
        paste(kind, "total_s differs from the report"))
  check(length(reported_frequencies) == nrow(totals) && agrees(totals$frequency, reported_frequencies),
        paste(kind, "frequency differs from the report"))
  t <- tables$transitions
  counted <- paste(t$subject, t$from_behaviour, t$to_behaviour, t$count, t$probability)
  check(identical(counted, c("1 1 2 2 1", "1 2 1 1 0.5", "1 2 3 1 0.5", "2 2 1 1 0.5", "2 2 2 1 0.5")),
        paste(kind, "transitions:", paste(counted, collapse = ", ")))
}

csv <- lapply(setNames(names(columns), names(columns)), function(name) read.csv(file.path("csv", paste0(name, ".csv"))))
check_tables(csv, "csv")
xlsx <- lapply(setNames(names(columns), names(columns)), function(name) readxl::read_excel("all.xlsx", sheet = name))
check(identical(readxl::excel_sheets("all.xlsx"), c(names(columns), "about")), "xlsx sheets")
check_tables(xlsx, "xlsx")

setwd("/")
unlink(work, recursive = TRUE)
for (failure in failures) cat("FAILED:", failure, "\n")
cat("R:", length(failures), "failures\n")
quit(status = if (length(failures)) 1 else 0)
