// VXFileWnd: the layout list, switching and zooming layouts, and each
// view's stored position (see VXFileWnd.h; the rest of the window is in
// VXFileWnd.cpp).
#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXFileSystem.h"
#include "gui/VXGUIKeyboard.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kFileWndLayoutsSource = u"VXFileWnd";
constexpr UINT kFileWndLayoutsInitialSize = 8192, kFileWndLayoutsGrowth = 4096;

void FileWndLayoutsLog(const CString& text, int line) {
  COrvidaApp::LogToProgram(true, text, line, kFileWndLayoutsSource);
}

COrvidaApp* FileWndLayoutsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* FileWndLayoutsEngine() {
  COrvidaApp* app = FileWndLayoutsApp();
  return app ? app->GetEngine() : nullptr;
}

// One source of the list; what it throws is logged and the next source follows.
template <typename Read>
void FileWndLayoutsFrom(const char16_t* what, int line, Read&& read) {
  try {
    read();
  } catch (const CRKException& e) {
    FileWndLayoutsLog(CString(u"VXFileWnd::LoadLayouts: ") + what + u": " + CString(e.GetErrorMessage().c_str()),
                      line);
  } catch (const std::exception& e) {
    FileWndLayoutsLog(CString(u"VXFileWnd::LoadLayouts: ") + what + u": " + CString(e.what()), line);
  }
}

}  // namespace

void VXFileWnd::LoadLayouts(std::vector<VXFileWndLayout>& list) {
  list.clear();
  CRKEngine5* engine = FileWndLayoutsEngine();
  FileWndLayoutsFrom(u"the stored list", __LINE__, [&] {
    CRKMemFile stream(false, kFileWndLayoutsInitialSize, kFileWndLayoutsGrowth);
    if (!VXSettingsStore::Instance()->GetFileU(kKeyLayouts, &stream)) return;
    stream.Seek(0, CRKFile::eSeekBegin);
    if (!VXFileWndConfig::LoadLayouts(list, engine, stream, false)) list.clear();
  });
  if (list.empty())
    FileWndLayoutsFrom(u"the presets", __LINE__, [&] {
      COrvidaApp* app = FileWndLayoutsApp();
      if (!app) return;
      const CString path = app->GetPresetsFolder() + kPresetLayouts;
      if (!VXFileSystem::FileExistsStatic(path)) return;
      CRKFile file;
      if (!file.Open(path.GetString(), true, 0)) return;
      std::vector<VXFileWndLayout> presets;
      if (VXFileWndConfig::LoadLayouts(presets, engine, file, false)) list.swap(presets);
    });
  if (list.empty()) VXFileWndConfig::BuiltInLayouts(list);
}

