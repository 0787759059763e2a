// CRKPaneDBInfo: the activity list the pane feeds from the update queue's
// statistics (the rest of the pane is in RKPaneDBInfo.cpp).
#include <algorithm>

#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "src/app/panes/RKPaneDBInfo.h"
#include "src/app/panes/RKPaneDBInfoActivityWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"
#include "ui/XTPPropertyGrid.h"

namespace {

// The estimate is taken again once the percent moved and this much passed,
// or after the longer time whatever the percent did: a figure that jumps
// at every round tells the user nothing.
constexpr ULONGLONG kPaneDBInfoEstimateMoved = 5000;
constexpr ULONGLONG kPaneDBInfoEstimateStale = 10000;

// Ties a kind to the string ids and colour of its entry. The kinds are 0, 1 and 3, so a kind is no
// index into the table and has to be searched for.
struct SPaneDBInfoKind {
  int kind;
  const char16_t* caption;
  const char16_t* text;
  // A COLORREF keeps red in its lowest byte, so the hex literals below read blue, green, red.
  COLORREF color;
};

constexpr SPaneDBInfoKind kPaneDBInfoKinds[] = {
    {CRKPaneDBInfo::eKindAddUpdate, u"VXR_ACTIVITYPANEL_ADDUPD_CAP", u"VXR_ACTIVITYPANEL_ADDUPD_TEXT",
     static_cast<COLORREF>(0xFF8080)},
    {CRKPaneDBInfo::eKindMetaRead, u"VXR_ACTIVITYPANEL_METAREAD_CAP", u"VXR_ACTIVITYPANEL_METAREAD_TEXT",
     static_cast<COLORREF>(0x8080FF)},
    {CRKPaneDBInfo::eKindMetaWrite, u"VXR_ACTIVITYPANEL_METAWRITE_CAP", u"VXR_ACTIVITYPANEL_METAWRITE_TEXT",
     static_cast<COLORREF>(0xFFC080)},
};

// Null for a kind without a row, such as 2. The pointer leads into a constant table and stays
// valid.
const SPaneDBInfoKind* PaneDBInfoKind(int nKind) {
  for (const SPaneDBInfoKind& kind : kPaneDBInfoKinds)
    if (kind.kind == nKind) return &kind;
  return nullptr;
}

CString PaneDBInfoString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the id itself is shown, so the entry still has a caption.
  return resources ? resources->GetString(id) : CString(id);
}

}  // namespace

double CRKPaneDBInfo::ActivityPercent(DWORD dwProcessed, DWORD dwTotal) {
  // The negative result marks an unknown total and also avoids dividing by zero.
  if (dwTotal == 0) return -1;
  // 50 of 200 gives 25. 300 of 200 would give 150 and is held at 100, which can occur when the
  // count runs past the total.
  return std::min(100.0, static_cast<double>(dwProcessed) * 100.0 / dwTotal);
}

CRKEngineUpdateQueue::EType CRKPaneDBInfo::WorkTypeOf(int nKind) {
  switch (nKind) {
    case eKindAddUpdate: return CRKEngineUpdateQueue::eCore;
    case eKindMetaRead: return CRKEngineUpdateQueue::eMeta;
    case eKindMetaWrite: return CRKEngineUpdateQueue::eMetaWrite;
    default: return CRKEngineUpdateQueue::eNone;
  }
}

void CRKPaneDBInfo::RefreshActivity() {
  // Queue events come here without passing OnRefreshMessage, so the flag is brought up to date
  // before it is tested.
  UpdateVisibleFlag();
  if (!IsVisibleForWorker()) return;
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) return;
  ++m_nActivityReads;
  // Read into a local first: if GetStats fails, m_queueStats and the display keep the last good
  // figures.
  CRKEngineUpdateQueue::SStats stats;
  if (!engine->UpdateQueue().GetStats(stats)) return;
  m_queueStats = stats;
  // The property and its grid row are set together, so a queue event shows the new length without
  // waiting for the next RefreshInfo.
  if (VXProperty* entries = m_props.VXPGetProperty(eInfoQueueEntries)) entries->SetInt(m_queueStats.entries);
  if (CXTPPropertyGridItem* item = m_pGrid->GetSafeHwnd() ? m_pGrid->FindItem(static_cast<UINT>(eInfoQueueEntries)) : nullptr)
    item->SetValue(VXNLSLocale().Number(static_cast<unsigned int>(m_queueStats.entries)));
  int change = 0;
  for (const int kind : {eKindAddUpdate, eKindMetaRead, eKindMetaWrite}) {
    const int result = UpdateActivity(kind);
    // The first result other than 0 decides the direction: -1, 0, 1 gives -1. UpdateActivity is
    // called before this test, so the later kinds are still updated.
    if (change == 0) change = result;
  }
  // One layout serves all kinds. With no change there is none, so plain progress does not move or
  // animate the grid.
  if (change > 0) LayoutChildren(AW_SLIDE | AW_VER_POSITIVE);
  if (change < 0) LayoutChildren(AW_SLIDE | AW_VER_NEGATIVE);
}

