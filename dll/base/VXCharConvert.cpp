/*
 * Converts text between UTF-16, 8-bit code page text and UTF-8, and reads numbers in a fixed
 * locale. The overloads are thin: those taking a pointer map null to an empty string or zero, and
 * the text goes on to one helper per direction. The helpers cut it with UpToNul before converting.
 */
#include "base/VXCharConvert.h"

#include <string_view>

#include "win32/Crt.h"
#include "win32/TextConv.h"

namespace {

// The parsing locales: created once each, thread-safe, never freed.
_locale_t LongLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}
_locale_t FloatLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}

template <typename C>
std::basic_string_view<C> UpToNul(std::basic_string_view<C> s) {
  // A std::string or CString carries its own length and may hold a NUL inside: the five characters
  // a, b, NUL, c, d give "ab".
  const size_t nul = s.find(C(0));
  return nul == s.npos ? s : s.substr(0, nul);
}

std::string WideToUtf8(std::u16string_view text) { return plat::ToUtf8(UpToNul(text)); }
// Goes by way of UTF-16 and reads the bytes in the calling thread's ANSI code page, so the result
// can depend on the thread.
std::string AnsiToUtf8(std::string_view text) { return plat::ToUtf8(plat::FromCodePage(UpToNul(text), CP_THREAD_ACP)); }
std::u16string Utf8ToWide(std::string_view text) { return plat::FromUtf8(UpToNul(text)); }

}  // namespace

VXCharConvert::~VXCharConvert() = default;

std::string VXCharConvert::ToUTF8(const char16_t* text) {
  return text ? WideToUtf8(std::u16string_view(text)) : std::string();
}
std::string VXCharConvert::ToUTF8(const CString& text) { return WideToUtf8(text.view()); }
std::string VXCharConvert::ToUTF8(const std::u16string& text) { return WideToUtf8(text); }

std::string VXCharConvert::ToUTF8(const char* text) { return text ? AnsiToUtf8(text) : std::string(); }
std::string VXCharConvert::ToUTF8(const std::string& text) { return AnsiToUtf8(text); }
std::string VXCharConvert::ToUTF8(const CStringA& text) { return AnsiToUtf8(text.view()); }

std::u16string VXCharConvert::UTF8ToUnicode(const char* text) { return text ? Utf8ToWide(text) : std::u16string(); }
std::u16string VXCharConvert::UTF8ToUnicode(const std::string& text) { return Utf8ToWide(text); }

void VXCharConvert::UTF8ToUnicode(const char* text, CString& out) {
  out.Empty();
  out = CString(UTF8ToUnicode(text));
}
void VXCharConvert::UTF8ToUnicode(const std::string& text, CString& out) {
  out.Empty();
  out = CString(UTF8ToUnicode(text));
}

// Null gives 0, as text without a number does; the caller cannot tell either from a real zero.
LONG VXCharConvert::StringToLong(const char16_t* text) { return text ? _wtol_l(text, LongLocale()) : 0; }
double VXCharConvert::StringToFloat(const char16_t* text) { return text ? _wtof_l(text, FloatLocale()) : 0.0; }
