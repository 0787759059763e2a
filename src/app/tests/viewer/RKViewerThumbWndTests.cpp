// The viewer's thumbnail strip on the offscreen platform, below a viewer
// over the catalogued pictures of the test: it lists every file of a set of
// two hundred in the viewer's order with the current one selected, and a
// click or a step moves both together; a file marked for deletion shows the
// badge and files moved by hand the red mark (read from the strip's
// pixels); the context menu opens from the keyboard at the current
// thumbnail and not without one, from the pointer only over an item; copy
// copies the clicked item's file (read back from the clipboard), paste with
// text on the clipboard changes nothing; details make the viewer lay out a
// taller strip; the strip's options come back in a new viewer; Tab takes
// the focus from the picture to the strip and back; a picture's tip comes
// from the file window's templates only while the tips option is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "gdi/WindowPaint.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "ui/Clipboard.h"
#include "ui/PopupMenusTesting.h"

namespace {

using StripProps = CRKViewerWnd::CProperties;
using Strip = CRKViewerThumbWnd;

class ViewerStripTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    ASSERT_TRUE(app_.CreateClipboardManagerForTesting());
    // The strip keeps its options in the database's own store.
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    store->SetUserName(u"ann");
    ASSERT_TRUE(store->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings"));
    store->SetDBID(u"db1");
    ASSERT_TRUE(LoadStripResources());
  }
  void TearDown() override {
    // The viewer stores the strip's options as it goes: before the store closes.
    if (viewer_ && viewer_->m_hWnd)
      for (UINT id : viewer_->GetFiles()) viewer_->SetMarked(id, false);
    viewer_.reset();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    ViewerSetTest::TearDown();
  }

