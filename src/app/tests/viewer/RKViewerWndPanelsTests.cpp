// The viewer's side panels on the offscreen platform: the annotation panel
// laid out on its edge, a splitter drag through the tracker kept as the
// panel's size within the viewer's limits (the strip's height apart from
// its width), each panel's size in its own option, stored sizes of no use
// (0, larger than any screen) applied within the panel's bounds, the sizes
// back in a new viewer, the window-switch commands moving the focus both
// ways over the visible panes with a flash of the pane that takes it, the
// annotation switch hiding the annotations on the picture, and the
// favourites pane applying a favourite to the current file alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "gdi/WindowPaint.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/CommandUpdateState.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "src/app/viewer/RKViewerWndFavContainer.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"

namespace {

using PanelsProps = CRKViewerWnd::CProperties;

// Builds a viewer with a chosen set of panels and reads back places, focus and pixels. The helpers
// go through viewer_, so one of the two makers has to run first, and the picture's window can be
// asked for only once files were given. Sizes are left to the tests; the makers write only the
// edge and the hidden flag.
class ViewerPanelsTest : public viewersettest::ViewerSetTest {
 protected:
  // The viewer 1000 x 700 with the annotation panel on the right.
  CRKViewerWnd& MakeWithPanel(bool shown = true) {
    CRKViewerWnd& viewer = Make();
    // One option holds both the edge and the hidden flag, so a panel can be hidden without losing
    // its side.
    viewer.GetProperties().SetInt(PanelsProps::eAnnotationPane, PanelsProps::ePaneRight | (shown ? 0 : PanelsProps::kHidden));
    // The annotation panel alone: the strip below stays hidden.
    viewer.GetProperties().SetInt(PanelsProps::eStripPane, PanelsProps::ePaneBottom | PanelsProps::kHidden);
    viewer.MoveWindow(0, 0, 1000, 700);
    viewer.ShowWindow(SW_SHOW);
    Give(2, 0);
    // Comes last, when options, window size and files are all known; the tests call it again after
    // they change an option.
    viewer.RecalcLayout();
    return viewer;
  }
  // The place of a window at any depth in the viewer's client coordinates, by way of the screen,
  // so panels and grid can be compared directly.
  CRect InViewer(CWnd& window) const {
    CRect rect;
    window.GetWindowRect(&rect);
    viewer_->ScreenToClient(&rect);
    return rect;
  }
  CRKViewerWndContainer& AnnoPanel() const { return *viewer_->GetPanel(CRKViewerWnd::kAnnoPanel); }
  // The viewer 1000 x 700 with the panels of the mask shown (bit n: panel
  // n), each on its usual edge: favourites left, annotations and categories
  // right, the strip below.
  CRKViewerWnd& MakeWithPanes(unsigned shown) {
    CRKViewerWnd& viewer = Make();
    // Ties each option to its usual edge and to the panel number that is also its bit in the mask.
    const struct {
      int option;
      __int64 side;
      int panel;
    } panes[] = {{PanelsProps::eFavouritesPane, PanelsProps::ePaneLeft, CRKViewerWnd::kFavouritesPanel},
                 {PanelsProps::eAnnotationPane, PanelsProps::ePaneRight, CRKViewerWnd::kAnnoPanel},
                 {PanelsProps::eCategoryPane, PanelsProps::ePaneRight, CRKViewerWnd::kCategoriesPanel},
                 {PanelsProps::eStripPane, PanelsProps::ePaneBottom, CRKViewerWnd::kStripPanel}};
    // All four options are written, the hidden ones too, so nothing depends on what an earlier
    // viewer stored. A mask of 1 << 5 shows the strip and puts the hidden flag on the other three.
    for (const auto& pane : panes)
      viewer.GetProperties().SetInt(pane.option, pane.side | (((shown >> pane.panel) & 1u) ? 0 : PanelsProps::kHidden));
    viewer.MoveWindow(0, 0, 1000, 700);
    viewer.ShowWindow(SW_SHOW);
    Give(2, 0);
    viewer.RecalcLayout();
    return viewer;
  }
  // Pane 1 the picture, 2 to 5 the panels' panes.
  CWnd* PaneWindow(int pane) const {
    // Panes 2 to 5 have the numbers of their panels, so the same number serves for the mask, for
    // GetPanel and here. This gives the window inside the panel, not the container with the
    // splitter.
    switch (pane) {
      case 1: return viewer_->GetImageWnds().front();
      case 2: return viewer_->GetFavWnd();
      case 3: return viewer_->GetAnnoWnd();
      case 4: return viewer_->GetGroupWnd();
      case 5: return viewer_->GetStrip();
      default: return nullptr;
    }
  }
  // True for the window itself and for a child at any depth, since a panel may pass the focus on
  // to one of its controls. A null window or no focus at all gives false.
  bool FocusIn(CWnd* window) const {
    const HWND focus = ::GetFocus();
    return window && focus && (focus == window->m_hWnd || ::IsChild(window->m_hWnd, focus));
  }
  std::vector<uint32_t> Pixels(CWnd& window) {
    std::vector<uint32_t> pixels;
    plat::gdi::ShowWindowPixels(window.m_hWnd, [&](const BYTE* bits, int width, int height, int stride) {
      // Without pixels the vector stays empty; callers have to keep in mind that two empty
      // captures compare equal.
      if (!bits) return;
      // Steps from row to row by the stride, which may be larger than the width, and drops the top
      // byte of each pixel so that only the colour is compared.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(reinterpret_cast<const uint32_t*>(bits + y * stride)[x] & 0xFFFFFF);
    });
    return pixels;
  }
};

TEST_F(ViewerPanelsTest, TheAnnotationPanelSitsOnItsEdgeWithThePanelInsideItsSplitter) {
  CRKViewerWnd& viewer = MakeWithPanel();
  CRKViewerWndContainer& panel = AnnoPanel();
  ASSERT_TRUE(panel.GetSafeHwnd());
  EXPECT_TRUE(panel.IsWindowVisible());
  EXPECT_EQ(panel.GetDlgCtrlID(), 203);
  // The side names where the splitter is, not where the panel is: a panel on the right edge has
  // its splitter on the left, towards the pictures.
  EXPECT_EQ(panel.GetSide(), CRKViewerWndContainer::eSideLeft);
  const CRect place = InViewer(panel);
  EXPECT_EQ(place.right, 1000);
  // No size is stored by this test, so 240 is the width a panel has without one.
  EXPECT_EQ(place.Width(), 240);
  // The grid ends exactly where the panel begins, with neither gap nor overlap.
  EXPECT_EQ(viewer.GetGridRect().right, place.left);
  // The splitter on the left, 6 wide inside the 1-pixel frame; the panel window beside it.
  CRect client;
  panel.GetClientRect(&client);
  EXPECT_EQ(panel.GetSplitterRect(), CRect(0, 1, 6, client.bottom - 1));
  CRect hosted;
  viewer.GetAnnoWnd()->GetWindowRect(&hosted);
  panel.ScreenToClient(&hosted);
  // In the panel's client coordinates. 7 is the splitter's 6 pixels and 1 for the frame.
  EXPECT_EQ(hosted, CRect(7, 1, client.right - 2, client.bottom - 2));
  // The panel shows the annotations of the current picture.
  EXPECT_EQ(viewer.GetAnnoWnd()->GetContainer(), &viewer.GetImageWnds().front()->Annotations());
  // Hidden again, the grid takes the whole width.
  viewer.GetProperties().SetInt(PanelsProps::eAnnotationPane, PanelsProps::ePaneRight | PanelsProps::kHidden);
  // The option alone is not enough here: the layout has to run for the panel to go and the grid to
  // take its room.
  viewer.RecalcLayout();
  EXPECT_FALSE(panel.IsWindowVisible());
  EXPECT_EQ(viewer.GetGridRect().right, 1000);
}

TEST_F(ViewerPanelsTest, DraggingThePanelsSplitterStoresItsWidthWithinTheViewer) {
  // A drag is given by how far the pointer moves, and its result by how much wider the panel
  // becomes; a negative number makes it narrower.
  struct DragCase {
    const char* what;
    int pointerDx;
    int grows;  // by how much the panel grows (0: the most the viewer allows)
  };
  // The viewer keeps what it was given: each case starts from the last one's width.
  const DragCase cases[] = {
      // The splitter's right edge ends at x = -44: the panel reaches 44 further left.
      {"dragged 50 to the left", -50, 44},
      {"dragged 30 to the right", 30, -36},
      {"dragged beyond the viewer's left edge", -5000, 0},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRKViewerWnd& viewer = MakeWithPanel();
    CRKViewerWndContainer& panel = AnnoPanel();
    const CRect before = InViewer(panel);
    // The tracker takes the next mouse messages of the queue: only the drag's own may wait there.
    MSG pending;
    while (::PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&pending);
    // Inside the splitter, which covers x from 0 to 6.
    const CPoint press(2, 50);
    ::PostMessageW(panel.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(press.x + c.pointerDx, press.y));
    ::PostMessageW(panel.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(press.x + c.pointerDx, press.y));
    // The move and the release were posted first because this call returns only when the drag is
    // over: the tracker reads them from the queue while the button-down is being handled. Sent
    // before them, it would wait for a release that has not been posted.
    panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    const CSize stored = viewer.GetProperties().VXPGetProperty(PanelsProps::eAnnotationPaneSize)->GetSize();
    // The splitter's right edge lands at 6 plus the pointer's way, and the panel grows by the
    // negative of that: 6 - 50 = -44 gives 44 more, 6 + 30 = 36 gives 36 less. From 240 the cases
    // reach 284, then 248, then the limit of 1000 - 80 = 920.
    const int width = c.grows ? before.Width() + c.grows : 1000 - 80;
    EXPECT_EQ(stored.cx, width);
    // The height is stored along with the width and has a limit of its own, 700 - 80 = 620.
    EXPECT_EQ(stored.cy, std::min(before.Height(), 700 - 80));
    // Only the left edge moves; the right one stays on the viewer's edge.
    EXPECT_EQ(InViewer(panel), CRect(1000 - width, before.top, 1000, before.bottom));
    // Ends this viewer before the next case makes its own, so the width carried over can come only
    // from the stored option. The references to viewer and panel are not valid after this.
    viewer_.reset();
  }
}

TEST_F(ViewerPanelsTest, EachPanelsProposedSizeGoesToItsOwnOption) {
  CRKViewerWnd& viewer = MakeWithPanel();
  // One notice as a panel would send it: the sender's id and side and the notice's code, with the
  // option that should take the size.
  struct SizeCase {
    const char* what;
    int id, side;
    WPARAM code;
    int option;  // 0: nothing stored
  };
  // The strip has two options, one for its height when it lies at the top or bottom and one for
  // its width when it stands at a side. Favourites and categories have one each. A code other than
  // 0 or an id without a panel stores nothing.
  const SizeCase cases[] = {
      {"the strip at the top", 5, CRKViewerWndContainer::eSideTop, 0, PanelsProps::eStripSizeHorizontal},
      {"the strip at the bottom", 5, CRKViewerWndContainer::eSideBottom, 0, PanelsProps::eStripSizeHorizontal},
      {"the strip on the left", 5, CRKViewerWndContainer::eSideRight, 0, PanelsProps::eStripSizeVertical},
      {"the favourites", 2, CRKViewerWndContainer::eSideRight, 0, PanelsProps::eFavouritesPaneSize},
      {"the categories", 4, CRKViewerWndContainer::eSideLeft, 0, PanelsProps::eCategoryPaneSize},
      {"another notice", 5, CRKViewerWndContainer::eSideTop, 1, 0},
      {"a panel the viewer does not have", 7, CRKViewerWndContainer::eSideTop, 0, 0},
  };
  const int options[] = {PanelsProps::eStripSizeHorizontal, PanelsProps::eStripSizeVertical, PanelsProps::eFavouritesPaneSize,
                         PanelsProps::eCategoryPaneSize};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same odd size goes into all four options before each case, so a size written to a wrong
    // one shows.
    for (int option : options) viewer.GetProperties().VXPGetProperty(option)->SetSize(CSize(11, 11));
    // Only an object with an id and a side; no window is created for it here, and the notice
    // carries the pointer to it.
    CRKViewerWndContainer sender(&viewer, c.id, c.side);
    // The proposed place is 300 wide and 120 high, which is the size the option should hold; its
    // position is not stored.
    CRKViewerWndContainer::SNotify notice{&sender, CRect(100, 200, 400, 320)};
    EXPECT_EQ(viewer.SendMessage(CRKViewerWndContainer::NotifyMessage(), c.code, reinterpret_cast<LPARAM>(&notice)), 0);
    // An expected option of 0 equals none of the four, so those cases demand 11 by 11 everywhere.
    for (int option : options)
      EXPECT_EQ(viewer.GetProperties().VXPGetProperty(option)->GetSize(), option == c.option ? CSize(300, 120) : CSize(11, 11))
          << option;
  }
}

