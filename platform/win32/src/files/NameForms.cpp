// The Windows form of POSIX names, and the names a listing leaves out.
//
// A Linux name is any byte string without '/' and NUL; a Windows name is
// UTF-16 without <>:"/\|?*, controls and a trailing dot or space. The form
// here writes what Windows refuses with units of the private-use range
// U+F000-U+F7FF, which no text of a person's uses, so that every name has a
// form and two names never share one:
//   U+F000 + c   a refused ASCII character c (or a trailing dot or space)
//   U+F700 + b   a byte b (0x80-0xFF) that is not part of UTF-8, and each
//                byte of a real character of the range itself
// Names Windows allows keep their form unit for unit, so catalogues of
// earlier builds read the same.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "files/NameForms.h"
#include "win32/Paths.h"

namespace plat {
namespace {

constexpr char16_t kAsciiEscape = 0xF000;
constexpr char16_t kByteEscape = 0xF700;
constexpr char16_t kRangeEnd = 0xF7FF;

using detail::IsRefusedInName;

// What PosixNameOf reads back as ASCII: the refused ones, and the dot and the
// space a name's end writes escaped. (Never '/' or NUL: no form names a
// second folder or ends a name early.)
constexpr bool IsEscapedAscii(unsigned c) { return c != 0 && (IsRefusedInName(c) || c == '.' || c == ' '); }

// The length of the valid UTF-8 sequence at s[i] (and its character), or 0
// when the byte there starts none: strict, as IsValidUtf8.
size_t SequenceAt(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t n;
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 < 0xF0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 < 0xF5) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return n;
}

void AppendCodePoint(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::atomic<SkippedNameReporter> g_reporter{nullptr};
std::atomic<unsigned long long> g_skipped{0};

void ReportToStandardError(const std::string& posixPath, const char* why) {
  // The bytes as they are would let a name write to the terminal: each one
  // outside printable ASCII is shown by its value.
  std::string shown;
  for (unsigned char c : posixPath) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  std::fprintf(stderr, "Left out %s: %s\n", shown.c_str(), why);
}

}  // namespace

namespace detail {

void AppendWindowsName(std::string_view name, std::u16string& out) {
  const size_t start = out.size();
  size_t i = 0;
  // Most names are ASCII that Windows allows: a unit per byte.
  for (; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 || IsRefusedInName(c)) break;
    out += static_cast<char16_t>(c);
  }
  while (i < name.size()) {
    char32_t cp = 0;
    const size_t n = SequenceAt(name, i, cp);
    if (n == 0) {
      out += static_cast<char16_t>(kByteEscape + static_cast<unsigned char>(name[i]));
      ++i;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char16_t>(IsRefusedInName(cp) ? kAsciiEscape + cp : cp);
    } else if (cp >= kAsciiEscape && cp <= kRangeEnd) {
      for (size_t k = 0; k < n; ++k)
        out += static_cast<char16_t>(kByteEscape + static_cast<unsigned char>(name[i + k]));
    } else {
      AppendCodePoint(cp, out);
    }
    i += n;
  }
  // Windows drops a trailing dot or space and would name another file.
  if (out.size() > start && (out.back() == u'.' || out.back() == u' ') && name != "." && name != "..")
    out.back() = static_cast<char16_t>(kAsciiEscape + out.back());
}

void AppendPosixName(std::u16string_view name, std::string& out) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t u = name[i];
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u >= kAsciiEscape && u < kAsciiEscape + 0x80 && IsEscapedAscii(u - kAsciiEscape)) {
      out += static_cast<char>(u - kAsciiEscape);
    } else if (u >= kByteEscape + 0x80 && u <= kRangeEnd) {
      out += static_cast<char>(u - kByteEscape);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (name[i + 1] - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(0xFFFD, out);  // a lone surrogate names nothing on the disk
    } else {
      AppendUtf8(u, out);
    }
  }
}

void AppendShownBytes(std::string_view bytes, std::u16string& out) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t n = SequenceAt(bytes, i, cp);
    if (n == 0) {
      out += u'\uFFFD';
      ++i;
    } else {
      AppendCodePoint(cp, out);
      i += n;
    }
  }
}

void ReportSkippedName(const std::string& posixFolder, std::string_view name, const char* why) {
  g_skipped.fetch_add(1, std::memory_order_relaxed);
  std::string path = posixFolder == "/" ? std::string() : posixFolder;
  path += '/';
  path += name;
  const SkippedNameReporter reporter = g_reporter.load(std::memory_order_acquire);
  (reporter ? reporter : ReportToStandardError)(path, why);
}

}  // namespace detail

std::u16string WindowsNameOf(std::string_view posixName) {
  std::u16string out;
  out.reserve(posixName.size());
  detail::AppendWindowsName(posixName, out);
  return out;
}

std::string PosixNameOf(std::u16string_view windowsName) {
  std::string out;
  out.reserve(windowsName.size());
  detail::AppendPosixName(windowsName, out);
  return out;
}

bool HasNameEscapes(std::u16string_view text) {
  // Without an early end, which lets the compiler test many units at once:
  // most texts hold no escape and are read whole anyway.
  uint16_t found = 0;
  for (const char16_t c : text) found |= static_cast<uint16_t>(c - kAsciiEscape) <= kRangeEnd - kAsciiEscape ? 1 : 0;
  return found != 0;
}

void SetSkippedNameReporter(SkippedNameReporter reporter) { g_reporter.store(reporter, std::memory_order_release); }

unsigned long long SkippedNameCount() { return g_skipped.load(std::memory_order_relaxed); }

}  // namespace plat
