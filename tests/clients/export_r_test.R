# The export read back by R with its default readers: read.csv for CSV,
# readxl's read_excel for XLSX. The fixture is the one of
# export_pandas_test.py; values are checked against the report of the same
# files and against transitions counted by hand. Sums that single precision
# gets wrong are checked against integer hundredths summed and divided here.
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
  totals = c("file", "record", "subject", "behaviour", "behaviour_text", "frequency", "total_s", "share_of_test",
             "rate_per_min", "mean_bout_s", "intervals_present", "share_of_intervals", "latency_s"),
  sequence = c("file", "section", "entry", "subject", "behaviour", "behaviour_text"),
  transitions = c("file", "section", "subject", "from_behaviour", "from_text", "to_behaviour", "to_text", "count",
                  "probability", "expected", "adjusted_residual"))
measures <- c("total_s", "frequency", "share_of_test", "rate_per_min", "mean_bout_s", "intervals_present",
              "share_of_intervals", "latency_s")
# The behaviour texts as names: lower case, other characters folded to _.
wide_names <- as.vector(t(outer(c("grooming", "eating_slow", "r_hren"), measures, paste, sep = "_")))
columns$wide <- c(columns$sessions, wide_names)
columns$columns <- c("column", "behaviour", "behaviour_text", "measure")
rows <- c(sessions = 3, intervals = 27, totals = 9, sequence = 8, transitions = 5, wide = 3, columns = 24)
numeric <- c("record", "weight", "menu_selection", "condition", "test_length_min", "interval_s", "intervals",
             "behaviour", "interval", "start_s", "end_s", "seconds", "frequency", "total_s", "share_of_test",
             "section", "entry", "from_behaviour", "to_behaviour", "count", "probability", "expected",
             "adjusted_residual", "rate_per_min", "mean_bout_s", "intervals_present", "share_of_intervals",
             "latency_s", wide_names)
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
  # The report sums in single precision, the table exactly: the same to 1e-4.
  check(length(reported_totals) == nrow(totals) && all(abs(totals$total_s - reported_totals) < 1e-4),
        paste(kind, "total_s differs from the report"))
  check(length(reported_frequencies) == nrow(totals) && agrees(totals$frequency, reported_frequencies),
        paste(kind, "frequency differs from the report"))
  # Each wide row holds its session's measures of every behaviour, those of the totals.
  for (b in 1:3) for (m in measures) {
    name <- paste(c("grooming", "eating_slow", "r_hren")[b], m, sep = "_")
    check(identical(as.numeric(tables$wide[[name]]), as.numeric(totals[[m]][seq(b, nrow(totals), 3)])),
          paste(kind, "wide", name))
  }
  check(identical(tables$columns$column, wide_names) && identical(tables$columns$measure, rep(measures, 3)),
        paste(kind, "columns table"))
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

# Integer hundredths as the shortest decimal, and a / b to 15 significant
# digits (halves to even) by long division: the texts the tables must hold.
hundredths_text <- function(h) {
  text <- sprintf("%d.%02d", h %/% 100, h %% 100)
  sub("\\.$", "", sub("0$", "", sub("0$", "", text)))
}
quotient_text <- function(a, b) {
  digits <- as.character(a %/% b)
  point <- nchar(digits)
  rest <- a %% b
  significant <- function() nchar(sub("^0+", "", digits))
  while (rest != 0 && significant() < 16) {
    rest <- rest * 10
    digits <- paste0(digits, rest %/% b)
    rest <- rest %% b
  }
  if (significant() == 16) {
    guard <- as.integer(substr(digits, nchar(digits), nchar(digits)))
    digits <- substr(digits, 1, nchar(digits) - 1)
    last <- as.integer(substr(digits, nchar(digits), nchar(digits)))
    if (guard > 5 || (guard == 5 && (rest != 0 || last %% 2 == 1))) {
      kept <- strsplit(digits, "")[[1]]
      i <- length(kept)
      while (i > 0 && kept[i] == "9") { kept[i] <- "0"; i <- i - 1 }
      if (i == 0) { kept <- c("1", kept); point <- point + 1 } else kept[i] <- as.character(as.integer(kept[i]) + 1)
      digits <- paste(kept, collapse = "")
    }
  }
  text <- if (nchar(digits) > point) paste0(substr(digits, 1, point), ".", substr(digits, point + 1, nchar(digits))) else digits
  text <- sub("^0+([0-9])", "\\1", text)
  if (grepl("\\.", text)) text <- sub("\\.$", "", sub("0+$", "", text))
  text
}

