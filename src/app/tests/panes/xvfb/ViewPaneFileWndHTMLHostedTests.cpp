// The HTML side panes in the real database view over a real catalogue, on
// an X server of each test's own, with a text template the test writes in
// the user folder of the app-panel folder:
// - showing an HTML pane makes the template panel in its slot, bound to
//   the active client's container and its own pane, and the page shows the
//   template's text for the container's focused file, then for the next
//   focus the file window notifies;
// - the pane's layout store (application event 9) stores the panel's
//   chosen template under the pane's instance;
// - the web engine's libraries are mapped only once the first HTML pane
//   shows its page, not with the view and its other panes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"
#include "src/app/filewnd/ViewPaneFileWndHTMLHosted.h"
#include "src/app/panes/RKHTMLTemplateWnd.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/tests/panes/xvfb/HTMLPanelTestSupport.h"
#include "testsupport/MappedLibraries.h"
#include "testsupport/OffscreenGui.h"
#include "ui/XTPToolBar.h"
#include "win32/TextConv.h"

namespace {

using View = CViewWndDatabase;

// The file window's container as the client's file window answers it: the
// selection and focus the test sets.
class HTMLPaneContainer : public VXFileWndContainerBase {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  void GetSelectedFileIds(std::vector<UINT>& ids, bool bAddFocused) override {
    ids = selected;
    if (bAddFocused && focused) ids.push_back(focused);
  }
  UINT GetFocusedFileId() override { return focused; }
  std::vector<UINT> selected;
  UINT focused = 0;
};

class HTMLPaneClient : public CViewWndClientBase {
 public:
  explicit HTMLPaneClient(CViewWndDatabaseClient* owner) : CViewWndClientBase(owner), fileWnd(1, &container) {}
  VXFileWnd* GetFileWnd() override { return &fileWnd; }
  void ReloadFileWnd(bool) override {}
  HTMLPaneContainer container;
  VXFileWnd fileWnd;
};

class HTMLPaneTest : public ::testing::Test {
 protected:
  // True in the test's own process once the view is shown on the test's X
  // server; false in the first process, which has taken the verdict over.
  bool Start() {
    if (!program_.Start()) return false;
    program_.Write("user/jpeg.xml", "<?xml version='1.0'?><orvida_html_template><name>JPEG</name><app_type>"
                                    "template</app_type><file_mask>\\.JPG</file_mask><html_file>jpeg.html"
                                    "</html_file></orvida_html_template>");
    program_.Write("user/jpeg.html", "<html><head><script>function shown() { return document.getElementById('v')"
                                     ".textContent; }</script></head><body><p id='v'>jpg:{File.Name}</p></body></html>");
    if (!program_.OpenCatalogue(3)) return false;
    CViewPaneFileWndHTMLHosted::InstallMaker();
    if (!host_.CreateEx(0, nullptr, u"Orvida", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 800), nullptr, 0))
      return false;
    AfxSetMainWnd(&host_);
    view_ = std::make_unique<View>();
    CRect client;
    host_.GetClientRect(&client);
    if (!view_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 501, nullptr)) return false;
    view_->RecalcLayout();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return view_->GetDatabaseClient() != nullptr; }));
    CViewWndDatabaseClient* clients = view_->GetDatabaseClient();
    client_ = clients ? dynamic_cast<HTMLPaneClient*>(clients->GetClient(CViewWndDatabaseClient::eTabFolders)) : nullptr;
    EXPECT_NE(client_, nullptr);
    return client_ != nullptr;
  }
  void TearDown() override {
    view_.reset();
    if (AfxGetMainWnd() == &host_) AfxSetMainWnd(nullptr);
    if (host_.m_hWnd) host_.DestroyWindow();
    program_.Stop();
  }

  // The shown pane's window, its panel made in its slot.
  CViewPaneFileWndContainerHTML* ShowPane(int id) {
    view_->ShowPanel(id);
    auto* pane = dynamic_cast<CViewPaneFileWndContainerHTML*>(view_->FindPaneWnd(id));
    return pane && Panel(*pane) ? pane : nullptr;
  }
  static CRKHTMLTemplateWnd* Panel(const CViewPaneFileWndContainerHTML& pane) {
    auto* hosted = dynamic_cast<CViewPaneFileWndHTMLHosted*>(pane.GetHosted());
    return hosted ? hosted->GetPanel() : nullptr;
  }
  // The page's text; "failed" while it does not answer.
  static std::string Shown(CRKHTMLTemplateWnd& panel) {
    CRKHTMLWnd& page = *panel.GetHTMLWnd();
    return page.IsReady() ? htmlpaneltest::PageAnswer(page, u"shown") : "failed";
  }

  htmlpaneltest::Program program_;
  CWnd host_;
  std::unique_ptr<View> view_;
  HTMLPaneClient* client_ = nullptr;
  CViewWndDatabaseClient::FixedClientsForTesting fixedClients_{
      [](CViewWndDatabaseClient* area, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index != CViewWndDatabaseClient::eTabFolders) return nullptr;
        return std::make_unique<HTMLPaneClient>(area);
      }};
};

}  // namespace

