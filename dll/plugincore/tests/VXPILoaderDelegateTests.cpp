// The background loader with a headless notifier window: the default
// plug-in on PNG files the tests write, and the loader test plug-in's slow,
// empty and throwing loads.
#include "plugincore/VXPILoaderDelegate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CorePlugInsFixture.h"
#include "imaging/VXPIP.h"
#include "testsupport/SemaphoreHolder.h"
#include "testsupport/TestWindow.h"
#include "testsupport/WaitLimit.h"
#include "ui/AfxWin.h"
#include "win32/SystemInfo.h"
#include "win32/TextConv.h"

namespace {

struct LoaderNote {
  WPARAM code;
  LPARAM value;
  DWORD result;
  DWORD flags;
};

// A window of the test thread that notes the loader's messages and deletes
// the result records.
class LoaderNotifier {
 public:
  LoaderNotifier() {
    HWND hwnd = testsupport::MakeTestWindow(0, 0, 1, 1, nullptr, Proc);
    EXPECT_TRUE(wnd.Attach(hwnd));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // The records still queued are deleted by handling them.
  ~LoaderNotifier() { plugcoretest::PumpPending(); }

  size_t Count(WPARAM code) const {
    size_t n = 0;
    for (const auto& note : notes) n += note.code == code;
    return n;
  }
  bool WaitForFinished(size_t count) {
    return plugcoretest::PumpUntil([&] { return Count(VXPILoaderDelegate::Finished) >= count; });
  }
  std::vector<WPARAM> Codes() const {
    std::vector<WPARAM> codes;
    for (const auto& note : notes)
      if (note.code != VXPILoaderDelegate::Progress) codes.push_back(note.code);
    return codes;
  }
  std::vector<DWORD> Results() const {
    std::vector<DWORD> results;
    for (const auto& note : notes)
      if (note.code == VXPILoaderDelegate::Finished) results.push_back(note.result);
    return results;
  }

  CWnd wnd;
  std::vector<LoaderNote> notes;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != VXPILoaderDelegate::MSG) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<LoaderNotifier*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LoaderNote note{wParam, lParam, 0, 0};
    if (wParam == VXPILoaderDelegate::Finished) {
      std::unique_ptr<VXPILoaderDelegate::SLoaderResult> record(
          reinterpret_cast<VXPILoaderDelegate::SLoaderResult*>(lParam));
      note.result = record->Result;
      note.flags = record->RequestFlags;
    }
    if (self) self->notes.push_back(note);
    return 0;
  }
};

// A started loader that is cancelled, killed and waited for when it goes.
struct RunningLoader {
  explicit RunningLoader(CWnd* notifier, const VXPIFileFormat::SLoadInfo* info = nullptr)
      : loader(std::make_unique<VXPILoaderDelegate>(info, notifier)) {
    EXPECT_NE(loader->BeginInvoke(), nullptr);
  }
  ~RunningLoader() {
    loader->Cancel();
    EXPECT_TRUE(loader->KillAndWait(60000));
    loader->EndInvoke();
  }
  VXPILoaderDelegate* operator->() { return loader.get(); }
  std::unique_ptr<VXPILoaderDelegate> loader;
};

// Until the request is taken and its load has ended.
bool LoaderSettled(VXPILoaderDelegate& loader) {
  return plugcoretest::PumpUntil([&] { return !loader.IsProcessing() && loader.WaitForCompletion(0); });
}

LONG LoaderSlots() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return static_cast<LONG>(std::max<DWORD>(info.dwNumberOfProcessors, 1) * 2);
}

}  // namespace

TEST(VXPILoaderDelegate, LoadsAPictureAndHandsItOver) {
  plugcoretest::CorePlugIns plugIns;
  const CString png = plugIns.WritePng(u"a.png", 40, 30);
  LoaderNotifier notifier;
  {
    RunningLoader loader(&notifier.wnd);
    loader->EnqueueFile(png, 0, 77);
    ASSERT_TRUE(notifier.WaitForFinished(1));
    EXPECT_EQ(notifier.Codes(), (std::vector<WPARAM>{VXPILoaderDelegate::Started, VXPILoaderDelegate::Finished}));
    EXPECT_EQ(notifier.notes.back().result, 1u);
    EXPECT_EQ(notifier.notes.back().flags, 77u);
    EXPECT_TRUE(loader->HasFile());
    EXPECT_EQ(loader->FileName(), png);
    VXPIP copy;
    ASSERT_TRUE(loader->GetFile(&copy, false));
    EXPECT_EQ(copy.Width(), 40);
    EXPECT_EQ(copy.Height(), 30);
    EXPECT_TRUE(loader->HasFile());
    VXPIP swapped;
    ASSERT_TRUE(loader->GetFile(&swapped, true));
    EXPECT_EQ(swapped.Width(), 40);
    // The picture moved: the buffer holds none now.
    EXPECT_FALSE(loader->HasFile());
  }
}