# Ten intervals of 60 seconds: totals 54.95, 490 and 15.81 that single
# precision sums as 54.949997, 490.00003 and 15.810001; bins of two intervals.
values <- list(c(0, 185, 5310, 0, 0, 0, 0, 0, 0, 0), c(3974, 5427, 5229, 3534, 4515, 5473, 4941, 5562, 5379, 4966),
               c(1, 1568, 0, 0, 0, 0, 0, 0, 0, 12))
lines <- c("EXACT 010290 120000 0100 0 010 060 1 GEN", "1", "2", "3", unlist(lapply(values, as.character)))
writeBin(charToRaw(paste0(paste(lines, collapse = "\r\n"), "\r\n")), "EXACT.DAT")
check(run("export", "--spec", "SPEC.DOC", "-o", "exact", "EXACT.DAT") == 0, "exact export failed")
check(run("export", "--spec", "SPEC.DOC", "-o", "exact_bins", "--bin", "120", "EXACT.DAT") == 0, "exact bins failed")
check(run("export", "--spec", "SPEC.DOC", "-o", "exact.xlsx", "EXACT.DAT") == 0, "exact xlsx failed")
sums <- sapply(values, sum)
texts <- read.csv(file.path("exact", "totals.csv"), colClasses = "character")
check(identical(texts$total_s, sapply(sums, hundredths_text)), paste("exact total_s:", paste(texts$total_s, collapse = " ")))
check(identical(texts$share_of_test, sapply(sums, quotient_text, b = 60000)),
      paste("exact share_of_test:", paste(texts$share_of_test, collapse = " ")))
# The other measures, counted and divided here: frequencies 1, 2, 3 in 10 minutes.
present <- sapply(values, function(v) sum(v > 0))
check(identical(texts$rate_per_min, sapply(1:3, quotient_text, b = 10)), paste("exact rate:", paste(texts$rate_per_min, collapse = " ")))
check(identical(texts$mean_bout_s, mapply(quotient_text, sums, (1:3) * 100)),
      paste("exact mean_bout_s:", paste(texts$mean_bout_s, collapse = " ")))
check(identical(texts$intervals_present, as.character(present)), "exact intervals_present")
check(identical(texts$share_of_intervals, sapply(present, quotient_text, b = 10)), "exact share_of_intervals")
check(identical(texts$latency_s, as.character(sapply(values, function(v) (which(v > 0)[1] - 1) * 60))),
      paste("exact latency_s:", paste(texts$latency_s, collapse = " ")))
seconds <- read.csv(file.path("exact", "intervals.csv"), colClasses = "character")$seconds
check(identical(seconds, sapply(unlist(values), hundredths_text)), "exact seconds are not the stored hundredths")
binned <- read.csv(file.path("exact_bins", "intervals.csv"), colClasses = "character")$seconds
pairs <- unlist(lapply(values, function(v) v[c(TRUE, FALSE)] + v[c(FALSE, TRUE)]))
check(identical(binned, sapply(pairs, hundredths_text)), paste("exact bins:", paste(binned, collapse = " ")))
read_back <- list(csv = read.csv(file.path("exact", "totals.csv")), xlsx = readxl::read_excel("exact.xlsx", sheet = "totals"))
for (kind in names(read_back)) {
  check(identical(read_back[[kind]]$total_s, sums / 100), paste("exact", kind, "total_s read back otherwise"))
  check(isTRUE(all.equal(read_back[[kind]]$share_of_test, as.numeric(sapply(sums, quotient_text, b = 60000)),
                         tolerance = 1e-15)), paste("exact", kind, "share_of_test read back otherwise"))
}

setwd("/")
unlink(work, recursive = TRUE)
for (failure in failures) cat("FAILED:", failure, "\n")
cat("R:", length(failures), "failures\n")
quit(status = if (length(failures)) 1 else 0)
