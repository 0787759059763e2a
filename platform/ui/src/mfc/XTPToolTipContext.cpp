// CXTPToolTipContext and its tip window CXTPToolTipContextToolTip
// (ui/XTPToolTip.h): the host's hit tests fill a tool-tip control
// (WndToolTips.h, as the framework's tips do), whose window this file
// measures and paints in the context's style. CXTPTipWindow is in
// XTPTipWindow.cpp.
#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "controls/TipWindows.h"
#include "gdi/XTPMarkup.h"
#include "mfc/WndToolTips.h"
#include "ui/Mouse.h"
#include "ui/XTPToolTip.h"

struct CXTPToolTipContext::Held {
  ToolTipHitTool tool;
  plat::ui::controls::TipDelays delays;
};

namespace {

// Each side: the context's margin plus the frame and the space inside it.
constexpr int kContextTipInset = 3;
// The balloon's stem above its body, pointing up at the pointer.
constexpr int kContextTipStem = 10;
constexpr int kContextTipTitleGap = 4;
constexpr int kContextTipImageGap = 4;
constexpr COLORREF kContextTipGradientFrame = RGB(118, 118, 118);

bool ContextTipGradient(XTPToolTipStyle style) {
  return style == xtpToolTipOffice || style == xtpToolTipOffice2007 || style == xtpToolTipLuna ||
         style == xtpToolTipResource;
}

// Where each part of an item goes in a tip of the context's style.
struct ContextTipLayout {
  CString title, body;
  bool markup = false;
  UINT image = 0;
  CSize imageSize{0, 0};
  CSize titleSize{0, 0}, bodySize{0, 0};
  CRect insets;
  CSize Size() const {
    const LONG textWidth = std::max(titleSize.cx, bodySize.cx);
    const LONG textHeight = titleSize.cy + (titleSize.cy ? kContextTipTitleGap : 0) + bodySize.cy;
    const LONG imageWidth = image ? imageSize.cx + kContextTipImageGap : 0;
    return CSize(insets.left + insets.right + imageWidth + textWidth,
                 insets.top + insets.bottom + std::max<LONG>(textHeight, image ? imageSize.cy : 0));
  }
};

int ContextTipSide(LONG margin) { return static_cast<int>(std::max<LONG>(margin, 0)) + kContextTipInset; }

UINT ContextTipBodyFormat(int wrap) { return DT_NOPREFIX | DT_LEFT | (wrap >= 0 ? DT_WORDBREAK : 0); }

HFONT ContextTipBold(HFONT font, CFont& bold) {
  LOGFONTW lf{};
  ::GetObjectW(font, sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
  return static_cast<HFONT>(bold);
}

ContextTipLayout ContextTipLay(CXTPToolTipContext& context, const CXTPToolTipContextToolTip::TOOLITEM& item,
                               CFont& bold) {
  ContextTipLayout l;
  const CRect m = context.GetMargin();
  l.insets = CRect(ContextTipSide(m.left), ContextTipSide(m.top), ContextTipSide(m.right), ContextTipSide(m.bottom));
  if (context.GetStyle() == xtpToolTipBalloon) l.insets.top += kContextTipStem;
  l.body = item.strText;
  const int lineBreak = item.strText.Find(u'\n');
  if (context.IsShowTitleAndDescription() && lineBreak >= 0) {
    l.title = item.strText.Left(lineBreak);
    l.title.TrimRight(u"\r");
    l.body = item.strText.Mid(lineBreak + 1);
  }
  if (context.IsShowImage() && item.nHit >= 0) {
    const UINT id = static_cast<UINT>(item.nHit + context.GetImageBase());
    if (XTPImageManager()->IsImage(id)) {
      l.image = id;
      l.imageSize = XTPImageManager()->GetImageSize(id);
    }
  }
  const int maxWidth = context.GetMaxTipWidth();
  const int wrap = maxWidth > 0 ? std::max<int>(maxWidth - l.insets.left - l.insets.right -
                                                    (l.image ? l.imageSize.cx + kContextTipImageGap : 0),
                                                1)
                                : -1;
  if (!l.title.IsEmpty())
    l.titleSize = plat::ui::controls::TipTextExtent(ContextTipBold(context.GetFont(), bold), l.title.GetString(),
                                                    DT_SINGLELINE | DT_NOPREFIX, -1);
  if (context.GetStyle() == xtpToolTipMarkup) {
    if (CXTPMarkupUIElement* element = XTPMarkupParseText(context.GetMarkupContext(), l.body)) {
      l.markup = true;
      l.bodySize = XTPMarkupMeasureElement(element, wrap >= 0 ? wrap : INT_MAX, INT_MAX);
      XTPMarkupReleaseElement(element);
      return l;
    }
  }
  l.bodySize = plat::ui::controls::TipTextExtent(context.GetFont(), l.body.GetString(), ContextTipBodyFormat(wrap),
                                                 wrap);
  return l;
}

}  // namespace

// ---- the tip window

CXTPToolTipContextToolTip::CXTPToolTipContextToolTip(CXTPToolTipContext* pContext) : m_pContext(pContext) {}
CXTPToolTipContextToolTip::~CXTPToolTipContextToolTip() = default;

BOOL CXTPToolTipContextToolTip::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CRect(0, 0, 0, 0), pParentWnd, 0);
}

