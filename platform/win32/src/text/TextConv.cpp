// UTF-16 <-> UTF-8 and code-page conversion through ICU, with the results
// and the buffer protocol of Windows' MultiByteToWideChar/WideCharToMultiByte.
#include "win32/TextConv.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "win32/WinError.h"

namespace {

// Process-wide and shared by all threads. Relaxed loads and stores are enough because the number
// stands alone: no other data is published through it.
std::atomic<UINT> g_ansiCodePage{1252};

// The OEM code page of an en-US installation.
constexpr UINT kOemCodePage = 437;
constexpr UINT kMacCodePage = 10000;
constexpr UINT kUtf7 = 65000;

// ICU's UTF-16 functions take int32_t lengths; longer texts go in pieces.
constexpr size_t kIcuChunk = size_t(1) << 28;

// Turns the symbolic pages into a real number and passes other numbers through unchanged, so
// resolving a page twice gives the same result. WideCharToMultiByte relies on this when it hands
// its resolved page to Encode.
UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return g_ansiCodePage.load(std::memory_order_relaxed);
    case CP_OEMCP:
      return kOemCodePage;
    case 2:  // CP_MACCP
      return kMacCodePage;
    default:
      return codePage;
  }
}

// Lets the per-thread cache own its converters: they are closed when the thread ends and its map
// is destroyed.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

UConverter* OpenByName(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name, &err);
  // ICU's warning codes do not count as failures, so a name that merely draws a warning still
  // yields its converter.
  if (U_FAILURE(err)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return c;
}

// Returns a converter the caller owns, or null when ICU knows none of the names tried.
UConverter* OpenCodePage(UINT cp) {
  if (cp == CP_UTF8) return OpenByName("UTF-8");
  if (cp == kUtf7) return OpenByName("UTF-7");
  if (cp == 1200) return OpenByName("UTF-16LE");
  if (cp == 1201) return OpenByName("UTF-16BE");
  // The last digit picks the part: 28592 - 28590 = 2 opens "ISO-8859-2".
  if (cp >= 28591 && cp <= 28599) return OpenByName(("ISO-8859-" + std::to_string(cp - 28590)).c_str());
  if (cp == 28603) return OpenByName("ISO-8859-13");
  if (cp == 28605) return OpenByName("ISO-8859-15");
  // The first name ICU accepts wins, so 437 is tried as "windows-437", then "ibm-437", then
  // "cp437".
  for (const char* prefix : {"windows-", "ibm-", "cp"}) {
    if (UConverter* c = OpenByName((prefix + std::to_string(cp)).c_str())) return c;
  }
  return nullptr;
}

// ICU converters are not thread-safe; each thread keeps its own, by code page.
UConverter* ConverterFor(UINT cp) {
  thread_local std::unordered_map<UINT, ConverterPtr> cache;
  auto it = cache.find(cp);
  if (it == cache.end()) {
    UConverter* c = OpenCodePage(cp);
    // A failure is not cached; an unknown page goes through the name search again on each call.
    if (!c) return nullptr;
    it = cache.emplace(cp, ConverterPtr(c)).first;
  }
  // A conversion that stopped on an error can leave a partial character or shift state in the
  // cached converter, which would otherwise leak into the next text.
  ucnv_reset(it->second.get());
  return it->second.get();
}

// What Encode shares with FromUDefaultChar for the length of one call: the replacement bytes going
// in, and whether any were needed coming out. It does not own defaultChar.
struct FromUContext {
  const char* defaultChar;
  size_t defaultLen;
  bool used;
};

// Characters the code page lacks (and lone surrogates) become the default
// character, once per UTF-16 code unit as Windows writes them.
void FromUDefaultChar(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t length, UChar32,
                      UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* ctx = static_cast<FromUContext*>(const_cast<void*>(context));
  *err = U_ZERO_ERROR;
  // Reached only for a real conversion error. The error code has just been cleared, since ICU
  // would otherwise end the conversion on it.
  ctx->used = true;
  for (int32_t i = 0; i < length && U_SUCCESS(*err); ++i)
    ucnv_cbFromUWriteBytes(args, ctx->defaultChar, static_cast<int32_t>(ctx->defaultLen), 0, err);
}

