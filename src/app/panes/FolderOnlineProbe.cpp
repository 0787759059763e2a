// CRKFolderOnlineProbe: the folder tree's online tests on a worker thread,
// each within its time limit (see FolderOnlineProbe.h).
#include "src/app/panes/FolderOnlineProbe.h"

#include <atomic>
#include <chrono>

#include "base/VXFileSystem.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"
#include "win32/Volume.h"

namespace {

// How long the worker waits for work before it asks whether it was killed.
constexpr auto kFolderOnlineProbeIdle = std::chrono::milliseconds(200);

}  // namespace

// No thread starts here; the first Known that queues a key starts it.
CRKFolderOnlineProbe::CRKFolderOnlineProbe(VXFileSystem* pFileSystem, HWND hNotify, UINT nMessage)
    : VXDelegate(u"CRKFolderOnlineProbe"),
      m_shared(std::make_shared<SShared>()),
      m_pFileSystem(pFileSystem),
      m_hNotify(hNotify),
      m_nMessage(nMessage) {}

// Stopping is set under the lock so that a waiter cannot miss it between testing its condition and
// going to sleep. The notification wakes the worker in Next and any test held in Run, so the waits
// below do not sit out a hold.
CRKFolderOnlineProbe::~CRKFolderOnlineProbe() {
  {
    std::lock_guard<std::mutex> lock(m_shared->Lock);
    m_shared->Stopping = true;
  }
  m_shared->Wake.notify_all();
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

bool CRKFolderOnlineProbe::Known(const SProbe& probe, bool* pFresh) {
  if (pFresh) *pFresh = true;
  if (!m_pFileSystem) return true;
  bool queue = false, online = true;
  {
    std::lock_guard<std::mutex> lock(m_shared->Lock);
    // A key seen for the first time gets a default entry here, whose Online is true and whose Time
    // is 0.
    SAnswer& answer = m_shared->Answers[probe.Key];
    online = answer.Online;
    // Time 0 means no valid answer. One stored at tick 100000 is fresh up to tick 129999 and is
    // asked again from 130000 on.
    const bool fresh = answer.Time != 0 && answer.Time + kAnswerAge > ::GetTickCount64();
    if (pFresh) *pFresh = fresh;
    // Queued stays set until Store clears it, so repeated paints do not queue a key again while it
    // waits or is being tested.
    if (!fresh && !answer.Queued) {
      answer.Queued = queue = true;
      m_shared->Queue.push_back(probe);
    }
  }
  if (queue) {
    m_shared->Wake.notify_one();
    // When the thread cannot be started the flag stays false, and the next key that is queued
    // tries again.
    if (!m_bStarted) m_bStarted = BeginInvoke(-1, false) != nullptr;
  }
  return online;
}

bool CRKFolderOnlineProbe::TestNow(const SProbe& probe) {
  {
    std::lock_guard<std::mutex> lock(m_shared->Lock);
    auto found = m_shared->Answers.find(probe.Key);
    if (found != m_shared->Answers.end() && found->second.Time + kAnswerAge > ::GetTickCount64())
      return found->second.Online;
  }
  // The lock must be free here: the test takes it on its own thread, and would otherwise run into
  // the time limit and count as offline.
  const bool online = Run(m_shared, m_pFileSystem, probe);
  Store(probe, online);
  return online;
}

void CRKFolderOnlineProbe::Forget() {
  std::lock_guard<std::mutex> lock(m_shared->Lock);
  // Online is kept, so Known goes on returning the last state until the new test is done.
  for (auto& [key, answer] : m_shared->Answers) answer.Time = 0;
}

void CRKFolderOnlineProbe::HoldProbesForTesting(DWORD dwMilliseconds) {
  {
    std::lock_guard<std::mutex> lock(m_shared->Lock);
    m_shared->Hold = dwMilliseconds;
  }
  m_shared->Wake.notify_all();
}

// The test runs on a thread of its own that may outlive the call: it holds
// the shared state, and looks at nothing once the probe is being destroyed.
bool CRKFolderOnlineProbe::Run(const std::shared_ptr<SShared>& shared, VXFileSystem* pFileSystem, const SProbe& probe) {
  if (!pFileSystem) return true;
  // Shared with the test's thread, which may still write its result after this call has returned.
  auto online = std::make_shared<std::atomic<bool>>(false);
  const auto work = [shared, pFileSystem, probe, online] {
    {
      std::unique_lock<std::mutex> lock(shared->Lock);
      if (shared->Hold)
        shared->Wake.wait_for(lock, std::chrono::milliseconds(shared->Hold),
                              [&] { return shared->Stopping || shared->Hold == 0; });
      if (shared->Stopping) return;
    }
    try {
      *online = probe.Medium ? pFileSystem->MediaOnline(probe.Path, probe.Serial)
                             : pFileSystem->DirectoryOnline(probe.Path, probe.Serial);
    } catch (...) {
      *online = false;
    }
  };
  // After a timeout the result is not read at all: the answer is offline.
  return plat::RunWithTimeout(work, kProbeLimit) && online->load();
}

size_t CRKFolderOnlineProbe::PendingForTesting() {
  std::lock_guard<std::mutex> lock(m_shared->Lock);
  return m_shared->Queue.size() + m_shared->Running;
}

bool CRKFolderOnlineProbe::Store(const SProbe& probe, bool online) {
  std::lock_guard<std::mutex> lock(m_shared->Lock);
  SAnswer& answer = m_shared->Answers[probe.Key];
  // A first answer tells too: a window may wait for it before it asks more.
  const bool changed = answer.Online != online || answer.Time == 0;
  answer.Online = online;
  answer.Time = ::GetTickCount64();
  answer.Queued = false;
  return changed;
}

bool CRKFolderOnlineProbe::Next(SProbe& probe) {
  std::unique_lock<std::mutex> lock(m_shared->Lock);
  m_shared->Wake.wait_for(lock, kFolderOnlineProbeIdle, [&] { return m_shared->Stopping || !m_shared->Queue.empty(); });
  if (m_shared->Stopping || m_shared->Queue.empty()) return false;
  probe = m_shared->Queue.front();
  m_shared->Queue.pop_front();
  // Counted under the same lock as the removal, so PendingForTesting never sees the key missing
  // from both numbers.
  ++m_shared->Running;
  return true;
}

DWORD CRKFolderOnlineProbe::Invoke() {
  while (!IsKilled()) {
    SProbe probe;
    // False means an idle timeout or a stop; both go back to the IsKilled test.
    if (!Next(probe)) continue;
    const bool online = Run(m_shared, m_pFileSystem, probe);
    const bool changed = Store(probe, online);
    {
      std::lock_guard<std::mutex> lock(m_shared->Lock);
      --m_shared->Running;
    }
    if (changed && m_hNotify) ::PostMessageW(m_hNotify, m_nMessage, 0, 0);
  }
  return 0;
}
