// The program's resource manager on the offscreen platform, with a resource
// file the test writes: resource messages shown as task dialogs (each
// button set's answers, command links, placeholders set once, escaped or
// raw, never scanned again, the verification box and its state, an unknown
// message that shows nothing), the minimum width at each screen density,
// engine error codes shown as the runtime-error message, the error texts,
// the modal flag while a message is up, and the German texts of a de-CH
// user with English for what German lacks, also in the base library's
// formatted words. The program's own file holds every prompt its frame
// shows, with the choices, placeholders and check box the code expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "gdi/XTPMarkup.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMMenu.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/LogFile.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/Dialogs.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kResManagerTestStep = WM_APP + 43;

// What the shown dialog held, and the button the test pressed in it.
struct ResManagerShown {
  bool shown = false;
  bool modal = false;
  std::string caption;
  std::string content;
  std::vector<int> buttons;  // of those asked about, the ones the dialog has
  bool verification = false;
};

// Looks at the task dialog inside its modal run, toggles the check box when
// asked, and presses the button.
class ResManagerScript : public CWnd {
 public:
  std::vector<int> ask;
  int press = IDOK;
  bool toggle = false;
  ResManagerShown seen;

  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"resource manager script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    seen = {};
    PostMessage(kResManagerTestStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kResManagerTestStep) return CWnd::WindowProc(message, wParam, lParam);
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) {
      PostMessage(kResManagerTestStep);
      return 0;
    }
    Look(dialog);
    if (toggle) {
      const LRESULT state = ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_GETCHECK, 0, 0);
      ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK,
                            state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
    }
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    return 0;
  }

 private:
  void Look(HWND dialog) {
    seen.shown = true;
    seen.modal = CRKResManager::Instance()->IsModal();
    seen.caption = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
    seen.content = taskdialogtest::ItemText(dialog, kTaskDialogContentId);
    for (int id : ask)
      if (::GetDlgItem(dialog, id)) seen.buttons.push_back(id);
    seen.verification = ::GetDlgItem(dialog, kTaskDialogVerificationId) != nullptr;
  }
};

std::string ResManagerString(const char* id, const char* english, const char* german) {
  std::string s = std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + english + "</s>";
  if (german) s += std::string("<s xml:lang=\"de\">") + german + "</s>";
  return s + "</str>";
}

std::string ResManagerMessage(const char* id, const std::string& inner, const char* attributes = "") {
  return std::string("<msg resid=\"") + id + "\" " + attributes + "><m xml:lang=\"x-default\">" + inner + "</m></msg>";
}

std::u16string ResManagerResourceFile(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(3, 7);
  file.Set("string_table",
           "<string_group>" + ResManagerString("VXR_ERRMSG_123", "The file is locked.", "Die Datei ist gesperrt.") +
               ResManagerString("VXR_ERRMSG_GENERIC", "Something went wrong.", nullptr) +
               ResManagerString("VXR_IDSCORE_BOOLYES", "Yes", "Ja") + "</string_group>");
  file.Set("message_table",
           "<message_group>" +
               ResManagerMessage("VXR_MSG_TEST_DELETE", "<cap>Delete {0}?</cap><cont>It lies in {1}.</cont>") +
               ResManagerMessage("VXR_MSG_TEST_MARKUP", "<cap>Delete {0}?</cap>", "enablemarkup=\"true\"") +
               ResManagerMessage("VXR_MSG_TEST_LINKS",
                                 "<cap>What now?</cap><button btnid=\"1001\">First</button>"
                                 "<button btnid=\"1002\">Second</button><button btnid=\"1003\">Third</button>"
                                 "<button btnid=\"1004\">Fourth</button>") +
               ResManagerMessage("VXR_MSG_TEST_VERIFY", "<cap>Go on?</cap><ver checked=\"false\">Do not ask again</ver>") +
               ResManagerMessage("VXR_MSG_ERR_RUNTIME", "<cap>Error {err}</cap><cont>{errmsg}</cont>") +
               "</message_group>");
  return file.WriteTo(folder, "orvida5res.xml");
}

// Shows the message through ShowTaskDialog with the script running inside.
int ResManagerShow(ResManagerScript& script, const char16_t* id, UINT buttons, CRKTaskDialogParams* params,
                   CWnd& owner) {
  script.Start();
  testsupport::Watchdog watchdog("the resource message", 120);
  return CRKResManager::Instance()->ShowTaskDialog(id, &owner, buttons, params);
}

bool ResManagerLoad(const std::u16string& file, const char16_t* language) {
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(language);
  CString error;
  const bool loaded = manager->Load(file.c_str(), error, false);
  EXPECT_TRUE(loaded) << plat::ToUtf8(error.view());
  return loaded;
}

bool ResManagerStart(CWnd& owner) {
  if (!testsupport::StartOffscreenGui("app_resmanager_tests")) return false;
  return owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                        nullptr, 0) != FALSE;
}

}  // namespace

