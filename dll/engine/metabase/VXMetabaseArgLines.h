#pragma once
// Argument texts of the tool's requests that the store builds itself (the
// propagation rules, copies between files): one argument a line, CR LF
// between lines. A text from outside (a rule line, a tag argument) is taken
// only when it is one line, so it can never become further arguments.
#include <string>

#include "win32/WinString.h"

namespace mbargs {

inline bool IsOneLine(const std::u16string& text) { return text.find_first_of(u"\r\n") == std::u16string::npos; }
inline bool IsOneLine(const CString& text) { return IsOneLine(std::u16string(text.GetString())); }

// The lines of the text without the empty ones: the line writer refuses an
// empty line, which the tool would take for a file name.
inline std::u16string WithoutEmptyLines(const std::u16string& text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(u"\r\n", pos);
    if (end == std::u16string::npos) end = text.size();
    if (end > pos) out += text.substr(pos, end - pos) + u"\r\n";
    pos = end + 2;
  }
  return out;
}

// The lines that include one of the tool's argument files.
inline std::u16string ArgFile(const std::u16string& folder, const char16_t* name) {
  return u"-@\r\n" + folder + name + u"\r\n";
}

}  // namespace mbargs
