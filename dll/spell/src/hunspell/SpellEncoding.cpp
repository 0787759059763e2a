// The conversions of SpellEncoding.h.
#include "hunspell/SpellEncoding.h"

#include <unicode/ucnv.h>

namespace {

// Hunspell names a few Windows code pages in its own way; ICU knows the rest
// by the names affix files use (its matching ignores case and punctuation).
std::string SpellEncodingIcuName(const std::string& name) {
  if (name.empty()) return "ISO-8859-1";
  const std::string microsoft = "microsoft-cp";
  // The 12 characters of the prefix are cut off and the number kept: "microsoft-cp1251" becomes
  // "windows-1251".
  if (name.compare(0, microsoft.size(), microsoft) == 0) return "windows-" + name.substr(microsoft.size());
  return name;
}

}  // namespace

void SpellEncoding::Close::operator()(UConverter* c) const { ucnv_close(c); }

SpellEncoding::SpellEncoding(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(SpellEncodingIcuName(name).c_str(), &err);
  if (U_FAILURE(err)) {
    if (c) ucnv_close(c);
    return;
  }
  // ICU's default callbacks put a substitute character in place of what they cannot convert and
  // report success. With the STOP callbacks such a conversion fails, and the strict nullopt
  // answers of both directions rest on that.
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) {
    ucnv_close(c);
    return;
  }
  // The member is set only after each step has succeeded; every earlier return leaves it null,
  // which IsValid and both conversions test.
  m_converter.reset(c);
}

SpellEncoding::~SpellEncoding() = default;

std::optional<std::string> SpellEncoding::FromUtf16(std::u16string_view text) const {
  if (!m_converter) return std::nullopt;
  ucnv_resetFromUnicode(m_converter.get());
  // The size is the most bytes one UTF-16 unit can take, times the units, plus one for the
  // terminator: 5 units at 3 bytes each get 16 bytes.
  std::string out(text.size() * size_t(ucnv_getMaxCharSize(m_converter.get())) + 1, '\0');
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(m_converter.get(), out.data(), int32_t(out.size()), text.data(),
                                    int32_t(text.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(size_t(n));
  return out;
}

std::optional<std::u16string> SpellEncoding::ToUtf16(std::string_view bytes) const {
  if (!m_converter) return std::nullopt;
  ucnv_resetToUnicode(m_converter.get());
  // Two units per byte plus the terminator, so 5 bytes get 11 units. If a result did not fit, ICU
  // would report an overflow error and the answer would be nullopt, not a cut text.
  std::u16string out(bytes.size() * 2 + 1, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(m_converter.get(), out.data(), int32_t(out.size()), bytes.data(),
                                  int32_t(bytes.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(size_t(n));
  return out;
}
