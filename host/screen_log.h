#pragma once
// What a person would see, for scripts and tests: the screen's text and
// colours before every wait for the keyboard and once at the end.

#include <cstdio>
#include <string>

#include "engine/console/console.h"

namespace vigilon {

// The screen's 25 rows in UTF-8, trailing blanks removed, each ending in "\n".
std::string ScreenText(const Screen& screen);
// One letter per cell: '.' 7 on 0, 'H' 15 on 0, 'R' 0 on 7, 'F' 31 on 0,
// '?' any other pair; trailing '.' removed.
std::string ScreenColours(const Screen& screen);

class ScreenLog : public ConsoleObserver {
 public:
  // Appends to the file; false when it cannot be opened.
  bool Open(const std::string& path);
  ~ScreenLog() override;

  void BeforeWait(const Screen& screen, WaitKind kind) override;
  // False when a write to the log failed.
  bool Healthy() const { return healthy_; }

 private:
  std::FILE* file_ = nullptr;
  int count_ = 0;
  bool healthy_ = true;
};

}  // namespace vigilon