TEST(RKResManager, MessagesAnswerWithTheirButtonsAndShowTheirPlaceholdersOnce) {
  if (!testsupport::InFreshProcess()) return;
  CWnd owner;
  ASSERT_TRUE(ResManagerStart(owner));
  {
    testsupport::TestFolder folder;
    ASSERT_TRUE(ResManagerLoad(ResManagerResourceFile(folder), u"en-us"));
    const std::vector<int> all{IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDCLOSE, 1001, 1002, 1003, 1004};
    using Fill = std::function<void(CRKTaskDialogParams&)>;
    const struct Case {
      const char* what;
      const char16_t* id;
      UINT buttons;
      Fill fill;  // null: no parameter block
      int press;
      bool toggle;
      int result;
      std::vector<int> shownButtons;
      std::string caption;
      std::string content;  // the static is there, empty, when the message has none
      bool verification;
      int verificationOut;  // -2: not looked at
    } cases[] = {
        {"OK", u"VXR_MSG_TEST_DELETE", 1, nullptr, IDOK, false, IDOK, {IDOK}, "Delete {0}?", "It lies in {1}.", false, -2},
        {"OK and Cancel", u"VXR_MSG_TEST_DELETE", 3, nullptr, IDCANCEL, false, IDCANCEL, {IDOK, IDCANCEL},
         "Delete {0}?", "It lies in {1}.", false, -2},
        {"Yes and No", u"VXR_MSG_TEST_DELETE", 12, nullptr, IDNO, false, IDNO, {IDYES, IDNO}, "Delete {0}?",
         "It lies in {1}.", false, -2},
        {"Yes, No and Cancel", u"VXR_MSG_TEST_DELETE", 14, nullptr, IDYES, false, IDYES, {IDCANCEL, IDYES, IDNO},
         "Delete {0}?", "It lies in {1}.", false, -2},
        {"Retry", u"VXR_MSG_TEST_DELETE", 16, nullptr, IDRETRY, false, IDRETRY, {IDRETRY}, "Delete {0}?",
         "It lies in {1}.", false, -2},
        {"Close", u"VXR_MSG_TEST_DELETE", 32, nullptr, IDCLOSE, false, IDCLOSE, {IDCLOSE}, "Delete {0}?",
         "It lies in {1}.", false, -2},
        {"the third command link", u"VXR_MSG_TEST_LINKS", 0, nullptr, 1003, false, 1003, {1001, 1002, 1003, 1004},
         "What now?", "", false, -2},
        {"the first command link", u"VXR_MSG_TEST_LINKS", 0, nullptr, 1001, false, 1001, {1001, 1002, 1003, 1004},
         "What now?", "", false, -2},
        {"an unset placeholder stays, one set twice keeps its first value", u"VXR_MSG_TEST_DELETE", 1,
         [](CRKTaskDialogParams& p) {
           p.SetParam(u"{0}", u"a.jpg");
           p.SetParam(u"{0}", u"b.jpg");
         },
         IDOK, false, IDOK, {IDOK}, "Delete a.jpg?", "It lies in {1}.", false, -2},
        {"a value holding another placeholder stays as it is", u"VXR_MSG_TEST_DELETE", 1,
         [](CRKTaskDialogParams& p) {
           p.SetParam(u"{0}", u"{1}.jpg");
           p.SetParam(u"{1}", u"/photos");
         },
         IDOK, false, IDOK, {IDOK}, "Delete {1}.jpg?", "It lies in /photos.", false, -2},
        {"< and & are escaped for a markup message", u"VXR_MSG_TEST_MARKUP", 1,
         [](CRKTaskDialogParams& p) { p.SetParam(u"{0}", u"a<b & c.jpg"); }, IDOK, false, IDOK, {IDOK},
         "Delete a&lt;b &amp; c.jpg?", "", false, -2},
        {"< and & show as they are in a message without markup", u"VXR_MSG_TEST_DELETE", 1,
         [](CRKTaskDialogParams& p) {
           p.SetParam(u"{0}", u"a<b & c.jpg");
           p.SetParam(u"{1}", u"Tom & Jerry");
         },
         IDOK, false, IDOK, {IDOK}, "Delete a<b & c.jpg?", "It lies in Tom & Jerry.", false, -2},
        {"a raw value is markup", u"VXR_MSG_TEST_MARKUP", 1,
         [](CRKTaskDialogParams& p) { p.SetParam(u"{0}", u"<Bold>it</Bold>", true); }, IDOK, false, IDOK, {IDOK},
         "Delete <Bold>it</Bold>?", "", false, -2},
        {"no block: the verification box shows", u"VXR_MSG_TEST_VERIFY", 1, nullptr, IDOK, false, IDOK, {IDOK},
         "Go on?", "", true, -2},
        {"a block without flag 1: no verification box", u"VXR_MSG_TEST_VERIFY", 1, [](CRKTaskDialogParams&) {}, IDOK,
         false, IDOK, {IDOK}, "Go on?", "", false, 0},
        {"flag 1: the box shows and its checked state comes back", u"VXR_MSG_TEST_VERIFY", 1,
         [](CRKTaskDialogParams& p) { p.m_dwFlags = CRKTaskDialogParams::kVerification; }, IDOK, true, IDOK, {IDOK},
         "Go on?", "", true, 1},
        {"flag 1 and state in 1: unchecked by the user comes back 0", u"VXR_MSG_TEST_VERIFY", 1,
         [](CRKTaskDialogParams& p) {
           p.m_dwFlags = CRKTaskDialogParams::kVerification;
           p.m_nVerificationState = 1;
         },
         IDOK, true, IDOK, {IDOK}, "Go on?", "", true, 0},
    };
    ResManagerScript script;
    script.ask = all;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      CRKTaskDialogParams params;
      if (c.fill) c.fill(params);
      script.press = c.press;
      script.toggle = c.toggle;
      const int result = ResManagerShow(script, c.id, c.buttons, c.fill ? &params : nullptr, owner);
      EXPECT_EQ(result, c.result);
      EXPECT_TRUE(script.seen.shown);
      EXPECT_TRUE(script.seen.modal);
      EXPECT_FALSE(CRKResManager::Instance()->IsModal());
      EXPECT_EQ(script.seen.buttons, c.shownButtons);
      EXPECT_EQ(script.seen.caption, c.caption);
      EXPECT_EQ(script.seen.content, c.content);
      EXPECT_EQ(script.seen.verification, c.verification);
      if (c.verificationOut != -2) {
        EXPECT_EQ(params.m_nVerificationState, c.verificationOut);
      }
    }
    // An unknown message shows nothing and answers Cancel.
    EXPECT_EQ(CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_TEST_UNKNOWN", &owner, 1), IDCANCEL);
    EXPECT_FALSE(CRKResManager::Instance()->IsModal());
  }
  owner.DestroyWindow();
  plat::ui::StopGui();
}

TEST(RKResManager, EngineErrorsShowTheRuntimeMessageWithTheirText) {
  if (!testsupport::InFreshProcess()) return;
  CWnd owner;
  ASSERT_TRUE(ResManagerStart(owner));
  {
    testsupport::TestFolder folder;
    ASSERT_TRUE(ResManagerLoad(ResManagerResourceFile(folder), u"en-us"));
    CRKResManager* manager = CRKResManager::Instance();
    // No dialog at all: nothing would press a button, so a shown one would hang.
    EXPECT_EQ(manager->ShowErrorMessage(10001, nullptr, &owner), IDOK);
    EXPECT_EQ(manager->ShowErrorMessage(10010, nullptr, &owner), IDOK);
    ResManagerScript script;
    script.ask = {IDOK, IDCANCEL};
    script.Start();
    {
      testsupport::Watchdog watchdog("the error message", 120);
      EXPECT_EQ(manager->ShowErrorMessage(10123, nullptr, &owner), IDOK);
    }
    EXPECT_EQ(script.seen.caption, "Error [10123]");
    EXPECT_EQ(script.seen.content, "The file is locked.");
    EXPECT_EQ(script.seen.buttons, std::vector<int>{IDOK});
    // A block's own text for the error stays.
    CRKTaskDialogParams params;
    params.SetParam(u"{errmsg}", u"Kept text");
    script.Start();
    {
      testsupport::Watchdog watchdog("the error message", 120);
      EXPECT_EQ(manager->ShowErrorMessage(10123, &params, &owner), IDOK);
    }
    EXPECT_EQ(script.seen.content, "Kept text");
    EXPECT_EQ(plat::ToUtf8(manager->GetErrorMessage(10999).view()), "Something went wrong.");
  }
  owner.DestroyWindow();
  plat::ui::StopGui();
}