TEST_F(ViewerPanelsTest, TheWindowSwitchCommandsMoveTheFocusBothWays) {
  CRKViewerWnd& viewer = MakeWithPanel();
  CRKViewerImageWnd* image = viewer.GetImageWnds().front();
  CWnd* anno = viewer.GetAnnoWnd();
  // The commands move on from the pane that has the focus, so the start has to be set.
  image->SetFocus();
  ASSERT_TRUE(FocusIn(image));
  struct StepCase {
    const char* what;
    CWnd* target;  // where the command goes
    UINT command;
    CWnd* focus;   // where the focus ends
  };
  // The steps are a chain, each starting where the last one ended. With two panes visible, next
  // and previous both lead to the other one. The commands are sent to the viewer as well as to the
  // panel, each of which has to act on them.
  const StepCase steps[] = {
      {"next from the picture", &viewer, CRKViewerWndContainer::eCmdSwitchNext, anno},
      {"next from the panel wraps to the picture", &AnnoPanel(), CRKViewerWndContainer::eCmdSwitchNextTab, image},
      {"previous from the picture", &viewer, CRKViewerWndContainer::eCmdSwitchPrev, anno},
      {"previous from the panel", &AnnoPanel(), CRKViewerWndContainer::eCmdSwitchPrevTab, image},
  };
  for (const StepCase& s : steps) {
    SCOPED_TRACE(s.what);
    s.target->SendMessage(WM_COMMAND, s.command, 0);
    EXPECT_TRUE(FocusIn(s.focus));
  }
  // With the panel hidden both directions stay on the picture.
  viewer.GetProperties().SetInt(PanelsProps::eAnnotationPane, PanelsProps::ePaneRight | PanelsProps::kHidden);
  viewer.RecalcLayout();
  // The picture is the only pane left, so going round in either direction comes back to it.
  for (UINT command : {UINT(CRKViewerWndContainer::eCmdSwitchNext), UINT(CRKViewerWndContainer::eCmdSwitchPrev)}) {
    viewer.SendMessage(WM_COMMAND, command, 0);
    EXPECT_TRUE(FocusIn(image)) << command;
  }
}

