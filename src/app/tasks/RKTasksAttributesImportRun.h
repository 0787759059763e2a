#pragma once
// What one run of an attribute import carries from step to step; shared by
// the two readers of RKTasksAttributesImport.cpp and
// RKTasksAttributesImportRK3.cpp, and included by nothing else.
#include <map>
#include <vector>

#include "base/VXXML.h"
#include "src/app/tasks/RKTasksAttributes.h"

// A file of the exporting database and the catalogue files that stand for it here.
struct SFileMapping {
  UINT crc = 0;
  ULONG serial = 0;
  CString path;
  std::vector<UINT> fileIds;
};

// A reference attribute of a set the file does not replace that points
// into one it does: after the import it points at the new set's attribute
// of the same name.
struct SAttrImportFollower {
  UINT attributeId = 0;
  CString setName;
  CString attributeName;
};

struct CRKTaskAttributes::SImport {
  IXMLDOMDocument2Ptr document;
  VXSimpleDB::DomainMap sets;
  // The lines of the file the sets and their attributes stand on, for the
  // messages that refuse the file.
  std::map<CString, LONG> setLines;
  std::map<const VXSimpleDB::SAttribute*, LONG> attributeLines;
  std::vector<SAttrImportFollower> followers;
  std::map<UINT, SFileMapping> files;
  DWORD options = 0;
  // The older generation's data set being imported.
  IXMLDOMElementPtr dataSet;
};
