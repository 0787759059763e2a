// CGroupWndScope: filling the list from the panel's files, and the check
// list's drawing and clicks. The window, commands and search are in
// GroupWndScope.cpp.
#include <algorithm>

#include "base/BitVector.h"
#include "base/VXPropertyHandler.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSorter.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndScope.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// The category tree settings the scope page sorts by.
constexpr const char16_t* kGroupWndScopeSortSettings = u"shared";
// Room beside a path for the check box and the margins.
constexpr int kGroupWndScopeExtentPad = 32;
// Left of the text: the row's own margin, then the text's.
constexpr int kGroupWndScopeRowIndent = 2, kGroupWndScopeTextIndent = 2;
// Measuring and drawing use the same format, so the kept widths fit what is drawn. DT_NOPREFIX
// shows an ampersand in a path as it is instead of underlining the next letter.
constexpr UINT kGroupWndScopeTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
constexpr size_t kGroupWndScopeKeptWidths = 20000;

// Null when the application is of another class or has no engine: FillList then leaves the list
// empty and DrawItem uses the panel's colours alone.
CRKEngine5* GroupWndScopeEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// ---- filling

std::vector<UINT> CGroupWndScope::SortedCategories(CRKEngine5& engine, const std::vector<UINT>& files) const {
  std::vector<UINT> categories;
  // One argument covers both flags, so with only keywords shown other data-driven categories may
  // come along; IsListed drops them afterwards.
  engine.GetFileGroups(files, categories, false, m_bShowDD || m_bShowKeywords);
  // The settings are loaded anew for each fill, so a changed sort mode shows with the next one.
  CRKGroupTreeCtrl::CProperties settings;
  CRKGroupTreeCtrl::AddPropertyTemplates(settings);
  CRKGroupTreeCtrl::LoadSettings(settings, kGroupWndScopeSortSettings);
  const DWORD mode = settings.GetChoiceData(CRKGroupTreeCtrl::CProperties::ePropSortMode);
  CRKSorter(&engine).SortGroups(categories, CRKSortDefinition::eAscending,
                                static_cast<VXStringHelper::ECompareMode>(mode), false);
  return categories;
}

bool CGroupWndScope::IsListed(const CRKGroup5& group) const {
  // Asked first, so a keyword child depends on its own flag alone: with data-driven shown and
  // keywords hidden it stays out, even if it is a data-driven child too.
  if (group.IsKeywordChild()) return m_bShowKeywords;
  if (group.IsDDRoot() || group.IsDDChild()) return m_bShowDD;
  return true;
}

CGroupWndScope::SRow CGroupWndScope::MakeRow(CRKEngine5& engine, CRKGroup5& group, const CString& path,
                                             const CBitVector& files, UINT fileCount) {
  const UINT carrying = CGroupWnd::CountCarrying(engine, group, files);
  SRow row;
  row.strPath = path;
  row.nCategoryId = group.Oid();
  // With 3 files, 3 carrying gives checked and 2 gives grey. Without the test for 0, a panel whose
  // files are all gone would compare 0 with 0 and show checked. A fill never sets eUnchecked; that
  // state comes from a click.
  row.nCheck = fileCount > 0 && carrying == fileCount ? eChecked : eSome;
  row.bEnabled = !group.IsDDRoot() && !(group.IsSystem() && !group.IsKeywordChild());
  // Grows row by row, so FillList has to reset it to 0 first. A widest path of 200 pixels gives
  // 232.
  m_nListExtent = std::max(m_nListExtent, PathWidth(path) + kGroupWndScopeExtentPad);
  return row;
}

int CGroupWndScope::PathWidth(const CString& path) {
  // A bound on what is kept: a catalogue's categories, not every text ever shown.
  if (m_pathWidths.size() > kGroupWndScopeKeptWidths) m_pathWidths.clear();
  // One call both looks up and inserts, and the text is measured only when the path is new.
  // Clearing must stay ahead of this, or it would invalidate the iterator.
  auto [at, added] = m_pathWidths.try_emplace(std::u16string(path.view()), 0);
  if (added)
    at->second = static_cast<int>(
        CRKPaintManager::Instance().GetTextWidth(path, CRKPaintManager::FontNormal, kGroupWndScopeTextFormat).cx);
  return at->second;
}

