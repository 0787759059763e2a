// CViewPaneFileWndHosted: the process's maker of the side panes' windows.
#include "src/app/filewnd/ViewPaneFileWndHosted.h"

#include <utility>

#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/filewnd/ViewPaneFileWndChartHosted.h"

namespace {

// The windows that exist so far, by pane id; the others keep their slot
// empty until their window is built.
std::unique_ptr<CViewPaneFileWndHosted> HostedBuiltWindow(UINT nPaneID, int) {
  if (nPaneID == VXFileWndPane::ePaneChart) return CViewPaneFileWndChartHosted::Make();
  return nullptr;
}

CViewPaneFileWndHosted::Maker& HostedMaker() {
  static CViewPaneFileWndHosted::Maker maker = HostedBuiltWindow;
  return maker;
}

}  // namespace

CViewPaneFileWndHosted::Maker CViewPaneFileWndHosted::SetMaker(Maker maker) {
  Maker previous = std::move(HostedMaker());
  HostedMaker() = std::move(maker);
  return previous;
}

std::unique_ptr<CViewPaneFileWndHosted> CViewPaneFileWndHosted::Make(UINT nPaneID, int nInstance) {
  const Maker& maker = HostedMaker();
  return maker ? maker(nPaneID, nInstance) : nullptr;
}
