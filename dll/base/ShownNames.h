#pragma once
// Names as a person reads them. The catalogue keeps names in their Windows
// form, where a character Windows refuses (and a byte that is not UTF-8) is
// written as a private-use unit; searches and sorts compare what the person
// sees, so they read the real characters through here.
#include <string>
#include <string_view>

#include "base/RKLibExport.h"

namespace rklib {

// The text with each name in its real characters (as plat::DisplayPath shows
// a name: a byte that is not UTF-8 as U+FFFD), everything else as it is: the
// separators, a drive's "X:", any text around. A text without such units
// comes back unchanged; callers that want no copy ask plat::HasNameEscapes first.
RKLIB_API std::u16string ShownNames(std::u16string_view text);

// The text with each absolute Windows path in it as plat::DisplayPath shows
// it: for texts that are written with paths in them and read by a person
// (the log, a job's protocol). A path starts at "X:\" (any drive letter) or
// at "\\server\share\" where a word starts (after anything but a letter, a
// digit, "_" or a backslash), and runs to the next unit that plainly ends
// it: a double or single quote, a tab or another control character, the
// end of the text, or the start of another drive path. Spaces and all else
// stay inside it, so a path in quotes or at the end of a text is shown
// whole, and what follows an unquoted path up to such an end is taken into
// it (DisplayPath is lexical, so that text keeps its units, a backslash
// becoming a slash). A backslash that starts no path stays as it is, and so
// does a path of a drive or share that is not mapped.
RKLIB_API std::u16string ShownPathsInText(std::u16string_view text);

}  // namespace rklib
