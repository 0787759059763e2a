// The HTML template panel over a real catalogue, on an X server of each
// test's own, with templates the test writes in the user folder of the
// app-panel folder:
// - the automatic choice picks the template by the focused file's
//   extension; a text template changed on disk is read again at the next
//   display while its time is set;
// - a file whose name holds a script shows that name as text, and the
//   page's own script and title stay as the template has them;
// - an HTML application hears "onOrvidaEvent" on a focus change and is not
//   loaded again;
// - a stored last template that is gone starts on the automatic choice, one
//   that is there is chosen again, and the choice is stored per panel;
// - the panel's template-script runner, started on a script of the test:
//   the method's page shows the focused file and follows a new focus, a
//   script error shows as text, and the panel going ends a method that
//   never returns.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/panes/RKHTMLTemplateWnd.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/scripting/WWBDelegate.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/panes/xvfb/HTMLPanelTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ThreadNames.h"
#include "ui/XTPToolBar.h"
#include "win32/TextConv.h"

namespace {

// A file name cannot hold "/", so the script comes as an element's handler.
constexpr const char kTemplateScriptName[] = "<img src=x onerror=\"document.title='x'\">";

std::string TextPage(const std::string& prefix) {
  return "<html><head><title>kept</title><script>function title() { return document.title; }\n"
         "function shown() { return document.getElementById('v').textContent; }</script></head>"
         "<body><p id='v'>" + prefix + ":{File.Name}</p></body></html>";
}

constexpr const char kTemplateAppPage[] = R"(<html><body><script>
var heard = 0; window.onOrvidaEvent = function(e) { heard += 1; };
function heardCount() { return String(heard); }
function mark() { window.stamp = 'yes'; return 'yes'; }
function marked() { return window.stamp || 'no'; }
</script></body></html>)";

std::string Descriptor(const char* name, const char* kind, const char* mask, const char* file) {
  return std::string("<?xml version='1.0'?><orvida_html_template><name>") + name + "</name><app_type>" + kind +
         "</app_type><file_mask>" + mask + "</file_mask><html_file>" + file + "</html_file></orvida_html_template>";
}

class HTMLTemplateWndTest : public ::testing::Test {
 protected:
  static constexpr int kPanel = 3;

  // True in the test's own process once the panel is shown on the test's X
  // server; false in the first process, which has taken the verdict over.
  bool Start(const std::function<void()>& beforePanel = {}) {
    if (!program_.Start()) return false;
    Write("user/jpeg.xml", Descriptor("JPEG", "template", "\\.JPG", "jpeg.html"));
    Write("user/jpeg.html", TextPage("jpg"));
    Write("user/tiff.xml", Descriptor("TIFF", "app", "\\.TIF", "tiff.html"));
    Write("user/tiff.html", kTemplateAppPage);
    const bool opened = program_.OpenCatalogue(4, [](CRKCatFile5& file) {
      if (file.Oid() == 2 || file.Oid() == 4) file.Properties().Name.Replace(u".jpg", u".tif");
      if (file.Oid() == 3) file.Properties().Name = CString(plat::FromUtf8(kTemplateScriptName).c_str()) + u".jpg";
    });
    if (!opened) return false;
    if (beforePanel) beforePanel();
    if (!host_.CreateEx(0, nullptr, u"Panel", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0))
      return false;
    panel_ = std::make_unique<CRKHTMLTemplateWnd>(kPanel);
    CRect client;
    host_.GetClientRect(&client);
    return panel_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 77) && panel_->GetHTMLWnd() &&
           panel_->GetCombo();
  }
  void TearDown() override {
    panel_.reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    program_.Stop();
  }

  void Write(const std::string& relative, const std::string& text) { program_.Write(relative, text); }
  // The page's answer as text; "failed" when the call failed.
  std::string Call(const char16_t* function) { return htmlpaneltest::PageAnswer(*panel_->GetHTMLWnd(), function); }
  // Shows the files and waits until the page is ready and answers the text.
  bool ShowsAfter(std::vector<UINT> ids, UINT focus, const char16_t* function, const std::string& text) {
    panel_->ShowFiles(ids, focus, false);
    return testsupport::PumpUntil([&] { return panel_->GetHTMLWnd()->IsReady() && Call(function) == text; });
  }
  std::string TemplateFile() {
    const std::string path = plat::ToUtf8(panel_->GetTemplatePath().GetString());
    return path.substr(path.find_last_of("\\/") + 1);
  }

  htmlpaneltest::Program program_;
  testsupport::TestFolder& folder_ = program_.folder;
  CWnd host_;
  std::unique_ptr<CRKHTMLTemplateWnd> panel_;
};


}  // namespace