int CRKPaneDBInfo::UpdateActivity(int nKind) {
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) return 0;
  // The record comes from the snapshot RefreshActivity has just stored, so the three kinds are
  // judged by the same reading.
  const CRKEngineUpdateQueue::STypeStats& record = m_queueStats.types[WorkTypeOf(nKind)];
  // The write-back reports its own progress, even while the queue rests.
  if (nKind == eKindMetaWrite && record.busy) return ShowActivity(nKind, record);
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  // A paused queue keeps its entries as they are.
  if (!queue.Enabled() || queue.Paused()) return 0;
  return record.busy ? ShowActivity(nKind, record) : FadeActivity(nKind);
}

int CRKPaneDBInfo::FadeActivity(int nKind) {
  CRKActivityWnd::SActivity* activity = m_pActivities->FindActivity(nKind);
  if (!activity) return 0;
  // FadeActivity does not touch nLastUpdate, so the time runs from the last ShowActivity. After
  // exactly 5000 the entry still stays; at 5001 it is removed.
  if (Now() - activity->nLastUpdate <= kFinishedLinger) {
    const bool grows = !activity->bShowBar || activity->strText.IsEmpty();
    // A blank, not an empty string: ShowActivity takes an empty text as a new line appearing, so
    // work that resumes during the linger does not cause another slide.
    activity->strText = u" ";
    activity->dPercent = 100;
    activity->bShowBar = true;
    activity->bFinished = true;
    if (grows) m_pActivities->RecalcHeight();
    if (m_pActivities->GetSafeHwnd()) m_pActivities->Invalidate();
    return 0;
  }
  m_pActivities->RemoveActivity(nKind);
  m_pActivities->RecalcHeight();
  if (m_hWnd) Invalidate();
  return -1;
}

int CRKPaneDBInfo::ShowActivity(int nKind, const CRKEngineUpdateQueue::STypeStats& record) {
  int change = 0;
  if (!m_pActivities->FindActivity(nKind)) {
    AddActivity(nKind);
    change = 1;
  }
  // Looked up only after AddActivity, because adding to the list can move its entries and make an
  // earlier pointer invalid.
  CRKActivityWnd::SActivity* activity = m_pActivities->FindActivity(nKind);
  if (!activity) return change;
  const SPaneDBInfoKind* kind = PaneDBInfoKind(nKind);
  const ULONGLONG now = Now();
  activity->bFinished = !record.busy;
  CString text = kind ? PaneDBInfoString(kind->text) : CString();
  // Until something is processed the text is left alone; the last branch only shows the bar.
  if (record.processed > 0) {
    VXNLSLocale locale;
    const double percent = ActivityPercent(record.processed, record.total);
    // A text "{0} of {1}" with 50 and 200 becomes "50 of 200".
    text.Replace(u"{0}", locale.Number(static_cast<unsigned int>(record.processed)));
    text.Replace(u"{1}", locale.Number(static_cast<unsigned int>(record.total)));
    if (percent < 0) {
      // Without a total there is nothing to estimate from.
      activity->dwRemaining = 0;
    } else if ((percent != activity->dLastPercent && now - activity->nLastEstimate > kPaneDBInfoEstimateMoved) ||
               now - activity->nLastEstimate > kPaneDBInfoEstimateStale) {
      // With the last estimate at 20000, a moved percent at 24000 keeps the old figure and at
      // 25001 takes a new one; an unmoved percent waits until 30001.
      activity->dwRemaining = record.remainingMs;
      activity->nLastEstimate = now;
    }
    // Zero means no estimate, and the text then goes without the parentheses.
    if (activity->dwRemaining > 0) {
      CString estimate;
      estimate.Format(u" (%s)", locale.Duration(activity->dwRemaining).GetString());
      text += estimate;
    }
    if (activity->strText.IsEmpty()) change = 1;
    activity->strText = text;
    // dLastPercent is set at each pass, so "moved" compares with the previous refresh and not with
    // the time of the last estimate.
    activity->dPercent = activity->dLastPercent = percent;
    if (!activity->bShowBar) {
      activity->bShowBar = true;
      change = 1;
    }
  } else if (!record.busy) {
    activity->bFinished = true;
    activity->dPercent = 100;
    if (activity->bShowBar) {
      activity->bShowBar = false;
      change = -1;
    }
  } else if (!activity->bShowBar) {
    activity->bShowBar = true;
    change = 1;
  }
  // Renewed while the work runs; once it stops, FadeActivity measures the linger from here.
  activity->nLastUpdate = now;
  m_pActivities->RecalcHeight();
  return change;
}

void CRKPaneDBInfo::AddActivity(int nKind) {
  // Keeps the list to one entry per kind, which finding and removing by kind rely on.
  if (m_pActivities->FindActivity(nKind)) return;
  const SPaneDBInfoKind* kind = PaneDBInfoKind(nKind);
  CRKActivityWnd::SActivity activity;
  activity.nKind = nKind;
  activity.strCaption = kind ? PaneDBInfoString(kind->caption) : CString();
  activity.bColored = true;
  // A kind outside the table gets an empty caption and white instead of failing.
  activity.crColor = kind ? kind->color : RGB(255, 255, 255);
  activity.nLastUpdate = Now();
  m_pActivities->Activities().push_back(activity);
  m_pActivities->RecalcHeight();
}