// Bytes the code page does not define become '?', the Unicode default
// character of Windows' code-page tables.
void ToUDefaultChar(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                    UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  // One '?' for each reported sequence, however many bytes it holds.
  static const UChar q = u'?';
  ucnv_cbToUWriteUChars(args, &q, 1, 0, err);
}

// The outcome that FinishConversion turns into a Win32 last error: BadCodePage when no converter
// opens, Invalid when the text cannot be converted.
enum class Status { Ok, BadCodePage, Invalid };

// UTF-8 -> UTF-16; strict fails on any invalid sequence, else each maximal
// invalid subsequence becomes U+FFFD.
Status DecodeUtf8(std::string_view in, std::u16string& out, bool strict) {
  out.resize(in.size());  // never more code units than bytes
  size_t pos = 0, written = 0;
  while (pos < in.size()) {
    size_t n = std::min(kIcuChunk, in.size() - pos);
    if (pos + n < in.size()) {
      // Cut before a lead byte so that no sequence is split.
      auto isTrail = [&](size_t at) { return (static_cast<unsigned char>(in[pos + at]) & 0xC0) == 0x80; };
      size_t cut = n;
      // A sequence has at most three trail bytes, so three steps back reach its lead byte. With E2
      // 82 | AC at the cut, in[pos + cut] is AC; two steps back it is E2, and the whole sequence
      // moves to the next piece.
      for (int back = 0; back < 3 && cut > 0 && isTrail(cut); ++back) --cut;
      // If a trail byte is still there after three steps, the bytes are not valid UTF-8 and the
      // piece keeps its full size. The test for cut > 0 keeps n from becoming zero, which would
      // stall the loop.
      if (cut > 0 && !isTrail(cut)) n = cut;
    }
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    // ICU takes the capacity as int32_t too, so the room left is clamped, not cast as it is.
    const auto room = static_cast<int32_t>(std::min<size_t>(out.size() - written, INT32_MAX));
    u_strFromUTF8WithSub(out.data() + written, room, &len, in.data() + pos, static_cast<int32_t>(n),
                         strict ? U_SENTINEL : 0xFFFD, nullptr, &err);
    // Pure ASCII fills the buffer exactly, leaving no room for ICU's closing zero; that is only a
    // warning, which U_FAILURE lets pass.
    if (U_FAILURE(err)) {
      out.clear();
      return Status::Invalid;
    }
    written += static_cast<size_t>(len);
    pos += n;
  }
  out.resize(written);
  return Status::Ok;
}

// UTF-16 -> UTF-8; strict fails on a lone surrogate, else it becomes EF BF BD.
Status EncodeUtf8(std::u16string_view in, std::string& out, bool strict) {
  out.resize(in.size() * 3);  // at most three bytes per code unit
  size_t pos = 0, written = 0;
  while (pos < in.size()) {
    size_t n = std::min(kIcuChunk, in.size() - pos);
    if (pos + n < in.size() && U16_IS_LEAD(in[pos + n - 1])) --n;  // keep a pair together
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + written, static_cast<int32_t>(std::min<size_t>(out.size() - written, INT32_MAX)),
                       &len, in.data() + pos, static_cast<int32_t>(n), strict ? U_SENTINEL : 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) {
      out.clear();
      return Status::Invalid;
    }
    written += static_cast<size_t>(len);
    pos += n;
  }
  out.resize(written);
  return Status::Ok;
}