bool CXTPToolTipContextToolTip::CurrentItem(TOOLITEM& item) const {
  item.info = TOOLINFOW{};
  item.info.cbSize = sizeof item.info;
  if (!::SendMessageW(m_hWnd, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&item.info))) return false;
  GetWindowText(item.strText);
  item.nHit = m_pContext ? m_pContext->GetCurrentHit() : -1;
  return true;
}

CSize CXTPToolTipContextToolTip::GetToolSize(TOOLITEM* pItem) {
  if (!pItem || !m_pContext || pItem->strText.IsEmpty()) return CSize(0, 0);
  CFont bold;
  return ContextTipLay(*m_pContext, *pItem, bold).Size();
}

void CXTPToolTipContextToolTip::DrawBackground(CDC* pDC, TOOLITEM*, CRect rc) {
  if (!pDC || !m_pContext) return;
  const COLORREF back = m_pContext->GetTipBkColor(), text = m_pContext->GetTipTextColor();
  const HDC dc = pDC->GetSafeHdc();
  switch (m_pContext->GetStyle()) {
    case xtpToolTipBalloon: {
      // The body's rounded frame and the stem from its top to the pointer's corner.
      pDC->FillSolidRect(&rc, back);
      HPEN pen = CreatePen(PS_SOLID, 1, text);
      HBRUSH brush = CreateSolidBrush(back);
      HGDIOBJ oldPen = ::SelectObject(dc, pen), oldBrush = ::SelectObject(dc, brush);
      RoundRect(dc, rc.left, rc.top + kContextTipStem, rc.right, rc.bottom, 12, 12);
      const POINT stem[] = {{rc.left + 12, rc.top + kContextTipStem + 1},
                            {rc.left + 12, rc.top},
                            {rc.left + 12 + kContextTipStem, rc.top + kContextTipStem + 1}};
      HRGN region = CreatePolygonRgn(stem, 3, 1);
      HBRUSH frame = CreateSolidBrush(text);
      FillRgn(dc, region, frame);
      DeleteObject(frame);
      DeleteObject(region);
      ::SelectObject(dc, oldPen);
      ::SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
      return;
    }
    default:
      if (ContextTipGradient(m_pContext->GetStyle())) {
        pDC->FillSolidRect(&rc, kContextTipGradientFrame);
        TRIVERTEX v[2] = {{rc.left + 1, rc.top + 1, 0xFF00, 0xFF00, 0xFF00, 0},
                          {rc.right - 1, rc.bottom - 1, static_cast<COLOR16>(GetRValue(back) << 8),
                           static_cast<COLOR16>(GetGValue(back) << 8), static_cast<COLOR16>(GetBValue(back) << 8), 0}};
        GRADIENT_RECT mesh{0, 1};
        GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
        return;
      }
      pDC->FillSolidRect(&rc, text);
      CRect inside = rc;
      inside.DeflateRect(1, 1);
      pDC->FillSolidRect(&inside, back);
      return;
  }
}

