// The new-database dialog's preview window: where it opens, its size, what
// it draws and how it closes (see DlgNewDB.h; the dialog is in DlgNewDB.cpp).
#include <algorithm>
#include <map>

#include "base/VXNLSLocale.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/dialogs/DlgNewDB.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kNewDBPreviewClass = u"RKNewDBThumbPreview";
constexpr int kNewDBPreviewOpenMargin = 100, kNewDBPreviewMargin = 50;
// The text starts this far below the window's top.
constexpr int kNewDBPreviewTextTop = 8;
constexpr int kNewDBPreviewThousand = 1000;

// A class of its own for the shadow a tool window casts on the desktop.
void NewDBPreviewRegisterClass() {
  WNDCLASSW wc{};
  wc.style = CS_DROPSHADOW;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kNewDBPreviewClass;
  AfxRegisterClass(&wc);
}

CString NewDBPreviewNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNewDBThumbPreviewWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

bool CDlgNewDBThumbPreviewWnd::Open(CWnd* pDialog, int nSize) {
  if (m_hWnd || !pDialog) return m_hWnd != nullptr;
  NewDBPreviewRegisterClass();
  CRect over;
  pDialog->GetWindowRect(&over);
  const int edge = nSize + kNewDBPreviewOpenMargin;
  const CPoint centre = over.CenterPoint();
  const int left = std::max(0, centre.x - edge / 2), top = std::max(0, centre.y - edge / 2);
  return CreateEx(0, kNewDBPreviewClass, u"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                  CRect(left, top, left + edge, top + edge), pDialog, 0) != FALSE;
}

void CDlgNewDBThumbPreviewWnd::SetThumbSize(int nSize, int nKB) {
  m_nSize = nSize;
  m_nKB = nKB;
  if (!m_hWnd) return;
  const int edge = nSize + kNewDBPreviewMargin;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, edge, edge, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate(FALSE);
  UpdateWindow();
}

// The resource's pattern with its line breaks, the edge and what one and a
// thousand thumbnails take, filled in one pass.
CString CDlgNewDBThumbPreviewWnd::BuildText() const {
  CRKResManager* resources = CRKResManager::Instance();
  CString pattern = resources ? resources->GetString(u"VXR_THUMBSIZE_PREVIEW_FORMAT") : CString();
  pattern.Replace(u"\\r\\n", u"\r\n");
  pattern.Replace(u"\\n", u"\r\n");
  const VXNLSLocale locale;
  const __int64 bytes = static_cast<__int64>(m_nKB) * 1024;
  const std::map<CString, CString> values = {
      {u"{w}", NewDBPreviewNumber(m_nSize)},
      {u"{h}", NewDBPreviewNumber(m_nSize)},
      {u"{size}", locale.FileSize(bytes)},
      {u"{size2}", locale.FileSize(bytes * kNewDBPreviewThousand)},
      {u"{num2}", locale.Number(kNewDBPreviewThousand)},
  };
  return CMarkupHelper::FillPlaceholders(pattern, values);
}

void CDlgNewDBThumbPreviewWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC buffer(&dc, client);
  CDC* pDC = buffer.DC();
  // The toolkit's colour 15 (the dialog face) under the dark field.
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
  pDC->FillSolidRect(&client, kBackground);
  pDC->Draw3dRect(&client, CRKPaintManager::LightenColor(kBackground, kFrameShade),
                  CRKPaintManager::DarkenColor(kBackground, kFrameShade));
  CRect text = client;
  text.top += kNewDBPreviewTextTop;
  CRKPaintManager::Instance().DrawTextW(pDC, CRKPaintManager::FontNormal, text, BuildText(), RGB(255, 255, 255),
                                        DT_CENTER | DT_WORDBREAK);
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// Closed, not destroyed as an object: the next show-me opens it again.
void CDlgNewDBThumbPreviewWnd::OnLButtonDown(UINT, CPoint) { PostMessage(WM_CLOSE); }

void CDlgNewDBThumbPreviewWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) {
    PostMessage(WM_CLOSE);
    return;
  }
  CWnd::OnChar(nChar, nRepCnt, nFlags);
}
