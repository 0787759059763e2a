#pragma once
// The writer of every JSON reply: a handler builds a tree of nodes, asks the
// root for AsStringUTF8 and sends the bytes (written through
// CRKWSJSONWriter, RKWSJSONWriter.h, straight to UTF-8; AsString gives the
// same text in UTF-16). A large part such as a page of file records can be
// written through that writer alone and hung in the tree as one node. Numbers, dates and colours are
// formatted when a node is built or set, in the invariant locale, so the
// text never depends on the user's locale. The text is indented with tabs
// (at most 100) and ends its lines with CR LF.
//
// A tree belongs to the thread that builds it; nodes have no lock. Children
// are held by shared pointers, and a copy of a node shares the children of
// its source.
//
// Error rule: nothing here fails or throws (beyond running out of memory).
// A double that is not finite is written as null, a finite one in the
// shortest form that reads back to the same value (1e-07, 0.5), and text
// holding an unpaired surrogate is written with U+FFFD in its place. Every
// tree is written as JSON: an object member with an empty name is written
// with the name "".
#include <memory>
#include <string>
#include <vector>

#include "webservices/RKWSExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKWSJSONWriter;

class RKWS_API VXJSONNode {
 public:
  enum EType : DWORD {
    TypeNull = 0,
    TypeString = 1,
    TypeLiteral = 2,
    TypeObject = 3,
    TypeArray = 4,
    TypeIdArray = 6,
    // A value already written as UTF-8 JSON (Written below).
    TypeWritten = 7,
  };
  enum EDateFormat : DWORD { DateOnly = 0, TimeOnly = 1, DateTime = 2 };
  enum EColorFormat : DWORD { ColorHex = 0, ColorRGBA = 1 };

  using Ptr = std::shared_ptr<VXJSONNode>;

  // A null name gives an empty one.
  VXJSONNode(LPCTSTR name = nullptr, EType type = TypeNull);
  VXJSONNode(LPCTSTR name, LPCTSTR value);
  VXJSONNode(LPCTSTR name, const CString& value);
  // The bytes are read in the ANSI code page.
  VXJSONNode(LPCTSTR name, const std::string& value);
  VXJSONNode(LPCTSTR name, const char* value);
  VXJSONNode(LPCTSTR name, LONG value);
  VXJSONNode(LPCTSTR name, __int64 value);
  VXJSONNode(LPCTSTR name, unsigned __int64 value);
  VXJSONNode(LPCTSTR name, UINT value);
  VXJSONNode(LPCTSTR name, double value);
  VXJSONNode(LPCTSTR name, bool value);
  // Another format leaves the value empty.
  VXJSONNode(LPCTSTR name, const COleDateTime& value, EDateFormat format);
  VXJSONNode(LPCTSTR name, COLORREF color, EColorFormat format);
  VXJSONNode(LPCTSTR name, const std::vector<UINT>& ids);
  VXJSONNode(LPCTSTR name, const CBitVector& ids);
  VXJSONNode(LPCTSTR name, const std::vector<CString>& texts);

  // A value CRKWSJSONWriter wrote with eAfterName at depth writtenAt; it is
  // indented anew wherever it lands in the tree.
  static Ptr Written(LPCTSTR name, std::string utf8, int writtenAt);

  VXJSONNode(const VXJSONNode& other) = default;
  VXJSONNode& operator=(const VXJSONNode& other) = default;
  virtual ~VXJSONNode();

  void SetNull();
  void SetValue(const CString& value) { m_value = value; }
  void SetInt(__int64 value);
  void SetInt(unsigned __int64 value);
  void SetOid(UINT id);
  void SetDouble(double value);
  void SetBool(bool value);
  void SetDate(const COleDateTime& value);
  void SetTime(const COleDateTime& value);
  void SetDateTime(const COleDateTime& value);
  // Another format leaves the value unchanged.
  void SetColor(COLORREF color, EColorFormat format);
  void SetOids(const std::vector<UINT>& ids) { m_ids = ids; }
  void SetOids(const CBitVector& ids);
  // Becomes an array and appends one nameless string child per text.
  void SetStrings(const std::vector<CString>& texts);
  void AddElement(const Ptr& child) { m_elements.push_back(child); }

  EType Type() const { return m_type; }
  const CString& Name() const { return m_name; }
  const CString& Value() const { return m_value; }
  const std::vector<Ptr>& Elements() const { return m_elements; }
  const std::vector<UINT>& Ids() const { return m_ids; }

  // Control characters, the quote and the backslash escaped; everything
  // else, the solidus and non-ASCII included, as it stands
  // (RKEscapeJSONString, base/RKJSONString.h).
  static CString EscapeString(const CString& text);

  virtual CString AsString(int indent) const;
  virtual std::string AsStringUTF8() const;

 private:
  // How a node's name is written: the root's when it has one (a fragment
  // such as "details"), an object member's always (an empty one as ""), an
  // array element's never.
  enum ENameRule { NameIfAny, NameAlways, NameNever };
  void WriteTo(CString& out, int indent, ENameRule names) const;
  void WriteTo(CRKWSJSONWriter& out, ENameRule names) const;
  void WriteChildren(CString& out, int indent, bool wrapNamedObjects) const;
  // The bytes of the texts written before, in this node and below.
  size_t WrittenBytes() const;

  EType m_type;
  CString m_name;
  CString m_value;
  std::vector<Ptr> m_elements;
  std::vector<UINT> m_ids;
  std::string m_written;
  int m_writtenAt = 0;
};
