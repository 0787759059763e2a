// The favourites window on the offscreen platform over a real catalogue and
// the program's own resource file, with a set of one favourite of every
// kind (an application favourite on a shortcut the link writer wrote),
// one for another machine and one for another user: the items are the
// favourites shown here in the set's order, the others stay in the set and
// the keys pass them by; the icon cells of the kinds and of the built-in
// collections as one table (10050 its own cell, 11001 the plain one); a
// shortcut's icon file found again without " (x86)", else the program cell;
// the tool tips with Shift up and down, four category names then "..." for
// six categories and all of five, every name escaped so that a category
// called "Rock & Roll <2019>" shows as written; one column while all items
// fit with the compact layout off, the grid with one item more; the keys
// as one table of start items, keys and focused items; the wheel and the
// scroll bar by rows within the range; a click posting the
// kind's command when the button comes up (with Shift its other command),
// nothing for a placeholder or a release over another item; the hover and
// pressed looks in the item's own colour, a drop target's band and frame,
// the drop prompt of an empty set
// and nothing on an empty system set; the view state and the properties;
// AddFav storing the favourite at its place, the window showing it after
// the engine's event, and the undo taking it out again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystemLink.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKGroup5.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/panes/FavWndTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// A private message with no meaning to the window. Posted() uses it to mark the end of what was in
// the queue.
constexpr UINT kFavSentinel = WM_USER + 21;
constexpr COLORREF kFavOwnColour = RGB(40, 120, 200);
constexpr COLORREF kFavPaintSilverForTest = RGB(0xC0, 0xC0, 0xC0);

// GoogleTest prints std::string readably, so names and tips are compared in this form.
std::string FavUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The window with the commands that reach it recorded.
class FavProbe : public CRKFavWnd {
 public:
  using CRKFavWnd::CRKFavWnd;
  // The wParam of each WM_COMMAND in order of arrival; Posted() empties it before it waits.
  std::vector<WPARAM> commands;
  bool sentinel = false;

 protected:
  // Records and then passes the message on, so a command is noted and still handled by the real
  // window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(wParam);
    if (message == kFavSentinel) sentinel = true;
    return CRKFavWnd::WindowProc(message, wParam, lParam);
  }
};

using FavHost = favtest::Host;

CRKFavorite FavMake(const char16_t* name, CRKFavorite::EType type, std::vector<UINT> ids = {},
                    std::vector<CString> names = {}) {
  return favtest::Make(name, type, std::move(ids), std::move(names));
}

// A 32 x 32 icon file of one opaque colour, as Windows writes them.
std::string FavIconFile(COLORREF colour) {
  std::string bytes;
  // Writes the low bytes of a number with the least significant first, as the icon format wants
  // them: put(22, 4) gives 22, 0, 0, 0.
  const auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(0, 2), put(1, 2), put(1, 2);                                   // the directory
  put(32, 1), put(32, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2);  // its one entry
  // The size of the image and where it starts. The size is 40 bytes of header, 32 * 32 * 4 = 4096
  // of colour and 32 * 4 = 128 of mask, 4264 together. The start is 6 bytes of directory plus 16
  // of entry, which makes 22.
  put(40 + 32 * 32 * 4 + 32 * 4, 4), put(22, 4);
  // The height is given as 64 for a picture of 32 because an icon's header counts the colour rows
  // and the mask rows together. The fields on this line take 16 bytes and the six zeros after them
  // 24, which completes the 40 announced.
  put(40, 4), put(32, 4), put(64, 4), put(1, 2), put(32, 2);          // the bitmap header
  for (int i = 0; i < 6; ++i) put(0, 4);
  // Pixels are stored blue, green, red, alpha; with red and blue exchanged the red icon of the
  // test would come out blue. Alpha 255 makes each pixel opaque.
  for (int i = 0; i < 32 * 32; ++i) put(GetBValue(colour), 1), put(GetGValue(colour), 1), put(GetRValue(colour), 1), put(255, 1);
  // One bit a pixel: a row of 32 takes 4 bytes, and there are 32 rows.
  bytes.append(32 * 4, '\0');  // the mask: opaque everywhere
  return bytes;
}

