// CRKChartWnd: the chart panel's layouts in the settings store, per
// workspace, and the combo box that picks one (see RKChartWnd.h).
//
// The record under "panel.chart.layouts": version (WORD, 1), count (UINT),
// then each layout's property-handler record.
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKChartWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr UINT kChartLayoutsGrowth = 4096;

void ChartLayoutsLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, u"RKChartWnd");
}

// The layouts and the last selection both build their settings key here, so that they are read and
// written under the same workspace.
CString ChartLayoutsKey(LPCWSTR suffix) { return CRKWorkspaceManager::MakeSettingsKey(0, suffix); }

}  // namespace

// Builds the whole record in memory first. When a layout cannot be saved the function returns
// before the store is touched, so the record stored earlier stays as it was.
bool CRKChartWnd::StoreLayouts() {
  try {
    CRKMemFile file(false, kChartLayoutsGrowth, kChartLayoutsGrowth);
    file << kLayoutsVersion << static_cast<UINT>(m_layouts.size());
    for (CChartLayout& layout : m_layouts)
      if (!layout.Save(&file)) return false;
    file.Rewind();
    return VXSettingsStore::Instance()->SetFile(ChartLayoutsKey(kLayoutsKey).GetString(), &file);
  } catch (const CRKException& e) {
    ChartLayoutsLog(CString(e.GetErrorMessage().c_str()), __LINE__);
    return false;
  }
}

// Returns true only when every layout was read. Without a record, or when it cannot be fetched, it
// returns at once and leaves m_layouts as it is, with no defaults made.
bool CRKChartWnd::LoadLayouts() {
  bool complete = false;
  try {
    VXSettingsStore* store = VXSettingsStore::Instance();
    const CString key = ChartLayoutsKey(kLayoutsKey);
    if (!store->Has(key.GetString())) return false;
    CRKMemFile file(false, kChartLayoutsGrowth, kChartLayoutsGrowth);
    if (!store->GetFile(key.GetString(), &file)) return false;
    file.Rewind();
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    std::vector<CChartLayout> layouts;
    CChartLayout scratch;
    complete = true;
    for (UINT i = 0; i < count && complete; ++i) {
      // The first layout that fails ends the loop, but those before it are kept: with a count of 5
      // and the third unreadable, two layouts are taken over and the result is false.
      complete = scratch.Load(&file);
      if (complete) layouts.push_back(scratch);
    }
    m_layouts = std::move(layouts);
  } catch (const CRKException& e) {
    ChartLayoutsLog(CString(e.GetErrorMessage().c_str()), __LINE__);
    complete = false;
  }
  // Reached also after an exception, where m_layouts still holds its earlier content because the
  // move above was not run. A record with a count of 0 gets the defaults too.
  if (m_layouts.empty()) CreateDefaultLayouts(m_layouts);
  SortLayouts(m_layouts);
  return complete;
}

void CRKChartWnd::FillChartCombo(const CString& strSelect) {
  CXTPControlComboBox* combo = GetCombo();
  if (!combo) return;
  // Read before ResetContent, which drops the selection along with the entries.
  int index = combo->GetCurSel();
  combo->ResetContent();
  for (const CChartLayout& layout : m_layouts) combo->AddString(layout.GetString(CChartLayout::ePropTitle).GetString());
  if (!strSelect.IsEmpty()) {
    index = -1;
    for (int i = 0; i < combo->GetCount() && index < 0; ++i)
      if (combo->GetLBText(i) == strSelect) index = i;
  }
  // Covers a title that was not found, no earlier selection, and a list that got shorter: index 4
  // with three layouts left becomes 0.
  if (index < 0 || index >= combo->GetCount()) index = 0;
  combo->SetCurSel(index);
}

// Stores the title and not the index, because SortLayouts can move a layout to another position.
// Without a combo box or a selection the stored title stays.
void CRKChartWnd::StoreLastSelection() {
  CXTPControlComboBox* combo = GetCombo();
  const int index = combo ? combo->GetCurSel() : -1;
  if (index < 0) return;
  VXSettingsStore::Instance()->SetStringU(ChartLayoutsKey(kLastSelKey).GetString(), combo->GetLBText(index).GetString());
}
