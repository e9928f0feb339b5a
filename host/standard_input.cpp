#include "host/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "engine/error_codes/basic_error.h"
#include "host/descriptor.h"
#include "engine/console/step_watch.h"
#include "host/errno_codes.h"
#include "host/signals.h"
#include "host/spill_file.h"

namespace vigilon {

namespace {

std::unique_ptr<SpillFile>& Copy() {
  static std::unique_ptr<SpillFile> copy;
  return copy;
}

}  // namespace

bool StandardInputIsTerminal() { return IsTerminal(kStandardInput); }

void TakeStandardInput() {
  if (Copy()) return;
  auto copy = std::make_unique<SpillFile>();
  std::vector<char> buffer(1 << 20);
  for (;;) {
    // A signal that asks the run to end ends the copy too, whether it came
    // while a read waited (a writer that sends nothing) or between reads.
    if (InterruptRequested()) throw Interrupted{};
    const ssize_t got = read(kStandardInput, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw BasicError{FileErrorCode(errno), {}, errno};
    if (got == 0) break;
    copy->Append(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  Copy() = std::move(copy);
}

std::string OpenableName(const std::string& name) {
  if (name == kStandardInputName && Copy()) return Copy()->ReopenName();
  return name;
}

}  // namespace vigilon
