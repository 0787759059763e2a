#pragma once
// The string table of one loaded language: string id to text, ordered and
// compared exactly by UTF-16 code units (no case folding, no trimming). The
// loader fills it during a load; between loads it only answers lookups, on
// the program's user-interface thread (no lock).
//
// Lookups never fail: an id the table does not hold gives the visible
// marker "#RM.STR.MISSING: '<id>'", so a missing translation shows on the
// screen instead of an empty label.
#include <map>
#include <string_view>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"

// Orders string ids by their code units; transparent, so that a lookup by a
// wide-character pointer needs no CString of its own.
struct VXRMStringIDLess {
  typedef void is_transparent;
  bool operator()(const CString& a, const CString& b) const { return a.view() < b.view(); }
  bool operator()(const CString& a, std::u16string_view b) const { return a.view() < b; }
  bool operator()(std::u16string_view a, const CString& b) const { return a < b.view(); }
};

class VXRESMGR_API VXRMStringTable : public CObject {
 public:
  typedef std::map<CString, CString, VXRMStringIDLess> StringMap;

  VXRMStringTable();
  ~VXRMStringTable() override;

  // An id that is present gets the new text.
  void Add(const char16_t* pszID, const CString& strText);
  // Empties the map; the name stays.
  void Clear();
  bool Exists(const char16_t* pszID) const;
  // The text, or the missing-string marker with the id.
  CString Get(const char16_t* pszID) const;
  CString operator[](const char16_t* pszID) const { return Get(pszID); }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  const StringMap& GetStringMap() const { return m_strings; }

 private:
  CString m_name;
  StringMap m_strings;
};
