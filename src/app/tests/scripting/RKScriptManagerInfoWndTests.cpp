// The scripts panel's info window on the offscreen platform, a child of the
// program's main frame:
// - the page of each kind of record, in one table: the application and
//   database entries only name and description, user and system scripts
//   also the author in bold and the copyright; "&", "<" and ">" reach the
//   page escaped, so it parses and shows them as written;
// - the scroll position stays when another script is shown, and the page
//   follows a new width;
// - after Clear a resize leaves the window empty;
// - in the panel the info pane shows the selected script and is cleared
//   for a folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/app/scripting/RKScriptManagerInfoWnd.h"
#include "src/app/scripting/RKScriptManagerWnd.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

using Info = CRKScriptManager::SScriptInfo;

Info InfoWndRecord(DWORD flags, const char16_t* name, const char16_t* author, const char16_t* description) {
  Info info;
  info.Flags = flags;
  info.Name = name;
  info.Author = author;
  info.Copyright = u"(c) 2026";
  info.Description = description;
  return info;
}

struct InfoWndRig {
  InfoWndRig() {
    ready = library.Ready() &&
            window.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 120), &library.Frame(), 7);
  }
  std::string Page() const { return scriptlib::Utf8(window.GetPageText()); }
  scriptlib::Library library;
  CRKScriptManagerInfoWnd window;
  bool ready = false;
};

bool InfoWndHas(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

}  // namespace

TEST(ScriptInfoWindow, EachKindOfScriptShowsItsPartsEscaped) {
  if (!testsupport::InFreshProcess()) return;
  InfoWndRig rig;
  ASSERT_TRUE(rig.ready);
  struct Case {
    DWORD flags;
    bool full;
  } cases[] = {{CRKScriptManager::SIF_APPLICATION, false},
               {CRKScriptManager::SIF_DATABASE, false},
               {CRKScriptManager::SIF_USER, true},
               {CRKScriptManager::SIF_SYSTEM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    rig.window.SetScript(InfoWndRecord(c.flags, u"Tom & Jerry", u"Ann <Bob>", u"a < b & c > d"));
    const std::string page = rig.Page();
    ASSERT_NE(rig.window.GetPage(), nullptr) << page;
    EXPECT_TRUE(rig.window.IsShown());
    EXPECT_TRUE(InfoWndHas(page, ">Tom &amp; Jerry</TextBlock>")) << page;
    EXPECT_TRUE(InfoWndHas(page, ">a &lt; b &amp; c &gt; d</TextBlock>")) << page;
    EXPECT_EQ(InfoWndHas(page, "<Bold>Ann &lt;Bob&gt;</Bold>"), c.full) << page;
    EXPECT_EQ(InfoWndHas(page, "(c) 2026"), c.full) << page;
    EXPECT_TRUE(InfoWndHas(page, "Width='240'")) << page;
    EXPECT_FALSE(InfoWndHas(page, "{")) << page;
  }
}

TEST(ScriptInfoWindow, TheScrollPositionStaysForTheNextScriptAndThePageFollowsTheWidth) {
  if (!testsupport::InFreshProcess()) return;
  InfoWndRig rig;
  ASSERT_TRUE(rig.ready);
  std::u16string longText;
  for (int i = 0; i < 60; ++i) longText += u"A line of a long description. ";
  rig.window.SetScript(InfoWndRecord(CRKScriptManager::SIF_USER, u"First", u"Ann", longText.c_str()));
  CXTPMarkupScrollViewer* viewer = rig.window.GetScrollViewer();
  ASSERT_NE(viewer, nullptr);
  viewer->SetVerticalOffset(40);
  ASSERT_EQ(viewer->GetVerticalOffset(), 40) << "the description is long enough to scroll";
  rig.window.SetScript(InfoWndRecord(CRKScriptManager::SIF_USER, u"Second", u"Bob", longText.c_str()));
  ASSERT_NE(rig.window.GetScrollViewer(), nullptr);
  EXPECT_EQ(rig.window.GetScrollViewer()->GetVerticalOffset(), 40);
  EXPECT_TRUE(InfoWndHas(rig.Page(), ">Second</TextBlock>"));
  rig.window.MoveWindow(CRect(0, 0, 180, 120), TRUE);
  EXPECT_TRUE(InfoWndHas(rig.Page(), "Width='180'")) << rig.Page();
  EXPECT_TRUE(InfoWndHas(rig.Page(), ">Second</TextBlock>"));
}

TEST(ScriptInfoWindow, AfterClearAResizeLeavesTheWindowEmpty) {
  if (!testsupport::InFreshProcess()) return;
  InfoWndRig rig;
  ASSERT_TRUE(rig.ready);
  rig.window.SetScript(InfoWndRecord(CRKScriptManager::SIF_USER, u"First", u"Ann", u"Text"));
  rig.window.Clear();
  rig.window.MoveWindow(CRect(0, 0, 200, 160), TRUE);
  EXPECT_EQ(rig.window.GetPage(), nullptr);
  EXPECT_EQ(rig.Page(), "");
  EXPECT_FALSE(rig.window.IsShown());
}

TEST(ScriptInfoWindow, ThePanelsInfoPaneFollowsTheSelection) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(appevents::String("VXR_PANEL_SCRIPTS_TREE_USERROOT", "User"));
  ASSERT_TRUE(library.Ready());
  library.WriteScript("user/alpha", scriptlib::Descriptor("<name>Alpha</name><author>Ann</author><category>Work</category>"));
  CRKScriptManagerWnd panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 500), &library.Frame(), 1000));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel.GetInfoWnd() != nullptr; }));
  for (const auto& [item, data] : panel.GetItems()) {
    if (data->Type == CRKScriptManagerWnd::STI_USER_SCRIPT) {
      panel.GetTree().SelectItem(item);
      EXPECT_TRUE(InfoWndHas(scriptlib::Utf8(panel.GetInfoWnd()->GetPageText()), "<Bold>Ann</Bold>"));
    }
  }
  for (const auto& [item, data] : panel.GetItems())
    if (data->Type == CRKScriptManagerWnd::STI_USER_FOLDER) panel.GetTree().SelectItem(item);
  EXPECT_FALSE(panel.GetInfoWnd()->IsShown());
  EXPECT_EQ(panel.GetInfoWnd()->GetPage(), nullptr);
}
