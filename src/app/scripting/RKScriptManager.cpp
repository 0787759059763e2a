// CRKScriptManager: the library's list, its menus and hot keys, and what it
// does to scripts on disk. The descriptors are read and written in
// RKScriptManagerDescriptor.cpp.
#include "src/app/scripting/RKScriptManager.h"

#include <algorithm>
#include <unordered_set>
#include <string>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Crt.h"

const char16_t* const CRKScriptManager::kMenuNames[kMenuCount] = {
    u"database",
    u"database.tools",
    u"commands",
    u"search",
    u"tools",
    u"filewindow",
    u"filewindow.mediaandfolders",
    u"filewindow.categories",
    u"filewindow.collections",
    u"filewindow.timeline",
    u"filewindow.result",
    u"tree.mediaandfolders",
    u"tree.categories",
    u"tree.collections",
    u"tree.timeline",
};
const char16_t* const CRKScriptManager::kWorkItemKinds[6] = {u"folders",     u"files",    u"categories",
                                                             u"collections", u"metadata", u"filedata"};
const char16_t* const CRKScriptManager::kDropObjectKinds[5] = {u"folders", u"files", u"categories", u"collections",
                                                               u"hdrop"};
const DWORD CRKScriptManager::kDropObjectBits[5] = {0x4000, 0x2000, 0x8000, 0x10000, 0x20000};

namespace {

constexpr const char16_t* kManagerSource = u"RKScriptManager";
constexpr WORD kManagerKeyF8 = 0x77;

CTZLLogfile* ManagerLog() { return COrvidaApp::CurrentLog(); }
COrvidaApp* ManagerApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }
CMainFrame* ManagerFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The rule of every logged member: what the work throws is logged with the
// line and the member answers false.
template <typename Work>
bool ManagerGuarded(const char16_t* method, int line, Work&& work) {
  CTZLogfileMethodTracker track(ManagerLog(), 4, method, line, kManagerSource);
  try {
    return work();
  } catch (...) {
    if (CTZLLogfile* log = ManagerLog()) log->AddCurrentException(line, kManagerSource);
  }
  return false;
}

void ManagerLogText(CTZLLogfile::EType type, int level, const CString& text, int line) {
  if (CTZLLogfile* log = ManagerLog()) log->Add(text.GetString(), type, level, line, kManagerSource);
}

CString ManagerString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CString ManagerWithExtension(const CString& path, const char16_t* extension) {
  CString changed = path;
  if (!changed.IsEmpty()) VXFileSystem::AppendExtension(changed, extension);
  return changed;
}

CString ManagerDatabaseFile() {
  COrvidaApp* app = ManagerApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? CString(engine->DB().GetFileName()) : CString();
}

// The virtual key of a hot-key text: a letter's key whatever its case (the
// code of a lower-case letter would be a function key's).
WORD ManagerHotKeyCode(const CString& hotKey) {
  const char16_t c = hotKey[0];
  return static_cast<WORD>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
}

}  // namespace

bool CRKScriptManager::SScriptInfo::operator<(const SScriptInfo& other) const {
  const bool user = (Flags & SIF_USER) != 0, otherUser = (other.Flags & SIF_USER) != 0;
  if (user != otherUser) return user;
  if (Category.IsEmpty() != other.Category.IsEmpty()) return Category.IsEmpty();
  if (const int c = Category.Compare(other.Category); c != 0) return c < 0;
  return Name.Compare(other.Name) < 0;
}

// ---- the list

// The files of a library folder, with its sub-folders, from one scan: the
// descriptors, the sources (lower case, for the look-up) and the older
// descriptors.
struct CRKScriptManager::SFolderFiles {
  std::vector<CString> descriptors;
  std::unordered_set<std::u16string> sources;
  std::unordered_set<std::u16string> descriptorsLower;
  std::vector<CString> legacy;
};

CRKScriptManager::SFolderFiles CRKScriptManager::ScanFolder(const CString& strFolder) {
  SFolderFiles found;
  if (strFolder.IsEmpty()) return found;
  VXFileSystem files(ManagerLog());
  VXFSFolder scanned;
  const std::vector<CString> patterns{CString(u"*.baix"), CString(u"*.bas"), CString(u"*.bai")};
  if (!files.ScanFolder(strFolder, VXFSFolder::LoadRecursive, patterns, false, scanned, 0)) return found;
  // Walked in place, unsorted: the list is sorted by its own rule afterwards.
  CollectFolderFiles(scanned, found);
  return found;
}

