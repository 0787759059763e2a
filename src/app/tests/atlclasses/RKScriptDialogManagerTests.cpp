// The script dialog manager over real modeless script dialogs on the
// offscreen platform, as one table over two dialogs of thread A, one of
// thread B and one of A without a window: closing a thread without
// dialogs, closing A's (both ended with Cancel, the windowless one dropped
// unasked, B's kept), closing all with 0; Remove of a dialog not listed;
// and a dialog's modal loop ended by the manager while it runs.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "src/app/atlclasses/DlgScriptBase.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"
#include "win32/Sync.h"

namespace {

class ScriptDialogManager : public ServiceObjectTest {
 protected:
  void SetUp() override {
    ServiceObjectTest::SetUp();
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  }
  static std::shared_ptr<CDlgScriptBase> MakeDialog(bool withWindow) {
    auto dialog = std::make_shared<CDlgScriptBase>();
    if (withWindow) {
      EXPECT_TRUE(dialog->CreateModeless(nullptr, false, false, nullptr));
    }
    return dialog;
  }
};

// Ends nothing but records that it was asked, to tell a dialog without a
// window from one the manager called.
class CountingScriptDialog : public CDlgScriptBase {
 public:
  void EndModal(int nResult) override {
    ++m_nEnds;
    CDlgScriptBase::EndModal(nResult);
  }
  int m_nEnds = 0;
};

TEST_F(ScriptDialogManager, ClosingAThreadEndsItsDialogsWithCancelAndKeepsTheOthers) {
  CRKScriptDialogManager manager;
  const uint32_t threadA = ::GetCurrentThreadId();
  auto a1 = MakeDialog(true), a2 = MakeDialog(true), b1 = MakeDialog(true);
  auto windowless = std::make_shared<CountingScriptDialog>();
  manager.Add(a1);
  manager.Add(windowless);
  manager.Add(a2);
  uint32_t threadB = 0;
  std::thread([&] {
    threadB = ::GetCurrentThreadId();
    manager.Add(b1);
  }).join();
  ASSERT_EQ(manager.GetCountForTesting(), 4u);

  struct Case {
    const char* what;
    uint32_t owner;
    size_t left;
    int a1Result, a2Result, b1Result;
  };
  // Each dialog starts with the result 1 (OK); a closed one has 2.
  const Case cases[] = {
      {"a thread without dialogs", threadA + threadB + 1, 4, 1, 1, 1},
      {"thread A", threadA, 1, 2, 2, 1},
      {"thread A again", threadA, 1, 2, 2, 1},
      {"every thread", 0, 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager.CloseDialogs(c.owner);
    EXPECT_EQ(manager.GetCountForTesting(), c.left);
    EXPECT_EQ(a1->GetResult(), c.a1Result);
    EXPECT_EQ(a2->GetResult(), c.a2Result);
    EXPECT_EQ(b1->GetResult(), c.b1Result);
    EXPECT_EQ(windowless->m_nEnds, 0) << "a dialog without a window is dropped unasked";
  }
  // A dialog not listed (any more): nothing changes.
  manager.Add(b1);
  manager.Remove(a1);
  EXPECT_EQ(manager.GetCountForTesting(), 1u);
  manager.Remove(b1);
  EXPECT_EQ(manager.GetCountForTesting(), 0u);
}

CRKScriptDialogManager* g_managerToClose = nullptr;
uint32_t g_ownerToClose = 0;

TEST_F(ScriptDialogManager, ClosingEndsTheModalLoopADialogRunsWithCancel) {
  CRKScriptDialogManager manager;
  auto dialog = MakeDialog(true);
  dialog->ShowDialog();
  manager.Add(dialog);
  g_managerToClose = &manager;
  g_ownerToClose = ::GetCurrentThreadId();
  // The stop comes while the loop waits, as a script's stop does.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    g_managerToClose->CloseDialogs(g_ownerToClose);
  });
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(dialog->RunModalLoop(), CDlgScriptBase::kResultCancel);
  EXPECT_FALSE(dialog->IsInModalLoop());
  EXPECT_FALSE(dialog->IsWindowVisible()) << "the ended dialog is hidden";
  EXPECT_EQ(manager.GetCountForTesting(), 0u);
  manager.Remove(dialog);
  EXPECT_EQ(manager.GetCountForTesting(), 0u);
}

}  // namespace
