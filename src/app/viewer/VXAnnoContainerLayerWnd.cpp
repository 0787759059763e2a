// VXAnnoContainerLayerWnd: the layer list of the annotation panel (see
// VXAnnoContainerLayerWnd.h).
#include "src/app/viewer/VXAnnoContainerLayerWnd.h"

#include <algorithm>
#include <utility>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Fallbacks of the panel's dark colours while no settings are loaded.
COLORREF LayerWndColor(int preference) {
  // The numbers are the fallbacks handed to ColorOf. Preferences without a case of their own, such
  // as ePrefPanelTextDark, share the light grey of the default branch.
  switch (preference) {
    case CAppSettings::ePrefPanelBackgroundDark: return CAppSettings::ColorOf(preference, COLORREF(0x2D2D2D));
    case CAppSettings::ePrefPanelBackgroundDarkSelected: return CAppSettings::ColorOf(preference, COLORREF(0x505050));
    case CAppSettings::ePrefPanelHighlightDark: return CAppSettings::ColorOf(preference, COLORREF(0xFFFFFF));
    case CAppSettings::ePrefPanelTextDarkDimmed: return CAppSettings::ColorOf(preference, COLORREF(0x808080));
    default: return CAppSettings::ColorOf(preference, COLORREF(0xD0D0D0));
  }
}

// DT_NOPREFIX keeps an ampersand in a layer name visible: "A&B" would otherwise be drawn as "AB"
// with the B underlined.
constexpr UINT kLayerWndTextFormat = DT_SINGLELINE | DT_NOPREFIX;

}  // namespace

// ---- the check list

BEGIN_MESSAGE_MAP(VXAnnoContainerLayerWnd::CLB, CRKCheckListBoxBase)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

int VXAnnoContainerLayerWnd::CLB::TakeToggledRow() { return std::exchange(m_nToggledRow, -1); }

// The row is noted before the base class handles the key, so that OnCheckChange can already take
// it if the toggle is reported from within that call.
void VXAnnoContainerLayerWnd::CLB::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_SPACE) m_nToggledRow = GetCaretIndex();
  CRKCheckListBoxBase::OnKeyDown(nChar, nRepCnt, nFlags);
}

COLORREF VXAnnoContainerLayerWnd::CLB::GetBackColor() {
  return LayerWndColor(CAppSettings::ePrefPanelBackgroundDark);
}

// The panel disables the layer window, not the list inside it.
bool VXAnnoContainerLayerWnd::CLB::Usable() const {
  const CWnd* parent = GetParent();
  return IsWindowEnabled() && (!parent || parent->IsWindowEnabled());
}

// Dimming goes before selection: a row that cannot be used is grey even when it is the selected
// one.
COLORREF VXAnnoContainerLayerWnd::CLB::GetItemTextColor(int nItem) {
  if (!Usable() || !IsEnabled(nItem)) return LayerWndColor(CAppSettings::ePrefPanelTextDarkDimmed);
  return LayerWndColor(GetCurSel() == nItem ? CAppSettings::ePrefPanelHighlightDark : CAppSettings::ePrefPanelTextDark);
}

// The selection colour is dropped while the list is unusable, so a disabled panel shows no
// selected row. The container row, known by item data 0, is lightened last and so stays distinct
// in either state.
COLORREF VXAnnoContainerLayerWnd::CLB::RowBackColor(const DRAWITEMSTRUCT& item) const {
  auto* self = const_cast<CLB*>(this);
  COLORREF back = self->GetBackColor();
  if (item.itemState & ODS_SELECTED)
    back = LayerWndColor(Usable() ? CAppSettings::ePrefPanelBackgroundDarkSelected
                                           : CAppSettings::ePrefPanelBackgroundDark);
  if (GetItemData(int(item.itemID)) == 0) back = CRKPaintManager::LightenColor(back, kFrameShade);
  return back;
}

void VXAnnoContainerLayerWnd::CLB::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const DRAWITEMSTRUCT& item = *lpDrawItemStruct;
  CDC dc;
  dc.Attach(item.hDC);
  CRect r = item.rcItem;
  r.left += kIndent;
  const int row = int(item.itemID);
  // An empty list can ask for its focus frame with an item id of -1; the test keeps such a call
  // away from the row's data and text.
  if (row >= 0 && (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool containerRow = GetItemData(row) == 0;
    const COLORREF back = RowBackColor(item);
    dc.FillSolidRect(&r, back);
    CRect text = r;
    text.left += kIndent;
    const int oldMode = ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    CRKPaintManager& paint = CRKPaintManager::Instance();
    if (!containerRow)
      if (const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::FontNormal))
        text.left += 2 * metrics->tmAveCharWidth;
    CString label;
    GetText(row, label);
    paint.DrawTextW(&dc, containerRow ? CRKPaintManager::FontBold : CRKPaintManager::FontNormal, text,
                    label.GetString(), GetItemTextColor(row), kLayerWndTextFormat);
    ::SetBkMode(dc.GetSafeHdc(), oldMode);
    if (containerRow)
      dc.Draw3dRect(&r, CRKPaintManager::LightenColor(back, kFrameShade), CRKPaintManager::DarkenColor(back, kFrameShade));
  }
  if (item.itemAction & ODA_FOCUS) dc.DrawFocusRect(&r);
  // The device context belongs to the list. Without the detach, the destructor of the CDC would
  // delete it.
  dc.Detach();
}

