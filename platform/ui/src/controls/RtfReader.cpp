/*
 * Turns RTF bytes into UTF-16 text in one pass. Run looks at one character at a time: braces open
 * and close group states, a backslash goes to ControlWord and on to Word, and other bytes are
 * collected. Text comes out by two paths, raw bytes that wait in m_bytes for the code page and
 * ready UTF-16 passed to Text, and Flush keeps the two in order. Both paths first serve the count
 * of fall-back characters to drop, then the group's skip flag.
 */
#include "controls/RtfReader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "win32/TextConv.h"

namespace plat::ui {

namespace {

// What a group carries from its enclosing group.
struct RtfGroupState {
  bool skip = false;    // a destination without body text
  int fallback = 1;     // \ucN: characters that stand in for a \uN
};

bool RtfIsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "fonttbl", "colortbl", "stylesheet", "info",     "pict",    "object", "fldinst", "header",
      "footer",  "headerl",  "headerr",    "footerl",  "footerr", "footnote", "listtable", "listoverridetable",
      "revtbl",  "rsidtbl",  "generator",  "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
      "datastore", "filetbl", "pgdsctbl", "nonshppict", "bkmkstart", "bkmkend",
  };
  for (std::string_view s : kSkipped)
    if (word == s) return true;
  return false;
}

class RtfParser {
 public:
  explicit RtfParser(std::string_view in) : m_in(in) {}

  // Good for one call per parser, since the output is moved out at the end. The base state pushed
  // first is never popped, so State() has an element even after surplus closing braces; it counts
  // toward kRtfMaxDepth.
  std::u16string Run() {
    m_states.push_back(RtfGroupState{});
    while (m_pos < m_in.size()) {
      const char c = m_in[m_pos];
      if (c == '{') {
        ++m_pos;
        Flush();
        if (m_states.size() < kRtfMaxDepth)
          m_states.push_back(m_states.back());
        else
          ++m_unkept;
      } else if (c == '}') {
        ++m_pos;
        Flush();
        if (m_unkept)
          --m_unkept;
        else if (m_states.size() > 1)
          m_states.pop_back();
        m_skipNext = 0;
      } else if (c == '\\') {
        ++m_pos;
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        // Raw line breaks only wrap the source and are no text; paragraphs come from control words
        // or from a backslash before the break.
        ++m_pos;
      } else {
        ++m_pos;
        Byte(static_cast<unsigned char>(c));
      }
    }
    Flush();
    return std::move(m_out);
  }

 private:
  RtfGroupState& State() { return m_states.back(); }

  void Byte(unsigned char b) {
    if (m_skipNext > 0) {
      --m_skipNext;
      return;
    }
    // Bytes are gathered rather than converted singly because a character may span several: in
    // code page 932, \'82\'a0 is one character, U+3042.
    if (!State().skip) m_bytes.push_back(static_cast<char>(b));
  }
  void Text(std::u16string_view text) {
    if (m_skipNext > 0) {
      --m_skipNext;
      return;
    }
    // Pending bytes stand earlier in the document, so they must go out before this text.
    Flush();
    if (!State().skip) m_out.append(text);
  }
  // Bytes collected so far, in the document's code page.
  void Flush() {
    if (m_bytes.empty()) return;
    m_out += plat::FromCodePage(m_bytes, m_codePage);
    m_bytes.clear();
  }

  void ControlWord() {
    if (m_pos >= m_in.size()) return;
    const char c = m_in[m_pos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++m_pos;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          Byte(static_cast<unsigned char>(c));
          return;
        case '~':
          Text(u"\u00A0");
          return;
        case '_':
          Text(u"\u2011");
          return;
        case '-':
          return;  // an optional hyphen
        case '*':
          State().skip = true;
          return;
        case '\'': {
          // \'e9 gives the byte 0xE9. If two hex digits do not follow, the position stays just
          // after the apostrophe and what comes next is read as ordinary input.
          if (m_pos + 2 <= m_in.size()) {
            const std::string hex(m_in.substr(m_pos, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
              m_pos += 2;
              Byte(static_cast<unsigned char>(value));
            }
          }
          return;
        }
        case '\r':
        case '\n':
          Text(u"\r\n");
          return;
        default:
          return;
      }
    }
    const size_t start = m_pos;
    while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos]))) ++m_pos;
    const std::string_view word = m_in.substr(start, m_pos - start);
    bool hasParam = false;
    long param = 0;
    const size_t numberStart = m_pos;
    if (m_pos < m_in.size() && (m_in[m_pos] == '-' || std::isdigit(static_cast<unsigned char>(m_in[m_pos])))) {
      ++m_pos;
      // Takes at most 11 characters, enough for a sign and ten digits; any digits beyond are read
      // as text. A lone "-" counts as no parameter.
      while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos])) && m_pos - numberStart < 11)
        ++m_pos;
      const std::string digits(m_in.substr(numberStart, m_pos - numberStart));
      param = std::strtol(digits.c_str(), nullptr, 10);
      hasParam = digits != "-";
    }
    if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos;  // the delimiter belongs to the word
    Word(word, hasParam, param);
  }

  // Words not matched here, such as formatting, are dropped without a trace in the text.
  void Word(std::string_view word, bool hasParam, long param) {
    if (word == "par" || word == "line" || word == "sect" || word == "page") {
      Text(u"\r\n");
    } else if (word == "tab") {
      Text(u"\t");
    } else if (word == "emdash") {
      Text(u"\u2014");
    } else if (word == "endash") {
      Text(u"\u2013");
    } else if (word == "bullet") {
      Text(u"\u2022");
    } else if (word == "lquote") {
      Text(u"\u2018");
    } else if (word == "rquote") {
      Text(u"\u2019");
    } else if (word == "ldblquote") {
      Text(u"\u201C");
    } else if (word == "rdblquote") {
      Text(u"\u201D");
    } else if (word == "u" && hasParam) {
      const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
      Text(std::u16string_view(&unit, 1));
      m_skipNext = State().fallback;
    } else if (word == "uc" && hasParam) {
      State().fallback = param < 0 ? 0 : static_cast<int>(std::min<long>(param, 8));
    } else if (word == "ansicpg" && hasParam && param > 0) {
      // Bytes already collected belong to the old code page and must be converted before it
      // changes.
      Flush();
      m_codePage = static_cast<unsigned>(param);
    } else if (RtfIsSkippedDestination(word)) {
      State().skip = true;
    }
  }

  std::string_view m_in;
  size_t m_pos = 0;
  std::vector<RtfGroupState> m_states;
  size_t m_unkept = 0;  // groups open beyond the kept ones
  int m_skipNext = 0;   // fall-back characters still to skip
  unsigned m_codePage = 1252;
  std::string m_bytes;
  std::u16string m_out;
};

}  // namespace

// Input shorter than five bytes simply compares unequal; substr does not throw at offset 0.
bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

std::u16string RtfToText(std::string_view bytes) { return RtfParser(bytes).Run(); }

}  // namespace plat::ui