// Holds what each test needs: the running program with its real resources and a catalogue with six
// categories. SetUp lends the catalogue to the program and TearDown takes it back; the tests add
// windows over sets of their own.
class FavWndTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Outside the fresh process nothing is built; program_ stays null, and TearDown goes by that.
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    // The path starts at the folder of the test program itself, so it does not depend on the
    // current directory. The strings and icons compared below come out of this file.
    const auto shipped =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    ASSERT_TRUE(shipped && CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false)) << FavUtf8(error);
    log_.Open(folder_.Win(u"engine-log.txt").c_str(), 10);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"favs", 3, 2);
    ASSERT_NE(engine_, nullptr);
    // The program gets a bare pointer and the fixture keeps the ownership, so the pointer has to
    // be taken back before the engine goes.
    program_->App().LendEngineForTesting(engine_.get());
    // Six names, because the tool tips change between five and six categories. The first holds an
    // ampersand and angle brackets for the escaping. Their order is that of categories_, on which
    // the expected tips rely.
    for (const char16_t* name : {u"Rock & Roll <2019>", u"Jazz", u"Blues", u"Soul", u"Funk", u"Folk"}) {
      CRKGroup5 group(0);
      group.Name() = name;
      // The group starts with id 0 and gets its real one while it is added, so Oid() is read after
      // this call and not before.
      ASSERT_EQ(engine_->AddGroup(&group, false), 10001u);
      categories_.push_back(group.Oid());
    }
    // The tests start with the compact layout on, that is with the grid; those that want the
    // single column turn it off themselves.
    SetCompact(true);
  }
  void TearDown() override {
    // Null when SetUp returned early, and then there is nothing to undo.
    if (!program_) return;
    // First the program loses the engine, then the engine is closed, and the log it writes to is
    // closed last.
    program_->App().LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    log_.Close();
  }

  // Changes the setting only; a window that is already open is laid out anew by the RecalcLayout
  // that the tests call after it.
  void SetCompact(bool on) { program_->Setting(CAppSettings::ePrefFavoritesCompact)->SetBool(on); }

  // A shortcut to a picture file of the test, written by the link writer.
  CString WriteShortcut() {
    folder_.Write("viewer.jpg", "not really a picture");
    VXFileSystemLink link;
    VXFileSystemLink::SData data;
    data.m_strPath = CString(folder_.Win(u"viewer.jpg").c_str());
    const CString path(folder_.Win(u"Viewer.lnk").c_str());
    // Save runs only when Create succeeded, so a single expectation covers both steps.
    EXPECT_TRUE(link.Create(data) && link.Save(path));
    return path;
  }

  // One favourite of every kind, in the set's order, with the two that
  // belong elsewhere among them.
  CRKFavoriteSet* EveryKindSet() {
    // Made with new and handed to a window by the tests, which do not delete it themselves.
    auto* set = new CRKFavoriteSet;
    set->Name() = u"Every kind";
    // The first five of the six categories, for the case where the tip still names each of them.
    const std::vector<UINT> five(categories_.begin(), categories_.begin() + 5);
    CRKFavorite described = FavMake(u"Holidays", CRKFavorite::eTypeFolder, {2});
    // Quotes, a line break, an ampersand and angle brackets in one text, so a single tip shows
    // each replacement.
    described.Data().Description = u"Copies to \"Holidays\"\r\n& keeps <them>";
    CRKFavorite otherMachine = FavMake(u"Elsewhere", CRKFavorite::eTypeScript, {}, {u"S2"});
    // A prefix in front of the real name gives a name that differs from this machine's wherever
    // the test runs; a fixed name might happen to match. The user below is made the same way.
    otherMachine.Data().Extra2 = u"another-machine-" + VXSettingsStore::GetMachineName();
    CRKFavorite otherUser = FavMake(u"Someone", CRKFavorite::eTypeScript, {}, {u"S3"});
    otherUser.Data().Extra1 = u"another-user-" + VXSettingsStore::GetWindowsUserName();
    // Bound to both this user and this machine, so it has to be shown: a binding hides a favourite
    // when it does not match, not merely because it is there.
    CRKFavorite here = FavMake(u"Here", CRKFavorite::eTypeScript, {}, {u"S4"});
    here.Data().Extra1 = VXSettingsStore::GetWindowsUserName();
    here.Data().Extra2 = VXSettingsStore::GetMachineName();
    // Sixteen favourites, of which fourteen are shown. The two that belong elsewhere stand in the
    // middle, at indexes 5 and 9, so an item's index and the index of its favourite in the set
    // part ways from there on.
    set->Favorites() = {
        FavMake(u"Slot", CRKFavWnd::kTypePlaceholder),
        FavMake(u"Rock", CRKFavorite::eTypeGroup, {categories_[0]}),
        FavMake(u"Six", CRKFavorite::eTypeGroup, categories_),
        FavMake(u"Five", CRKFavorite::eTypeGroup, five),
        described,
        otherMachine,
        FavMake(u"Script", CRKFavorite::eTypeScript, {}, {u"S1"}),
        FavMake(u"Album", CRKFavorite::eTypeCollection, {10050}),
        FavMake(u"Own", CRKFavorite::eTypeCollection, {11001}),
        otherUser,
        FavMake(u"Viewer", CRKFavorite::eTypeApplication, {}, {WriteShortcut()}),
        FavMake(u"Stamp", CRKFavorite::eTypeMDTemplate, {}, {u"T1"}),
        FavMake(u"Rename", CRKFavorite::eTypeRenamerPreset, {}, {u"R1"}),
        FavMake(u"Export", CRKFavorite::eTypeImportExport, {}, {u"M1", u"P1"}),
        FavMake(u"Print", CRKFavorite::eTypePrintTemplate, {}, {u"Contact sheet"}),
        here,
    };
    return set;
  }

  // Gives null when the window cannot be created, which the tests assert against before they use
  // it. The host may be left out; most tests do without one.
  std::unique_ptr<FavProbe> MakeWindow(CRKFavoriteSet* set, CSize size, CRKFavWndHost* host = nullptr) {
    auto wnd = std::make_unique<FavProbe>(set, host);
    if (!wnd->Create(&program_->HostWindow(), CRect(CPoint(0, 0), size), 7)) return nullptr;
    return wnd;
  }
  static std::vector<std::string> Names(const CRKFavWnd& wnd) {
    std::vector<std::string> names;
    for (const auto& item : wnd.GetItems()) names.push_back(FavUtf8(item->m_favorite.Data().Name));
    return names;
  }
  // Finds the first item of that name. The pointer belongs to the window, so it is looked up again
  // after a reload and not kept across one.
  static CRKFavWnd::SItem* Item(const CRKFavWnd& wnd, const char16_t* name) {
    for (const auto& item : wnd.GetItems())
      if (item->m_favorite.Data().Name == name) return item.get();
    return nullptr;
  }
  static std::string Focused(const CRKFavWnd& wnd) {
    const CRKFavWnd::SItem* item = wnd.GetFocusItem();
    return item ? FavUtf8(item->m_favorite.Data().Name) : "<none>";
  }
  // Replaces the keyboard state of this thread as a whole: 0x80 marks a key as down, and all the
  // others come up. It lasts until the next call, so tests that press Shift let go of it again.
  static void SetShift(bool down) {
    BYTE keys[256] = {};
    if (down) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    ::SetKeyboardState(keys);
  }
  // The commands posted to the window, once everything posted before now arrived.
  static std::vector<WPARAM> Posted(FavProbe& wnd) {
    // Commands recorded earlier are dropped, then the sentinel is posted and messages are pumped
    // until it arrives. Posted messages come in order, so whatever was in the queue before it has
    // been recorded by then. This is what lets a test show that nothing was posted without waiting
    // for a time limit.
    wnd.commands.clear();
    wnd.sentinel = false;
    ::PostMessageW(wnd.GetSafeHwnd(), kFavSentinel, 0, 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wnd.sentinel; }));
    return wnd.commands;
  }
  static void Mouse(CWnd& wnd, UINT message, CPoint at) {
    // The button flag goes along with the press alone; a move or a release carries none, as with a
    // real mouse after the button is up. The point is in client coordinates.
    wnd.SendMessage(message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
  }
  // The layout rectangles ignore scrolling, while a mouse point does not. With the first visible
  // row at 3 and cells 20 high, an item is shifted up by 60 to where it really is on screen.
  static CPoint Centre(const CRKFavWnd::SItem& item, const CRKFavWnd& wnd) {
    CRect rc = item.m_rcLayout;
    rc.OffsetRect(0, -wnd.GetFirstVisibleRow() * wnd.GetCellHeight());
    return rc.CenterPoint();
  }

  // The order matters at the end, since members are destroyed from last to first: the engine goes
  // before the file system and the log it was opened with, and the folder goes last.
  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<UINT> categories_;
};

}  // namespace

