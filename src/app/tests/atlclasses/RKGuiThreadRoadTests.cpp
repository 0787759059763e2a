#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"

namespace {

// A window member called from a worker thread runs on the GUI thread and
// hands its result (or its failure) back to the worker; on the GUI thread
// itself it runs in place.
TEST(RKGuiThreadRoad, AWindowMemberCalledFromAWorkerRunsOnTheGuiThread) {
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, u"STATIC", u"first", WS_POPUP, CRect(0, 0, 40, 20), nullptr, 0));
  auto* raw = new CTestScriptObject;
  raw->m_window = &window;
  _com_ptr_t<IScriptSettings> object(raw);
  const std::thread::id gui = std::this_thread::get_id();

  struct WorkerSaw {
    HRESULT set = S_FALSE, failing = S_FALSE, read = S_FALSE;
    std::u16string text;
    std::thread::id setThread, readThread;
  } saw;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    saw.set = object->Delete(const_cast<BSTR>(u"from the worker"));
    saw.setThread = raw->m_windowThread;
    saw.failing = object->Delete(const_cast<BSTR>(u"rk"));
    raw->m_windowThread = {};
    VARIANT shown;
    saw.read = object->Names(&shown);
    saw.readThread = raw->m_windowThread;
    saw.text = std::u16string(shown.Text().GetString());
    done = true;
  });
  // The GUI thread handles its messages meanwhile, as its loop does.
  const bool finished = testsupport::PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(saw.set, S_OK);
  EXPECT_EQ(saw.setThread, gui);
  // The window work's exception reaches the member's guard on the worker.
  EXPECT_EQ(saw.failing, E_FAIL);
  EXPECT_EQ(saw.read, S_OK);
  EXPECT_EQ(saw.readThread, gui);
  EXPECT_EQ(saw.text, u"from the worker");
  CString now;
  window.GetWindowText(now);
  EXPECT_EQ(std::u16string(now.GetString()), u"from the worker");

  // On the GUI thread the member runs in place, without a message.
  raw->m_windowThread = {};
  EXPECT_EQ(object->Delete(const_cast<BSTR>(u"in place")), S_OK);
  EXPECT_EQ(raw->m_windowThread, gui);
  window.DestroyWindow();
  CRKGuiThreadRoad::Close();
}

}  // namespace
