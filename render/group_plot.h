#pragma once
// Group plots: the sessions of many files put into groups by one of their
// fields (condition, subject-menu selection, subject, observer, file or
// date), and for each measure a page lying down with a cluster per
// behaviour: a bar per group at its mean, its standard error as a whisker,
// and every session as a dot beside the others (a jitter that depends only
// on the session's place in its group). A colour per group, from the
// Okabe-Ito palette, which readers with any common colour blindness tell
// apart; the legend gives each group's n. The sessions' values wait in a
// byte store until their page is drawn.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/session_record.h"
#include "engine/files/byte_store.h"
#include "analysis/measures/session_measures.h"
#include "engine/params/study_parameters.h"
#include "render/form_pdf.h"
#include "render/plot_parts.h"

namespace vigilon::render {

enum class GroupKey { Condition, Selection, Subject, Observer, File, Date };
// The keys' names, as --by takes them.
inline constexpr const char* kGroupKeyNames[] = {"condition", "selection", "subject", "observer", "file", "date"};
std::optional<GroupKey> GroupKeyNamed(std::string_view name);
std::string_view GroupKeyName(GroupKey key);

// A measure a group plot can show: its name (as the tables and --measure
// give it), the page's title and the value axis's title with its unit.
struct GroupMeasure {
  std::string name;
  std::string title;
  std::string axisTitle;
};
const std::vector<GroupMeasure>& GroupMeasures();
const GroupMeasure* GroupMeasureNamed(std::string_view name);

// The one place a group plot takes a session's measure: a behaviour's
// value of it (measures/), empty where the session has none.
std::optional<double> SessionMeasure(const GroupMeasure& measure, const measures::BehaviourMeasures& behaviour);

// The behaviours of a study as the plot names them ("1= GROOMING"): files
// are drawn together only when theirs are the same.
std::vector<std::string> BehaviourNames(const StudyParameters& study);

// One session as a group plot takes it.
struct GroupedSession {
  std::string order;                                       // where its group stands among the others
  std::string group;                                       // the group's name in the legend
  std::vector<std::vector<std::optional<double>>> values;  // [measure][behaviour - 1]
};

// What a session of file `file` (the `fileIndex`th of the run; its name as
// DrawnName gives it) is in the groups by `key`. A hidden condition names
// its group by its number alone.
GroupedSession GroupSession(GroupKey key, const std::vector<const GroupMeasure*>& measures,
                            const StudyParameters& study, const SessionRecord& record, const DataFileState& state,
                            bool hideCondition, const std::string& file, size_t fileIndex);

// The most groups a plot draws: beyond them bars are narrower than a
// point and the legend takes the page.
constexpr size_t kMostGroups = 100;

// The sessions of a group plot, in the order they were added: each
// group's name and count in memory, each session's values in a byte store
// (on the disk for a run), read back one measure at a time as its page is
// drawn.
class GroupPlot {
 public:
  struct Group {
    std::string name;
    size_t sessions = 0;
  };
  // A measure's values: [group, in Groups() order][behaviour - 1][a
  // session with a value, in the order the sessions were added].
  using MeasureValues = std::vector<std::vector<std::vector<double>>>;

  // `source` says where the sessions came from (the files' names, as
  // DrawnName gives them). Without a store the values stay in memory.
  GroupPlot(GroupKey key, std::vector<const GroupMeasure*> measures, std::vector<std::string> behaviours,
            std::string source, std::unique_ptr<ByteStore> store = nullptr);
  // Throws BasicError when the store fails.
  void Add(const GroupedSession& session);
  // Every session of `other` (of the same measures and behaviours), after
  // those added so far. Throws BasicError.
  void AddAll(const GroupPlot& other);

  GroupKey Key() const { return key_; }
  const std::vector<const GroupMeasure*>& Measures() const { return measures_; }
  const std::vector<std::string>& Behaviours() const { return behaviours_; }
  const std::string& Source() const { return source_; }
  void SetSource(std::string source) { source_ = std::move(source); }
  // The groups in order of their key (condition and selection by number,
  // dates by the calendar, files as given, the rest by their text).
  std::vector<const Group*> Groups() const;
  size_t Sessions() const { return sessions_; }
  // Throws BasicError when the store fails.
  MeasureValues ValuesOf(size_t measure) const;

