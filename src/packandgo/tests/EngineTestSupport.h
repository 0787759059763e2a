#pragma once
// What the engine's tests share: an engine whose operations are the test's
// (each one begins and ends as a real operation does: flags cleared, the
// summary reset, notice 0 posted once on every path), the notices a
// headless window of the test's receives, and the program's own resource
// file loaded as start-up loads it.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace enginetest {

using Notice = std::pair<WPARAM, LPARAM>;

inline std::mutex g_noticesLock;
inline std::vector<Notice> g_notices;

inline LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message != CRKPaG::NoticeMessage()) return DefWindowProcW(hwnd, message, w, l);
  std::lock_guard<std::mutex> guard(g_noticesLock);
  g_notices.emplace_back(w, l);
  return 0;
}

inline void ClearNotices() {
  std::lock_guard<std::mutex> guard(g_noticesLock);
  g_notices.clear();
}

// Pumps this thread's messages until done holds for the notices so far.
inline std::vector<Notice> PumpNoticesUntil(const std::function<bool(const std::vector<Notice>&)>& done) {
  std::vector<Notice> seen;
  testsupport::Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::lock_guard<std::mutex> guard(g_noticesLock);
    seen = g_notices;
    return done(seen);
  });
  return seen;
}

inline std::vector<Notice> PumpNotices(size_t count) {
  return PumpNoticesUntil([count](const std::vector<Notice>& seen) { return seen.size() >= count; });
}

// A headless window of the test's, as the engine's owner, whose procedure
// (NoticeProc unless another is given) hears the notices; the notices seen
// so far are cleared when it is made.
class NoticeWindow {
 public:
  explicit NoticeWindow(WNDPROC proc = &NoticeProc) {
    ClearNotices();
    m_hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, proc);
    m_window.Attach(m_hwnd);
  }
  ~NoticeWindow() {
    m_window.Detach();
    DestroyWindow(m_hwnd);
  }
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;

  bool IsMade() const { return m_hwnd != nullptr; }
  CWnd* Window() { return &m_window; }

 private:
  HWND m_hwnd = nullptr;
  CWnd m_window;
};

// The program's resource file into its resource manager, in English.
inline void LoadProgramResources() {
  const auto path = plat::ToWindowsPath(PACKANDGO_RESOURCE_FILE);
  ASSERT_TRUE(path);
  CPAGResManager* resources = CPAGResManager::Instance();
  resources->SetLanguage(u"en");
  CString error;
  ASSERT_TRUE(resources->Load(CString(path->c_str()), error, false)) << plat::ToUtf8(error.GetString());
}

// Each operation runs the body given for it, between the real beginning and
// end; purging is the engine's own.
class TestEngine : public CRKPaG {
 public:
  using Body = std::function<bool(TestEngine&)>;
  using CRKPaG::CRKPaG;

  bool CreatePackage() override { return Run(m_pack); }
  bool RestorePackage() override { return Run(m_restore); }
  bool VerifyPackage() override { return Run(m_verify); }

  Body m_pack, m_restore, m_verify;
  // The thread of each run, and how many runs that thread had made by then
  // (a thread's own count: ids of ended threads are given out again).
  std::vector<std::thread::id> m_threads;
  std::vector<int> m_runsOnThread;

 private:
  bool Run(const Body& body) {
    thread_local int runs = 0;
    m_threads.push_back(std::this_thread::get_id());
    m_runsOnThread.push_back(++runs);
    BeginOperation();
    SOperationEnd end(*this);
    if (!body || !body(*this)) return false;
    end.Succeeded();
    return true;
  }
};

}  // namespace enginetest