// UTF-8 takes its own path and needs no converter; other pages use the thread's cached one. On
// Invalid the output is empty, never a partial text.
Status Decode(UINT codePage, std::string_view in, std::u16string& out, bool strict) {
  UINT cp = ResolveCodePage(codePage);
  if (cp == CP_UTF8) return DecodeUtf8(in, out, strict);
  UConverter* conv = ConverterFor(cp);
  if (!conv) return Status::BadCodePage;
  UErrorCode err = U_ZERO_ERROR;
  // The callback is set on each call because the cached converter still holds the one from the
  // call before, which may have had the other strictness.
  if (strict)
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  else
    ucnv_setToUCallBack(conv, ToUDefaultChar, nullptr, nullptr, nullptr, &err);
  out.resize(in.size() + 16);
  UChar* target = out.data();
  const char* source = in.data();
  for (;;) {
    // ICU functions return at once when handed a failure code, so the overflow of the previous
    // round must be cleared.
    err = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, out.data() + out.size(), &source, in.data() + in.size(), nullptr, true, &err);
    // ICU has advanced source and target past what it converted, so the loop resumes there. The
    // target is kept as an offset across the resize, which may move the storage.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      size_t used = static_cast<size_t>(target - out.data());
      out.resize(out.size() * 2);
      target = out.data() + used;
      continue;
    }
    break;
  }
  if (U_FAILURE(err)) {
    out.clear();
    return Status::Invalid;
  }
  out.resize(static_cast<size_t>(target - out.data()));
  return Status::Ok;
}

// The strict flag matters only to UTF-8; for other pages unmappable characters go to the callback.
// The UTF-8 path leaves usedDefault false, even when it writes U+FFFD.
Status Encode(UINT codePage, std::u16string_view in, std::string& out, bool strict, const char* defaultChar,
              bool* usedDefault) {
  if (usedDefault) *usedDefault = false;
  UINT cp = ResolveCodePage(codePage);
  if (cp == CP_UTF8) return EncodeUtf8(in, out, strict);
  UConverter* conv = ConverterFor(cp);
  if (!conv) return Status::BadCodePage;
  // A null or empty defaultChar falls back to '?'.
  FromUContext ctx{defaultChar && *defaultChar ? defaultChar : "?", 1, false};
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(conv, FromUDefaultChar, &ctx, nullptr, nullptr, &err);
  // A starting size from the converter's largest output per code unit; the loop doubles it if that
  // is not enough.
  out.resize(in.size() * static_cast<size_t>(ucnv_getMaxCharSize(conv)) + 16);
  char* target = out.data();
  const UChar* source = in.data();
  for (;;) {
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(conv, &target, out.data() + out.size(), &source, in.data() + in.size(), nullptr, true, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      size_t used = static_cast<size_t>(target - out.data());
      out.resize(out.size() * 2);
      target = out.data() + used;
      continue;
    }
    break;
  }
  // The converter is cached; it must not keep a pointer to this frame.
  UErrorCode resetErr = U_ZERO_ERROR;
  // Done before the error check so that the failing path restores the callback as well.
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &resetErr);
  if (U_FAILURE(err)) {
    out.clear();
    return Status::Invalid;
  }
  out.resize(static_cast<size_t>(target - out.data()));
  if (usedDefault) *usedDefault = ctx.used;
  return Status::Ok;
}

