#pragma once
// Values set once at start-up and never changed.

namespace vigilon {

constexpr int DialogueColumn = 20;
constexpr int LongQuestionColumn = DialogueColumn - 8;
constexpr int BehaviourLabelColumn = DialogueColumn - 5;
constexpr int MaxConditions = 8;
constexpr int KeyColumn = 52;
constexpr int PageLinesUsed = 63;
constexpr int MergeBufferLines = 2000;
// The merge list's upper bound is the dialogue column: 20 files at most.
constexpr int MaxMergeFiles = DialogueColumn;

}  // namespace vigilon
