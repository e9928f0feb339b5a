/*
 * Exercises the layer between the PC-style program and a POSIX host, using real files, pipes and
 * shell commands inside temporary folders. Typed names go through DriveMap to a host path, and
 * PosixFileSystem opens files through the same map, turning host failures into the program's error
 * codes. Option tests enter by RunCommandLine with a made-up argument list and environment, and a
 * callback takes the place of the interactive program. Terminal input runs the other way, from raw
 * bytes through KeyDecoder to keys, and both names and keys rest on the PC character set checked
 * at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <fstream>

#include "commands/command_line.h"
#include "engine/console/key_decoder.h"
#include "host/host_names.h"
#include "host/options.h"
#include "host/posix_file_system.h"
#include "host/posix_printer_port.h"
#include "host/printer_command.h"
#include "host/terminal_display.h"
#include "tests/test_support.h"
#include "engine/text/charset.h"

namespace vigilon {
namespace {

using testing::ErrorOf;
using testing::TempDir;

// A name is resolved part by part: the drive letter gives the root folder, backslashes separate
// the parts, and each part is matched against what is on disk without regard to case. The result
// carries the spelling on disk, so SPECS\SPEC.DOC ends as Specs/spec.doc.
TEST(DriveMap, DrivesPathsAndCaseInsensitiveLookup) {
  TempDir dir;
  mkdir((dir.path + "/Specs").c_str(), 0755);
  dir.Write("Specs/spec.doc", "x");
  DriveMap drives;
  drives.Map('b', dir.path);
  EXPECT_EQ(drives.Resolve("B:SPECS\\SPEC.DOC"), dir.path + "/Specs/spec.doc");
  EXPECT_EQ(drives.Resolve("b:\\Specs\\spec.doc"), dir.path + "/Specs/spec.doc");
  // The folder is found and takes its spelling from the disk; the last part is not found and stays
  // as typed, which is the name a new file would get.
  EXPECT_EQ(drives.Resolve("B:SPECS\\NEW.TXT"), dir.path + "/Specs/NEW.TXT");
  EXPECT_EQ(drives.Resolve("RATS.DAT"), "RATS.DAT");
  // A host path without a drive letter is searched in the same way.
  EXPECT_EQ(drives.Resolve(dir.path + "/SPECS/SPEC.DOC"), dir.path + "/Specs/spec.doc");
  // Drive A was never mapped. That is an error and not a fallback to the current directory.
  EXPECT_EQ(ErrorOf([&] { drives.Resolve("A:SPEC.DOC"); }), ErrorCode::DiskNotReady);
}

// Typed names are PC-set bytes (\x81 is u with diaeresis, \x9a its capital);
// the host spells them in UTF-8 and is searched in the PC set.
TEST(DriveMap, NamesInUtf8BothWays) {
  TempDir dir;
  dir.Write("m\u00fcller.dat", "x");
  dir.Write("\u00c9T\u00c9.DAT", "x");
  dir.Write("bad\xff.dat", "x");  // not UTF-8: never the name of a typed one
  DriveMap drives;
  drives.Map('B', dir.path);
  EXPECT_EQ(drives.Resolve("B:m\x81ller.dat"), dir.path + "/m\u00fcller.dat");
  // Case is folded in the PC set, where 0x9A and 0x81 are a pair, so a capital typed here finds
  // the small letter on disk. Folding only A to Z would miss it.
  EXPECT_EQ(drives.Resolve("B:M\x9aLLER.DAT"), dir.path + "/m\u00fcller.dat");
  EXPECT_EQ(drives.Resolve("B:\x82t\x82.dat"), dir.path + "/\u00c9T\u00c9.DAT");
  EXPECT_EQ(drives.Resolve("B:report-m\x81ller.prn"), dir.path + "/report-m\u00fcller.prn");
  // 0x98 is y with diaeresis, U+00FF. The file on disk holds the bare byte 0xFF, which would be
  // that letter in Latin-1 but is not valid UTF-8, so it must not match. The typed name is kept,
  // spelled in UTF-8.
  EXPECT_EQ(drives.Resolve("B:BAD\x98.DAT"), dir.path + "/BAD\u00ff.DAT");
  EXPECT_EQ(PcNameToHost("\xe1\xb0"), "\u00df\u2591");
  EXPECT_EQ(HostNameToPc("\u00df\u2591"), "\xe1\xb0");
  EXPECT_EQ(HostNameToPc("\u20ac.DAT"), std::nullopt);  // the PC set has no euro sign
  // A lead byte with nothing after it is an incomplete sequence, and the whole name is refused.
  EXPECT_EQ(HostNameToPc("\xc3"), std::nullopt);
  EXPECT_TRUE(SameNameIgnoringCase("\x87\x81", "\x80\x9a"));
  // Ignoring case does not mean ignoring accents.
  EXPECT_FALSE(SameNameIgnoringCase("\x81", "u"));
}

TEST(PosixFileSystem, HostFailuresBecomeTheSystemsCodes) {
  TempDir dir;
  DriveMap drives;
  drives.Map('B', dir.path);
  PosixFileSystem fs(drives);
  mkdir((dir.path + "/sub").c_str(), 0755);
  // The code depends on which part is missing: the last one gives FileNotFound, a folder on the
  // way gives PathNotFound.
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading("B:MISSING.DAT"); }), ErrorCode::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading("B:NODIR\\X.DAT"); }), ErrorCode::PathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading("B:SUB"); }), ErrorCode::PathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading(""); }), ErrorCode::BadFileName);
  // 300 letters are more than the 255 bytes common file systems allow for one name, so this fails
  // even in a mode that would create the file.
  EXPECT_EQ(ErrorOf([&] { fs.OpenForAppending("B:" + std::string(300, 'N')); }), ErrorCode::BadFileName);
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading("/dev/null"); }), ErrorCode::PathFileAccessError);
  std::string fifo = dir.path + "/fifo";
  mkfifo(fifo.c_str(), 0644);
  // A plain blocking open of a fifo waits for a writer, and none ever comes here. The refusal must
  // come without that wait, or the test hangs.
  EXPECT_EQ(ErrorOf([&] { fs.OpenForReading(fifo); }), ErrorCode::PathFileAccessError);

  FileHandle out = fs.OpenForAppending("B:new.txt");
  // The other spelling resolves to the same file, so the lock is met although the typed names
  // differ.
  EXPECT_EQ(ErrorOf([&] { fs.OpenForAppending("B:NEW.TXT"); }), ErrorCode::PermissionDenied);  // locked
  EXPECT_EQ(fs.Write(out, "AB", 2), 2u);
  fs.Close(out);
  EXPECT_EQ(dir.Read("new.txt"), "AB");
}

TEST(PrinterPort, FileTargetAndCommandTarget) {
  TempDir dir;
  PosixPrinterPort file(dir.path + "/LPT1.TXT");
  // The name is reported only once there is output: it is empty before the first write and set
  // after it.
  EXPECT_EQ(file.OutputFile(), "");
  file.Write("HELLO\r\n", 7);
  file.Release();
  EXPECT_EQ(dir.Read("LPT1.TXT"), "HELLO\r\n");
  EXPECT_EQ(file.OutputFile(), dir.path + "/LPT1.TXT");

  // Making the port touches nothing that can fail; the missing folder shows up at the first write.
  PosixPrinterPort missing(dir.path + "/nodir/lpt");
  EXPECT_EQ(ErrorOf([&] { missing.Write("X", 1); }), ErrorCode::DeviceUnavailable);

  // A leading bar makes the rest of the target a shell command that gets the job on its standard
  // input.
  PosixPrinterPort command("|cat > '" + dir.path + "/piped'");
  command.Write("PIPED\r\n", 7);
  // The file is read right after this, so Release has to wait until the command has ended.
  command.Release();
  EXPECT_EQ(dir.Read("piped"), "PIPED\r\n");
  EXPECT_EQ(command.OutputFile(), "");

  PosixPrinterPort failing("|exit 3");
  EXPECT_NE(ErrorOf([&] {
              // The command may be gone before the first byte or after several, so the failure can
              // show up at a write or only at Release, through the exit status. Both are inside
              // the action, and either one counts.
              for (int i = 0; i < 1000; ++i) failing.Write("X", 1);
              failing.Release();
            }),
            0);
}

// The options the command line gives the interactive program; `error` is
// what it said on standard error, `status` its exit status when it did not
// start the interactive program (-1 when it did).
Options Parse(std::vector<std::string> args, std::vector<std::string> env, std::string& error, int* status = nullptr) {
  // The pointers lead into the strings of args and env. Both are taken by value, so the buffers
  // are writable and live until the call returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The closing null is required by the argv convention but is not part of the count, which comes
  // from args.
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Options parsed;
  ::testing::internal::CaptureStderr();
  // The callback keeps a copy of the options and returns -1, which comes back as the exit status.
  // When it is not called, the result stays a default Options.
  int exit = cli::RunCommandLine(static_cast<int>(args.size()), argv.data(), envp.data(), [&](const Options& options) {
    parsed = options;
    return -1;
  });
  error = ::testing::internal::GetCapturedStderr();
  if (status) *status = exit;
  return parsed;
}

TEST(PrintCommand, ARunCountsOnlyWhenTheCommandTookTheWholeJobAndExited0) {
  struct Case {
    std::string command;
    std::string job;
    bool printed;
    std::string outcome, errors;
  };
  // 1 << 20 is 1048576 bytes. A small job would fit into the pipe and could be written in full
  // even to a command that never reads it, so the "without reading the whole job" rows need this
  // size.
  const std::string big(1 << 20, 'x');  // more than a pipe holds
  const Case cases[] = {
      {"cat > /dev/null", big, true, "exit status 0", ""},
      {"cat > /dev/null; echo 'lp: queue stopped' >&2; exit 2", "JOB\r\n", false, "exit status 2",
       "lp: queue stopped\n"},
      {"kill -9 $$", "JOB\r\n", false, "killed by signal 9", ""},
      {"head -c 10 > /dev/null", big, false, "exit status 0 without reading the whole job", ""},
      {"exit 0", big, false, "exit status 0 without reading the whole job", ""},
      {"sleep 5", "JOB\r\n", false, "no answer for 200 ms", ""},
  };
  for (const Case& c : cases) {
    // 200 is the time limit in milliseconds. "sleep 5" runs far past it and is reported as no
    // answer, so the test does not last the five seconds.
    PrinterCommandRun run = RunPrintCommand(c.command, c.job, 200);
    EXPECT_EQ(run.printed, c.printed) << c.command;
    EXPECT_EQ(run.outcome, c.outcome) << c.command;
    EXPECT_EQ(run.errorTail, c.errors) << c.command;
  }
  EXPECT_TRUE(CommandExists("sh -c true"));
  EXPECT_TRUE(CommandExists("  /bin/sh"));
  EXPECT_FALSE(CommandExists("no-such-command-here -d x"));
  // The file exists but is not executable, so being there is not enough.
  EXPECT_FALSE(CommandExists("/etc/passwd"));
  EXPECT_FALSE(CommandExists(""));
}

TEST(Options, CommandLineAndEnvironment) {
  std::string error;
  Options plain = Parse({"vigilon-support"}, {}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(plain.printerTarget, "LPT1.TXT");
  // Options win over the environment: the printer is |lp and not /dev/lp0, and B is /floppy and
  // not /other. Only drive C comes from the environment, hence two drives and not three, with both
  // letters raised to capitals.
  Options full = Parse({"v", "--printer", "|lp", "--drive", "b=/floppy", "--keys", "-", "--screen-log", "s.log"},
                       {"VIGILON_PRINTER=/dev/lp0", "VIGILON_DRIVE_B=/other", "VIGILON_DRIVE_c=/cdrive"}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(full.printerTarget, "|lp");
  ASSERT_EQ(full.drives.size(), 2u);
  EXPECT_EQ(full.drives[0], (std::pair<char, std::string>{'B', "/floppy"}));
  EXPECT_EQ(full.drives[1], (std::pair<char, std::string>{'C', "/cdrive"}));
  EXPECT_EQ(full.keysFile, "-");
  EXPECT_EQ(full.screenLog, "s.log");
  EXPECT_EQ(Parse({"v"}, {"VIGILON_PRINTER=/dev/lp0"}, error).printerTarget, "/dev/lp0");
  EXPECT_EQ(plain.printerTimeoutMs, 30000);
  // The variable is in seconds and may have a fraction, while the option is kept in milliseconds:
  // 0.5 gives 500.
  EXPECT_EQ(Parse({"v"}, {"VIGILON_PRINTER_TIMEOUT=0.5"}, error).printerTimeoutMs, 500);
  // Zero and negative times are refused, and so is a number with anything after it: "2s" is not
  // read as 2.
  for (std::string bad : {"0", "-1", "soon", "2s"}) {
    Parse({"v"}, {"VIGILON_PRINTER_TIMEOUT=" + bad}, error);
    EXPECT_NE(error, "") << bad;
  }
  // Each refused with one line on standard error and exit status 2, before
  // the interactive program starts.
  struct Bad {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Bad& bad :
       {Bad{{"v", "--bogus"}, "--bogus"}, Bad{{"v", "--drive", "B"}, "bad --drive value 'B'"},
        Bad{{"v", "--drive", "1=/x"}, "bad --drive value '1=/x'"}, Bad{{"v", "--keys"}, "--keys"},
        Bad{{"v", "extra"}, "extra"}, Bad{{"v", "--printer", ""}, "--printer needs a target"},
        Bad{{"v", "--printer="}, "--printer"},
        Bad{{"v", "--printer", "P", "report", "A.DAT"}, "--printer is an option of the interactive"}}) {
    int status = 0;
    Parse(bad.args, {}, error, &status);
    EXPECT_EQ(status, 2) << bad.args[1];
    EXPECT_NE(error.find(bad.says), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
  int status = 0;
  Parse({"v"}, {"VIGILON_PRINTER_TIMEOUT=soon"}, error, &status);
  EXPECT_EQ(status, 2);
  ::testing::internal::CaptureStdout();
  Parse({"v", "--help"}, {}, error, &status);
  std::string help = ::testing::internal::GetCapturedStdout();
  // Help is a success printed on standard output. Status 0 also shows that the interactive program
  // was not started, since that would give -1.
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("VIGILON_DRIVE_X"), std::string::npos) << help;
}

// Colours unless the user or the terminal type says otherwise; an empty
// NO_COLOR does not count.
TEST(Options, ColourFromOptionEnvironmentAndTerminalType) {
  struct Case {
    std::vector<std::string> args, env;
    TerminalStyle style;
  };
  // Any value of NO_COLOR that is not empty turns colours off, even "no". A terminal type may
  // carry a suffix, as in foot-extra, but an unknown or missing one gets attributes only.
  const Case cases[] = {
      {{"v"}, {"TERM=xterm-256color"}, TerminalStyle::Colour},
      {{"v"}, {"TERM=screen"}, TerminalStyle::Colour},
      {{"v"}, {"TERM=linux", "NO_COLOR="}, TerminalStyle::Colour},
      {{"v"}, {"TERM=foot-extra"}, TerminalStyle::Colour},
      {{"v"}, {"TERM=xterm", "NO_COLOR=1"}, TerminalStyle::Attributes},
      {{"v"}, {"TERM=xterm", "NO_COLOR=no"}, TerminalStyle::Attributes},
      {{"v", "--no-color"}, {"TERM=xterm"}, TerminalStyle::Attributes},
      {{"v"}, {"TERM=dumb"}, TerminalStyle::Attributes},
      {{"v"}, {"TERM=vt100"}, TerminalStyle::Attributes},
      {{"v"}, {"TERM=sun"}, TerminalStyle::Attributes},
      {{"v"}, {}, TerminalStyle::Attributes},
  };
  for (const Case& c : cases) {
    std::string error;
    Options options = Parse(c.args, c.env, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ChooseTerminalStyle(options.noColour, options.terminalType), c.style)
        << (c.env.empty() ? "no TERM" : c.env[0]) << " " << c.args.back();
  }
}

TEST(KeyDecoder, SequencesBecomePcKeys) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  };
  // A carriage return, a line feed and the pair of both each give one Char(13), so the first row
  // has three of them and not four. Different sequences may mean one key: ESC O P and ESC [ 11 ~
  // both give Extended(59). An unknown sequence is dropped whole, so in the last row only z is
  // left.
  const Case cases[] = {
      {"a\r\nb\rc\nd",
       {Key::Char('a'), Key::Char(13), Key::Char('b'), Key::Char(13), Key::Char('c'), Key::Char(13), Key::Char('d')}},
      {"\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[17~\x1b[21~",
       {Key::Extended(59), Key::Extended(62), Key::Extended(59), Key::Extended(63), Key::Extended(64),
        Key::Extended(68)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[3~\x1b[1~\x1b[4~",
       {Key::Extended(72), Key::Extended(80), Key::Extended(77), Key::Extended(75), Key::Extended(71),
        Key::Extended(79), Key::Extended(83), Key::Extended(71), Key::Extended(79)}},
      {"\x7f\x08", {Key::Char(8), Key::Char(8)}},
      {"\xc3\xa9\xe2\x96\x91", {Key::Char(0x82), Key::Char(0xB0)}},  // é and ░ in the PC set
      {"\x82x", {Key::Char(0x82), Key::Char('x')}},                  // not UTF-8: a PC byte
      {"\xe2\x82\xac!", {Key::Char('!')}},                           // the euro sign has no PC byte
      {"\x1b", {Key::Char(27)}},
      {"\x1b[99~z", {Key::Char('z')}},
  };
  for (const Case& c : cases) {
    // Each row gets a new decoder, so bytes left over from one can't change the next.
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    std::vector<Key> keys;
    while (auto decoded = decoder.Next(false)) keys.push_back(decoded->key);
    EXPECT_EQ(keys, c.keys) << c.bytes;
  }
  KeyDecoder decoder;
  decoder.Feed("\x1bO");
  // The argument says whether more bytes may still come. With true, an unfinished sequence is held
  // back; with false, as in the loop above, a lone ESC is given out as Char(27).
  EXPECT_FALSE(decoder.Next(true));  // waits for the rest of the sequence
  decoder.Feed("Q\x03");
  // The Q completes the two bytes fed earlier, so the three together make one key.
  EXPECT_EQ(decoder.Next(true)->key, Key::Extended(60));
  // Byte 3 comes out as an interrupt, told apart by its kind and not by a key code.
  EXPECT_EQ(decoder.Next(true)->kind, DecodedKey::Kind::Interrupt);
}

TEST(Charset, PcBytesHaveGlyphs) {
  EXPECT_EQ(PcToUnicode('A'), U'A');
  // Bytes below 32 give the symbols of the PC screen here, not the control codes of the same
  // number.
  EXPECT_EQ(PcToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(PcToUnicode(0x01), U'\u263A');
  EXPECT_EQ(PcToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(PcToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(PcToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(UnicodeToPc(U'\u00FC'), 0x81);
  // -1 lies outside 0 to 255, so it can't be mistaken for a byte.
  EXPECT_EQ(UnicodeToPc(U'\u20AC'), -1);
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop. No
  // result may be below 32, byte 0 included, so no byte is turned into a control code from that
  // range.
  for (int b = 0; b < 256; ++b) EXPECT_GE(PcToUnicode(static_cast<std::uint8_t>(b)), 32u) << b;
}

}  // namespace
}  // namespace vigilon
