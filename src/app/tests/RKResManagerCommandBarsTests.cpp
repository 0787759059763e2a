// The resource manager's command bars on the offscreen platform, with a
// resource file the test writes: the menu bar of a resource menu (its items,
// no script placeholder, hideable commands hidden, tool tips and status texts
// from the command help), a tool bar of a menu's commands, the command
// icons in three sizes (grey when asked, none for a picture past its strip),
// the accelerators of a menu's hot keys, the colour labels' swatches, and
// the program's own resource file with the strips the build drew.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kBarsOpen = 40101, kBarsClose = 40102, kBarsFind = 40103, kBarsAbout = 40104;

// Commands Open (Ctrl+O, picture 0), Close (picture 1, hideable), Find
// (picture 2) and About (picture 5, past its strip of three); the welcome
// menu 40000 with a File menu (Open, the script placeholder, Close) and a
// Help menu (Find, About); a tool bar menu 40001 (Open, placeholder, Find);
// menu 40002 without hot keys.
std::u16string CommandBarsFile(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 7);
  file.Set("id_map", testsupport::ResourceIDSection("", {{"ID_BARS_OPEN", kBarsOpen},
                                                         {"ID_BARS_CLOSE", kBarsClose},
                                                         {"ID_BARS_FIND", kBarsFind},
                                                         {"ID_BARS_ABOUT", kBarsAbout},
                                                         {"ID_SCRIPT_ITEMS", 45233},
                                                         {"IDM_BARS_WELCOME", 40000},
                                                         {"IDM_BARS_FILE", 40010},
                                                         {"IDM_BARS_HELP", 40011},
                                                         {"IDM_BARS_TOOLS", 40001},
                                                         {"IDM_BARS_QUIET", 40002},
                                                         {"IDB_BARS", 60}}));
  file.Set("command_table",
           "<base_id>32000</base_id><command_group bmid=\"IDB_BARS\">"
           "<cmd resid=\"ID_BARS_OPEN\" bmidx=\"0\"><c xml:lang=\"x-default\" hotkey=\"Ctrl+O\" "
           "helptext=\"Opens a database\">&amp;Open</c></cmd>"
           "<cmd resid=\"ID_BARS_CLOSE\" bmidx=\"1\"><c xml:lang=\"x-default\" helptext=\"Closes it\">&amp;Close</c></cmd>"
           "<cmd resid=\"ID_BARS_FIND\" bmidx=\"2\"><c xml:lang=\"x-default\">&amp;Find</c></cmd>"
           "<cmd resid=\"ID_BARS_ABOUT\" bmidx=\"5\"><c xml:lang=\"x-default\" helptext=\"About it\">&amp;About</c></cmd>"
           "<cmd resid=\"ID_SCRIPT_ITEMS\" bmidx=\"-1\"><c xml:lang=\"x-default\">Scripts</c></cmd>"
           "</command_group>");
  file.Set("menu_table",
           "<menu resid=\"IDM_BARS_WELCOME\"><name><n xml:lang=\"x-default\">Welcome</n></name>"
           "<menu resid=\"IDM_BARS_FILE\"><name><n xml:lang=\"x-default\">&amp;File</n></name>"
           "<item>ID_BARS_OPEN</item><item>ID_SCRIPT_ITEMS</item><item canhide=\"1\">ID_BARS_CLOSE</item></menu>"
           "<menu resid=\"IDM_BARS_HELP\"><name><n xml:lang=\"x-default\">&amp;Help</n></name>"
           "<item>ID_BARS_FIND</item><item>ID_BARS_ABOUT</item></menu></menu>"
           "<menu resid=\"IDM_BARS_TOOLS\"><name><n xml:lang=\"x-default\">Tools</n></name>"
           "<item>ID_BARS_OPEN</item><item>ID_SCRIPT_ITEMS</item><separator/><item>ID_BARS_FIND</item></menu>"
           "<menu resid=\"IDM_BARS_QUIET\"><name><n xml:lang=\"x-default\">Quiet</n></name>"
           "<item>ID_BARS_FIND</item></menu>");
  file.Set("bitmap_table",
           "<bitmap resid=\"IDB_BARS\" itemwidth=\"32\"><bm xml:lang=\"x-default\">bars.png</bm></bitmap>");
  file.pictures.emplace_back("bars.png", testsupport::ResourceStripPng(3, 32));
  return file.WriteTo(folder, "orvida5res.xml");
}

