#pragma once
// CDlgThesMgr: the modal dialog the thesaurus manager window runs in. It
// places the window where its template's placeholder (1004) stands, lets
// it follow the dialog's size, offers it the commands first while it or
// one of its children has the focus, passes idle time on to it, and keeps
// its own placement ("dlg.thesmgr").
//
// OK commits the window's changes and closes with IDOK; a commit the
// database refuses (locked by another program, full) keeps the dialog open
// with the error shown and every edit still there. Cancel with changes asks
// (Yes commits and closes with IDCANCEL, No discards and closes with
// IDCANCEL, Cancel keeps the dialog and its edits); without changes it
// closes at once and stores nothing.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1.
#include <memory>

#include "src/app/controls/RKDialogBase.h"
#include "win32/WinString.h"

class CThesMgrWnd;

class CDlgThesMgr : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 222;
  static constexpr int kIDPlaceholder = 1004;
  static constexpr const char16_t* kPlacementKey = u"dlg.thesmgr";

  // The manager edits the application's engine's thesaurus in the entry
  // and language given; the parent is not used (the dialog has none).
  CDlgThesMgr(const CString& strEntryID, const CString& strLangID, CWnd* pParent = nullptr);
  ~CDlgThesMgr() override;

  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void OnOK() override;
  void OnCancel() override;

  CThesMgrWnd* GetManager() const { return m_pManager.get(); }

 protected:
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The commit; false (the user told) when the database refused it.
  bool Commit();
  bool ManagerHasFocus() const;

  std::unique_ptr<CThesMgrWnd> m_pManager;
};
