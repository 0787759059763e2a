// CViewPaneFavsTree: the favourites' tree window shared by the favourites
// sub-panes (see ViewPaneFavsTree.h).
#include "src/app/dbview/ViewPaneFavsTree.h"

#include "base/RKMemFile.h"
#include "gdi/AfxImageList.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kFavsTreeOnItem = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFavsTree, CXTPTreeCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_WM_KILLFOCUS()
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_GETINFOTIPW, OnGetInfoTip)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CViewPaneFavsTree::CViewPaneFavsTree(CRKPaneBase* pPane, LONG nMenu, const char16_t* pszPrompt)
    : m_pFavsPane(pPane), m_nMenu(nMenu), m_pszPrompt(pszPrompt), m_pImages(std::make_unique<CImageList>()) {}

CViewPaneFavsTree::~CViewPaneFavsTree() = default;

BOOL CViewPaneFavsTree::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CXTPTreeCtrl::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  if (m_bSetUp) return TRUE;
  m_bSetUp = true;
  if (const auto tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) {
    ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
    ::SendMessageW(tips, TTM_SETTIPBKCOLOR,
                   static_cast<WPARAM>(CAppSettings::ColorOf(CAppSettings::ePrefToolTipBackground, RGB(255, 255, 225))),
                   0);
    ::SendMessageW(tips, TTM_SETTIPTEXTCOLOR,
                   static_cast<WPARAM>(CAppSettings::ColorOf(CAppSettings::ePrefToolTipText, RGB(0, 0, 0))), 0);
  }
  OnSetUp();
  return TRUE;
}

void CViewPaneFavsTree::ApplyLook(LONG nBitmap, UINT nIndent) {
  if (!m_hWnd) return;
  SetImageList(nullptr, TVSIL_NORMAL);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->CreateImageList(nBitmap, *m_pImages);
  SetIndent(nIndent);
  SetBkColor(CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40)));
  SetTextColor(CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF)));
  if (m_pImages->GetSafeHandle()) SetImageList(m_pImages.get(), TVSIL_NORMAL);
  Invalidate();
}

HTREEITEM CViewPaneFavsTree::ItemAt(CPoint point) const {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  return item && (flags & kFavsTreeOnItem) ? item : nullptr;
}

HTREEITEM CViewPaneFavsTree::ItemOf(UINT nId) const {
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
    if (GetItemData(item) == nId) return item;
  return nullptr;
}

void CViewPaneFavsTree::DragScroll(CPoint point) {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (point.y >= 0 && point.y <= kScrollZone)
    SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  else if (point.y >= client.Height() - kScrollZone && point.y <= client.Height())
    SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
}

void CViewPaneFavsTree::HideTip() {
  if (const auto tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
}

void CViewPaneFavsTree::OnLButtonDown(UINT nFlags, CPoint point) {
  CXTPTreeCtrl::OnLButtonDown(nFlags, point);
  if (m_pFavsPane && m_pFavsPane->m_hWnd) m_pFavsPane->SetFocus();
  if (const HTREEITEM item = ItemAt(point)) {
    SelectItem(item);
    OnItemClicked(item);
  }
}

void CViewPaneFavsTree::OnRButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  if (m_pFavsPane && m_pFavsPane->m_hWnd) m_pFavsPane->SetFocus();
  ShowContextMenu(point);
}

void CViewPaneFavsTree::OnContextMenu(CWnd* pWnd, CPoint point) {
  (void)pWnd;
  CPoint at = point;
  ScreenToClient(&at);
  ShowContextMenu(at);
}

void CViewPaneFavsTree::ShowContextMenu(CPoint point) {
  HideTip();
  const HTREEITEM item = ItemAt(point);
  if (!item) return;
  SelectItem(item);
  ++m_nMenus;
  CPoint screen = point;
  ClientToScreen(&screen);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && m_pFavsPane)
    resources->TrackPopupMenu(m_nMenu, m_pFavsPane->GetCommandBars(), nullptr, TPM_RIGHTBUTTON, AfxGetMainWnd(), 0,
                              screen.x, screen.y);
}

void CViewPaneFavsTree::OnKillFocus(CWnd* pNewWnd) {
  HideTip();
  CXTPTreeCtrl::OnKillFocus(pNewWnd);
}

void CViewPaneFavsTree::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  (void)pNMHDR;
  HideTip();
  *pResult = 1;
}

void CViewPaneFavsTree::OnGetInfoTip(NMHDR* pNMHDR, LRESULT* pResult) {
  (void)pNMHDR;
  *pResult = 0;
}

void CViewPaneFavsTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
  *pResult = viewparts::EmptyTreePromptDraw(*this, draw->nmcd.dwDrawStage, draw->nmcd.hdc, GetCount() == 0, m_pszPrompt,
                                            GetTextColor());
}

void CViewPaneFavsTree::WriteIds(CRKMemFile& file, const std::vector<UINT>& ids) {
  file << static_cast<UINT>(ids.size());
  for (UINT id : ids) file << id;
  file.Rewind();
}

bool CViewPaneFavsTree::ReadIds(CRKMemFile& file, std::vector<UINT>& ids) {
  ids.clear();
  file.Rewind();
  UINT count = 0;
  file >> count;
  // A count the bytes do not hold is a damaged record, not a list to cut.
  if (static_cast<ULONGLONG>(count) * sizeof(UINT) > static_cast<ULONGLONG>(file.GetFileSize()) - sizeof(UINT))
    return false;
  ids.resize(count);
  for (UINT& id : ids) file >> id;
  return true;
}
