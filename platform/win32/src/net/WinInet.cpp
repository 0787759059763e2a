// InternetCanonicalizeUrlW as a percent-encoder of UTF-8 bytes.
#include "win32/WinInet.h"

#include <string>
#include <string_view>

#include "kernel/Fail.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr DWORD kWinInetOfferedFlags = ICU_NO_META | ICU_ENCODE_PERCENT;

// RFC 3986's unreserved characters and delimiters; anything else (but "%")
// cannot stand in a URL as it is.
bool WinInetMayStand(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool WinInetHasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

std::u16string WinInetEncode(std::u16string_view text, bool encodePercent) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string out;
  for (unsigned char c : plat::ToUtf8(text)) {
    if (WinInetMayStand(c) || (c == '%' && !encodePercent)) {
      out += static_cast<char16_t>(c);
    } else {
      out += u'%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

}  // namespace

BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD bufferLength, DWORD flags) {
  using plat::detail::FailWith;
  if (!url || !bufferLength || (flags & ~kWinInetOfferedFlags) != 0 || (flags & ICU_NO_META) == 0)
    return FailWith(ERROR_INVALID_PARAMETER);
  const std::u16string_view text(url, plat::StrLen(url));
  if (WinInetHasLoneSurrogate(text)) return FailWith(ERROR_INTERNET_INVALID_URL);
  const std::u16string encoded = WinInetEncode(text, (flags & ICU_ENCODE_PERCENT) != 0);
  const DWORD needed = static_cast<DWORD>(encoded.size() + 1);
  if (!buffer || *bufferLength < needed) {
    *bufferLength = needed;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  encoded.copy(buffer, encoded.size());
  buffer[encoded.size()] = u'\0';
  *bufferLength = needed - 1;
  return TRUE;
}
