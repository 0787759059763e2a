// CRKSlideShowWnd: the slide cache: waiting for a slide, resetting the
// cache, dropping slides whose files changed.
#include <algorithm>
#include <atomic>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"
#include "ui/Mouse.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kSlideShowCacheRoundMs = 250;
std::atomic<DWORD> g_slideShowCacheRoundMs{kSlideShowCacheRoundMs};

// The engine's preview group: code 2 ends a preview's creation (the file in
// the second number).
constexpr UINT kSlideShowCachePreviewGroup = 520;
constexpr UINT kSlideShowCachePreviewMade = 2;

bool SlideShowCacheDropsFile(UINT minor) {
  switch (minor) {
    case 201: case 202: case 203: case 240: case 600: case 602: case 603: return true;
    default: return false;
  }
}

}  // namespace

CRKSlideShowWnd::SlideWaitForTesting::SlideWaitForTesting(DWORD roundMs) { g_slideShowCacheRoundMs = roundMs; }

CRKSlideShowWnd::SlideWaitForTesting::~SlideWaitForTesting() { g_slideShowCacheRoundMs = kSlideShowCacheRoundMs; }

VXPIP* CRKSlideShowWnd::GetSlide(int index) {
  if (m_settings.m_slides.empty() || m_nState == eStateNotStarted) return nullptr;
  if (index < 0 || index >= GetSlideCount()) return nullptr;
  const UINT fileId = m_settings.m_slides[size_t(index)].first;
  const auto look = [&]() -> VXPIP* {
    CSingleLock lock(&m_cacheLock, TRUE);
    const auto found = m_cache.find(fileId);
    if (found == m_cache.end()) return nullptr;
    return found->second ? found->second.get() : nullptr;
  };
  if (VXPIP* slide = look()) return slide;
  CWaitCursor wait;
  for (int round = 0; round < kSlideWaitRounds; ++round) {
    WakeLoader();
    ::Sleep(g_slideShowCacheRoundMs.load());
    if (VXPIP* slide = look()) return slide;
  }
  return nullptr;
}

bool CRKSlideShowWnd::CopySlide(VXPIP& target, int index) {
  if (m_settings.m_slides.empty() || index < 0 || index >= GetSlideCount()) return false;
  // Before the show starts the slide is waited for all the same.
  const int state = m_nState;
  if (m_nState == eStateNotStarted) m_nState = eStatePaused;
  GetSlide(index);
  m_nState = state;
  // Looked up again under the lock: the loader may have purged it since.
  CSingleLock lock(&m_cacheLock, TRUE);
  const auto found = m_cache.find(m_settings.m_slides[size_t(index)].first);
  return found != m_cache.end() && found->second && found->second->HasImage() && target.Copy(*found->second);
}

void CRKSlideShowWnd::ResetCache(bool restart) {
  try {
    StopLoader();
    {
      CSingleLock lock(&m_cacheLock, TRUE);
      for (auto& entry : m_cache) {
        try {
          entry.second.reset();
        } catch (...) {
          LogException(__LINE__);
        }
      }
      m_cache.clear();
      m_nCacheSize = 0;
    }
    if (m_pLoader) m_pLoader->ResetSize();
    if (restart) StartLoader();
  } catch (...) {
    LogException(__LINE__);
  }
}

void CRKSlideShowWnd::DropSlide(UINT fileId, bool keepEntry) {
  CSingleLock lock(&m_cacheLock, TRUE);
  const auto found = m_cache.find(fileId);
  if (found == m_cache.end()) return;
  if (found->second && found->second->HasImage())
    m_nCacheSize -= std::min(m_nCacheSize, found->second->GetMemoryUsed());
  if (keepEntry)
    found->second = std::make_unique<VXPIP>();
  else
    m_cache.erase(found);
}

void CRKSlideShowWnd::OnEngineEvent(const VXEvent& event) {
  if (event.Major() == CRKEngine5::kEventGroup) {
    if (SlideShowCacheDropsFile(event.Minor())) DropSlide(event.Data1(), false);
    if (event.Minor() == CRKEngine5::eEventFileRemoved) DropSlide(event.Data1(), true);
  } else if (event.Major() == kSlideShowCachePreviewGroup && event.Minor() == kSlideShowCachePreviewMade) {
    DropSlide(event.Data2(), false);
  }
}
