/*
 * Opens data files and reads merge sources through the engine's trap.
 */
#include "engine/data/engine_state.h"

namespace vigilon {

DataFileReader OpenDataFile(EngineState& state, const std::string& path) {
  state.trap.Arm(TrapForm::RetryOrQuit);
  state.trap.Run([&] { state.files.OpenForReading(path, Channel::DataFile); });
  // The reader returned refers to this state and to the engine, which must outlive it.
  state.dataFile = DataFileState{};
  return DataFileReader(state.files, state.trap, state.study, state.record, state.dataFile);
}

void ReadWholeMergeSource(EngineState& state, HeldBytes& source) {
  state.trap.Run([&] { state.files.ReadRemainingBytes(Channel::MergeSource, source); });
}

}  // namespace vigilon