void CGroupWndScope::CheckPathWidthsFont() {
  // Zeroed first, so that a missing font compares as a steady value. The comparison is bytewise: a
  // difference without meaning would only cost a new measuring. On the first fill the kept bytes
  // are empty and therefore differ.
  LOGFONTW font{};
  if (const CFont* normal = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal)) normal->GetLogFont(&font);
  const auto* bytes = reinterpret_cast<const BYTE*>(&font);
  const std::vector<BYTE> now(bytes, bytes + sizeof font);
  if (now == m_pathWidthsFont) return;
  m_pathWidths.clear();
  m_pathWidthsFont = now;
}

void CGroupWndScope::AddRows(const std::vector<SRow>& rows) {
  std::vector<int> indices;
  indices.reserve(rows.size());
  // A failed AddString returns a negative index. It is kept so that indices and rows stay in step,
  // and the second loop skips it. The indices remain valid since rows are appended, not sorted in.
  for (const SRow& row : rows) indices.push_back(m_list.AddString(row.strPath));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (indices[i] < 0) continue;
    m_list.SetItemData(indices[i], rows[i].nCategoryId);
    m_list.SetCheck(indices[i], rows[i].nCheck);
    if (!rows[i].bEnabled) m_list.Enable(indices[i], FALSE);
  }
}

void CGroupWndScope::FillList() {
  m_bStale = false;
  if (!m_list.GetSafeHwnd()) return;
  // Emptied before the checks below, so a panel without files, or a missing engine, leaves an
  // empty list and not the rows of the previous files.
  m_list.ResetContent();
  m_nListExtent = 0;
  CRKEngine5* engine = GroupWndScopeEngine();
  const CGroupWnd* panel = GetPanel();
  if (!engine || !panel || panel->GetFiles().empty()) return;
  // Must come before MakeRow, which would otherwise take widths measured in the old font.
  CheckPathWidthsFont();
  const CBitVector files = panel->ExistingFiles(*engine);
  // The count comes from the same set that CountCarrying works on, so the two numbers in MakeRow
  // can be compared.
  const UINT fileCount = files.Count();
  std::vector<SRow> rows;
  for (UINT id : SortedCategories(*engine, panel->GetFiles())) {
    CRKGroup5 group;
    CString path;
    if (engine->GetGroup(id, &group) != CRKGroup5::eResultSuccess || !IsListed(group)) continue;
    if (engine->GetFullGroupName(id, path) != CRKGroup5::eResultSuccess) continue;
    rows.push_back(MakeRow(*engine, group, path, files, fileCount));
  }
  AddRows(rows);
}

// ---- the check list

BEGIN_MESSAGE_MAP(CGroupWndScope::CCheckLB, CRKCheckListBoxBase)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CGroupWndScope* CGroupWndScope::CCheckLB::Page() const { return dynamic_cast<CGroupWndScope*>(GetParent()); }

COLORREF CGroupWndScope::CCheckLB::GetBackColor() {
  const CGroupWndScope* page = Page();
  const CGroupWnd* panel = page ? page->GetPanel() : nullptr;
  // During creation or under another parent there may be no page or panel; the base's colour
  // serves then.
  return panel ? panel->BackColor : CRKCheckListBoxBase::GetBackColor();
}