TEST_F(HTMLTemplateWndTest, TheScriptRunnersPageShowsTheFocusedFileAndItsErrorsAsText) {
  std::unique_ptr<apptest::RegisteredLibrary> library;
  if (!Start([&] {
        library = std::make_unique<apptest::RegisteredLibrary>(folder_);
        program_.app.CreateApplicationObjectForTesting();
      }))
    return;
  ASSERT_TRUE(library->Registered());
  CWWBDelegate* runner = panel_->GetScriptRunner();
  ASSERT_NE(runner, nullptr);
  Write("render.bas",
        "Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)\r\n"
        "  If FocusedFile.NameExt = \"IMG_4.tif\" Then FocusedFile.NoSuchMember\r\n"
        "  Result = \"<html><head><script>function shown() { return document.getElementById('v').textContent; }"
        "</script></head><body><p id='v'>\" & FocusedFile.NameExt & \" of \" & SelectedFiles.Count & "
        "\"</p></body></html>\"\r\n"
        "End Sub\r\n");
  runner->SetScriptFile(CString(folder_.Win(u"apppanel\\render.bas").c_str()));
  const auto shows = [&](UINT focus, const std::string& text) {
    runner->SetFiles(focus, {1, focus});
    runner->RequestCall();
    return testsupport::PumpUntil([&] { return panel_->GetHTMLWnd()->IsReady() && Call(u"shown") == text; });
  };
  runner->BeginInvoke();
  ASSERT_TRUE(shows(1, "IMG_1.jpg of 2")) << Call(u"shown");
  EXPECT_EQ(panel_->GetHTMLWnd()->GetFileID(), 0u) << "the panel's own focus was never set";
  ASSERT_TRUE(shows(2, "IMG_2.tif of 2")) << "a new focus, a new page";

  // An error: the runner's logged line replaces the method's page.
  runner->SetFiles(4, {4});
  runner->RequestCall();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->GetHTMLWnd()->IsReady() && Call(u"shown") == "failed"; }));
  EXPECT_EQ(plat::ToUtf8(runner->GetErrorText().GetString()).rfind("Error in HTML Template script '", 0), 0u);
  ASSERT_TRUE(shows(1, "IMG_1.jpg of 2")) << "the runner stays ready after an error";

  // A method that never returns ends with the panel.
  Write("loop.bas",
        "Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)\r\n"
        "  Do: Loop\r\nEnd Sub\r\n");
  panel_.reset();
  EXPECT_EQ(testsupport::ThreadsNamed("CWWBDelegate"), 0u);
  panel_ = std::make_unique<CRKHTMLTemplateWnd>(kPanel);
  ASSERT_TRUE(panel_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 78));
  runner = panel_->GetScriptRunner();
  runner->SetScriptFile(CString(folder_.Win(u"apppanel\\loop.bas").c_str()));
  runner->SetFiles(1, {1});
  runner->BeginInvoke();
  runner->RequestCall();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return testsupport::ThreadsNamed("CWWBDelegate") == 1; }));
  panel_.reset();
  EXPECT_EQ(testsupport::ThreadsNamed("CWWBDelegate"), 0u);
}

