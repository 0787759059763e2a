// VXPrintTemplateManager: the catalogue of template files, their previews,
// deletion and the recently used list.
#include "src/app/printing/VXPrintTemplateManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXLangString.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/printing/VXPrintPageTemplateManager.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

using TemplateInfo = VXPrintTemplateManager::STemplateInfo;

constexpr const char16_t* kTemplateManagerPattern = u"*.rkptx";
constexpr const char16_t* kTemplateManagerFirstUse = u"MY_FIRST";
// The pictures beside a template that are its previews, in this order.
constexpr const char16_t* kTemplateManagerPictureExts[] = {u".png", u".jpg", u".jpeg", u".gif"};

COrvidaApp* TemplateManagerApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }
CTZLLogfile* TemplateManagerLog() { return COrvidaApp::CurrentLog(); }

CString TemplateManagerLanguage() {
  COrvidaApp* app = TemplateManagerApp();
  CString language = app ? app->GetLanguage() : CString(u"en");
  language.MakeLower();
  return language;
}

bool TemplateManagerExists(const CString& path) { return VXFileSystem::FileExistsStatic(path); }

// The template's path with its extension replaced.
CString TemplateManagerBeside(const CString& path, const char16_t* ext) {
  CString beside = path;
  VXFileSystem::AppendExtension(beside, ext);
  return beside;
}

// A name the template gives, taken in its folder; empty when it leads out of
// it (an absolute path, or ".." past the folder).
CString TemplateManagerInFolder(const CString& folder, const CString& name) {
  if (name.IsEmpty()) return CString();
  const CString full = VXFileSystem::FullPath(name, folder);
  CString rest;
  if (!VXFileSystem::GetRelativePathName(folder, full, rest) || rest.IsEmpty()) return CString();
  return full;
}

void TemplateManagerWarn(const CString& text, int line) {
  if (CTZLLogfile* log = TemplateManagerLog()) log->AddWarning(text.GetString(), 0, line, RK_SOURCE_FILE);
}

void TemplateManagerToTrash(const CString& path) {
  if (!VXFileSystem::DeleteFileW(path, true))
    TemplateManagerWarn(CString(u"Failed to move '") + path + u"' to the trash.", __LINE__);
}

}  // namespace

VXPrintTemplateManager::VXPrintTemplateManager() : m_pageTemplates(std::make_unique<VXPrintPageTemplateManager>()) {
  m_pageTemplates->LoadTemplates();
}

VXPrintTemplateManager::~VXPrintTemplateManager() = default;

// ---------------------------------------------------------------------------
// The catalogue