// The box is taken as a square as wide as the row is high: in a row of 18 pixels, an x offset of
// 17 hits the box and 18 does not.
void VXAnnoContainerLayerWnd::CLB::OnLButtonDown(UINT nFlags, CPoint point) {
  BOOL outside = TRUE;
  const int row = int(ItemFromPoint(point, outside));
  CRect rect;
  const bool onBox = !outside && row >= 0 && IsEnabled(row) && GetItemRect(row, &rect) != LB_ERR &&
                     point.x - rect.left < rect.Height();
  if (onBox && GetCurSel() != row) {
    // The list would toggle the box before it selects the row.
    SetCurSel(row);
    // SetCurSel sends no notification of its own, so the message is sent by hand. OnSelChange then
    // makes the layer active before its box is toggled.
    if (CWnd* parent = GetParent())
      parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
  }
  // Set before the base class handles the click, and reset to -1 for a click beside the box, so
  // that no row from an earlier click is left over.
  m_nToggledRow = onBox ? row : -1;
  CRKCheckListBoxBase::OnLButtonDown(nFlags, point);
}

// ---- the window

BEGIN_MESSAGE_MAP(VXAnnoContainerLayerWnd, VXAnnoContainerBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_LBN_SELCHANGE(kListId, OnSelChange)
ON_CONTROL(CLBN_CHKCHANGE, kListId, OnCheckChange)
END_MESSAGE_MAP()

VXAnnoContainerLayerWnd::VXAnnoContainerLayerWnd(VXAnnoContainerWnd* pOwner) : VXAnnoContainerBaseWnd(pOwner, true) {}

VXAnnoContainerLayerWnd::~VXAnnoContainerLayerWnd() {
  // Destroyed here while m_list is still a complete CLB; in the destructor of its CWnd base,
  // virtual calls would no longer reach the overrides.
  if (m_list.m_hWnd) m_list.DestroyWindow();
}

int VXAnnoContainerLayerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXAnnoContainerBaseWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The list must exist before FillList, which returns at once without a window. A result of -1
  // makes the creation of the whole window fail.
  if (!m_list.Create(kListStyle, CRect(0, 0, 0, 0), this, kListId)) return -1;
  m_list.Init();
  ApplyColors();
  FillList(eNewSelection);
  return 0;
}

void VXAnnoContainerLayerWnd::OnSize(UINT nType, int cx, int cy) {
  VXAnnoContainerBaseWnd::OnSize(nType, cx, cy);
  // A strip of the splitter's height stays free at the bottom; in a window lower than that strip
  // the list gets height 0, not a negative one.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, std::max(cy - kSplitterHeight, 0));
}

void VXAnnoContainerLayerWnd::OnSetFocus(CWnd* pOldWnd) {
  VXAnnoContainerBaseWnd::OnSetFocus(pOldWnd);
  if (m_list.m_hWnd) m_list.SetFocus();
}

VXAnnoContainer* VXAnnoContainerLayerWnd::Container() const {
  return GetOwnerPanel() ? GetOwnerPanel()->GetContainer() : nullptr;
}

// Goes from row to item data, to layer id, to layer. Layers are looked up in the container at each
// call and no pointers are kept. The result is null for a row out of range or an index without an
// id.
VXAnnoLayer* VXAnnoContainerLayerWnd::LayerOfRow(int nRow) const {
  VXAnnoContainer* container = Container();
  if (!container || nRow < 0 || nRow >= m_list.GetCount()) return nullptr;
  const size_t index = size_t(m_list.GetItemData(nRow));
  return index < m_layerIds.size() ? container->GetLayer(m_layerIds[index]) : nullptr;
}

void VXAnnoContainerLayerWnd::Notify(ENotice notice) {
  CWnd* parent = GetParent();
  if (!parent) return;
  // The record may live on the stack because SendMessage returns after the parent has handled it;
  // a posted message would find it gone.
  SNotify record{this, {0, 0, 0, 0}};
  parent->SendMessage(NotifyMessage(), notice, reinterpret_cast<LPARAM>(&record));
}

void VXAnnoContainerLayerWnd::ApplyColors() {
  if (m_hWnd) Invalidate(FALSE);
  if (m_list.m_hWnd) m_list.Invalidate(FALSE);
}

void VXAnnoContainerLayerWnd::OnContainerChanged() { FillList(eNewSelection); }

void VXAnnoContainerLayerWnd::OnActiveLayerChanged() {
  VXAnnoContainer* container = Container();
  // Passes false because the change came from outside the list; a notice would report it back to
  // the panel.
  if (container && container->GetActiveLayer()) SelectLayer(container->GetActiveLayer()->ID(), false);
}

void VXAnnoContainerLayerWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    ApplyColors();
  } else if (event.m_nType == rktask::kAppEventTaskUndone &&
             event.m_strText.CompareNoCase(rktask::kIdAnnotations) == 0) {
    FillList(eNewSelection);
  }
}

void VXAnnoContainerLayerWnd::FillList(EKeep keep) {
  if (!m_list.m_hWnd) return;
  // Read before the list is emptied, since ResetContent drops the selection.
  const int previous = m_list.GetCurSel();
  VXAnnoContainer* container = Container();
  // The rows (text and check) the container gives, with their layer ids.
  std::vector<std::pair<CString, int>> rows;
  std::vector<CString> ids;
  if (container) {
    CRKResManager* resources = CRKResManager::Instance();
    rows.emplace_back(resources ? resources->GetString(u"VXR_VIEWER_ANNO_LAYERNAME_CONTAINER") : CString(),
                      container->Visible() ? 1 : 0);
    // The container row gets an empty id so that indices match rows. With two layers the list has
    // rows 0, 1 and 2, and their item data 0, 1 and 2 point to the empty id and the two layer ids.
    ids.emplace_back();
    for (const VXAnnoLayer* layer : container->Layers()) {
      rows.emplace_back(u"\t" + layer->Name(), layer->Visible() ? 1 : 0);
      ids.push_back(layer->ID());
    }
  }
  // A step to another picture most often meets the same rows again: the
  // list keeps them, so that the toolkit's list is not laid out anew.
  bool same = m_list.GetCount() == static_cast<int>(rows.size());
  for (size_t i = 0; same && i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    CString text;
    m_list.GetText(row, text);
    same = text == rows[i].first && m_list.GetCheck(row) == rows[i].second && m_list.GetItemData(row) == DWORD_PTR(i);
  }
  if (same) {
    // Equal rows do not mean equal layers: another picture can have the same names and checks
    // under other ids, so the ids are replaced even when the list is kept.
    m_layerIds = std::move(ids);
  } else {
    m_list.ResetContent();
    m_layerIds.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      const int row = m_list.AddString(rows[i].first.GetString());
      if (row < 0) continue;
      // The index is the number of ids stored so far, not i, so that a row the list refused leaves
      // no gap between item data and ids.
      m_list.SetItemData(row, DWORD_PTR(m_layerIds.size()));
      m_list.SetCheck(row, rows[i].second);
      m_layerIds.push_back(ids[i]);
    }
  }
  if (container) {
    // A refill never leaves the container row selected.
    const int wanted = std::max(keep == eKeepSelection ? previous : 1, 1);
    const int selection = wanted < m_list.GetCount() ? wanted : -1;
    if (same && m_list.GetCurSel() == selection) return;
    m_list.SetCurSel(selection);
  }
  m_list.Invalidate(FALSE);
}

// Returns the row, or -1 with the selection untouched when no row has the id. The active layer is
// set here directly, because SetCurSel does not trigger OnSelChange.
int VXAnnoContainerLayerWnd::SelectLayer(const CString& strLayerId, bool bNotify) {
  int row = -1;
  for (int i = 0; i < m_list.GetCount() && row < 0; ++i) {
    const size_t index = size_t(m_list.GetItemData(i));
    if (index < m_layerIds.size() && m_layerIds[index] == strLayerId) row = i;
  }
  if (row < 0) return -1;
  m_list.SetCurSel(row);
  VXAnnoContainer* container = Container();
  if (VXAnnoLayer* layer = container ? container->GetLayer(strLayerId) : nullptr) {
    container->SetActiveLayer(layer);
    if (bNotify) Notify(eNoticeActiveLayer);
  }
  return row;
}

void VXAnnoContainerLayerWnd::OnSelChange() {
  const int selected = m_list.GetCurSel();
  VXAnnoContainer* container = Container();
  if (selected < 0 || !container) return;
  // The container row stands for the first layer.
  if (VXAnnoLayer* layer = LayerOfRow(m_list.GetItemData(selected) == 0 ? 1 : selected))
    container->SetActiveLayer(layer);
  Notify(eNoticeActiveLayer);
}

void VXAnnoContainerLayerWnd::OnCheckChange() {
  // The box that was clicked or toggled by key need not be in the selected row, so the noted row
  // goes first. Taking it also clears it, and a later change without a noted row uses the
  // selection.
  const int toggled = m_list.TakeToggledRow();
  const int selected = toggled >= 0 ? toggled : m_list.GetCurSel();
  VXAnnoContainer* container = Container();
  if (selected < 0 || !container) return;
  const bool visible = m_list.GetCheck(selected) != 0;
  if (m_list.GetItemData(selected) != 0) {
    if (VXAnnoLayer* layer = LayerOfRow(selected)) layer->SetVisible(visible);
  } else {
    // A checked container stays hidden while annotations are switched off.
    container->SetVisible(visible && GetOwnerPanel()->IsAnnoEnabled());
    container->SetModified(true);
  }
  Notify(eNoticeVisibility);
}