bool VXFileWnd::StoreLayouts(const std::vector<VXFileWndLayout>& list) {
  try {
    CRKMemFile stream(false, kFileWndLayoutsInitialSize, kFileWndLayoutsGrowth);
    VXFileWndConfig::StoreLayouts(list, FileWndLayoutsEngine(), stream);
    stream.Seek(0, CRKFile::eSeekBegin);
    return VXSettingsStore::Instance()->SetFileU(kKeyLayouts, &stream);
  } catch (const CRKException& e) {
    FileWndLayoutsLog(CString(u"VXFileWnd::StoreLayouts: ") + CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    FileWndLayoutsLog(CString(u"VXFileWnd::StoreLayouts: ") + CString(e.what()), __LINE__);
  }
  return false;
}

void VXFileWnd::OnSelectLayout(UINT nID) { SelectLayout(static_cast<int>(nID - kCmdLayoutFirst)); }

void VXFileWnd::SelectLayout(int index) {
  std::vector<VXFileWndLayout> list;
  LoadLayouts(list);
  m_nLayoutIndex = index >= 0 && index < static_cast<int>(list.size()) ? index : 0;
  const int focus = m_nFocus;
  m_layout = list[m_nLayoutIndex];
  if (VXProperty* id = m_settings.VXPGetProperty(CProperties::ePropLayoutId)) id->SetString(m_layout.strId);
  ApplyLayout(m_layout);
  SelectLayoutSortPreset();
  m_nHScroll = 0;
  RecalcLayout(true);
  if (focus >= 0 && focus < static_cast<int>(m_items.size())) EnsureRowVisible(m_items[focus]->m_nRow);
  if (m_hWnd) Invalidate(FALSE);
}

// The group painter takes a copy of the layout and fits its cells into the
// client's width.
void VXFileWnd::ApplyLayout(const VXFileWndLayout& layout) {
  if (!m_pGroupPaintManager) return;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  m_pGroupPaintManager->SetClientWidth(client.Width());
  m_pGroupPaintManager->SetLayout(layout);
}

// The sort presets come with the find bar's sort list; until it is there a
// layout's preset is only remembered as the selected sort's name.
void VXFileWnd::ApplySortPreset() {
  if (m_layout.strSortPreset.IsEmpty()) return;
  if (VXProperty* name = m_settings.VXPGetProperty(CProperties::ePropSortName)) name->SetString(m_layout.strSortPreset);
}

bool VXFileWnd::Zoom(int position, int rangeMax) {
  m_tZoomChanged = ::GetTickCount64();
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  int size = m_layout.nSize;
  if (m_layout.IsGrid()) {
    size = position * std::max(5, static_cast<int>(m_rcContent.Height()) / 2) / 100;
  } else {
    // The count at the least cell, as the slider's range was made
    // (UpdateZoomSlider): its position counts down from there.
    int perRow = m_pGroupPaintManager ? m_pGroupPaintManager->GetMostPerRow() : 1;
    if (rangeMax - position + 1 < perRow) perRow = rangeMax - position + 1;
    size = std::max(1, perRow);
  }
  if (size == m_layout.nSize) {
    m_tZoomChanged = 0;
    return false;
  }
  m_layout.nSize = size;
  StartTimer(kTimerZoomStore, kZoomStoreDelay);
  ApplyLayout(m_layout);
  RecalcLayout(false);
  if (m_hWnd) Invalidate(FALSE);
  StartTimer(kTimerZoomEnd, kZoomEndDelay);
  return true;
}

CXTPControlSlider* VXFileWnd::GetZoomSlider() const {
  CXTPToolBar* bar = GetToolBar();
  return dynamic_cast<CXTPControlSlider*>(bar ? bar->GetControls()->FindControl(static_cast<int>(kCmdZoom)) : nullptr);
}

// Step 10 of the layout: grid rows by the share of half the content's
// height; thumbnails from the most a row holds (the slider's start) to one.
void VXFileWnd::UpdateZoomSlider() {
  CXTPControlSlider* slider = GetZoomSlider();
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  if (!slider || client.IsRectEmpty()) return;
  if (m_layout.IsGrid()) {
    const int half = m_rcContent.Height() / 2;
    slider->SetRange(0, 100);
    slider->SetPos(half > 0 ? m_layout.nSize * 100 / half : m_layout.nSize * 100);
    return;
  }
  const int most = m_pGroupPaintManager ? m_pGroupPaintManager->GetMostPerRow() : 1;
  slider->SetRange(1, most);
  slider->SetPos(most - m_layout.nSize + 1);
}

// Ctrl and the wheel move the slider as a drag would: away from the user
// larger (fewer thumbnails a row, taller grid rows), towards the user smaller.
void VXFileWnd::ZoomByWheel(short zDelta) {
  CXTPControlSlider* slider = GetZoomSlider();
  if (!slider || zDelta == 0) return;
  int low = 0, high = 0;
  slider->GetRange(low, high);
  const int notches = zDelta / WHEEL_DELTA != 0 ? zDelta / WHEEL_DELTA : (zDelta > 0 ? 1 : -1);
  const int before = slider->GetPos();
  slider->SetPos(before + notches * (m_layout.IsGrid() ? kZoomWheelGridStep : 1));
  if (slider->GetPos() != before) Zoom(slider->GetPos(), high);
}

void VXFileWnd::OnZoomTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerZoomEnd) {
    if (VXGUIKeyboard::MouseLBtnDown()) return;
    ::KillTimer(m_hWnd, kTimerZoomEnd);
    m_tZoomChanged = 0;
    return;
  }
  if (m_tZoomChanged) return;  // the slider is still held: the store waits for its end
  ::KillTimer(m_hWnd, kTimerZoomStore);
  std::vector<VXFileWndLayout> list;
  LoadLayouts(list);
  const auto same = std::find_if(list.begin(), list.end(),
                                 [&](const VXFileWndLayout& layout) { return layout.strId == m_layout.strId; });
  if (same == list.end()) return;
  same->nSize = m_layout.nSize;
  StoreLayouts(list);
}

