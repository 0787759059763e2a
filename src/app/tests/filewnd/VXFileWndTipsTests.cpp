// The tips over the cells and the context menus, each test in a process
// of its own over a catalogue the test writes:
// - the info tip's corner in a thumbnail layout and in a grid with its
//   thumbnail column, none in a grid without it; resting there makes the
//   file the variable context's and shows its page;
// - a version counter of a file with more versions than the tip's columns
//   x 3 lists the first of them in the window's sort order, and the tip
//   already showing that file is kept; the stack counter lists the others;
// - the text of a write-back error icon with the escaped error, and of a
//   read error without one;
// - the cell menu without what each content kind and stack state leaves
//   out, the label sub-menu with twenty labels, the script place holder
//   gone, and the open command named after the desktop's application of
//   the one extension selected (a desktop file the test installs), plain
//   for mixed extensions; the empty area's own menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/filewnd/FileWndCellsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/ToolTips.h"
#include "ui/XTPToolBar.h"
#include "ui/WinUser.h"

namespace {

// The tip's text, as the framework takes it; empty for no tool.
std::string TipsText(const VXFileWnd& window, CPoint point, INT_PTR* hit = nullptr) {
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  // A result of -1 means no tool lies under the point. The text then stays empty, which is how the
  // tests below tell that no tip is given.
  const INT_PTR code = window.OnToolHitTest(point, &info);
  if (hit) *hit = code;
  std::string text;
  // LPSTR_TEXTCALLBACK is a marker value and not the address of a string, so it must be ruled out
  // before the text is read or freed.
  if (code != -1 && info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
    text = plat::ToUtf8(std::u16string(info.lpszText));
    // The hit test hands over a heap string that its caller has to release. It is copied into the
    // result first.
    free(info.lpszText);
  }
  return text;
}

// The rows still start at the client's top, under the window's tool bar,
// whose own tool would answer the first row's tips: it goes out of the way.
void TipsHideToolBar(VXFileWnd& window) {
  if (CXTPToolBar* bar = window.GetToolBar()) bar->ShowWindow(SW_HIDE);
}

// The rectangle is in client coordinates, which is what TipsText takes. A failed lookup is only
// recorded and the test goes on, because the fatal ASSERT macros cannot be used in a function that
// returns a value.
CRect TipsCell(const VXFileWnd& window, const VXFileWndItem& item) {
  CRect cell;
  EXPECT_TRUE(window.GetCellClientRect(item, cell));
  return cell;
}

TEST(FileWndTips, TheInfoCornerInEachLayout) {
  // Where this returns false the test ends at once, so the settings and the catalogue below are
  // touched only in the process started for it.
  if (!testsupport::InFreshProcess()) return;
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  std::vector<VXFileWndLayout> layouts = {VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails),
                                          VXFileWndLayout::New(VXFileWndLayout::eKindGrid),
                                          VXFileWndLayout::New(VXFileWndLayout::eKindGrid)};
  layouts[1].bThumbColumn = true;
  layouts[2].bThumbColumn = false;
  // State icons have tips of their own over a cell, so they are turned off to keep them from
  // answering at the points tried here.
  for (VXFileWndLayout& layout : layouts) layout.bStateIcons = false;
  // The cases choose a layout by its index in this list: 0 is the thumbnails, 1 the grid with the
  // thumbnail column, 2 the grid without it.
  ASSERT_TRUE(VXFileWnd::StoreLayouts(layouts));
  cellstest::Window w(db.Engine());
  ASSERT_TRUE(w.ready);
  TipsHideToolBar(*w.window);
  struct Case {
    const char* name;
    int layout;
    bool spot;
  };
  const Case cases[] = {{"thumbnails: the top right square", 0, true},
                        {"grid with the thumbnail column: its last 32 pixels", 1, true},
                        {"grid without it: no corner", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.window->SelectLayout(c.layout);
    // The cell and corner rectangles read below have to belong to the layout just selected, so the
    // layout is computed again before either is asked for.
    w.window->RecalcLayout(true);
    ASSERT_EQ(w.window->GetLayout().IsGrid(), c.layout != 0);
    const VXFileWndItem& item = *w.Item(4);
    const CRect cell = TipsCell(*w.window, item);
    CRect spot;
    ASSERT_EQ(w.window->GetInfoHotSpot(item, spot), c.spot);
    // The context is put back to no file in each round. Otherwise the 4 left by the second case
    // would still be there in the third, which expects 0.
    w.window->GetVarContext()->SetFile(0, false);
    if (c.spot) {
      EXPECT_LE(spot.Width(), VXFileWnd::kInfoHotSpot);
      EXPECT_LE(spot.Height(), VXFileWnd::kInfoHotSpot);
      EXPECT_EQ(spot.top, cell.top);
      if (c.layout == 0) EXPECT_EQ(spot.right, cell.right);
      // The thumbnail column is as wide as the cell is high, so the corner ends at the column's
      // right edge and not at the cell's. A cell at left 0 that is 64 high would have its corner
      // end at 64.
      if (c.layout == 1) EXPECT_EQ(spot.right, cell.left + cell.Height());
      // The corner makes the file the context's and shows the built-in template's page.
      const std::string page = TipsText(*w.window, spot.CenterPoint());
      EXPECT_NE(page.find("<StackPanel Margin='1' Width='300'"), std::string::npos) << page;
      // Nothing but the hit test ran since the context was set to 0, so the 4 shows that asking
      // for the tip is what changes the context's file.
      EXPECT_EQ(w.window->GetVarContext()->GetCurrentFile(), 4u);
    } else {
      // Without a corner there is no centre to aim at, so a point near the cell's top left is
      // tried. It must give no text and leave the context's file at 0.
      EXPECT_EQ(TipsText(*w.window, CPoint(cell.left + 10, cell.top + 5)), "");
      EXPECT_EQ(w.window->GetVarContext()->GetCurrentFile(), 0u);
    }
  }
}

TEST(FileWndTips, CounterTipsListTheFirstFilesInSortOrderCut) {
  if (!testsupport::InFreshProcess()) return;
  constexpr UINT kFiles = 18;
  std::vector<std::pair<UINT, UINT>> links;
  // File 1 becomes the master of the fourteen files 2 to 15. Files 16 to 18 stay without a link.
  for (UINT v = 2; v <= 15; ++v) links.emplace_back(1, v);
  cellstest::Catalogue db(kFiles, {}, links);
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  db.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips)->SetBool(true);
  UINT stack = 0;
  // Files 6, 7 and 8 are versions of file 1 as well as members of this stack, so the two counters
  // must each pick their own relation.
  ASSERT_TRUE(engine.RelationManager().StackStackFiles({6, 7, 8}, 6, &stack));
  cellstest::Window w(engine, kFiles);
  ASSERT_TRUE(w.ready);
  TipsHideToolBar(*w.window);
  w.window->RecalcLayout(true);
  CRKThumbTip& tip = *w.window->GetThumbTip();
  // Three rows of the tip's columns: a tip of 4 columns would list 12 of the 14 versions.
  const UINT cut = tip.Layout().nMaxColumns * 3;
  // With a cut of 14 nothing would be left out, and with a larger one the resize below would pad
  // the expected list with zeros.
  ASSERT_LT(cut, 14u) << "the test needs more versions than the tip shows";

