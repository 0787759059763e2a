// The missing-translation report: the check of one language, table by
// table, and the report written aside.
#include "resources/VXRMTester.h"

#include <vector>

#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

namespace {

// Gathers the findings for one language in Report and writes them out once, at the end.
// CheckMissingLangResources sets the path and language members first, loads the main document,
// then runs the section checks in the order they appear in the report. The command, menu and
// property sections read the shared Document; the string, message and dialog sections each load a
// document of their own through FilePattern. The sections decide by HasLangChild, which compares
// with Language, so that member must be set and trimmed before any of them runs. Each section
// keeps its own count, which WriteLine raises and WriteCount prints.
constexpr char16_t kTesterSuffixMark[] = u"{t}";

// The elements a multiple-node selection gives, in document order; other nodes are passed over.
template <typename Node>
std::vector<IXMLDOMElementPtr> TesterElements(Node& node, const char16_t* path) {
  // A null node or a null list gives an empty vector, so callers can loop over the result or test
  // it with empty() without a check of their own.
  std::vector<IXMLDOMElementPtr> out;
  if (!node) return out;
  // The path is relative to the node: from the document it starts at the root element, from an
  // element a bare name finds direct children only.
  IXMLDOMNodeListPtr list = node->selectNodes(_bstr_t(path));
  const LONG count = list ? list->Getlength() : 0;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr item = list->Getitem(i);
    if (item && item->GetnodeType() == NODE_ELEMENT) out.emplace_back(item);
  }
  return out;
}

// Whether the element's notrans attribute reads as true.
bool TesterNoTrans(IXMLDOMElementPtr element) {
  CString text;
  bool value = false;
  // All three tests must hold: an element without the attribute, or with a value ParseBool does
  // not accept, is still checked.
  return VXXML::HasAttribute(element, u"notrans", text) && VXXML::ParseBool(text, value) && value;
}

}  // namespace

VXRMTester::VXRMTester() : Report(VXRMTextOutput::eUtf16) {}
VXRMTester::VXRMTester(const VXRMTester& other) = default;
VXRMTester& VXRMTester::operator=(const VXRMTester& other) = default;
VXRMTester::~VXRMTester() = default;

bool VXRMTester::CheckMissingLangResources(const CString& strResourceFile, const CString& strLanguage,
                                           const CString& strReportFile) {
  ResourceFile = strResourceFile;
  // The mark stands between name and extension: app.xml in the folder res gives res\app{t}.xml,
  // from which OpenPartFile makes res\app_str.xml.
  FilePattern = VXFileSystem::GetPathFromFileName(strResourceFile);
  VXFileSystem::AppendBackslash(FilePattern);
  FilePattern += VXFileSystem::GetNameFromFileName(strResourceFile) + kTesterSuffixMark +
                 VXFileSystem::GetExtFromFileName(strResourceFile);
  Language = strLanguage;
  Language.Trim();
  ReportFile = strReportFile;
  // A fresh report, so that a second check with the same tester does not carry the lines of the
  // first.
  Report = VXRMTextOutput(VXRMTextOutput::eUtf16);
  Report.WriteFormat(u"Testing file '%s' for missing language resources for langid '%s'\r\n",
                     VXFileSystem::FullPath(strResourceFile, nullptr).GetString(), Language.GetString());
  // A failed load does not return here, because the error line OpenXML added must still reach the
  // report file through Commit.
  const bool loaded = OpenXML(strResourceFile, Document);
  if (loaded && !IsSupportedLanguage()) {
    Report.WriteFormat(u"The language '%s' is not supported by this resource file.\r\n", Language.GetString());
  } else if (loaded) {
    MLRCheckCommandTable();
    MLRCheckMenuTable();
    MLRCheckObjectProperties();
    MLRCheckStringTable();
    MLRCheckMessageTable();
    MLRCheckDialogTable();
  }
  // Written whole or not at all: an older report stays until this one is complete.
  if (const DWORD failed = Report.Commit(ReportFile)) RKTHROW(RKERR_FILE_CREATE, failed);
  return loaded;
}

