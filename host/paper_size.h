#pragma once
// The paper that printed forms are made for when no option names one, found
// as Debian's paper tools find it: the variable PAPERSIZE; else the first
// word of the papersize file (/etc/papersize, or the file PAPERCONF names,
// as libpaper allows); else the paper of the locale (LC_ALL, LC_PAPER, LANG,
// the first that is set): letter where its territory uses Letter, a4
// elsewhere; else (no locale, C or POSIX) letter, libpaper's own fallback.

#include <string>

namespace vigilon {

struct PaperDefault {
  std::string name;    // lower case, as found: "a4", "letter", maybe "legal"
  std::string origin;  // "PAPERSIZE", the file's path, "LC_PAPER=de_DE.UTF-8", or "" for the fallback
};

inline constexpr char kPaperSizeFile[] = "/etc/papersize";

// The default paper; `paperSizeFile` is the system's papersize file, read
// when neither PAPERSIZE nor PAPERCONF is set. A file that is missing,
// unreadable or holds no word is passed over.
PaperDefault DefaultPaper(char** environment, const std::string& paperSizeFile = kPaperSizeFile);

}  // namespace vigilon