// With keys given to the two commands, a key pressed anywhere inside the
// panel reaches the viewer through the panel's own keys, and the viewer's
// keys bring the focus back.
TEST_F(ViewerPanelsTest, TheSwitchKeysWorkWhereverInsideThePanelTheFocusIs) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
  // Gives the two command names their numbers. The entries added to the command table below refer
  // to the same names, so both sections have to be extended together.
  file.Set("id_map", file.Section("id_map") + "<rid resid=\"ID_WINDOW_SWITCH_NEXT\">45098</rid>"
                                              "<rid resid=\"ID_WINDOW_SWITCH_PREV\">45099</rid>");
  std::string commands = file.Section("command_table");
  const size_t end = commands.find("</command_group>");
  ASSERT_NE(end, std::string::npos);
  // Inserted before the first closing tag, which makes the new commands members of the first group
  // and leaves the rest of the table as it was.
  commands.insert(end, "<cmd resid=\"ID_WINDOW_SWITCH_NEXT\"><c xml:lang=\"x-default\" hotkey=\"F6\">Next</c></cmd>"
                       "<cmd resid=\"ID_WINDOW_SWITCH_PREV\"><c xml:lang=\"x-default\" hotkey=\"Shift+F6\">Previous</c></cmd>");
  file.Set("command_table", commands);
  CString error;
  // The resources are loaded before the viewer is made, so that viewer and panel are built with
  // these keys.
  ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(dir, "keys.xml").c_str(), error, false))
      << plat::ToUtf8(error.GetString());
  CRKViewerWnd& viewer = MakeWithPanel();
  CRKViewerImageWnd* image = viewer.GetImageWnds().front();
  CWnd* anno = viewer.GetAnnoWnd();
  // A control inside the annotation window, to have the focus further down than the panel's own
  // pane.
  CWnd* deep = viewer.GetAnnoWnd()->GetChild(VXAnnoContainerWnd::eChildGallery);
  // Hands the key-down straight to the translator's PreTranslateMessage, as the message loop would
  // do, and returns whether it was taken as a command key. No message goes through the queue.
  const auto press = [&](CWnd& translator, CWnd& from, bool shift) {
    // Shift counts as held only while this object lives, which is until the lambda returns;
    // without shift it stays empty.
    std::optional<viewersettest::HeldKeys> keys;
    if (shift) keys.emplace(std::initializer_list<int>{VK_SHIFT});
    MSG msg{from.m_hWnd, WM_KEYDOWN, WPARAM(VK_F6), 0, 0, {0, 0}};
    return translator.PreTranslateMessage(&msg) != FALSE;
  };
  // The presses build on each other: from the control to the picture, to the panel, back with
  // shift, and to the panel again. The translator is in each case the window around the current
  // focus.
  deep->SetFocus();
  ASSERT_TRUE(FocusIn(deep));
  EXPECT_TRUE(press(AnnoPanel(), *deep, false));
  EXPECT_TRUE(FocusIn(image));
  EXPECT_TRUE(press(viewer, *image, false));
  EXPECT_TRUE(FocusIn(anno));
  EXPECT_TRUE(press(AnnoPanel(), *anno, true));
  EXPECT_TRUE(FocusIn(image));
  EXPECT_TRUE(press(viewer, *image, true));
  EXPECT_TRUE(FocusIn(anno));
}

