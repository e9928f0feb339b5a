/*
 * Charts measures of sessions as bars, one page a measure: a cluster for each behaviour and in it
 * a bar for each group. GroupSession turns a session into a group key, a name and its values;
 * GroupPlot keeps the groups in memory and the values as rows of one size in a ByteStore, which
 * ValuesOf reads back. LayOutGroupPlot then runs the page's parts from the top down over one
 * shared GroupPage, and DrawGroupPlot paints the finished layout, the same for a PDF page and an
 * image.
 */
#include "render/group_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/error_codes/basic_error.h"

#include "engine/data/session_date.h"
#include "analysis/measures/session_measures.h"
#include "engine/numbers/hundredths.h"
#include "analysis/stats/descriptive.h"

namespace vigilon::render {

namespace {

constexpr double kMargin = 36;
constexpr double kHeadSize = 13;
constexpr double kSubSize = 9;
constexpr double kLabelSize = 8;
constexpr double kSwatch = 8;
constexpr Rgb kInk{0.1, 0.1, 0.1};
constexpr Rgb kGrid{0.88, 0.88, 0.88};

// Okabe and Ito's palette for readers of every common colour vision.
constexpr Rgb kOkabeIto[] = {
    {0xE6 / 255.0, 0x9F / 255.0, 0x00 / 255.0},  // orange
    {0x56 / 255.0, 0xB4 / 255.0, 0xE9 / 255.0},  // sky blue
    {0x00 / 255.0, 0x9E / 255.0, 0x73 / 255.0},  // bluish green
    {0xF0 / 255.0, 0xE4 / 255.0, 0x42 / 255.0},  // yellow
    {0x00 / 255.0, 0x72 / 255.0, 0xB2 / 255.0},  // blue
    {0xD5 / 255.0, 0x5E / 255.0, 0x00 / 255.0},  // vermillion
    {0xCC / 255.0, 0x79 / 255.0, 0xA7 / 255.0},  // reddish purple
    {0x00 / 255.0, 0x00 / 255.0, 0x00 / 255.0},  // black
};

// Zeros in front make the order of the texts the order of the numbers, from 0 up: 2 and 10 become
// 000000000002 and 000000000010, where plain 10 would come before 2.
std::string Padded(long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%012ld", n);
  return text;
}

}  // namespace

// A name's place in kGroupKeyNames is its enum value, so the two have to keep the same order.
std::optional<GroupKey> GroupKeyNamed(std::string_view name) {
  for (size_t k = 0; k < std::size(kGroupKeyNames); ++k)
    if (name == kGroupKeyNames[k]) return static_cast<GroupKey>(k);
  return std::nullopt;
}

std::string_view GroupKeyName(GroupKey key) { return kGroupKeyNames[static_cast<size_t>(key)]; }

// The list is static, so the pointers GroupMeasureNamed gives into it stay good while the program
// runs. SessionMeasure looks the name up again with MeasureNamed, and a name unknown there would
// give no values.
const std::vector<GroupMeasure>& GroupMeasures() {
  // The measures of the tables, each with its page title and axis title.
  static const std::vector<GroupMeasure> measures = {
      {"total_s", "TOTAL SECONDS", "SECONDS IN THE SESSION (s)"},
      {"frequency", "FREQUENCY", "OCCURRENCES IN THE SESSION"},
      {"share_of_test", "SHARE OF THE TEST", "SHARE OF THE TEST'S TIME (0 TO 1)"},
      {"rate_per_min", "RATE", "OCCURRENCES PER MINUTE (1/min)"},
      {"mean_bout_s", "MEAN BOUT", "SECONDS AN OCCURRENCE (s)"},
      {"intervals_present", "INTERVALS PRESENT", "INTERVALS WITH ANY TIME IN IT"},
      {"share_of_intervals", "SHARE OF INTERVALS", "SHARE OF THE INTERVALS WITH ANY TIME IN IT (0 TO 1)"},
      {"latency_s", "LATENCY", "START OF THE FIRST INTERVAL WITH TIME IN IT (s)"},
  };
  return measures;
}

const GroupMeasure* GroupMeasureNamed(std::string_view name) {
  for (const GroupMeasure& measure : GroupMeasures())
    if (measure.name == name) return &measure;
  return nullptr;
}

std::optional<double> SessionMeasure(const GroupMeasure& measure, const measures::BehaviourMeasures& behaviour) {
  const std::optional<measures::Measure> which = measures::MeasureNamed(measure.name);
  if (!which) return std::nullopt;
  return measures::MeasureValue(behaviour, *which);
}

// Codes and descriptions count from 1. The code has to stay the first character: PlaceClusters
// takes just that one when the full names do not fit.
std::vector<std::string> BehaviourNames(const StudyParameters& study) {
  std::vector<std::string> names;
  for (int b = 1; b <= std::max<int>(0, study.behaviourCount); ++b)
    names.push_back(std::string(1, BehaviourCode(b)) + "= " +
                    Shown(study.behaviourDescriptions[static_cast<size_t>(b)]));
  return names;
}

// The order is what tells groups apart and sorts them; the name is what is shown. GroupPlot::Add
// takes the values by place, so `measures` has to be the plot's own list in the same order.
GroupedSession GroupSession(GroupKey key, const std::vector<const GroupMeasure*>& measures,
                            const StudyParameters& study, const SessionRecord& r, const DataFileState& state,
                            bool hideCondition, const std::string& file, size_t fileIndex) {
  GroupedSession session;
  switch (key) {
    case GroupKey::Condition:
      session.order = Padded(r.conditionNumber);
      session.group = hideCondition ? "XXXXX " + std::to_string(r.conditionNumber) : Shown(r.conditionText);
      if (session.group.empty()) session.group = "CONDITION " + std::to_string(r.conditionNumber);
      break;
    case GroupKey::Selection:
      session.order = Padded(r.menuSelectionNumber + 1);
      session.group = Shown(r.menuSelectionText);
      if (session.group.empty()) session.group = "SELECTION " + std::to_string(r.menuSelectionNumber);
      break;
    case GroupKey::Subject:
      session.order = session.group = Shown(r.subjectName);
      break;
    case GroupKey::Observer:
      session.order = session.group = Shown(r.observerId);
      break;
    case GroupKey::File:
      session.order = Padded(static_cast<long>(fileIndex));
      session.group = file;
      break;
    case GroupKey::Date: {
      // By the calendar; a date that is none after every real one.
      const std::string iso = IsoDate(r.testDate);
      // An ISO date starts with a digit, and ~ comes after the digits in ASCII. The date's own
      // text follows it, so unlike texts stay separate groups.
      session.order = iso.empty() ? "~" + r.testDate : iso;
      session.group = iso.empty() ? Shown(r.testDate) : iso;
      break;
    }
  }
  const std::vector<measures::BehaviourMeasures> measured =
      measures::MeasureSession(r, state, std::max<int>(0, study.behaviourCount));
  for (const GroupMeasure* measure : measures) {
    std::vector<std::optional<double>>& values = session.values.emplace_back();
    for (const measures::BehaviourMeasures& behaviour : measured) values.push_back(SessionMeasure(*measure, behaviour));
  }
  return session;
}

GroupPlot::GroupPlot(GroupKey key, std::vector<const GroupMeasure*> measures, std::vector<std::string> behaviours,
                     std::string source, std::unique_ptr<ByteStore> store)
    : key_(key),
      measures_(std::move(measures)),
      behaviours_(std::move(behaviours)),
      source_(std::move(source)),
      store_(store ? std::move(store) : std::make_unique<MemoryByteStore>()) {}

// A row is the group's index and then its doubles in the machine's own byte order: 6 values make 4
// + 48 = 52 bytes. The copies go through memcpy because the doubles start at byte 4, where they
// may not be aligned. The session is counted after Append, so a store that throws leaves the
// counts as they were.
void GroupPlot::AddRow(std::uint32_t group, const double* values) {
  std::string row(sizeof group + RowWidth() * sizeof(double), '\0');
  std::memcpy(row.data(), &group, sizeof group);
  std::memcpy(row.data() + sizeof group, values, RowWidth() * sizeof(double));
  store_->Append(row);
  ++groups_[group].sessions;
  ++sessions_;
}

// Hands on the rows in the order they were added, reading about 256 KiB at a time so that memory
// does not grow with the sessions. `values` is one buffer used again for the next row, so `each`
// must copy what it keeps.
template <typename Each>
void GroupPlot::ForEachRow(Each&& each) const {
  const size_t rowBytes = sizeof(std::uint32_t) + RowWidth() * sizeof(double);
  constexpr size_t kPieceBytes = 256 << 10;
  // Whole rows to a piece, so none is split between two: at 52 bytes a row that is 262144 / 52 =
  // 5041 rows. A row wider than a piece is still read, one at a time.
  const size_t rowsAPiece = std::max<size_t>(1, kPieceBytes / rowBytes);
  std::vector<char> piece(rowsAPiece * rowBytes);
  std::vector<double> values(RowWidth());
  // Size is asked again on each pass, so `each` must not append to this same store: the loop would
  // go on to the new rows.
  for (std::uint64_t at = 0; at < store_->Size();) {
    const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(piece.size(), store_->Size() - at));
    // ReadAt may give less than was asked; a read of nothing before the end is an error, or this
    // would loop for ever.
    for (size_t got = 0; got < wanted;) {
      const size_t read = store_->ReadAt(at + got, piece.data() + got, wanted - got);
      if (read == 0) throw BasicError{ErrorCode::InputPastEnd};
      got += read;
    }
    for (size_t r = 0; r + rowBytes <= wanted; r += rowBytes) {
      std::uint32_t group = 0;
      std::memcpy(&group, piece.data() + r, sizeof group);
      std::memcpy(values.data(), piece.data() + r + sizeof group, RowWidth() * sizeof(double));
      each(group, values);
    }
    at += wanted;
  }
}