void CommandBarsLoad(const testsupport::TestFolder& folder) {
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(CommandBarsFile(folder).c_str(), error, false)) << plat::ToUtf8(error.view());
}

std::string CommandBarsUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// The captions of the controls, a pop-up's controls in brackets after it.
std::string CommandBarsShape(const CXTPControls* controls) {
  std::string shape;
  for (int i = 0; i < controls->GetCount(); ++i) {
    const CXTPControl* control = controls->GetAt(i);
    if (!shape.empty()) shape += ", ";
    if (control->GetBeginGroup()) shape += "| ";
    shape += CommandBarsUtf8(control->GetCaption());
    if (const auto* popup = dynamic_cast<const CXTPControlPopup*>(control))
      shape += " [" + CommandBarsShape(popup->GetCommandBar()->GetControls()) + "]";
  }
  return shape;
}

// The icon drawn in the state on white: its pixels as 0xRRGGBB.
std::vector<uint32_t> CommandBarsDraw(CXTPImageManagerIcon* icon, XTPImageState state) {
  const int w = icon->GetWidth(), h = icon->GetHeight();
  const BITMAPINFO info = VXPIP::DibInfo32(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  auto* pixels = static_cast<uint32_t*>(bits);
  std::fill(pixels, pixels + w * h, 0xFFFFFFFFu);
  icon->Draw(dc, CPoint(0, 0), CSize(w, h), state);
  ::GdiFlush();
  std::vector<uint32_t> out;
  for (int i = 0; i < w * h; ++i) out.push_back(pixels[i] & 0xFFFFFF);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
  return out;
}

bool CommandBarsIsGrey(uint32_t rgb) { return (rgb >> 16 & 0xFF) == (rgb >> 8 & 0xFF) && (rgb & 0xFF) == (rgb >> 8 & 0xFF); }

// Records the commands the site hears.
using CommandBarsSite = apptest::CommandRecorder;

// The key offered to the command bars as the site's key-down, with Ctrl
// held or not; whether the bars took it.
bool CommandBarsKey(CXTPCommandBars& bars, CWnd& site, WPARAM key, bool ctrl) {
  BYTE keys[256] = {};
  if (ctrl) keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  MSG msg{site.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
  const bool taken = bars.PreTranslateFrameMessage(&msg) != FALSE;
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  return taken;
}

}  // namespace

TEST(RKResManagerCommandBars, AMenuBarShowsTheResourceMenuWithItsHelpAndHidesWhatMayHide) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_resmanager_tests"));
  {
    CommandBarsSite site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, u"Site", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    testsupport::TestFolder folder;
    CommandBarsLoad(folder);
    CRKResManager* manager = CRKResManager::Instance();
    CXTPCommandBars bars;
    bars.SetSite(&site);
    CXTPMenuBar* menuBar = bars.SetMenu(u"Menu", 0);
    ASSERT_NE(menuBar, nullptr);
    ASSERT_TRUE(manager->LoadMenuBar(40000, menuBar));
    EXPECT_EQ(CommandBarsShape(menuBar->GetControls()), "&File [&Open\tCtrl+O, &Close], &Help [&Find, &About]");
    ASSERT_TRUE(manager->RegisterHideableCommands(&bars));
    const struct {
      UINT id;
      bool visible;
      const char* help;  // tool tip and status text
    } controls[] = {{kBarsOpen, true, "Opens a database (Ctrl+O)"},
                    {kBarsClose, false, "Closes it"},
                    {kBarsFind, true, ""},
                    {kBarsAbout, true, "About it"}};
    for (const auto& c : controls) {
      CXTPControl* control = bars.FindControl(xtpControlError, c.id, FALSE, TRUE);
      ASSERT_NE(control, nullptr) << c.id;
      EXPECT_EQ(control->IsVisible() != FALSE, c.visible) << c.id;
      EXPECT_EQ(CommandBarsUtf8(control->GetTooltip()), c.help) << c.id;
      EXPECT_EQ(CommandBarsUtf8(control->GetDescription()), c.help) << c.id;
    }
    // A menu that is not there leaves the bar as it was.
    EXPECT_TRUE(manager->LoadMenuBar(40099, menuBar));
    EXPECT_EQ(menuBar->GetControls()->GetCount(), 2);

    // A tool bar takes the menu's commands without the placeholder.
    CXTPToolBar* toolBar = bars.Add(u"Tools", xtpBarTop);
    ASSERT_NE(toolBar, nullptr);
    EXPECT_TRUE(manager->LoadToolBar(40001, toolBar));
    ASSERT_EQ(toolBar->GetControls()->GetCount(), 2);
    EXPECT_EQ(toolBar->GetControls()->GetAt(0)->GetID(), int(kBarsOpen));
    EXPECT_EQ(toolBar->GetControls()->GetAt(1)->GetID(), int(kBarsFind));
    EXPECT_TRUE(toolBar->GetControls()->GetAt(1)->GetBeginGroup());
    EXPECT_EQ(CommandBarsUtf8(toolBar->GetControls()->GetAt(0)->GetTooltip()), "Opens a database (Ctrl+O)");
    // Buttons set by hand get their help from the bars' update.
    CXTPToolBar* own = bars.Add(u"Own", xtpBarTop);
    const UINT ownButtons[] = {kBarsClose, kBarsFind};
    ASSERT_TRUE(own->SetButtons(ownButtons, 2));
    manager->UpdateToolTips(&bars);
    EXPECT_EQ(CommandBarsUtf8(own->GetControls()->GetAt(0)->GetTooltip()), "Closes it");
    EXPECT_EQ(CommandBarsUtf8(own->GetControls()->GetAt(0)->GetDescription()), "Closes it");
    EXPECT_EQ(CommandBarsUtf8(own->GetControls()->GetAt(1)->GetTooltip()), "");
    CXTPToolBar* empty = bars.Add(u"Empty", xtpBarTop);
    EXPECT_TRUE(manager->LoadToolBar(40099, empty));
    EXPECT_EQ(empty->GetControls()->GetCount(), 0);

    // The menu's hot keys reach the site as its commands.
    ASSERT_TRUE(manager->RegisterAccelerators(&bars, 40000));
    EXPECT_TRUE(CommandBarsKey(bars, site, 'O', true));
    EXPECT_FALSE(CommandBarsKey(bars, site, 'O', false));
    EXPECT_EQ(site.commands, std::vector<UINT>{kBarsOpen});
    // A menu without hot keys is no failure and keeps the accelerators.
    EXPECT_TRUE(manager->RegisterAccelerators(&bars, 40002));
    EXPECT_TRUE(CommandBarsKey(bars, site, 'O', true));
    site.DestroyWindow();
  }
  plat::ui::StopGui();
}