// The Win32 ending of both conversions: the status as a last error, then the
// size asked for (output size 0), the converted text, or the part that fits
// and ERROR_INSUFFICIENT_BUFFER.
template <typename Out>
int FinishConversion(Status status, const std::basic_string<Out>& out, Out* dest, int capacity) {
  switch (status) {
    case Status::BadCodePage:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    case Status::Invalid:
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    case Status::Ok:
      break;
  }
  // The Win32 functions return the size as an int, so a longer result cannot be reported.
  if (out.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const int needed = static_cast<int>(out.size());
  // A size query: dest may be null here and is not touched.
  if (capacity == 0) return needed;
  // With "hello" and a capacity of 3, dest receives "hel" with no terminator and the result is 0.
  if (needed > capacity) {
    std::copy_n(out.data(), capacity, dest);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy_n(out.data(), needed, dest);
  return needed;
}

}  // namespace

// Converts into a local string first, so a size query costs as much as the conversion itself and
// reports the exact size.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR mb, int cbMultiByte, LPWSTR wide, int cchWideChar) {
  if (!mb || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 includes the terminating zero in the input, and so in the output and the count:
  // "ab" gives 3. With an explicit length no terminator is added.
  size_t inLen = cbMultiByte == -1 ? std::strlen(mb) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string out;
  const Status status = Decode(codePage, std::string_view(mb, inLen), out, (flags & MB_ERR_INVALID_CHARS) != 0);
  return FinishConversion(status, out, wide, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR mb, int cbMultiByte,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!wide || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !mb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Resolved before the check below, so that CP_ACP is refused a default character as well when
  // the ANSI page is UTF-8. Passing cp on also keeps one page for the whole call if another thread
  // changes the setting meanwhile.
  UINT cp = ResolveCodePage(codePage);
  // Windows refuses a default character for the UTF encodings.
  if ((cp == CP_UTF8 || cp == kUtf7) && (defaultChar || usedDefaultChar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t inLen = cchWideChar == -1 ? plat::StrLen(wide) + 1 : static_cast<size_t>(cchWideChar);
  std::string out;
  bool used = false;
  bool strict = cp == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS) != 0;
  const Status status = Encode(cp, std::u16string_view(wide, inLen), out, strict, defaultChar, &used);
  // Written on a size query too, and when the buffer proves too small, since it depends on the
  // conversion and not on the copy.
  if (status == Status::Ok && usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  return FinishConversion(status, out, mb, cbMultiByte);
}

UINT GetACP() { return g_ansiCodePage.load(std::memory_order_relaxed); }

namespace plat {

// Most texts converted are ASCII (paths, names): a unit is then a byte, and
// needs neither the converter nor a buffer sized for the worst case.
std::string ToUtf8(std::u16string_view text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // The first non-ASCII unit drops the work so far and converts the whole text again from its
    // start.
    if (text[i] >= 0x80) {
      out.clear();
      EncodeUtf8(text, out, false);
      return out;
    }
    out[i] = static_cast<char>(text[i]);
  }
  return out;
}

// The same shortcut as ToUtf8 in the other direction; invalid bytes become U+FFFD and do not fail
// the call.
std::u16string FromUtf8(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      out.clear();
      DecodeUtf8(text, out, false);
      return out;
    }
    out[i] = static_cast<char16_t>(text[i]);
  }
  return out;
}

// The status is dropped: a page without a converter gives an empty string, and no last error is
// set.
std::string ToCodePage(std::u16string_view text, UINT codePage) {
  std::string out;
  Encode(codePage, text, out, false, nullptr, nullptr);
  return out;
}

std::u16string FromCodePage(std::string_view text, UINT codePage) {
  std::u16string out;
  Decode(codePage, text, out, false);
  return out;
}

// Decodes each sequence by hand and checks its value; an empty text is valid. For E2 82 AC, cp
// goes 0x2, 0x82, 0x20AC.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // inside the text.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses values that a shorter sequence could hold, such as E0 80 80 (0), and those past
    // Unicode's end, such as F4 90 80 80 (0x110000).
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    // Surrogates are not characters in UTF-8: ED A0 80 decodes to 0xD800 and is refused.
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

bool SetAnsiCodePage(UINT codePage) {
  // A symbolic page must not be stored: ResolveCodePage resolves only one step, so a stored CP_ACP
  // would come back as CP_ACP and not as a real page.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == 2 || codePage == CP_THREAD_ACP) return false;
  // Opening the converter proves that ICU supports the page before other calls depend on it. UTF-8
  // is exempt because Decode and Encode handle it without a converter.
  if (codePage != CP_UTF8 && !ConverterFor(codePage)) return false;
  g_ansiCodePage.store(codePage, std::memory_order_relaxed);
  return true;
}

}  // namespace plat
