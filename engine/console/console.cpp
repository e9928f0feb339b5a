/*
 * Turns the key source into blocking and non-blocking reads and tells the observers before each
 * wait. The blocking reads share one loop, which checks for an interrupt before it takes a key.
 */
#include "engine/console/console.h"

namespace vigilon {

void Console::Notify(WaitKind kind) {
  for (ConsoleObserver* observer : observers_) observer->BeforeWait(screen_, kind);
}

Key Console::NextKey() {
  for (;;) {
    keys_.CheckInterrupt();
    if (auto key = keys_.Poll()) return *key;
    for (ConsoleObserver* observer : observers_) observer->WhileWaiting(screen_);
    keys_.AwaitInput();
  }
}

Key Console::WaitKey() {
  Notify(WaitKind::Key);
  return NextKey();
}

std::string Console::PollKey() {
  keys_.CheckInterrupt();
  auto key = keys_.Poll();
  return key ? key->PollText() : std::string();
}

Key Console::PollUntil(const std::function<bool(const Key&)>& accepted) {
  // Observers are told once for the whole poll, not again for each key refused.
  Notify(WaitKind::Poll);
  for (;;) {
    Key key = NextKey();
    if (accepted(key)) return key;
  }
}

void Console::BeforeStep() {
  keys_.CheckInterrupt();
  for (ConsoleObserver* observer : observers_) observer->DuringWork(screen_);
}

void Console::Finish() { Notify(WaitKind::End); }

}  // namespace vigilon