  VXFileWndItem& master = *w.Item(1);
  // The relation state and the counter's rectangle are set by hand on the item. The rectangle is
  // relative to the cell: 4 to 20 both ways, so the point at 10, 10 from the cell's corner falls
  // inside it.
  master.m_nRelationState = VXFileWndItem::eRelHasVersions;
  master.m_rcVersionBadgeHit = CRect(4, 4, 20, 20);
  const CRect cell = TipsCell(*w.window, master);
  const CPoint onCounter(cell.left + 10, cell.top + 10);
  INT_PTR hit = -1;
  const std::string text = TipsText(*w.window, onCounter, &hit);
  EXPECT_NE(hit, -1);
  EXPECT_FALSE(text.empty());
  std::vector<UINT> expected = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Sorting has to come before the cut. Cutting first would keep the lowest ids, whatever the
  // window's sort order puts in front.
  w.window->SortFileIds(expected, 1);
  expected.resize(cut);
  EXPECT_EQ(tip.GetFileIds(), expected);
  // The first owner key differs between the counters: 1 for the versions here, 8 for the stack
  // further down.
  EXPECT_EQ(tip.m_nOwnerKey1, 1);
  EXPECT_EQ(tip.m_nOwnerKey2, 1);
  {
    SCOPED_TRACE("the tip that shows the file already keeps its list");
    // A list the counter would never produce is planted in the tip. If the second hit test filled
    // the tip again, the full cut list would replace it, so finding only file 2 afterwards proves
    // the tip was kept.
    tip.SetFileIds({2});
    EXPECT_EQ(TipsText(*w.window, onCounter), plat::ToUtf8(std::u16string(tip.GetMarkup().GetString())));
    EXPECT_EQ(tip.GetFileIds(), (std::vector<UINT>{2}));
  }
  {
    SCOPED_TRACE("off the counter, or with setting 4050 off, no counter tip");
    // The point at 60, 60 from the cell's corner lies outside the counter's rectangle, which ends
    // at 20.
    EXPECT_EQ(TipsText(*w.window, CPoint(cell.left + 60, cell.top + 60)), "");
    db.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips)->SetBool(false);
    EXPECT_EQ(TipsText(*w.window, onCounter), "");
    // The setting has to be on again for the stack counter's check that follows.
    db.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips)->SetBool(true);
  }
  {
    SCOPED_TRACE("the stack counter lists the stack's other files");
    VXFileWndItem& member = *w.Item(7);
    // The state is assigned and not added to, so the item is a stack member only, although file 7
    // is also a version of file 1.
    member.m_nRelationState = VXFileWndItem::eRelStackMember;
    member.m_nStackID = stack;
    member.m_rcStackBadgeHit = CRect(30, 4, 46, 20);
    const CRect memberCell = TipsCell(*w.window, member);
    EXPECT_NE(TipsText(*w.window, CPoint(memberCell.left + 35, memberCell.top + 10)), "");
    // The file under the pointer is left out: file 7 of the stack 6, 7, 8 gives 6 and 8, in the
    // window's sort order.
    std::vector<UINT> others = {6, 8};
    w.window->SortFileIds(others, 1);
    EXPECT_EQ(tip.GetFileIds(), others);
    EXPECT_EQ(tip.m_nOwnerKey1, 8);
  }
}

