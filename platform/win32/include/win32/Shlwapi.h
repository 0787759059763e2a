#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

// The shell's logical order: digit runs compare by their value, other text by
// the user's locale ignoring case.
WIN32P_API int StrCmpLogicalW(LPCWSTR a, LPCWSTR b);

namespace plat {
// The value of a decimal digit of any script (Unicode category Nd), or -1 for
// any other code unit.
WIN32P_API int DecimalDigitValue(char16_t c);

// Keys of the logical order, each made once per text, for sorts of many
// texts: two keys of one maker, compared as unsigned bytes (a key that
// begins another first), order their texts as StrCmpLogicalW does, and are
// equal exactly where it finds the texts equal. The maker keeps the key of
// each run of text it met, which names share; it collates with the user's
// locale of its making, on the calling thread.
class WIN32P_API LogicalKeyMaker {
 public:
  LogicalKeyMaker();
  ~LogicalKeyMaker();
  LogicalKeyMaker(const LogicalKeyMaker&) = delete;
  LogicalKeyMaker& operator=(const LogicalKeyMaker&) = delete;
  // Appends the text's key. False, nothing appended, where no key can place
  // the text: without a collator for the locale, or where the text begins
  // with a character that collates among the digits without being one (its
  // place against names beginning with a number would need their digits).
  bool Append(std::u16string_view text, std::string& out);
  // The ICU locale the keys collate with: keys of makers of one locale order alike.
  const std::string& Locale() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
}  // namespace plat