void GroupPlot::Add(const GroupedSession& session) {
  // A new key gets the next free index, which is where push_back then puts its group. A key met
  // before keeps the name its first session gave it.
  auto [at, added] = ordered_.try_emplace(session.order, static_cast<std::uint32_t>(groups_.size()));
  if (added) groups_.push_back(Group{session.group, 0});
  // NAN stands for a value that is missing or not finite; ValuesOf leaves it out. The session
  // still counts in its group's n.
  std::vector<double> row(RowWidth(), NAN);
  // Measure m and behaviour b go to place m * behaviours + b: with 3 behaviours, measure 1 and
  // behaviour 2 take place 5. Values beyond the plot's measures or behaviours are left out.
  for (size_t m = 0; m < measures_.size() && m < session.values.size(); ++m)
    for (size_t b = 0; b < behaviours_.size() && b < session.values[m].size(); ++b)
      if (const auto& value = session.values[m][b]; value && std::isfinite(*value))
        row[m * behaviours_.size() + b] = *value;
  AddRow(at->second, row.data());
}

// Adds another plot's sessions. Its rows are taken over as they are, so it must have the same
// measures and behaviours, and it must not be this plot, whose store would grow while being read.
void GroupPlot::AddAll(const GroupPlot& other) {
  // The other's groups in this plot, met in the other's order.
  std::vector<std::uint32_t> mine(other.groups_.size());
  for (const auto& [order, index] : other.ordered_) {
    auto [at, added] = ordered_.try_emplace(order, static_cast<std::uint32_t>(groups_.size()));
    if (added) groups_.push_back(Group{other.groups_[index].name, 0});
    mine[index] = at->second;
  }
  other.ForEachRow([&](std::uint32_t group, const std::vector<double>& values) { AddRow(mine[group], values.data()); });
}

