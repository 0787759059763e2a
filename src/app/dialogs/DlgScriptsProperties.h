#pragma once
// CDlgScriptsProperties: the modal dialog in which the user describes one
// script of the library: its name, author, copyright, category and
// description, the script menus that list it with its F8 hot key, and
// whether it serves as an import/export plug-in (whose settings
// CDlgScriptsPlugIn edits). It edits the caller's record in place; the
// caller then asks the script manager to create the script (new) or to
// rewrite its descriptor, and rebuilds the script menus when
// m_bMenusChanged says so.
//
// The name is checked 200 ms after the typing pauses (timer 1) and once
// more at OK: an empty name, one that holds a character a file name cannot
// hold (\ / : * ? " < > |, a control character), one of dots only, or one
// that leaves no file name is invalid; a name that differs from the
// record's own, compared without regard to letter case with every user
// script's name (the record's own included), is a duplicate, and so is a
// new script's name whose file name another user script's files have. Both
// clear m_bOKAllowed and show why under the name.
//
// Checking the plug-in box opens the plug-in dialog at once; when that is
// cancelled for a script that is no plug-in yet, the box is unchecked again.
// A script in no menu loses its hot key at OK. Cancel stores nothing of
// this dialog's; what an accepted plug-in dialog changed stays in the
// record (the record is shared), and reaches the descriptor only when the
// caller writes it.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; nothing throws.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgScriptsProperties : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1317;
  static constexpr int kIDName = 1002, kIDNameProblem = 1348, kIDOwnFolder = 1278, kIDAuthor = 1065,
                       kIDCopyright = 1064, kIDCategory = 1110, kIDDescription = 1010, kIDPlugIn = 1057,
                       kIDPlugInSettings = 1006, kIDMenus = 1351, kIDHotKey = 1017;
  static constexpr UINT_PTR kNameTimer = 1;
  static constexpr UINT kNameTimerDelay = 200;
  static constexpr const char16_t* kKeyAuthor = u"dlg.script.properties.author";
  static constexpr const char16_t* kKeyCopyright = u"dlg.script.properties.copyright";

  // What the name check found; the texts of the dialog say it.
  enum class ENameProblem { eNone, eInvalid, eDuplicate };

  CDlgScriptsProperties(bool bNewScript, CWnd* pParent, CRKScriptManager::PScriptInfo script);
  ~CDlgScriptsProperties() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The check of a name (trimmed by the caller) against the record's own
  // name and the library's user scripts.
  static ENameProblem CheckName(const CString& strName, const CString& strOwnName, bool bNewScript,
                                const std::vector<CRKScriptManager::PScriptInfo>& scripts);

  const CRKScriptManager::PScriptInfo& GetScript() const { return m_script; }
  // The menu names behind the menu list's entries, in its order.
  const std::vector<CString>& GetMenuNames() const { return m_menuNames; }
  // How often the name was checked since the dialog opened.
  int NameChecksForTesting() const { return m_nNameChecks; }
  // The pause after the last change before the name is checked, for the
  // dialogs opened from now on (0: kNameTimerDelay again); a test that types
  // case after case need not wait the user's pause each time.
  static void SetNameTimerDelayForTesting(UINT ms);

  const bool m_bNewScript;
  bool m_bOKAllowed;
  bool m_bMenusChanged = false;
  bool m_bCreateFolder = false;

 protected:
  void OnNameChanged();
  void OnTimer(UINT_PTR nIDEvent);
  void OnPlugInClicked();
  void OnPlugInSettings();
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnUpdateHotKey(CCmdUI* pCmdUI);
  void OnUpdateMenus(CCmdUI* pCmdUI);
  void OnUpdatePlugInSettings(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowTexts();
  void FillHotKeys();
  void FillCategories();
  void FillMenus();
  // Checks the name in the edit now; shows or hides the problem.
  ENameProblem ValidateName();
  bool IsChecked(int nID) const { return IsDlgButtonChecked(nID) == BST_CHECKED; }
  bool AnyMenuChecked() const;
  // The OK's parts: the texts; the menus, their change and the hot key.
  void TakeTexts();
  void TakeMenusAndHotKey();
  std::vector<CString> CheckedMenus() const;
  // Opens the plug-in dialog over this one; true after its OK.
  bool RunPlugInDialog();

  CRKScriptManager::PScriptInfo m_script;
  std::vector<CString> m_menuNames;
  CComboBox m_wndCategory;
  CComboBox m_wndHotKey;
  CCheckListBox m_wndMenus;
  int m_nNameChecks = 0;
};
