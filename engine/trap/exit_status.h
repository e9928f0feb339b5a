#pragma once
// The exit statuses of the program, the menu's and every command's.

namespace vigilon {

constexpr int kExitSucceeded = 0;
constexpr int kExitFailed = 1;         // a file failed or did not fit; an output failed
constexpr int kExitBadUse = 2;         // a bad command line or target
constexpr int kExitKeysRanOut = 3;     // the menu's keys ended before its run (a headless run)
constexpr int kExitInterrupted = 130;  // ended by a signal, as the shell reports SIGINT

}  // namespace vigilon
