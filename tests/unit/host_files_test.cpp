// The host's pieces for the command line's own file work: what a path
// names, folders, terminals and the workbook's scratch file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "engine/error_codes/basic_error.h"
#include "host/file_facts.h"
#include "host/folders.h"
#include "host/scratch_file.h"
#include "host/terminal.h"
#include "tests/test_support.h"

namespace vigilon {
namespace {

using testing::TempDir;

// The operating system's error an action failed with, 0 when it did not.
int OsErrorOf(const std::function<void()>& action) {
  // Only a BasicError becomes a number; anything else thrown passes through and fails the calling
  // test. A BasicError whose osError is 0 would look the same as success here.
  try {
    action();
  } catch (const BasicError& error) {
    return error.osError;
  }
  return 0;
}

// Each path is compared with the identity of data.dat. The twin holds the same five bytes under
// its own name and must still differ, so neither contents nor size can stand for identity.
TEST(FileFacts, AnotherNameOfAFileIsTheSameFileAndNothingIsNone) {
  TempDir dir;
  const std::string file = dir.Write("data.dat", "12345");
  const std::string twin = dir.Write("copy.dat", "12345");
  const std::string d = dir.path + "/";
  ASSERT_EQ(link(file.c_str(), (d + "hard.dat").c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), (d + "soft.dat").c_str()), 0);
  ASSERT_EQ(symlink((d + "soft.dat").c_str(), (d + "soft2.dat").c_str()), 0);
  // The target gone.dat is never created, so this link exists as a folder entry but leads to no
  // file. IdentityOf follows links and so has to give none for it, as for a name that is not
  // there.
  ASSERT_EQ(symlink((d + "gone.dat").c_str(), (d + "dangling.dat").c_str()), 0);
  const std::optional<FileIdentity> original = IdentityOf(file);
  ASSERT_TRUE(original);
  struct Case {
    std::string path;
    std::optional<bool> same;  // none: names no file
  };
  for (const Case& c : std::vector<Case>{{d + "hard.dat", true},
                                         {d + "soft.dat", true},
                                         {d + "soft2.dat", true},
                                         {d + "./data.dat", true},
                                         {twin, false},
                                         {d + "dangling.dat", std::nullopt},
                                         {d + "missing.dat", std::nullopt},
                                         {"", std::nullopt}}) {
    SCOPED_TRACE(c.path);
    const std::optional<FileIdentity> identity = IdentityOf(c.path);
    // Both sides must agree on whether there is a file before the values are compared: once this
    // holds, a present identity means c.same holds a value too, and it can be dereferenced.
    ASSERT_EQ(identity.has_value(), c.same.has_value());
    if (identity) {
      EXPECT_EQ(*identity == *original, *c.same);
    }
  }
}

TEST(FileFacts, KindAndSizeAreOfTheFileALinkNames) {
  TempDir dir;
  const std::string d = dir.path + "/";
  dir.Write("data.dat", "12345");
  ASSERT_EQ(mkdir((d + "folder").c_str(), 0777), 0);
  // The fifo is the case where both flags are false although the facts are present: "not regular"
  // must not be read as "folder", nor as "missing".
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0666), 0);
  // A relative target is looked up from the folder that holds the link, not from the directory the
  // test runs in, so the bare name is enough.
  ASSERT_EQ(symlink("folder", (d + "to-folder").c_str()), 0);
  ASSERT_EQ(symlink("data.dat", (d + "to-data").c_str()), 0);
  struct Case {
    std::string name;
    bool regular, folder;
    std::uint64_t size;  // checked for regular files
  };
  for (const Case& c : std::vector<Case>{{"data.dat", true, false, 5},
                                         {"to-data", true, false, 5},
                                         {"folder", false, true, 0},
                                         {"to-folder", false, true, 0},
                                         {"fifo", false, false, 0}}) {
    SCOPED_TRACE(c.name);
    const std::optional<PathFacts> facts = FactsOf(d + c.name);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->regular, c.regular);
    EXPECT_EQ(facts->folder, c.folder);
    // The size of a folder or fifo depends on the file system, so the 0 in those rows is a filler
    // and is not compared.
    if (c.regular) {
      EXPECT_EQ(facts->size, c.size);
    }
  }
}

TEST(Folders, NamesAreListedAsTheFileSystemSpellsThem) {
  TempDir dir;
  // The newline, the escape sequence and the two-byte UTF-8 letter must come back byte for byte.
  // Anything that shows these names on a terminal has to do its own escaping.
  const std::vector<std::string> names = {"SPEC.DOC", "spec2.doc", "a\nb", "\x1b[31mred", "caf\xc3\xa9"};
  for (const std::string& name : names) dir.Write(name, "x");
  ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0777), 0);
  // Nothing here relies on the order of the listing, so both lists are sorted before they are
  // compared. The comparison is exact: "sub" has to be there, and an entry such as "." or ".."
  // would fail it.
  std::vector<std::string> listed = NamesInFolder(dir.path);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = names;
  expected.push_back("sub");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  // A missing folder and a name that is a plain file both give an empty list and no error, so a
  // caller can't tell them from a folder with nothing in it.
  EXPECT_TRUE(NamesInFolder(dir.path + "/missing").empty());
  EXPECT_TRUE(NamesInFolder(dir.path + "/SPEC.DOC").empty());
}