bool VXRMTester::OpenXML(const CString& strFile, IXMLDOMDocument2Ptr& document) {
  if (VXRMLoader::ParseDocument(strFile, document)) return true;
  IXMLDOMParseErrorPtr error = document ? document->GetparseError() : IXMLDOMParseErrorPtr();
  Report.WriteFormat(u"Error %ld at line %d: '%s' in file %s", error ? error->GeterrorCode() : LONG(0),
                     error ? error->Getline() : 0, error ? error->Getreason().GetString() : u"", strFile.GetString());
  return false;
}

bool VXRMTester::OpenPartFile(const char16_t* pszSuffix, IXMLDOMDocument2Ptr& document) {
  // The replacement works on a copy; FilePattern keeps its mark for the next part file.
  CString path(FilePattern);
  path.Replace(kTesterSuffixMark, pszSuffix);
  return OpenXML(path, document);
}

bool VXRMTester::IsSupportedLanguage() const {
  // The whole text of a code element must equal the language: de does not match a code de-AT.
  for (IXMLDOMElementPtr language : TesterElements(Document, u"ressource_file/supported_languages/language"))
    for (IXMLDOMElementPtr code : TesterElements(language, u"code"))
      if (VXXML::NodeTypedValue(code) == Language) return true;
  return false;
}

// Only the xml:lang attribute decides. The child's text is not read, so an empty child in the
// right language counts as present, and a child without the attribute never counts.
bool VXRMTester::HasLangChild(IXMLDOMElementPtr element, const char16_t* pszChild, const char16_t* pszOther) const {
  for (IXMLDOMElementPtr child : TesterElements(element, pszChild)) {
    CString lang;
    if (!VXXML::HasAttribute(child, u"xml:lang", lang)) continue;
    if (lang == Language || (pszOther && lang == pszOther)) return true;
  }
  return false;
}

void VXRMTester::WriteLine(const char16_t* pszKind, const CString& strResID, LONG& nCount) {
  if (pszKind) Report.WriteFormat(u"\t%s\t%s\r\n", pszKind, strResID.GetString());
  else Report.WriteFormat(u"\t%s\r\n", strResID.GetString());
  // Counting here keeps the section's total equal to the number of its lines.
  ++nCount;
}

void VXRMTester::WriteCount(LONG nCount) {
  Report.WriteFormat(u"[%ld missing resources]\r\n\r\n", nCount);
}

void VXRMTester::CheckPlainTable(IXMLDOMDocument2Ptr document, const char16_t* pszHeader, const char16_t* pszPath,
                                 const char16_t* pszChild, bool bHonourNoTrans) {
  Report.Write(pszHeader);
  LONG count = 0;
  for (IXMLDOMElementPtr element : TesterElements(document, pszPath)) {
    CString resid;
    // An element without a resid could not be named in the report and is neither listed nor
    // counted. Of three elements, one notrans, one translated and one not, a table that honours
    // notrans lists one.
    if ((bHonourNoTrans && TesterNoTrans(element)) || !VXXML::HasAttribute(element, u"resid", resid)) continue;
    if (!HasLangChild(element, pszChild)) WriteLine(nullptr, resid, count);
  }
  WriteCount(count);
}

void VXRMTester::MLRCheckCommandTable() {
  CheckPlainTable(Document, u"[command_table]\r\n", u"ressource_file/command_table/command_group/cmd", u"c", true);
}

void VXRMTester::MLRCheckMenuTable() {
  Report.Write(u"[menu_table]\r\n");
  LONG count = 0;
  for (IXMLDOMElementPtr menu : TesterElements(Document, u"ressource_file/menu_table/menu")) MLRCheckMenu(menu, count);
  WriteCount(count);
}