TEST(FileWndTips, TheErrorIconsSayWhatFailed) {
  if (!testsupport::InFreshProcess()) return;
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  // Reads the file's record, sets one of the two error flags and writes the record back. An ASSERT
  // that fails in here leaves only the lambda, so the test itself would carry on with the file
  // unmarked.
  const auto mark = [&](UINT id, bool writeBack) {
    CRKCatFile5 record;
    ASSERT_EQ(engine.GetFile(id, &record), 10001u);
    if (writeBack)
      record.SetWriteBackError(true);
    else
      record.SetFailedMDRead(true);
    ASSERT_EQ(engine.Catalog().UpdateFile(record), 10001u);
  };
  mark(2, true);
  mark(3, false);
  // Only file 2 gets a detail, and it holds the characters that markup reserves, so the tip must
  // show them escaped. File 3 has none, so its text ends without a colon.
  ASSERT_TRUE(engine.Metabase().SetExtraError(2, u"Tag <XMP> & more"));
  cellstest::Window w(engine);
  ASSERT_TRUE(w.ready);
  TipsHideToolBar(*w.window);
  w.window->RecalcLayout(true);
  // The tips checked here belong to state icons, so a layout that hides them would make the cases
  // meaningless.
  ASSERT_TRUE(w.window->GetLayout().bStateIcons);
  struct Case {
    const char* name;
    UINT file;
    DWORD flags;
    const char* own;
    std::string text;
  };
  const Case cases[] = {
      {"a write-back error with its escaped detail", 2, 0, "", "Write-back failed: Tag &lt;XMP&gt; &amp; more"},
      {"a read error without detail", 3, 0, "", "Read failed"},
      {"a file without an error: none", 4, 0, "", ""},
      {"a disabled icon: none", 2, VXFileWndItem::SStateIcon::eElementDisabled, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXFileWndItem& item = *w.Item(c.file);
    VXFileWndItem::SStateIcon icon;
    icon.nKind = VXFileWndItem::SStateIcon::eKindError;
    // The icon starts 2 pixels into the cell and is 16 high, so the point tried below, 8 pixels in
    // from the cell's left and top, lies on it.
    icon.x = 2, icon.y = 2, icon.nHeight = 16;
    icon.dwElementFlags = c.flags;
    item.m_stateIcons = {icon};
    const CRect cell = TipsCell(*w.window, item);
    EXPECT_EQ(TipsText(*w.window, CPoint(cell.left + 8, cell.top + 8)), c.text);
    item.m_stateIcons.clear();
  }
  {
    SCOPED_TRACE("an icon with its own text shows it");
    VXFileWndItem& item = *w.Item(5);
    VXFileWndItem::SStateIcon icon;
    icon.x = 2, icon.y = 2, icon.nHeight = 16;
    // With this flag the icon's own text is the tip. The kind is left at its default and file 5
    // has no stored error, so the text can come only from strTip.
    icon.dwElementFlags = VXFileWndItem::SStateIcon::eElementOwnTip;
    icon.strTip = u"Protected";
    item.m_stateIcons = {icon};
    const CRect cell = TipsCell(*w.window, item);
    EXPECT_EQ(TipsText(*w.window, CPoint(cell.left + 8, cell.top + 8)), "Protected");
  }
}

// ---- the context menus

std::vector<std::string> MenuTexts(CMenu& menu) { return cellstest::Texts(plat::ui::ToolkitMenuEntriesForTesting(menu)); }

TEST(FileWndContextMenus, WhatEachKindLeavesOutAndTheLabels) {
  if (!testsupport::InFreshProcess()) return;
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  // Five labels more than the sub-menu lists, so that the limit of twenty shows: L21 to L25 must
  // not appear.
  std::vector<CRKEngine5::SLabelDef> labels(25);
  for (size_t i = 0; i < labels.size(); ++i) {
    labels[i].Name = CString((u"L" + plat::FromUtf8(std::to_string(i + 1))).c_str());
    labels[i].Color = COLORREF(0x10 * i);
  }
  engine.XMPSetLabelDefs(labels);
  cellstest::Window w(engine);
  ASSERT_TRUE(w.ready);
  // The expected sub-menu has 23 entries: two commands, a separator and the labels L1 to L20. Only
  // the first label carries a shortcut in its text.
  std::vector<std::string> labelMenu = {"ID_CMD_LABEL_NONE", "ID_CMD_LABEL_NEXT", "-", "L1\tAlt+1"};
  for (int i = 2; i <= 20; ++i) labelMenu.push_back("L" + std::to_string(i));
  struct Case {
    const char* name;
    int kind;
    bool stackMember;
    std::vector<std::string> top;
  };
  // Short names for the command entries in the table below. A dash stands for a separator, and a
  // name in brackets for a sub-menu.
  const std::string O = "ID_CMD_FILE_OPEN", CAT = "ID_CMD_FWT_CATEGORY_ONLY", RESET = "ID_CMD_FILE_RESETCUSTOMSORT",
                    TL = "ID_CMD_FWT_NOT_TIMELINE", COL = "ID_CMD_FWT_COLLECTION_ONLY", TOP = "ID_CMD_STACK_SETTOP",
                    COLOR = "ID_CMD_STACK_SETCOLOR", RCOLOR = "ID_CMD_STACK_RESETCOLOR", VV = "ID_CMD_VERSION_VIEWER",
                    L = "[IDM_FWT_LABELS]";
  // The kinds differ in the upper part: the folder has no reset of the custom sort, the category
  // and the collection each add a command of their own, and the timeline drops the one meant for
  // other kinds. Below the separator, a stack member gets the two colour commands in place of the
  // one that sets the top.
  const Case cases[] = {
      {"a folder", VXFileWnd::eKindFolder, false, {O, TL, "-", TOP, VV, L}},
      {"a category", VXFileWnd::eKindCategory, false, {O, CAT, RESET, TL, "-", TOP, VV, L}},
      {"a collection", VXFileWnd::eKindCollection, false, {O, RESET, TL, COL, "-", TOP, VV, L}},
      {"the timeline", VXFileWnd::eKindTimeline, false, {O, RESET, "-", TOP, VV, L}},
      {"a query result, a stack member", VXFileWnd::eKindQuery, true, {O, RESET, TL, "-", COLOR, RCOLOR, VV, L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.Load(engine, versionedtest::kFiles, c.kind);
    // The menu is built for file 6 while file 7 is the selected one. The stack flag is set on file
    // 6 alone, so the choice between the stack commands follows the item handed in.
    VXFileWndItem& item = *w.Item(6);
    w.Select({7});
    // After the selection, whose scrolling repaints the cells with the engine's relations.
    if (c.stackMember) item.m_nRelationState |= VXFileWndItem::eRelStackMember;
    CMenu menu;
    ASSERT_TRUE(w.window->BuildContextMenu(&item, false, menu));
    EXPECT_EQ(MenuTexts(menu), c.top);
    const auto entries = plat::ui::ToolkitMenuEntriesForTesting(menu);
    ASSERT_FALSE(entries.empty());
    // The label sub-menu is the last entry for every kind, which is why the back of the list is
    // opened. The check for an empty list has to come first.
    EXPECT_EQ(cellstest::Texts(entries.back().popup), labelMenu);
  }
  {
    SCOPED_TRACE("the empty area's menu, without the script place holder");
    CMenu menu;
    // A null item stands for the empty area.
    ASSERT_TRUE(w.window->BuildContextMenu(nullptr, false, menu));
    EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"ID_CMD_FILE_RESETCUSTOMSORT"}));
  }
  {
    SCOPED_TRACE("a right click on a cell shows its menu; the label chosen reaches the selection");
    w.Load(engine, versionedtest::kFiles, VXFileWnd::eKindFolder);
    TipsHideToolBar(*w.window);
    w.window->RecalcLayout(true);
    w.Select({3});
    const CRect cell = TipsCell(*w.window, *w.Item(3));
    CPoint screen = cell.CenterPoint();
    // WM_CONTEXTMENU carries screen coordinates, while the cell's rectangle is in client
    // coordinates.
    w.window->ClientToScreen(&screen);
    // The answer has to be in place before the message is sent, because the menu is shown while
    // the message is handled. One past the first label's command is the second label, L2.
    plat::ui::PopupMenuAnswerForTesting answer(fwcmd::ID_CMD_LABEL_1 + 1);
    w.window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.window->GetSafeHwnd()), MAKELPARAM(screen.x, screen.y));
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(cellstest::Texts(answer.Shown().front()).front(), "ID_CMD_FILE_OPEN");
    std::map<UINT, CString> stored;
    // The label may reach the metabase only after the message has returned, so messages are pumped
    // until file 3 has one. Waiting for its entry also keeps the lookup below from inserting an
    // empty label, which would upset the count.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      stored.clear();
      return engine.Metabase().GetFileLabels(versionedtest::kAll, stored) && stored.count(3) != 0;
    }));
    EXPECT_EQ(stored[3], u"L2");
    EXPECT_EQ(stored.size(), 1u);
    SCOPED_TRACE("below the last row: the empty area's menu");
    // An answer of 0 closes the menu without choosing a command.
    plat::ui::PopupMenuAnswerForTesting nothing(0);
    CRect client;
    w.window->GetClientRect(&client);
    CPoint below(client.right - 5, client.bottom - 5);
    w.window->ClientToScreen(&below);
    w.window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.window->GetSafeHwnd()), MAKELPARAM(below.x, below.y));
    ASSERT_EQ(nothing.Shown().size(), 1u);
    // The window shows a folder here. Its cell menu leaves out the reset of the custom sort, but
    // the empty area's menu still offers it.
    EXPECT_EQ(cellstest::Texts(nothing.Shown().front()), (std::vector<std::string>{"ID_CMD_FILE_RESETCUSTOMSORT"}));
  }
  {
    SCOPED_TRACE("a group's key item gets its own menu");
    CMenu menu;
    // The second argument marks the item as a group's key. Only the first entry is compared, so
    // the rest of this menu is not pinned down.
    ASSERT_TRUE(w.window->BuildContextMenu(w.Item(2), true, menu));
    EXPECT_EQ(MenuTexts(menu).front(), "ID_CMD_FILE_OPEN");
  }
}

