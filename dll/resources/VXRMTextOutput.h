#pragma once
// The text files the resource manager's developer tools write (C headers,
// the RC file, the stock-id XML, the help project's files, the alias log and
// the missing-translation report). The whole text is gathered first and
// written aside: a new file beside the target takes the target's place only
// once all of it has reached the disk, so a full disk or a failing write
// leaves an older file whole and never half-written.
//
// Two forms: 8-bit text in the ANSI code page with every "\n" written as
// CR LF (a text-mode file), or UTF-16 little-endian after its byte-order
// mark, written as given.
//
// Error rule: Commit answers ERROR_SUCCESS or the Win32 error of the first
// failure; appending never fails. Header-only, so that the loader's sources
// that the tests compile on their own use it too.
#include <ctime>
#include <string>

#include "win32/CrtStrftime.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRMTextOutput {
 public:
  enum EForm { eAnsiText, eUtf16 };
  // The makers' web site, which the comment lines of the files name.
  static constexpr const char16_t* kMakersSite = u"www.orvida.org";

  // The local date and time as the run time's "%c" gives it, for the files'
  // "created" lines.
  static CString TimeStamp() {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char16_t buffer[128] = {};
    wcsftime(buffer, 128, u"%c", &local);
    return CString(buffer);
  }

  explicit VXRMTextOutput(EForm form) : m_form(form) {}

  VXRMTextOutput& Write(const CString& text) {
    m_text += text.str();
    return *this;
  }
  VXRMTextOutput& Write(const char16_t* text) {
    m_text += text;
    return *this;
  }
  template <typename... Args>
  VXRMTextOutput& WriteFormat(const char16_t* format, const Args&... args) {
    CString line;
    line.Format(format, args...);
    return Write(line);
  }
  const std::u16string& Text() const { return m_text; }

  // The bytes the file gets.
  std::string Bytes() const {
    if (m_form == eUtf16) {
      std::string bytes = "\xFF\xFE";
      bytes.reserve(2 + m_text.size() * 2);
      for (char16_t unit : m_text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      }
      return bytes;
    }
    std::u16string lines;
    lines.reserve(m_text.size() + m_text.size() / 16);
    for (char16_t c : m_text) {
      if (c == u'\n') lines += u'\r';
      lines += c;
    }
    return plat::ToCodePage(lines, CP_ACP);
  }

  DWORD Commit(const CString& path) const {
    const std::string bytes = Bytes();
    return plat::WriteFileAside(path.str(), [&bytes](HANDLE file) {
      DWORD done = 0;
      const DWORD size = static_cast<DWORD>(bytes.size());
      return WriteFile(file, bytes.data(), size, &done, nullptr) && done == size;
    });
  }

 private:
  EForm m_form;
  std::u16string m_text;
};
