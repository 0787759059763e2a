// The markup static control: setting its text, painting it and routing the
// mouse to its markup; and the about dialog's acknowledgements.
#include "src/app/markup/MarkupStatic.h"

#include <cstring>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Resource.h"

namespace {

constexpr const char16_t* kMarkupStaticEmpty = u"<TextBlock></TextBlock>";
constexpr UINT kMarkupStaticAboutText = 186;
// The source name the about text's failures are logged under.
constexpr const char16_t* kMarkupStaticSource = u"MarkupStatic";

CString MarkupStaticWrapped(const CString& text) {
  return CString(u"<TextBlock TextWrapping=\"Wrap\">") + text + CString(u"</TextBlock>");
}

// The static's own view shows its window text; an owner-drawn static shows
// what its window paints, which here is the markup.
LONG_PTR MarkupStaticOwnerDrawn(LONG_PTR style) { return (style & ~LONG_PTR(SS_TYPEMASK)) | SS_OWNERDRAW; }

}  // namespace

BEGIN_MESSAGE_MAP(CMarkupStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMarkupStatic::CMarkupStatic() : m_clrBackground(::GetSysColor(COLOR_BTNFACE)) {}

CMarkupStatic::~CMarkupStatic() { ReleaseElement(); }

void CMarkupStatic::ReleaseElement() { XTPMarkupReleaseElement(m_pElement); }

void CMarkupStatic::SetMarkup(const CString& text) {
  ReleaseElement();
  if (text.IsEmpty()) {
    m_pElement = Parse(kMarkupStaticEmpty);
  } else {
    m_pElement = Parse(text);
    if (!m_pElement) m_pElement = Parse(MarkupStaticWrapped(text));
    // A plain sentence that names a file ("a < b & c.jpg") is no markup
    // even wrapped: escaped, it reads exactly as written.
    if (!m_pElement) m_pElement = Parse(MarkupStaticWrapped(VXXML::EscapeString(text)));
  }
  if (m_hWnd) Invalidate(FALSE);
}

BOOL CMarkupStatic::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (m_pElement) SetContextWindow(m_hWnd);
  if (m_pElement && CXTPMarkupContext::OnWndMsg(m_pElement, message, wParam, lParam, &result)) {
    if (pResult) *pResult = result;
    return TRUE;
  }
  return CStatic::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CMarkupStatic::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CStatic::PreCreateWindow(cs)) return FALSE;
  cs.style = static_cast<LONG>(MarkupStaticOwnerDrawn(cs.style));
  return TRUE;
}

void CMarkupStatic::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  if (style == MarkupStaticOwnerDrawn(style)) return;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, MarkupStaticOwnerDrawn(style));
  // The control shows its new kind once it is told something changed.
  ::SendMessageW(m_hWnd, WM_SETFONT, static_cast<WPARAM>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)), FALSE);
}

BOOL CMarkupStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CMarkupStatic::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (GetExStyle() & WS_EX_LAYERED) {
    PaintMarkup(dc, client);
    return;
  }
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, m_clrBackground);
  PaintMarkup(*buffer.DC(), client);
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// The markup in the control's font, else the user-interface font.
void CMarkupStatic::PaintMarkup(CDC& dc, const CRect& client) {
  if (!m_pElement) return;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  if (!font) {
    CFont* ui = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal);
    font = ui ? static_cast<HFONT>(ui->GetSafeHandle()) : nullptr;
  }
  HGDIOBJ previous = font ? ::SelectObject(dc.GetSafeHdc(), font) : nullptr;
  XTPMarkupRenderElement(m_pElement, dc.GetSafeHdc(), &client);
  if (previous) ::SelectObject(dc.GetSafeHdc(), previous);
}

CString LoadAboutText(HINSTANCE module, CTZLLogfile* log) {
  try {
    VXBlob blob;
    if (!blob.LoadFromResource(module, kMarkupStaticAboutText, RT_HTML) || blob.Size() < sizeof(char16_t)) {
      if (log) log->AddError(u"The acknowledgements resource 186 was not found", __LINE__, kMarkupStaticSource);
      return CString();
    }
    std::u16string text(blob.Size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), blob.Buffer(), text.size() * sizeof(char16_t));
    return CString(text.c_str(), static_cast<int>(text.size()));
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kMarkupStaticSource);
    return CString();
  }
}
