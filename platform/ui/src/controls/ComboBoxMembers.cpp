// CComboBox: each member is the combo box's message; the owner-draw
// overrides are reached through reflection (OnChildNotify).
#include "controls/ListControls.h"
#include "controls/OwnerDrawReflection.h"
#include "ui/AfxCtrls.h"

namespace {
// Turns calls on a CComboBox into messages to its window and converts the results back. The object
// keeps no copy of items, selection or text here, so the window procedure's answers are the only
// truth and m_hWnd must be a created window. In the other direction, owner-draw messages come back
// through OnChildNotify, which offers them to ReflectOwnerDraw before the base class.
LRESULT ComboMembersSend(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageW(hwnd, msg, wParam, lParam);
}
// For results that fit an int, such as counts, positions and CB_ERR. An index of -1 survives the
// trip, since the window casts it back to int. Pointer-sized results must use ComboMembersSend.
int ComboMembersInt(HWND hwnd, UINT msg, int index, LPARAM lParam = 0) {
  return static_cast<int>(::SendMessageW(hwnd, msg, static_cast<WPARAM>(index), lParam));
}
LPARAM ComboMembersText(LPCWSTR text) { return reinterpret_cast<LPARAM>(text); }
}  // namespace

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The class must exist before CWnd::Create names it, and start-up order between source files is
  // not fixed, so it is asked for here too.
  plat::ui::controls::RegisterComboBoxClass();
  if (!CWnd::Create(u"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Repeats the measurement made during WM_CREATE now that creation has finished; it changes only
  // boxes with CBS_OWNERDRAWFIXED.
  plat::ui::controls::ComboBoxMeasureAgain(m_hWnd);
  return TRUE;
}
int CComboBox::GetCount() const { return ComboMembersInt(m_hWnd, CB_GETCOUNT, 0); }
int CComboBox::GetCurSel() const { return ComboMembersInt(m_hWnd, CB_GETCURSEL, 0); }
// Passing -1 clears the selection and returns CB_ERR all the same.
int CComboBox::SetCurSel(int nSelect) { return ComboMembersInt(m_hWnd, CB_SETCURSEL, nSelect); }
int CComboBox::AddString(LPCWSTR lpszString) { return ComboMembersInt(m_hWnd, CB_ADDSTRING, 0, ComboMembersText(lpszString)); }
int CComboBox::InsertString(int nIndex, LPCWSTR lpszString) {
  return ComboMembersInt(m_hWnd, CB_INSERTSTRING, nIndex, ComboMembersText(lpszString));
}
int CComboBox::DeleteString(UINT nIndex) { return ComboMembersInt(m_hWnd, CB_DELETESTRING, static_cast<int>(nIndex)); }
void CComboBox::ResetContent() { ComboMembersSend(m_hWnd, CB_RESETCONTENT); }
// The caller's buffer must hold GetLBTextLen(nIndex) + 1 characters, as no size is passed along.
int CComboBox::GetLBText(int nIndex, LPWSTR lpszText) const {
  return ComboMembersInt(m_hWnd, CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(lpszText));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  const int length = GetLBTextLen(nIndex);
  // An invalid index empties the string; going on would size the buffer from CB_ERR, that is -1 +
  // 1, or zero characters.
  if (length == CB_ERR) {
    rString.Empty();
    return;
  }
  // One more than the length, for the terminator: a text of 5 needs 6.
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  GetLBText(nIndex, buffer.data());
  rString = buffer.c_str();
}
int CComboBox::GetLBTextLen(int nIndex) const { return ComboMembersInt(m_hWnd, CB_GETLBTEXTLEN, nIndex); }
int CComboBox::FindString(int nStartAfter, LPCWSTR lpszString) const {
  return ComboMembersInt(m_hWnd, CB_FINDSTRING, nStartAfter, ComboMembersText(lpszString));
}
int CComboBox::FindStringExact(int nIndexStart, LPCWSTR lpszFind) const {
  return ComboMembersInt(m_hWnd, CB_FINDSTRINGEXACT, nIndexStart, ComboMembersText(lpszFind));
}
// Selects the first match by prefix; like SetCurSel, it sends the parent no CBN_SELCHANGE.
int CComboBox::SelectString(int nStartAfter, LPCWSTR lpszString) {
  return ComboMembersInt(m_hWnd, CB_SELECTSTRING, nStartAfter, ComboMembersText(lpszString));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  // Sent without the int helper, which would cut a 64-bit value to 32 bits. An invalid index
  // yields CB_ERR widened to all one bits, the same as a stored -1.
  return static_cast<DWORD_PTR>(ComboMembersSend(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return ComboMembersInt(m_hWnd, CB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData));
}
// For an invalid index the result is the pointer form of -1, not null, so a null check does not
// catch it.
void* CComboBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CComboBox::SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
// The start is in the low word and the end in the high word.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(ComboMembersSend(m_hWnd, CB_GETEDITSEL)); }
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  // Compared with TRUE because a drop-down list answers CB_ERR, which is not zero and would
  // otherwise pass for success.
  return ComboMembersInt(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)) == TRUE;
}
// Zero lifts the limit to 0x7FFFFFFE rather than forbidding input.
BOOL CComboBox::LimitText(int nMaxChars) { return ComboMembersInt(m_hWnd, CB_LIMITTEXT, nMaxChars) != 0; }
void CComboBox::ShowDropDown(BOOL bShowIt) { ComboMembersSend(m_hWnd, CB_SHOWDROPDOWN, bShowIt); }
BOOL CComboBox::GetDroppedState() const { return ComboMembersInt(m_hWnd, CB_GETDROPPEDSTATE, 0); }
int CComboBox::SetDroppedWidth(UINT nWidth) { return ComboMembersInt(m_hWnd, CB_SETDROPPEDWIDTH, static_cast<int>(nWidth)); }
int CComboBox::GetDroppedWidth() const { return ComboMembersInt(m_hWnd, CB_GETDROPPEDWIDTH, 0); }
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  // An nIndex of -1 sets the field's height, any other the height shared by the items; the window
  // refuses heights outside 1 to 255.
  return ComboMembersInt(m_hWnd, CB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0));
}
int CComboBox::GetItemHeight(int nIndex) const { return ComboMembersInt(m_hWnd, CB_GETITEMHEIGHT, nIndex); }
int CComboBox::SetTopIndex(int nIndex) { return ComboMembersInt(m_hWnd, CB_SETTOPINDEX, nIndex); }
int CComboBox::GetTopIndex() const { return ComboMembersInt(m_hWnd, CB_GETTOPINDEX, 0); }
BOOL CComboBox::SetCueBanner(LPCWSTR lpszText) {
  return ComboMembersInt(m_hWnd, CB_SETCUEBANNER, 0, ComboMembersText(lpszText));
}
CString CComboBox::GetCueBanner() const {
  // Room for a banner of up to 1023 characters and its terminator; the window copies nothing of a
  // longer one, and the result is then an empty string.
  std::u16string buffer(1024, u'\0');
  if (!ComboMembersSend(m_hWnd, CB_GETCUEBANNER, reinterpret_cast<WPARAM>(buffer.data()),
                        static_cast<LPARAM>(buffer.size())))
    return CString();
  return CString(buffer.c_str());
}

// These four do nothing until a derived class overrides them; CompareItem's 0 ranks any two items
// as equal.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // A message handled here ends with TRUE, its result in pResult; the rest take the base class's
  // path.
  if (plat::ui::controls::ReflectOwnerDraw(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