// In the order of the keys, not of arrival. The pointers lead into this plot, so use them before
// more groups are added.
std::vector<const GroupPlot::Group*> GroupPlot::Groups() const {
  std::vector<const Group*> groups;
  for (const auto& entry : ordered_) groups.push_back(&groups_[entry.second]);
  return groups;
}

// Gives values[group][behaviour] with the groups ranked as in Groups, so that one index serves
// both. If key 3 came first and key 1 second, their indexes 0 and 1 become places 1 and 0. One
// call reads the whole store.
GroupPlot::MeasureValues GroupPlot::ValuesOf(size_t measure) const {
  std::vector<size_t> place(groups_.size());
  size_t rank = 0;
  for (const auto& entry : ordered_) place[entry.second] = rank++;
  MeasureValues values(groups_.size(), std::vector<std::vector<double>>(behaviours_.size()));
  ForEachRow([&](std::uint32_t group, const std::vector<double>& row) {
    for (size_t b = 0; b < behaviours_.size(); ++b)
      if (const double value = row[measure * behaviours_.size() + b]; !std::isnan(value))
        values[place[group]][b].push_back(value);
  });
  return values;
}

// The colours come round again: the ninth group has the first one's.
Rgb GroupColour(size_t index) { return kOkabeIto[index % std::size(kOkabeIto)]; }

