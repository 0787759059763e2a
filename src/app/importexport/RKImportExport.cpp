// CRKImportExport and its preset record (RKImportExport.h).
#include "src/app/importexport/RKImportExport.h"

#include <array>
#include <utility>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"

namespace {

// Holds what the import/export modules share: the table of built-in modules, the step that turns a
// table row into an info record, the resolving of a context into file ids, and the base preset
// record. EBuiltIn values index the table directly, so its rows must stay in the order of that
// enum. SetBuiltInInfo joins a row with texts from the resource manager and a version read from
// the running program file. A preset's Store and Load form a pair and must keep the same fields in
// the same order.
constexpr std::array<CRKImportExport::SBuiltIn, 6> kImportExportBuiltIns = {{
    {u"BEA34F9F-23C7-449A-B4A4-7F8C665AF25B", 0x1E006, 0, u"VXR_IMPEXP_PRINTING_NAME", u"VXR_IMPEXP_PRINTING_DESC",
     147},
    {u"1EB0B2F6-54F3-4326-BE13-FA7CAB0C1FB6", 0x1E006, 0, u"VXR_IMPEXP_EMAIL_EXPORT_NAME",
     u"VXR_IMPEXP_EMAIL_EXPORT_DESC", 146},
    {u"A4D37A1C-D4DD-4BF9-B3E5-C00F77E6592E", 0x21001, 4, u"VXR_IMPEXP_GROUPS_IMPORT_NAME",
     u"VXR_IMPEXP_GROUPS_IMPORT_DESC", 143},
    {u"AECADFB6-F569-413C-BF73-BD5FEE8DF134", 0x08002, 4, u"VXR_IMPEXP_GROUPS_EXPORT_NAME",
     u"VXR_IMPEXP_GROUPS_EXPORT_DESC", 142},
    {u"02982B5C-9D97-4847-989B-8795CB963D84", 0x1E006, 0, u"VXR_IMPEXP_TEXT_EXPORT_NAME",
     u"VXR_IMPEXP_TEXT_EXPORT_DESC", 141},
    {u"BA12C882-D45A-4C22-9D9F-0A21292F5B3B", 0x1E006, 0, u"VXR_IMPEXP_IMAGEEXPORT_NAME",
     u"VXR_IMPEXP_IMAGEEXPORT_DESC", 144},
}};

// Extensions the category import reads.
constexpr const char16_t* kImportExportCategoryExtensions[] = {u".RKCS", u".RKCSX"};

// The punctuation a preset name may hold besides letters, digits and spaces.
constexpr std::u16string_view kImportExportNamePunctuation = u"%&()+,-./[]_";

// Without a resource manager the text is empty, so a module may carry an empty name or
// description.
CString ImportExportString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

}  // namespace

const CRKImportExport::SBuiltIn& CRKImportExport::BuiltIn(EBuiltIn module) {
  return kImportExportBuiltIns[static_cast<size_t>(module)];
}

CString CRKImportExport::BuiltInVersionText() {
  CString version(u"5,8,0,3");
  char16_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  VXFSFileVersionInfo info;
  // GetModuleFileNameW answers 0 on failure and the buffer size when the path was cut off, so both
  // ends are refused before the path is used. The fallback text has commas where the computed one
  // has dots.
  if (length == 0 || length >= MAX_PATH || !VXFileSystem::GetVersionInfo(CString(path), info)) return version;
  const VS_FIXEDFILEINFO& fixed = info.m_FixedInfo;
  // Each DWORD packs two 16-bit parts. MS 0x00050008 with LS 0x00020003 gives "5.8.5": 5, 8, then
  // 2 + 3. Build and revision cannot be told apart again from the sum.
  version.Format(u"%lu.%lu.%lu", fixed.dwProductVersionMS >> 16, fixed.dwProductVersionMS & 0xFFFF,
                 (fixed.dwProductVersionLS >> 16) + (fixed.dwProductVersionLS & 0xFFFF));
  return version;
}

void CRKImportExport::SetBuiltInInfo(EBuiltIn module) {
  const SBuiltIn& entry = BuiltIn(module);
  // Starting from an empty record keeps a second call from appending the extensions twice.
  m_info = SInfo();
  m_info.id = entry.id;
  // Sums of EFlag bits: 0x1E006 is files, folders, categories and collections (0x1E000) plus
  // managed presets (4) and export (2); 0x21001 is shell files, run button and import.
  m_info.flags = entry.flags;
  m_info.kind = entry.kind;
  m_info.name = ImportExportString(entry.nameId);
  m_info.description = ImportExportString(entry.descriptionId);
  m_info.icon = entry.icon;
  m_info.version = BuiltInVersionText();
  m_info.vendor = u"The Orvida developers";
  m_info.copyright.Format(u"Copyright \u00A9 %d The Orvida developers", COleDateTime::GetCurrentTime().GetYear());
  if (module == EBuiltIn::eGroupsImport)
    for (const char16_t* extension : kImportExportCategoryExtensions) m_info.extensions.emplace_back(extension);
}

// A folder and its sub-folder (with sub-items) both hold the sub-folder's
// files: each file is exported or printed once, where it was first seen.
bool CRKImportExport::ResolveFileIds(CRKIEManager* manager, const SExecutionContext& context,
                                     std::vector<UINT>& fileIds, int includeSubItems) {
  try {
    // Just the value 1 asks for recursion here; any other value passes no option and leaves the
    // choice to the context.
    CRKIEManager::ResolveContextFiles(manager, context, fileIds,
                                      includeSubItems == 1 ? CRKIEManager::eResolveRecursive : 0);
    return true;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    // Resolving may have added some ids before it threw; clearing keeps a caller from working on
    // half a list.
    fileIds.clear();
    return false;
  }
}

// ---- SPreset

void CRKImportExport::SPreset::Assign(const SPreset& other) {
  if (&other == this) return;
  strModule = other.strModule;
  strName = other.strName;
  strAuxText = other.strAuxText;
  dwAuxValue = other.dwAuxValue;
}

bool CRKImportExport::SPreset::Less(const SPreset& other) const {
  const int module = strModule.Compare(other.strModule);
  if (module != 0) return module < 0;
  // Two records equal in both keys answer false in either direction, as a sort order requires.
  // Names that collate as equal count as equal here even when their characters differ.
  return strName.Collate(other.strName) < 0;
}

bool CRKImportExport::SPreset::Store(CRKFile* file) const {
  *file << kVersion << strModule << strName << strAuxText << static_cast<unsigned int>(dwAuxValue);
  return true;
}

bool CRKImportExport::SPreset::Load(CRKFile* file) {
  // The version has to be read to move the stream on to the module id, though its value decides
  // nothing. If a later read throws, the strings read so far are already replaced while dwAuxValue
  // still has its old value.
  WORD version = 0;
  unsigned int value = 0;
  *file >> version >> strModule >> strName >> strAuxText >> value;
  dwAuxValue = value;
  return true;
}

// Letters and digits by Unicode's classes: a name such as "Köln 2" or a
// Japanese one is as good as an ASCII one.
bool CRKImportExport::SPreset::IsValidName(const CString& name) {
  if (name.IsEmpty()) return false;
  const std::u16string_view text(name.GetString(), static_cast<size_t>(name.GetLength()));
  for (const char16_t c : text) {
    // "A/B (50%)" passes, since each character is a letter, digit, space or listed sign; "A:B"
    // fails at the colon.
    if (c == u' ' || ::iswalnum(c) || kImportExportNamePunctuation.find(c) != std::u16string_view::npos) continue;
    return false;
  }
  return true;
}
