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

}  // namespace rklib