namespace {

// What the parts of a group plot's page share while it is laid out, from
// the top down: `y` is where the next part begins.
struct GroupPage {
  // Holds references to the plot and the layout, which must both outlive it. `groups` and
  // layout.values share one order, and so does the g used by the legend, the bars and the colours.
  GroupPage(const GroupPlot& drawn, size_t measure, Paper paper, GroupPlotLayout& laidOut)
      : plot(drawn), what(*drawn.Measures().at(measure)), layout(laidOut), place{TextMeasure{}, laidOut.labels} {
    const PaperSize page = Landscape(paper);
    layout.width = page.width;
    layout.height = page.height;
    textWidth = page.width - 2 * kMargin;
    groups = plot.Groups();
    behaviours = plot.Behaviours().size();
    labelHeight = place.measure.Height(kLabelSize);
    layout.values = plot.ValuesOf(measure);
  }
  TextMeasure& text() { return place.measure; }

  const GroupPlot& plot;
  const GroupMeasure& what;
  GroupPlotLayout& layout;
  LabelPlacer place;
  double textWidth = 0;
  std::vector<const GroupPlot::Group*> groups;
  size_t behaviours = 0;
  double labelHeight = 0;
  double y = kMargin;
  // The value axis: its step and tick texts, each bar's description.
  double step = 1;
  std::vector<std::string> ticks;
  double tickWidth = 0;
  std::vector<std::vector<stats::Description>> described;
  // Under the plot: the behaviours' codes and a key, when their names do not fit.
  bool codesOnly = false;
  std::vector<std::string> keyLines;
};

// The heading: what is drawn, by what, of which sessions.
void PlaceHeading(GroupPage& p) {
  std::string head = p.what.title + " BY " + std::string(GroupKeyName(p.plot.Key()));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
  p.place.Place(p.text().Fit(head, kHeadSize, p.textWidth), kHeadSize, kMargin, p.y, LabelKind::Heading);
  p.y += p.text().Height(kHeadSize) + 4;
  std::string sub = "A BAR AT EACH GROUP'S MEAN, ITS STANDARD ERROR AS A WHISKER, A DOT A SESSION: " +
                    std::to_string(p.plot.Sessions()) + (p.plot.Sessions() == 1 ? " SESSION OF " : " SESSIONS OF ") +
                    p.plot.Source();
  p.place.Place(p.text().Fit(sub, kSubSize, p.textWidth), kSubSize, kMargin, p.y, LabelKind::Heading);
  p.y += p.text().Height(kSubSize) + 10;
}

// The legend: a swatch and the group's name with its n, in rows.
void PlaceLegend(GroupPage& p) {
  double x = kMargin;
  for (size_t g = 0; g < p.groups.size(); ++g) {
    // The name is fitted to half the width before n is added, so that n is shown whole.
    std::string entry = p.text().Fit(p.groups[g]->name, kLabelSize, p.textWidth / 2) +
                        " (n = " + std::to_string(p.groups[g]->sessions) + ")";
    const double width = kSwatch + 4 + p.text().Width(entry, kLabelSize);
    // A new row when the entry would cross the right margin; the test on x keeps the first entry
    // of a row from leaving an empty one above it.
    if (x > kMargin && x + width > p.layout.width - kMargin) {
      x = kMargin;
      p.y += p.labelHeight + 4;
    }
    p.layout.swatches.push_back(Box{x, p.y + (p.labelHeight - kSwatch) / 2, kSwatch, kSwatch});
    p.place.Place(entry, kLabelSize, x + kSwatch + 4, p.y, LabelKind::LegendEntry);
    x += width + 16;
  }
  p.y += p.labelHeight + 12;
}

// The value axis: from 0 (or below, for a value under it) to above the
// largest dot and whisker, in round steps; its title and tick texts.
void ScaleValueAxis(GroupPage& p) {
  // Starting both at 0 keeps 0 on the axis, where the bars stand.
  double lo = 0, hi = 0;
  p.described.assign(p.groups.size(), {});
  for (size_t g = 0; g < p.groups.size(); ++g)
    for (size_t b = 0; b < p.behaviours; ++b) {
      const std::vector<double>& values = p.layout.values[g][b];
      auto d = stats::Describe(values);
      // A group without a description for a behaviour gets an empty one, so that described[g][b]
      // keeps its places; PlaceClusters draws no bar where there is no mean.
      p.described[g].push_back(d ? *d : stats::Description{});
      for (double v : values) lo = std::min(lo, v), hi = std::max(hi, v);
      const stats::Description& s = p.described[g].back();
      if (s.mean && s.sem) lo = std::min(lo, *s.mean - *s.sem), hi = std::max(hi, *s.mean + *s.sem);
    }
  p.step = NiceStep((hi - lo) / 5);
  // Both ends move out to whole steps: with a top of 47 and a step of 10, high is 50 and there are
  // six ticks. The 1e-9 absorbs rounding: 0.1 + 0.2 over 0.1 gives 3.0000000000000004, which ceil
  // alone would make 4. The max below leaves at least one step when the values span nothing.
  p.layout.low = std::floor(lo / p.step + 1e-9) * p.step;
  p.layout.high = std::max(p.layout.low + p.step, std::ceil(hi / p.step - 1e-9) * p.step);

  p.place.Place(p.text().Fit(p.what.axisTitle, kLabelSize, p.textWidth), kLabelSize, kMargin, p.y,
                LabelKind::AxisTitle);
  p.y += p.labelHeight + 6;
  // Rounded, not cut off: a quotient a hair under 5 would lose the last tick.
  const int tickCount = static_cast<int>(std::lround((p.layout.high - p.layout.low) / p.step));
  for (int k = 0; k <= tickCount; ++k) {
    p.ticks.push_back(TickText(p.layout.low + k * p.step, p.step));
    p.tickWidth = std::max(p.tickWidth, p.text().Width(p.ticks.back(), kLabelSize));
  }
}

// The plot's room, under the axis's title down to what goes under it: the
// behaviours' names, or their codes and a key when the names do not fit
// under their clusters; then the ticks at their values.
void PlaceRoom(GroupPage& p) {
  const double plotLeft = kMargin + p.tickWidth + 8;
  const double plotWidth = p.layout.width - kMargin - plotLeft;
  const double cluster = p.behaviours > 0 ? plotWidth / static_cast<double>(p.behaviours) : plotWidth;
  for (const std::string& name : p.plot.Behaviours())
    if (p.text().Width(name, kLabelSize) > cluster - 4) p.codesOnly = true;
  if (p.codesOnly) {
    std::string line;
    for (const std::string& name : p.plot.Behaviours()) {
      std::string shown = p.text().Fit(name, kLabelSize, p.textWidth);
      if (!line.empty() && p.text().Width(line + "   " + shown, kLabelSize) > p.textWidth) {
        p.keyLines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : "   ") + shown;
    }
    if (!line.empty()) p.keyLines.push_back(line);
  }
  // The room PlaceClusters uses below the plot, and to be changed with it: with labels 10 high and
  // two key lines, 4 + 10 + 4 + 10 + 24 + 6 = 58.
  const double below = 4 + p.labelHeight + 4 + p.labelHeight +
                       static_cast<double>(p.keyLines.size()) * (p.labelHeight + 2) + (p.keyLines.empty() ? 0 : 6);
  // Set before the ticks, which ValueY puts at their height in this box. The box is at least 40
  // points high, even where the legend and key leave less.
  p.layout.plot = Box{plotLeft, p.y, plotWidth, std::max(40.0, p.layout.height - kMargin - below - p.y)};
  for (size_t k = 0; k < p.ticks.size(); ++k)
    p.place.Place(p.ticks[k], kLabelSize, plotLeft - 6,
                  p.layout.ValueY(p.layout.low + static_cast<double>(k) * p.step) - p.labelHeight / 2,
                  LabelKind::AxisTick, LabelPlacer::Right);
}

// The clusters: a bar a group, side by side in the middle 80% of the
// behaviour's room; under them the behaviours, the axis's title and the key.
void PlaceClusters(GroupPage& p) {
  const Box& plot = p.layout.plot;
  const double cluster = p.behaviours > 0 ? plot.width / static_cast<double>(p.behaviours) : plot.width;
  // In a cluster 100 wide, 4 groups get 20 each: a bar of 17 with 1.5 free on both sides, the
  // first starting at 10 + 1.5 = 11.5.
  const double barRoom = p.groups.empty() ? 0 : cluster * 0.8 / static_cast<double>(p.groups.size());
  const double zeroY = p.layout.ValueY(std::clamp(0.0, p.layout.low, p.layout.high));
  double labelTop = plot.Bottom() + 4;
  for (size_t b = 0; b < p.behaviours; ++b) {
    const double left = plot.x + static_cast<double>(b) * cluster;
    const std::string name = p.codesOnly ? p.plot.Behaviours()[b].substr(0, 1) : p.plot.Behaviours()[b];
    p.place.Place(name, kLabelSize, left + cluster / 2, labelTop, LabelKind::ClusterLabel, LabelPlacer::Centre);
    for (size_t g = 0; g < p.groups.size(); ++g) {
      const stats::Description& d = p.described[g][b];
      // The group's room stays blank, so the bars after it keep the places they have in other
      // clusters.
      if (!d.mean) continue;
      const double barX = left + cluster * 0.1 + static_cast<double>(g) * barRoom + barRoom * 0.075;
      const double barWidth = barRoom * 0.85;
      const double meanY = p.layout.ValueY(*d.mean);
      // The box runs between the mean and zero, whichever is higher, so a mean below zero hangs
      // down and the height is not negative. Behaviours count from 1 here.
      p.layout.bars.push_back({g, static_cast<int>(b + 1),
                               Box{barX, std::min(meanY, zeroY), barWidth, std::fabs(zeroY - meanY)}, *d.mean, d.sem,
                               d.n});
    }
  }
  labelTop += p.labelHeight + 4;
  p.place.Place("BEHAVIOUR", kLabelSize, plot.x + plot.width / 2, labelTop, LabelKind::AxisTitle, LabelPlacer::Centre);
  labelTop += p.labelHeight + 6;
  for (const std::string& line : p.keyLines) {
    p.place.Place(line, kLabelSize, kMargin, labelTop, LabelKind::Key);
    labelTop += p.labelHeight + 2;
  }
}

}  // namespace