TEST_F(FavWndTest, TheItemsAreTheFavouritesOfThisMachineAndUserWithTheirKindsIcons) {
  if (!testsupport::InFreshProcess()) return;
  // Large enough for all items, so positions need no scrolling.
  std::unique_ptr<FavProbe> wnd = MakeWindow(EveryKindSet(), {600, 600});
  ASSERT_NE(wnd, nullptr);
  CString title;
  wnd->GetWindowText(title);
  EXPECT_EQ(FavUtf8(title), "Every kind") << "the window's text is the set's name";
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"Slot", "Rock", "Six", "Five", "Holidays", "Script", "Album", "Own",
                                                   "Viewer", "Stamp", "Rename", "Export", "Print", "Here"}));
  // Hiding must not remove: the window's set is also what gets stored, and a favourite dropped
  // here would be lost for the other machine or user.
  EXPECT_EQ(wnd->GetSet()->Favorites().size(), 16u) << "the favourites of elsewhere stay in the set";
  EXPECT_EQ(Focused(*wnd), "Slot") << "a reload focuses the first item";

  // The collection rows sit at the edges of the id ranges. 10001 and 10050 share a cell while
  // 10100 is plain again; 11002 and 19998 share another, with 11001 before and 19999 after them
  // plain. A comparison that is off by one shows up in one of these rows. An unknown kind gets
  // cell 0 and no read past the table.
  const struct {
    const char* name;
    CRKFavorite favorite;
    int cell;
  } cells[] = {
      {"a placeholder", FavMake(u"", CRKFavWnd::kTypePlaceholder), 0},
      {"one category", FavMake(u"", CRKFavorite::eTypeGroup, {7}), 1},
      {"two categories", FavMake(u"", CRKFavorite::eTypeGroup, {7, 8}), 2},
      {"a folder", FavMake(u"", CRKFavorite::eTypeFolder, {2}), 3},
      {"a script", FavMake(u"", CRKFavorite::eTypeScript), 5},
      {"a user collection", FavMake(u"", CRKFavorite::eTypeCollection, {11001}), 4},
      {"collection 10050", FavMake(u"", CRKFavorite::eTypeCollection, {10050}), 41},
      {"collection 10001", FavMake(u"", CRKFavorite::eTypeCollection, {10001}), 41},
      {"collection 10100", FavMake(u"", CRKFavorite::eTypeCollection, {10100}), 4},
      {"collection 11002", FavMake(u"", CRKFavorite::eTypeCollection, {11002}), 46},
      {"collection 19998", FavMake(u"", CRKFavorite::eTypeCollection, {19998}), 46},
      {"collection 19999", FavMake(u"", CRKFavorite::eTypeCollection, {19999}), 4},
      {"the first flag collection", FavMake(u"", CRKFavorite::eTypeCollection, {11}), 27},
      {"the second flag collection", FavMake(u"", CRKFavorite::eTypeCollection, {12}), 22},
      {"collection 13", FavMake(u"", CRKFavorite::eTypeCollection, {13}), 26},
      {"the colour dots", FavMake(u"", CRKFavorite::eTypeCollection, {33}), 14},
      {"collection 34", FavMake(u"", CRKFavorite::eTypeCollection, {34}), 16},
      {"a pin", FavMake(u"", CRKFavorite::eTypeCollection, {52}), 29},
      {"collection 54", FavMake(u"", CRKFavorite::eTypeCollection, {54}), 32},
      {"a metadata template", FavMake(u"", CRKFavorite::eTypeMDTemplate), 7},
      {"a renamer preset", FavMake(u"", CRKFavorite::eTypeRenamerPreset), 9},
      {"a print template", FavMake(u"", CRKFavorite::eTypePrintTemplate), 10},
      {"an application (its own icon)", FavMake(u"", CRKFavorite::eTypeApplication), 0},
      {"a kind outside the table", FavMake(u"", static_cast<CRKFavorite::EType>(999)), 0},
  };
  for (const auto& c : cells) EXPECT_EQ(CRKFavWnd::IconCell(c.favorite), c.cell) << c.name;

  for (const auto& item : wnd->GetItems()) {
    const bool placeholder = item->m_favorite.Data().Type == CRKFavWnd::kTypePlaceholder;
    // True for both directions: each kind but the placeholder has a picture, and the placeholder
    // has none.
    EXPECT_EQ(item->m_pImage != nullptr, !placeholder) << FavUtf8(item->m_favorite.Data().Name) << " has an icon";
    // Import and export favourites are checked for having an icon, but not for its size or shadow.
    if (!item->m_pImage || item->m_favorite.Data().Type == CRKFavorite::eTypeImportExport) continue;
    // 75 % of 32 is 24, and the shadow adds 2 pixels on either side, which makes the 28 below.
    EXPECT_EQ(item->m_pImage->Width(), 24) << "icons are made at 75 %";
    ASSERT_NE(item->m_pShadow, nullptr);
    EXPECT_EQ(item->m_pShadow->Width(), 28) << "the shadow reaches 2 pixels past the icon";
  }
  CRKFavorite own = FavMake(u"", CRKFavorite::eTypeScript);
  // The icon number counts only together with this flag; the item is built on its own, outside the
  // window's list.
  own.Data().Flags = CRKFavorite::eFlagIcon;
  own.Data().Icon = 3;
  const CRKFavWnd::SItem withOwnIcon(wnd.get(), own);
  EXPECT_NE(withOwnIcon.m_pImage, nullptr) << "an own icon of the symbol strip";
  // The window is destroyed while its object is still complete, so its last messages still reach
  // FavProbe. The other tests end the same way.
  wnd->DestroyWindow();
}