TEST(Folders, ContentsAreRegularFilesByIdentityAndAllElseByName) {
  TempDir dir;
  dir.Write("b.csv", "x");
  dir.Write("a.csv", "x");
  ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0777), 0);
  // The link leads to a regular file but is itself not one, so it belongs in others under its own
  // name. Following it would list the file of a.csv twice.
  ASSERT_EQ(symlink("a.csv", (dir.path + "/link.csv").c_str()), 0);
  const FolderContents contents = ContentsOfFolder(dir.path);
  // The files are read by index without sorting. b.csv was written first and is still expected
  // second, so the order by name is part of what ContentsOfFolder promises, and the same goes for
  // others.
  ASSERT_EQ(contents.files.size(), 2u);
  EXPECT_EQ(contents.files[0].first, "a.csv");
  EXPECT_EQ(contents.files[1].first, "b.csv");
  EXPECT_EQ(contents.files[0].second, *IdentityOf(dir.path + "/a.csv"));
  EXPECT_EQ(contents.others, (std::vector<std::string>{"link.csv", "sub"}));
  EXPECT_TRUE(ContentsOfFolder(dir.path + "/missing").files.empty());
}

TEST(Folders, AFileIsRemovedOnlyWhileItIsStillTheFileLookedAt) {
  TempDir dir;
  const std::string path = dir.Write("old.png", "earlier");
  const FileIdentity earlier = *IdentityOf(path);
  // Another file under the name since (written beside, renamed over it): kept.
  dir.Write("new.png", "another");
  // Both files exist until this rename, so they can't share an identity. Had the first been
  // deleted before the second was written, the file system could have given its inode number out
  // again and the two might look equal.
  ASSERT_EQ(rename((dir.path + "/new.png").c_str(), path.c_str()), 0);
  EXPECT_FALSE(RemoveIfStill(path, earlier));
  EXPECT_EQ(dir.Read("old.png"), "another");
  // With the identity the name has now, the removal goes through and reports true.
  EXPECT_TRUE(RemoveIfStill(path, *IdentityOf(path)));
  EXPECT_FALSE(IdentityOf(path));
  EXPECT_FALSE(RemoveIfStill(path, earlier));  // gone already
  // A folder of the file's name is never removed.
  ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
  // IdentityOf gives a value for a folder as well, and here it matches. The refusal must therefore
  // come from a check of the kind, not from the comparison of identities.
  EXPECT_FALSE(RemoveIfStill(path, *IdentityOf(path)));
  EXPECT_TRUE(IdentityOf(path));
}

TEST(OutputFolder, MadeWhenMissingAndRemovedAgainOnlyWhenMadeEmptyAndNotKept) {
  TempDir dir;
  const std::string path = dir.path + "/out";
  struct Case {
    const char* what;
    bool existedBefore;
    bool putFileIn;
    bool keep;
    bool staysAfter;
  };
  for (const Case& c : std::vector<Case>{{"made, left empty", false, false, false, false},
                                         {"made, kept", false, false, true, true},
                                         {"made, a file put in", false, true, false, true},
                                         {"there before", true, false, false, true}}) {
    SCOPED_TRACE(c.what);
    if (c.existedBefore) {
      ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    }
    {
      // The inner block ends the folder's life before the check after it, because the removal
      // happens in the destructor.
      OutputFolder folder(path, OutputFolder::Existing::MustBeFolder);
      EXPECT_EQ(folder.Made(), !c.existedBefore);
      EXPECT_TRUE(FactsOf(path) && FactsOf(path)->folder);
      // A folder with something in it stays even though Keep was not called; the "made, a file put
      // in" row depends on that.
      if (c.putFileIn) dir.Write("out/table.csv", "x");
      if (c.keep) folder.Keep();
    }
    EXPECT_EQ(FactsOf(path).has_value(), c.staysAfter);
    // Three of the four cases leave the folder behind, one with a file in it. It has to go, or the
    // next case would find a folder it expects to be missing.
    std::filesystem::remove_all(path);
  }
}

// Two runs making sibling folders under parents neither found: one that
// keeps nothing removes the parents it made, maybe between the other's
// finding them and making its own folder inside; the other still gets its
// folder, and neither folder is left once both are done (the parents may
// stay: each run removes only what it made, and only when it is empty).
TEST(OutputFolder, SiblingsMadeAtOnceUnderNewParentsBothSucceed) {
  TempDir dir;
  std::atomic<int> failures{0}, lastError{0};
  auto runs = [&](const std::string& name) {
    // The window between finding a parent and making the folder inside it is short, so many rounds
    // are needed to hit it. Each object dies at the end of its try block, so every round both
    // makes and removes.
    for (int i = 0; i < 8000; ++i) {
      try {
        OutputFolder folder(dir.path + "/p/q/" + name, OutputFolder::Existing::MustBeFolder);
      } catch (const BasicError& error) {
        ++failures;
        lastError = error.osError;
      }
    }
  };
  std::thread a(runs, "a"), b(runs, "b");
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0) << "the last failure: " << std::strerror(lastError.load());
  // This also holds when q itself is gone, since a missing folder lists as empty.
  EXPECT_TRUE(NamesInFolder(dir.path + "/p/q").empty());
}

