// CRKScriptManagerInfoWnd: the page's templates and substitutions, its
// painting and the window's messages (see RKScriptManagerInfoWnd.h).
#include "src/app/scripting/RKScriptManagerInfoWnd.h"

#include <map>

#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

// The scroll viewer also carries a Name, by which the page finds it again.
#define INFOWND_PAGE_HEAD                                                                                    \
  u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "                                \
  u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' Width='{width}'>\t"                              \
  u"<ScrollViewer Tag='scrollview' Name='scrollview' VerticalScrollBarVisibility='Auto'>\t"                  \
  u"<StackPanel Margin='5,5,5,5'>\t"                                                                         \
  u"<TextBlock Margin='0,0,0,4' TextAlignment='Center' FontSize='{fs12}' TextWrapping='Wrap' "               \
  u"Foreground='{color}'>{name}</TextBlock>\t"
#define INFOWND_PAGE_TAIL u"</StackPanel>\t</ScrollViewer>\t</Page>"

constexpr const char16_t* kInfoWndFullPage =
    INFOWND_PAGE_HEAD
    u"<TextBlock TextAlignment='Center' FontSize='{fs10}' TextWrapping='Wrap' Foreground='{color}'>"
    u"<Bold>{author}</Bold></TextBlock>\t"
    u"<TextBlock TextAlignment='Center' FontSize='{fs10}' TextWrapping='Wrap' Foreground='{color}'>{copyr}</TextBlock>\t"
    u"<TextBlock Margin='0,8,0,0' TextAlignment='Left' FontSize='{fs10}' TextWrapping='Wrap' "
    u"Foreground='{color}'>{desc}</TextBlock>\t" INFOWND_PAGE_TAIL;
constexpr const char16_t* kInfoWndShortPage =
    INFOWND_PAGE_HEAD
    u"<TextBlock Margin='0,4,0,0' TextAlignment='Left' FontSize='{fs10}' TextWrapping='Wrap' "
    u"Foreground='{color}'>{desc}</TextBlock>\t" INFOWND_PAGE_TAIL;

#undef INFOWND_PAGE_HEAD
#undef INFOWND_PAGE_TAIL

COLORREF InfoWndColor(int id, COLORREF fallback) {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKScriptManagerInfoWnd, CWnd)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CRKScriptManagerInfoWnd::~CRKScriptManagerInfoWnd() {
  if (m_hWnd) DestroyWindow();
  ReleasePage();
}

void CRKScriptManagerInfoWnd::ReleasePage() { XTPMarkupReleaseElement(m_pPage); }

CXTPMarkupScrollViewer* CRKScriptManagerInfoWnd::GetScrollViewer() const {
  return m_pPage ? dynamic_cast<CXTPMarkupScrollViewer*>(m_pPage->FindName(kScrollViewerName)) : nullptr;
}

CString CRKScriptManagerInfoWnd::BuildPage(const CRKScriptManager::SScriptInfo& record) {
  const bool fixed = (record.Flags & (CRKScriptManager::SIF_APPLICATION | CRKScriptManager::SIF_DATABASE)) != 0;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  CString width;
  width.Format(u"%ld", static_cast<LONG>(client.Width()));
  std::map<CString, CString> values{
      {u"{fs10}", CMarkupHelper::FormatFontSize(10, this)},
      {u"{fs12}", CMarkupHelper::FormatFontSize(12, this)},
      {u"{width}", width},
      {u"{color}", CRKPaintManager::HTMLColor(InfoWndColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF)))},
      {u"{name}", VXXML::EscapeString(record.Name)},
      {u"{desc}", VXXML::EscapeString(record.Description)},
  };
  if (!fixed) {
    values[u"{author}"] = VXXML::EscapeString(record.Author);
    values[u"{copyr}"] = VXXML::EscapeString(record.Copyright);
  }
  return CMarkupHelper::FillPlaceholders(fixed ? kInfoWndShortPage : kInfoWndFullPage, values);
}

// The scroll position stays across scripts: the new page is arranged at
// once so that the position fits its height.
void CRKScriptManagerInfoWnd::SetScript(const CRKScriptManager::SScriptInfo& record) {
  if (&record != &m_record) m_record = record;
  m_bShown = true;
  const CXTPMarkupScrollViewer* old = GetScrollViewer();
  const int offset = old ? old->GetVerticalOffset() : 0;
  ReleasePage();
  m_strPage = BuildPage(m_record);
  m_pPage = Parse(m_strPage);
  if (m_pPage && m_hWnd) {
    CRect client;
    GetClientRect(&client);
    CXTPMarkupDrawingContext measuring;
    m_pPage->Measure(&measuring, client.Size());
    m_pPage->Arrange(client);
    if (CXTPMarkupScrollViewer* viewer = GetScrollViewer()) viewer->SetVerticalOffset(offset);
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CRKScriptManagerInfoWnd::Clear() {
  ReleasePage();
  m_strPage.Empty();
  m_bShown = false;
  if (m_hWnd) Invalidate(FALSE);
}

// ---- the window

BOOL CRKScriptManagerInfoWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (m_pPage) SetContextWindow(m_hWnd);
  if (m_pPage && message != WM_PAINT && message != WM_SIZE &&
      CXTPMarkupContext::OnWndMsg(m_pPage, message, wParam, lParam, &result)) {
    if (pResult) *pResult = result;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

void CRKScriptManagerInfoWnd::OnDestroy() {
  ReleasePage();
  CWnd::OnDestroy();
}

BOOL CRKScriptManagerInfoWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKScriptManagerInfoWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, InfoWndColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40)));
  if (m_pPage) {
    CXTPMarkupDrawingContext context(buffer.DC()->GetSafeHdc());
    m_pPage->Measure(&context, client.Size());
    m_pPage->Arrange(client);
    m_pPage->Render(&context);
  }
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// A shown script's page follows the width; a cleared window stays empty.
void CRKScriptManagerInfoWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_bShown) SetScript(m_record);
}

void CRKScriptManagerInfoWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextID);
}