TEST(VXPILoaderDelegate, NoPictureFinishesWithZero) {
  plugcoretest::CorePlugIns plugIns;
  for (const char16_t* name : {u"a.noformat", u"a.empty"}) {
    SCOPED_TRACE(plat::ToUtf8(name));
    LoaderNotifier notifier;
    RunningLoader loader(&notifier.wnd);
    loader->EnqueueFile(plugIns.Path(name), 0, 0);
    ASSERT_TRUE(notifier.WaitForFinished(1));
    EXPECT_EQ(notifier.Codes(), (std::vector<WPARAM>{VXPILoaderDelegate::Started, VXPILoaderDelegate::Finished}));
    EXPECT_EQ(notifier.Results(), std::vector<DWORD>{0});
    EXPECT_FALSE(loader->HasFile());
    VXPIP target;
    EXPECT_FALSE(loader->GetFile(&target, false));
  }
}

// Nothing is posted; the worker frees the records (the leak checker would tell).
TEST(VXPILoaderDelegate, WithoutNotifierLoadsStillHappen) {
  plugcoretest::CorePlugIns plugIns;
  const CString png = plugIns.WritePng(u"b.png", 20, 10);
  RunningLoader loader(nullptr);
  for (int i = 0; i < 3; ++i) {
    loader->EnqueueFile(png, 0, 0);
    ASSERT_TRUE(LoaderSettled(*loader.loader));
  }
  EXPECT_TRUE(loader->HasFile());
  VXPIP target;
  EXPECT_TRUE(loader->GetFile(&target, true));
  EXPECT_EQ(target.Width(), 20);
}

// The second of two requests in a row is the picture in the buffer, whether
// the first was overwritten before the worker woke or aborted.
TEST(VXPILoaderDelegate, TheLastOfTwoRequestsEndsInTheBuffer) {
  plugcoretest::CorePlugIns plugIns;
  const CString wide = plugIns.WritePng(u"wide.png", 24, 8);
  const CString tall = plugIns.WritePng(u"tall.png", 8, 24);
  const CString slow = plugIns.Path(u"x.slow");
  RunningLoader loader(nullptr);
  for (int i = 0; i < 200; ++i) {
    const bool wideLast = i % 2 == 0;
    loader->EnqueueFile(i % 3 == 0 ? slow : (wideLast ? tall : wide), 0, 0);
    loader->EnqueueFile(wideLast ? wide : tall, 0, 0);
    ASSERT_TRUE(LoaderSettled(*loader.loader)) << i;
    VXPIP target;
    ASSERT_TRUE(loader->GetFile(&target, false)) << i;
    ASSERT_EQ(target.Width(), wideLast ? 24 : 8) << i;
  }
}

// A throwing plug-in ends its loader's loop, but the image lock and the
// semaphore slot are let go: HasFile answers and other loaders load, also
// after more throws than there are slots.
TEST(VXPILoaderDelegate, AThrowingPlugInLeavesTheOthersLoading) {
  plugcoretest::CorePlugIns plugIns;
  const CString png = plugIns.WritePng(u"c.png", 12, 12);
  for (LONG i = 0; i < LoaderSlots() + 1; ++i) {
    RunningLoader thrower(nullptr);
    thrower->EnqueueFile(plugIns.Path(u"x.throw"), 0, 0);
    ASSERT_TRUE(thrower->AsynchResult().Wait(testsupport::kHangMilliseconds));
    auto hasFile = std::async(std::launch::async, [&] { return thrower->HasFile(); });
    ASSERT_EQ(hasFile.wait_for(testsupport::kHangLimit), std::future_status::ready);
    EXPECT_FALSE(hasFile.get());
  }
  EXPECT_TRUE(plugIns.folder.Logged("the test plug-in throws"));
  LoaderNotifier notifier;
  RunningLoader other(&notifier.wnd);
  other->EnqueueFile(png, 0, 0);
  ASSERT_TRUE(notifier.WaitForFinished(1));
  EXPECT_EQ(notifier.Results(), std::vector<DWORD>{1});
}

// Another process holds every slot: no load starts until it is gone.
TEST(VXPILoaderDelegate, TheSharedLimitHoldsAcrossProcesses) {
  plugcoretest::CorePlugIns plugIns;
  const CString png = plugIns.WritePng(u"d.png", 16, 16);
  // A semaphore of this process's own: the slots of the real one come and go with other tests' loads.
  const std::string name = "VXPILoaderDelegateSema-" + std::to_string(::getpid());
  VXPILoaderSemaphoreForTesting own(CString(plat::FromUtf8(name).c_str()));
  testsupport::SemaphoreHolder holder(name, LoaderSlots());
  ASSERT_TRUE(holder.Holding());
  LoaderNotifier notifier;
  RunningLoader loader(&notifier.wnd);
  loader->EnqueueFile(png, 0, 0);
  // The worker has taken the request: it posts its start only with a slot.
  ASSERT_TRUE(plugcoretest::PumpUntil([&] { return !loader->WaitForCompletion(0); }));
  plugcoretest::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(notifier.notes.empty());
  EXPECT_TRUE(loader->IsProcessing());
  holder.Kill();
  ASSERT_TRUE(notifier.WaitForFinished(1));
  EXPECT_EQ(notifier.Results(), std::vector<DWORD>{1});
}

