#pragma once
// An engine of its own for one data file of a command: the engine's state
// of a run, the host's file system with the command line's names used
// exactly as given, a printer that keeps its bytes in memory, and an error
// trap whose failures are told, not retried (a Failure is thrown), and
// which takes a signal that asks the command to end at its next step. One
// per file, so that files can be read and formatted on several threads at
// once.

#include <string>

#include "engine/data/data_file_reader.h"
#include "engine/data/engine_state.h"
#include "engine/trap/failure_policy.h"
#include "engine/files/memory_outputs.h"
#include "engine/files/printer.h"
#include "engine/files/text_files.h"
#include "host/posix_file_system.h"
#include "host/signals.h"

namespace vigilon::cli {

class FileEngine {
 public:
  FileEngine();
  ~FileEngine();

  EngineState& program() { return program_; }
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
  // Told failures, with the cause named where the trap's code alone would
  // mislead.
  class Told : public FailurePolicy {
   public:
    explicit Told(const EngineState& program) : program_(program) {}
    [[noreturn]] void Meet(TrapForm form, const BasicError& failure) override;

   private:
    const EngineState& program_;
  };

  PosixFileSystem fileSystem_ = PosixFileSystem::ForHostPaths();
  BufferPrinterPort printerPort_;
  Printer printer_{printerPort_};
  TextFiles files_{fileSystem_, printer_};
  SignalWatch signals_;
  // The policy reads the program's record when a failure comes, never before.
  Told told_{program_};
  EngineState program_{files_, told_, signals_};
};

}  // namespace vigilon::cli