TEST(RKResManagerCommandBars, EveryCommandIconComesInThreeSizesGreyWhenAsked) {
  testsupport::TestFolder folder;
  CommandBarsLoad(folder);
  CRKResManager* manager = CRKResManager::Instance();
  const struct {
    bool grey;
    int menuSize;
    BOOL largeIcons;
    int popupSize;
  } cases[] = {{false, 24, TRUE, 16}, {true, 16, FALSE, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grey ? "grey" : "in colour");
    XTPImageManager()->RemoveAll();
    CXTPCommandBars bars;
    bars.SetImageManager(new CXTPImageManager);
    ASSERT_TRUE(manager->RegisterIcons(&bars, c.grey, c.menuSize));
    const CXTPCommandBarsOptions& options = *bars.GetCommandBarsOptions();
    EXPECT_EQ(options.bLargeIcons, c.largeIcons);
    EXPECT_EQ(options.szIcons, CSize(16, 16));
    EXPECT_EQ(options.szLargeIcons, CSize(c.menuSize, c.menuSize));
    EXPECT_EQ(options.szPopupIcons, CSize(c.popupSize, c.popupSize));
    const struct {
      UINT id;
      int picture;  // -1: none
    } commands[] = {{kBarsOpen, 0}, {kBarsClose, 1}, {kBarsFind, 2}, {kBarsAbout, -1}};
    for (const auto& command : commands) {
      const std::vector<int> widths = command.picture < 0 ? std::vector<int>{} : std::vector<int>{16, 24, 32};
      EXPECT_EQ(XTPImageManager()->GetIconWidths(command.id), widths) << command.id;
      CXTPImageManagerIcon* own = bars.GetImageManager()->GetImage(command.id, 16);
      ASSERT_EQ(own != nullptr, command.picture >= 0) << command.id;
      if (!own) continue;
      EXPECT_EQ(own->GetWidth(), 16);
      EXPECT_EQ(own->GetHeight(), 16);
      const uint32_t colour = testsupport::ResourcePictureColour(command.picture) & 0xFFFFFF;
      EXPECT_EQ(CommandBarsDraw(own, xtpImageHot)[8 * 16 + 8], colour) << command.id;
      const uint32_t normal = CommandBarsDraw(own, xtpImageNormal)[8 * 16 + 8];
      if (c.grey) EXPECT_TRUE(CommandBarsIsGrey(normal)) << std::hex << normal;
      else EXPECT_EQ(normal, colour) << command.id;
    }
  }
  EXPECT_FALSE(manager->RegisterIcons(nullptr, false));
}

