#pragma once
// CDlgScriptsPlugIn: the modal dialog, opened from the script properties,
// in which the user sets the plug-in part of a script's record: its
// version, its icon's file name and the kinds of objects that may be
// dropped on it (the dialog's list "LIST_VXRMDLG_SCRIPTS_PLUGIN_DROPFORMATS",
// whose entries' keys are the drop-object names of the descriptor). OK
// makes the script an import and export plug-in and changes the record in
// place; the icon keeps only its file name, whatever path was typed, since
// the library finds icons beside the script. Cancel changes nothing.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; nothing throws.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgScriptsPlugIn : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1318;
  static constexpr int kIDVersion = 1332, kIDIcon = 1334, kIDFormats = 1229;
  static constexpr const char16_t* kFormatsList = u"LIST_VXRMDLG_SCRIPTS_PLUGIN_DROPFORMATS";

  CDlgScriptsPlugIn(CRKScriptManager::PScriptInfo script, CWnd* pParent);
  ~CDlgScriptsPlugIn() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The part after the last "\", "/" or drive colon.
  static CString IconFileName(const CString& strTyped);
  // The drop-object names behind the format list's entries, in its order.
  const std::vector<CString>& GetFormatValues() const { return m_values; }
  // The dialog while it is open, else null.
  static CDlgScriptsPlugIn* OpenForTesting() { return s_pOpen; }

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FillFormats();

  CRKScriptManager::PScriptInfo m_script;
  std::vector<CString> m_values;
  CCheckListBox m_wndFormats;
  static CDlgScriptsPlugIn* s_pOpen;
};
