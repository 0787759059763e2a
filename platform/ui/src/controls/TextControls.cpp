// The edit and rich-edit controls: window classes whose procedures keep
// the text, selection, font, tab stops and read-only state of each window.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "controls/RtfReader.h"
#include "controls/TextControlState.h"
#include "gdi/WinGdi.h"
#include "ui/AfxCtrls.h"
#include "win32/MulDiv.h"
#include "win32/TextConv.h"

using plat::ui::controls::TextControlState;

namespace {

const char16_t kTextControlEditClass[] = u"EDIT";
const char16_t kTextControlRichEditClass[] = u"RICHEDIT50W";
// The key of a control's state among its window's attachments.
const char kTextControlKey = 0;

}  // namespace

// Returns null when the window has no state, which the window procedures and the test accessors
// check first. The cast is unchecked, so nothing but a TextControlState may be attached under this
// key.
std::shared_ptr<TextControlState> plat::ui::controls::TextControlOf(HWND hwnd) {
  return std::static_pointer_cast<TextControlState>(plat::ui::GetWindowAttachment(hwnd, &kTextControlKey));
}

using plat::ui::controls::TextControlOf;

namespace {

// The messages after which the view shows the state again.
bool TextControlChangesView(UINT msg) {
  // Messages that only read, such as WM_GETTEXT or EM_GETSEL, are left out so that asking causes
  // no view update. A new message in TextControlCommon that changes the state belongs here too.
  return msg == WM_SETTEXT || msg == WM_SETFONT || msg == EM_SETSEL || msg == WM_CLEAR || msg == EM_SETREADONLY;
}

// The start must not lie past the text's end, or the replace throws; TextControlSetSel and the
// resets to 0 keep it inside. An empty selection makes this an insertion, an empty text a
// deletion.
void TextControlReplaceSelection(TextControlState& s, std::u16string_view with) {
  // EM_SETSEL stores its ends as given, so selStart may be the larger one: 5 and 2 replace
  // characters 2 to 4.
  const size_t start = std::min(s.selStart, s.selEnd), end = std::max(s.selStart, s.selEnd);
  s.text.replace(start, end - start, with);
  // The selection ends up empty behind the new text: four characters put over 2 to 5 leave both
  // ends at 6.
  s.selStart = s.selEnd = start + with.size();
}

// EM_SETSEL's meaning: -1 as end is the text's end; -1 as start removes the selection.
void TextControlSetSel(TextControlState& s, LONG_PTR start, LONG_PTR end) {
  // Both ends are cut to the length: in a text of 10 characters, 3 and 50 select from 3 to 10, and
  // 0 and -1 select everything.
  const size_t length = s.text.size();
  if (start < 0) {
    // The selection collapses at its old end, not at 0, and the end argument is ignored.
    s.selStart = s.selEnd = std::min(s.selEnd, length);
    return;
  }
  const size_t a = std::min<size_t>(static_cast<size_t>(start), length);
  const size_t b = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
  s.selStart = a;
  s.selEnd = b;
}

// The messages both controls answer; false for the rest.
bool TextControlCommon(HWND hwnd, TextControlState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_SETTEXT:
      s.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      // The old offsets could lie past the end of the new text, and a later replace relies on them
      // being inside it.
      s.selStart = s.selEnd = 0;
      result = TRUE;
      return true;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) {
        result = 0;
        return true;
      }
      // wParam counts the terminator as well: with room for 5 and a text of 8 characters, 4 are
      // copied, out[4] becomes the zero and the result is 4. The test for 0 above keeps wParam - 1
      // from wrapping round.
      const size_t n = std::min<size_t>(s.text.size(), wParam - 1);
      std::copy_n(s.text.data(), n, out);
      out[n] = 0;
      result = static_cast<LRESULT>(n);
      return true;
    }
    case WM_GETTEXTLENGTH:
      result = static_cast<LRESULT>(s.text.size());
      return true;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      result = 0;
      return true;
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(s.font);
      return true;
    case EM_SETSEL:
      // Narrowing to int brings the sign back: a start of -1 arrives as a huge WPARAM and has to
      // be negative again for the test in TextControlSetSel.
      TextControlSetSel(s, static_cast<LONG_PTR>(static_cast<int>(wParam)), static_cast<int>(lParam));
      result = 0;
      return true;
    case EM_GETSEL:
      // Either pointer may be null. The pointers receive 32-bit positions, while the packed result
      // holds 16 bits of each: 2 and 5 give 0x00050002, and positions above 65535 are whole only
      // through the pointers.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.selEnd);
      result = static_cast<LRESULT>((s.selStart & 0xFFFF) | ((s.selEnd & 0xFFFF) << 16));
      return true;
    case WM_CLEAR:
      // Read-only lives in the window's style and not in TextControlState. It stops the user-style
      // deletion here, while WM_SETTEXT replaces the text regardless.
      if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY)) TextControlReplaceSelection(s, u"");
      result = 0;
      return true;
    case EM_SETREADONLY: {
      const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      // Changes this one bit and carries the others over. TextControlPaint reads the same bit to
      // choose its colour message.
      SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~LONG_PTR(ES_READONLY)));
      result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