TEST(RKResManagerCommandBars, ThirtyLabelsGetSwatchesAndTheThirtyFirstNone) {
  CRKResManager* manager = CRKResManager::Instance();
  XTPImageManager()->RemoveAll();
  std::vector<CRKResManager::SLabelSwatch> labels(31, {RGB(200, 40, 10), true});
  labels[1] = {RGB(0, 0, 0), false};
  ASSERT_TRUE(manager->RegisterLabelBitmaps(labels));
  for (UINT id = 45552; id <= 45582; ++id) {
    const std::vector<int> widths = id <= 45581 ? std::vector<int>{16, 32} : std::vector<int>{};
    EXPECT_EQ(XTPImageManager()->GetIconWidths(id), widths) << id;
  }
  const COLORREF red = RGB(200, 40, 10);
  const COLORREF light = CRKPaintManager::LightenColor(red, 32), dark = CRKPaintManager::DarkenColor(red, 32);
  const struct {
    UINT id;
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {45552, 0, 0, RGB(0, 0, 0)},       {45552, 15, 15, RGB(0, 0, 0)},
      {45552, 1, 1, light},              {45552, 1, 13, light},
      {45552, 14, 14, dark},             {45552, 14, 1, dark},
      {45552, 8, 8, red},   {45553, 1, 1, RGB(0xDC, 0xDC, 0xDC)},
      {45553, 14, 8, RGB(0xC8, 0xC8, 0xC8)}, {45553, 8, 8, RGB(0, 0, 0)},
  };
  for (const auto& p : pixels) {
    CXTPImageManagerIcon* icon = XTPImageManager()->GetImage(p.id, 16);
    ASSERT_NE(icon, nullptr);
    const uint32_t rgb = uint32_t(GetRValue(p.colour)) << 16 | uint32_t(GetGValue(p.colour)) << 8 | GetBValue(p.colour);
    EXPECT_EQ(CommandBarsDraw(icon, xtpImageNormal)[p.y * 16 + p.x], rgb) << p.id << " at " << p.x << "," << p.y;
  }
  // Fewer labels later: the swatches of those gone go with them.
  ASSERT_TRUE(manager->RegisterLabelBitmaps({{RGB(1, 2, 3), true}}));
  EXPECT_EQ(XTPImageManager()->GetIconWidths(45552), (std::vector<int>{16, 32}));
  EXPECT_TRUE(XTPImageManager()->GetIconWidths(45553).empty());
}

namespace {

// Qt's key code of Escape (Qt::Key_Escape).
constexpr int kBarsEscape = 0x01000000;

LONG CommandBarsCommand(const char16_t* id) {
  VXRMCommand command;
  return CRKResManager::Instance()->GetCommand(CString(id), command) ? command.ID() : -1;
}

}  // namespace

