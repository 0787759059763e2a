// CRKControlCheckListBox (see RKControlCheckListBox.h): colours, drawing,
// hot keys and type-ahead.
#include "src/app/mdpanel/RKControlCheckListBox.h"

#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"
#include "win32/Sync.h"

// Paints the list's items from the container's palette and jumps to an item as its text is typed.
// Hot keys are tried in PreTranslateMessage, before the message is dispatched, so a key taken
// there does not go on to OnChar. Between key presses the type-ahead keeps the search text and the
// time of the last letter; OnChar extends or restarts the text from these, moves the selection and
// tells the owner.
BEGIN_MESSAGE_MAP(CRKControlCheckListBox, CRKCheckListBoxBase)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_CHAR()
END_MESSAGE_MAP()

CRKControlCheckListBox::CRKControlCheckListBox(CRKControlContainerWnd* pColorSource)
    : m_pColorSource(pColorSource), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

// Defined here because deleting the hot key manager needs its full type, which the header only
// declares.
CRKControlCheckListBox::~CRKControlCheckListBox() = default;

void CRKControlCheckListBox::Init() { CRKCheckListBoxBase::Init(); }

COLORREF CRKControlCheckListBox::GetBackColor() {
  return m_pColorSource ? m_pColorSource->GetPalette().crControlBackground : CRKCheckListBoxBase::GetBackColor();
}

// The part right of the check box: the text 4 pixels in, in the container's
// light colours when selected.
void CRKControlCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_pColorSource) return;
  const CRKControlContainerWnd::SPalette& palette = m_pColorSource->GetPalette();
  CDC dcItem;
  // The device context is borrowed from the caller. It must be detached at the end, or the CDC
  // destructor would delete it.
  dcItem.Attach(lpDrawItemStruct->hDC);
  CDC* dc = &dcItem;
  const CRect item(lpDrawItemStruct->rcItem);
  CRect text = item;
  text.left += 4;
  // An empty list sends an item ID of all ones, which becomes -1 and skips the item drawing but
  // not the focus rectangle.
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  if (index >= 0 && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    const bool selected = IsWindowEnabled() && IsEnabled(index) && (lpDrawItemStruct->itemState & ODS_SELECTED);
    dc->FillSolidRect(item, selected ? palette.crBackgroundLight : palette.crControlBackground);
    CString label;
    GetText(index, label);
    CRKPaintManager::Instance().DrawTextW(dc, CRKPaintManager::FontNormal, text, label,
                                          selected ? palette.crTextLight : palette.crControlText,
                                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it.
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) dc->DrawFocusRect(text);
  dcItem.Detach();
}

BOOL CRKControlCheckListBox::PreTranslateMessage(MSG* pMsg) {
  if (m_pHotKeys->TranslateAcceleratorW(this, pMsg, true, true, nullptr)) return TRUE;
  return CRKCheckListBoxBase::PreTranslateMessage(pMsg);
}

HBRUSH CRKControlCheckListBox::CtlColor(CDC* pDC, UINT) {
  if (!m_pColorSource) return nullptr;
  pDC->SetBkColor(m_pColorSource->GetPalette().crControlBackground);
  pDC->SetTextColor(m_pColorSource->GetPalette().crControlText);
  // The brush is only lent by the colour source; the receiver must not delete it.
  return static_cast<HBRUSH>(m_pColorSource->GetControlBrush()->GetSafeHandle());
}

void CRKControlCheckListBox::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const auto typed = static_cast<char16_t>(nChar);
  if (!m_bTypeAhead || !iswalnum(typed)) {
    CRKCheckListBoxBase::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  const ULONGLONG now = GetTickCount64();
  // A gap of exactly 1000 ms still extends the search: "a" then "b" looks for "ab", while at 1001
  // ms it looks for "b".
  if (now - m_nLastChar > kTypeAheadPause) m_strSearch.Empty();
  m_strSearch += typed;
  const int found = static_cast<int>(SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(m_strSearch.GetString())));
  // A miss leaves the selection and the search text alone, so further letters extend the failed
  // text until a pause clears it.
  if (found == LB_ERR) MessageBeep(MB_OK);
  else SetCurSel(found);
  m_nLastChar = now;
  // SetCurSel sends no notification of its own, so the owner has to be told by hand.
  CWnd* owner = GetOwner() ? GetOwner() : GetParent();
  if (owner)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}
