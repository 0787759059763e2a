#pragma once
// What the viewer's file-list and grid tests share: forty small pictures the
// test writes and catalogues in one folder that has a custom order (the
// files in the reverse of their adding), the viewer as a popup window owned
// by a window of the test on the offscreen platform, the application's
// settings and task manager, the viewer's questions in a resource file of
// the test, and the keys a test holds down.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"

namespace viewersettest {

constexpr int kFiles = 40;

// The keys held while it lives (VK_ codes); none afterwards.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    std::array<BYTE, 256> state{};
    for (int key : keys) state[size_t(key)] = 0x80;
    ::SetKeyboardState(state.data());
  }
  ~HeldKeys() {
    std::array<BYTE, 256> state{};
    ::SetKeyboardState(state.data());
  }
};

// Presses the button of each task dialog that comes up while it lives and
// keeps the main texts, in order.
struct DialogAnswers {
  explicit DialogAnswers(int button) {
    script.step = [this, button] {
      HWND dialog = ::GetActiveWindow();
      HWND text = dialog ? ::GetDlgItem(dialog, kTaskDialogMainInstructionId) : nullptr;
      if (!text) return false;
      char16_t buffer[512] = {};
      ::SendMessageW(text, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
      shown.push_back(plat::ToUtf8(std::u16string(buffer)));
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      // Ready for the next one.
      script.PostMessage(testsupport::ModalScript::kStep);
      return true;
    };
    script.Start();
  }
  testsupport::ModalScript script;
  std::vector<std::string> shown;
};

class ViewerSetTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    ASSERT_TRUE(app_.StartTaskManagerForTesting());
    app_.LendEngineForTesting(engine.get());
    ASSERT_TRUE(LoadQuestions());
    for (int i = 0; i < kFiles; ++i) {
      const std::u16string name = u"set" + plat::FromUtf8(std::to_string(100 + i)) + u".jpg";
      ASSERT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + name), 24, 16, dxcachetest::Quarters(24, 16),
                                           plat::img::kFormatJPEG));
      CRKCatFile5 file(CString(name.c_str()), 0, folder);
      ASSERT_EQ(engine->AddFile(&file), 10001u);
      names_.push_back(name);
      ids_.push_back(Id(name.c_str()));
    }
    order_.assign(ids_.rbegin(), ids_.rend());
    ASSERT_EQ(engine->UpdateSortArray(CRKEngine5::eBlobSortArray1, folder, order_, 0), 10001u);
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  }
  void TearDown() override {
    if (viewer_ && viewer_->m_hWnd) {
      // Marks a test left are dropped, not asked about.
      for (UINT id : viewer_->GetFiles()) viewer_->SetMarked(id, false);
    }
    viewer_.reset();
    if (owner_.m_hWnd) owner_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
    plat::ui::SetMonitorsForTesting(nullptr);
  }

  bool LoadQuestions() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("message_table",
             "<message_group>"
             "<msg resid=\"VXR_MSG_VIEWER_MARKED_FILES\"><m xml:lang=\"x-default\"><cap>{0} marked</cap>"
             "<button btnid=\"1002\">Delete</button><button btnid=\"1003\">Flag</button>"
             "<button btnid=\"1004\">Rate</button></m></msg>"
             "<msg resid=\"VXR_MSG_VIEWER_REORDERED_FILES\"><m xml:lang=\"x-default\"><cap>Reordered</cap>"
             "<button btnid=\"1001\">Store</button><button btnid=\"1002\">Keep</button></m></msg>"
             "<msg resid=\"VXR_MSG_VIEWER_REORDERED_FILES_WARN\"><m xml:lang=\"x-default\"><cap>Not stored</cap></m></msg>"
             "</message_group>");
    CString error;
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  // The viewer shown in window mode with the grid layout (option 200).
  CRKViewerWnd& Make(int layout = 0) {
    viewer_ = std::make_unique<CRKViewerWnd>();
    EXPECT_TRUE(viewer_->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), &owner_, 101));
    viewer_->SetDisplayMode(CRKViewerWnd::eModeNormal, false);
    viewer_->GetProperties().SetInt(CRKViewerWnd::CProperties::eGridLayout, layout);
    return *viewer_;
  }
  // The first n files in their custom order, index `focus` current.
  void Give(size_t n, size_t focus) {
    const int key[2] = {CRKEngine5::eBlobSortArray1, int(folder)};
    viewer_->SetFiles(std::vector<UINT>(order_.begin(), order_.begin() + n), order_[focus], key);
  }
  void Command(UINT id) { viewer_->SendMessage(WM_COMMAND, id, 0); }
  void Setting(int id, bool on) { app_.GetAppSettings()->VXPGetProperty(id)->SetBool(on); }
  // The position of the file in the set given (order_), -1 for none.
  int Place(UINT id) const {
    const auto at = std::find(order_.begin(), order_.end(), id);
    return at == order_.end() ? -1 : int(at - order_.begin());
  }
  std::vector<int> ShownPlaces() const {
    std::vector<int> places;
    for (const CRKViewerImageWnd* image : viewer_->GetImageWnds()) places.push_back(Place(image->GetCurrentId()));
    return places;
  }

  COrvidaApp app_;
  CWnd owner_;
  std::unique_ptr<CRKViewerWnd> viewer_;
  std::vector<std::u16string> names_;
  std::vector<UINT> ids_;
  // The folder's custom order: the files in the reverse of their adding.
  std::vector<UINT> order_;
};

}  // namespace viewersettest