TEST(RKResManager, AnErrorCodeWithoutAnyTextIsNamedByItsNumber) {
  CRKResManager* manager = CRKResManager::Instance();
  testsupport::TestFolder folder;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(3, 7);
  file.Set("string_table", "<string_group></string_group>");
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(file.WriteTo(folder, "orvida5res.xml").c_str(), error, false))
      << plat::ToUtf8(error.view());
  EXPECT_EQ(plat::ToUtf8(manager->GetErrorMessage(10123).view()), "Error Message for error [10123].");
}

TEST(RKResManager, AMessageIsAtLeast500LogicalPixelsWide) {
  const struct {
    int requested, dpi, width;
  } cases[] = {{300, 96, 500}, {300, 192, 1000}, {800, 96, 800}, {0, 144, 750}};
  for (const auto& c : cases)
    EXPECT_EQ(CRKResManager::ScaledTaskDialogWidth(c.requested, c.dpi), c.width)
        << c.requested << " at " << c.dpi << " dpi";
}

TEST(RKResManager, ASwissGermanUserReadsGermanAndEnglishWhereGermanHasNoText) {
  testsupport::TestFolder folder;
  const std::u16string file = ResManagerResourceFile(folder);
  ASSERT_TRUE(ResManagerLoad(file, u"de-CH"));
  CRKResManager* manager = CRKResManager::Instance();
  EXPECT_EQ(plat::ToUtf8(manager->GetErrorMessage(10123).view()), "Die Datei ist gesperrt.");
  EXPECT_EQ(plat::ToUtf8(manager->GetErrorMessage(10999).view()), "Something went wrong.");
  // The base library's formatted words follow the file; those it lacks keep their English.
  const VXNLSLocaleTerms& terms = VXNLS::Instance().Formatter().NLSTerms();
  EXPECT_EQ(plat::ToUtf8(terms.BoolYes.view()), "Ja");
  EXPECT_EQ(plat::ToUtf8(terms.BoolNo.view()), "No");
}

namespace {

// Bitmaps 48-52 as strips of 16-pixel pictures, one picture fewer in the
// tag-class set than the program registers, so the last id stays free.
std::u16string ResManagerMarkupFile(const testsupport::TestFolder& folder, bool withMin) {
  testsupport::ResourceFileContents contents;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 7, &contents);
  const struct {
    const char* id;
    int number, count;
  } strips[] = {{"IDB_MARKUP_BIG", 48, 11}, {"IDB_MARKUP_WIDE", 49, 16}, {"IDB_MARKUP_MED", 50, 36},
                {"IDB_MARKUP_MIN", 51, 35}, {"IDB_MARKUP_TAGCLASS", 52, 6}};
  std::vector<std::pair<std::string, long long>> ids;
  for (const auto& [id, number] : contents.globalIDs) ids.emplace_back(id, number);
  std::string bitmaps = "<bitmap resid=\"IDB_TOOLBAR\"><bm xml:lang=\"x-default\">toolbar.png</bm></bitmap>";
  for (const auto& strip : strips) {
    if (!withMin && strip.number == 51) continue;
    ids.emplace_back(strip.id, strip.number);
    const std::string name = std::string(strip.id) + ".png";
    bitmaps += std::string("<bitmap resid=\"") + strip.id + "\" itemwidth=\"16\"><bm xml:lang=\"x-default\">" + name +
               "</bm></bitmap>";
    file.pictures.emplace_back(name, testsupport::ResourceStripPng(strip.count, 16));
  }
  file.Set("id_map", testsupport::ResourceIDSection("", ids));
  file.Set("bitmap_table", bitmaps);
  return file.WriteTo(folder, "orvida5res.xml");
}

uint32_t ResManagerFirstPixel(const VXPIP& image);

}  // namespace

TEST(RKResManager, MarkupPicturesComeFromTheirStripsUnderTheirNumbers) {
  testsupport::TestFolder folder;
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(ResManagerMarkupFile(folder, true).c_str(), error, false)) << plat::ToUtf8(error.view());
  XTPImageManager()->RemoveAll();
  ASSERT_TRUE(manager->RegisterMarkupBitmaps());
  const struct {
    UINT id;
    bool registered;
  } images[] = {{101, true}, {111, true}, {112, true}, {147, true}, {148, true}, {182, true}, {183, true},
                {198, true}, {199, false}, {200, true}, {205, true}, {206, false}, {207, false}};
  for (const auto& image : images) {
    EXPECT_EQ(XTPImageManager()->IsImage(image.id) != FALSE, image.registered) << image.id;
    if (image.registered) {
      EXPECT_EQ(XTPImageManager()->GetImageSize(image.id), CSize(16, 16)) << image.id;
    }
  }
  const struct {
    int id;
    bool found;
    int item;  // the strip's picture it holds
  } slices[] = {{101, false, 0}, {102, true, 1}, {111, true, 10}, {112, false, 0}, {147, true, 35},
                {148, false, 0}, {149, true, 1}, {182, true, 34}, {183, false, 0}, {100, false, 0}};
  for (const auto& slice : slices) {
    VXPIP image;
    EXPECT_EQ(manager->GetStripImage(slice.id, image), slice.found) << slice.id;
    if (!slice.found) continue;
    EXPECT_EQ(image.Width(), 16) << slice.id;
    EXPECT_EQ(ResManagerFirstPixel(image) & 0xFFFFFF, testsupport::ResourcePictureColour(slice.item) & 0xFFFFFF)
        << slice.id;
  }
}

TEST(RKResManager, AMissingMarkupStripLeavesOnlyItsOwnPicturesOut) {
  testsupport::TestFolder folder;
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(ResManagerMarkupFile(folder, false).c_str(), error, false)) << plat::ToUtf8(error.view());
  XTPImageManager()->RemoveAll();
  ASSERT_TRUE(manager->RegisterMarkupBitmaps());
  EXPECT_FALSE(XTPImageManager()->IsImage(148));
  EXPECT_FALSE(XTPImageManager()->IsImage(182));
  EXPECT_TRUE(XTPImageManager()->IsImage(147));
  EXPECT_TRUE(XTPImageManager()->IsImage(183));
  VXPIP image;
  EXPECT_FALSE(manager->GetStripImage(160, image));
}

