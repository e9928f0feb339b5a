/*
 * Lets the file whose turn it is stream into the shared output while later ones hold their bytes,
 * then settles each file when it is delivered. WhileWaiting notes the output's length as a file's
 * turn starts; Deliver either drains what is left or cuts the output back to that length. One
 * start is remembered at a time, so files must be taken in index order.
 */
#include "commands/runner/ordered_output.h"

namespace vigilon::cli {

OrderedOutput::OrderedOutput(size_t count, Output* output) : output_(output) {
  files_.reserve(count);
  for (size_t i = 0; i < count; ++i) files_.push_back(std::make_unique<FileBytes>());
}

void OrderedOutput::WhileWaiting(size_t index) {
  if (!output_ || !output_->CanCutBack() || through_ == index) return;
  through_ = index;
  // Read before WriteThrough, which at once writes the bytes already waiting; read later, a cut
  // would leave those in the output.
  startedAt_ = output_->BytesWritten();
  files_[index]->WriteThrough([this](std::string_view bytes) { output_->Write(bytes); });
}

void OrderedOutput::Deliver(size_t index, const FileOutcome& outcome) {
  // Taken out of the list, so the file's memory and spill file go when this call ends; Of(index)
  // must not be used after it.
  std::unique_ptr<FileBytes> file = std::move(files_[index]);
  if (std::optional<Failure> broken = file->OutputFailure()) throw *broken;
  if (through_ == index && outcome.failure) {
    // What was written through goes out again with a file that failed.
    output_->CutBack(startedAt_);
    return;
  }
  if (!outcome.failure && output_) file->Drain([this](std::string_view bytes) { output_->Write(bytes); });
}

void OrderedOutput::DeliverTo(size_t index, const FileOutcome& outcome, const FileBytes::Writer& writer) {
  std::unique_ptr<FileBytes> file = std::move(files_[index]);
  if (!outcome.failure) file->Drain(writer);
}

}  // namespace vigilon::cli