TEST_F(HTMLPaneTest, AShownHTMLPaneShowsTheTemplatesTextForTheFocusedFileAndFollowsTheFocus) {
  if (!Start()) return;
  client_->container.selected = {1, 2};
  client_->container.focused = 2;
  CViewPaneFileWndContainerHTML* pane = ShowPane(View::ePaneHTML1);
  ASSERT_NE(pane, nullptr) << "the pane has its panel";
  CRKHTMLTemplateWnd& panel = *Panel(*pane);
  EXPECT_EQ(pane->GetFileWndContainer(), &client_->container);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Shown(panel) == "jpg:IMG_2"; })) << Shown(panel);
  EXPECT_EQ(panel.GetFocusFileId(), 2u);
  EXPECT_EQ(panel.GetFileIds(), (std::vector<UINT>{1, 2}));

  // The file window's notice of a new focus reaches the visible pane.
  client_->container.focused = 3;
  // The notice's record stands for the focused file by its id.
  const CRKCatFile5 focused(3, u"IMG_3.jpg", 1);
  pane->SetFiles({1}, &focused, 0);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Shown(panel) == "jpg:IMG_3"; })) << Shown(panel);
  EXPECT_EQ(panel.GetFileIds(), (std::vector<UINT>{1}));
}

TEST_F(HTMLPaneTest, ThePanesLayoutStoreKeepsThePanelsChosenTemplateUnderItsInstance) {
  if (!Start()) return;
  CViewPaneFileWndContainerHTML* pane = ShowPane(View::ePaneHTML3);
  ASSERT_NE(pane, nullptr);
  CRKHTMLTemplateWnd& panel = *Panel(*pane);
  ASSERT_NE(panel.GetCombo(), nullptr);
  ASSERT_EQ(panel.GetCombo()->GetCount(), 2) << "the automatic choice and the user's template";
  panel.GetCombo()->SetCurSel(1);
  pane->StoreWorkspaceData();
  EXPECT_EQ(plat::ToUtf8(VXSettingsStore::Instance()->GetStringUM(CRKHTMLTemplateWnd::LastTemplateKey(3), u"").GetString()),
            plat::ToUtf8(program_.folder.Win(u"apppanel\\user\\jpeg.html")));
  EXPECT_EQ(VXSettingsStore::Instance()->GetStringUM(CRKHTMLTemplateWnd::LastTemplateKey(1), u"x"), CString(u"x"))
      << "the other panels' keys stay untouched";
}

TEST_F(HTMLPaneTest, TheWebEngineLoadsOnlyWhenTheFirstHTMLPaneShows) {
  if (!Start()) return;
  client_->container.focused = 2;
  for (const char* library : {"liborvuiwebengine.so", "libQt6WebEngineCore.so"}) {
    SCOPED_TRACE(library);
    EXPECT_FALSE(testsupport::LibraryMapped(library)) << "the view and its other panes are up";
  }
  CViewPaneFileWndContainerHTML* pane = ShowPane(View::ePaneHTML2);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Shown(*Panel(*pane)) == "jpg:IMG_2"; })) << Shown(*Panel(*pane));
  for (const char* library : {"liborvuiwebengine.so", "libQt6WebEngineCore.so"}) {
    SCOPED_TRACE(library);
    EXPECT_TRUE(testsupport::LibraryMapped(library));
  }
}