GroupPlotLayout LayOutGroupPlot(const GroupPlot& plot, size_t measure, Paper paper) {
  GroupPlotLayout layout;
  // The order matters: the legend sets where the axis title goes, the ticks' width sets the plot's
  // left edge, and the clusters need the plot's box, the descriptions and the key lines.
  GroupPage page(plot, measure, paper, layout);
  PlaceHeading(page);
  PlaceLegend(page);
  ScaleValueAxis(page);
  PlaceRoom(page);
  PlaceClusters(page);
  return layout;
}

namespace {

// Every session as a dot of ink with a white rim, seen on any colour: the
// ink of all the dots, then all the rims. On an image the dots are drawn a
// thousand to a path, so that the drawing's memory does not grow with the
// sessions. A page (PDF, SVG) keeps everything drawn on it until it ends,
// so a page of more dots than kVectorDots gets each bar's dots as two masks
// of kDotsDpi, as large as the dots' reach, instead: the bars, whiskers,
// axes and texts stay drawn as lines.
constexpr size_t kDotsAPath = 1024;
constexpr size_t kVectorDots = 20000;
constexpr double kDotsDpi = 300;
constexpr double kRim = 0.3;

// `dots` calls its argument for each dot. `draw` must use up the path, as cairo's fill and stroke
// do, or earlier dots would be drawn again. 2500 dots go as 1024, 1024 and 452.
template <typename Dots>
void DotPaths(cairo_t* cr, Dots&& dots, const std::function<void()>& draw) {
  size_t inPath = 0;
  dots([&](const GroupPlotDot& dot) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, dot.x, dot.y, dot.radius, 0, 2 * M_PI);
    if (++inPath == kDotsAPath) {
      draw();
      inPath = 0;
    }
  });
  if (inPath > 0) draw();
}