TEST_F(HTMLTemplateWndTest, TheAutomaticChoiceShowsTheTextTemplateOfTheExtensionAndReadsItAgainWhenChanged) {
  if (!Start()) return;
  CXTPControlComboBox& combo = *panel_->GetCombo();
  ASSERT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetLBText(0), u"Automatic");
  EXPECT_EQ(combo.GetLBText(1), u"JPEG (user)");
  EXPECT_EQ(combo.GetLBText(2), u"TIFF (user)");

  ASSERT_TRUE(ShowsAfter({1}, 1, u"shown", "jpg:IMG_1")) << Call(u"shown");
  EXPECT_EQ(TemplateFile(), "jpeg.html");
  EXPECT_FALSE(panel_->GetHTMLWnd()->m_bEventsEnabled);

  // A new content with a later time: the next display reads it.
  Write("user/jpeg.html", TextPage("changed"));
  const std::filesystem::path page = folder_.Posix("apppanel/user/jpeg.html");
  std::filesystem::last_write_time(page, std::filesystem::last_write_time(page) + std::chrono::seconds(5));
  ASSERT_TRUE(ShowsAfter({1}, 1, u"shown", "changed:IMG_1")) << Call(u"shown");
}

TEST_F(HTMLTemplateWndTest, AFileNameHoldingAScriptShowsAsTextAndThePageKeepsItsTitle) {
  if (!Start()) return;
  ASSERT_TRUE(ShowsAfter({1}, 1, u"shown", "jpg:IMG_1"));
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    panel_->ShowFiles({3}, 3, false);
    return testsupport::PumpUntil([&] { return panel_->GetHTMLWnd()->IsReady(); }) && Call(u"shown") != "jpg:IMG_1";
  }));
  EXPECT_EQ(Call(u"shown"), std::string("jpg:") + kTemplateScriptName) << "the name is shown as it is";
  EXPECT_EQ(Call(u"title"), "kept") << "the name's script did not run";
}

TEST_F(HTMLTemplateWndTest, AnHTMLApplicationHearsAFocusChangeInsteadOfBeingLoadedAgain) {
  if (!Start()) return;
  panel_->ShowFiles({2}, 2, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->GetHTMLWnd()->IsReady() && Call(u"mark") == "yes"; }));
  EXPECT_EQ(TemplateFile(), "tiff.html");
  EXPECT_TRUE(panel_->GetHTMLWnd()->m_bEventsEnabled);
  const CString location = panel_->GetHTMLWnd()->GetURL();
  const int before = std::stoi(Call(u"heardCount"));
  panel_->ShowFiles({2, 4}, 4, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Call(u"heardCount") == std::to_string(before + 1); })) << Call(u"heardCount");
  EXPECT_EQ(Call(u"marked"), "yes") << "the page was not loaded again";
  EXPECT_EQ(panel_->GetHTMLWnd()->GetURL(), location);
  EXPECT_EQ(panel_->GetHTMLWnd()->GetFileID(), 4u);
}

TEST_F(HTMLTemplateWndTest, TheStoredLastTemplateIsChosenAgainUnlessItIsGone) {
  const std::u16string key = CRKHTMLTemplateWnd::LastTemplateKey(kPanel).GetString();
  if (!Start([&] {
        VXSettingsStore::Instance()->SetStringUM(key.c_str(), folder_.Win(u"apppanel\\user\\gone.html").c_str());
      }))
    return;
  EXPECT_EQ(panel_->GetCombo()->GetCurSel(), 0) << "a template that is gone starts on the automatic choice";
  // Choosing the application template by hand shows it for a JPEG too.
  // The files only stored (a skipped display stops the pending one), then the choice.
  panel_->ShowFiles({1}, 1, true);
  panel_->GetCombo()->SetCurSel(2);
  panel_->SendMessage(WM_COMMAND, CRKHTMLTemplateWnd::kCmdCombo, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return TemplateFile() == "tiff.html"; }));
  panel_->StoreLastTemplate();
  EXPECT_EQ(plat::ToUtf8(VXSettingsStore::Instance()->GetStringUM(key.c_str(), u"").GetString()),
            plat::ToUtf8(folder_.Win(u"apppanel\\user\\tiff.html")));

  panel_.reset();
  panel_ = std::make_unique<CRKHTMLTemplateWnd>(kPanel);
  ASSERT_TRUE(panel_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 78));
  EXPECT_EQ(panel_->GetCombo()->GetCurSel(), 2) << "the stored template is chosen again";
}