TEST(FileWndContextMenus, TheOpenCommandNamesTheDesktopsApplicationOfOneExtension) {
  // The desktop's applications and defaults of the test alone, read by the
  // process once: set before the fresh process starts and inherited by it.
  testsupport::TestFolder desktop;
  namespace fs = std::filesystem;
  fs::create_directories(desktop.Posix("data/applications"));
  fs::create_directories(desktop.Posix("config"));
  fs::create_directories(desktop.Posix("system"));
  fs::create_directories(desktop.Posix("bin"));
  // Replacing XDG_DATA_DIRS also hides the system's shared MIME database, which maps .jpg to
  // image/jpeg. The link brings back that part alone, without the system's applications.
  fs::create_directory_symlink("/usr/share/mime", desktop.Posix("system/mime"));
  desktop.Write("bin/photoviewer", "#!/bin/sh\nexit 0\n");
  ::chmod(desktop.Posix("bin/photoviewer").c_str(), 0755);
  // The entry's Name is "Photo Viewer", yet the menu is expected to say "photoviewer", the file
  // name of the program in Exec. Exec holds the full path, so PATH needs no change.
  desktop.Write("data/applications/orvida-photoviewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Photo Viewer\nExec=" + desktop.Posix("bin/photoviewer") +
                    " %f\nMimeType=image/jpeg;\n");
  desktop.Write("config/mimeapps.list", "[Default Applications]\nimage/jpeg=orvida-photoviewer.desktop\n");
  // All four variables are replaced, the user's folders and the system's, so an application or a
  // default set on the machine cannot change the menu texts.
  testsupport::ScopedEnv data("XDG_DATA_HOME", desktop.Posix("data").c_str());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", desktop.Posix("config").c_str());
  testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", desktop.Posix("system").c_str());
  testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", desktop.Posix("config").c_str());
  if (!testsupport::InFreshProcess()) return;
  // File 7 is a PNG, which no application of the desktop opens; 2 is a version of 1.
  cellstest::Catalogue db(versionedtest::kFiles, [](CRKCatFile5& file) {
    if (file.Oid() == 7) file.Properties().Name = u"IMG_7.png";
  });
  ASSERT_TRUE(db.ready);
  cellstest::Window w(db.Engine());
  ASSERT_TRUE(w.ready);
  struct Case {
    const char* name;
    std::vector<UINT> selected;
    UINT item;
    std::string open, versionViewer;
  };
  // The open command is named only if the whole selection has one extension and that extension has
  // an application. The version viewer is named only for file 2, whose master, file 1, is a JPEG.
  // For the others it keeps its plain text.
  const Case cases[] = {
      {"one JPEG: named", {4}, 4, "Open with photoviewer", "ID_CMD_VERSION_VIEWER"},
      {"JPEG and PNG: plain", {4, 7}, 4, "ID_CMD_FILE_OPEN", "ID_CMD_VERSION_VIEWER"},
      {"a PNG alone: plain", {7}, 7, "ID_CMD_FILE_OPEN", "ID_CMD_VERSION_VIEWER"},
      {"a version of a JPEG master: both named", {2}, 2, "Open with photoviewer", "Master in photoviewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.Select(c.selected);
    CMenu menu;
    ASSERT_TRUE(w.window->BuildContextMenu(w.Item(c.item), false, menu));
    const std::vector<std::string> texts = MenuTexts(menu);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), c.open);
    // The open command is checked as the first entry, but the version viewer is searched for
    // anywhere in the menu, so its position may change without failing this test.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.versionViewer), texts.end()) << c.versionViewer;
  }
}

}  // namespace
