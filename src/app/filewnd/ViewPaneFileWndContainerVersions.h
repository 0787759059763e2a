#pragma once
// CViewPaneFileWndContainerVersions: the versions side pane (0xF200205)
// around the relations strip in versions mode (control id 1000). It shows
// the version set of the file window's focused file: the master first,
// then its versions in the window's sort order, and the pane's title
// followed by the number of files for a set of two or more. A file in no
// version relation, or a version of several masters that the window shows,
// leaves the strip empty with the fitting text.
//
// Loading waits: a focus change (re)starts timer 1 (200 ms), so that moving
// through many files loads one set; a hidden pane only notes that it is
// owed one. The first show after creation loads 2000 ms later (timer 2).
// The strip's current file goes to the database view's preview pane (the
// part shared with the stacks pane, ViewPaneFileWndContainerRelations.h).
//
// GUI thread only. Error rule: a failed relation query shows as no set; a
// master whose versions cannot be read is shown alone.
#include "src/app/filewnd/ViewPaneFileWndContainerRelations.h"
#include "win32/WinString.h"

class CViewPaneFileWndContainerVersions : public CViewPaneFileWndContainerRelations {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneVersions;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_VERSIONS";
  static constexpr const char16_t* kNoSetTextID = u"VXR_FILEVERSION_NOVERSIONSET";
  static constexpr const char16_t* kMultiMasterTextID = u"VXR_FILEVERSION_MULTIMASTER";
  static constexpr UINT kLoadDelay = 200, kShownDelay = 2000;

  CViewPaneFileWndContainerVersions();
  ~CViewPaneFileWndContainerVersions() override;

  // The file whose set is shown next (0: none, the strip emptied at once).
  void SetFileId(UINT nFileId);
  // The file's version set into the strip (timer 1).
  void LoadVersions(UINT nFileId);
  UINT GetCurrentFileId() const { return m_nCurrentFileId; }
  UINT GetMasterFileId() const { return m_nMasterFileId; }
  // How often a set was loaded.
  int GetLoadsForTesting() const { return m_nLoads; }

  // The focused file of NotifyPanes.
  void SetFile(const CRKCatFile5* file, int value) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneShown() override;
  void SetState(int nState) override;

 protected:
  void OnFocusPending() override;
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // The set's master among the shown files, 0 for none or several (then
  // the multi-master text).
  UINT FindMaster(UINT nFileId);

  UINT m_nCurrentFileId = 0;
  UINT m_nMasterFileId = 0;
  int m_nLoads = 0;
};