TEST(VXPILoaderDelegateThreads, ANewRequestAbortsTheRunningLoad) {
  plugcoretest::CorePlugIns plugIns;
  LoaderNotifier notifier;
  RunningLoader loader(&notifier.wnd);
  loader->EnqueueFile(plugIns.Path(u"a.slow"), 0, 1);
  ASSERT_TRUE(plugcoretest::PumpUntil([&] { return notifier.Count(VXPILoaderDelegate::Progress) >= 3; }));
  // While the load runs: GetFile refuses at once, HasFile waits for its end.
  VXPIP target;
  EXPECT_FALSE(loader->GetFile(&target, false));
  std::atomic<bool> answered{false};
  std::thread asker([&] {
    loader->HasFile();
    answered = true;
  });
  plugcoretest::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(answered);
  loader->EnqueueFile(plugIns.Path(u"b.empty"), 0, 2);
  ASSERT_TRUE(notifier.WaitForFinished(2));
  asker.join();
  EXPECT_TRUE(answered);
  const std::vector<WPARAM> expected = {VXPILoaderDelegate::Started, VXPILoaderDelegate::Aborted,
                                        VXPILoaderDelegate::Finished, VXPILoaderDelegate::Started,
                                        VXPILoaderDelegate::Finished};
  EXPECT_EQ(notifier.Codes(), expected);
  EXPECT_EQ(notifier.Results(), (std::vector<DWORD>{2, 0}));
  // Progress values are the plug-in's percentages.
  for (const auto& note : notifier.notes)
    if (note.code == VXPILoaderDelegate::Progress) {
      EXPECT_TRUE(note.value >= 1 && note.value <= 99);
    }
}

// A Cancel on an idle loader leaves a pending request alone.
TEST(VXPILoaderDelegateThreads, CancelOnAnIdleLoaderTouchesNoEvent) {
  plugcoretest::CorePlugIns plugIns;
  LoaderNotifier notifier;
  VXPIFileFormat::SLoadInfo info;
  info.BoxWidth = 5;
  auto loader = std::make_unique<VXPILoaderDelegate>(&info, &notifier.wnd);
  EXPECT_EQ(loader->LoadInfo().BoxWidth, 5);
  loader->EnqueueFile(plugIns.Path(u"a.empty"), 3, 9);
  EXPECT_EQ(loader->LoadInfo().Page, 3u);
  EXPECT_EQ(loader->Page(), 3);
  loader->Cancel();
  EXPECT_TRUE(loader->IsProcessing());
  ASSERT_NE(loader->BeginInvoke(), nullptr);
  ASSERT_TRUE(notifier.WaitForFinished(1));
  EXPECT_EQ(notifier.notes.back().flags, 9u);
  loader->Cancel();
  EXPECT_TRUE(loader->KillAndWait(60000));
  loader->EndInvoke();
}

// The notifier's window goes while the worker posts a slow load's progress:
// the worker, which took the window's handle when it was made, posts no
// more and frees the final record itself; killing it ends the load within
// the wait, without a Cancel.
TEST(VXPILoaderDelegateThreads, ANotifierThatGoesDuringALoadTakesNoMorePosts) {
  plugcoretest::CorePlugIns plugIns;
  ULONG madeBefore = 0, freedBefore = 0;
  VXPILoaderDelegate::ResultCountsForTesting(madeBefore, freedBefore);
  auto notifier = std::make_unique<LoaderNotifier>();
  auto loader = std::make_unique<VXPILoaderDelegate>(nullptr, &notifier->wnd);
  ASSERT_NE(loader->BeginInvoke(), nullptr);
  loader->EnqueueFile(plugIns.Path(u"x.slow"), 0, 5);
  ASSERT_TRUE(plugcoretest::PumpUntil([&] { return notifier->Count(VXPILoaderDelegate::Progress) >= 2; }));
  ASSERT_TRUE(notifier->wnd.DestroyWindow());
  EXPECT_TRUE(loader->KillAndWait(testsupport::kHangMilliseconds));
  loader->EndInvoke();
  loader.reset();
  plugcoretest::PumpPending();
  EXPECT_EQ(notifier->Count(VXPILoaderDelegate::Finished), 0u);
  ULONG made = 0, freed = 0;
  VXPILoaderDelegate::ResultCountsForTesting(made, freed);
  EXPECT_EQ(made - madeBefore, 1u);
  EXPECT_EQ(freed - freedBefore, 1u);
}
