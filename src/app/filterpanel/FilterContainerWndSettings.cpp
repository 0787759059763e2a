// CFilterContainerWnd: the stored settings, the active query's record and
// the panel list (see FilterContainerWnd.h).
#include <memory>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FilterContainerWnd.h"

namespace {

constexpr const char16_t* kFilterSettingsSource = u"FilterContainerWnd";
constexpr UINT kFilterSettingsGrowth = 4096;

}  // namespace

// The order matters: ReadActiveQuery gives the active query the GUID from its record, and the
// checked list loaded next names sets by GUID. Panels read their own settings last, once the query
// is in place. Without a store the members keep the values they had.
void CFilterContainerWnd::LoadSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  // A key not yet stored gives the default: apply automatically, not paused, not inverted.
  m_autoApply = store->GetBoolUM(GetSettingsKey(kKeyAutoApply), true);
  m_paused = store->GetBoolUM(GetSettingsKey(kKeyPaused), false);
  m_inverted = store->GetBoolUM(GetSettingsKey(kKeyInverted), false);
  const CString queryKey = GetSettingsKey(kKeyActiveQuery);
  if (m_activeQuery) {
    CRKMemFile file(false, kFilterSettingsGrowth, kFilterSettingsGrowth);
    // The return value can be dropped here: a record that fails to load has already been replaced
    // by an empty query, so the rest of the loading goes on either way.
    if (store->GetFileUM(queryKey, &file)) ReadActiveQuery(file);
  } else {
    // With no active query to load into, a stored record has no use and is deleted, as
    // SaveSettings does in the same case.
    store->DeleteUM(queryKey);
  }
  LoadActiveFilterSets();
  for (CFilterContainerPanel* panel : m_panels) panel->LoadSettings();
  if (m_filterManager) m_filterManager->UpdateCaption(!m_paused);
  RecomputeFilterActive();
}

// A record cut short or forged would leave the filters read so far in
// force, with parameters nobody chose: the active query starts empty.
bool CFilterContainerWnd::ReadActiveQuery(CRKMemFile& file) {
  // The record brings its own GUID (the checked entries name it); the
  // name stays the one of the program's language.
  const CString name = m_activeQuery->Name(), desc = m_activeQuery->Desc(), id = m_activeQuery->ID();
  bool loaded = false;
  try {
    // Load reads from the current position, so the file is set back to its start first.
    file.Rewind();
    loaded = m_activeQuery->Load(&file, true);
  } catch (...) {
    loaded = false;
  }
  if (!loaded) {
    auto empty = std::make_unique<CRKQuery>(m_engine ? m_engine->QueryManager() : nullptr);
    m_activeQuery->Set(empty.get());
    // Load may have changed the ID before it failed, so the ID from before the call is put back.
    // After a successful load the record's own ID stays.
    m_activeQuery->ID() = id;
    if (m_engine)
      m_engine->LogFile()->AddError(u"The stored active filter could not be read; it starts empty.", __LINE__,
                                    kFilterSettingsSource);
  }
  // Both outcomes come through here, as both Load and Set can replace the name and description.
  m_activeQuery->Name() = name;
  m_activeQuery->Desc() = desc;
  return loaded;
}

void CFilterContainerWnd::LoadActiveFilterSets() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  std::vector<CString> guids;
  // Without a stored list the checks stay as they are; an empty list that was stored is still
  // passed on.
  if (!m_filterManager || !store || !store->GetStringVectorUM(GetSettingsKey(kKeyActiveFilters), guids)) return;
  m_filterManager->CheckFilterSets(guids);
  RecomputeFilterActive();
}

// The checked sets are stored as GUIDs, the active query as one binary record. That record is
// deleted when there is no active query, and left untouched when there is a query but no panels
// exist to fill it from.
void CFilterContainerWnd::SaveSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  store->SetBoolUM(GetSettingsKey(kKeyAutoApply), m_autoApply);
  store->SetBoolUM(GetSettingsKey(kKeyPaused), m_paused);
  store->SetBoolUM(GetSettingsKey(kKeyInverted), m_inverted);
  if (m_filterManager) {
    std::vector<CRKQuery*> sets;
    m_filterManager->GetCheckedFilterSets(sets);
    std::vector<CString> guids;
    for (const CRKQuery* set : sets)
      if (set) guids.push_back(set->ID());
    store->SetStringVectorUM(GetSettingsKey(kKeyActiveFilters), guids);
  }
  const CString queryKey = GetSettingsKey(kKeyActiveQuery);
  if (!m_activeQuery) {
    store->DeleteUM(queryKey);
  } else if (!m_panels.empty()) {
    // The forms are written into the query first, so that the record holds what the panels show
    // now.
    ApplyPanelsToQuery();
    CRKMemFile file(false, kFilterSettingsGrowth, kFilterSettingsGrowth);
    // When Store fails, the record saved earlier stays in the settings.
    if (m_activeQuery->Store(&file, false)) {
      file.Rewind();
      store->SetFileUM(queryKey, &file);
    }
  }
  for (CFilterContainerPanel* panel : m_panels) panel->SaveSettings();
  RecomputeFilterActive();
}

void CFilterContainerWnd::StoreSettings() {
  SavePanelList();
  SaveSettings();
}

// Writes a version and a DWORD count, then for each panel a version, an int id and an int 0 or 1.
// LoadPanelList reads the same fields with the same widths, so a change here needs the same change
// there. Two panels give a count of 2 and two such triples.
void CFilterContainerWnd::SavePanelList() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  try {
    CRKMemFile file(false, kFilterSettingsGrowth, kFilterSettingsGrowth);
    file << kPanelListVersion << static_cast<DWORD>(m_panelList.size());
    for (const auto& [panelId, shown] : m_panelList)
      file << kPanelListVersion << static_cast<int>(panelId) << static_cast<int>(shown ? 1 : 0);
    file.Rewind();
    store->SetFileUM(GetSettingsKey(kKeyPanels), &file);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kFilterSettingsSource);
  }
}

// The count is never trusted: the entries are read until it is reached or
// the stream ends, so a forged count allocates nothing.
void CFilterContainerWnd::LoadPanelList() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  CRKMemFile file(false, kFilterSettingsGrowth, kFilterSettingsGrowth);
  if (!store || !store->GetFileUM(GetSettingsKey(kKeyPanels), &file)) return;
  try {
    file.Rewind();
    WORD version = 0;
    DWORD count = 0;
    file >> version >> count;
    for (DWORD i = 0; i < count; ++i) {
      WORD entryVersion = 0;
      int panelId = 0, shown = 0;
      file >> entryVersion >> panelId >> shown;
      // The check is made per entry. Entries applied before one of another version keep their
      // effect; the rest are not read.
      if (entryVersion != kPanelListVersion) {
        if (m_engine)
          m_engine->LogFile()->AddError(u"The stored filter panel list holds an entry of another version.", __LINE__,
                                        kFilterSettingsSource);
        return;
      }
      // The stored list changes the shown state of known panels but adds none: an id missing from
      // m_panelList is skipped, and a panel missing from the record keeps its present state.
      if (auto found = m_panelList.find(panelId); found != m_panelList.end()) found->second = shown != 0;
    }
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kFilterSettingsSource);
  }
}