TEST_F(ViewerPanelsTest, SwitchingAnnotationsOffHidesThemOnThePictureAndDisablesThePanel) {
  CRKViewerWnd& viewer = MakeWithPanel();
  CRKViewerImageWnd* image = viewer.GetImageWnds().front();
  // A picture still loading could change between two captures, and the difference would then not
  // come from the annotations.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image->GetState() == CRKDXWnd::eStateReady; }));
  CRKAnnoContainer& container = image->Annotations();
  VXAnnoLayer* layer = container.Layers().front();
  auto* face = new VXAnnoRegion(layer);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.2f, 0.2f, 0.6f, 0.6f)));
  layer->AddObject(face, nullptr, true);
  // The region was put into the layer directly and not through the window, so the view is brought
  // up to date before the redraw.
  image->SyncAnnotationView();
  ::RedrawWindow(image->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The picture with its annotation, compared twice: it has to differ while annotations are off
  // and be equal once they are on again.
  const std::vector<uint32_t> shown = Pixels(*image);
  VXAnnoContainerWnd& anno = *viewer.GetAnnoWnd();
  // The two check marks have opposite meanings: the viewer's command is checked while annotations
  // are on, the panel's button while they are off.
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::kCmdAnnoEnable).checked, 1);
  EXPECT_EQ(apptest::UpdateCommand(anno, VXAnnoContainerWnd::eCmdEnable).checked, 0);

  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::kCmdAnnoEnable, 0);
  EXPECT_FALSE(container.Visible());
  // Captured right after the command; unlike for the other two captures, no redraw is forced here.
  const std::vector<uint32_t> hidden = Pixels(*image);
  // With equal sizes, a difference found next lies in the pixels and not in the dimensions.
  ASSERT_EQ(hidden.size(), shown.size());
  EXPECT_NE(hidden, shown);
  // The panel's three child windows are disabled, but its enable command has to go on working, as
  // it is the way back used below.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(anno.GetChild(i)->IsWindowEnabled()) << i;
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::kCmdAnnoEnable).checked, 0);
  // The panel's own button shows checked while annotations are off.
  EXPECT_EQ(apptest::UpdateCommand(anno, VXAnnoContainerWnd::eCmdEnable).checked, 1);

  // The panel's button switches them on again: the picture is as before.
  anno.SendMessage(WM_COMMAND, VXAnnoContainerWnd::eCmdEnable, 0);
  ::RedrawWindow(image->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_TRUE(container.Visible());
  EXPECT_EQ(Pixels(*image), shown);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(anno.GetChild(i)->IsWindowEnabled()) << i;
}

