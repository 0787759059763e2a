#include "webservices/http/RKWSJSONWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/RKJSONString.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace {

constexpr int kJSONWriterMaxIndent = 100;

void JSONWriterTabs(std::string& out, int level) { out.append(static_cast<size_t>(std::clamp(level, 0, kJSONWriterMaxIndent)), '\t'); }

// Most names and values are plain ASCII and are copied byte for byte; the
// rest take the one escape and the one converter every writer uses.
void JSONWriterAppendText(std::string& out, std::u16string_view text, bool escape) {
  bool ascii = true, plain = true;
  for (const char16_t c : text) {
    if (c >= 0x80) ascii = false;
    else if (c < 0x20 || c == u'"' || c == u'\\') plain = false;
  }
  if (ascii && (plain || !escape)) {
    const size_t at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char16_t c) { return static_cast<char>(c); });
    return;
  }
  if (plain || !escape) {
    out += plat::ToUtf8(text);
    return;
  }
  const CString escaped = RKEscapeJSONString(CString(text));
  out += ascii ? std::string(escaped.view().begin(), escaped.view().end()) : plat::ToUtf8(escaped.view());
}

// Appended by length: a range of pointers took the string's general
// replace, a call and its checks for every number of every record.
template <typename T>
void JSONWriterNumber(std::string& out, T value) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<size_t>(written.ptr - text));
}

// Digits of a number, at least width of them, at to; gives the end.
char* JSONWriterDigits(char* to, unsigned value, int width) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) *to++ = '0';
  while (count > 0) *to++ = digits[--count];
  return to;
}

// The comma, the line's end and the indent of every member and element,
// each a part of one text.
struct JSONWriterLead {
  char text[3 + kJSONWriterMaxIndent];
  constexpr JSONWriterLead() : text{',', '\r', '\n'} {
    for (int i = 0; i < kJSONWriterMaxIndent; ++i) text[3 + i] = '\t';
  }
};
constexpr JSONWriterLead kJSONWriterLead;

}  // namespace

CRKWSJSONWriter::CRKWSJSONWriter(std::string& out, int depth, EStart start)
    : m_out(out), m_base(depth), m_named(start == eAfterName) {}

void CRKWSJSONWriter::Prefix() {
  if (m_named) {
    m_named = false;
    return;
  }
  // The comma, the line's end and the indent in one append from one text:
  // every key of every record comes through here.
  const char* const lead = kJSONWriterLead.text;
  const size_t tabs = static_cast<size_t>(std::clamp(Depth(), 0, kJSONWriterMaxIndent));
  if (m_counts.empty()) {
    m_out.append(lead + 3, tabs);
    return;
  }
  const bool comma = m_counts.back()++ > 0;
  m_out.append(lead + (comma ? 0 : 1), (comma ? 3 : 2) + tabs);
}

CRKWSJSONWriter& CRKWSJSONWriter::Key(std::u16string_view name) {
  Prefix();
  m_out += '"';
  JSONWriterAppendText(m_out, name, true);
  m_out += "\" : ";
  m_named = true;
  return *this;
}

CRKWSJSONWriter& CRKWSJSONWriter::Key(std::string_view name) {
  Prefix();
  // Straight into the reply: every key of every record comes through here.
  m_out += '"';
  m_out.append(name.data(), name.size());
  m_out.append("\" : ", 4);
  m_named = true;
  return *this;
}

void CRKWSJSONWriter::String(std::u16string_view text) {
  Prefix();
  m_out += '"';
  JSONWriterAppendText(m_out, text, true);
  m_out += '"';
}

void CRKWSJSONWriter::String(std::u16string_view first, std::u16string_view second) {
  Prefix();
  m_out += '"';
  JSONWriterAppendText(m_out, first, true);
  JSONWriterAppendText(m_out, second, true);
  m_out += '"';
}

void CRKWSJSONWriter::Literal(std::u16string_view text) {
  Prefix();
  JSONWriterAppendText(m_out, text, false);
}

void CRKWSJSONWriter::Null() {
  Prefix();
  m_out += "null";
}

void CRKWSJSONWriter::Bool(bool value) {
  Prefix();
  m_out += value ? "true" : "false";
}

void CRKWSJSONWriter::Int(long long value) {
  Prefix();
  JSONWriterNumber(m_out, value);
}

