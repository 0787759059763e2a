#pragma once
// The string table of one loaded language: string id to text, ordered and
// compared by UTF-16 code units. The loader's string step and the lookups
// by string id come with the string table itself; until then a load leaves
// it empty.
#include <map>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"

class VXRESMGR_API VXRMStringTable : public CObject {
 public:
  typedef std::map<CString, CString> StringMap;

  VXRMStringTable() = default;
  ~VXRMStringTable() override = default;

  // Empties the map; the name stays.
  void Clear() { m_strings.clear(); }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  const StringMap& GetStringMap() const { return m_strings; }

 private:
  CString m_name;
  StringMap m_strings;
};
