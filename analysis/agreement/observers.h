#pragma once
// Two data files of the same tests scored by two observers: the first
// file's sessions are indexed (subject, date and start time, or place in
// the file) and their stored values wait in an unnamed temporary file;
// each session of the second file is paired with one of them and the
// pair's values added to each behaviour's accumulators. Memory holds the
// index (a few texts per session) and one session's values, whatever the
// size of the files.
//
//     ObserverAgreement agreement(PairBy::Time, behaviours);
//     agreement.First(id, record, intervals);      // every session of the first file
//     agreement.FirstEntry(slot);                  // its first sequence section
//     Pairing p = agreement.Second(id, record, intervals);  // every session of the second
//     agreement.SecondEntry(slot);
//     for (auto& [id, intervals] : agreement.UnpairedFirst()) ...
//     AgreementResults results = agreement.Results();

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/agreement/streaming.h"
#include "engine/data/session_record.h"
#include "engine/files/byte_store.h"

namespace vigilon {}

namespace vigilon::agreement {

enum class PairBy { Time, Position };

// A session as the pairing sees it.
struct SessionId {
  long record = 0;  // place in its file, from 1
  std::string subject, date, time;
};

struct Pairing {
  enum class Kind { Paired, Unpaired, IntervalsDiffer } kind = Kind::Unpaired;
  long firstRecord = 0;  // the first file's session it met (not for Unpaired)
  int firstIntervals = 0;
};

// What each behaviour's pairs give.
struct BehaviourAgreement {
  int behaviour = 0;
  // Over the paired sessions' intervals: the seconds (ICC) and whether the
  // behaviour took any time in them (kappa, percent agreement).
  stats::Computed<stats::Icc> icc = stats::Computed<stats::Icc>::NotComputableBecause("");
  stats::Computed<stats::Kappa> occurrence = stats::Computed<stats::Kappa>::NotComputableBecause("");
  // Over the paired sessions' totals.
  stats::Computed<double> pearson = stats::Computed<double>::NotComputableBecause("");
  stats::Computed<stats::BlandAltman> limits = stats::Computed<stats::BlandAltman>::NotComputableBecause("");
};

struct AgreementResults {
  long pairedSessions = 0;
  std::int64_t pairedIntervals = 0;
  std::vector<BehaviourAgreement> behaviours;  // 1..B in order
  // The first sequence sections' aligned entries; entries of each.
  stats::Computed<stats::Kappa> sequence = stats::Computed<stats::Kappa>::NotComputableBecause("");
  long firstEntries = 0, secondEntries = 0;
};

// The seconds a stored value means, as a double: its whole hundredths n as
// n / 100 (the double a reader of the tables gets from "15.69"), else the
// value read.
double SecondsOf(float stored);

class ObserverAgreement {
 public:
  // The first file's values wait in stores that `makeStore` gives.
  ObserverAgreement(PairBy by, int behaviours, const ByteStoreMaker& makeStore);
  ~ObserverAgreement();
  ObserverAgreement(const ObserverAgreement&) = delete;
  ObserverAgreement& operator=(const ObserverAgreement&) = delete;

  // A session of the first file with `intervals` values per behaviour.
  // Throws BasicError when its values cannot wait on the disk.
  void First(const SessionId& session, const SessionRecord& record, int intervals);
  // An entry of the first file's first sequence section: its behaviour slot,
  // or nothing for an entry cut off before its behaviour.
  void FirstEntry(std::optional<int> slot);

  // A session of the second file: paired with the first file's session of
  // the same key not yet paired (the earliest), its values added when the
  // interval counts agree.
  Pairing Second(const SessionId& session, const SessionRecord& record, int intervals);
  void SecondEntry(std::optional<int> slot);

  // The first file's sessions that no session of the second met, in order,
  // with their interval counts.
  std::vector<std::pair<SessionId, int>> UnpairedFirst() const;

  AgreementResults Results() const;

 private:
  // A session of the first file, in 40 bytes: its key and name wait on the
  // disk as its values do.
  struct Indexed {
    long record = 0;
    std::uint64_t offset = 0;     // of its values in the spill
    std::uint64_t keyOffset = 0;  // of its key, then its subject, date and time, in the keys' spill
    std::uint32_t nextOfKey = 0;  // the next session of the same key's hash, + 1 (0: none)
    std::int32_t intervals = 0;
    std::uint16_t keyLength = 0;  // of the key and name stored
    bool paired = false;
  };
  std::string KeyOf(const SessionId& session) const;
  // The first file's session's key and name, read back.
  std::string StoredKey(const Indexed& session) const;
  SessionId StoredId(const Indexed& session) const;
  // `count` stored values from the spill at `offset` into values_.
  void ReadBack(std::uint64_t offset, size_t count);

  PairBy by_;
  int behaviours_;
  std::unique_ptr<ByteStore> values_spill_;
  std::unique_ptr<ByteStore> entries_spill_;
  std::unique_ptr<ByteStore> keys_spill_;
  std::vector<Indexed> sessions_;
  // For each key's hash, the first session of it not yet paired and the
  // last one, + 1; sessions of one hash are chained in file order.
  struct Chain {
    std::uint32_t first = 0, last = 0;
  };
  std::unordered_map<std::uint64_t, Chain> byKey_;
  std::vector<float> values_;  // one session's stored values
  std::string entryBuffer_;    // entries read back ahead
  std::uint64_t entryBufferAt_ = 0;
  long firstEntries_ = 0, secondEntries_ = 0;

  long paired_ = 0;
  std::vector<PairedMoments> intervals_, totals_;  // [b − 1]
  std::vector<LabelPairs> occurrence_;
  LabelPairs sequence_;
};

}  // namespace vigilon::agreement
