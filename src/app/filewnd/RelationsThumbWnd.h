#pragma once
// CRelationsThumbWnd: the thumbnail strip of a side pane that shows a set
// of related files, the version set of the focused file (versions mode)
// or its stack (stacks mode). The host pane, its parent, decides which
// files it shows and names the set's reference file (the master or the
// stack's top); the strip makes its captions relative to that file's
// folder, builds each item's rich tip once from the file window's info
// tip templates, offers a context menu and hot keys per mode, runs the
// commands on versions and stacks, and keeps its options per workspace
// under one key for both modes (the last one stored wins).
//
// What it takes from the host goes through the host's container: the
// settings key (the container's instance number), the visible files and
// the selection of the file window. A host bound to no container leaves
// those commands and settings alone.
//
// RelationsThumbWnd.cpp holds the life, the captions, the tips, the
// settings and the context menu; RelationsThumbWndCommands.cpp the
// commands.
//
// User-interface thread only. Error rule: commands without a current item,
// or whose stack or links cannot be found, do nothing; tasks that fail are
// deleted; nothing thrown while the strip goes leaves its destructor.
#include <memory>
#include <vector>

#include "src/app/panes/VXThumbWnd.h"

class CCmdUI;
class CRKThumbTip;
class CRKVarContext;
class CViewPaneFileWndContainerBase;
class VXFileWndContainer;
class VXFileWndInfoTip;
class VXRMHotKeyManager;

class CRelationsThumbWnd : public VXThumbWnd {
 public:
  enum EMode : UINT { eModeVersions = 0, eModeStacks = 1 };
  static constexpr UINT kMenuVersions = 40147, kMenuStacks = 40148;
  static constexpr UINT kCmdGoto = 45960, kCmdStackGoto = 45657, kCmdSetTop = 45656, kCmdStackFind = 45661,
                        kCmdStackViewer = 45662, kCmdReject = 45547, kCmdUnlink = 45641, kCmdUnstack = 45651,
                        kCmdPropagate = 45645, kCmdShowDetails = 45965, kCmdShowVisualProxy = 45969;
  static constexpr const char16_t* kSettingsSuffix = u"filewnd.versionpanel.tw";
  // The source name of the strip's log lines.
  static constexpr const char16_t* kLogSource = u"RelationsThumbWnd";

  explicit CRelationsThumbWnd(UINT nMode);
  ~CRelationsThumbWnd() override;

  UINT GetMode() const { return m_nMode; }
  // The item's data as a paint reads it, the caption made relative.
  void FillItemInfo(SItem& item) { RefreshItemInfo(item); }
  // The file whose folder the captions are relative to; the host sets it
  // before it hands over the set's files.
  void SetReferenceFile(UINT nFileId) { m_nReferenceFile = nFileId; }
  UINT GetReferenceFile() const { return m_nReferenceFile; }

  // ---- the strip's operations
  void OnAppEvent(const SAppEvent& event) override;
  // The options under the workspace key of the host's container; nothing
  // while the host is bound to none.
  void StoreSettings();
  void ResetProperties() override;
  void RecalcLayout(bool bKeep) override;
  // The mode's menu at the screen point, (-1, -1) from the keyboard.
  void ShowContextMenu(CWnd* pWnd, CPoint point);
  // Accepts nothing: a drop onto the strip has no action.
  bool CanDrop(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;

  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The settings key; empty while the host has no container.
  CString SettingsKey() const;
  VXFileWndInfoTip& GetTipTemplates() { return *m_pTipTemplates; }
  CRKThumbTip& GetTip() { return *m_pTip; }
  // How many tips were built from the templates.
  int GetTipBuildsForTesting() const { return m_nTipBuilds; }

 protected:
  // The base's data, then the caption relative to the reference folder.
  void RefreshItemInfo(SItem& item) override;

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  // ---- the commands (RelationsThumbWndCommands.cpp)
  void OnGoto();
  void OnStackGoto();
  void OnSetTop();
  void OnStackFind();
  void OnStackViewer();
  void OnReject();
  void OnUnlink();
  void OnUnstack();
  void OnPropagate();
  void OnShowDetails();
  void OnShowVisualProxy();
  void OnUpdateCurrent(CCmdUI* pCmdUI);
  void OnUpdateWritableCurrent(CCmdUI* pCmdUI);
  void OnUpdateWritableTwo(CCmdUI* pCmdUI);
  void OnUpdatePropagate(CCmdUI* pCmdUI);
  void OnUpdateShowDetails(CCmdUI* pCmdUI);
  void OnUpdateShowVisualProxy(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CViewPaneFileWndContainerBase* Host() const;
  VXFileWndContainer* Container() const;
  // The current item's file, 0 for none.
  UINT CurrentFile() const;
  // After an option command: stored, laid out and filled again, the current file kept.
  void Rebuild();
  // The item's tip text, built when it is still empty.
  const CString& EnsureTip(SItem& item) const;

  const UINT m_nMode;
  std::unique_ptr<CRKThumbTip> m_pTip;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<VXFileWndInfoTip> m_pTipTemplates;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  UINT m_nReferenceFile = 0;
  mutable int m_nTipBuilds = 0;
};