// Runs on WM_NCCREATE, so the state exists by WM_CREATE. The window's name becomes the first text,
// and FALSE, when the state cannot be attached, makes the window's creation fail.
LRESULT TextControlCreate(HWND hwnd, LPARAM lParam) {
  auto state = std::make_shared<TextControlState>();
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  if (cs && cs->lpszName) state->text = cs->lpszName;
  return plat::ui::SetWindowAttachment(hwnd, &kTextControlKey, state) ? TRUE : FALSE;
}

// Paints the background in the colours the parent gives.
void TextControlPaint(HWND hwnd, TextControlState& s) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  // A read-only or disabled control asks as a static control does. The parent may set the text and
  // background colours on dc while it answers, which is why they are read back from dc further
  // down.
  const UINT ask = (style & ES_READONLY) || !IsWindowEnabled(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HWND parent = GetParent(hwnd);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ask, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(hwnd)))
                      : nullptr;
  HBRUSH own = nullptr;
  // A brush from the parent is not deleted here; own marks the fallback, which this function made
  // and must delete.
  if (!brush) brush = own = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush);
  // The brush's colour, read back from what it painted.
  COLORREF painted = s.lastPaint.brush;
  // An empty client area gives no pixel to read, so the previous brush colour is kept.
  if (client.right > 0 && client.bottom > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP pixel = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ before = SelectObject(memory, pixel);
    BitBlt(memory, 0, 0, 1, 1, dc, 0, 0, SRCCOPY);
    DWORD bgrx = 0;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // GetDIBits needs a bitmap that is not selected into a device context, so the pixel's bitmap
    // is taken out first.
    SelectObject(memory, before);
    // The DIB pixel holds blue in its low byte and a COLORREF holds red there, so the bytes are
    // turned round: 0x00102030 becomes RGB(0x10, 0x20, 0x30).
    if (GetDIBits(memory, pixel, 0, 1, &bgrx, &bmi, DIB_RGB_COLORS) == 1)
      painted = RGB(static_cast<BYTE>(bgrx >> 16), static_cast<BYTE>(bgrx >> 8), static_cast<BYTE>(bgrx));
    DeleteObject(pixel);
    DeleteDC(memory);
  }
  s.lastPaint = CEdit::PaintColors{GetTextColor(dc), GetBkColor(dc), painted, true};
  if (own) DeleteObject(own);
  ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK TextControlEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) return TextControlCreate(hwnd, lParam);
  // The local shared_ptr keeps the state alive for the whole call, even if a message sent from a
  // handler destroys the window.
  auto state = TextControlOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  // EditControlMessage is asked first, and whatever it answers skips the common messages, their
  // view update and the switch below.
  if (plat::ui::controls::EditControlMessage(hwnd, *state, msg, wParam, lParam, &result)) return result;
  if (TextControlCommon(hwnd, *state, msg, wParam, lParam, result)) {
    using plat::ui::controls::ControlChange;
    // The view is told after the state has changed, since it shows the state as it is now.
    if (TextControlChangesView(msg))
      plat::ui::controls::ControlViewChanged(hwnd, msg == EM_SETSEL ? ControlChange::Selection : ControlChange::All);
    return result;
  }
  switch (msg) {
    case WM_CREATE:
      plat::ui::controls::ControlViewCreated(hwnd, plat::ui::controls::ControlKind::Edit);
      return 0;
    case EM_SETTABSTOPS: {
      if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_MULTILINE)) return FALSE;
      const auto* stops = reinterpret_cast<const int*>(lParam);
      // A null array is accepted only together with a count of 0, which clears the stops.
      if (wParam && !stops) return FALSE;
      state->tabStops.assign(stops, stops + wParam);
      return TRUE;
    }
    case WM_PAINT:
      TextControlPaint(hwnd, *state);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// EM_STREAMIN: everything the callback gives, then read as RTF or text.