TEST(OutputFolder, ANameTakenByAFileFailsAndMissingParentsAreMadeAndRemovedWithIt) {
  TempDir dir;
  const std::string file = dir.Write("out", "not a folder");
  // The two modes differ in what they do with a name that is already taken: MustBeFolder refuses a
  // file with ENOTDIR, while AsItIs accepts it and reports it as not made, so it is not removed at
  // the end.
  EXPECT_EQ(OsErrorOf([&] { OutputFolder folder(file, OutputFolder::Existing::MustBeFolder); }), ENOTDIR);
  EXPECT_EQ(OsErrorOf([&] {
              OutputFolder folder(file, OutputFolder::Existing::AsItIs);
              EXPECT_FALSE(folder.Made());
            }),
            0);
  EXPECT_EQ(dir.Read("out"), "not a folder");
  // The folders above are made with it, and go with it, deepest first.
  {
    // The trailing slash must not count as one more level: the folder is asked for below without
    // it.
    OutputFolder folder(dir.path + "/no/such/out/", OutputFolder::Existing::MustBeFolder);
    EXPECT_TRUE(folder.Made());
    EXPECT_TRUE(FactsOf(dir.path + "/no/such/out") && FactsOf(dir.path + "/no/such/out")->folder);
  }
  // Looking at the topmost name is enough, for nothing can be left under a folder that is gone.
  EXPECT_FALSE(FactsOf(dir.path + "/no"));
  // One of them kept something: it stays, and so does every one above it.
  {
    OutputFolder folder(dir.path + "/no/such/out", OutputFolder::Existing::MustBeFolder);
    // The file lies beside out, not in it. So out is still empty and goes, such can't go, and no
    // stays because it holds such.
    dir.Write("no/such/kept", "x");
  }
  EXPECT_FALSE(FactsOf(dir.path + "/no/such/out"));
  EXPECT_EQ(dir.Read("no/such/kept"), "x");
  // A file above it: nothing is left made.
  EXPECT_EQ(OsErrorOf([&] { OutputFolder folder(dir.path + "/made/out/x", OutputFolder::Existing::AsItIs); }), 0);
  // AsItIs forgives only what stands at the last name. Here a regular file stands where a parent
  // is needed, so even this mode fails.
  EXPECT_EQ(OsErrorOf([&] { OutputFolder folder(file + "/x/y", OutputFolder::Existing::AsItIs); }), ENOTDIR);
  EXPECT_EQ(dir.Read("out"), "not a folder");
}

TEST(Terminal, APseudoTerminalGivesItsSizeAndOtherDescriptorsNone) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other side can be opened only after access is granted and the lock is taken off, in this
  // order.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The fields of winsize start with rows, then columns. The two numbers differ so that a swap
  // would show: 31 must come back as rows and 117 as columns.
  const winsize size{31, 117, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(IsTerminal(terminal));
  const std::optional<TerminalSize> given = TerminalSizeOf(terminal);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->columns, 117u);
  EXPECT_EQ(given->rows, 31u);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int null = open("/dev/null", O_WRONLY);
  // A pipe, a device that is no terminal and an invalid descriptor are all answered with "no", not
  // with an exception.
  for (int fd : {pipeEnds[1], null, -1}) {
    SCOPED_TRACE(fd);
    EXPECT_FALSE(IsTerminal(fd));
    EXPECT_FALSE(TerminalSizeOf(fd));
  }
  for (int fd : {master, terminal, pipeEnds[0], pipeEnds[1], null}) close(fd);
}

TEST(NamedScratchFile, WrittenByItsNameAndGoneWithIt) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TMPDIR", dir.path.c_str(), 1);
  {
    NamedScratchFile scratch;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it.
    // A named stream still open here could leave the bytes in its buffer when they are read back.
    std::ofstream(scratch.Name(), std::ios::binary) << "workbook bytes";
    std::ifstream in(scratch.Name(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "workbook bytes");
  }
  EXPECT_TRUE(NamesInFolder(dir.path).empty());
  // The variable is read anew for each scratch file, so the changed value takes effect, and a
  // folder that is missing fails the constructor with ENOENT.
  setenv("TMPDIR", (dir.path + "/missing").c_str(), 1);
  EXPECT_EQ(OsErrorOf([] { NamedScratchFile scratch; }), ENOENT);
  // Later tests in this process see the same environment, so the old state is put back, including
  // the state of not being set at all.
  saved ? setenv("TMPDIR", saved->c_str(), 1) : unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vigilon
