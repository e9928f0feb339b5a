#include "commands/file_engine.h"

#include "engine/params/spec_file.h"

namespace vigilon::cli {

void FileEngine::Told::Meet(TrapForm form, const BasicError& failure) {
  Failure told;
  told.form = form;
  told.error = failure;
  // The one division of reading a file is the first header's test length
  // by its accumulation interval: what is wrong is the file's interval.
  if (failure.code == ErrorCode::DivisionByZero && program_.dataFile.recordsRead == 0 &&
      program_.record.accumulationIntervalSeconds == 0)
    told.reason = "the accumulation interval is 0 seconds, so the test cannot be cut into intervals";
  throw told;
}

FileEngine::FileEngine() { program_.study.stopForPrompting = false; }

FileEngine::~FileEngine() {
  try {
    files_.CloseAllFiles();
  } catch (const BasicError&) {
    // Every channel is closed all the same.
  }
}

void FileEngine::LoadStudy(const std::string& specPath) {
  try {
    LoadSpecificationFile(specPath, program_.study, files_, program_.trap);
  } catch (Failure& failure) {
    failure.reason = "specification file " + specPath + ": " + FailureReason(failure);
    throw;
  }
}

DataFileReader FileEngine::OpenData(const std::string& dataPath) { return OpenDataFile(program_, dataPath); }

void FileEngine::CloseAll() {
  program_.trap.Arm(TrapForm::RetryOrQuit);
  program_.trap.Run([&] { files_.CloseAllFiles(); });
}

}  // namespace vigilon::cli