LRESULT TextControlStreamIn(TextControlState& s, WPARAM format, EDITSTREAM* stream) {
  // Without a stream, a callback or one of the two formats nothing is read and the text stays as
  // it was.
  if (!stream || !stream->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
  std::string bytes;
  stream->dwError = 0;
  for (;;) {
    BYTE chunk[4096];
    LONG got = 0;
    const DWORD error = stream->pfnCallback(stream->dwCookie, chunk, static_cast<LONG>(sizeof chunk), &got);
    // An error ends the reading and is handed back in dwError, but the bytes that came before it
    // still become text below.
    if (error) {
      stream->dwError = error;
      break;
    }
    if (got <= 0) break;
    // The count is capped at the chunk's size, so a callback that reports more than it was offered
    // cannot make append read past the buffer.
    bytes.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(std::min<LONG>(got, sizeof chunk)));
  }
  // Converted only once all chunks are joined, so a character or RTF control word split between
  // two chunks stays whole. Bytes that do not look like RTF are read as code-page text even when
  // SF_RTF was asked for.
  const std::u16string text = (format & SF_RTF) && plat::ui::LooksLikeRtf(bytes) ? plat::ui::RtfToText(bytes)
                                                                                 : plat::FromCodePage(bytes);
  if (format & SFF_SELECTION) {
    TextControlReplaceSelection(s, text);
  } else {
    s.text = text;
    s.selStart = s.selEnd = 0;
  }
  // Counts the UTF-16 units of the converted text, not the bytes read.
  return static_cast<LRESULT>(text.size());
}

LRESULT CALLBACK TextControlRichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const LRESULT created = TextControlCreate(hwnd, lParam);
    // Only TextControlCreate makes the state, so the mark has to follow it; there is nothing to
    // mark if attaching failed.
    if (auto state = TextControlOf(hwnd)) state->rich = true;
    return created;
  }
  auto state = TextControlOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (TextControlCommon(hwnd, *state, msg, wParam, lParam, result)) {
    if (TextControlChangesView(msg)) plat::ui::controls::ControlViewChanged(hwnd);
    return result;
  }
  if (msg == WM_CREATE) {
    plat::ui::controls::ControlViewCreated(hwnd, plat::ui::controls::ControlKind::RichEdit);
    return 0;
  }
  if (msg == EM_STREAMIN) {
    result = TextControlStreamIn(*state, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    // EM_STREAMIN is not among the messages of TextControlChangesView, so the view is told here.
    plat::ui::controls::ControlViewChanged(hwnd);
    return result;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TextControlRegisterClasses() {
  // Runs at load and again from both Create methods. This covers a control created while another
  // source file's globals are still being initialised, and call_once keeps the second call from
  // registering again.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TextControlEditProc;
    wc.lpszClassName = kTextControlEditClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = TextControlRichEditProc;
    wc.lpszClassName = kTextControlRichEditClass;
    RegisterClassW(&wc);
  });
}

// The classes exist once the library is loaded, as the system's do.
const bool kTextControlClassesRegistered = (TextControlRegisterClasses(), true);

}  // namespace

// ---- CEdit

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  TextControlRegisterClasses();
  return CWnd::Create(kTextControlEditClass, u"", dwStyle, rect, pParentWnd, nID);
}

