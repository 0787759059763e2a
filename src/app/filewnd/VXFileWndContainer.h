#pragma once
// VXFileWndContainer: the one door through which a tabbed client of the
// database view drives its file window. The client makes the container as
// a child (control id 1000); the container makes and owns the file window
// (its child, id 1000), lays it out under its own command bars, gives it a
// docking-pane manager of its own and keeps its layout in the live
// workspace under "views.database.fwcontainer.layout" and the instance
// number. The clients load file groups and query results, read the focus
// and the selection, select files and start the viewer or the slide show
// only through the virtual operations declared here, in their slot order.
//
// Locked while the file window is paused: loads are dropped and the
// windows of the container's own panes are disabled; the file window
// unlocks it when it next loads a group.
//
// The workspace record (VXFileWndContainerLayout.cpp), little-endian:
//   version      WORD, 320, written and not compared when read
//   reserved     int
//   commandBars  VXBlob (dword size, bytes)
//   docking      VXBlob
// A blob whose layout cannot be produced is written empty.
//
// GUI thread only. Error rule: every operation on a container whose file
// window does not exist (not yet made, or gone) does nothing and answers
// 0, false or an empty value. Loads while locked are dropped without a
// word to the caller. A stored record that is missing, cut short or whose
// docking blob does not read leaves the default layout (a log line for a
// faulty one). Nothing here throws.
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndBase.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "win32/WinString.h"

class CBitVector;
class CRKDPManager;
class CRKFileGroup;
class CRKQuery;
class CRKSortDefinition;
class CViewWndClientBase;
class VXFileWnd;

class VXFileWndContainer : public CViewWndBase, public VXFileWndContainerBase {
  DECLARE_DYNAMIC(VXFileWndContainer)

 public:
  static constexpr UINT kIDFileWnd = 1000;
  static constexpr UINT_PTR kTimerLayout = 1;
  static constexpr UINT kLayoutDelay = 200;
  static constexpr const char16_t* kLayoutKey = u"views.database.fwcontainer.layout";
  static constexpr WORD kLayoutVersion = 320;
  // The docking theme of the container's manager.
  static constexpr int kPaneTheme = 10;

  // One record of the layout, as stored.
  struct SLayoutRecord {
    WORD version = kLayoutVersion;
    int reserved = 0;
    std::vector<BYTE> commandBars;
    std::vector<BYTE> docking;
  };

  explicit VXFileWndContainer(int nInstanceNumber);
  ~VXFileWndContainer() override;

  // ---- CViewWndBase's operations
  // The base's handling first, then the file window hears the event.
  void OnAppEvent(SAppEvent& event) override;
  void OnStoreWorkspaceData() override;
  // The whole window redrawn at once.
  void OnSettingsChanged() override;

  // ---- the container's operations, in their slot order
  // The caption bar's text.
  virtual CString GetCaption();
  // Empties the file window and deletes its loaded group.
  virtual void Clear();
  // The container takes the group: the file window shows a copy, and a
  // group dropped while locked is freed here. The same object id as the
  // one shown keeps the window's view state. pFiles, when given, is the
  // whole tree's set of files, taken instead of gathered from the groups.
  virtual void LoadGroup(std::unique_ptr<CRKFileGroup> pGroup, int nContentKind, bool bFlat, UINT nObjectId,
                         CBitVector* pFiles = nullptr);
  virtual void LoadQuery(const CRKQuery& query, UINT nId);
  UINT GetFocusedFileId() override;
  // The stack the focused file heads or the versions of its master;
  // false when it has none.
  virtual bool GetFocusedFileRelatives(std::vector<UINT>& fileIds);
  // 1 the focused file heads a stack, 2 it is a version master, else 0.
  virtual int GetFocusedRelationKind();
  virtual UINT GetPreviousFocusedFileId();
  // With bReloadFirst the parent client reloads at once; with
  // bClearSelection the selection goes, else it is kept whole (the focused
  // file with it); with bSelect the file joins it; the file gets the focus.
  // bSpare has no effect.
  virtual void SelectFile(UINT nFileId, bool bSelect, bool bClearSelection, bool bSpare, bool bReloadFirst);
  virtual void MoveFocus(bool bForward, bool bSelect, bool bClearSelection, bool bShowGroup);
  virtual void GetAllFiles(CBitVector& files, bool bExcludeHidden);
  virtual void GetVisibleFiles(CBitVector& files, bool bExcludeHidden);
  void GetSelectedFileIds(std::vector<UINT>& fileIds, bool bAddFocused) override;
  void GetGroupFiles(CBitVector& files) override { GetAllFiles(files, false); }
  virtual void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId);
  virtual void ClearSelection();
  virtual bool GetSortDefinition(CRKSortDefinition& definition);
  // Keeps the state and enables (unlocked) or disables (locked) the window
  // of every pane of the container's own manager; panes without one are
  // passed over.
  void SetLocked(bool bLocked) override;
  // The file count above which a load pauses (0 never); never negative.
  virtual int GetAutoPauseThreshold();
  // The next load ignores the pause count; with bConsiderFilterAndFind
  // also while a filter or the find bar narrows the files.
  virtual bool IsPauseOverridden(bool bConsiderFilterAndFind);
  // 0 all levels, 1, 2.
  virtual int GetGroupLevels();
  virtual bool GetShowGroups();
  // Handed to the database view's viewer; see the .cpp for what is there.
  virtual void OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                            int nActivation);
  // An empty list only beeps.
  virtual void RunSlideShow(const std::vector<UINT>& fileIds, UINT nStartFileId, int nOption);
  virtual void RefreshItems(bool bSelectedOnly);
  virtual void OnActivated(bool bActive, bool bReload);
  // ----

  // ---- what the file window asks of its container
  bool IsLocked() const override { return m_bLocked; }
  // The parent client reloads the file window (deferred or at once).
  void ReloadFileWnd(bool bDeferred) override;
  VXFileWndDatabaseView* GetDatabaseView() override;

  int GetInstanceNumber() const { return m_nInstanceNumber; }
  int GetReserved() const { return m_nReserved; }
  VXFileWnd* GetFileWnd() const { return m_pFileWnd.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }
  CViewWndClientBase* GetParentClient() const;
  // Places the file window under the command bars, unless minimised or empty.
  void RecalcLayout();
  // The record read and checked; false (with the reason) when there is
  // none or it is not whole.
  bool ReadLayoutRecord(SLayoutRecord& record, CString& strReason) const;
  CString LayoutKey() const;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // How many times the layout ran since the window was made.
  int GetLayoutPassesForTesting() const { return m_nLayoutPasses; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- OnCreate's steps
  bool InstallPaneManager();
  bool CreateFileWnd();
  void LoadLayout();
  void ApplyLayoutRecord(const SLayoutRecord& record);
  // ---- the docking notification (10925)
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaneAction(LPARAM lParam);
  // SelectFile's focus on a file left out of the selection.
  void FocusUnselected(UINT nFileId);
  // The file window exists and has its window.
  bool HasFileWndWindow() const;
  // The frame's active file window is this container's.
  bool HoldsActiveFileWnd() const;

  const int m_nInstanceNumber;
  int m_nReserved = 0;
  bool m_bLocked = false;
  std::unique_ptr<VXFileWnd> m_pFileWnd;  // deleted before the pane manager
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  int m_nLayoutPasses = 0;
};