 private:
  // A session's row: its group (in the order first met), then a double a
  // measure and behaviour, NaN where it has no value.
  size_t RowWidth() const { return measures_.size() * behaviours_.size(); }
  void AddRow(std::uint32_t group, const double* values);
  template <typename Each>
  void ForEachRow(Each&& each) const;

  GroupKey key_;
  std::vector<const GroupMeasure*> measures_;
  std::vector<std::string> behaviours_;
  std::string source_;
  std::vector<Group> groups_;                     // in the order first met
  std::map<std::string, std::uint32_t> ordered_;  // each group's place in groups_, by its order
  std::unique_ptr<ByteStore> store_;
  size_t sessions_ = 0;
};

// The colour of the group at `index` in the legend: the Okabe-Ito palette,
// from its start again after its eighth colour.
Rgb GroupColour(size_t index);

// Where everything of one measure's page goes, in points of the page.
struct GroupPlotLayout {
  double width = 0, height = 0;
  Box plot;                  // the room of the axes
  double low = 0, high = 1;  // the values at the plot's foot and head
  struct Bar {
    size_t group;   // in Groups() order
    int behaviour;  // from 1
    Box box;        // from 0 (or the foot) to the mean
    double mean;
    std::optional<double> sem;
    size_t n;  // the sessions of the group with a value
  };
  std::vector<Bar> bars;
  // The page's values, a dot each (ForEachDot), [group][behaviour - 1].
  GroupPlot::MeasureValues values;
  std::vector<Box> swatches;  // the legend's colours, by group
  std::vector<Label> labels;  // every text drawn

  double ValueY(double value) const { return plot.Bottom() - (value - low) / (high - low) * plot.height; }
};

// Every session's dot of a page: beside the others over its group's bar
// (a jitter that depends only on its place among the bar's sessions), at
// its value.
struct GroupPlotDot {
  size_t group;
  double x, y, radius;
};
template <typename Each>
void ForEachDot(const GroupPlotLayout& layout, Each&& each);

GroupPlotLayout LayOutGroupPlot(const GroupPlot& plot, size_t measure, Paper paper);
void DrawGroupPlot(cairo_t* cr, const GroupPlot& plot, const GroupPlotLayout& layout);

// A page of each measure, added to `pdf`.
void AddGroupPlotPages(PlotPdf& pdf, const GroupPlot& plot, Paper paper);
// One measure's page as an image; PNG at `scale` pixels to the point.
void GroupPlotImage(const GroupPlot& plot, size_t measure, Paper paper, ImageFormat format, const ByteSink& sink,
                    double scale);
std::string GroupPlotImage(const GroupPlot& plot, size_t measure, Paper paper, ImageFormat format, double scale);

// A dot's offset from its bar's centre, as a share of the bar's width: the
// k-th session of a bar stands at the fractional part of k times the golden
// ratio, spread evenly and the same in every run.
inline double DotJitter(size_t k) {
  const double golden = 0.6180339887498949;
  const double f = static_cast<double>(k) * golden;
  return (f - std::floor(f) - 0.5) * 0.6;
}

// The dots of one bar.
template <typename Each>
void ForEachDotOf(const GroupPlotLayout& layout, const GroupPlotLayout::Bar& bar, Each&& each) {
  const std::vector<double>& values = layout.values[bar.group][static_cast<size_t>(bar.behaviour - 1)];
  const double radius = std::clamp(bar.box.width * 0.08, 1.0, 2.5);
  for (size_t k = 0; k < values.size(); ++k)
    each(GroupPlotDot{bar.group, bar.box.x + bar.box.width / 2 + DotJitter(k) * bar.box.width, layout.ValueY(values[k]),
                      radius});
}

template <typename Each>
void ForEachDot(const GroupPlotLayout& layout, Each&& each) {
  for (const GroupPlotLayout::Bar& bar : layout.bars) ForEachDotOf(layout, bar, each);
}

}  // namespace vigilon::render