TEST_F(ViewerPanelsTest, TheFavouriteCommandWantsACurrentFileAndShowsNothingWhenNoFavouriteRan) {
  CRKViewerWnd& viewer = Make();
  // No files were given yet, so there is no current one; Give alone is what enables the command
  // next.
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::kCmdFavorite).enabled, 0);
  Give(2, 0);
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::kCmdFavorite).enabled, 1);
  // No favourite answers the shortcut here: the picture shows no name.
  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::kCmdFavorite, 0);
  EXPECT_TRUE(viewer.GetImageWnds().front()->GetMessage().IsEmpty());
}

TEST_F(ViewerPanelsTest, TheSwitchCommandsCycleOverTheVisiblePanesAndFlashThePaneThatTakesTheFocus) {
  constexpr UINT kNext = CRKViewerWndContainer::eCmdSwitchNext, kPrevious = CRKViewerWndContainer::eCmdSwitchPrev;
  // Bits 2 to 5, one for each of the four panels. The picture is pane 1 and needs no bit, as it
  // cannot be hidden by the mask.
  constexpr unsigned kAll = (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5);
  // A mask of visible panels, the pane that has the focus first, and a chain of commands, each
  // with the pane it should lead to.
  struct CycleCase {
    const char* what;
    unsigned shown;
    int start;
    std::vector<std::pair<UINT, int>> steps;  // the command, the pane that then has the focus
  };
  // The round goes picture, favourites, annotations, categories, strip and back to the picture,
  // leaving out what is hidden. With the strip alone, next goes from 1 straight to 5 and then to 1
  // again; with all panels hidden it stays on 1.
  const CycleCase cases[] = {
      {"only the strip", 1u << 5, 1, {{kNext, 5}, {kNext, 1}}},
      {"every pane hidden", 0, 1, {{kNext, 1}, {kPrevious, 1}}},
      {"previous from the favourites, the first pane", (1u << 2) | (1u << 5), 2, {{kPrevious, 1}}},
      {"every pane, once round each way",
       kAll,
       1,
       {{kNext, 2}, {kNext, 3}, {kNext, 4}, {kNext, 5}, {kNext, 1}, {kPrevious, 5}, {kPrevious, 4}, {kPrevious, 3},
        {kPrevious, 2}, {kPrevious, 1}}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRKViewerWnd& viewer = MakeWithPanes(c.shown);
    // A visible pane needs a real window before the focus can go to it.
    for (int pane = 2; pane <= 5; ++pane)
      if ((c.shown >> pane) & 1u) ASSERT_TRUE(PaneWindow(pane)->GetSafeHwnd()) << pane;
    PaneWindow(c.start)->SetFocus();
    ASSERT_TRUE(FocusIn(PaneWindow(c.start)));
    for (const auto& [command, pane] : c.steps) {
      SCOPED_TRACE(pane);
      const int flashes = viewer.GetFlashesForTesting();
      viewer.SendMessage(WM_COMMAND, command, 0);
      EXPECT_TRUE(FocusIn(PaneWindow(pane)));
      // One flash for each command, also when the focus stays where it was, as in the case with
      // all panes hidden.
      EXPECT_EQ(viewer.GetFlashesForTesting(), flashes + 1);
      // For the picture its own window flashes. For a panel it is the container around the pane,
      // although the focus is in the window inside.
      CWnd* flashed = pane == 1 ? PaneWindow(1) : viewer.GetPanel(pane);
      EXPECT_EQ(viewer.GetFlashingForTesting(), flashed->GetSafeHwnd());
    }
    // The flash ends by itself.
    EXPECT_TRUE(dxcachetest::PumpUntil([&] { return viewer.GetFlashingForTesting() == nullptr; }));
  }
}

TEST_F(ViewerPanelsTest, DraggingTheStripBelowChangesItsHeightAndNotItsWidth) {
  CRKViewerWnd& viewer = MakeWithPanes(1u << 5);
  CRKViewerWndContainer& panel = *viewer.GetPanel(CRKViewerWnd::kStripPanel);
  ASSERT_EQ(panel.GetSide(), CRKViewerWndContainer::eSideTop) << "its splitter faces the pictures above";
  // The strip's width is an option of its own, kept for when it stands at a side; it is read now
  // to show that the drag leaves it alone.
  const CSize width = viewer.GetProperties().VXPGetProperty(PanelsProps::eStripSizeVertical)->GetSize();
  const CRect before = InViewer(panel);
  MSG pending;
  while (::PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&pending);
  // Inside the splitter, which is now at the strip's upper edge and is dragged up and down.
  const CPoint press(500, 3);
  ::PostMessageW(panel.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(press.x, press.y - 40));
  ::PostMessageW(panel.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y - 40));
  // Sent after the posted move and release, for the same reason as with the annotation panel: the
  // drag runs inside this call.
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
  const CSize height = viewer.GetProperties().VXPGetProperty(PanelsProps::eStripSizeHorizontal)->GetSize();
  const CRect after = InViewer(panel);
  // By the arithmetic of the side panel, the splitter's lower edge ends at 6 - 40 = -34, which
  // makes the strip 34 higher and so passes the bound of 30.
  EXPECT_GT(after.Height(), before.Height() + 30);
  EXPECT_EQ(height.cy, after.Height());
  EXPECT_EQ(after.bottom, before.bottom);
  // The pictures give up exactly the room the strip has gained.
  EXPECT_EQ(viewer.GetGridRect().bottom, after.top);
  EXPECT_EQ(viewer.GetProperties().VXPGetProperty(PanelsProps::eStripSizeVertical)->GetSize(), width);
}

