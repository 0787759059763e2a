#pragma once
// CViewWndClientBase: the base of the tabbed clients of the database view
// (Media & Folders, Categories, Timeline, Collections and the Result tabs).
// The database client that holds a client in its tabs, and the database
// view, talk to it only through the operations declared here. A client
// counts as loaded from its first activation on, for good.
//
// A deferred reload arms the client's one-shot timer 1 with 250 ms (a new
// request re-arms it), so that a burst of requests gives one reload 250 ms
// after the last; the timer then calls ReloadFileWnd(false).
//
// GUI thread only. Error rule: the base's operations do nothing and answer
// null, 0 or false; nothing here throws.
#include <vector>

#include "src/app/dbview/ViewWndBase.h"

class CViewWndDatabaseClient;
class VXFileWnd;

class CViewWndClientBase : public CViewWndBase {
 public:
  static constexpr UINT_PTR kTimerReload = 1;
  static constexpr UINT kReloadDelay = 250;

  explicit CViewWndClientBase(CViewWndDatabaseClient* pOwner);

  // ---- the virtual operations, in their slot order
  virtual VXFileWnd* GetFileWnd() { return nullptr; }
  // Rebuilds the file set of the tree's selection and hands it to the file
  // window; deferred, the client only arms timer 1.
  virtual void ReloadFileWnd(bool bDeferred) { (void)bDeferred; }
  // The tab became the selected one (true) or stopped being it (false):
  // when active, OnClientActivating, then the client counts as loaded.
  virtual void ActivateClient(bool bActive);
  virtual bool IsClientLoaded() const { return m_bLoaded; }
  virtual void OnClientActivating() {}
  // The window of the owner's selected tab is this client.
  virtual bool IsActiveClient() const;
  virtual UINT GetFocusedFileId() { return 0; }
  // False without a file window, the vector then untouched.
  virtual bool GetSelectedFileIds(std::vector<UINT>& fileIds) {
    (void)fileIds;
    return false;
  }
  virtual void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) { (void)fileIds, (void)nFocusFileId; }
  // ----

  // ---- what the fixed clients answer for the database client's go-to
  // operations, each in its own tab's client; the base does nothing
  // Media & Folders: selects the folder, reloading at once unless told not to.
  virtual void SelectFolder(UINT nFolderId, bool bNoReload) { (void)nFolderId, (void)bNoReload; }
  // Categories: selects the category, reloading at once when asked.
  virtual void GotoCategory(UINT nCategoryId, bool bReload) { (void)nCategoryId, (void)bReload; }
  virtual void GetSelectedCategories(std::vector<UINT>& categoryIds) { (void)categoryIds; }
  // Collections: selects the collection, reloading at once when asked.
  virtual void SelectCollection(UINT nCollectionId, bool bReload) { (void)nCollectionId, (void)bReload; }
  virtual UINT GetSelectedCollection() { return 0; }
  virtual void GetSelectedCollections(std::vector<UINT>& collectionIds) { (void)collectionIds; }
  // Timeline: the file's date and the file selected; false when the file
  // is not in the timeline.
  virtual bool GotoFile(UINT nFileId) {
    (void)nFileId;
    return false;
  }
  // ----

  CViewWndDatabaseClient* GetOwnerClient() const { return m_pOwner; }

 protected:
  // What a deferred ReloadFileWnd does: (re-)arms timer 1.
  void ArmReloadTimer();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  CViewWndDatabaseClient* m_pOwner;  // not owned
  bool m_bLoaded = false;
};
