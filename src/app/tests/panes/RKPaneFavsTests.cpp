// The favourites pane and the favourite-set chooser on the offscreen
// platform over a real catalogue (FavContainerTestSupport.h), each test in
// a process of its own: the selected tab and its scroll position come back
// when the pane is made again, and a stored selection whose set is gone
// selects the first tab; the container fills the pane at every size and
// keeps its size while the pane is minimised or has no client area, and the
// focus reaches the selected tab's window; the
// chooser lists the shown sets first in their order, drops a shown set
// that is gone, and answers only the checked entries.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/panes/RKPaneFavs.h"
#include "src/app/tests/panes/FavContainerTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

std::unique_ptr<CRKPaneFavs> PaneFavsMake(favcontest::Rig& rig, CSize size = {400, 300}) {
  auto pane = std::make_unique<CRKPaneFavs>();
  EXPECT_TRUE(pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &rig.program->HostWindow(),
                           2000));
  return pane;
}

CRect PaneFavsContainerRect(CRKPaneFavs& pane) {
  CRect rect;
  pane.GetContainer().GetWindowRect(&rect);
  pane.ScreenToClient(&rect);
  return rect;
}

}  // namespace

TEST(PaneFavs, TheSelectedTabAndItsScrollPositionComeBackWhenThePaneIsMadeAgain) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  const UINT big = rig.AddSet(u"Big", 0, 60);
  {
    std::unique_ptr<CRKPaneFavs> pane = PaneFavsMake(rig);
    CRKFavContainerWnd& container = pane->GetContainer();
    ASSERT_EQ(favcontest::Rig::Shown(container).back(), big);
    container.GetTab().SetCurSel(3);
    CRKFavWnd* wnd = container.GetSelectedWnd();
    ASSERT_EQ(wnd->GetSet()->Oid(), big);
    wnd->SetScrollPosition(4);
    ASSERT_EQ(wnd->GetFirstVisibleRow(), 4) << "rows " << wnd->GetRows() << ", visible " << wnd->GetVisibleRows();
    pane->DestroyWindow();
  }
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  EXPECT_EQ(store->GetInt64U(rig.Key(CRKFavContainerWnd::kKeySelection), 0), big);
  {
    std::unique_ptr<CRKPaneFavs> pane = PaneFavsMake(rig);
    CRKFavContainerWnd& container = pane->GetContainer();
    EXPECT_EQ(container.GetSelectedSetID(), big);
    EXPECT_EQ(container.GetSelectedWnd()->GetFirstVisibleRow(), 4);
    pane->DestroyWindow();
  }
  ASSERT_EQ(rig.Engine().DeleteFavoriteSet(big, 0), 10001u);
  std::unique_ptr<CRKPaneFavs> pane = PaneFavsMake(rig);
  EXPECT_EQ(pane->GetContainer().GetSelectedSetID(), rig.favorites) << "the stored set is gone";
  EXPECT_EQ(pane->GetContainer().GetSelectedWnd()->GetFirstVisibleRow(), 0);
}

TEST(PaneFavs, TheContainerFillsThePaneAtEverySizeKeepsItsSizeWhileMinimisedAndTakesTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  std::unique_ptr<CRKPaneFavs> pane = PaneFavsMake(rig);
  EXPECT_EQ(pane->GetContainer().GetDlgCtrlID(), static_cast<int>(CRKPaneFavs::kContainerID));
  for (const CSize size : {CSize(400, 300), CSize(250, 520), CSize(760, 120), CSize(1, 1)}) {
    pane->MoveWindow(0, 0, size.cx, size.cy, TRUE);
    CRect client;
    pane->GetClientRect(&client);
    EXPECT_EQ(PaneFavsContainerRect(*pane), client) << size.cx << " x " << size.cy;
  }
  pane->MoveWindow(0, 0, 320, 240, TRUE);
  const CRect kept = PaneFavsContainerRect(*pane);
  pane->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(PaneFavsContainerRect(*pane), kept) << "minimised";
  pane->MoveWindow(0, 0, 0, 0, TRUE);
  EXPECT_EQ(PaneFavsContainerRect(*pane), kept) << "no client area";
  // A changed setting fits the container again.
  pane->MoveWindow(0, 0, 300, 200, TRUE);
  pane->GetContainer().MoveWindow(0, 0, 10, 10, TRUE);
  pane->OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  EXPECT_EQ(PaneFavsContainerRect(*pane), CRect(0, 0, 300, 200));
  // The focus goes on to the selected tab's window, the pane's id the context.
  rig.program->App().AppContext().SetContext(COrvidaAppContext::kNoContext);
  pane->SetFocus();
  EXPECT_EQ(rig.program->App().AppContext().GetContext(), CRKPaneFavs::kPaneID);
  ASSERT_NE(pane->GetContainer().GetSelectedWnd(), nullptr);
  EXPECT_EQ(::GetFocus(), pane->GetContainer().GetSelectedWnd()->m_hWnd);
}

TEST(PaneFavs, TheChooserListsTheShownSetsFirstDropsTheGoneOnesAndAnswersTheChecked) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  const UINT gone = rig.AddSet(u"Gone", 0, 0);
  ASSERT_EQ(rig.Engine().DeleteFavoriteSet(gone, 0), 10001u);
  const struct {
    const char* name;
    std::vector<UINT> shown;
    std::vector<UINT> checked;
    std::vector<UINT> listed;
    std::vector<UINT> chosen;
  } cases[] = {
      {"the shown ones first, a gone one dropped", {rig.groups, gone, rig.favorites},
       {rig.groups, rig.favorites, rig.folders}, {rig.groups, rig.favorites, rig.folders},
       {rig.groups, rig.favorites, rig.folders}},
      {"nothing shown: the engine's order", {}, {rig.groups, rig.favorites}, {rig.favorites, rig.folders, rig.groups},
       {rig.favorites, rig.groups}},
      {"everything unchecked", {rig.folders}, {}, {rig.folders, rig.favorites, rig.groups}, {}},
  };
  for (const auto& c : cases) {
    CDlgFavsChooser dialog(c.shown, &rig.program->HostWindow());
    std::vector<UINT> listed;
    EXPECT_EQ(favcontest::Choose(c.checked, &listed)(dialog), IDOK) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(dialog.GetSetIds(), c.chosen) << c.name;
  }
  // Cancel keeps the preselection.
  CDlgFavsChooser dialog({rig.groups}, &rig.program->HostWindow());
  EXPECT_EQ(favcontest::RunModal(dialog, [] { return true; }, [&] { dialog.OnCancel(); }), IDCANCEL);
  EXPECT_EQ(dialog.GetSetIds(), std::vector<UINT>{rig.groups});
}
