#pragma once
// CRKWSJSONWriter: JSON written as it is produced, straight into UTF-8
// bytes, in the layout of VXJSONNode's replies (tabs of indent, at most
// 100; CR LF line ends; "name" : value; the same number, date and escape
// forms). A page of file records is written through it without a node a
// key; the node tree writes its UTF-8 text through it too, so the two never
// differ.
//
// A writer belongs to the thread that uses it and writes into a string the
// caller owns. The caller keeps the JSON shape: Key only directly inside an
// object (or once before the first value), one value after each Key, each
// Begin closed by one End.
//
// Error rule: nothing here fails or throws (beyond running out of memory).
// A double that is not finite is written as null, a date that is not valid
// as an empty string, an unpaired surrogate as U+FFFD.
#include <string>
#include <string_view>
#include <vector>

#include "webservices/RKWSExport.h"
#include "webservices/http/VXJSONNode.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSJSONWriter {
 public:
  // Where the first value goes: at the start of a line, after the tabs of
  // depth, or on a line already begun (after a member's name), its inner
  // lines indented below depth.
  enum EStart { eLineStart, eAfterName };

  explicit CRKWSJSONWriter(std::string& out, int depth = 0, EStart start = eLineStart);

  CRKWSJSONWriter& Key(std::u16string_view name);
  // A name of plain ASCII that needs no escape, as the code's own keys are.
  CRKWSJSONWriter& Key(std::string_view name);
  void String(std::u16string_view text);
  // The two texts one after the other as one string (a folder's part and a name).
  void String(std::u16string_view first, std::u16string_view second);
  // Written as it stands (numbers and words formatted by the caller).
  void Literal(std::u16string_view text);
  void Null();
  void Bool(bool value);
  void Int(long long value);
  void UInt(unsigned long long value);
  void Double(double value);
  void Date(const COleDateTime& value, VXJSONNode::EDateFormat format);
  void Ids(const std::vector<UINT>& ids);
  void BeginObject();
  void BeginArray();
  void End();
  // A value another writer wrote with eAfterName at depth writtenAt, its
  // lines indented anew for the place it lands in.
  void Written(std::string_view text, int writtenAt);

  // The formats shared with the node tree, which keeps its values as text.
  static std::string DoubleText(double value);
  static std::string DateText(const COleDateTime& value, VXJSONNode::EDateFormat format);
  static void AppendDateText(std::string& out, const COleDateTime& value, VXJSONNode::EDateFormat format);
  // Text of a JSON value moved from depth writtenAt to depth: every line
  // after the first gets its tabs shifted by the difference.
  static void AppendReindented(std::string& out, std::string_view text, int writtenAt, int depth);

 private:
  // The comma, line end and tabs a value or member needs before it.
  void Prefix();
  void Open(char bracket);
  int Depth() const { return m_base + static_cast<int>(m_counts.size()); }

  std::string& m_out;
  int m_base;
  bool m_named;
  // The children written so far of each open object or array.
  std::vector<size_t> m_counts;
  std::vector<char> m_closers;
};
