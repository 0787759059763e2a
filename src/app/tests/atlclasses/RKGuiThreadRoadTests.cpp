#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <filesystem>

#include "com/LocalServer.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/tests/atlclasses/OutsideCaller.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "ui/Gui.h"

namespace {

// A window member called from a worker thread runs on the GUI thread and
// hands its result (or its failure) back to the worker; on the GUI thread
// itself it runs in place.
// In a process of its own: the road's closing ends the process's service
// of other programs' calls, which later tests of this program rely on.
TEST(RKGuiThreadRoad, AWindowMemberCalledFromAWorkerRunsOnTheGuiThread) {
  if (!testsupport::InFreshProcess()) return;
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

// Makes the tests' object over the test's window, noting the thread it is made on.
class RoadTestFactory : public IClassFactory {
 public:
  explicit RoadTestFactory(CWnd* window) : m_window(window) {}
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    madeOn = std::this_thread::get_id();
    CTestScriptObject* object = RKNewScriptObject<CTestScriptObject>();
    object->m_window = m_window;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  std::thread::id madeOn;

 private:
  CWnd* m_window;
};

// Another program's calls come through the road's window: made and run on
// the GUI thread while its loop turns.
// In a process of its own: the road's closing ends the process's service
// of other programs' calls, which later tests of this program rely on.
TEST(RKGuiThreadRoad, CallsFromAnotherProgramRunOnTheGuiThread) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  testsupport::TestFolder folder;
  const COutsideCallerForTesting caller(folder, CLSID_ScriptSettings);
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, u"STATIC", u"shown here", WS_POPUP, CRect(0, 0, 40, 20), nullptr, 0));
  auto* factory = new RoadTestFactory(&window);
  _com_ptr_t<IClassFactory> kept(factory);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_ScriptSettings, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

  const std::string err = folder.Posix("automate");
  const std::unique_ptr<testsupport::ProgramChild> started = caller.Start({"Names"}, err);
  testsupport::ProgramChild& tool = *started;
  // The GUI thread's loop turns meanwhile; the call waits for it.
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    return testsupport::FileBytes(err + ".out").find('\n') != std::string::npos || !tool.Err().empty();
  })) << tool.Err();
  EXPECT_EQ(tool.Wait(), 0) << tool.Err();
  EXPECT_EQ(testsupport::FileBytes(err + ".out"), "shown here\n");
  EXPECT_EQ(factory->madeOn, std::this_thread::get_id());

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  window.DestroyWindow();
  CRKGuiThreadRoad::Close();
}

}  // namespace