// One bar's dots through a mask of their reach.
void BarDotMasks(cairo_t* cr, const GroupPlotLayout& layout, const GroupPlotLayout::Bar& bar) {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  ForEachDotOf(layout, bar, [&](const GroupPlotDot& dot) {
    const double reach = dot.radius + kRim;
    left = std::min(left, dot.x - reach), right = std::max(right, dot.x + reach);
    top = std::min(top, dot.y - reach), bottom = std::max(bottom, dot.y + reach);
  });
  // Without a dot the limits are still infinite and there is nothing to size a mask by.
  if (!(left < right && top < bottom)) return;
  const double scale = kDotsDpi / 72;
  auto dots = [&](auto&& each) { ForEachDotOf(layout, bar, each); };
  auto mask = [&](Rgb colour, double alpha, bool rims) {
    // One byte a pixel, just coverage; the colour comes with cairo_mask_surface. A reach of 100
    // points takes ceil(100 * 300 / 72) = 417 pixels.
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8,
                                                     static_cast<int>(std::ceil((right - left) * scale)),
                                                     static_cast<int>(std::ceil((bottom - top) * scale))));
    {
      const Context on(cairo_create(surface.get()));
      cairo_scale(on.get(), scale, scale);
      cairo_translate(on.get(), -left, -top);
      cairo_set_line_width(on.get(), kRim);
      DotPaths(on.get(), dots, [&] { rims ? cairo_stroke(on.get()) : cairo_fill(on.get()); });
    }
    cairo_surface_flush(surface.get());
    cairo_save(cr);
    // Moves to the reach's corner and undoes the scale, so that mask pixels land on the points
    // they were drawn for.
    cairo_translate(cr, left, top);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
    cairo_mask_surface(cr, surface.get(), 0, 0);
    cairo_restore(cr);
  };
  // The alpha falls on the mask as a whole, so overlapping dots of a bar do not darken one
  // another. The rims come second, over the ink.
  mask(kInk, 0.7, false);
  mask(Rgb{1, 1, 1}, 1, true);
}

