#pragma once
// A statistic's result: its value, or the reason the data do not allow it.
// A caller looks before it takes the value, so a degenerate sample is told
// as such and never passed on as NaN.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vigilon::stats {

// Thrown by Computed::Value() on a result that was not computable: a
// caller's mistake, not a property of the data.
struct NotComputable : std::logic_error {
  using std::logic_error::logic_error;
};

template <class T>
class Computed {
 public:
  static Computed Of(T value) {
    Computed result;
    result.value_.emplace(std::move(value));
    return result;
  }
  // `reason` says what in the data prevents the statistic, e.g. "all values are equal".
  static Computed NotComputableBecause(std::string reason) {
    Computed result;
    result.reason_ = std::move(reason);
    return result;
  }

  bool IsComputable() const { return value_.has_value(); }
  explicit operator bool() const { return IsComputable(); }
  const T& Value() const {
    if (!value_) throw NotComputable("not computable: " + reason_);
    return *value_;
  }
  const T* operator->() const { return &Value(); }
  const T& operator*() const { return Value(); }
  // Empty when computable.
  const std::string& Reason() const { return reason_; }

 private:
  Computed() = default;
  std::optional<T> value_;
  std::string reason_;
};

}  // namespace vigilon::stats