  // The viewer's questions, the strip's menu with its commands, and the
  // icon strip whose slice 17 (the badge) is cyan.
  bool LoadStripResources() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("id_map",
             file.Section("id_map") +
                 "<rid resid=\"IDB_VIEWER_ICONS\">115</rid><rid resid=\"ID_MENU_VIEWER_THUMBS\">40163</rid>"
                 "<rid resid=\"ID_EDIT_COPY\">57634</rid><rid resid=\"ID_CMD_FILE_PASTE_ATTRIBUTES\">45502</rid>"
                 "<rid resid=\"ID_VERSION_PANEL_SHOWINDEX\">45968</rid>");
    std::string commands = file.Section("command_table");
    const size_t end = commands.find("</command_group>");
    if (end == std::string::npos) return false;
    commands.insert(
        end,
        "<cmd resid=\"ID_EDIT_COPY\"><c xml:lang=\"x-default\">&amp;Copy</c></cmd>"
        "<cmd resid=\"ID_CMD_FILE_PASTE_ATTRIBUTES\"><c xml:lang=\"x-default\">Paste &amp;Attributes</c></cmd>"
        "<cmd resid=\"ID_VERSION_PANEL_SHOWINDEX\"><c xml:lang=\"x-default\">Show &amp;Index</c></cmd>");
    file.Set("command_table", commands);
    file.Set("menu_table", file.Section("menu_table") +
                               "<menu resid=\"ID_MENU_VIEWER_THUMBS\"><name><n xml:lang=\"x-default\">Strip</n></name>"
                               "<item>ID_EDIT_COPY</item><item>ID_CMD_FILE_PASTE_ATTRIBUTES</item><separator/>"
                               "<item>ID_VERSION_PANEL_SHOWINDEX</item></menu>");
    file.Set("bitmap_table", file.Section("bitmap_table") +
                                 "<bitmap resid=\"IDB_VIEWER_ICONS\" itemwidth=\"64\"><bm xml:lang=\"x-default\">"
                                 "icons.png</bm></bitmap>");
    file.pictures.emplace_back("icons.png", testsupport::PngBytes(testsupport::StripPicture(18, 64, 64, [](int i) {
                                 return i == 17 ? 0xFF00C8C8u : 0xFF808080u;
                               })));
    file.Set(
        "message_table",
        "<message_group><msg resid=\"VXR_MSG_VIEWER_REORDERED_FILES\"><m xml:lang=\"x-default\"><cap>Reordered</cap>"
        "<button btnid=\"1001\">Store</button><button btnid=\"1002\">Keep</button></m></msg></message_group>");
    CString error;
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "strip.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  // The viewer 1000 x 700, the strip below it, the first n files given.
  CRKViewerWnd& MakeWithStrip(size_t n, size_t focus) {
    CRKViewerWnd& viewer = Make();
    viewer.GetProperties().SetInt(StripProps::eStripPane, StripProps::ePaneBottom);
    viewer.MoveWindow(0, 0, 1000, 700);
    viewer.ShowWindow(SW_SHOW);
    Give(n, focus);
    viewer.RecalcLayout();
    return viewer;
  }
  Strip& TheStrip() const { return *viewer_->GetStrip(); }
  CRKViewerWndContainer& StripPanel() const { return *viewer_->GetPanel(CRKViewerWnd::kStripPanel); }
  // The strip drawn now, its pixels (0x00RRGGBB) row by row.
  std::vector<uint32_t> Drawn(int& width) {
    ::RedrawWindow(TheStrip().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<uint32_t> pixels;
    plat::gdi::ShowWindowPixels(TheStrip().m_hWnd, [&](const BYTE* bits, int w, int h, int stride) {
      if (!bits) return;
      width = w;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels.push_back(reinterpret_cast<const uint32_t*>(bits + y * stride)[x] & 0xFFFFFF);
    });
    return pixels;
  }
  template <typename Test>
  static int Count(const std::vector<uint32_t>& pixels, int width, const CRect& area, Test&& test) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        if (at < pixels.size() && test((pixels[at] >> 16) & 0xFF, (pixels[at] >> 8) & 0xFF, pixels[at] & 0xFF)) ++count;
      }
    return count;
  }
  // The centre of the item's cell on the screen.
  CPoint ScreenPointOf(int index) const {
    CPoint at = TheStrip().GetCellRect(*TheStrip().GetItem(index)).CenterPoint();
    TheStrip().ClientToScreen(&at);
    return at;
  }
  // Files beyond the forty of the set: copies of the first picture.
  std::vector<UINT> MorePictures(int count) {
    std::vector<UINT> ids;
    for (int i = 0; i < count; ++i) {
      const std::u16string name = u"more" + plat::FromUtf8(std::to_string(1000 + i)) + u".jpg";
      std::filesystem::copy_file(dir.Posix("pics/set100.jpg"), dir.Posix("pics/" + plat::ToUtf8(name)));
      CRKCatFile5 catFile(CString(name.c_str()), 0, folder);
      EXPECT_EQ(engine->AddFile(&catFile), 10001u);
      ids.push_back(Id(name.c_str()));
    }
    return ids;
  }
};

TEST_F(ViewerStripTest, TheStripListsEveryFileOfTheSetAndMovesWithTheViewer) {
  std::vector<UINT> set = order_;
  for (UINT id : MorePictures(160)) set.push_back(id);
  ASSERT_EQ(set.size(), 200u);
  CRKViewerWnd& viewer = Make();
  viewer.GetProperties().SetInt(StripProps::eStripPane, StripProps::ePaneBottom);
  viewer.MoveWindow(0, 0, 1000, 700);
  viewer.ShowWindow(SW_SHOW);
  viewer.SetFiles(set, set[120], nullptr);
  Strip& strip = TheStrip();
  ASSERT_TRUE(strip.GetSafeHwnd());
  EXPECT_TRUE(viewer.IsStripVisible());
  EXPECT_EQ(strip.GetIds(), set);
  EXPECT_EQ(strip.GetCurrentKey(), set[120]);
  // The current item is scrolled into the strip.
  const CRect cell = strip.GetCellRect(*strip.GetItem(120));
  CRect shown;
  EXPECT_TRUE(shown.IntersectRect(&cell, &strip.GetStripRect()));

  // A click on the next picture makes its file the viewer's.
  int width = 0;
  Drawn(width);
  const CPoint at = strip.GetItem(121)->m_rcImage.CenterPoint();
  strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return viewer.GetCurrentFileId() == set[121]; }));
  // A step of the viewer takes the strip along.
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_EQ(viewer.GetCurrentFileId(), set[122]);
  EXPECT_EQ(strip.GetCurrentKey(), set[122]);
  // A new set fills the strip anew.
  Give(3, 1);
  EXPECT_EQ(strip.GetIds(), std::vector<UINT>(order_.begin(), order_.begin() + 3));
  EXPECT_EQ(strip.GetCurrentKey(), order_[1]);
}