void CRKScriptManager::CollectFolderFiles(const VXFSFolder& folder, SFolderFiles& found) {
  for (const VXFSFolder& below : folder.Subfolders()) CollectFolderFiles(below, found);
  for (const VXFSFile& file : folder.Files()) {
    const CString path = file.FullName();
    const CString extension = VXFileSystem::GetExtFromFileName(path);
    if (extension.CompareNoCase(u".baix") == 0) {
      found.descriptors.push_back(path);
      found.descriptorsLower.insert(std::u16string(CString(path).MakeLower().GetString()));
    } else if (extension.CompareNoCase(u".bas") == 0) {
      found.sources.insert(std::u16string(CString(path).MakeLower().GetString()));
    } else if (extension.CompareNoCase(u".bai") == 0) {
      found.legacy.push_back(path);
    }
  }
}

// An older descriptor beside its source, without a descriptor of the new
// kind, is converted; the new descriptor joins the folder's files.
void CRKScriptManager::ConvertLegacy(SFolderFiles& files) {
  for (const CString& legacy : files.legacy) {
    const CString descriptor = ManagerWithExtension(legacy, u".baix");
    const std::u16string lower(CString(descriptor).MakeLower().GetString());
    const std::u16string source(ManagerWithExtension(legacy, u".bas").MakeLower().GetString());
    if (files.descriptorsLower.count(lower) || !files.sources.count(source)) continue;
    if (BAIToXML(legacy, descriptor, true) && VXFileSystem::FileExistsStatic(descriptor)) {
      files.descriptors.push_back(descriptor);
      files.descriptorsLower.insert(lower);
    }
  }
}

void CRKScriptManager::RunBAICheck() {
  ManagerGuarded(u"CRKScriptManager::RunBAICheck", __LINE__, [&] {
    for (const CString& folder : {SystemFolder(), UserFolder()}) {
      SFolderFiles files = ScanFolder(folder);
      ConvertLegacy(files);
    }
    return true;
  });
}

// One scan of each folder serves the conversion and the list.
void CRKScriptManager::Load() {
  ManagerGuarded(u"CRKScriptManager::Load", __LINE__, [&] {
    m_scripts.clear();
    SFolderFiles system = ScanFolder(SystemFolder()), user = ScanFolder(UserFolder());
    ConvertLegacy(system);
    ConvertLegacy(user);
    const CString database = ManagerDatabaseFile();
    m_scripts.push_back(FixedEntry(SIF_DATABASE, u"VXR_PANEL_SCRIPTS_DB_NAME", u"VXR_PANEL_SCRIPTS_DB_DESC",
                                   ManagerWithExtension(database, u".bas")));
    m_scripts.push_back(FixedEntry(SIF_APPLICATION, u"VXR_PANEL_SCRIPTS_APP_NAME", u"VXR_PANEL_SCRIPTS_APP_DESC",
                                   RKGetAppScriptFileName()));
    AddFolder(system, SIF_SYSTEM);
    AddFolder(user, SIF_USER);
    SortScripts();
    return true;
  });
  BuildMenus();
  Announce(55, SScriptInfo());
}

CRKScriptManager::PScriptInfo CRKScriptManager::FixedEntry(DWORD dwFlags, const char16_t* nameId,
                                                           const char16_t* descriptionId,
                                                           const CString& strSource) const {
  auto entry = std::make_shared<SScriptInfo>();
  entry->Name = ManagerString(nameId);
  entry->Description = ManagerString(descriptionId);
  entry->Flags = dwFlags;
  entry->DescriptorFile = ManagerWithExtension(strSource, u".baix");
  if (!strSource.IsEmpty() && VXFileSystem::FileExistsStatic(strSource)) entry->SourceFile = strSource;
  return entry;
}

void CRKScriptManager::AddFolder(const SFolderFiles& files, DWORD dwFlag) {
  const COrvidaApp* app = ManagerApp();
  const CString language = app ? app->GetLanguage() : CString();
  for (const CString& descriptor : files.descriptors) {
    // The scan has seen the sources: no descriptor needs a look of its own for its source.
    const std::u16string source(ManagerWithExtension(descriptor, u".bas").MakeLower().GetString());
    auto info = std::make_shared<SScriptInfo>();
    if (!LoadXMLFile(descriptor, *info, language.GetString(), files.sources.count(source) != 0)) continue;
    info->Flags |= dwFlag;
    m_scripts.push_back(std::move(info));
  }
}

void CRKScriptManager::SortScripts() {
  std::stable_sort(m_scripts.begin(), m_scripts.end(),
                   [](const PScriptInfo& a, const PScriptInfo& b) { return *a < *b; });
}

bool CRKScriptManager::FindScript(const CString& strPath, PScriptInfo& script, bool bSource) const {
  for (const PScriptInfo& entry : m_scripts)
    if ((bSource ? entry->SourceFile : entry->DescriptorFile).CompareNoCase(strPath) == 0) {
      script = entry;
      return true;
    }
  return false;
}

