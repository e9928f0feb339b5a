#pragma once
// An engine of its own for one data file of a command: the program-wide
// state with no screen to show and no keyboard to ask, the host's file
// system with the command line's names used exactly as given, a printer
// that keeps its bytes in memory, and an error trap whose failures are
// told, not retried (a Failure is thrown). One per file, so that files can
// be read and formatted on several threads at once.

#include <string>

#include "console/memory_outputs.h"
#include "console/printer.h"
#include "console/text_files.h"
#include "data/data_file_reader.h"
#include "data/program_state.h"
#include "host/posix_file_system.h"

namespace vigilon::cli {

class EngineRig {
 public:
  EngineRig();
  ~EngineRig();

  Program& program() { return program_; }
  TextFiles& files() { return files_; }
  ErrorTrap& trap() { return program_.trap; }
  // What the printer was sent (print's job-1 bytes).
  std::string& Printed() { return printerPort_.Bytes(); }

  // Reads the specification file into the program's study.
  void LoadStudy(const std::string& specPath);
  // Opens the data file on its channel and gives a reader over it.
  DataFileReader OpenData(const std::string& dataPath);
  // Closes every file; a failure is told.
  void CloseAll();

 private:
  // The keyboard of a command: never waited on; a signal that asks the
  // command to end is taken at the next guarded step.
  class NoKeys : public KeySource {
   public:
    std::optional<Key> Poll() override { return std::nullopt; }
    void AwaitInput() override;
    void CheckInterrupt() override;
  };

  // Told failures, with the cause named where the trap's code alone would
  // mislead.
  class Told : public FailurePolicy {
   public:
    explicit Told(const Program& program) : program_(program) {}
    [[noreturn]] void Meet(TrapForm form, const BasicError& failure) override;

   private:
    const Program& program_;
  };

  PosixFileSystem fileSystem_ = PosixFileSystem::ForHostPaths();
  BufferPrinterPort printerPort_;
  Printer printer_{printerPort_};
  TextFiles files_{fileSystem_, printer_};
  NoKeys keys_;
  Console console_{keys_};
  Program program_{console_, files_};
  Told told_{program_};
};

}  // namespace vigilon::cli