TEST_F(FavWndTest, AnApplicationShowsItsShortcutsIconFoundAgainWithoutX86) {
  if (!testsupport::InFreshProcess()) return;
  // Just "Tools" is created. "Tools (x86)" exists nowhere, so the second case can succeed only by
  // looking for the icon under the shortened path.
  std::filesystem::create_directories(folder_.Posix("Tools"));
  folder_.Write("Tools/viewer.ico", FavIconFile(RGB(255, 0, 0)));
  // Writes a shortcut whose icon location is the given file. The cases use the same name, so each
  // one overwrites the shortcut before it and the item has to read the file again.
  const auto shortcut = [&](const char16_t* name, const char16_t* icon) {
    VXFileSystemLink link;
    VXFileSystemLink::SData data;
    data.m_strPath = CString(folder_.Win(u"viewer.jpg").c_str());
    data.m_strIconLocation = CString(folder_.Win(icon).c_str());
    const CString path(folder_.Win(name).c_str());
    EXPECT_TRUE(link.Create(data) && link.Save(path));
    return FavMake(name, CRKFavorite::eTypeApplication, {}, {path});
  };
  folder_.Write("viewer.jpg", "not really a picture");
  const struct {
    const char* name;
    const char16_t* icon;
    bool red;
  } cases[] = {
      {"the icon file itself", u"Tools\\viewer.ico", true},
      {"found again without \" (x86)\"", u"Tools (x86)\\viewer.ico", true},
      {"no icon: the program cell", u"Nowhere\\viewer.ico", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without a window, which shows that loading the icon needs none.
    const CRKFavWnd::SItem item(nullptr, shortcut(u"App.lnk", c.icon));
    ASSERT_NE(item.m_pImage, nullptr);
    EXPECT_EQ(item.m_pImage->Width(), 24);
    COLORREF centre{};
    ASSERT_TRUE(item.m_pImage->GetPixelColor(CPoint(12, 12), centre));
    // The middle of a 24 pixel icon, compared with red within 24 a channel because scaling may
    // alter the colour slightly. The result is held against the flag, so the program cell fails if
    // it is red, just as the found icon fails if it is not.
    EXPECT_EQ(smallcontrolstest::Near(centre, RGB(255, 0, 0), 24), c.red) << std::hex << centre;
  }
}

TEST_F(FavWndTest, ToolTipsNameTheKindAndTheTargetsEscaped) {
  if (!testsupport::InFreshProcess()) return;
  std::unique_ptr<FavProbe> wnd = MakeWindow(EveryKindSet(), {600, 600});
  ASSERT_NE(wnd, nullptr);
  // The start that the tips of all kinds but the placeholder have in common; the placeholder shows
  // its bare name.
  const std::string open = "<TextBlock TextWrapping='Wrap' Width='450px'><Bold>";
  // Six has six categories and gives four names and "...", while Five gives five names: the dots
  // would take the line that the fifth name can have. In the Holidays tip the description stands
  // in place of the name, its line break turned into a LineBreak.
  const struct {
    const char16_t* item;
    bool shift;
    std::string tip;
  } cases[] = {
      {u"Slot", false, "<TextBlock>Slot</TextBlock>"},
      {u"Rock", false,
       open + "Assign to category:</Bold><LineBreak/>Rock<LineBreak/><LineBreak/><Italic>Rock &amp; Roll "
              "&lt;2019&gt;</Italic></TextBlock>"},
      {u"Rock", true,
       open + "Remove from category:</Bold><LineBreak/>Rock<LineBreak/><LineBreak/><Italic>Rock &amp; Roll "
              "&lt;2019&gt;</Italic></TextBlock>"},
      {u"Six", false,
       open + "Assign to categories:</Bold><LineBreak/>Six<LineBreak/><LineBreak/><Italic>Rock &amp; Roll "
              "&lt;2019&gt;<LineBreak/>Jazz<LineBreak/>Blues<LineBreak/>Soul<LineBreak/>...</Italic></TextBlock>"},
      {u"Five", false,
       open + "Assign to categories:</Bold><LineBreak/>Five<LineBreak/><LineBreak/><Italic>Rock &amp; Roll "
              "&lt;2019&gt;<LineBreak/>Jazz<LineBreak/>Blues<LineBreak/>Soul<LineBreak/>Funk</Italic></TextBlock>"},
      {u"Holidays", false,
       open + "Copy to folder:</Bold><LineBreak/>Copies to &quot;Holidays&quot;<LineBreak/>&amp; keeps "
              "&lt;them&gt;<LineBreak/><LineBreak/>C:\\Fixture\\F2\\</TextBlock>"},
      {u"Holidays", true,
       open + "Move to folder:</Bold><LineBreak/>Copies to &quot;Holidays&quot;<LineBreak/>&amp; keeps "
              "&lt;them&gt;<LineBreak/><LineBreak/>C:\\Fixture\\F2\\</TextBlock>"},
      {u"Script", true, open + "Run script:</Bold><LineBreak/>Script</TextBlock>"},
      {u"Album", false, open + "Add to collection:</Bold><LineBreak/>Album</TextBlock>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FavUtf8(c.item) + (c.shift ? " with Shift" : ""));
    CRKFavWnd::SItem* item = Item(*wnd, c.item);
    ASSERT_NE(item, nullptr);
    // Set before the hit test because the tip is built there, and Shift decides between copy and
    // move or add and remove.
    SetShift(c.shift);
    TOOLINFO info{};
    info.cbSize = sizeof info;
    ASSERT_GE(wnd->OnToolHitTest(Centre(*item, *wnd), &info), 0);
    ASSERT_NE(info.lpszText, nullptr);
    // The text comes from malloc and belongs to the caller, as the tool tip control expects. It is
    // copied before it is freed on the next line.
    const CString tip(info.lpszText);
    ::free(info.lpszText);
    EXPECT_EQ(FavUtf8(tip), c.tip);
    CClientDC dc(wnd.get());
    CString error;
    // The tip is drawn as well as compared: a name that was not escaped would break the markup,
    // and the renderer would report it here.
    EXPECT_TRUE(CMarkupHelper().Render(&dc, CRect(0, 0, 450, 300), tip, &error)) << FavUtf8(error);
  }
  // The Shift state outlives the loop, so it is cleared before the tips that do not depend on it.
  SetShift(false);
  TOOLINFO none{};
  none.cbSize = sizeof none;
  EXPECT_EQ(wnd->OnToolHitTest(CPoint(590, 590), &none), -1) << "no tip over empty space";

  CRKFavorite keyed = FavMake(u"Keyed", CRKFavorite::eTypeScript, {}, {u"S9"});
  // The keys are shown only with this flag. Modifier 0x2 is Ctrl; the second key has no modifier
  // of its own, so the tip reads "Ctrl + K / P".
  keyed.Data().Flags = CRKFavWnd::kFlagHotKey;
  keyed.Data().HotKey1 = 'K';
  keyed.Data().HotKeyModifiers1 = 0x2;
  keyed.Data().HotKey2 = 'P';
  const CRKFavWnd::SItem keyedItem(wnd.get(), keyed);
  EXPECT_EQ(FavUtf8(wnd->BuildToolTip(keyedItem, false)),
            open + "Run script:</Bold><LineBreak/>Keyed<LineBreak/><LineBreak/>Keys: Ctrl + K / P</TextBlock>");
  wnd->DestroyWindow();

  auto* lru = new CRKFavoriteSet;
  // With both flags this is the system's list of recent folders. Its keys belong to the commands
  // and not to a favourite, and the tip shows them in italics between the name and the path.
  lru->Flags() = CRKFavoriteSet::eFlagSystem | CRKFavoriteSet::eFlagFolderLRU;
  lru->Favorites() = {FavMake(u"Last", CRKFavorite::eTypeFolder, {1})};
  std::unique_ptr<FavProbe> recent = MakeWindow(lru, {300, 300});
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(FavUtf8(recent->BuildToolTip(*recent->GetItems().front(), false)),
            open + "Copy to folder:</Bold><LineBreak/>Last<LineBreak/><Italic>Keys: Ctrl+Alt+F / Ctrl+Shift+Alt+F"
                   "</Italic><LineBreak/><LineBreak/>C:\\Fixture\\</TextBlock>")
      << "the recently used folders name their commands' keys";
  recent->DestroyWindow();
}

TEST_F(FavWndTest, OneColumnWhileAllFitWithoutCompactLayoutElseTheGrid) {
  if (!testsupport::InFreshProcess()) return;
  auto* set = new CRKFavoriteSet;
  for (const char16_t* name : {u"A", u"B", u"C", u"D"}) set->Favorites().push_back(FavMake(name, CRKFavorite::eTypeScript));
  std::unique_ptr<FavProbe> wnd = MakeWindow(set, {400, 400});
  ASSERT_NE(wnd, nullptr);
  const int cellWidth = wnd->GetCellWidth(), cellHeight = wnd->GetCellHeight();
  ASSERT_GT(cellHeight, 16);
  // Makes sure that the grid has at least three columns here, so a grid and a single column cannot
  // be mistaken for each other.
  ASSERT_LT(3 * cellWidth, 400) << "three cells fit side by side";
  // The expected rows are four items divided by the columns and rounded up: with three columns (4
  // + 3 - 1) / 3 = 2, with four columns (4 + 4 - 1) / 4 = 1. The numbers follow the real cell
  // width, which depends on the font.
  const struct {
    const char* name;
    bool compact;
    int rowsOfRoom;
    int columns, rows;
  } cases[] = {
      {"all four fit below each other", false, 4, 1, 4},
      {"one item more than fits", false, 3, 400 / cellWidth, (4 + 400 / cellWidth - 1) / (400 / cellWidth)},
      {"the compact layout keeps the grid", true, 4, 400 / cellWidth, (4 + 400 / cellWidth - 1) / (400 / cellWidth)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCompact(c.compact);
    // Half a cell more than the rows asked for, which must not count as a row. With room for three
    // and a half, four items do not fit and the grid is used.
    wnd->MoveWindow(0, 0, 400, c.rowsOfRoom * cellHeight + cellHeight / 2, FALSE);
    // Called after the setting and the size have both changed, so one layout takes in the two
    // together.
    wnd->RecalcLayout();
    EXPECT_EQ(wnd->GetColumns(), c.columns);
    EXPECT_EQ(wnd->GetRows(), c.rows);
    // A cell never becomes narrower than its natural width; beyond that the columns share the 400
    // pixels.
    EXPECT_EQ(wnd->GetCellWidthUsed(), std::max(cellWidth, 400 / c.columns)) << "the cells fill the width";
    const CRKFavWnd::SItem& last = *wnd->GetItems().back();
    // The last item has index 3, so its row is 3 in one column, 1 in three columns and 0 in four.
    // The hit test at its centre has to agree with that layout.
    EXPECT_EQ(last.m_nRow, 3 / c.columns);
    EXPECT_EQ(wnd->HitTest(Centre(last, *wnd)), &last);
  }
  wnd->DestroyWindow();
}

TEST_F(FavWndTest, TheKeysMoveTheFocusThroughTheShownItems) {
  if (!testsupport::InFreshProcess()) return;
  auto* set = new CRKFavoriteSet;
  for (const char16_t* name : {u"I0", u"I1", u"I2", u"I3", u"I4", u"I5", u"I6"})
    set->Favorites().push_back(FavMake(name, CRKFavorite::eTypeScript));
  CRKFavorite elsewhere = FavMake(u"Elsewhere", CRKFavorite::eTypeScript);
  elsewhere.Data().Extra2 = u"another-machine-" + VXSettingsStore::GetMachineName();
  // Put between I1 and I2, so that a key that counted hidden favourites would stop at it on the
  // way from I1 to the right.
  set->Favorites().insert(set->Favorites().begin() + 2, elsewhere);
  std::unique_ptr<FavProbe> wnd = MakeWindow(set, {100, 100});
  ASSERT_NE(wnd, nullptr);
  const int cell = wnd->GetCellWidth();
  // Three columns and two rows of room for seven items: I0 to I2, I3 to I5 and I6 alone in the
  // third row. The first visible row can therefore be 0 or 1.
  wnd->MoveWindow(0, 0, 3 * cell + 2, 2 * wnd->GetCellHeight(), FALSE);
  wnd->RecalcLayout();
  ASSERT_EQ(wnd->GetColumns(), 3);
  ASSERT_EQ(wnd->GetRows(), 3);
  // Down from I5 finds no item below it and takes the last one, I6; up from I6 leads to I3 in the
  // first column. At the edges the focus stays. With nothing focused, Down counts from the first
  // item and reaches I3, while Right does nothing. The view scrolls just as far as the focused
  // item needs: I2 to I5 keeps row 0, I5 to I6 brings row 1.
  const struct {
    const char* start;  // null: nothing focused
    UINT key;
    const char* focused;
    int firstRow;
  } steps[] = {
      {"I0", VK_RIGHT, "I1", 0},   {"I1", VK_RIGHT, "I2", 0}, {"I2", VK_DOWN, "I5", 0},
      {"I5", VK_DOWN, "I6", 1},    {"I6", VK_DOWN, "I6", 1},  {"I6", VK_RIGHT, "I6", 1},
      {"I6", VK_UP, "I3", 1},      {"I3", VK_UP, "I0", 0},    {"I0", VK_UP, "I0", 0},
      {"I0", VK_LEFT, "I0", 0},    {"I4", VK_LEFT, "I3", 1},  {"I1", VK_END, "I6", 1},
      {"I6", VK_HOME, "I0", 0},    {nullptr, VK_HOME, "I0", 0}, {nullptr, VK_DOWN, "I3", 0},
      {nullptr, VK_END, "I6", 1},  {nullptr, VK_RIGHT, "<none>", 0}, {"I2", VK_F5, "I2", 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.start ? s.start : "nothing") + " key " + std::to_string(s.key));
    CRKFavWnd::SItem* start = nullptr;
    if (s.start) start = Item(*wnd, plat::FromUtf8(s.start).c_str());
    // The focus is set without scrolling, and the scroll bar is then put in a known place: at the
    // top, or one line down when the start item is below the first row. Without this a step would
    // depend on where the one before it ended.
    wnd->SetFocusItem(start, false);
    wnd->SendMessage(WM_VSCROLL, SB_TOP, 0);
    if (start && start->m_nRow > 0) wnd->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    wnd->SendMessage(WM_KEYDOWN, s.key, 1);
    EXPECT_EQ(Focused(*wnd), s.focused);
    EXPECT_EQ(wnd->GetFirstVisibleRow(), s.firstRow);
  }
  // A window that does not ask for the arrow keys loses them to the dialog handling of its parent.
  // The mask leaves the other bits free.
  EXPECT_EQ(wnd->SendMessage(WM_GETDLGCODE) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  wnd->DestroyWindow();
}

TEST_F(FavWndTest, TheWheelAndTheScrollBarMoveByRowsWithinTheRange) {
  if (!testsupport::InFreshProcess()) return;
  auto* set = new CRKFavoriteSet;
  for (int i = 0; i < 6; ++i)
    set->Favorites().push_back(FavMake(plat::FromUtf8("W" + std::to_string(i)).c_str(), CRKFavorite::eTypeScript));
  std::unique_ptr<FavProbe> wnd = MakeWindow(set, {100, 100});
  ASSERT_NE(wnd, nullptr);
  // One cell wide and two rows high: six items give six rows, and the last possible first row is 6
  // - 2 = 4.
  wnd->MoveWindow(0, 0, wnd->GetCellWidth(), 2 * wnd->GetCellHeight(), FALSE);
  wnd->RecalcLayout();
  ASSERT_EQ(wnd->GetRows(), 6);
  // Positive notches mean down, which Windows reports as a negative delta. The cast to WORD keeps
  // its sign bits: three notches are -360, sent as 0xFE98, and the window reads it back as a
  // signed number.
  const auto wheel = [&](int notches) {
    wnd->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-notches * WHEEL_DELTA)), MAKELPARAM(5, 5));
  };
  // The steps build on each other, so their order matters: 0, 1, 4, 4, 3, 1, 0, 0, 2. A page is
  // the two visible rows, hence 3 to 1, and the next page up stops at 0 and not at -1.
  const struct {
    const char* name;
    std::function<void()> step;
    int firstRow;
  } steps[] = {
      {"a notch down", [&] { wheel(1); }, 1},
      {"three notches down", [&] { wheel(3); }, 4},
      {"a notch past the end stays", [&] { wheel(1); }, 4},
      {"a line up", [&] { wnd->SendMessage(WM_VSCROLL, SB_LINEUP, 0); }, 3},
      {"a page up", [&] { wnd->SendMessage(WM_VSCROLL, SB_PAGEUP, 0); }, 1},
      {"a page up past the top stops there", [&] { wnd->SendMessage(WM_VSCROLL, SB_PAGEUP, 0); }, 0},
      {"a notch up at the top stays", [&] { wheel(-1); }, 0},
      {"the thumb", [&] { wnd->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2), 0); }, 2},
  };
  for (const auto& s : steps) {
    s.step();
    EXPECT_EQ(wnd->GetFirstVisibleRow(), s.firstRow) << s.name;
    // The scroll bar keeps a position of its own, which has to follow the window's.
    EXPECT_EQ(::GetScrollPos(wnd->GetSafeHwnd(), SB_VERT), s.firstRow) << s.name;
  }
  const CRKFavWnd::SItem& third = *wnd->GetItems()[2];
  // The thumb left row 2 at the top, so the point near the upper edge belongs to W2.
  EXPECT_EQ(wnd->HitTest(CPoint(5, 5)), &third) << "the hit test follows the scrolling";
  wnd->DestroyWindow();
}

