// CViewPaneFileWndHosted: the process's maker of the side panes' windows.
#include "src/app/filewnd/ViewPaneFileWndHosted.h"

#include <utility>

namespace {

CViewPaneFileWndHosted::Maker& HostedMaker() {
  static CViewPaneFileWndHosted::Maker maker;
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