bool VXPrintTemplateManager::LoadTemplates(CRKProgressDialogHelper* progress) {
  CTZLLogfile* log = TemplateManagerLog();
  CTZLogfileMethodTracker tracker(log, 10, u"VXPrintTemplateManager::LoadTemplates", __LINE__, RK_SOURCE_FILE);
  try {
    return LoadTemplatesSteps(progress);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXPrintTemplateManager::LoadTemplatesSteps(CRKProgressDialogHelper* progress) {
  m_groups.clear();
  m_nextId = 1;
  bool existed = false;
  ReadRecentlyUsed(existed);
  COrvidaApp* app = TemplateManagerApp();
  if (!app) return false;
  const CString systemFolder = app->GetPrintingFolder();
  LoadFolder(systemFolder, progress);
  if (!existed) AddFirstUseTemplates();
  const CString userFolder = app->GetUserPrintingFolder();
  if (!VXFileSystem::DirectoryExistsStatic(userFolder) && !VXFileSystem::CreateDirectoryW(userFolder))
    TemplateManagerWarn(CString(u"Failed to create the folder '") + userFolder + u"'.", __LINE__);
  // Without a shared folder the application's folders fall back to the
  // user's, which is then listed once.
  if (userFolder.CompareNoCase(systemFolder) != 0) LoadFolder(userFolder, progress);
  SortGroups();
  return true;
}

void VXPrintTemplateManager::ReadRecentlyUsed(bool& existed) {
  std::vector<CString> stored;
  existed = VXSettingsStore::Instance()->GetStringVectorU(kRecentlyUsedKey, stored);
  m_recentlyUsed.clear();
  for (const CString& path : stored)
    if (TemplateManagerExists(path)) m_recentlyUsed.push_back(path);
}

void VXPrintTemplateManager::LoadFolder(const CString& folder, CRKProgressDialogHelper* progress) {
  // The walk itself, without a file system object of its own: that would
  // start the drive caches and a folder monitor for one listing.
  VXFSFolder tree;
  if (!tree.Load(nullptr, folder, VXFSFolder::LoadRecursive | VXFSFolder::SkipFolderLinks,
                 {CString(kTemplateManagerPattern)}, false, -1, nullptr, nullptr))
    return;
  // Sorted, so that ids and the first-use order do not follow the disk's listing.
  std::vector<VXFSFile> files;
  tree.Files(files, true, true);
  for (const VXFSFile& file : files) {
    CString id;
    LoadTemplate(file.FullName(), id);
    if (progress) progress->PumpMessages();
  }
}

// The program's templates meant for a first look go first in the list once:
// each goes to the front, so the last of them ends up first.
void VXPrintTemplateManager::AddFirstUseTemplates() {
  std::vector<CString> ids;
  for (const auto& [group, records] : m_groups)
    for (const TemplateInfo& record : records) {
      CString name = VXFileSystem::GetNameFromFileName(record.Path);
      name.MakeUpper();
      if (record.Kind == eKindSystem && name.Find(kTemplateManagerFirstUse) == 0) ids.push_back(record.Id);
    }
  for (const CString& id : ids) AddLRU(id);
}

bool VXPrintTemplateManager::LoadTemplate(const CString& path, CString& id) {
  CTZLogfileMethodTracker tracker(TemplateManagerLog(), 10, u"VXPrintTemplateManager::LoadTemplate", __LINE__,
                                  RK_SOURCE_FILE);
  auto document = std::make_shared<VXPrintTemplateDocument>();
  VXPrintTemplateLoader loader(TemplateManagerLog());
  if (!loader.LoadTemplateCoreInfo(path, document)) return false;
  const VXPrintTemplateDocument::SProperties& p = document->Props;
  const CString language = TemplateManagerLanguage();
  TemplateInfo record;
  record.Kind = (p.Flags & VXPrintTemplateDocument::eFlagSystemTemplate) ? eKindSystem : eKindUser;
  record.Dynamic = p.DocumentType == VXPrintTemplateDocument::eDocumentDynamic;
  record.Id.Format(u"%d", m_nextId++);
  id = record.Id;
  record.Path = path;
  record.Name = VXLangString::FindByLang(p.Names, language, true, u"");
  if (record.Name.IsEmpty() && !p.Names.empty()) record.Name = p.Names.front().Value();
  record.Description = VXLangString::FindByLang(p.Descriptions, language, true, u"");
  record.Group = VXLangString::FindByLang(p.Groups, language, true, u"");
  if (!record.Name.IsEmpty()) {
    FindPreviews(*document, record);
    m_groups[record.Group].push_back(std::move(record));
  }
  document->Reset();
  return true;
}

// At most one picture from each source: the template's own names, then the
// pictures beside the file, else the standard preview.
void VXPrintTemplateManager::FindPreviews(const VXPrintTemplateDocument& document, STemplateInfo& record) const {
  const CString folder = VXFileSystem::GetPathFromFileName(record.Path);
  std::vector<CString> names;
  VXLangString::FindByLang(document.Props.PreviewImages, names, TemplateManagerLanguage(), true, true);
  for (const CString& name : names) {
    const CString path = TemplateManagerInFolder(folder, name);
    if (path.IsEmpty()) {
      TemplateManagerWarn(CString(u"The preview '") + name + u"' of '" + record.Path + u"' lies outside its folder.",
                          __LINE__);
      continue;
    }
    if (TemplateManagerExists(path)) {
      record.Previews.push_back(path);
      break;
    }
  }
  for (const char16_t* ext : kTemplateManagerPictureExts) {
    const CString beside = TemplateManagerBeside(record.Path, ext);
    if (TemplateManagerExists(beside)) {
      record.Previews.push_back(beside);
      break;
    }
  }
  if (record.Previews.empty()) {
    const CString standard = StandardPreview();
    if (!standard.IsEmpty()) record.Previews.push_back(standard);
  }
}

CString VXPrintTemplateManager::StandardPreview() const {
  CString file;
  CRKResManager::Instance()->GetBitmapFileName(kStandardPreviewBitmap, file);
  return file;
}

void VXPrintTemplateManager::SortGroups() {
  for (auto& [group, records] : m_groups)
    std::stable_sort(records.begin(), records.end(), [](const TemplateInfo& a, const TemplateInfo& b) {
      if (a.Kind != b.Kind) return a.Kind < b.Kind;
      return a.Name.Collate(b.Name.GetString()) < 0;
    });
}

template <typename Match>
bool VXPrintTemplateManager::FindBy(Match match, SPosition& position) const {
  for (const auto& [group, records] : m_groups)
    for (size_t i = 0; i < records.size(); ++i)
      if (match(records[i])) {
        position.Group = group;
        position.Index = i;
        return true;
      }
  return false;
}

bool VXPrintTemplateManager::FindTemplate(const CString& id, SPosition& position) const {
  return FindBy([&id](const TemplateInfo& record) { return record.Id == id; }, position);
}

bool VXPrintTemplateManager::FindTemplateByPath(const CString& path, SPosition& position) const {
  return FindBy([&path](const TemplateInfo& record) { return record.Path == path; }, position);
}

const VXPrintTemplateManager::STemplateInfo* VXPrintTemplateManager::GetTemplate(const SPosition& position) const {
  const auto group = m_groups.find(position.Group);
  if (group == m_groups.end() || position.Index >= group->second.size()) return nullptr;
  return &group->second[position.Index];
}

void VXPrintTemplateManager::GetGroups(std::vector<CString>& groups) const {
  groups.clear();
  for (const auto& [group, records] : m_groups)
    if (!group.IsEmpty() && !records.empty()) groups.push_back(group);
}

// ---------------------------------------------------------------------------
// Deleting

bool VXPrintTemplateManager::IsSystemTemplate(const STemplateInfo& record) const {
  if (record.Kind == eKindSystem) return true;
  COrvidaApp* app = TemplateManagerApp();
  CString rest;
  return app && VXFileSystem::GetRelativePathName(app->GetPrintingFolder(), record.Path, rest);
}

bool VXPrintTemplateManager::DeleteTemplate(const CString& id) {
  CTZLLogfile* log = TemplateManagerLog();
  CTZLogfileMethodTracker tracker(log, 10, u"VXPrintTemplateManager::DeleteTemplate", __LINE__, RK_SOURCE_FILE);
  try {
    SPosition position;
    if (!FindTemplate(id, position)) return false;
    const TemplateInfo record = *GetTemplate(position);
    if (IsSystemTemplate(record)) {
      TemplateManagerWarn(CString(u"The program's template ") + record.Path + u" is not deleted.", __LINE__);
      return false;
    }
    if (log) log->AddFormat(u"Deleting template %s and associated files.", 0, __LINE__, RK_SOURCE_FILE, record.Path);
    if (!DeleteTemplateFiles(record)) return false;
    RemoveLRU(id);
    auto& records = m_groups[position.Group];
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(position.Index));
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// The template, then the previews that are its own: in its folder, named
// after it. A preview the template merely names stays where it is.
bool VXPrintTemplateManager::DeleteTemplateFiles(const STemplateInfo& record) {
  if (!VXFileSystem::DeleteFileW(record.Path, true)) {
    TemplateManagerWarn(CString(u"Failed to move the template '") + record.Path + u"' to the trash.", __LINE__);
    return false;
  }
  const CString folder = VXFileSystem::GetPathFromFileName(record.Path);
  const CString name = VXFileSystem::GetNameFromFileName(record.Path);
  const CString standard = StandardPreview();
  for (const CString& preview : record.Previews) {
    if (!standard.IsEmpty() && preview.CompareNoCase(standard) == 0) continue;
    if (!TemplateManagerExists(preview)) continue;
    const CString previewName = VXFileSystem::GetNameExtFromFileName(preview);
    const bool own = VXFileSystem::GetPathFromFileName(preview).CompareNoCase(folder) == 0 &&
                     previewName.Left(name.GetLength()).CompareNoCase(name) == 0;
    if (own)
      TemplateManagerToTrash(preview);
    else
      TemplateManagerWarn(CString(u"The preview '") + preview + u"' is not the template's own and stays.", __LINE__);
  }
  for (const char16_t* ext : kTemplateManagerPictureExts) {
    const CString beside = TemplateManagerBeside(record.Path, ext);
    if (TemplateManagerExists(beside)) TemplateManagerToTrash(beside);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The recently used list

void VXPrintTemplateManager::StoreRecentlyUsed() {
  VXSettingsStore::Instance()->SetStringVectorU(kRecentlyUsedKey, m_recentlyUsed);
}

void VXPrintTemplateManager::AddLRU(const CString& id) {
  CTZLogfileMethodTracker tracker(TemplateManagerLog(), 10, u"VXPrintTemplateManager::AddLRU", __LINE__,
                                  RK_SOURCE_FILE);
  SPosition position;
  if (!FindTemplate(id, position)) return;
  const CString path = GetTemplate(position)->Path;
  const auto found = std::find(m_recentlyUsed.begin(), m_recentlyUsed.end(), path);
  if (found != m_recentlyUsed.end()) m_recentlyUsed.erase(found);
  m_recentlyUsed.insert(m_recentlyUsed.begin(), path);
  if (m_recentlyUsed.size() > kMaxRecentlyUsed) m_recentlyUsed.resize(kMaxRecentlyUsed);
  StoreRecentlyUsed();
}

void VXPrintTemplateManager::RemoveLRU(const CString& id) {
  CTZLogfileMethodTracker tracker(TemplateManagerLog(), 10, u"VXPrintTemplateManager::RemoveLRU", __LINE__,
                                  RK_SOURCE_FILE);
  SPosition position;
  if (!FindTemplate(id, position)) return;
  const auto found = std::find(m_recentlyUsed.begin(), m_recentlyUsed.end(), GetTemplate(position)->Path);
  if (found == m_recentlyUsed.end()) return;
  m_recentlyUsed.erase(found);
  StoreRecentlyUsed();
}

void VXPrintTemplateManager::ClearLRU() {
  CTZLogfileMethodTracker tracker(TemplateManagerLog(), 10, u"VXPrintTemplateManager::ClearLRU", __LINE__,
                                  RK_SOURCE_FILE);
  m_recentlyUsed.clear();
  StoreRecentlyUsed();
}

// ---------------------------------------------------------------------------
// After the designer saved

bool VXPrintTemplateManager::UpdateTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document,
                                            bool addToRecentlyUsed) {
  if (!document) return false;
  SPosition position;
  if (!FindTemplateByPath(document->FilePath, position)) return AddTemplate(addToRecentlyUsed, document);
  auto& records = m_groups[position.Group];
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(position.Index));
  CString id;
  const bool loaded = LoadTemplate(document->FilePath, id);
  if (loaded && addToRecentlyUsed) AddLRU(id);
  SortGroups();
  return loaded;
}

bool VXPrintTemplateManager::AddTemplate(bool addToRecentlyUsed,
                                         const std::shared_ptr<VXPrintTemplateDocument>& document) {
  if (!document) return false;
  SPosition position;
  if (FindTemplateByPath(document->FilePath, position)) return UpdateTemplate(document, addToRecentlyUsed);
  CString id;
  const bool loaded = LoadTemplate(document->FilePath, id);
  if (loaded && addToRecentlyUsed) AddLRU(id);
  SortGroups();
  return loaded;
}

bool VXPrintTemplateManager::LoadDocument(const CString& path,
                                          const std::shared_ptr<VXPrintTemplateDocument>& document) {
  VXPrintTemplateLoader loader(TemplateManagerLog());
  return loader.LoadTemplate(path, document);
}