void CXTPToolTipContextToolTip::DrawEntry(CDC* pDC, TOOLITEM* pItem, CRect rc) {
  if (!pDC || !pItem || !m_pContext) return;
  CFont bold;
  const ContextTipLayout l = ContextTipLay(*m_pContext, *pItem, bold);
  const HDC dc = pDC->GetSafeHdc();
  CRect inside(rc.left + l.insets.left, rc.top + l.insets.top, rc.right - l.insets.right, rc.bottom - l.insets.bottom);
  if (l.image) {
    const CRect picture(inside.left, inside.top, inside.left + l.imageSize.cx, inside.top + l.imageSize.cy);
    CString source;
    source.Format(u"<Image Source='%u'/>", l.image);
    XTPMarkupRenderText(m_pContext->GetMarkupContext(), dc, &picture, source);
    inside.left += l.imageSize.cx + kContextTipImageGap;
  }
  ::SetBkMode(dc, TRANSPARENT);
  pDC->SetTextColor(m_pContext->GetTipTextColor());
  if (!l.title.IsEmpty()) {
    HGDIOBJ old = ::SelectObject(dc, static_cast<HFONT>(bold));
    RECT r{inside.left, inside.top, inside.right, inside.top + l.titleSize.cy};
    DrawTextW(dc, l.title.GetString(), l.title.GetLength(), &r, DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    inside.top += l.titleSize.cy + kContextTipTitleGap;
  }
  HGDIOBJ old = ::SelectObject(dc, m_pContext->GetFont());
  if (l.markup) {
    XTPMarkupRenderText(m_pContext->GetMarkupContext(), dc, &inside, l.body);
  } else {
    RECT r = inside;
    DrawTextW(dc, l.body.GetString(), l.body.GetLength(), &r, ContextTipBodyFormat(m_pContext->GetMaxTipWidth() > 0 ? 0 : -1));
  }
  ::SelectObject(dc, old);
}

LRESULT CXTPToolTipContextToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == plat::ui::controls::kTipMeasureMessage) {
    TOOLITEM item;
    if (!lParam || !CurrentItem(item)) return FALSE;
    const CSize size = GetToolSize(&item);
    *reinterpret_cast<SIZE*>(lParam) = SIZE{size.cx, size.cy};
    return TRUE;
  }
  if (message == WM_PAINT) {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    TOOLITEM item;
    CurrentItem(item);
    DrawBackground(&dc, &item, client);
    DrawEntry(&dc, &item, client);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the context

CXTPToolTipContext::CXTPToolTipContext()
    : m_back(GetSysColor(COLOR_INFOBK)), m_textColor(GetSysColor(COLOR_INFOTEXT)), m_held(std::make_unique<Held>()) {}

CXTPToolTipContext::~CXTPToolTipContext() {
  // The window goes first: it draws with the markup context.
  m_tip.reset();
  if (m_markup) XTPMarkupReleaseContext(m_markup);
}

void CXTPToolTipContext::SetMaxTipWidth(int nWidth) {
  m_maxTipWidth = nWidth;
  ApplySettings();
}

void CXTPToolTipContext::SetFont(CFont* pFont) {
  m_font.DeleteObject();
  LOGFONTW lf{};
  if (pFont && pFont->GetLogFont(&lf)) m_font.CreateFontIndirect(&lf);
}

HFONT CXTPToolTipContext::GetFont() const {
  return m_font.GetSafeHandle() ? static_cast<HFONT>(m_font) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void CXTPToolTipContext::ShowImage(BOOL bShowImage, int nImageBase) {
  m_showImage = bShowImage;
  m_imageBase = nImageBase;
}

void CXTPToolTipContext::SetDelayTime(DWORD dwDuration, int iTime) {
  m_held->delays.Set(dwDuration, iTime);
  ApplySettings();
}

int CXTPToolTipContext::GetDelayTime(DWORD dwDuration) const { return static_cast<int>(m_held->delays.Get(dwDuration)); }

void CXTPToolTipContext::SetTipBkColor(COLORREF clr) {
  m_back = clr;
  ApplySettings();
}

void CXTPToolTipContext::SetTipTextColor(COLORREF clr) {
  m_textColor = clr;
  ApplySettings();
}

void CXTPToolTipContext::ApplySettings() {
  if (!m_tip || !m_tip->GetSafeHwnd()) return;
  const plat::ui::controls::TipDelays& delays = m_held->delays;
  m_tip->SendMessage(TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(delays.initial, 0));
  m_tip->SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(delays.autopop, 0));
  m_tip->SendMessage(TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(delays.reshow, 0));
  m_tip->SendMessage(TTM_SETMAXTIPWIDTH, 0, m_maxTipWidth > 0 ? m_maxTipWidth : -1);
  m_tip->SendMessage(TTM_SETTIPBKCOLOR, static_cast<WPARAM>(m_back), 0);
  m_tip->SendMessage(TTM_SETTIPTEXTCOLOR, static_cast<WPARAM>(m_textColor), 0);
}

CWnd* CXTPToolTipContext::CreateToolTip(CWnd* pOwner) {
  auto tip = std::make_unique<CXTPToolTipContextToolTip>(this);
  const DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX | (m_style == xtpToolTipBalloon ? TTS_BALLOON : 0);
  if (!tip->Create(pOwner, style)) return nullptr;
  return tip.release();
}

void CXTPToolTipContext::FilterToolTipMessage(CWnd* pWndHost, MSG* pMsg) {
  if (!pWndHost || !pWndHost->GetSafeHwnd() || !pMsg) return;
  const HWND host = pWndHost->GetSafeHwnd();
  if (pMsg->message == WM_MOUSELEAVE && pMsg->hwnd == host) return ToolTipHitRemove(m_held->tool, m_tip.get());
  if (ToolTipHitCancels(pMsg->message)) return CancelToolTips();
  if (pMsg->message != WM_MOUSEMOVE) return;
  if (pMsg->hwnd != host && !::IsChild(host, pMsg->hwnd)) return ToolTipHitRemove(m_held->tool, m_tip.get());
  if (!m_tip || !m_tip->GetSafeHwnd()) {
    m_held->tool = ToolTipHitTool{};
    m_tip.reset(CreateToolTip(pWndHost));
    if (!m_tip) return;
    ApplySettings();
  }
  ToolTipHitMouseMove(m_held->tool, *m_tip, *pWndHost, *pMsg);
}

void CXTPToolTipContext::FilterToolTipMessage(CWnd* pWndHost, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = pWndHost ? pWndHost->GetSafeHwnd() : nullptr;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  FilterToolTipMessage(pWndHost, &msg);
}

void CXTPToolTipContext::FillInToolInfo(TOOLINFO* pTI, HWND hWnd, CRect rect, INT_PTR nHit,
                                        const CString& strToolTip) {
  if (!pTI) return;
  pTI->hwnd = hWnd;
  pTI->uId = static_cast<UINT_PTR>(nHit);
  pTI->rect = rect;
  const size_t length = static_cast<size_t>(strToolTip.GetLength());
  auto* text = static_cast<WCHAR*>(std::malloc((length + 1) * sizeof(WCHAR)));
  if (text) {
    std::copy(strToolTip.GetString(), strToolTip.GetString() + length, text);
    text[length] = 0;
  }
  pTI->lpszText = text;
}

void CXTPToolTipContext::CancelToolTips() {
  if (m_tip && m_tip->GetSafeHwnd()) m_tip->SendMessage(TTM_POP, 0, 0);
}

INT_PTR CXTPToolTipContext::GetCurrentHit() const { return m_held->tool.has ? m_held->tool.hit : -1; }

CXTPMarkupContext* CXTPToolTipContext::GetMarkupContext() {
  if (!m_markup) m_markup = XTPMarkupCreateContext(nullptr, FALSE);
  return m_markup;
}