TEST_F(ViewerPanelsTest, AStoredSizeOfNoUseIsAppliedWithinThePanelsBounds) {
  // A size as it may stand in the options and the extent the layout should make of it, for one
  // panel at a time.
  struct BoundsCase {
    const char* what;
    int panel;
    int option;
    CSize stored;
    int extent;  // the panel's width or height; 0: its minimum height
  };
  // 1000 x 700 with a 22-pixel status bar: at most 920 across, 620 along.
  const BoundsCase cases[] = {
      {"favourites 0 wide", CRKViewerWnd::kFavouritesPanel, PanelsProps::eFavouritesPaneSize, CSize(0, 0), 106},
      {"favourites 10000 wide", CRKViewerWnd::kFavouritesPanel, PanelsProps::eFavouritesPaneSize, CSize(10000, 0), 920},
      {"categories 0 wide", CRKViewerWnd::kCategoriesPanel, PanelsProps::eCategoryPaneSize, CSize(0, 0), 106},
      {"categories -5 wide", CRKViewerWnd::kCategoriesPanel, PanelsProps::eCategoryPaneSize, CSize(-5, 0), 106},
      {"the strip 0 high", CRKViewerWnd::kStripPanel, PanelsProps::eStripSizeHorizontal, CSize(0, 0), 0},
      {"the strip 10000 high", CRKViewerWnd::kStripPanel, PanelsProps::eStripSizeHorizontal, CSize(0, 10000), 620},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRKViewerWnd& viewer = MakeWithPanes(1u << c.panel);
    // Stored as it is, after the viewer was made; the bounds are applied by the layout that
    // follows.
    viewer.GetProperties().VXPGetProperty(c.option)->SetSize(c.stored);
    viewer.RecalcLayout();
    CRKViewerWndContainer& panel = *viewer.GetPanel(c.panel);
    const CRect place = InViewer(panel);
    if (c.panel == CRKViewerWnd::kStripPanel) {
      // The strip's minimum is taken from the panel itself and not written as a number, unlike the
      // 106 of the side panels.
      EXPECT_EQ(place.Height(), c.extent ? c.extent : int(panel.GetMinSize().cy));
      // More than the splitter alone has to remain, or there would be nothing of the strip left to
      // see.
      EXPECT_GT(place.Height(), CRKViewerWndContainer::kSplitterWidth);
    } else {
      EXPECT_EQ(place.Width(), c.extent);
    }
    CRect grid = viewer.GetGridRect();
    // The tightest case is the strip at its highest: 700 - 620 - 22 for the status bar leaves 58.
    // At the side 1000 - 920 leaves 80.
    EXPECT_GE(std::min(grid.Width(), grid.Height()), 50) << "the pictures keep their room";
  }
}