namespace {

// The picture's top-left pixel as 0xRRGGBB.
uint32_t ResManagerFirstPixel(const VXPIP& image) {
  COLORREF color{};
  if (!image.GetPixelColor(CPoint(0, 0), color)) return 0xFFFFFFFF;
  return uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
}

}  // namespace

// The program's own resource file, as the build puts it into the shared
// folder: a Swiss German user reads its German texts, and English where a
// text has no German one.
TEST(RKResManager, TheProgramsResourceFileSpeaksGermanWithEnglishBehind) {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  CRKResManager* manager = CRKResManager::Instance();
  const struct {
    const char16_t* language;
    const char* crashCaption;
    const char* allFiles;  // a text the file has in English only
  } cases[] = {
      {u"de-CH", "Die letzte Orvida-Sitzung wurde nicht normal beendet.", "All files of the database."},
      {u"en", "The last Orvida session did not end normally.", "All files of the database."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.language));
    ASSERT_TRUE(ResManagerLoad(*file, c.language));
    VXRMMessageTable::SMessage message;
    ASSERT_TRUE(manager->GetMessageW(u"VXR_MSG_SHUTDOWNFAILURE", message));
    EXPECT_EQ(plat::ToUtf8(message.Caption.view()), c.crashCaption);
    ASSERT_EQ(message.Buttons.size(), 4u);
    for (size_t i = 0; i < message.Buttons.size(); ++i) EXPECT_EQ(message.Buttons[i].ID, LONG(1001 + i));
    EXPECT_EQ(plat::ToUtf8(manager->GetString(u"VXR_DBCORE_ALL_DESC").view()), c.allFiles);
  }
}

