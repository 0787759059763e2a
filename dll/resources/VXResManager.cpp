// The resource manager object: construction, loading through the loader,
// the language, the log, translator mode with its usage history, and the
// context-help lookups. The lookups of each table are with the table.
#include "resources/VXResManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "resources/VXRMLoader.h"

namespace {
// Owns the resource tables and fills them through a loader that lives for a single call. A load
// passes the current language and the member tables to that loader, then derives the command ids,
// default language and help texts from the result. Lookups that are const still write to the
// mutable history lists while translator mode is on, and the kind of resource is the index into
// those lists. This count must therefore match the size of m_history.
constexpr size_t kResManagerHistoryKinds = 6;
constexpr char16_t kResManagerLogSource[] = u"VXResManager";

size_t ResManagerHistoryLimit(VXResManager::SHistItem::EType eType) {
  return eType == VXResManager::SHistItem::eString ? 200 : 100;
}
}  // namespace

VXResManager::VXResManager() : m_strLanguage(u"en-us") {}

VXResManager::~VXResManager() {
  Clear();
}

void VXResManager::DeleteMenus() {
  // The table holds owning raw pointers, so the items are freed before the vector drops them.
  for (VXRMMenuItemBase* menu : m_vecMenus) delete menu;
  m_vecMenus.clear();
}

void VXResManager::ClearHistory() {
  for (std::vector<SHistItem>& list : m_history) list.clear();
}

void VXResManager::Clear() {
  m_strings.Clear();
  ClearHistory();
  DeleteMenus();
  m_vecCommands.clear();
}

void VXResManager::SetLogfile(CTZLLogfile* log) {
  m_log = log;
  m_locale.SetLogFile(log);
}

bool VXResManager::LoadTables(VXRMLoader& loader, const CString& strFile, CString& strError, bool bKeepBitmaps) {
  m_strLoadedFile = strFile;
  loader.SetLanguage(m_strLanguage);
  // Emptied before the loader runs, so the former strings, menus, dialogs and commands are gone
  // even when the load fails.
  m_strings.Clear();
  DeleteMenus();
  m_mapDialogs.clear();
  m_vecCommands.clear();
  return loader.Load(strFile, strError, m_locale, m_strings, m_vecMenus, m_vecCommands, m_mapDialogs, m_bitmaps,
                     m_messages, m_contextIDs, m_icons, m_vecSupportedLanguages, m_mapResProperties,
                     m_objectProperties, m_vecISOLanguages, bKeepBitmaps);
}

bool VXResManager::Load(const CString& strFile, CString& strError, bool bKeepBitmaps) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXResManager::Load", __LINE__, kResManagerLogSource);
  VXRMLoader loader(m_log);
  if (!LoadTables(loader, strFile, strError, bKeepBitmaps)) return false;
  // The loader is local to this call, so its id map is copied out; a failed load keeps the earlier
  // one.
  m_commandIDs = loader.CommandIDs();
  // The last language marked default wins.
  m_strDefaultLanguage = u"x-default";
  for (const SLangDef& language : m_vecSupportedLanguages)
    if (language.bDefault) m_strDefaultLanguage = language.strCode;
  // The first text stored for a number stays, across loads too.
  for (const VXRMCommand& command : m_vecCommands) m_mapHelpTexts.emplace(command.ID(), command.HelpText());
  // Comes after the command texts, so those win where a number occurs in both.
  AddMFCHelp();
  return true;
}

bool VXResManager::LoadLanguages(const CString& strFile, std::vector<SLangDef>& languages) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXResManager::LoadLanguages", __LINE__, kResManagerLogSource);
  VXRMLoader loader(m_log);
  loader.SetLanguage(u"en");
  return loader.LoadLanguages(strFile, languages);
}

// ---- translator mode and usage history

void VXResManager::SetTranslatorMode(bool bOn) {
  ClearHistory();
  m_bTranslatorMode = bOn;
}

void VXResManager::AddHist(SHistItem::EType eType, LONG nID, const char16_t* pszText) const {
  if (!m_bTranslatorMode || static_cast<size_t>(eType) >= kResManagerHistoryKinds) return;
  SHistItem item;
  item.eType = eType;
  item.nID = nID;
  if (pszText) item.strText = pszText;
  std::vector<SHistItem>& list = m_history[eType];
  // A number names the entry; a lookup by string id (number 0) its text.
  const auto same = std::find_if(list.begin(), list.end(), [&](const SHistItem& known) {
    // A bitmap looked up by string id can leave two entries: its text under 0, then the mapped
    // number.
    return nID != 0 ? known.nID == nID : known.nID == 0 && known.strText == item.strText;
  });
  if (same != list.end()) list.erase(same);
  const size_t limit = ResManagerHistoryLimit(eType);
  // Checked before the append, so a list can hold limit + 1 entries: at 201 strings, a new one
  // drops the oldest 40 and leaves 162.
  if (list.size() > limit) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(limit / 5));
  list.push_back(item);
}

void VXResManager::GetHistory(SHistItem::EType eType, std::vector<SHistItem>& entries) const {
  entries.clear();
  if (static_cast<size_t>(eType) < kResManagerHistoryKinds) entries = m_history[eType];
}

// ---- context help

LONG VXResManager::GetContextID(const CString& strID) const {
  const LONG number = m_contextIDs.MapStrID(strID, nullptr);
  // Zero counts as not found and leads on to the dialogs.
  if (number != 0) return number;
  for (const auto& [id, dialog] : m_mapDialogs)
    if (dialog.ResID() == strID) return dialog.HelpID();
  return 0;
}

CString VXResManager::GetContextStringID(ULONG nID) const {
  return m_contextIDs.MapNumID(static_cast<LONG>(nID));
}