void CRKScriptManager::Announce(int nParam, const SScriptInfo& script) const {
  COrvidaApp* app = ManagerApp();
  if (!app) return;
  const int value = nParam != 55 && script.IsPlugIn() ? 1 : 0;
  app->DispatchAppEvent(SAppEvent(eAppEventScripts, nullptr, nParam, value,
                                  nParam == 55 ? nullptr : script.DescriptorFile.GetString(), nullptr, nullptr),
                        false);
}

// ---- menus and hot keys

void CRKScriptManager::BuildMenus() {
  ManagerGuarded(u"CRKScriptManager::BuildMenus", __LINE__, [&] {
    m_menus.clear();
    UINT next = kFirstCommand;
    for (const PScriptInfo& script : m_scripts) {
      if (script->Menus.empty()) continue;
      if (next >= kCommandLimit) break;
      for (const CString& menu : script->Menus)
        for (int index = 0; index < kMenuCount; ++index)
          if (menu == kMenuNames[index]) m_menus[index].push_back({next, script->Name, script->HotKey, script});
      ++next;
    }
    for (auto& [index, commands] : m_menus)
      std::stable_sort(commands.begin(), commands.end(),
                       [](const SMenuCommand& a, const SMenuCommand& b) { return a.Name.Collate(b.Name) < 0; });
    return true;
  });
}

void CRKScriptManager::RegisterHotKeys(VXRMHotKeyManager& hotKeys) const {
  std::vector<UINT> handled;
  for (const auto& [index, commands] : m_menus)
    for (const SMenuCommand& command : commands) {
      if (command.HotKey.IsEmpty() || std::find(handled.begin(), handled.end(), command.CommandId) != handled.end())
        continue;
      handled.push_back(command.CommandId);
      CVXRMHotKey::SHotKeyData key;
      key.KeyFlags = CVXRMHotKey::kTwoKeys;
      key.Key1 = kManagerKeyF8;
      key.Key2 = ManagerHotKeyCode(command.HotKey);
      hotKeys.KeyData().push_back({{key}, static_cast<LONG>(command.CommandId)});
    }
}

const CRKScriptManager::SMenuCommand* CRKScriptManager::FindCommand(UINT nCommandId) const {
  for (const auto& [index, commands] : m_menus)
    for (const SMenuCommand& command : commands)
      if (command.CommandId == nCommandId) return &command;
  return nullptr;
}

DWORD CRKScriptManager::GetDropObjectMask(const PScriptInfo& script) {
  DWORD mask = 0;
  if (!script) return mask;
  for (const CString& kind : script->DropObjects)
    for (size_t i = 0; i < std::size(kDropObjectKinds); ++i)
      if (kind == kDropObjectKinds[i]) mask |= kDropObjectBits[i];
  return mask;
}

// ---- scripts on disk

CString CRKScriptManager::TargetFolder(const SScriptInfo& script, bool bOwnFolder, const CString& strFileName) {
  CString folder;
  if (script.Flags & SIF_SYSTEM) {
    folder = SystemFolder();
  } else if (script.Flags & SIF_DATABASE) {
    const CString database = ManagerDatabaseFile();
    if (database.IsEmpty()) return CString();
    return VXFileSystem::GetPathFromFileName(database);
  } else if (script.Flags & (SIF_USER | SIF_APPLICATION)) {
    folder = UserFolder();
  }
  if (folder.IsEmpty()) return folder;
  VXFileSystem::AppendBackslash(folder);
  if (bOwnFolder && VXFileSystem::CreateDirectoryW(folder + strFileName)) return folder + strFileName + u"\\";
  return folder;
}

bool CRKScriptManager::CreateScript(const PScriptInfo& script, bool bOwnFolder) {
  return ManagerGuarded(u"CRKScriptManager::CreateScript", __LINE__, [&] {
    if (!script) return false;
    const CString fileName = RKMakeScriptFileName(script->Name);
    const CString folder = fileName.IsEmpty() ? CString() : TargetFolder(*script, bOwnFolder, fileName);
    if (folder.IsEmpty()) {
      ManagerLogText(CTZLLogfile::Error, 0, u"The script '" + script->Name + u"' has no file name or folder", __LINE__);
      return false;
    }
    CString base = folder + fileName;
    if (script->Flags & SIF_DATABASE) {
      base = ManagerDatabaseFile();
      VXFileSystem::RemoveExtension(base);
    }
    if (!WriteNewScript(*script, base)) return false;
    script->SourceFile = base + u".bas";
    script->DescriptorFile = base + u".baix";
    m_scripts.push_back(script);
    Announce(56, *script);
    return true;
  });
}

