// The loader's string table: the element form, the side-file form and the
// choice between them in the master load. The frame of the load is in
// VXRMLoader.cpp.
#include <functional>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

bool VXRMLoader::LoadStrings(IXMLDOMElementPtr root, VXRMStringTable& strings) {
  return LoadSideFileOrSection(
      root, u"_str", u"string_table", [&](const CString& file) { return LoadStringTable(file, strings); },
      [&](IXMLDOMElementPtr section) { return LoadStringTable(section, strings); });
}

// The side file, when it exists, replaces the main file's section.
bool VXRMLoader::LoadSideFileOrSection(IXMLDOMElementPtr root, const char16_t* pszSuffix, const char16_t* pszSection,
                                       const std::function<bool(const CString&)>& readFile,
                                       const std::function<bool(IXMLDOMElementPtr)>& readSection) {
  const CString sideFile = SideFilePath(pszSuffix);
  if (VXFileSystem::FileExistsStatic(sideFile)) return readFile(sideFile);
  LogSection(pszSection);
  if (!root) return true;
  IXMLDOMElementPtr section(root->selectSingleNode(_bstr_t(pszSection)));
  return section ? readSection(section) : true;
}

bool VXRMLoader::LoadStringTable(IXMLDOMElementPtr section, VXRMStringTable& strings) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadStringTable", __LINE__, kLogSource);
  strings.Clear();
  bool result = true;
  for (IXMLDOMElementPtr group : SelectElements(section, u"string_group"))
    if (!ReadStringGroup(group, strings)) result = false;
  return result;
}

// The group's entries up to its first faulty one.
bool VXRMLoader::ReadStringGroup(IXMLDOMElementPtr group, VXRMStringTable& strings) {
  for (IXMLDOMElementPtr entry : SelectElements(group, u"str")) {
    CString resid;
    if (!VXXML::HasAttribute(entry, u"resid", resid)) return Fail(u"Missing resid for string_table entry");
    IXMLDOMElementPtr text = FindLangElement(entry, u"s");
    if (!text) return Fail(CString(u"Missing s node for string_table entry ") + resid);
    // A later entry with the same id replaces the earlier text.
    strings.Add(ExpandText(resid, false).GetString(), ExpandText(VXXML::NodeTypedValue(text), true));
  }
  return true;
}

bool VXRMLoader::LoadStringTable(const CString& strFile, VXRMStringTable& strings) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadStringTable", __LINE__, kLogSource);
  LogSection(u"string_table");
  return LoadSideFileSection(strFile, u"ressource_file/string_table",
                             [&](IXMLDOMElementPtr section) { return LoadStringTable(section, strings); });
}

bool VXRMLoader::LoadSideFileSection(const CString& strFile, const char16_t* pszSection,
                                     const std::function<bool(IXMLDOMElementPtr)>& read) {
  try {
    IXMLDOMDocument2Ptr document;
    if (!OpenXML(strFile, document)) return false;
    IXMLDOMElementPtr section(document->selectSingleNode(_bstr_t(pszSection)));
    return section ? read(section) : true;
  } catch (const _com_error& e) {
    m_strError = e.ErrorMessage();
    if (m_log) m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kLogSource, u"...");
  }
  return false;
}