TEST_F(ViewerPanelsTest, ThePanelsSizesComeBackInANewViewer) {
  // The favourites and the strip, one panel sized by its width and one by its height.
  constexpr unsigned kShown = (1u << 2) | (1u << 5);
  CRKViewerWnd& viewer = MakeWithPanes(kShown);
  // Only the width matters for this panel and only the height for the strip, so the other half of
  // each size is given as 0.
  viewer.GetProperties().VXPGetProperty(PanelsProps::eFavouritesPaneSize)->SetSize(CSize(333, 0));
  viewer.GetProperties().VXPGetProperty(PanelsProps::eStripSizeHorizontal)->SetSize(CSize(0, 150));
  viewer.RecalcLayout();
  // Copies of the places, which are still needed when this viewer is gone.
  const CRect favourites = InViewer(*viewer.GetPanel(CRKViewerWnd::kFavouritesPanel));
  const CRect strip = InViewer(*viewer.GetPanel(CRKViewerWnd::kStripPanel));
  EXPECT_EQ(favourites.Width(), 333);
  EXPECT_EQ(strip.Height(), 150);
  viewer_.reset();
  // Writes edges and hidden flags again but no sizes; 333 and 150 can therefore come only from
  // what the first viewer's options left behind.
  CRKViewerWnd& again = MakeWithPanes(kShown);
  // The whole rectangle is compared, so the position has to come back as well as the size.
  EXPECT_EQ(InViewer(*again.GetPanel(CRKViewerWnd::kFavouritesPanel)), favourites);
  EXPECT_EQ(InViewer(*again.GetPanel(CRKViewerWnd::kStripPanel)), strip);
}