// The picture strips dialogs ask for by number are in the program's own
// resource file with their frames: a missing one logs nothing at the
// dialog and leaves its buttons or its busy animation blank.
TEST(RKResManager, TheProgramsResourceFileHoldsTheStripsTheDialogsAskForByNumber) {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  ASSERT_TRUE(ResManagerLoad(*file, u"en"));
  CRKResManager* manager = CRKResManager::Instance();
  const struct {
    LONG id;
    const char* what;
    int frames;
  } cases[] = {
      {2, "the tag dialog's busy animation", 8},
      {87, "the tag dialog's picture buttons", 8},
      {27, "the status bar's busy pane", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VXPIP* strip = nullptr;
    ASSERT_TRUE(manager->GetBitmap(c.id, strip) && strip && strip->HasImage());
    int itemWidth = 0;
    ASSERT_TRUE(manager->GetBitmapItemWidth(c.id, itemWidth));
    EXPECT_EQ(itemWidth, 16);
    EXPECT_EQ(strip->Width(), c.frames * itemWidth);
    EXPECT_EQ(strip->Height(), itemWidth);
  }
}

// Every prompt that the start-up, the frame's timers, its close, the
// database's open, close and upkeep, the scan and the file operations show
// has its text in the program's own resource file, in English and in
// German: the choices the code tells apart, the placeholders it fills in,
// the check box it reads. A prompt the file lacks shows nothing and answers
// as if dismissed.
TEST(RKResManager, TheProgramsResourceFileHoldsEveryPromptTheFrameShows) {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  struct Case {
    const char16_t* id;
    std::vector<LONG> choices;  // the message's own buttons; none: the caller's standard ones
    std::vector<const char*> placeholders;
    bool checkBox;
  };
  const std::vector<LONG> three{1001, 1002, 1003}, four{1001, 1002, 1003, 1004};
  const Case cases[] = {
      // the start-up
      {u"VXR_MSG_ERR_STARTVXS", {}, {"{0}"}, false},
      {u"VXR_MSG_ERR_STARTPIM", {}, {}, false},
      {u"VXR_MSG_ERR_STARTENGINE", {}, {}, false},
      {u"VXR_MSG_ERR_STARTFOLDERS", {}, {"{0}"}, false},
      {u"VXR_MSG_APP_HIGH_RES_DETECT", {1001, 1002}, {}, false},
      {u"VXR_MSG_SHUTDOWNFAILURE", four, {"{0}"}, false},
      {u"VXR_MSG_CTRLSTARTUP", four, {}, false},
      {u"VXR_MSG_ASSIST_FIRSTRUN", four, {}, false},
      // the timers and the engine's panics
      {u"VXR_MSG_DB_PANIC", {}, {}, false},
      {u"VXR_MSG_DB_PANIC_DISKFULL", {}, {}, false},
      {u"VXR_MSG_DB_PANIC_PORTABILITY", {}, {"{errors}"}, false},
      {u"VXR_MSG_WIC_CODEC_MISSING", {}, {"{0}"}, true},
      {u"VXR_MSG_DB_RUNDIAG", {}, {"{0}"}, false},
      {u"VXR_MSG_DB_HOTJOURNALS", {}, {}, false},
      // the close
      {u"VXR_MSG_PRINTUI_QUEUE_JOBSRUNNING", {}, {}, false},
      {u"VXR_MSG_LOGFILE_HAD_ERROR", three, {}, true},
      {u"VXR_MSG_BACKUP_REMINDER", three, {}, false},
      // the database's open, creation and close
      {u"VXR_MSG_ERR_OPENDB", {}, {"{fn}", "{err}"}, false},
      {u"VXR_MSG_ERR_INVALIDVERSION", {}, {}, false},
      {u"VXR_MSG_ERR_LOCKEDDB_RKWS", {}, {}, false},
      {u"VXR_MSG_ERR_NEEDMIGRATION", {}, {}, false},
      {u"VXR_MSG_OPENDB_PASSWORD", {}, {}, false},
      {u"VXR_MSG_DB_ET_VERSIONDETECT", {}, {}, false},
      {u"VXR_MSG_DB_READONLY", {}, {}, false},
      {u"VXR_MSG_DB_READONLY_INFO", {}, {}, false},
      {u"VXR_MSG_DB_READONLY_INFO2", {}, {}, false},
      {u"VXR_MSG_DB_CACHEFOLDER_DOESNOTEXIST", {}, {"{0}"}, false},
      {u"VXR_MSG_DB_UPDATE_5_2_10_TAGMAN", {}, {}, false},
      {u"VXR_MSG_DB_UPDATE_5_2_8_FACE", {1001, 1002}, {}, false},
      {u"VXR_MSG_ERR_CREATEDB", {}, {"{fn}", "{err}"}, false},
      {u"VXR_MSG_CREATE_DB_OK", {}, {}, false},
      {u"VXR_MSG_DB_TIMELINE_REBUILD", {}, {}, false},
      // the database's delete, repair, compaction and rebuilds
      {u"VXR_MSG_DB_DELETE_PROMPT", {}, {}, false},
      {u"VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB", {}, {}, false},
      {u"VXR_MSG_DB_DELETE_PROMPT2", {}, {"{0}"}, false},
      {u"VXR_MSG_DB_REPAIR_INFO", {}, {}, false},
      {u"VXR_MSG_DB_REPAIR_OPENDB", {}, {}, false},
      {u"VXR_MSG_DB_REPAIR_SUCCESS", {}, {}, false},
      {u"VXR_MSG_DB_REPAIR_FAIL", {}, {}, false},
      {u"VXR_MSG_DB_COMPACT_DISKSPACE", {}, {"{0}", "{1}"}, false},
      {u"VXR_MSG_DB_COMPACT_FAILED", {}, {}, false},
      {u"VXR_MSG_DB_VISUALQUERY_REBUILD", {}, {}, false},
      {u"VXR_MSG_NOTIMPLEMENTED", {}, {}, false},
      // the scan's notes, which the user can turn off
      {u"VXR_MSG_APP_RESCAN_KEEP_OFFLINE", {}, {}, true},
      {u"VXR_MSG_APP_INFO_BACKGROUNDPROCESSING", {}, {}, true},
      // the file operations' progress, questions and errors
      {u"VXR_MSG_FILEOPUI_RENAMEFILE", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_RENAMEFOLDER", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_COPYFILE", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_COPYFOLDER", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_MOVEFILE", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_MOVEFOLDER", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_DELETEFILE", {}, {"{string1}"}, false},
      {u"VXR_MSG_FILEOPUI_DELETEFOLDER", {}, {"{string1}"}, false},
      {u"VXR_MSG_FILEOPUI_REMOVEFOLDER", {}, {"{string1}"}, false},
      {u"VXR_MSG_FILEOPUI_RELOCATEFOLDER", {}, {"{string1}", "{string2}"}, false},
      {u"VXR_MSG_FILEOPUI_GENERAL", {}, {"{string1}"}, false},
      {u"VXR_MSG_FILEOP_DELETEFILE", {}, {"{0}"}, false},
      {u"VXR_MSG_FILEOP_DELETEFILES", {}, {"{0}"}, true},
      {u"VXR_MSG_FILEOP_DELETEFILE_RO", {}, {"{0}"}, true},
      {u"VXR_MSG_FILEOP_DELETEFILE_HS", {}, {"{0}"}, true},
      {u"VXR_MSG_FILEOP_ERR_DELETEFILE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_COPYFILE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_COPYFILE_BUDDYDUPE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_MOVEFILE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_RENAMEFILE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_RENAMEFILE_DUPE", {}, {"{0}", "{err}"}, false},
      {u"VXR_MSG_FILEOP_ERR_RENAMEFOLDER", {}, {"{0}", "{err}"}, false},
  };
  std::map<std::u16string, std::string> english;
  for (const char16_t* language : {u"en", u"de"}) {
    ASSERT_TRUE(ResManagerLoad(*file, language));
    for (const Case& c : cases) {
      SCOPED_TRACE(plat::ToUtf8(c.id) + " in " + plat::ToUtf8(language));
      VXRMMessageTable::SMessage message;
      if (!CRKResManager::Instance()->GetMessageW(c.id, message)) {
        ADD_FAILURE() << "the file lacks the prompt";
        continue;
      }
      const std::string caption = plat::ToUtf8(message.Caption.view());
      EXPECT_FALSE(caption.empty());
      // German has its own text, not English's behind it.
      if (english.count(c.id)) EXPECT_NE(caption, english[c.id]);
      english.emplace(c.id, caption);
      std::vector<LONG> choices;
      for (const auto& button : message.Buttons) {
        choices.push_back(button.ID);
        EXPECT_FALSE(button.Text.IsEmpty()) << button.ID;
      }
      EXPECT_EQ(choices, c.choices);
      const std::string text = caption + plat::ToUtf8(message.Content.view());
      for (const char* placeholder : c.placeholders) EXPECT_NE(text.find(placeholder), std::string::npos) << placeholder;
      EXPECT_EQ(!message.Verification.IsEmpty(), c.checkBox);
      // An icon the task dialog knows: warning, error or information.
      EXPECT_TRUE(message.TypeID == -1 || message.TypeID == -2 || message.TypeID == -3) << message.TypeID;
    }
  }
}

// The texts the frame shows outside its prompts load from the program's own
// resource file in English and in German, never as the missing-text marker:
// the task dialogs' button captions, which take the place of the kit's
// labels, and the status-bar and progress texts of a database's open,
// creation and close and of a scan, with the placeholders the code fills in.
// German has its own words, not English's behind them.
TEST(RKResManager, TheProgramsResourceFileHoldsTheButtonStatusAndProgressTextsTheFrameShows) {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  struct Case {
    const char16_t* id;
    std::vector<const char*> placeholders;
    // The exact caption of a standard button, with the kit's access key
    // where the kit's own label has one; null for a text whose words are
    // the file's to choose.
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {u"VXR_APP_BTN_OK", {}, "OK", "OK"},
      {u"VXR_APP_BTN_CANCEL", {}, "Cancel", "Abbrechen"},
      {u"VXR_APP_BTN_RETRY", {}, "&Retry", "&Wiederholen"},
      {u"VXR_APP_BTN_YES", {}, "&Yes", "&Ja"},
      {u"VXR_APP_BTN_NO", {}, "&No", "&Nein"},
      {u"VXR_APP_BTN_CLOSE", {}, "&Close", "&Schließen"},
      {u"VXR_MAINFRAME_STATUSBAR_LOADDB", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_STATUSBAR_DBOPEN_INIT", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_STATUSBAR_DBOPEN_FINALSTEPS", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_STATUSBAR_DBCREATE_INIT", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_STATUSBAR_CLOSEDB", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_PROGRESSDLG_DBCLOSE_HEADLINE", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_HEADLINE", {}, nullptr, nullptr},
      {u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_FOOTER", {"{folders}", "{files}"}, nullptr, nullptr},
      {u"VXR_MAINFRAME_PROGRESSDLG_PROCESSFOLDERS_FOOTER", {"{files}", "{totalfiles}"}, nullptr, nullptr},
      {u"VXR_MAINFRAME_PROGRESSDLG_DBCOMPACT_LAST", {"{0}", "{1}", "{2}"}, nullptr, nullptr},
      {u"VXR_PROGRESSDIALOG_ESTIMATE", {"{0}"}, nullptr, nullptr},
      {u"VXR_ACTIVITYPANEL_METAREAD_CAP", {}, nullptr, nullptr},
  };
  std::map<std::u16string, std::string> english;
  for (const char16_t* language : {u"en", u"de"}) {
    ASSERT_TRUE(ResManagerLoad(*file, language));
    const bool german = std::u16string_view(language) == u"de";
    for (const Case& c : cases) {
      SCOPED_TRACE(plat::ToUtf8(c.id) + " in " + plat::ToUtf8(language));
      const std::string text = plat::ToUtf8(CRKResManager::Instance()->GetString(c.id).view());
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find("#RM.STR.MISSING"), std::string::npos) << text;
      for (const char* placeholder : c.placeholders) EXPECT_NE(text.find(placeholder), std::string::npos) << placeholder;
      if (const char* exact = german ? c.german : c.english) {
        EXPECT_EQ(text, exact);
      } else if (german) {
        EXPECT_NE(text, english[c.id]);
      }
      english.emplace(c.id, text);
    }
  }
}

namespace {

// The menu's commands and the sub-menus' numbers, at any depth, in order.
void ResManagerMenuIds(const VXRMMenuItemBase& node, std::vector<LONG>& ids) {
  if (node.Type() != VXRMMenuItemBase::eMenu) {
    if (node.Type() == VXRMMenuItemBase::eItem) ids.push_back(node.ID());
    return;
  }
  ids.push_back(node.ID());
  for (const VXRMMenuItemBase* item : static_cast<const VXRMMenu&>(node).Items()) ResManagerMenuIds(*item, ids);
}

}  // namespace

// The program's two main menus carry the numbers the frame handles: the
// database commands, the viewer's places, the resource-manager menu under
// the one number by which ordinary users are spared it, and its seven
// window sizes. The viewer's own menu (whose keys the viewer answers) and
// the frame's shortcuts carry the viewer's places too, full screen on F11.
TEST(RKResManager, TheProgramsMainMenusCarryTheFramesCommandNumbers) {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  ASSERT_TRUE(ResManagerLoad(*file, u"en"));
  const struct {
    LONG menu;
    std::vector<LONG> expected;
    bool windowSizes;
  } cases[] = {
      {40000, {45322, 45323, 45321, 57665, 40004, 45334, 45340, 45386}, true},
      {40009, {45322, 45323, 45321, 45324, 45420, 57665, 40004, 45334, 45340, 45386, 45118, 45119, 45120, 45121, 45122},
       true},
      {40149, {46016, 46017, 46024, 45119, 45120, 45121, 45122}, false},
      {128, {45122}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    std::vector<LONG> ids;
    for (const VXRMMenuItemBase* node : CRKResManager::Instance()->Menus())
      if (node->ID() == c.menu) ResManagerMenuIds(*node, ids);
    for (LONG id : c.expected) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    if (!c.windowSizes) continue;
    // The window sizes come in command order.
    const auto first = std::find(ids.begin(), ids.end(), 45334);
    ASSERT_NE(first, ids.end());
    ASSERT_LE(first + 7, ids.end());
    for (LONG i = 0; i < 7; ++i) EXPECT_EQ(first[i], 45334 + i);
  }
}

namespace {

// A command's hot key text in one language, as the resource file writes it.
struct ResManagerHotKeyText {
  std::string resid;
  std::string language;
  std::string text;
};

// Every hotkey attribute of the commands of the file's text, and how many
// hotkey attributes the file holds anywhere.
std::vector<ResManagerHotKeyText> ResManagerHotKeyTexts(const std::string& xml, size_t& all) {
  all = 0;
  for (size_t at = xml.find(" hotkey=\""); at != std::string::npos; at = xml.find(" hotkey=\"", at + 1)) ++all;
  std::vector<ResManagerHotKeyText> texts;
  const std::regex command(R"re(<cmd resid="([^"]+)"[^>]*>([\s\S]*?)</cmd>)re");
  const std::regex language(R"re(<c\s[^>]*xml:lang="([^"]+)"[^>]*>)re");
  const std::regex hotkey(R"re(\shotkey="([^"]*)")re");
  for (std::sregex_iterator c(xml.begin(), xml.end(), command), end; c != end; ++c) {
    const std::string inner = (*c)[2];
    for (std::sregex_iterator l(inner.begin(), inner.end(), language); l != end; ++l) {
      const std::string tag = (*l)[0];
      std::smatch key;
      if (std::regex_search(tag, key, hotkey)) texts.push_back({(*c)[1], (*l)[1], key[1]});
    }
  }
  return texts;
}

// The numbers of the function keys a hot key text names ("Ctrl+F5;F12" gives 5, 12).
std::vector<int> ResManagerFunctionKeys(const std::string& text) {
  std::vector<int> keys;
  const std::regex word(R"((?:^|[+;|\s])[Ff]([0-9]{1,2})(?=$|[+;|\s]))");
  for (std::sregex_iterator w(text.begin(), text.end(), word), end; w != end; ++w) keys.push_back(std::stoi((*w)[1]));
  return keys;
}

std::string ResManagerKeyText(const CVXRMHotKey::SHotKeyData& k) {
  return std::to_string(k.KeyFlags) + "," + std::to_string(k.Key1) + "," + std::to_string(k.Modifiers1) + "," +
         std::to_string(k.Key2) + "," + std::to_string(k.Modifiers2);
}

}  // namespace

// Every hot key of the program's own resource file, in each of its
// languages, as the loader reads it: no text is an unknown combination, a
// function key is that key and never the letter F, the frame's shortcut
// table holds each key once, and no two commands of one menu share a key
// with its modifiers. Hot keys work per menu (the frame's table from its
// menu, each pane's from its own), so panes may give one key to their own
// commands. The file defines no virtual-key names: the keyboard's own
// stand in.
TEST(RKResManager, TheProgramsHotKeysAreRealKeysAndNoTwoCommandsShareOne) {
  const std::string posix = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  const std::optional<std::u16string> file = plat::ToWindowsPath(posix);
  ASSERT_TRUE(file);
  const std::string xml = testsupport::FileBytes(posix);
  size_t all = 0;
  const std::vector<ResManagerHotKeyText> texts = ResManagerHotKeyTexts(xml, all);
  ASSERT_FALSE(texts.empty());
  // Each hot key of the file is a command's, in a language read below.
  EXPECT_EQ(texts.size(), all);
  for (const ResManagerHotKeyText& t : texts)
    EXPECT_TRUE(t.language == "x-default" || t.language == "de") << t.resid << " " << t.language;

  CRKResManager* manager = CRKResManager::Instance();
  CTZLLogfile* const before = manager->LogFile();
  testsupport::TestFolder folder;
  const struct {
    const char16_t* language;
    const char* written;  // the xml:lang of its texts
  } languages[] = {{u"en", "x-default"}, {u"de-CH", "de"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(plat::ToUtf8(l.language));
    const std::string logName = std::string("load-") + l.written + ".log";
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(folder.Win(plat::FromUtf8(logName)), 10));
    manager->SetLogfile(&log);
    const bool loaded = ResManagerLoad(*file, l.language);
    manager->SetLogfile(before);
    ASSERT_TRUE(loaded);
    log.Flush();
    const std::string logText = testsupport::LogFileAsUtf8(folder.Posix(logName));
    EXPECT_EQ(logText.find("Unknown key combination"), std::string::npos) << logText;
    EXPECT_EQ(logText.find("Invalid key combination"), std::string::npos) << logText;

    for (const ResManagerHotKeyText& t : texts) {
      if (t.language != l.written) continue;
      SCOPED_TRACE(t.resid + " '" + t.text + "'");
      VXRMCommand command;
      ASSERT_TRUE(manager->GetCommand(CString(plat::FromUtf8(t.resid)), command));
      const std::vector<CVXRMHotKey::SHotKeyData>& keys = command.HotKey().Keys();
      EXPECT_FALSE(keys.empty());
      for (int f : ResManagerFunctionKeys(t.text)) {
        const WORD vk = static_cast<WORD>(VK_F1 + f - 1);
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.Key1 == vk || k.Key2 == vk; }))
            << "F" << f;
        for (const auto& k : keys) EXPECT_TRUE(k.Key1 != 'F' && k.Key2 != 'F') << ResManagerKeyText(k);
        EXPECT_NE(plat::ToUtf8(command.GetHotKeyName().view()).find("F" + std::to_string(f)), std::string::npos)
            << plat::ToUtf8(command.GetHotKeyName().view());
      }
    }

    // No key with its modifiers starts two commands of one menu.
    std::map<LONG, const VXRMCommand*> byId;
    for (const VXRMCommand& command : manager->Commands()) byId[command.ID()] = &command;
    std::function<void(const std::vector<VXRMMenuItemBase*>&, std::set<LONG>&)> collect =
        [&](const std::vector<VXRMMenuItemBase*>& items, std::set<LONG>& ids) {
          for (const VXRMMenuItemBase* item : items) {
            if (item->Type() == VXRMMenuItemBase::eMenu)
              collect(static_cast<const VXRMMenu*>(item)->Items(), ids);
            else if (item->Type() == VXRMMenuItemBase::eItem)
              ids.insert(item->CommandID() ? item->CommandID() : item->ID());
          }
        };
    size_t menus = 0;
    for (const VXRMMenuItemBase* menu : manager->Menus()) {
      if (menu->Type() != VXRMMenuItemBase::eMenu) continue;
      ++menus;
      std::set<LONG> ids;
      collect(static_cast<const VXRMMenu*>(menu)->Items(), ids);
      std::map<std::string, std::vector<std::string>> owners;
      for (LONG id : ids) {
        const auto command = byId.find(id);
        if (command == byId.end()) continue;
        for (const auto& k : command->second->HotKey().Keys())
          owners[ResManagerKeyText(k)].push_back(plat::ToUtf8(manager->GetCommandResID(id).view()));
      }
      for (const auto& [key, commands] : owners)
        EXPECT_EQ(commands.size(), 1u) << plat::ToUtf8(menu->ResID().view()) << " " << key << ": " << commands[0]
                                       << ", " << commands[1];
    }
    EXPECT_GT(menus, 10u);

    // The frame's shortcut table: each key with its modifiers once.
    HACCEL table = manager->CreateAcceleratorTableFromMenu(128, false);
    ASSERT_NE(table, nullptr);
    std::vector<ACCEL> accels(static_cast<size_t>(::CopyAcceleratorTableW(table, nullptr, 0)));
    ::CopyAcceleratorTableW(table, accels.data(), static_cast<int>(accels.size()));
    ::DestroyAcceleratorTable(table);
    EXPECT_FALSE(accels.empty());
    std::map<std::pair<BYTE, WORD>, std::vector<DWORD>> bound;
    for (const ACCEL& a : accels) {
      EXPECT_FALSE(a.key == 'F' && !(a.fVirt & (FCONTROL | FALT | FSHIFT))) << a.cmd;
      bound[{a.fVirt, a.key}].push_back(a.cmd);
    }
    for (const auto& [key, commands] : bound)
      EXPECT_EQ(commands.size(), 1u) << "key " << key.second << " flags " << int(key.first) << ": " << commands[0];
  }
}

// A view's command icons from a strip: each command gets its picture in every
// state; an unknown bitmap, or one narrower than the pictures asked for, gives none.
TEST(RKResManager, AnImageStripGivesItsFirstPicturesToTheCommands) {
  testsupport::TestFolder folder;
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(ResManagerMarkupFile(folder, true).c_str(), error, false)) << plat::ToUtf8(error.view());
  const UINT ids[] = {40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008, 40009, 40010, 40011, 40012};
  const struct {
    const char* what;
    LONG bitmap;
    bool grey;
    int count;
    bool added;
  } cases[] = {{"the whole tag-class strip in colour", 52, false, 6, true},
               {"three pictures grey", 48, true, 3, true},
               {"more pictures than the strip holds", 52, false, 7, false},
               {"an unknown bitmap", 77, false, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CXTPImageManager images;
    EXPECT_EQ(manager->AddImageStrip(&images, c.bitmap, c.grey, ids, c.count), c.added);
    for (int i = 0; i < 12; ++i) {
      CXTPImageManagerIcon* icon = images.GetImage(ids[i], 16);
      EXPECT_EQ(icon != nullptr, c.added && i < c.count) << ids[i];
      if (!icon) continue;
      EXPECT_EQ(icon->GetWidth(), 16);
      for (XTPImageState state : {xtpImageNormal, xtpImageDisabled, xtpImageHot, xtpImageChecked, xtpImagePressed})
        EXPECT_TRUE(icon->HasState(state)) << ids[i] << " state " << state;
    }
  }
}

namespace {

// Qt's key code of Escape (Qt::Key_Escape).
constexpr int kResManagerEscape = 0x01000000;

std::string ResManagerMenuShape(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
  std::string shape;
  for (const auto& e : entries) {
    if (!shape.empty()) shape += ", ";
    shape += e.separator ? std::string("-") : plat::ToUtf8(e.text);
  }
  return shape;
}

// Commands Open, Close and the script placeholder 45233; a context menu
// with the placeholder between them, one with the placeholder alone, and
// one without it.
std::u16string ResManagerMenuFile(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 7);
  file.Set("id_map", testsupport::ResourceIDSection("", {{"ID_CTX_OPEN", 40101},
                                                         {"ID_CTX_CLOSE", 40102},
                                                         {"ID_SCRIPT_ITEMS", 45233},
                                                         {"IDM_CTX_SCRIPTS", 40200},
                                                         {"IDM_CTX_PLAIN", 40201}}));
  file.Set("command_table",
           "<base_id>32000</base_id><command_group>"
           "<cmd resid=\"ID_CTX_OPEN\"><c xml:lang=\"x-default\">Open</c></cmd>"
           "<cmd resid=\"ID_CTX_CLOSE\"><c xml:lang=\"x-default\">Close</c></cmd>"
           "<cmd resid=\"ID_SCRIPT_ITEMS\"><c xml:lang=\"x-default\">Scripts</c></cmd></command_group>");
  file.Set("menu_table",
           "<menu resid=\"IDM_CTX_SCRIPTS\"><name><n xml:lang=\"x-default\">Context</n></name>"
           "<item>ID_CTX_OPEN</item><item>ID_SCRIPT_ITEMS</item><item>ID_CTX_CLOSE</item></menu>"
           "<menu resid=\"IDM_CTX_PLAIN\"><name><n xml:lang=\"x-default\">Plain</n></name>"
           "<item>ID_CTX_OPEN</item><separator/><item>ID_CTX_CLOSE</item></menu>");
  return file.WriteTo(folder, "orvida5res.xml");
}

}  // namespace

TEST(RKResManager, AContextMenuShowsWithoutItsScriptPlaceholder) {
  if (!testsupport::InFreshProcess()) return;
  CWnd owner;
  ASSERT_TRUE(ResManagerStart(owner));
  {
    CWinApp app;
    AfxSetMainWnd(&owner);
    testsupport::TestFolder folder;
    CRKResManager* manager = CRKResManager::Instance();
    manager->SetLanguage(u"x-default");
    CString error;
    ASSERT_TRUE(manager->Load(ResManagerMenuFile(folder).c_str(), error, false)) << plat::ToUtf8(error.view());
    CXTPCommandBars commandBars;
    const struct {
      const char* what;
      LONG menu;
      DWORD scriptKey;
      std::vector<LONG> remove;
      std::string shape;
    } cases[] = {
        {"the placeholder between two commands goes without a trace", 40200, 7, {}, "Open, Close"},
        {"a key of 0 asks for no scripts", 40200, 0, {}, "Open, Close"},
        {"a menu without the placeholder is unchanged", 40201, 7, {}, "Open, -, Close"},
        {"a command asked to go goes too", 40200, 7, {40102}, "Open"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<plat::ui::MenuEntryForTesting> shown;
      plat::ui::TypeIntoPopupMenuForTesting({kResManagerEscape}, &shown);
      testsupport::Watchdog watchdog("the context menu", 120);
      // The command bars report a menu tracked, also one left with Escape.
      EXPECT_TRUE(manager->TrackPopupMenu(c.menu, &commandBars, &c.remove, TPM_RIGHTBUTTON, &owner, c.scriptKey, 50, 50));
      EXPECT_EQ(ResManagerMenuShape(shown), c.shape);
    }
    EXPECT_FALSE(manager->TrackPopupMenu(40200, 50, 50, nullptr, 0)) << "no command bars";
    AfxSetMainWnd(nullptr);
  }
  owner.DestroyWindow();
  plat::ui::StopGui();
}

// The hideable commands of every resource menu, at any depth, are hidden in
// the command bars; the others stay.
TEST(RKResManager, HideableCommandsAreHiddenInTheCommandBars) {
  testsupport::TestFolder folder;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 7);
  file.Set("id_map", testsupport::ResourceIDSection("", {{"ID_CTX_OPEN", 40101},
                                                         {"ID_CTX_CLOSE", 40102},
                                                         {"ID_CTX_FIND", 40103},
                                                         {"IDM_CTX_TOP", 40200}}));
  file.Set("command_table",
           "<base_id>32000</base_id><command_group>"
           "<cmd resid=\"ID_CTX_OPEN\"><c xml:lang=\"x-default\">Open</c></cmd>"
           "<cmd resid=\"ID_CTX_CLOSE\"><c xml:lang=\"x-default\">Close</c></cmd>"
           "<cmd resid=\"ID_CTX_FIND\"><c xml:lang=\"x-default\">Find</c></cmd></command_group>");
  file.Set("menu_table",
           "<menu resid=\"IDM_CTX_TOP\"><name><n xml:lang=\"x-default\">Top</n></name>"
           "<item>ID_CTX_OPEN</item><item canhide=\"true\">ID_CTX_CLOSE</item>"
           "<menu resid=\"IDM_CTX_SUB\"><name><n xml:lang=\"x-default\">Sub</n></name>"
           "<item canhide=\"1\">ID_CTX_FIND</item></menu></menu>");
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetLanguage(u"x-default");
  CString error;
  ASSERT_TRUE(manager->Load(file.WriteTo(folder, "orvida5res.xml").c_str(), error, false)) << plat::ToUtf8(error.view());
  CXTPCommandBars commandBars;
  ASSERT_TRUE(manager->RegisterHideableCommands(&commandBars));
  EXPECT_FALSE(commandBars.IsCommandHidden(40101));
  EXPECT_TRUE(commandBars.IsCommandHidden(40102));
  EXPECT_TRUE(commandBars.IsCommandHidden(40103));
  EXPECT_FALSE(manager->RegisterHideableCommands(nullptr));
}
