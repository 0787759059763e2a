// CProgressCtrl, CSliderCtrl and CSpinButtonCtrl: their members over the
// controls' messages (ProgressTrackbar.cpp, UpDownControl.cpp).
#include "ui/AfxCmn.h"
#include "ui/Mouse.h"

// Turns calls on the progress bar, slider, spin button and tab control objects into messages to
// the window behind m_hWnd. SendMessageW returns only once the control has answered, so a getter's
// value is the control's current one. These bodies keep no copy of a range, position or tab: that
// state lives in the control's window. Create makes a window of the matching class, and m_hWnd has
// to name such a window before the other members can do anything useful.
BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Both limits travel in one LPARAM, the lower in its low word and the upper in its high word: 0 to
// 100 goes as 0x00640000. Limits beyond 16 bits need SetRange32.
void CProgressCtrl::SetRange(short nLower, short nUpper) {
  ::SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
  ::SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  // The control fills this structure through the pointer in lParam, so the message's own reply, a
  // single limit, is ignored. Zero initialisation makes both results 0 if nothing fills it.
  PBRANGE range{};
  ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}
int CProgressCtrl::SetPos(int nPos) {
  return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos), 0));
}
int CProgressCtrl::GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)); }
// Moves by a signed amount from the current position. As with SetPos, the reply is the position
// before the move, not the new one.
int CProgressCtrl::OffsetPos(int nPos) {
  return static_cast<int>(::SendMessageW(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(nPos), 0));
}
int CProgressCtrl::SetStep(int nStep) {
  return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(nStep), 0));
}
int CProgressCtrl::StepIt() { return static_cast<int>(::SendMessageW(m_hWnd, PBM_STEPIT, 0, 0)); }
BOOL CProgressCtrl::SetMarquee(BOOL fMarqueeMode, int nInterval) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, PBM_SETMARQUEE, static_cast<WPARAM>(fMarqueeMode), nInterval));
}
COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) {
  // Going through uint32_t widens the colour without sign extension, so 0xFF000000 keeps that
  // value in a 64-bit LPARAM instead of turning negative. The reply, the previous colour, is cut
  // back to 32 bits the same way.
  return static_cast<COLORREF>(static_cast<uint32_t>(
      ::SendMessageW(m_hWnd, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(static_cast<uint32_t>(clrBar)))));
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
// The limits go as two messages. The first passes FALSE for redraw, so the control is not asked to
// paint with the new minimum beside the old maximum; bRedraw takes effect with the second.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
  ::SendMessageW(m_hWnd, TBM_SETRANGEMIN, FALSE, nMin);
  ::SendMessageW(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax);
}
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
  nMin = GetRangeMin();
  nMax = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMIN, 0, 0)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMAX, 0, 0)); }
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { ::SendMessageW(m_hWnd, TBM_SETRANGEMIN, bRedraw, nMin); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { ::SendMessageW(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax); }
void CSliderCtrl::SetPos(int nPos) { ::SendMessageW(m_hWnd, TBM_SETPOS, TRUE, nPos); }
int CSliderCtrl::GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETPOS, 0, 0)); }
void CSliderCtrl::SetTicFreq(int nFreq) { ::SendMessageW(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(nFreq), 0); }
BOOL CSliderCtrl::SetTic(int nTic) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TBM_SETTIC, 0, static_cast<LPARAM>(nTic)));
}
void CSliderCtrl::ClearTics(BOOL bRedraw) { ::SendMessageW(m_hWnd, TBM_CLEARTICS, static_cast<WPARAM>(bRedraw), 0); }
UINT CSliderCtrl::GetNumTics() const { return static_cast<UINT>(::SendMessageW(m_hWnd, TBM_GETNUMTICS, 0, 0)); }
// Here nTic is the index of a mark and the reply is its position, whereas SetTic takes a position.
int CSliderCtrl::GetTic(int nTic) const {
  return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETTIC, static_cast<WPARAM>(nTic), 0));
}
int CSliderCtrl::SetPageSize(int nSize) { return static_cast<int>(::SendMessageW(m_hWnd, TBM_SETPAGESIZE, 0, nSize)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETPAGESIZE, 0, 0)); }
int CSliderCtrl::SetLineSize(int nSize) { return static_cast<int>(::SendMessageW(m_hWnd, TBM_SETLINESIZE, 0, nSize)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETLINESIZE, 0, 0)); }

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
// A null pWndBuddy is sent as a null handle, which detaches the present buddy. The reply is the
// window that was the buddy before the call.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessageW(
      m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr), 0)));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessageW(m_hWnd, UDM_GETBUDDY, 0, 0)));
}
// UDM_SETRANGE wants the upper limit in the low word, the reverse of PBM_SETRANGE: 0 to 100 goes
// as 0x00000064. Swapping the arguments to match the progress bar would turn the direction of the
// arrows round.
void CSpinButtonCtrl::SetRange(short nLower, short nUpper) {
  ::SendMessageW(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
  ::SendMessageW(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
// The control writes straight into the caller's variables through the two addresses; nothing is
// copied here afterwards.
void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
  ::SendMessageW(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
}
// MAKELPARAM keeps just the low 16 bits of nPos, so 70000 is sent as 4464. SetPos32 carries the
// full int.
int CSpinButtonCtrl::SetPos(int nPos) {
  return static_cast<int>(::SendMessageW(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(nPos, 0)));
}
// UDM_GETPOS answers with the position in the low word and an error flag in the high word, and the
// reply is passed on unsplit. GetPos32 reports the error apart from the value.
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, UDM_GETPOS, 0, 0)); }
int CSpinButtonCtrl::SetPos32(int nPos) { return static_cast<int>(::SendMessageW(m_hWnd, UDM_SETPOS32, 0, nPos)); }
int CSpinButtonCtrl::GetPos32(LPBOOL pbError) const {
  return static_cast<int>(::SendMessageW(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(pbError)));
}
// pAccel points to nAccel entries in an array, not to a single one; GetAccel likewise needs room
// for nAccel entries.
BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel) {
  return static_cast<BOOL>(
      ::SendMessageW(m_hWnd, UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
}
UINT CSpinButtonCtrl::GetAccel(int nAccel, UDACCEL* pAccel) const {
  return static_cast<UINT>(
      ::SendMessageW(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
}
int CSpinButtonCtrl::SetBase(int nBase) {
  return static_cast<int>(::SendMessageW(m_hWnd, UDM_SETBASE, static_cast<WPARAM>(nBase), 0));
}
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(::SendMessageW(m_hWnd, UDM_GETBASE, 0, 0)); }

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}
LONG CTabCtrl::InsertItem(int nItem, LPCWSTR lpszItem) { return InsertItem(nItem, lpszItem, -1); }
// Second step of the insertion: builds the item from text and image, then hands it to the overload
// that sends the message. The shorter overload enters here with -1, which means no image.
LONG CTabCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage) {
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  // The field is not const because TCITEMW also serves GetItem, where the control writes through
  // it. An insertion only reads the text.
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}
LONG CTabCtrl::InsertItem(int nItem, TCITEMW* pTabCtrlItem) {
  return static_cast<LONG>(
      ::SendMessageW(m_hWnd, TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::GetItem(int nItem, TCITEMW* pTabCtrlItem) const {
  return static_cast<BOOL>(
      ::SendMessageW(m_hWnd, TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::SetItem(int nItem, TCITEMW* pTabCtrlItem) {
  return static_cast<BOOL>(
      ::SendMessageW(m_hWnd, TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::DeleteItem(int nItem) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(::SendMessageW(m_hWnd, TCM_DELETEALLITEMS, 0, 0)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETCURSEL, 0, 0)); }
// The reply is the tab selected before, or -1 if there was none.
int CTabCtrl::SetCurSel(int nItem) {
  return static_cast<int>(::SendMessageW(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(nItem), 0));
}
// Converts lpRect in place: TRUE goes from a display area to the window rectangle around it, FALSE
// from a window rectangle to the display area inside.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
  ::SendMessageW(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}
HIMAGELIST CTabCtrl::SetImageList(HIMAGELIST hImageList) {
  return reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(hImageList)));
}
HIMAGELIST CTabCtrl::GetImageList() const {
  return reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, TCM_GETIMAGELIST, 0, 0));
}
