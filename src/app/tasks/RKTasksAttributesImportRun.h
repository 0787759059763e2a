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

struct CRKTaskAttributes::SImport {
  IXMLDOMDocument2Ptr document;
  VXSimpleDB::DomainMap sets;
  std::map<UINT, SFileMapping> files;
  DWORD options = 0;
  // The older generation's data set being imported.
  IXMLDOMElementPtr dataSet;
};