// The count is passed down by reference, so sub-menus at every depth add to the one total of the
// section.
void VXRMTester::MLRCheckMenu(IXMLDOMElementPtr menu, LONG& nCount) {
  CString resid;
  if (!VXXML::HasAttribute(menu, u"resid", resid)) return;
  const std::vector<IXMLDOMElementPtr> names = TesterElements(menu, u"name");
  bool named = false;
  for (IXMLDOMElementPtr name : names) named = named || HasLangChild(name, u"n");
  // One name element with the language is enough for the menu. A menu with no name element at all
  // is not reported, but its sub-menus are still visited.
  if (!named && !names.empty()) WriteLine(nullptr, resid, nCount);
  for (IXMLDOMElementPtr child : TesterElements(menu, u"menu")) MLRCheckMenu(child, nCount);
}

void VXRMTester::MLRCheckObjectProperties() {
  Report.Write(u"[object_properties_table]\r\n");
  LONG count = 0;
  for (IXMLDOMElementPtr property :
       TesterElements(Document, u"ressource_file/object_properties_table/property_group/property")) {
    CString resid;
    if (TesterNoTrans(property) || !VXXML::HasAttribute(property, u"resid", resid)) continue;
    // The name is required even when the property has no name element, whereas desc and group are
    // reported only when such an element exists. One property can thus add up to three lines.
    if (!HasLangChild(property, u"name")) WriteLine(u"name", resid, count);
    // A description or group "default" stands for every language.
    for (const char16_t* part : {u"desc", u"group"})
      if (!HasLangChild(property, part, u"default") && !TesterElements(property, part).empty())
        WriteLine(part, resid, count);
  }
  WriteCount(count);
}

void VXRMTester::MLRCheckStringTable() {
  // The part document is local and released on return; Document keeps the main file.
  IXMLDOMDocument2Ptr part;
  if (OpenPartFile(u"_str", part))
    CheckPlainTable(part, u"[string_table]\r\n", u"ressource_file/string_table/string_group/str", u"s", true);
}

void VXRMTester::MLRCheckMessageTable() {
  IXMLDOMDocument2Ptr part;
  if (OpenPartFile(u"_msg", part))
    CheckPlainTable(part, u"[message_table]\r\n", u"ressource_file/message_table/message_group/msg", u"m", false);
}

void VXRMTester::MLRCheckDialogTable() {
  IXMLDOMDocument2Ptr part;
  if (!OpenPartFile(u"_dlg", part)) return;
  Report.Write(u"[dialog_table]\r\n");
  LONG count = 0;
  for (IXMLDOMElementPtr dialog : TesterElements(part, u"ressource_file/dialog_table/dialog")) {
    CString resid;
    // A dialog without a resid is passed over with all its controls and lists.
    if (VXXML::HasAttribute(dialog, u"resid", resid)) CheckDialog(dialog, resid, count);
  }
  WriteCount(count);
}

// Every line of a dialog carries the dialog's resid.
void VXRMTester::CheckDialog(IXMLDOMElementPtr dialog, const CString& strResID, LONG& nCount) {
  // A dialog with no caption element is reported too. A missing caption and two untranslated
  // controls give three lines with the same resid and add 3 to the count.
  if (!HasLangChild(dialog, u"caption")) WriteLine(u"caption", strResID, nCount);
  for (IXMLDOMElementPtr control : TesterElements(dialog, u"ctrl"))
    if (!HasLangChild(control, u"c")) WriteLine(u"ctrl", strResID, nCount);
  for (IXMLDOMElementPtr texts : TesterElements(dialog, u"textdata")) {
    // The attribute is read on the block, so it exempts all td entries in it at once; the controls
    // above are checked without regard to it.
    if (TesterNoTrans(texts)) continue;
    for (IXMLDOMElementPtr text : TesterElements(texts, u"td"))
      if (!HasLangChild(text, u"t")) WriteLine(u"textdata", strResID, nCount);
  }
  // A list entry with a neutral text counts as translated.
  for (IXMLDOMElementPtr list : TesterElements(dialog, u"listdata")) {
    if (TesterNoTrans(list)) continue;
    for (IXMLDOMElementPtr entry : TesterElements(list, u"ld"))
      if (!HasLangChild(entry, u"l", u"x-default")) WriteLine(u"listdata", strResID, nCount);
  }
}
