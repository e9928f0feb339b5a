#pragma once
// The console: the screen, the keyboard and the three ways of reading it
// (line entry, key wait, key poll).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/console/keys.h"
#include "engine/console/screen.h"
#include "engine/console/step_watch.h"
#include "engine/numbers/numbers.h"

namespace vigilon {

// The key script of a headless run ended while the program waited.
struct KeysExhausted {};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A key if one is waiting; never blocks.
  virtual std::optional<Key> Poll() = 0;
  // Blocks until input may be there. Throws KeysExhausted or Interrupted.
  virtual void AwaitInput() = 0;
  // Throws Interrupted when a signal asked the program to end.
  virtual void CheckInterrupt() {}
};

enum class WaitKind { Line, Key, Poll, End };

// Sees the screen whenever the program is about to wait for the keyboard,
// and now and then during long work.
class ConsoleObserver {
 public:
  virtual ~ConsoleObserver() = default;
  virtual void BeforeWait(const Screen& screen, WaitKind kind) = 0;
  virtual void DuringWork(const Screen&) {}
  // Inside a wait, before blocking again (typed text has been echoed).
  virtual void WhileWaiting(const Screen&) {}
};

// The console is the watch of the menu's guarded steps.
class Console : public StepWatch {
 public:
  explicit Console(KeySource& keys) : keys_(keys) {}

  void AddObserver(ConsoleObserver& observer) { observers_.push_back(&observer); }

  Screen& Out() { return screen_; }
  const Screen& View() const { return screen_; }
  void ClearScreen() { screen_.Clear(); }
  void SetColour(Colours colours) { screen_.SetColour(colours); }

  // Line entry: the "? " prompt, the typed answer and its rules.
  std::string ReadTextLine();
  Whole ReadWholeLine();
  float ReadRealLine();

  // One key, waiting for it, without echo.
  Key WaitKey();
  // The key poll: "" when no key is waiting, else one or two characters.
  std::string PollKey();
  // Polls until a key that `accepted` takes arrives; others are discarded.
  Key PollUntil(const std::function<bool(const Key&)>& accepted);

  // Lets observers show progress and signals end the program during long
  // work: before every guarded step.
  void BeforeStep() override;
  // The program ends: observers see the final screen.
  void Finish();

 private:
  std::string EditLine();
  void Notify(WaitKind kind);
  Key NextKey();

  Screen screen_;
  KeySource& keys_;
  std::vector<ConsoleObserver*> observers_;
};

// The answer rules of line entry, apart from the typing.
bool ParseTextAnswer(const std::string& line, std::string& answer);

}  // namespace vigilon
