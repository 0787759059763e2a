#pragma once
// VXFileWndFilter: what the file window asks of the filter panel of its
// filter side pane (VXFileWndPane::GetFilter): whether a filter is in force,
// the result of its last run, and the three calls around a load (cancel a
// running filter, hand over the selection and the group's files, run). The
// panel answers the file window by "CFilterContainerWndMsg" (codes 0 to 6).
//
// User-interface thread only. The result stays valid until the panel's next
// run ends or the panel is destroyed. Every default answers "no filter".
#include "engine/query/RKQueryBase.h"

class CBitVector;
class VXFileWndContainerBase;

class VXFileWndFilter {
 public:
  virtual ~VXFileWndFilter() = default;
  // The filter works on that container's file window. The database view's
  // one filter pane follows the active client; the file windows of the
  // other clients must neither hand it their files nor apply its result.
  virtual bool ServesContainer(const VXFileWndContainerBase* container) const { (void)container; return false; }
  // Some checked filter set has an enabled filter and panels exist.
  virtual bool IsFilterActive() { return false; }
  virtual bool IsFilterPaused() const { return false; }
  virtual bool IsFilterInverted() const { return false; }
  virtual bool IsFilterRunning() const { return false; }
  // The last cancel has not been followed by a new run.
  virtual bool IsFilterCancelRequested() const { return false; }
  // The active query compares with the originals (a search, not a filter).
  virtual bool FilterRequiresOriginals() const { return false; }
  // The result of the last finished run; null before any.
  virtual const CRKQueryBase::CResultSet* GetFilterResult() const { return nullptr; }
  virtual bool IsAutoApplyActive() { return false; }
  virtual void CancelFilter(bool notify) { (void)notify; }
  // Null: every file of the database.
  virtual void SetOriginalsAndScope(const CBitVector* originals, const CBitVector* scope) {
    (void)originals, (void)scope;
  }
  virtual bool RunFilter() { return false; }
};