TEST_F(ViewerStripTest, AMarkedFileShowsTheBadgeAndFilesMovedByHandTheRedMark) {
  CRKViewerWnd& viewer = MakeWithStrip(6, 2);
  Strip& strip = TheStrip();
  int width = 0;
  Drawn(width);
  const auto picture = [&](int index) { return strip.GetItem(index)->m_rcImage; };
  const auto cyan = [](int r, int g, int b) { return r < 60 && g >= 70 && b >= 70; };
  const auto red = [](int r, int g, int b) { return r >= 180 && g < 80 && b < 80; };
  // The top right quarter of a picture: blue in these pictures, where the red mark goes.
  const auto corner = [&](int index) {
    const CRect p = picture(index);
    return CRect(p.CenterPoint().x, p.top, p.right, p.CenterPoint().y);
  };
  std::vector<uint32_t> pixels = Drawn(width);
  const int cyanBefore = Count(pixels, width, picture(1), cyan);

  viewer.SetMarked(order_[1], true);
  EXPECT_TRUE(strip.GetItem(1)->m_dwFlags & Strip::eItemMarked);
  pixels = Drawn(width);
  const CRect marked = picture(1);
  EXPECT_GT(Count(pixels, width, marked, cyan), cyanBefore + marked.Width() * marked.Height() / 3)
      << "the badge lies over the marked picture";
  EXPECT_EQ(Count(pixels, width, picture(0), cyan), Count(pixels, width, picture(4), cyan)) << "the others are alike";
  viewer.SetMarked(order_[1], false);
  EXPECT_FALSE(strip.GetItem(1)->m_dwFlags & Strip::eItemMarked);

  // The current file (third) one place on: it and the file it passed are moved by hand.
  viewer.MoveCurrentFile(+1);
  EXPECT_EQ(strip.GetItem(3)->m_dwFileID, order_[2]);
  EXPECT_EQ(strip.GetItem(2)->m_dwFileID, order_[3]);
  pixels = Drawn(width);
  for (int index : {2, 3}) {
    EXPECT_TRUE(strip.GetItem(index)->m_dwFlags & Strip::eItemMoved) << index;
    EXPECT_GT(Count(pixels, width, corner(index), red), Count(pixels, width, corner(0), red) + 3) << index;
  }
  EXPECT_FALSE(strip.GetItem(0)->m_dwFlags & Strip::eItemMoved);
  // An option change lays the strip out again: the order and the marks made by hand stay.
  strip.SendMessage(WM_COMMAND, Strip::eCmdShowIndex, 0);
  EXPECT_EQ(strip.GetItem(3)->m_dwFileID, order_[2]);
  EXPECT_TRUE(strip.GetItem(3)->m_dwFlags & Strip::eItemMoved);
  EXPECT_EQ(strip.GetCurrentKey(), order_[2]);
}

