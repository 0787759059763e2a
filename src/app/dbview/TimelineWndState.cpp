// CTimelineWnd: the state stream of the nodes and the reactions to the
// application's and the engine's events (see TimelineWnd.h for the other
// parts).
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kTimelineStateSource = u"TimelineWnd";
// A record: its version, the node id, the expansion and the flag word.
constexpr UINT kTimelineStateRecordBytes = 2 + 4 + 4 + 4;

enum ETimelineStateEvent : UINT {
  eTimelineStateNodeAdded = 420,
  eTimelineStateNodeChanged = 421,
  eTimelineStateNodeRemoved = 422,
  eTimelineStateRebuildStarted = 423,
  eTimelineStateRebuildFinished = 424,
};

void TimelineStateLog(bool bError, const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    if (bError)
      log->AddError(text, line, kTimelineStateSource);
    else
      log->AddWarning(text, 1, line, kTimelineStateSource);
  }
}

template <typename Step>
void TimelineStateGuarded(int line, Step step) {
  try {
    step();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kTimelineStateSource, u"...");
  }
}

}  // namespace

// ---- the state stream

void CTimelineWnd::StoreState(CRKFile& file) const {
  std::vector<CTimelineWndNode::SState> states;
  CollectStates(states);
  file << kStateVersion << static_cast<int>(states.size());
  for (const CTimelineWndNode::SState& state : states)
    file << kStateRecordVersion << state.id << state.expansion << static_cast<UINT>(state.flags);
}

// Everything is read before anything is applied: a stream of another
// version, one whose count is more than its bytes can hold or one that ends
// early is a damaged or foreign layout, and the window keeps its state.
bool CTimelineWnd::LoadState(CRKFile& file) {
  CRKBusyScope busy(true, true, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_TIMELINE_LOAD");
  std::vector<CTimelineWndNode::SState> states;
  try {
    WORD version = 0;
    file >> version;
    if (version != kStateVersion) {
      TimelineStateLog(false, u"CTimelineWnd::LoadState: a state stream of another version restores nothing.", __LINE__);
      return false;
    }
    const DWORD count = file.ReadCount(kTimelineStateRecordBytes);
    states.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
      WORD recordVersion = 0;
      CTimelineWndNode::SState state;
      UINT flags = 0;
      file >> recordVersion >> state.id >> state.expansion >> flags;
      if (recordVersion != kStateRecordVersion) {
        TimelineStateLog(false, u"CTimelineWnd::LoadState: a node record of another version restores nothing.", __LINE__);
        return false;
      }
      state.flags = flags;
      states.push_back(state);
    }
  } catch (...) {
    TimelineStateLog(false, u"CTimelineWnd::LoadState: the state stream does not hold what it says and restores nothing.",
                     __LINE__);
    return false;
  }
  RestoreStates(states, FilterInForce());
  Notify(eNotifyFocus, m_pRoot.get());
  Notify(eNotifySelection, m_pRoot.get());
  return true;
}

// ---- events

int CTimelineWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    InitMetrics();
    return 0;
  }
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || event.m_pEvent->Major() != CRKEngine5::kEventGroup) return 0;
  const UINT code = event.m_pEvent->Minor(), node = event.m_pEvent->Data1();
  TimelineStateGuarded(__LINE__, [&] { OnEngineEvent(code, node); });
  return 0;
}

void CTimelineWnd::OnEngineEvent(UINT nCode, UINT nNodeId) {
  switch (nCode) {
    case eTimelineStateNodeAdded:
    case eTimelineStateNodeRemoved:
      // Many files arriving are many events: one reload once they stop.
      if (m_bActive && m_hWnd)
        ::SetTimer(m_hWnd, eTimerReload, kReloadDelay, nullptr);
      else
        m_bDirty = true;
      break;
    case eTimelineStateNodeChanged:
      if (!m_bActive)
        m_bDirty = true;
      else if (!m_bDirty)
        RefreshNode(static_cast<int>(nNodeId));
      break;
    case eTimelineStateRebuildStarted: m_bDirty = true; break;
    case eTimelineStateRebuildFinished:
      if (m_bActive) {
        Load(true);
        if (m_hWnd) Invalidate(FALSE);
      } else {
        m_bDirty = true;
      }
      break;
    default: break;
  }
}

void CTimelineWnd::RefreshNode(int nNodeId) {
  auto* node = m_pRoot ? static_cast<CTimelineWndNode*>(m_pRoot->FindGroup(nNodeId)) : nullptr;
  CRKTimeline* timeline = Engine() && Engine()->IsOpen() ? Engine()->Timeline() : nullptr;
  if (!node || !timeline) return;
  {
    VXCriticalSectionLock lock(&timeline->Data().lock);
    if (const CRKTimelineNode* engineNode = timeline->GetNode(nNodeId)) node->Set(engineNode);
  }
  node->InvalidateSize(true);
  node->InvalidateCounts();
  Relayout();
}