TEST_F(FavWndTest, AClickPostsTheKindsCommandWhenTheButtonComesUp) {
  if (!testsupport::InFreshProcess()) return;
  std::unique_ptr<FavProbe> wnd = MakeWindow(EveryKindSet(), {600, 600});
  ASSERT_NE(wnd, nullptr);
  // The commands are written as numbers and not by their constants, so a renumbered command fails
  // here. The Shift column tells the paired commands apart; for a kind with a single command Shift
  // makes no difference.
  const struct {
    const char* name;
    const char16_t* down;
    const char16_t* up;
    bool shift;
    std::vector<WPARAM> posted;
  } cases[] = {
      {"a folder copies", u"Holidays", u"Holidays", false, {45156}},
      {"with Shift it moves", u"Holidays", u"Holidays", true, {45157}},
      {"categories assign", u"Six", u"Six", false, {45159}},
      {"with Shift they unassign", u"Rock", u"Rock", true, {45160}},
      {"a collection adds", u"Album", u"Album", false, {45162}},
      {"with Shift it removes", u"Own", u"Own", true, {45163}},
      {"a script runs with Shift as without", u"Script", u"Script", true, {45164}},
      {"a program opens", u"Viewer", u"Viewer", false, {45171}},
      {"a print template prints", u"Print", u"Print", false, {45173}},
      {"a placeholder posts nothing", u"Slot", u"Slot", false, {}},
      {"a press released over another item posts nothing", u"Album", u"Holidays", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetShift(c.shift);
    const CRKFavWnd::SItem* down = Item(*wnd, c.down);
    ASSERT_NE(down, nullptr);
    Mouse(*wnd, WM_LBUTTONDOWN, Centre(*down, *wnd));
    // The focus moves on the press, before it is known whether a click comes of it. The command
    // goes to the focused favourite, so it has to be in place by the time the button is up.
    EXPECT_EQ(wnd->GetFocusItem(), down) << "the press focuses the item";
    EXPECT_EQ(::GetFocus(), wnd->GetSafeHwnd());
    // Posted() pumps the queue, so a command posted too early would be caught here and could not
    // be mistaken for that of the release.
    EXPECT_TRUE(Posted(*wnd).empty()) << "nothing while the button is down";
    Mouse(*wnd, WM_LBUTTONUP, Centre(*Item(*wnd, c.up), *wnd));
    EXPECT_EQ(Posted(*wnd), c.posted);
  }
  SetShift(false);
  // The items do not reach this corner of the window. With no focus left, the menu there is the
  // general one, while over an item it is the menu of its kind.
  Mouse(*wnd, WM_RBUTTONDOWN, CPoint(590, 590));
  EXPECT_EQ(wnd->GetFocusItem(), nullptr) << "a right click on empty space clears the focus";
  EXPECT_EQ(wnd->ContextMenuAt(CPoint(590, 590)), CRKFavWnd::kMenuGeneric);
  EXPECT_EQ(wnd->ContextMenuAt(Centre(*Item(*wnd, u"Holidays"), *wnd)), 40032);
  EXPECT_EQ(wnd->ContextMenuAt(Centre(*Item(*wnd, u"Slot"), *wnd)), 40047);
  wnd->DestroyWindow();
}

TEST_F(FavWndTest, TheItemsPaintByStateInTheirOwnColourAndAnEmptySetPromptsUnlessItIsTheSystems) {
  if (!testsupport::InFreshProcess()) return;
  auto* set = new CRKFavoriteSet;
  CRKFavorite coloured = FavMake(u"C", CRKFavWnd::kTypePlaceholder);
  // The fill flag and the colour flag are set together, so the states below are drawn from this
  // colour and can be calculated.
  coloured.Data().Flags = CRKFavorite::eFlagFill | CRKFavorite::eFlagBackColor;
  coloured.Data().BackColor = static_cast<DWORD>(kFavOwnColour);
  set->Favorites() = {coloured, FavMake(u"", CRKFavWnd::kTypePlaceholder)};
  std::unique_ptr<FavProbe> wnd = MakeWindow(set, {300, 200});
  ASSERT_NE(wnd, nullptr);
  // In one column the cells span the whole width, which leaves the right end of a cell free of the
  // short name.
  SetCompact(false);
  wnd->RecalcLayout();
  const CRKFavWnd::SItem& item = *wnd->GetItems().front();
  const CRect cell = item.m_rcLayout;
  const COLORREF c = kFavOwnColour;
  // Samples a column of pixels just inside the right edge of the cell: dy 0 is the frame, and
  // small or large values are the top and the bottom of the gradient.
  const auto at = [&](const smallcontrolstest::Picture& p, int dy) { return p.At(cell.right - 4, cell.top + dy); };
  // The colour expected dy pixels down a gradient. In a cell 30 high, dy 3 gives the upper colour
  // a weight of 1 - 3 / 30 = 0.9 and the lower one the rest.
  const auto blend = [&](COLORREF from, COLORREF to, int dy) {
    return CRKPaintManager::BlendColors(from, to, 1.0 - double(dy) / double(cell.Height()));
  };

  Mouse(*wnd, WM_MOUSEMOVE, cell.CenterPoint());
  const smallcontrolstest::Picture hover = smallcontrolstest::Grab(*wnd, folder_, "hover.png");
  // The frame is one flat colour and is compared exactly; the gradient below it gets a tolerance
  // of 8, because its steps are rounded.
  EXPECT_EQ(at(hover, 0), CRKPaintManager::LightenColor(c, 80)) << "the hover frame";
  EXPECT_TRUE(smallcontrolstest::Near(at(hover, 3), blend(CRKPaintManager::LightenColor(c, 64),
                                                          CRKPaintManager::DarkenColor(c, 16), 3), 8))
      << std::hex << at(hover, 3);
  // Checks the direction by itself, on the blue channel: two gradients turned upside down differ
  // here even where the tolerance would let a single point pass.
  EXPECT_GT(GetBValue(at(hover, 3)), GetBValue(at(hover, cell.Height() - 3))) << "light at the top";

  // A press turns the gradient round, dark at the top, and uses a darker frame.
  Mouse(*wnd, WM_LBUTTONDOWN, cell.CenterPoint());
  const smallcontrolstest::Picture pressed = smallcontrolstest::Grab(*wnd, folder_, "pressed.png");
  EXPECT_EQ(at(pressed, 0), CRKPaintManager::DarkenColor(c, 50)) << "the pressed frame";
  EXPECT_TRUE(smallcontrolstest::Near(at(pressed, 3), blend(CRKPaintManager::DarkenColor(c, 32),
                                                            CRKPaintManager::LightenColor(c, 16), 3), 8))
      << std::hex << at(pressed, 3);
  EXPECT_LT(GetBValue(at(pressed, 3)), GetBValue(at(pressed, cell.Height() - 3))) << "dark at the top";
  // Released and then moved to the far corner, outside the cells, so that neither the pressed nor
  // the hover look is left in the pictures that follow.
  Mouse(*wnd, WM_LBUTTONUP, CPoint(299, 199));
  Mouse(*wnd, WM_MOUSEMOVE, CPoint(299, 199));
  const COLORREF back = static_cast<COLORREF>(program_->Setting(CAppSettings::ePrefPanelBackgroundDark)->GetColor());
  const CRect plainCell = wnd->GetItems().back()->m_rcLayout;
  const smallcontrolstest::Picture plain = smallcontrolstest::Grab(*wnd, folder_, "plain.png");
  EXPECT_EQ(plain.At(plainCell.right - 4, plainCell.top + 3), back) << "a plain placeholder is flat";

  CRKFavWnd::SItem& target = *wnd->GetItems().back();
  // Sets the marks by hand that a drag over the item would leave, so the drawing is tested without
  // a drag. State and position belong together: the state brings the frame, the position says
  // where the band goes.
  target.m_dwState |= CRKFavWnd::SItem::eStateDropTarget;
  target.m_nDropPos = CRKFavWnd::SItem::eDropAfter;
  EXPECT_EQ(wnd->GetDropTargetItem(), &target);
  const smallcontrolstest::Picture marked = smallcontrolstest::Grab(*wnd, folder_, "marked.png");
  EXPECT_EQ(marked.At(plainCell.left + 2, plainCell.bottom - 2), RGB(0, 255, 255)) << "the band after the item";
  EXPECT_EQ(marked.At(plainCell.right - 4, plainCell.top), kFavPaintSilverForTest) << "the drop target's frame";
  wnd->ClearDropMarks();
  EXPECT_EQ(wnd->GetDropTargetItem(), nullptr);
  // Clearing resets the position too; a leftover "after" would otherwise show at the next item
  // marked as a target.
  EXPECT_EQ(target.m_nDropPos, CRKFavWnd::SItem::eDropOnto);
  wnd->DestroyWindow();

  for (const bool system : {false, true}) {
    SCOPED_TRACE(system ? "an empty system set" : "an empty set");
    auto* empty = new CRKFavoriteSet;
    if (system) empty->Flags() = CRKFavoriteSet::eFlagSystem;
    std::unique_ptr<FavProbe> none = MakeWindow(empty, {300, 200});
    ASSERT_NE(none, nullptr);
    const smallcontrolstest::Picture picture = smallcontrolstest::Grab(*none, folder_, system ? "system.png" : "empty.png");
    // Counts the pixels that differ from the panel's background. None may differ in the system
    // set; in the ordinary one the prompt has to leave clearly more than a few stray ones.
    const int drawn = picture.Count(CRect(0, 0, 300, 200), [&](COLORREF p) { return p != back; });
    if (system) {
      EXPECT_EQ(drawn, 0);
    } else {
      EXPECT_GT(drawn, 50) << "the prompt";
      // The smallest rectangle around the drawn pixels: it keeps a margin at the left, and its
      // middle lies within 20 pixels of 150, half the window's width.
      const CRect box = picture.Bounds([&](COLORREF p) { return p != back; });
      EXPECT_GE(box.left, 4);
      EXPECT_NEAR(box.CenterPoint().x, 150, 20) << "centred";
    }
    none->DestroyWindow();
  }
}

TEST_F(FavWndTest, TheViewStateComesBackForTheSameSetAndThePropertiesStartEmpty) {
  if (!testsupport::InFreshProcess()) return;
  auto* set = new CRKFavoriteSet;
  // The view state is tied to the set by this id, so it needs a value of its own.
  set->Oid() = 9;
  for (int i = 0; i < 12; ++i)
    set->Favorites().push_back(FavMake(plat::FromUtf8("N" + std::to_string(i)).c_str(), CRKFavorite::eTypeScript));
  std::unique_ptr<FavProbe> wnd = MakeWindow(set, {100, 100});
  ASSERT_NE(wnd, nullptr);
  wnd->MoveWindow(0, 0, wnd->GetCellWidth(), 3 * wnd->GetCellHeight(), FALSE);
  wnd->RecalcLayout();
  wnd->FocusFavorite(wnd->GetItems()[7]->m_favorite.Data().ID);
  // Item 7 has to be among three visible rows, and scrolling stops as soon as it is the last of
  // them: 7 - 3 + 1 = 5.
  ASSERT_EQ(wnd->GetFirstVisibleRow(), 5) << "focusing a favourite scrolls to it";
  // One row further, so that the saved position is 6 and not the one that focusing item 7 would
  // give anyway. A restore that only set the focus would be found out.
  wnd->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  CRKFavWnd::SViewState state;
  wnd->SaveViewState(state);
  EXPECT_EQ(state.nSetID, 9u);
  EXPECT_EQ(state.nScrollPos, 6);
  EXPECT_EQ(state.strFocusID, wnd->GetItems()[7]->m_favorite.Data().ID);
  EXPECT_EQ(state.strFirstVisibleID, wnd->GetItems()[6]->m_favorite.Data().ID);
  // Scroll position and focus are both moved away first, so that what is seen after the restore
  // can come only from the saved state.
  wnd->SendMessage(WM_VSCROLL, SB_TOP, 0);
  wnd->SetFocusItem(wnd->GetItems()[0].get(), false);
  CRKFavWnd::SViewState other = state;
  // The same state under another set's id has to be ignored as a whole, or a window would jump
  // when its set is exchanged.
  other.nSetID = 10;
  wnd->RestoreViewState(other);
  EXPECT_EQ(wnd->GetFirstVisibleRow(), 0) << "another set's state changes nothing";
  wnd->RestoreViewState(state);
  EXPECT_EQ(wnd->GetFirstVisibleRow(), 6);
  EXPECT_EQ(wnd->GetFocusItem(), wnd->GetItems()[7].get());
  wnd->DestroyWindow();

  for (const bool categories : {false, true}) {
    CRKFavWnd::CProperties properties(categories);
    using P = CRKFavWnd::CProperties;
    // The ids follow one another without gaps, so counting through them reaches each property. The
    // assertion also covers the lines below, which use the pointers unchecked.
    for (int id = P::ePropName; id <= P::ePropCategoryList; ++id) ASSERT_NE(properties.VXPGetProperty(id), nullptr) << id;
    EXPECT_TRUE(properties.VXPGetProperty(P::ePropName)->GetString().IsEmpty());
    // A colour is null while none is chosen, which is not the same as black.
    EXPECT_TRUE(properties.VXPGetProperty(P::ePropTextColor)->IsNull());
    EXPECT_TRUE(properties.VXPGetProperty(P::ePropBackColor)->IsNull());
    EXPECT_FALSE(properties.VXPGetProperty(P::ePropFill)->GetBool());
    EXPECT_EQ(properties.VXPGetProperty(P::ePropDesc)->Template()->Properties().Lines, 3);
    // The list is there in both cases and is merely hidden without categories, so code that asks
    // for it gets a property either way.
    EXPECT_EQ(properties.VXPGetProperty(P::ePropCategoryList)->Template()->IsHidden(), !categories);
    EXPECT_EQ(FavUtf8(properties.VXPGetProperty(P::ePropName)->Template()->Properties().Name), "Name");
  }
}

TEST_F(FavWndTest, AddFavStoresTheFavouriteAtItsPlaceAndTheUndoTakesItOut) {
  if (!testsupport::InFreshProcess()) return;
  // AddFav stores through a task, and the undo below needs the task manager as well; the fixture
  // does not start one.
  ASSERT_TRUE(program_->App().StartTaskManagerForTesting());
  CRKFavoriteSet stored;
  stored.Name() = u"Work";
  stored.Favorites() = {FavMake(u"A", CRKFavorite::eTypeScript, {}, {u"1"}),
                        FavMake(u"B", CRKFavorite::eTypeScript, {}, {u"2"})};
  // Adding gives the set its id, which the events and the reloads below go by, so the window's
  // copy is made after this call.
  ASSERT_EQ(engine_->AddFavoriteSet(&stored, 0), 10001u);
  // Registered before the first change, so that no event can be missed between AddFav and the
  // waiting.
  VXEventQueueListener listener(77, 0);
  listener.RegisterEvent(10000);
  ASSERT_TRUE(engine_->EventQueue()->AddListener(&listener));
  FavHost host;
  std::unique_ptr<FavProbe> wnd = MakeWindow(new CRKFavoriteSet(stored), {400, 300}, &host);
  ASSERT_NE(wnd, nullptr);
  // The container's part: reload the set when the engine reports it changed.
  // The window's own changes carry the host's sender; the undo's do not.
  const auto reloadOnEvent = [&](bool fromHost) {
    // Kept outside the pumped function, because the events may arrive over several rounds and a
    // match must not be forgotten in the next one.
    bool changed = false;
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      VXEventArray events;
      listener.GetEvents(events);
      for (const VXEvent& e : events)
        changed = changed || (e.Major() == 10000 && e.Minor() == 751 && e.Data1() == stored.Oid() &&
                             (!fromHost || e.Data2() == host.GetSenderId()));
      return changed;
    }));
    EXPECT_EQ(engine_->GetFavoriteSet(stored.Oid(), wnd->GetSet()), 10001u);
    // Builds the items anew from the set just loaded. Item pointers from before are no longer
    // valid, so the tests look up B by name each time.
    wnd->Reload();
  };
  // With 1 as the last argument the favourite goes in front of the reference item, so N comes
  // between A and B.
  EXPECT_TRUE(wnd->AddFav(FavMake(u"N", CRKFavorite::eTypeScript, {}, {u"3"}), Item(*wnd, u"B"), 1));
  // AddFav changes the stored set and leaves the window's own as it is; updating both would show
  // the favourite twice or at two places until the reload.
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"A", "B"})) << "the window waits for the engine's event";
  reloadOnEvent(true);
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"A", "N", "B"}));
  EXPECT_TRUE(wnd->AddFav(FavMake(u"Z", CRKFavorite::eTypeScript, {}, {u"4"}), nullptr, 0));
  reloadOnEvent(true);
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"A", "N", "B", "Z"})) << "without a reference at the end";
  // The last change is undone first: Z goes, then N, and the set ends as it began.
  ASSERT_TRUE(program_->App().GetTaskManager()->Undo());
  reloadOnEvent(false);
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"A", "N", "B"}));
  ASSERT_TRUE(program_->App().GetTaskManager()->Undo());
  reloadOnEvent(false);
  EXPECT_EQ(Names(*wnd), (std::vector<std::string>{"A", "B"}));
  // The queue holds a pointer to a local object, so the listener is taken out before it goes out
  // of scope.
  engine_->EventQueue()->RemoveListener(&listener);
  wnd->DestroyWindow();
}