// Two names can make one file name ("Export (fast)" and "Export fast"):
// the files of a script that has it already are never written over.
bool CRKScriptManager::WriteNewScript(const SScriptInfo& script, const CString& strBase) {
  const CString source = strBase + u".bas", descriptor = strBase + u".baix";
  for (const CString& taken : {source, descriptor})
    if (VXFileSystem::FileExistsStatic(taken)) {
      ManagerLogText(CTZLLogfile::Error, 0, u"A script file of that name exists already: " + taken, __LINE__);
      return false;
    }
  const CString folder = VXFileSystem::GetPathFromFileName(source);
  if (!VXFileSystem::DirectoryExistsStatic(folder)) VXFileSystem::CreateDirectoryW(folder);
  if (!RKWriteScriptSource(source, RKNewScriptSource())) {
    ManagerLogText(CTZLLogfile::Error, 0, u"The script source could not be written: " + source, __LINE__);
    return false;
  }
  return StoreXMLFile(descriptor, script);
}

bool CRKScriptManager::UpdateScriptInfo(const PScriptInfo& script) {
  return ManagerGuarded(u"CRKScriptManager::UpdateScriptInfo", __LINE__, [&] {
    if (!script || !StoreXMLFile(script->DescriptorFile, *script)) return false;
    Announce(57, *script);
    return true;
  });
}

// A descriptor that is still there would bring the script back at the next
// load: then the record stays and nothing is announced.
bool CRKScriptManager::DeleteScript(const PScriptInfo& script) {
  return ManagerGuarded(u"CRKScriptManager::DeleteScript", __LINE__, [&] {
    if (!script) return false;
    // To the desktop's trash: a slip of the mouse must not lose the user's
    // only copy (a volume without a trash deletes them).
    VXFileSystem::DeleteFileW(script->DescriptorFile, true);
    VXFileSystem::DeleteFileW(ManagerWithExtension(script->DescriptorFile, u".bas"), true);
    if (VXFileSystem::FileExistsStatic(script->DescriptorFile)) {
      ManagerLogText(CTZLLogfile::Error, 0, u"The script descriptor could not be deleted: " + script->DescriptorFile,
                     __LINE__);
      return false;
    }
    m_scripts.erase(std::remove(m_scripts.begin(), m_scripts.end(), script), m_scripts.end());
    Announce(58, *script);
    return true;
  });
}

// ---- running

bool CRKScriptManager::RunScript(const PScriptInfo& script) {
  return ManagerGuarded(u"CRKScriptManager::RunScript", __LINE__, [&] {
    CMainFrame* frame = ManagerFrame();
    return script && frame && frame->RunScript(script->SourceFile);
  });
}

bool CRKScriptManager::RunMenuCommand(UINT nCommandId) {
  const SMenuCommand* command = FindCommand(nCommandId);
  if (!command) return false;
  const PScriptInfo script = command->Script;
  return RunScript(script);
}

bool CRKScriptManager::RunPlugInScript(const PScriptInfo& script, const SExecutionContext* pContext) {
  return ManagerGuarded(u"CRKScriptManager::RunPlugInScript", __LINE__, [&] {
    CMainFrame* frame = ManagerFrame();
    return script && frame && frame->RunPlugInScript(script->SourceFile, pContext);
  });
}

bool CRKScriptManager::StopScript() {
  return ManagerGuarded(u"CRKScriptManager::StopScript", __LINE__, [&] {
    CMainFrame* frame = ManagerFrame();
    return frame && frame->StopScript();
  });
}

// ---- the helpers of scripts

CString RKGetAppScriptFileName() {
  const CString folder = CRKScriptManager::UserFolder();
  return folder.IsEmpty() ? folder : folder + u"orvida5.bas";
}

CString RKGetDatabaseScriptFileName(const CRKEngine5* pEngine) {
  if (!pEngine || !pEngine->IsOpen()) return CString();
  return ManagerWithExtension(CString(const_cast<CRKEngine5*>(pEngine)->DB().GetFileName()), u".bas");
}

CString RKMakeScriptFileName(const CString& strName) {
  CString name;
  for (int i = 0; i < strName.GetLength(); ++i) {
    const char16_t c = strName[i];
    if (iswalnum(c) || c == u' ' || CString(u"!$+-=_").Find(c) >= 0) name += c;
  }
  return name;
}

bool RKWriteScriptSource(const CString& strPath, const CString& strText) {
  return CRKFile::WriteTextFile(strPath.GetString(), strText, CRKFile::eEncodingUTF16LE, true);
}

CString RKNewScriptSource() {
  return u"'#Language \"Orvida Basic\"\r\nOption Explicit\r\n\r\nSub Main\r\n\r\nEnd Sub\r\n";
}

bool RKIsScriptRunning() {
  CMainFrame* frame = ManagerFrame();
  return frame && frame->IsScriptRunning();
}