TEST_F(ViewerStripTest, TheContextMenuOpensOverAnItemOnlyAndFromTheKeyboardAtTheCurrentPicture) {
  MakeWithStrip(5, 1);
  Strip& strip = TheStrip();
  int width = 0;
  Drawn(width);
  CRect current;
  strip.GetImageRect(*strip.GetItem(1), current, false);
  strip.ClientToScreen(&current);
  CPoint beyond = strip.GetStripRect().BottomRight() - CPoint(5, 5);
  strip.ClientToScreen(&beyond);
  struct MenuCase {
    const char* what;
    bool unselect;  // the strip's items given again without a current one
    CPoint point;
    bool shown;
    int contextItem;
    CPoint at;  // where the menu opens
  };
  const MenuCase cases[] = {
      {"the keyboard, at the current picture", false, CPoint(-1, -1), true, 1, current.TopLeft()},
      {"the pointer over the fourth item", false, ScreenPointOf(3), true, 3, ScreenPointOf(3)},
      {"the pointer beyond the last item", false, beyond, false, -1, {}},
      {"the keyboard without a current item", true, CPoint(-1, -1), false, -1, {}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unselect) strip.SetFiles(strip.GetIds());
    plat::ui::PopupMenuAnswerForTesting dismissed(0);
    const int before = strip.GetMenusForTesting();
    strip.ShowContextMenu(c.point);
    EXPECT_EQ(dismissed.Shown().size(), c.shown ? 1u : 0u);
    EXPECT_EQ(strip.GetMenusForTesting(), before + (c.shown ? 1 : 0));
    EXPECT_EQ(strip.GetContextItem(), c.contextItem);
    if (c.shown) EXPECT_EQ(strip.GetMenuPointForTesting(), c.at);
  }
  // The context-menu message gives the strip the focus first.
  viewer_->GetImageWnds().front()->SetFocus();
  plat::ui::PopupMenuAnswerForTesting dismissed(0);
  const CPoint fourth = ScreenPointOf(3);
  strip.SendMessage(WM_CONTEXTMENU, WPARAM(strip.m_hWnd), MAKELPARAM(fourth.x, fourth.y));
  EXPECT_EQ(::GetFocus(), strip.m_hWnd);
  EXPECT_EQ(dismissed.Shown().size(), 1u);
}

TEST_F(ViewerStripTest, CopyTakesTheClickedItemsFileAndPastingTextChangesNothing) {
  CRKViewerWnd& viewer = MakeWithStrip(5, 1);
  Strip& strip = TheStrip();
  VXClipboardManager& clipboard = *app_.GetClipboardManager();
  ASSERT_TRUE(clipboard.Clear(false));
  const auto onClipboard = [&] {
    CString database = engine->GetUniqueIDString();
    std::vector<UINT> ids;
    DWORD header = 0;
    clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header);
    return ids;
  };
  {
    plat::ui::PopupMenuAnswerForTesting chosen(Strip::eCmdCopy);
    strip.ShowContextMenu(ScreenPointOf(3));
  }
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return onClipboard() == std::vector<UINT>{order_[3]}; }))
      << "the clicked item's file, not the current one";
  EXPECT_EQ(viewer.GetCurrentFileId(), order_[1]);
  EXPECT_EQ(app_.GetTaskManager()->UndoQueueLength(), 0u) << "a copy leaves nothing to undo";
  EXPECT_EQ(apptest::UpdateCommand(strip, Strip::eCmdPasteAttributes).enabled, 1);

  // Text on the clipboard: paste has no file list to take the attributes from.
  ASSERT_TRUE(plat::ui::SetClipboardText(owner_.m_hWnd, u"not a file list"));
  EXPECT_EQ(apptest::UpdateCommand(strip, Strip::eCmdPasteAttributes).enabled, 0);
  strip.SendMessage(WM_COMMAND, Strip::eCmdPasteAttributes, 0);
  EXPECT_EQ(app_.GetTaskManager()->UndoQueueLength(), 0u);
  EXPECT_EQ(plat::ui::ClipboardText(owner_.m_hWnd), u"not a file list");
  // Without a current item or a context item copy is off and does nothing.
  strip.SetFiles(strip.GetIds());
  EXPECT_EQ(apptest::UpdateCommand(strip, Strip::eCmdCopy).enabled, 0);
  strip.SendMessage(WM_COMMAND, Strip::eCmdCopy, 0);
  EXPECT_EQ(plat::ui::ClipboardText(owner_.m_hWnd), u"not a file list");
}

