#pragma once
// CDBTreeDropTarget: the folder tree's drop target. Files and folders from
// outside the program (kind 1) are read into the database after one
// question, wherever they are dropped: the effect is copy over every part
// of the tree. The program's own payloads go into the folder under the
// pointer through undoable tasks: files (kinds 2 and 5) and the files of
// collections (kind 6) onto reachable folders, folders (kind 3) also onto
// a drive or medium, meaning its root folder in the database, but never
// onto themselves, their parent or their own descendants; Ctrl copies,
// else they move. Categories and every other payload are refused, and
// nothing is accepted in a read-only database.
//
// The scan of a drop from outside starts after the drop has returned to
// its source: the drop posts CDBTreeWndTreeCtrl::kMsgStartDropScan, the
// tree arms its timer 2, and the timer runs RunDropScan. From the drop to
// that moment (scanPending) every drag is refused, also to its end after
// the scan has started: its drag enter never classified it.
//
// GUI thread only; the tree owns its target and outlives it. Error rule:
// an exception of drag over or drop is logged (source
// "DBTreeWndTreeCtrlDropTarget") and swallowed; one during drag over
// refuses the rest of the drag (kind 0). Failed tasks report their own
// errors; the drop only deletes them and answers false.
#include <vector>

#include "src/app/dbview/RKTreeDropTarget.h"
#include "src/app/panes/DBFolderTree.h"
#include "win32/WinString.h"

class CDBTreeWndTreeCtrl;

class CDBTreeDropTarget : public CRKTreeDropTarget {
 public:
  // Flags of CMainFrame::ScanFolders.
  static constexpr int kScanWithSubFolders = 2, kScanWithoutSubFolders = 4;

  explicit CDBTreeDropTarget(CDBTreeWndTreeCtrl* pTree);
  ~CDBTreeDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

  // The tree's private message arrived: the scan is due.
  void SetScanPending(bool bPending) { m_bScanPending = bPending; }
  bool IsScanPending() const { return m_bScanPending; }
  // Scans folderPaths (with or without their sub-folders) through the main
  // frame and reads filePaths in through the engine; then clears scanPending.
  void RunScan();

  const std::vector<CString>& GetFolderPaths() const { return m_folderPaths; }
  const std::vector<CString>& GetFilePaths() const { return m_filePaths; }
  bool GetIncludeSubFolders() const { return m_bIncludeSubFolders; }

 private:
  struct STarget {
    UINT folderId = 0;
    CString path;  // the folder's Windows path
  };
  DROPEFFECT FoldersEffect(const CDBFolderTree::NodePtr& node, DWORD dwKeyState);
  // The database folder a node stands for: a folder itself, a drive's or a
  // medium's root folder; false for the root or a volume without one.
  bool TargetOf(const CDBFolderTree::NodePtr& node, STarget& target) const;
  bool DropFromOutside();
  bool DropPayload(HTREEITEM hHighlighted, DROPEFFECT dropEffect);
  bool DropFiles(std::vector<UINT> ids, const STarget& target, bool bMove, bool bSkipHeld);
  bool DropFolders(const STarget& target);
  void LogCurrentException(int line, bool bRefuseDrag);

  CDBTreeWndTreeCtrl* m_pFolders;  // not owned
  bool m_bScanPending = false;
  std::vector<CString> m_folderPaths;
  std::vector<CString> m_filePaths;
  bool m_bIncludeSubFolders = false;
};
