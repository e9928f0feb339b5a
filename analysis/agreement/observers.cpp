/*
 * Pairs the sessions of two files and feeds the paired values to the accumulators. First writes a
 * session's values and key to spill stores and keeps a small index entry; Second finds the match
 * through the key's hash, reads the values back and adds both sides. Sequence entries are matched
 * by position instead. The first file must be given whole before the second, since Second and
 * SecondEntry can match only what is already stored, and Results comes last.
 */
#include "analysis/agreement/observers.h"

#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/numbers/hundredths.h"

namespace vigilon::agreement {

namespace {

// A sequence entry in the spill: its slot, or this for one without a behaviour.
constexpr unsigned char kNoBehaviour = 255;
// Entries take one byte, so a chunk covers up to 65536 of them.
constexpr size_t kEntryChunk = 64 << 10;

double DoubleOf(const ExactValue& value) {
  // 1569 hundredths become 1569 / 100.0, the double nearest to 15.69, where widening the float
  // would carry its rounding error along.
  if (const std::optional<std::int64_t> n = value.Hundredths()) return static_cast<double>(*n) / 100.0;
  return std::strtod(value.Decimal().Text().c_str(), nullptr);
}

// A session's stored values, behaviour by behaviour: the floats as read,
// from which the seconds and the exact totals follow again.
void StoredValues(const SessionRecord& record, int behaviours, int intervals, std::vector<float>& out) {
  out.clear();
  // Index 0 is skipped for behaviours and for intervals. The result is packed without gaps, so
  // behaviour b starts at (b - 1) * intervals, which Second relies on.
  for (int b = 1; b <= behaviours; ++b)
    out.insert(out.end(), record.intervalSeconds[b].begin() + 1, record.intervalSeconds[b].begin() + 1 + intervals);
}

}  // namespace

double SecondsOf(float stored) { return DoubleOf(ExactValue::Of(stored)); }

// The stores are separate so that an entry's number is also its byte offset in the entries' store,
// while the index keeps offsets into the other two.
ObserverAgreement::ObserverAgreement(PairBy by, int behaviours, const ByteStoreMaker& makeStore)
    : by_(by),
      behaviours_(behaviours),
      values_spill_(makeStore()),
      entries_spill_(makeStore()),
      keys_spill_(makeStore()),
      intervals_(static_cast<size_t>(behaviours)),
      totals_(static_cast<size_t>(behaviours)),
      occurrence_(static_cast<size_t>(behaviours)) {}

ObserverAgreement::~ObserverAgreement() = default;

// The separator keeps fields apart: without it, subject "ab" with date "c" would give the same key
// as "a" with "bc".
std::string ObserverAgreement::KeyOf(const SessionId& session) const {
  if (by_ == PairBy::Position) return std::to_string(session.record);
  // NUL never stands in a field read from a text file's line.
  return session.subject + '\0' + session.date + '\0' + session.time;
}

namespace {

std::uint64_t HashOf(std::string_view key) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

void ObserverAgreement::First(const SessionId& session, const SessionRecord& record, int intervals) {
  const std::string key = KeyOf(session);
  // The key, then the name's fields, each after its length (a byte: the
  // fields of a header are short).
  std::string stored;
  for (const std::string* field : {&key, &session.subject, &session.date, &session.time}) {
    // The field "M1" is stored as the byte 2 and then M and 1. Four fields of at most 256 bytes
    // make 1024, which fits keyLength.
    stored += static_cast<char>(std::min<size_t>(field->size(), 255));
    stored.append(*field, 0, std::min<size_t>(field->size(), 255));
  }
  Indexed indexed;
  indexed.record = session.record;
  // Both offsets must be taken before the appends below, while the sizes still mark where the new
  // data will start.
  indexed.offset = values_spill_->Size();
  indexed.keyOffset = keys_spill_->Size();
  indexed.keyLength = static_cast<std::uint16_t>(stored.size());
  indexed.intervals = intervals;
  keys_spill_->Append(stored);
  StoredValues(record, behaviours_, intervals, values_);
  values_spill_->Append(
      std::string_view(reinterpret_cast<const char*>(values_.data()), values_.size() * sizeof(float)));
  const auto index = static_cast<std::uint32_t>(sessions_.size());
  sessions_.push_back(indexed);
  // Links are index + 1, as 0 means none. If sessions 0 and 2 share a hash, the chain has first =
  // 1 and last = 3, and session 0 links to 3. Adding at the tail keeps file order.
  Chain& chain = byKey_[HashOf(key)];
  if (chain.last != 0) sessions_[chain.last - 1].nextOfKey = index + 1;
  if (chain.first == 0) chain.first = index + 1;
  chain.last = index + 1;
}

std::string ObserverAgreement::StoredKey(const Indexed& session) const {
  std::string stored(session.keyLength, '\0');
  size_t got = 0;
  // A read may give fewer bytes than asked for, so it is repeated; a read of 0 bytes means the
  // store ended, which would leave the key incomplete.
  while (got < stored.size()) {
    const size_t read = keys_spill_->ReadAt(session.keyOffset + got, stored.data() + got, stored.size() - got);
    if (read == 0) throw BasicError{57, "the keys kept on the disk end early"};
    got += read;
  }
  return stored;
}

SessionId ObserverAgreement::StoredId(const Indexed& session) const {
  const std::string stored = StoredKey(session);
  std::string fields[4];
  size_t at = 0;
  for (std::string& field : fields) {
    // Read as unsigned, or a length above 127 could turn negative.
    const size_t length = static_cast<unsigned char>(stored[at]);
    field = stored.substr(at + 1, length);
    at += 1 + length;
  }
  // Field 0 is the pairing key, needed for matching alone; the name follows in 1 to 3.
  return SessionId{session.record, fields[1], fields[2], fields[3]};
}

// A slot must be below 255 to be told from the mark for no behaviour. Such entries are stored as
// well, so that later ones keep their position.
void ObserverAgreement::FirstEntry(std::optional<int> slot) {
  const char byte = static_cast<char>(slot ? static_cast<unsigned char>(*slot) : kNoBehaviour);
  entries_spill_->Append(std::string_view(&byte, 1));
  ++firstEntries_;
}

void ObserverAgreement::ReadBack(std::uint64_t offset, size_t count) {
  values_.resize(count);
  char* to = reinterpret_cast<char*>(values_.data());
  size_t wanted = count * sizeof(float);
  while (wanted > 0) {
    // The offset is in bytes while count is in floats.
    const size_t got = values_spill_->ReadAt(offset, to, wanted);
    if (got == 0) throw BasicError{57, "the values kept on the disk end early"};
    to += got;
    offset += got;
    wanted -= got;
  }
}

Pairing ObserverAgreement::Second(const SessionId& session, const SessionRecord& record, int intervals) {
  const std::string key = KeyOf(session);
  const auto found = byKey_.find(HashOf(key));
  if (found == byKey_.end()) return {};
  // The earliest session of this key not yet paired: of the hash's chain,
  // the first whose stored key is this one (another key of the same hash
  // is passed over).
  std::uint32_t* link = &found->second.first;
  while (*link != 0) {
    Indexed& candidate = sessions_[*link - 1];
    const std::string stored = StoredKey(candidate);
    // The length is compared first, so that key "1" does not match a stored "12". The text
    // comparison starts at 1 to pass over the length byte.
    if (stored.size() > 0 && static_cast<unsigned char>(stored[0]) == std::min<size_t>(key.size(), 255) &&
        stored.compare(1, key.size(), key) == 0)
      break;
    link = &candidate.nextOfKey;
  }
  if (*link == 0) return {};
  Indexed& first = sessions_[*link - 1];
  *link = first.nextOfKey;  // out of the chain: paired
  // Set before the interval counts are compared: a session met with another count is used up and
  // not listed by UnpairedFirst, yet it adds no values and is not counted in paired_.
  first.paired = true;
  if (first.intervals != intervals) return {Pairing::Kind::IntervalsDiffer, first.record, first.intervals};
  const auto b = static_cast<size_t>(behaviours_);
  const auto n = static_cast<size_t>(intervals);
  ReadBack(first.offset, b * n);
  ++paired_;
  for (size_t k = 0; k < b; ++k) {
    const std::vector<float>& seconds = record.intervalSeconds[k + 1];
    const float* stored = values_.data() + k * n;
    for (size_t i = 0; i < n; ++i) {
      const double a = SecondsOf(stored[i]);
      // The record counts intervals from 1, the stored copy from 0.
      const double s = SecondsOf(seconds[i + 1]);
      intervals_[k].Add(a, s);
      // Here the length of time does not matter: 0.01 seconds against 30 is full agreement on
      // occurrence, while the seconds added above do differ.
      occurrence_[k].Add(a > 0, s > 0);
    }
    // Both sums cover the same n values, 0 to n - 1 of the stored copy and 1 to n of the record.
    totals_[k].Add(DoubleOf(ExactSumOf(std::span<const float>(stored, n), 0, n - 1)),
                   DoubleOf(ExactSumOf(seconds, 1, n)));
  }
  return {Pairing::Kind::Paired, first.record, first.intervals};
}

void ObserverAgreement::SecondEntry(std::optional<int> slot) {
  const auto at = static_cast<std::uint64_t>(secondEntries_++);
  if (at >= static_cast<std::uint64_t>(firstEntries_)) return;  // lengths differ: told by Results
  // Positions rise by one per call, so the store is read just when the buffer runs out: after a
  // full first chunk, entry 65536 is the next to cause a read.
  if (at < entryBufferAt_ || at >= entryBufferAt_ + entryBuffer_.size()) {
    entryBuffer_.resize(kEntryChunk);
    // The second resize cuts the buffer to the bytes really read, so the range check above never
    // takes in stale ones.
    entryBuffer_.resize(entries_spill_->ReadAt(at, entryBuffer_.data(), kEntryChunk));
    entryBufferAt_ = at;
    if (entryBuffer_.empty()) return;
  }
  const auto first = static_cast<unsigned char>(entryBuffer_[at - entryBufferAt_]);
  // An entry without a behaviour on either side gives no pair, but its position has been used, so
  // the later entries stay aligned.
  if (slot && first != kNoBehaviour) sequence_.Add(first, *slot);
}

std::vector<std::pair<SessionId, int>> ObserverAgreement::UnpairedFirst() const {
  std::vector<std::pair<SessionId, int>> out;
  // The names are read back from the disk here, one session at a time.
  for (const Indexed& session : sessions_)
    if (!session.paired) out.emplace_back(StoredId(session), session.intervals);
  return out;
}

AgreementResults ObserverAgreement::Results() const {
  AgreementResults out;
  out.pairedSessions = paired_;
  // A paired session adds the same number of intervals to each behaviour, so the first one's count
  // holds for all.
  out.pairedIntervals = static_cast<std::int64_t>(intervals_.empty() ? 0 : intervals_.front().Count());
  for (int b = 1; b <= behaviours_; ++b) {
    const auto k = static_cast<size_t>(b - 1);
    BehaviourAgreement behaviour;
    behaviour.behaviour = b;
    behaviour.icc = intervals_[k].Icc();
    behaviour.occurrence = occurrence_[k].Kappa();
    behaviour.pearson = totals_[k].Pearson();
    behaviour.limits = totals_[k].Limits();
    out.behaviours.push_back(std::move(behaviour));
  }
  out.firstEntries = firstEntries_;
  out.secondEntries = secondEntries_;
  // Equal counts in this branch can only mean that both are 0.
  if (firstEntries_ == 0 || secondEntries_ == 0) {
    out.sequence = stats::Computed<stats::Kappa>::NotComputableBecause(
        firstEntries_ == secondEntries_ ? "neither file has a behaviour sequence section"
        : firstEntries_ == 0            ? "the first file has no behaviour sequence section"
                                        : "the second file has no behaviour sequence section");
  } else if (firstEntries_ != secondEntries_) {
    out.sequence = stats::Computed<stats::Kappa>::NotComputableBecause(
        "the first sequence sections differ in length (" + std::to_string(firstEntries_) + " and " +
        std::to_string(secondEntries_) + " entries)");
  } else {
    // Used just for equal lengths; with unequal ones the pairs already added are passed over,
    // since one missing entry would shift all that follow.
    out.sequence = sequence_.Kappa();
  }
  return out;
}

}  // namespace vigilon::agreement