TEST_F(ViewerStripTest, DetailsLayTheViewerOutWithATallerStripAndTheOptionsComeBackInANewViewer) {
  CRKViewerWnd& viewer = MakeWithStrip(5, 1);
  // The strip at its smallest: its height is what its cells need.
  viewer.GetProperties().VXPGetProperty(StripProps::eStripSizeHorizontal)->SetSize(CSize(0, 0));
  viewer.RecalcLayout();
  const auto height = [&] {
    CRect panel;
    StripPanel().GetWindowRect(&panel);
    return panel.Height();
  };
  const int before = height();
  EXPECT_EQ(before, StripPanel().GetMinSize().cy);
  EXPECT_EQ(apptest::UpdateCommand(TheStrip(), Strip::eCmdShowDetails).checked, 0);
  TheStrip().SendMessage(WM_COMMAND, Strip::eCmdShowDetails, 0);
  EXPECT_EQ(apptest::UpdateCommand(TheStrip(), Strip::eCmdShowDetails).checked, 1);
  EXPECT_TRUE(TheStrip().GetProperties().Bool(VXThumbWnd::ePropCaption));
  EXPECT_TRUE(TheStrip().GetProperties().Bool(VXThumbWnd::ePropStatusRow));
  EXPECT_GT(height(), before);
  CRect panel;
  StripPanel().GetWindowRect(&panel);
  viewer.ScreenToClient(&panel);
  EXPECT_EQ(viewer.GetGridRect().bottom, panel.top);

  // The options live in the workspace's key of the database's store.
  viewer_.reset();
  CRKViewerWnd& again = MakeWithStrip(5, 1);
  ASSERT_TRUE(again.GetStrip()->GetSafeHwnd());
  EXPECT_TRUE(again.GetStrip()->GetProperties().Bool(VXThumbWnd::ePropSubclass2));
  EXPECT_TRUE(again.GetStrip()->GetProperties().Bool(VXThumbWnd::ePropCaption));
  EXPECT_FALSE(again.GetStrip()->GetProperties().Bool(VXThumbWnd::ePropNumberOverlay));
}

TEST_F(ViewerStripTest, TabTakesTheFocusFromThePictureToTheStripAndBack) {
  CRKViewerWnd& viewer = MakeWithStrip(5, 1);
  CRKViewerImageWnd& image = *viewer.GetImageWnds().front();
  image.SetFocus();
  viewer.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(::GetFocus(), TheStrip().m_hWnd);
  TheStrip().SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return ::GetFocus() == image.m_hWnd; }));
  // A hidden strip takes no focus.
  viewer.GetProperties().SetInt(StripProps::eStripPane, StripProps::ePaneBottom | StripProps::kHidden);
  viewer.RecalcLayout();
  EXPECT_FALSE(viewer.IsStripVisible());
  viewer.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_NE(::GetFocus(), TheStrip().m_hWnd);
}

TEST_F(ViewerStripTest, APicturesTipComesFromTheFileWindowsTemplatesWhileTipsAreOn) {
  MakeWithStrip(5, 1);
  Strip& strip = TheStrip();
  int width = 0;
  Drawn(width);
  EXPECT_TRUE(strip.IsTipWidthSet());
  const int before = strip.GetTip().GetMaxTipWidth();
  EXPECT_GT(before, 0);
  const CPoint over = strip.GetItem(2)->m_rcImage.CenterPoint();
  const CPoint beside(strip.GetItem(2)->m_rcImage.left + 1, strip.GetStripRect().bottom - 1);
  struct TipCase {
    const char* what;
    bool on;
    CPoint at;
    bool tip;
  };
  const TipCase cases[] = {
      {"tips off, over a picture", false, over, false},
      {"tips on, below the picture", true, beside, false},
      {"tips on, over a picture", true, over, true},
  };
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.what);
    strip.GetProperties().VXPGetProperty(VXThumbWnd::ePropSubclass1)->SetBool(c.on);
    TOOLINFO info{};
    info.cbSize = sizeof(info);
    const INT_PTR hit = strip.OnToolHitTest(c.at, &info);
    EXPECT_EQ(hit == INT_PTR(order_[2]), c.tip);
    EXPECT_EQ(!strip.GetItem(2)->m_strText2.IsEmpty(), c.tip);
    if (hit == INT_PTR(order_[2]) && info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
      EXPECT_EQ(std::u16string(info.lpszText), std::u16string(strip.GetItem(2)->m_strText2.GetString()));
      EXPECT_TRUE(info.uFlags & 0x40000000u);
      free(info.lpszText);
    }
  }
  EXPECT_GE(strip.GetTip().GetMaxTipWidth(), before) << "a tip's own width only widens it";
}

}  // namespace