void CRKWSJSONWriter::UInt(unsigned long long value) {
  Prefix();
  JSONWriterNumber(m_out, value);
}

void CRKWSJSONWriter::Double(double value) {
  Prefix();
  m_out += DoubleText(value);
}

void CRKWSJSONWriter::Date(const COleDateTime& value, VXJSONNode::EDateFormat format) {
  Prefix();
  m_out += '"';
  AppendDateText(m_out, value, format);
  m_out += '"';
}

void CRKWSJSONWriter::Ids(const std::vector<UINT>& ids) {
  Prefix();
  m_out += '[';
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) m_out += ',';
    JSONWriterNumber(m_out, ids[i]);
  }
  m_out += ']';
}

void CRKWSJSONWriter::Open(char bracket) {
  Prefix();
  m_out += bracket;
  m_counts.push_back(0);
  m_closers.push_back(bracket == '{' ? '}' : ']');
}

void CRKWSJSONWriter::BeginObject() { Open('{'); }
void CRKWSJSONWriter::BeginArray() { Open('['); }

// An empty container still has its line end and closing tabs, as the tree writes it.
void CRKWSJSONWriter::End() {
  if (m_counts.empty()) return;
  const char closer = m_closers.back();
  m_counts.pop_back();
  m_closers.pop_back();
  m_out += "\r\n";
  JSONWriterTabs(m_out, Depth());
  m_out += closer;
}

void CRKWSJSONWriter::Written(std::string_view text, int writtenAt) {
  Prefix();
  AppendReindented(m_out, text, writtenAt, Depth());
}

// The shortest text that reads back to the same double: six fixed decimals
// would write 1e-7 as 0.000000 and lose digits of every coordinate. Written
// without the locale, so the point is always "."; "nan" or "inf" would be no
// JSON, so a value that is not finite is null.
std::string CRKWSJSONWriter::DoubleText(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  std::string out(text, written.ptr);
  // A whole value keeps a fraction: readers that tell integers apart read
  // "35" as one, not as the double it is.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// Written digit by digit from one conversion of the date: a page of records
// holds a date in each, and a formatter's parse of the pattern costs more
// than the date.
std::string CRKWSJSONWriter::DateText(const COleDateTime& value, VXJSONNode::EDateFormat format) {
  std::string out;
  AppendDateText(out, value, format);
  return out;
}

// Into the reply itself: a record's two dates each made a text of their own
// on the heap (longer than a short string holds).
void CRKWSJSONWriter::AppendDateText(std::string& out, const COleDateTime& value, VXJSONNode::EDateFormat format) {
  // A value that is not a valid date has no fields to write: it is written
  // empty. The conversion itself tells (a date outside the calendar's range
  // has none), so the date is split once.
  SYSTEMTIME t{};
  if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(t)) return;
  // Made in place and appended once, not a character at a time.
  char text[32];
  char* end = text;
  if (format != VXJSONNode::TimeOnly) {
    end = JSONWriterDigits(end, t.wYear, 4);
    *end++ = '-';
    end = JSONWriterDigits(end, t.wMonth, 2);
    *end++ = '-';
    end = JSONWriterDigits(end, t.wDay, 2);
  }
  if (format == VXJSONNode::DateTime) *end++ = 'T';
  if (format != VXJSONNode::DateOnly) {
    end = JSONWriterDigits(end, t.wHour, 2);
    *end++ = ':';
    end = JSONWriterDigits(end, t.wMinute, 2);
    *end++ = ':';
    end = JSONWriterDigits(end, t.wSecond, 2);
  }
  out.append(text, static_cast<size_t>(end - text));
}

// Strings hold their line ends escaped, so every CR LF in a written value is
// the layout's own and the tabs after it are indentation.
void CRKWSJSONWriter::AppendReindented(std::string& out, std::string_view text, int writtenAt, int depth) {
  if (writtenAt == depth) {
    out += text;
    return;
  }
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) {
      out += text.substr(at);
      return;
    }
    out += text.substr(at, end + 2 - at);
    at = end + 2;
    size_t tabs = 0;
    while (at + tabs < text.size() && text[at + tabs] == '\t') ++tabs;
    JSONWriterTabs(out, static_cast<int>(tabs) - writtenAt + depth);
    at += tabs;
  }
}