void CGroupWndScope::CCheckLB::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const CGroupWndScope* page = Page();
  const CGroupWnd* panel = page ? page->GetPanel() : nullptr;
  // For an empty list Windows passes an item id of -1 when the focus changes. The test below then
  // skips the row's drawing, but the focus rectangle is still drawn.
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  CDC itemDC;
  itemDC.Attach(lpDrawItemStruct->hDC);
  CRect work = lpDrawItemStruct->rcItem;
  work.left += kGroupWndScopeRowIndent;
  if (panel && row >= 0 && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    // The colours are settled in layers, later ones winning: the panel's, the category's colour
    // code, the selection. A disabled row is never drawn as selected, but a colour code can
    // replace its dimmed text colour.
    const bool dimmed = !IsWindowEnabled() || !IsEnabled(row);
    COLORREF back = panel->BackColor;
    COLORREF text = dimmed ? panel->TextColorDimmed : panel->TextColor;
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    CRKEngine5* engine = GroupWndScopeEngine();
    if (engine && engine->GetGroupColorCodeSettings(static_cast<UINT>(GetItemData(row)), mode, colors, false) ==
                      CRKGroup5::eResultSuccess &&
        mode != 0) {
      if (colors.backcolorvalid) back = colors.backcolor;
      if (colors.textcolorvalid) text = colors.textcolor;
    }
    if ((lpDrawItemStruct->itemState & ODS_SELECTED) && !dimmed) {
      back = panel->BackColorSelected;
      text = panel->TextColorSelected;
    }
    itemDC.FillSolidRect(&work, back);
    CString label;
    GetText(row, label);
    CRect textRect = work;
    textRect.left += kGroupWndScopeTextIndent;
    CRKPaintManager::Instance().DrawTextW(&itemDC, CRKPaintManager::FontNormal, textRect, label, text,
                                          kGroupWndScopeTextFormat);
  }
  // DrawFocusRect inverts pixels, so drawing it a second time at the same place removes it. The
  // rectangle must therefore be the same when the focus comes and when it goes.
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) itemDC.DrawFocusRect(&work);
  // The DC belongs to Windows. Without Detach the destructor of itemDC would delete it.
  itemDC.Detach();
}

int CGroupWndScope::CCheckLB::RowAt(CPoint point) const {
  CRect client;
  GetClientRect(&client);
  // Starts at the first visible row and stops at the first one below the client area, so the cost
  // depends on the rows in view, not on the list's length. A point below the last row gives -1.
  for (int row = std::max(0, GetTopIndex()); row < GetCount(); ++row) {
    CRect rect;
    if (GetItemRect(row, &rect) == LB_ERR || rect.top >= client.bottom) break;
    if (rect.PtInRect(point)) return row;
  }
  return -1;
}

void CGroupWndScope::CCheckLB::OnLButtonDown(UINT nFlags, CPoint point) {
  const int row = RowAt(point);
  CRect rect;
  // With a box 13 pixels wide and a row starting at 0, x up to 15 toggles the check, while 16 is
  // an ordinary click that only the list handles.
  if (row < 0 || !IsEnabled(row) || GetItemRect(row, &rect) == LB_ERR ||
      point.x > rect.left + GetCheckBoxRect().Width() + 2) {
    Default();
    return;
  }
  (void)nFlags;
  // Grey is not eChecked, so it turns checked; the next click unchecks. Clicks never lead back to
  // grey, only a new fill does.
  SetCheck(row, GetCheck(row) == eChecked ? eUnchecked : eChecked);
  InvalidateRect(&rect, FALSE);
  // The list's own handling of a click on the box would turn the check once
  // more: the row is selected here as that handling would select it.
  SetFocus();
  // SetCurSel called from code sends no notification, so LBN_SELCHANGE is sent by hand. The
  // selection must be set before CLBN_CHKCHANGE goes out, as the page's OnCheckChange takes the
  // current row for the clicked one.
  if (GetCurSel() != row) {
    SetCurSel(row);
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
  }
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

void CGroupWndScope::CCheckLB::OnLButtonDblClk(UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  SetFocus();
  // The list handles the double click first, so that the selection is up to date when it is tested
  // below.
  Default();
  CGroupWndScope* page = Page();
  // The timer runs on the page's window, whose OnTimer shows the category; the list only starts
  // it.
  if (page && GetCurSel() >= 0) page->ArmTimer(kTimerGoto, kGotoDelay);
}