TEST_F(ViewerPanelsTest, AFavouriteAppliedInTheViewerReachesTheCurrentFileOnly) {
  CRKViewerWnd& viewer = Make();
  CRKGroup5 group(0);
  group.Name() = u"Chosen";
  // The group has to be in the catalogue before the favourite is filled in, because the favourite
  // refers to it by its id.
  ASSERT_EQ(engine->AddGroup(&group, false), 10001u);
  CRKFavoriteSet set;
  set.Name() = u"Viewer";
  CRKFavorite favorite;
  favorite.Data().Type = CRKFavorite::eTypeGroup;
  favorite.Data().Name = u"Chosen";
  // The id is what ties the favourite to the group; the name is set to the same text.
  favorite.Data().IDs = {group.Oid()};
  set.Favorites().push_back(favorite);
  ASSERT_EQ(engine->AddFavoriteSet(&set, 0), 10001u);
  // A favourites window whose host is the viewer's pane, as the pane's tabs are.
  CRKFavWnd window(new CRKFavoriteSet(set), viewer.GetFavWnd());
  // The parent window is the test's owner, while the host passed to the constructor is the
  // viewer's pane. It is the pane that is asked for the files to work on.
  ASSERT_TRUE(window.Create(&owner_, CRect(0, 0, 300, 200), 7));
  ASSERT_EQ(window.GetItems().size(), 1u);
  // Asks the engine and not the viewer, so it shows what was really stored for the file.
  const auto inGroup = [&](UINT file) {
    std::vector<UINT> groups;
    engine->GetFileGroups(file, groups, false, false);
    return std::find(groups.begin(), groups.end(), group.Oid()) != groups.end();
  };
  // Starts with a value of no meaning, so that the empty list below proves the call clears what it
  // is given even when it returns false.
  std::vector<UINT> named{99};
  EXPECT_FALSE(viewer.GetFavWnd()->GetTargetFiles(named)) << "no current file";
  EXPECT_TRUE(named.empty());
  // The command applies the item that has the focus, so one has to be chosen before it is sent.
  window.SetFocusItem(window.GetItems().front().get(), false);
  window.SendMessage(WM_COMMAND, CRKFavWnd::eCmdGroupAssign, 0);
  // Goes over all catalogued files, none of which the viewer has been given yet.
  for (UINT file : order_) EXPECT_FALSE(inGroup(file)) << "nothing to apply it to";

  // Three files with the one at place 1 current, so that there is a neighbour on either side which
  // must stay untouched.
  Give(3, 1);
  EXPECT_TRUE(viewer.GetFavWnd()->GetTargetFiles(named));
  EXPECT_EQ(named, std::vector<UINT>{order_[1]});
  // Chosen again before the second try, so that this differs from the first only in the viewer
  // having a current file.
  window.SetFocusItem(window.GetItems().front().get(), false);
  window.SendMessage(WM_COMMAND, CRKFavWnd::eCmdGroupAssign, 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(inGroup(order_[i]), i == 1) << i;
  // Closed while the pane it has as its host still exists.
  window.DestroyWindow();
}

}  // namespace
