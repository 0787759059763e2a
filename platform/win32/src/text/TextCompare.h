#pragma once
// Internal: the comparisons that CString, the run time's string functions and
// the shell's logical order share. Not installed with the public headers.
#include <string>
#include <string_view>

namespace plat::detail {
// -1, 0 or 1 by UTF-16 code unit.
int CompareOrdinal(std::u16string_view a, std::u16string_view b);
// -1, 0 or 1 by code unit after Unicode simple case folding of each code point.
int CompareFolded(std::u16string_view a, std::u16string_view b);
// By the C run time's current locale: ordinal in "C", else its ICU collator
// (tertiary strength, secondary when ignoring case).
int CollateCurrent(std::u16string_view a, std::u16string_view b, bool ignoreCase);
// By an ICU collator of the given locale id, cached per thread; ordinal when ICU cannot open it.
int IcuCollate(const std::string& icuLocale, bool ignoreCase, std::u16string_view a, std::u16string_view b);
// Appends the text's sort key under the collator IcuCollate uses, with its
// closing zero byte (no other byte of a key is zero), so keys put one after
// another still order as their texts; false, nothing appended, without one.
bool IcuSortKey(const std::string& icuLocale, bool ignoreCase, std::u16string_view text, std::string& out);
// The ICU locale id of the user's locale: LC_ALL, else LANG ("de_DE.UTF-8" -> "de_DE"),
// "en_US" when neither names a locale ICU has data for; as the process read
// the variables at its start (nls/UserLocale.h).
std::string UserIcuLocale();
}  // namespace plat::detail
