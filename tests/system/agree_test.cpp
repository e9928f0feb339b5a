// agree: the streaming accumulators against the statistics library on the
// same values, and the command on small two-observer files: pairing by
// time and by place, sessions left out, identical observers, the sequence
// sections, existing outputs and files that fail.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "analysis/agreement/streaming.h"
#include "analysis/stats/agreement.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

::testing::AssertionResult Near(double actual, double expected, double relative = 1e-11) {
  // Equality is tested first because two equal infinities differ by NaN, which no tolerance
  // accepts. The allowance scales with the expected value: 200 at 1e-9 may be off by 2e-7, while
  // an expected 0 accepts only 0. A NaN on either side fails.
  if (actual == expected || std::abs(actual - expected) <= relative * std::abs(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// --- The accumulators give what the library gives for the values held. ---

struct Series {
  const char* name;
  // Paired by index. Both must have the same length, since the loop over a also indexes b.
  std::vector<double> a, b;
};

// The seed is fixed, so each run draws the same numbers. Another standard library may turn them
// into other normal values, which does no harm: the expected statistics are computed from the same
// series.
std::vector<Series> SeriesCases() {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 3);
  Series noisy{"noisy", {}, {}}, offset{"large values, small differences", {}, {}};
  for (int i = 0; i < 2000; ++i) {
    // Quarter steps, never negative: a noise of -4 gives 30 - 40 = -10, then 10, then 2.5.
    const double truth = std::round(std::abs(30 + 10 * noise(random))) / 4;
    noisy.a.push_back(truth);
    // The second observer reads half a unit higher on average, with noise, in hundredths. Cutting
    // off at 0 keeps the labels made from these values from going negative.
    noisy.b.push_back(std::max(0.0, std::round((truth + 0.5 + noise(random)) * 100) / 100));
    // Values near 100000 that differ by 0, 0.01 or 0.02. Their raw squares add up to about 2e13,
    // where a double resolves only about 0.004, while a squared difference is at most 0.0004. An
    // accumulator that subtracted such sums would lose the differences here.
    offset.a.push_back(1e5 + i % 17);
    offset.b.push_back(1e5 + i % 17 + (i % 3) * 0.01);
  }
  // After the two long series come the degenerate ones: no differences, no variance at all, a
  // single pair, and two pairs that give an ICC without a finite interval. For these the
  // accumulators must decline exactly where the library does.
  return {noisy,
          offset,
          {"identical", noisy.a, noisy.a},
          {"constant", {2, 2, 2, 2}, {2, 2, 2, 2}},
          {"one pair", {1}, {2}},
          {"an interval of too few degrees of freedom", {0, 0.03}, {0.05, 0.03}}};
}

// Each series goes one pair at a time into the accumulators and as whole vectors into the library.
// For each statistic both sides must first agree on whether it can be computed, and only then are
// the values compared.
TEST(AgreementAccumulators, GiveTheLibrarysStatisticsForTheSameValues) {
  for (const Series& s : SeriesCases()) {
    SCOPED_TRACE(s.name);
    agreement::PairedMoments moments;
    agreement::LabelPairs labels;
    std::vector<int> la, lb;
    for (size_t i = 0; i < s.a.size(); ++i) {
      moments.Add(s.a[i], s.b[i]);
      // Labels 0 to 3 from the whole part: 10.75 becomes 10, then 2. In the offset series the
      // extra hundredths are cut off, so both observers get the same labels there.
      la.push_back(static_cast<int>(s.a[i]) % 4);
      lb.push_back(static_cast<int>(s.b[i]) % 4);
      labels.Add(la.back(), lb.back());
    }
    const auto icc = moments.Icc(), expectedIcc = stats::IntraclassCorrelation(s.a, s.b);
    // An assertion, not an expectation, because the values are dereferenced next and one side
    // might hold none. A mismatch ends the whole test, so later series are not tried.
    ASSERT_EQ(icc.IsComputable(), expectedIcc.IsComputable()) << icc.Reason() << expectedIcc.Reason();
    if (icc) {
      EXPECT_TRUE(Near(icc->icc, expectedIcc->icc));
      EXPECT_TRUE(Near(icc->msError, expectedIcc->msError, 1e-9));
      // Results are nested: an ICC can exist without its inference, and an inference without its
      // interval. Each level is checked for agreement before it is opened.
      ASSERT_EQ(icc->inference.IsComputable(), expectedIcc->inference.IsComputable());
      if (icc->inference) {
        EXPECT_TRUE(Near(icc->inference->f, expectedIcc->inference->f, 1e-9));
        // The tolerance is wider for p than for F, because a small relative error in F grows in
        // the tail of the distribution.
        EXPECT_TRUE(Near(icc->inference->p, expectedIcc->inference->p, 1e-7));
        const auto &interval = icc->inference->interval, &expectedInterval = expectedIcc->inference->interval;
        ASSERT_EQ(interval.IsComputable(), expectedInterval.IsComputable()) << interval.Reason();
        if (interval) {
          EXPECT_TRUE(Near(interval->lower, expectedInterval->lower, 1e-9));
          EXPECT_TRUE(Near(interval->upper, expectedInterval->upper, 1e-9));
        }
      }
    }
    const auto r = moments.Pearson(), expectedR = stats::PearsonCorrelation(s.a, s.b);
    ASSERT_EQ(r.IsComputable(), expectedR.IsComputable());
    if (r) {
      EXPECT_TRUE(Near(*r, *expectedR));
    }
    const auto limits = moments.Limits(), expectedLimits = stats::BlandAltmanLimits(s.a, s.b);
    ASSERT_EQ(limits.IsComputable(), expectedLimits.IsComputable());
    if (limits) {
      // An absolute tolerance, since the mean difference can be 0, as in the identical series,
      // where a relative one would allow no rounding at all.
      EXPECT_NEAR(limits->meanDifference, expectedLimits->meanDifference, 1e-9);
      EXPECT_TRUE(Near(limits->upper, expectedLimits->upper, 1e-9));
    }
    const auto kappa = labels.Kappa(), expectedKappa = stats::CohenKappa(la, lb);
    ASSERT_EQ(kappa.IsComputable(), expectedKappa.IsComputable());
    if (kappa) {
      // Compared exactly: kappa depends only on whole counts of label pairs, so adding items one
      // by one leaves no rounding behind.
      EXPECT_EQ(kappa->kappa, expectedKappa->kappa);
      EXPECT_EQ(kappa->agreement, expectedKappa->agreement);
    }
  }
}

// --- The command. ---

// Session records of two behaviours; intervals per file from the header.
std::string Session(const std::string& subject, int seed, const std::string& length = "010") {
  // The length serves twice, as the header field and as the number of interval values, so the two
  // cannot disagree. stoi reads base 10, so "010" is ten, not eight. Header() gives every session
  // the same date and time, which leaves the subject to tell sessions apart when they are paired.
  return Record(Header(subject, length), 2, std::stoi(length), seed);
}

// "S B" lines of a sequence section.
std::string Sequence(const std::vector<int>& behaviours) {
  std::string text;
  // The first column alternates between 1 and 2: {1, 2, 1} gives the lines "1 1", "2 2" and "1 1".
  for (size_t i = 0; i < behaviours.size(); ++i)
    text += std::to_string(1 + i % 2) + " " + std::to_string(behaviours[i]) + "\r\n";
  return text;
}

// The seconds Values() writes for behaviour b, interval i, seed.
double Seconds(int b, int i, int seed) { return ((b * 100 + i) * seed % 6000) / 100.0; }

// The agreement table, by "statistic behaviour", each row's fields.
std::map<std::string, std::vector<std::string>> AgreementRows(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  // Only the start of the heading is compared, so columns further right are not checked by name
  // here.
  EXPECT_EQ(line.rfind("statistic,behaviour,behaviour_text,n,estimate", 0), 0u) << line;
  while (std::getline(in, line)) {
    // getline stops at the LF and leaves the CR, which would otherwise end up in the last field,
    // the reason.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // RFC 4180 fields: a quoted one may hold commas and doubled quotes.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ',') {
        fields.emplace_back();
      } else if (line[i] == '"') {
        // Runs to the quote that no second quote follows. A doubled quote adds one quote and skips
        // its partner, so "a""b" reads as a"b. The index stops on the closing quote and the outer
        // loop steps past it.
        for (++i; i < line.size() && !(line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')); ++i)
          fields.back() += line[i] == '"' ? line[++i] : line[i];
      } else {
        fields.back() += line[i];
      }
    }
    // The sequence row has no behaviour, so its key is "sequence_kappa " with a trailing blank.
    // Rows with equal keys would overwrite each other, so the size of the map counts distinct
    // keys.
    rows[fields[0] + " " + fields[1]] = fields;
  }
  return rows;
}

// For cells that must hold a number. An empty one is reported with the row's last field, the
// reason, and gives NAN, which equals nothing, so the caller's comparison fails too.
double Number(const std::vector<std::string>& row, size_t column) {
  EXPECT_GT(row.size(), column);
  EXPECT_FALSE(row[column].empty()) << "column " << column << " empty, reason: " << row.back();
  return row.size() > column && !row[column].empty() ? std::stod(row[column]) : NAN;
}

// Zero-based fields of a row in agreement.csv. The reason is the last one, so a full row has 14
// fields.
constexpr size_t kN = 3, kEstimate = 4, kLower = 5, kUpper = 6, kF = 7, kP = 10, kPercent = 11, kReason = 13;

// Here -o names a directory, which receives agreement.csv and unpaired.csv. A.DAT is the first
// observer's file, B.DAT the second's.
const std::string kTwoFiles = "agree -o out A.DAT B.DAT";

TEST(AgreeCommand, PairsByTimeWhateverTheOrderAndByPlaceWhenAsked) {
  // The second observer scored the same sessions, given in another order,
  // with the same values: paired by time they agree exactly.
  const std::string a = Session("RAT01", 1) + Session("RAT02", 2) + Session("RAT03", 3);
  // Each subject keeps its seed from the first file, and the seed determines the values, so only
  // the order differs.
  const std::string b = Session("RAT03", 3) + Session("RAT01", 1) + Session("RAT02", 2);
  const CommandSetup setup{{{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", b}}};
  CommandResult byTime = RunCommand(kTwoFiles, setup);
  ASSERT_EQ(byTime.status, 0) << byTime.err;
  auto rows = AgreementRows(byTime.files["out/agreement.csv"]);
  for (const char* behaviour : {"1", "2"}) {
    const auto& icc = rows[std::string("icc ") + behaviour];
    // The ICC takes one item per interval: 3 sessions of 10 intervals.
    EXPECT_EQ(Number(icc, kN), 30);
    EXPECT_EQ(Number(icc, kEstimate), 1);
    // Without differences the error mean square is 0, which leaves F nothing to be divided by. The
    // estimate still stands at 1.
    EXPECT_TRUE(icc[kF].empty());
    EXPECT_EQ(icc[kReason], "interval, F and p: the observers' differences do not vary");
    EXPECT_TRUE(Near(Number(rows[std::string("pearson_r ") + behaviour], kEstimate), 1, 1e-12));
    EXPECT_EQ(Number(rows[std::string("bland_altman ") + behaviour], kEstimate), 0);
  }
  // The heading is written even when no session was left out.
  EXPECT_EQ(byTime.files["out/unpaired.csv"], "file,record,subject,date,time,intervals,reason\r\n");

  // By place the same files pair RAT01 with RAT03 and so on: the values the
  // library gives for those pairs.
  CommandResult byPlace = RunCommand(kTwoFiles + " --pair position", setup);
  ASSERT_EQ(byPlace.status, 0) << byPlace.err;
  // Each pair of two subjects is named.
  for (const char* pair : {"B.DAT: record 1 (subject RAT03) is paired with record 1 of A.DAT (subject RAT01)",
                           "B.DAT: record 2 (subject RAT01) is paired with record 2 of A.DAT (subject RAT02)",
                           "B.DAT: record 3 (subject RAT02) is paired with record 3 of A.DAT (subject RAT03)"})
    EXPECT_NE(byPlace.err.find("vigilon-support agree: warning: " + std::string(pair) + ": their subjects differ\n"),
              std::string::npos)
        << byPlace.err;
  rows = AgreementRows(byPlace.files["out/agreement.csv"]);
  // Subject RAT0n has seed n, so these are the subjects of each file in file order. The pairs by
  // place are 1 with 3, 2 with 1 and 3 with 2.
  const int firstSeeds[] = {1, 2, 3}, secondSeeds[] = {3, 1, 2};
  for (int behaviour = 1; behaviour <= 2; ++behaviour) {
    // x and y hold one value per interval, for the ICC and the occurrence labels. tx and ty hold
    // one total per session, which is what the correlation and the Bland-Altman limits are
    // computed from.
    std::vector<double> x, y, tx, ty;
    std::vector<int> ox, oy;
    for (int s = 0; s < 3; ++s) {
      double sumX = 0, sumY = 0;
      for (int i = 1; i <= 10; ++i) {
        x.push_back(Seconds(behaviour, i, firstSeeds[s]));
        y.push_back(Seconds(behaviour, i, secondSeeds[s]));
        ox.push_back(x.back() > 0);
        oy.push_back(y.back() > 0);
        sumX += x.back();
        sumY += y.back();
      }
      tx.push_back(sumX);
      ty.push_back(sumY);
    }
    const std::string number = std::to_string(behaviour);
    const auto icc = stats::IntraclassCorrelation(x, y);
    ASSERT_TRUE(icc && icc->inference && icc->inference->interval);
    EXPECT_TRUE(Near(Number(rows["icc " + number], kEstimate), icc->icc));
    EXPECT_TRUE(Near(Number(rows["icc " + number], kLower), icc->inference->interval->lower, 1e-9));
    EXPECT_TRUE(Near(Number(rows["icc " + number], kP), icc->inference->p, 1e-7));
    EXPECT_TRUE(Near(Number(rows["pearson_r " + number], kEstimate), *stats::PearsonCorrelation(tx, ty), 1e-9));
    const auto limits = stats::BlandAltmanLimits(tx, ty);
    // The tolerance scales with the spread because the mean itself is 0: both files hold the seeds
    // 1, 2 and 3, so behaviour 1 differs by -21.10, 10.55 and 10.55 seconds. Relative to the mean,
    // no rounding would be allowed.
    EXPECT_NEAR(Number(rows["bland_altman " + number], kEstimate), limits->meanDifference, 1e-9 * limits->sdDifference);
    EXPECT_TRUE(Near(Number(rows["bland_altman " + number], kLower), limits->lower, 1e-9));
    // Values here run from 1.01 to 6.30 seconds, so every occurrence label is 1. Chance agreement
    // is then complete and kappa would be 0 divided by 0, so the table must give the reason
    // instead.
    const auto kappa = stats::CohenKappa(ox, oy);
    if (kappa) {
      EXPECT_TRUE(Near(Number(rows["occurrence_kappa " + number], kEstimate), kappa->kappa));
    } else {
      EXPECT_EQ(rows["occurrence_kappa " + number][kReason], "both observers gave every item one and the same label");
    }
  }
}

TEST(AgreeCommand, NamesUnpairedSessionsAndLeavesOutThoseWhoseIntervalsDiffer) {
  struct Case {
    const char* name;
    std::string b;
    std::vector<std::string> told;  // lines standard error must hold
    // Expected data rows of unpaired.csv, both files together and without the heading.
    size_t unpairedRows;
    long pairedSessions;
  };
  // Against this file the case pairs RAT01 and RAT02. RAT09 is left over in B.DAT and RAT03 in
  // A.DAT, which makes 2 pairs and 2 unpaired rows.
  const std::string a = Session("RAT01", 1) + Session("RAT02", 2) + Session("RAT03", 3);
  const Case cases[] = {
      {"unpaired in both",
       Session("RAT01", 2) + Session("RAT09", 2) + Session("RAT02", 5),
       {"B.DAT: record 2 (RAT09, 01-02-88, 14:05:00): no session of the same subject, date and time in A.DAT",
        "A.DAT: record 3 (RAT03, 01-02-88, 14:05:00): no session of the same subject, date and time in B.DAT"},
       2,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = RunCommand(kTwoFiles, {{{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", c.b}}});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& line : c.told)
      EXPECT_NE(result.err.find("vigilon-support agree: " + line), std::string::npos) << result.err;
    const std::string& unpaired = result.files["out/unpaired.csv"];
    EXPECT_EQ(static_cast<size_t>(std::count(unpaired.begin(), unpaired.end(), '\n')), 1 + c.unpairedRows) << unpaired;
    auto rows = AgreementRows(result.files["out/agreement.csv"]);
    // The correlation takes one total per session, so its n is the number of paired sessions, not
    // of intervals.
    EXPECT_EQ(Number(rows["pearson_r 1"], kN), c.pairedSessions);
    if (c.pairedSessions < 2) {
      EXPECT_EQ(rows["pearson_r 1"][kReason], "there are fewer than 2 pairs");
    }
  }
  // Every session left out: nothing is paired, which is no success.
  CommandResult none = RunCommand(
      kTwoFiles,
      {{{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", Session("RAT01", 1, "020") + Session("RAT02", 2, "020")}}});
  // RAT01 and RAT02 find their partners but have 20 intervals against 10, and RAT03 has no
  // partner, so no pair remains.
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("vigilon-support agree: B.DAT: record 1 (RAT01, 01-02-88, 14:05:00): its 20 intervals differ "
                          "from the 10 of record 1 of A.DAT: left out"),
            std::string::npos)
      << none.err;
  EXPECT_NE(none.err.find("vigilon-support agree: A.DAT and B.DAT: no session paired by subject, date and time: "
                          "nothing written\n"),
            std::string::npos)
      << none.err;
  EXPECT_EQ(none.files.count("out/agreement.csv"), 0u);
}

TEST(AgreeCommand, SequenceKappaOfTheFirstSectionsWhenTheirLengthsAgree) {
  const std::string sessions = Session("RAT01", 1) + Session("RAT02", 2);
  // The entries agree in 6 of 8 places, so agreement is 0.75. Both lists hold four 1s, three 2s
  // and one 0, so chance agreement is (16 + 9 + 1) / 64 = 0.40625 and kappa is 0.34375 / 0.59375,
  // about 0.579.
  const std::vector<int> first = {1, 2, 2, 0, 1, 2, 1, 1}, second = {1, 2, 1, 0, 1, 2, 2, 1};
  CommandResult same = RunCommand(
      kTwoFiles,
      {{{"SPEC.DOC", kSpec2}, {"A.DAT", sessions + Sequence(first)}, {"B.DAT", sessions + Sequence(second)}}});
  ASSERT_EQ(same.status, 0) << same.err;
  auto row = AgreementRows(same.files["out/agreement.csv"])["sequence_kappa "];
  const auto kappa = stats::CohenKappa(first, second);
  EXPECT_EQ(Number(row, kN), 8);
  EXPECT_TRUE(Near(Number(row, kEstimate), kappa->kappa));
  // The table gives a percentage, the library a fraction: 75 against 0.75.
  EXPECT_TRUE(Near(Number(row, kPercent), 100 * kappa->agreement));

  CommandResult shorter = RunCommand(
      kTwoFiles,
      {{{"SPEC.DOC", kSpec2}, {"A.DAT", sessions + Sequence(first)}, {"B.DAT", sessions + Sequence({1, 2, 1})}}});
  // Unequal sequences cost only the sequence row its estimate. The command still succeeds.
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  row = AgreementRows(shorter.files["out/agreement.csv"])["sequence_kappa "];
  EXPECT_EQ(row[kReason], "the first sequence sections differ in length (8 and 3 entries)");
  EXPECT_TRUE(row[kEstimate].empty());
}

// One behaviour in two intervals, scored alike in one and 0 against 0.05 s
// in the other: the ICC's interval has no finite bound (its approximate F
// has about 0.003 degrees of freedom). Its cells are empty and the row
// says why, in every form; F and p stand.
TEST(AgreeCommand, AnIntervalWithoutFiniteBoundsIsEmptyAndTheRowSaysWhy) {
  const std::string oneBehaviour =
      "1\r\nGROOMING\r\n2\r\n60\r\n2\r\n2\r\nSALINE\r\nDRUG A\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\n";
  // The header's 2 minutes at 60 seconds make 2 intervals. After it comes the single frequency,
  // and each file then adds its own two interval values in hundredths of a second.
  const std::string session = Header("RAT01", "002") + "\r\n1\r\n";
  const CommandSetup setup{
      {{"SPEC.DOC", oneBehaviour}, {"A.DAT", session + "0\r\n3\r\n"}, {"B.DAT", session + "5\r\n3\r\n"}}};
  const std::string reason = "interval: its approximate degrees of freedom are too few for a finite bound";
  CommandResult tables = RunCommand(kTwoFiles, setup);
  ASSERT_EQ(tables.status, 0) << tables.err;
  auto icc = AgreementRows(tables.files["out/agreement.csv"])["icc 1"];
  // Asserted because the fields are indexed directly from here on.
  ASSERT_EQ(icc.size(), kReason + 1);
  EXPECT_TRUE(icc[kLower].empty() && icc[kUpper].empty()) << icc[kLower] << " " << icc[kUpper];
  // The session holds 0 and 0.03 s against 0.05 and 0.03 s. The interval means 0.025 and 0.03 give
  // a mean square of 0.000025, the residuals of 0.0125 one of 0.000625, and their ratio is 0.04.
  EXPECT_TRUE(Near(Number(icc, kF), 0.04, 1e-12));
  EXPECT_FALSE(icc[kP].empty());
  EXPECT_EQ(icc[kReason], reason);
  for (const char* form : {"", " --format csv", " --format tsv"}) {
    SCOPED_TRACE(form);
    CommandResult out = RunCommand(std::string("agree A.DAT B.DAT") + form, setup);
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find(reason), std::string::npos) << out.out;
    std::string lower = out.out;
    // Lower case lets one search find NaN and nan alike. The search covers the whole output, so
    // wording that contains these letters, such as "inference", would fail too. The cast is needed
    // because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("nan"), std::string::npos) << out.out;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << out.out;
  }
}

TEST(AgreeCommand, AFileThatFailsLeavesNoOutputUnlessSalvaged) {
  const std::string a = Session("RAT01", 1) + Session("RAT02", 2) + Session("RAT03", 3);
  std::string cut = Session("RAT01", 1) + Session("RAT02", 2) + Session("RAT03", 3);
  // The last values of this session are 603 to 630, five bytes each with their line ends, so 30
  // bytes take away the last six lines. The cut falls between lines and shows only as missing
  // values.
  cut.resize(cut.size() - 30);  // inside record 3
  const CommandSetup setup{{{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", cut}}};
  CommandResult failed = RunCommand(kTwoFiles, setup);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("vigilon-support agree: B.DAT: record 3"), std::string::npos) << failed.err;
  // Two whole sessions precede the damage, yet neither table may appear.
  EXPECT_EQ(failed.files.count("out/agreement.csv"), 0u);
  EXPECT_EQ(failed.files.count("out/unpaired.csv"), 0u);

  CommandResult salvaged = RunCommand(kTwoFiles + " --salvage", setup);
  // Salvaging writes the tables but does not turn the failure into a success.
  EXPECT_EQ(salvaged.status, 1);
  EXPECT_NE(salvaged.err.find("--salvage kept 2 whole session records"), std::string::npos) << salvaged.err;
  auto rows = AgreementRows(salvaged.files["out/agreement.csv"]);
  EXPECT_EQ(Number(rows["icc 1"], kN), 20);  // two sessions of 10 intervals
  // The cut record is dropped from B.DAT, so the third session of the undamaged file has no
  // partner.
  EXPECT_NE(salvaged.files["out/unpaired.csv"].find("A.DAT,3,RAT03"), std::string::npos);

  // A first file that fails: the same, named as its own.
  CommandResult first = RunCommand("agree -o out B.DAT A.DAT", setup);
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("vigilon-support agree: B.DAT: record 3"), std::string::npos) << first.err;
  EXPECT_EQ(first.files.count("out/agreement.csv"), 0u);
}

TEST(AgreeCommand, RefusesAnExistingOutputWithoutForceAndWritesAWorkbookOrText) {
  const std::string a = Session("RAT01", 1) + Session("RAT02", 2);
  CommandSetup setup{{{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", a}, {"out/agreement.csv", "old"}}};
  CommandResult refused = RunCommand(kTwoFiles, setup);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("give --force to replace it"), std::string::npos) << refused.err;
  // The refusal must come before anything is written: the old bytes are still there.
  EXPECT_EQ(refused.files["out/agreement.csv"], "old");
  CommandResult forced = RunCommand(kTwoFiles + " --force", setup);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(AgreementRows(forced.files["out/agreement.csv"]).size(), 9u);  // 4 statistics x 2 behaviours, sequence

  CommandResult workbook = RunCommand("agree -o agree.xlsx A.DAT B.DAT", setup);
  EXPECT_EQ(workbook.status, 0) << workbook.err;
  // A workbook is a ZIP archive, and those begin with the letters PK.
  EXPECT_EQ(workbook.files["agree.xlsx"].substr(0, 2), "PK");

  CommandResult text = RunCommand("agree A.DAT B.DAT", setup);
  EXPECT_EQ(text.status, 0) << text.err;
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(
      text.out.rfind("A.DAT and B.DAT: 2 sessions paired by subject, date and time, 20 intervals; 0 left out\n", 0), 0u)
      << text.out;
  EXPECT_NE(text.out.find("sequence_kappa: not computable: neither file has a behaviour sequence section"),
            std::string::npos)
      << text.out;
  // A wrong command line ends with 2, a run that fails on its files or outputs with 1.
  EXPECT_EQ(RunCommand("agree A.DAT", setup).status, 2);
}

// The text for people shows names escaped, as every command's messages do,
// so that none sends a terminal sequence or forges a line; the tables, data
// for R and pandas, keep the names as they are.
TEST(AgreeCommand, TheTextShowsNamesEscapedAndTheTablesKeepThemWhole) {
  struct Case {
    std::string name, shown;
  };
  const std::string b = Session("RAT01", 1) + Session("RAT02", 2);
  for (const Case& c :
       {Case{"b\x1b]0;PWNED\a.DAT", "b\\e]0;PWNED\\a.DAT"},
        Case{"x.DAT: 9 sessions\nforged.DAT", "x.DAT: 9 sessions\\nforged.DAT"}, Case{"lat\xe9.DAT", "lat\\xe9.DAT"}}) {
    SCOPED_TRACE(c.shown);
    // The first file's third session has no partner: its row names the file.
    const CommandSetup setup{{{"SPEC.DOC", kSpec2}, {"NAME", c.name}, {c.name, b + Session("RAT03", 3)}, {"B.DAT", b}}};
    // The shell takes the name from a file, so its odd bytes need no quoting on the command line.
    // The double quotes keep it one argument, and command substitution strips only trailing
    // newlines, so the one inside the name survives. The -- ends the options.
    const CommandResult text = RunCommand("agree -q -- \"$(cat NAME)\" B.DAT", setup);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(c.shown + " and B.DAT: 2 sessions paired by subject, date and time, 20 intervals; 1 left "
                                       "out\n\n",
                             0),
              0u)
        << text.out;
    // The escape and bell bytes must not occur anywhere. A raw newline cannot be sought this way,
    // as the text has its own; the check of the first line covers it.
    EXPECT_EQ(text.out.find_first_of("\x1b\a"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find(c.shown + ": record 3 (RAT03"), std::string::npos) << text.err;
    CommandResult tables = RunCommand("agree -q -o out -- \"$(cat NAME)\" B.DAT", setup);
    EXPECT_EQ(tables.status, 0) << tables.err;
    EXPECT_NE(tables.files["out/unpaired.csv"].find(c.name), std::string::npos) << tables.files["out/unpaired.csv"];
  }
}

}  // namespace
}  // namespace vigilon::testing