// The parameter's address is enough, because SendMessageW returns only after the message has been
// handled.
BOOL CEdit::SetTabStops(int cxEachStop) { return SetTabStops(1, &cxEachStop); }
BOOL CEdit::SetTabStops(int nTabStops, const int* rgTabStops) {
  return static_cast<BOOL>(
      ::SendMessageW(m_hWnd, EM_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
}
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, bReadOnly, 0)); }
// The unnamed third argument has no effect.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}
// Reads the ends through the pointers and not from the packed result, which would cut them to 16
// bits. Both are 0 if nothing answers.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}
void CEdit::Clear() { ::SendMessageW(m_hWnd, WM_CLEAR, 0, 0); }
void CEdit::ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo) {
  ::SendMessageW(m_hWnd, EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
}
BOOL CEdit::Undo() { return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_UNDO, 0, 0)); }
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_CANUNDO, 0, 0)); }
void CEdit::EmptyUndoBuffer() { ::SendMessageW(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
void CEdit::Cut() { ::SendMessageW(m_hWnd, WM_CUT, 0, 0); }
void CEdit::Copy() { ::SendMessageW(m_hWnd, WM_COPY, 0, 0); }
void CEdit::Paste() { ::SendMessageW(m_hWnd, WM_PASTE, 0, 0); }
void CEdit::LimitText(int nChars) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
void CEdit::SetLimitText(UINT nMax) { ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, nMax, 0); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(BOOL bModified) { ::SendMessageW(m_hWnd, EM_SETMODIFY, bModified, 0); }
BOOL CEdit::LineScroll(int nLines, int nChars) {
  // The order turns round: EM_LINESCROLL takes the characters in wParam and the lines in lParam.
  return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines));
}
int CEdit::GetFirstVisibleLine() const {
  return static_cast<int>(::SendMessageW(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}
int CEdit::GetLineCount() const { return static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
int CEdit::LineFromChar(int nIndex) const {
  return static_cast<int>(::SendMessageW(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex), 0));
}
int CEdit::LineIndex(int nLine) const {
  return static_cast<int>(::SendMessageW(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0));
}
int CEdit::CharFromPos(CPoint pt) const {
  // Each coordinate is packed into 16 bits, so larger values are cut.
  return static_cast<int>(::SendMessageW(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
}
CPoint CEdit::PosFromChar(UINT nChar) const {
  const LRESULT at = ::SendMessageW(m_hWnd, EM_POSFROMCHAR, nChar, 0);
  if (at == -1) return CPoint(-1, -1);
  // The casts to short restore the sign of positions left of or above the client area: a low word
  // of 0xFFFE is x = -2. The whole result of -1 was taken out before.
  return CPoint(static_cast<short>(at & 0xFFFF), static_cast<short>((at >> 16) & 0xFFFF));
}
BOOL CEdit::SetCueBanner(LPCWSTR lpszText, BOOL fDrawWhenFocused) {
  return static_cast<BOOL>(
      ::SendMessageW(m_hWnd, EM_SETCUEBANNER, fDrawWhenFocused, reinterpret_cast<LPARAM>(lpszText)));
}
CString CEdit::GetCueBanner() const {
  std::u16string buffer(1024, u'\0');
  if (!::SendMessageW(m_hWnd, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buffer.data()),
                      static_cast<LPARAM>(buffer.size())))
    return CString();
  return CString(buffer.c_str());
}
void CEdit::SetPasswordChar(TCHAR ch) { ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch), 0); }

std::vector<int> CEdit::GetTabStopPixelsForTesting() const {
  auto state = TextControlOf(m_hWnd);
  if (!state) return {};
  // The low word is the width of an average character and a horizontal dialog unit is a quarter of
  // it: with a base of 8, a stop at 32 lies at 32 * 8 / 4 = 64 pixels. An empty list counts as one
  // stop at 32.
  const int base = static_cast<int>(GetDialogBaseUnits() & 0xFFFF);
  std::vector<int> pixels;
  for (int dlu : state->tabStops.empty() ? std::vector<int>{32} : state->tabStops)
    pixels.push_back(MulDiv(dlu, base, 4));
  return pixels;
}

CEdit::PaintColors CEdit::LastPaintForTesting() const {
  auto state = TextControlOf(m_hWnd);
  // The false marks that there is no paint to report; TextControlPaint stores true there.
  return state ? state->lastPaint : PaintColors{COLORREF(0), COLORREF(0), COLORREF(0), false};
}

// ---- CRichEditCtrl

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  TextControlRegisterClasses();
  return CWnd::Create(kTextControlRichEditClass, u"", dwStyle, rect, pParentWnd, nID);
}

// The stream goes by address, so the caller finds the callback's error in es.dwError afterwards.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
  return static_cast<long>(
      ::SendMessageW(m_hWnd, EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  DWORD start = 0, end = 0;
  ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<long>(start);
  nEndChar = static_cast<long>(end);
}
void CRichEditCtrl::Clear() { ::SendMessageW(m_hWnd, WM_CLEAR, 0, 0); }
long CRichEditCtrl::GetTextLength() const { return static_cast<long>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0)); }