// ---- the view state

CString VXFileWnd::ViewStateKey(LPCWSTR suffix) const {
  CString name;
  name.Format(u"fw.s.%ld.%lu.%ld.%s", static_cast<LONG>(m_nKind), static_cast<ULONG>(m_nRefId),
              static_cast<LONG>(GetViewKeyId()), suffix);
  return CRKWorkspaceManager::MakeSettingsKey(-1, name.GetString());
}

void VXFileWnd::StoreViewState() {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const bool remember = m_settings.GetBool(CProperties::ePropRememberLayout, true);
  const UINT focused = m_nFocus >= 0 && m_nFocus < static_cast<int>(m_items.size()) ? m_items[m_nFocus]->m_nFileID : 0;
  store->SetInt64U(ViewStateKey(u"i"), m_nTopRow);
  store->SetInt64U(ViewStateKey(u"f"), focused);
  store->SetBoolU(ViewStateKey(u"lr"), remember);
  if (remember)
    store->SetStringU(ViewStateKey(u"lid"), m_layout.strId);
  else
    store->DeleteU(VXSettingsStore::EscapePattern(ViewStateKey(u"lid")), VXSettingsStore::kPatternEscape);
}

void VXFileWnd::RestoreViewState() {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  int top = static_cast<int>(store->GetInt64U(ViewStateKey(u"i"), 0));
  const UINT focusFile = static_cast<UINT>(store->GetInt64U(ViewStateKey(u"f"), 0));
  const bool remember = store->GetBoolU(ViewStateKey(u"lr"), false);
  if (VXProperty* property = m_settings.VXPGetProperty(CProperties::ePropRememberLayout)) property->SetBool(remember);
  if (remember) {
    const CString id = store->GetStringU(ViewStateKey(u"lid"), u"");
    std::vector<VXFileWndLayout> list;
    LoadLayouts(list);
    const auto found = std::find_if(list.begin(), list.end(), [&](const VXFileWndLayout& layout) {
      return id.IsEmpty() ? (layout.nFlags & VXFileWndLayout::eFlagDefault) != 0 : layout.strId == id;
    });
    if (found != list.end() && found->strId != m_layout.strId) {
      m_layout = *found;
      m_nLayoutIndex = static_cast<int>(found - list.begin());
      ApplySortPreset();
      ApplyLayout(m_layout);
      RecalcLayout(true);
    }
  }
  const int focused = focusFile ? m_items.FindFileId(focusFile) : -1;
  if (focused >= 0) {
    FocusItem(focused);
    EnsureRowVisible(std::clamp(top, 0, std::max(0, static_cast<int>(m_rows.size()) - 1)));
    EnsureRowVisible(m_items[static_cast<size_t>(focused)]->m_nRow);
    return;
  }
  if (m_rows.empty()) {
    m_nTopRow = 0;
    m_ptTopOffset = CPoint(0, 0);
    if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
    return;
  }
  const int last = static_cast<int>(m_rows.size()) - 1;
  top = std::clamp(top, 0, last);
  top = std::min(top, ScrollLimit());
  m_nTopRow = top;
  m_ptTopOffset = CPoint(m_rows[top].x, m_rows[top].y);
  if (m_hWnd) ::SetScrollPos(m_hWnd, SB_VERT, top, TRUE);
  for (int row = top; row <= last; ++row) {
    const SRow r = m_rows[row];
    if (!r.bItems || r.nFirstItem >= static_cast<int>(r.pGroup->m_items.size())) continue;
    const VXFileWndItem* first = r.pGroup->m_items[r.nFirstItem];
    if (const int index = GetItemIndex(first); index >= 0) FocusItem(index);
    EnsureRowVisible(row);
    break;
  }
}

void VXFileWnd::FocusItem(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return;
  m_items.ChangeFlagsAll(~DWORD(VXFileWndItem::eFlagSelected | VXFileWndItem::eFlagFocused), 0);
  VXFileWndItem* item = m_items[index];
  item->m_nFlags |= VXFileWndItem::eFlagSelected;
  NotifyPanes(&item->m_file, ePanesSelection, 0, 0, true);
  item->m_nFlags |= VXFileWndItem::eFlagFocused;
  if (m_nFocus != index) {
    m_nFocus = index;
    m_nLastFocusFile = item->m_nFileID;
    NotifyPanes(&item->m_file, ePanesAll, 0, 0, true);
  }
}