void DrawDots(cairo_t* cr, const GroupPlotLayout& layout) {
  size_t count = 0;
  for (const auto& group : layout.values)
    for (const auto& values : group) count += values.size();
  if (count > kVectorDots && cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) {
    for (const GroupPlotLayout::Bar& bar : layout.bars) BarDotMasks(cr, layout, bar);
    return;
  }
  auto dots = [&](auto&& each) { ForEachDot(layout, each); };
  cairo_set_line_width(cr, kRim);
  cairo_set_source_rgba(cr, kInk.r, kInk.g, kInk.b, 0.7);
  DotPaths(cr, dots, [&] { cairo_fill(cr); });
  cairo_set_source_rgb(cr, 1, 1, 1);
  DotPaths(cr, dots, [&] { cairo_stroke(cr); });
}

}  // namespace

// Draws from the layout alone; the plot is not looked at. The order decides what lies over what:
// grid, bars, dots, whiskers, axes, swatches, labels. The caller's cairo state comes back at the
// end.
void DrawGroupPlot(cairo_t* cr, const GroupPlot&, const GroupPlotLayout& layout) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Grid lines at the axis's values, under everything.
  cairo_set_line_width(cr, 0.5);
  SetColour(cr, kGrid);
  for (const Label& label : layout.labels)
    if (label.kind == LabelKind::AxisTick) {
      // PlaceRoom centred the label on its value, so the middle of its box is the value's height.
      const double y = label.box.y + label.box.height / 2;
      cairo_move_to(cr, layout.plot.x, y);
      cairo_line_to(cr, layout.plot.Right(), y);
    }
  cairo_stroke(cr);

  // The bars in their group's colour, edged in ink.
  for (const auto& bar : layout.bars) {
    cairo_rectangle(cr, bar.box.x, bar.box.y, bar.box.width, bar.box.height);
    SetColour(cr, GroupColour(bar.group));
    cairo_fill_preserve(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
  }
  DrawDots(cr, layout);
  // The standard errors: a whisker with caps over each bar's mean.
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 0.8);
  for (const auto& bar : layout.bars) {
    if (!bar.sem) continue;
    const double x = bar.box.x + bar.box.width / 2, cap = bar.box.width * 0.15;
    const double top = layout.ValueY(bar.mean + *bar.sem), foot = layout.ValueY(bar.mean - *bar.sem);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, foot);
    cairo_move_to(cr, x - cap, top);
    cairo_line_to(cr, x + cap, top);
    cairo_move_to(cr, x - cap, foot);
    cairo_line_to(cr, x + cap, foot);
  }
  cairo_stroke(cr);

  // The axes, and the legend's swatches.
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, layout.plot.x, layout.plot.y);
  cairo_line_to(cr, layout.plot.x, layout.plot.Bottom());
  // Clamped as in PlaceClusters, so the line runs where the bars stand.
  const double zeroY = layout.ValueY(std::clamp(0.0, layout.low, layout.high));
  cairo_move_to(cr, layout.plot.x, zeroY);
  cairo_line_to(cr, layout.plot.Right(), zeroY);
  cairo_stroke(cr);
  for (size_t g = 0; g < layout.swatches.size(); ++g) {
    const Box& s = layout.swatches[g];
    cairo_rectangle(cr, s.x, s.y, s.width, s.height);
    SetColour(cr, GroupColour(g));
    cairo_fill_preserve(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
  }

  DrawLabels(cr, layout.labels, kInk);
  cairo_restore(cr);
}

void AddGroupPlotPages(PlotPdf& pdf, const GroupPlot& plot, Paper paper) {
  for (size_t m = 0; m < plot.Measures().size(); ++m) {
    const GroupPlotLayout layout = LayOutGroupPlot(plot, m, paper);
    pdf.AddPage(layout.width, layout.height, [&](cairo_t* cr) { DrawGroupPlot(cr, plot, layout); });
  }
}

// An index past the last measure is refused by at() in GroupPage, before the sink gets a byte.
void GroupPlotImage(const GroupPlot& plot, size_t measure, Paper paper, ImageFormat format, const ByteSink& sink,
                    double scale) {
  const GroupPlotLayout layout = LayOutGroupPlot(plot, measure, paper);
  PlotImage(layout.width, layout.height, format, sink, scale,
            [&](cairo_t* cr, ImageFormat) { DrawGroupPlot(cr, plot, layout); });
}

std::string GroupPlotImage(const GroupPlot& plot, size_t measure, Paper paper, ImageFormat format, double scale) {
  std::string bytes;
  GroupPlotImage(
      plot, measure, paper, format, [&bytes](const char* data, size_t size) { bytes.append(data, size); }, scale);
  return bytes;
}

}  // namespace vigilon::render
