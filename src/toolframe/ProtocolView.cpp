// The protocol view's page and its scrolling (ProtocolView.h).
#include "src/toolframe/ProtocolView.h"

#include <climits>

#include "gdi/XTPMarkup.h"
#include "ui/AfxWin.h"

namespace {

constexpr const char16_t* kProtocolViewPage =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
    u"<Border><ScrollViewer Name='scrollv1' HorizontalScrollBarVisibility='Disabled' "
    u"VerticalScrollBarVisibility='Auto'><Border Background='#fcfcfc' Padding='4,4,4,4'>"
    u"<StackPanel Orientation='Vertical'>{data}</StackPanel></Border></ScrollViewer></Border></Page>";
constexpr const char16_t* kProtocolViewViewer = u"scrollv1";
// Past the limit, so that the newest box is surely in view.
constexpr int kProtocolViewBeyond = 100;

}  // namespace

namespace toolframe {

CString ProtocolPageMarkup(const CString& boxes) {
  CString page(kProtocolViewPage);
  page.Replace(u"{data}", boxes);
  return page;
}

bool ScrollProtocolToEnd(CWnd& view, CXTPMarkupUIElement* root) {
  if (root == nullptr) return false;
  auto* viewer = dynamic_cast<CXTPMarkupScrollViewer*>(root->FindName(kProtocolViewViewer));
  if (viewer == nullptr) return false;
  // The viewer's limit is known once the page is laid out in the view.
  CRect client;
  view.GetClientRect(&client);
  CXTPMarkupDrawingContext measuring;
  root->Measure(&measuring, client.Size());
  root->Arrange(client);
  viewer->SetVerticalOffset(INT_MAX - kProtocolViewBeyond);
  view.Invalidate(FALSE);
  return true;
}

}  // namespace toolframe