// The program's own resource file, with the strips the build drew, for a
// Swiss German user: the welcome menu, its hot keys through the frame's
// table 128, the command icons, the markup pictures, the tree strip in two
// sizes and the ID plate's context menu.
TEST(RKResManagerCommandBars, TheProgramsMenusIconsAndShortcutsComeFromItsResourceFile) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_resmanager_tests"));
  {
    CWinApp app;
    CommandBarsSite site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, u"Site", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    AfxSetMainWnd(&site);
    const std::optional<std::u16string> file =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(file);
    CRKResManager* manager = CRKResManager::Instance();
    manager->SetLanguage(u"de-CH");
    CString error;
    ASSERT_TRUE(manager->Load(file->c_str(), error, false)) << plat::ToUtf8(error.view());
    const LONG open = CommandBarsCommand(u"ID_DATABASE_OPEN");
    const LONG openReadOnly = CommandBarsCommand(u"ID_DATABASE_OPEN_RO");
    ASSERT_GT(open, 0);

    CXTPCommandBars bars;
    bars.SetSite(&site);
    CXTPMenuBar* menuBar = bars.SetMenu(u"Menu", 0);
    ASSERT_TRUE(manager->LoadMenuBar(40000, menuBar));
    ASSERT_EQ(menuBar->GetControls()->GetCount(), 3) << CommandBarsShape(menuBar->GetControls());
    const char* captions[] = {"&Datei", "&Extras", "&Hilfe"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CommandBarsUtf8(menuBar->GetControls()->GetAt(i)->GetCaption()), captions[i]);
    EXPECT_EQ(bars.FindControl(xtpControlError, 45233, FALSE, TRUE), nullptr);
    ASSERT_TRUE(manager->RegisterHideableCommands(&bars));
    CXTPControl* openControl = bars.FindControl(xtpControlError, UINT(open), FALSE, TRUE);
    ASSERT_NE(openControl, nullptr);
    EXPECT_TRUE(openControl->IsVisible());
    EXPECT_EQ(CommandBarsUtf8(openControl->GetTooltip()).rfind("Öffnet eine vorhandene Datenbank.", 0), 0u)
        << CommandBarsUtf8(openControl->GetTooltip());
    EXPECT_FALSE(bars.FindControl(xtpControlError, UINT(openReadOnly), FALSE, TRUE)->IsVisible());

    ASSERT_TRUE(manager->RegisterAccelerators(&bars, 128));
    EXPECT_TRUE(CommandBarsKey(bars, site, 'O', true));
    EXPECT_EQ(site.commands, std::vector<UINT>{UINT(open)});

    XTPImageManager()->RemoveAll();
    ASSERT_TRUE(manager->RegisterIcons(&bars, false, 24));
    EXPECT_EQ(XTPImageManager()->GetIconWidths(UINT(open)), (std::vector<int>{16, 24, 32}));
    EXPECT_TRUE(XTPImageManager()->GetIconWidths(45012).empty());
    // Every button of the panes' tool bars, and each picture a button
    // changes to, in the three sizes.
    const LONG paneBars[] = {40071, 40084, 40086, 40089,          // the trees
                             40142,                               // the filter pane
                             40113, 40117,                        // the file window, the metadata panel
                             40030, 40057, 40064,                 // favourites, chart, HTML pane
                             40050, 40051, 40052, 40081};         // the category panel and its builder
    std::vector<LONG> buttons{45924, 45672, 45685, 45686, 45687, 45696};
    for (LONG bar : paneBars) {
      std::vector<LONG> commands;
      ASSERT_TRUE(manager->GetCommandArrayFromMenu(bar, commands, false)) << bar;
      EXPECT_FALSE(commands.empty()) << bar;
      for (LONG command : commands)
        if (command != 0) buttons.push_back(command);  // 0: a separator
    }
    for (LONG button : buttons)
      EXPECT_EQ(XTPImageManager()->GetIconWidths(UINT(button)), (std::vector<int>{16, 24, 32}))
          << "command " << button << " " << plat::ToUtf8(manager->GetCommandResID(button).view());
    ASSERT_TRUE(manager->RegisterMarkupBitmaps());
    for (UINT id : {101u, 111u, 147u, 182u, 198u, 206u}) EXPECT_TRUE(XTPImageManager()->IsImage(id)) << id;
    VXPIP picture;
    EXPECT_TRUE(manager->GetStripImage(182, picture));
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(manager->TreeStrip(true)->ItemWidth(), 32);
    EXPECT_EQ(manager->TreeStrip(false)->ItemWidth(), 16);
    EXPECT_EQ(manager->TreeStrip(false)->Height(), 16);

    std::vector<plat::ui::MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting({kBarsEscape}, &shown);
    EXPECT_TRUE(manager->TrackPopupMenu(40175, 20, 20, &bars, 0));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(plat::ToUtf8(shown[0].text).rfind("&Einstellungen des Namensschilds...", 0), 0u)
        << plat::ToUtf8(shown[0].text);
    AfxSetMainWnd(nullptr);
    site.DestroyWindow();
  }
  plat::ui::StopGui();
}
