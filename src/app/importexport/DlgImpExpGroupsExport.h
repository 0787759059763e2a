#pragma once
// CDlgImpExpGroupsExport: the options of the category export before it
// runs: the file to write, whether the file assignments (with their folders
// and files) and the sub-categories go with the chosen categories, and a
// Reset to the module's defaults. It edits the module's preset in place: OK
// writes the values into it, Cancel leaves it as it was.
//
// The file name is shown and typed as a POSIX path and kept in the preset
// as the program's path. A name without any dot gets the dialog text
// "defext" appended; an existing file is replaced only after the user said
// yes, and a read-only one is refused with a message, the dialog staying
// open in both cases.
//
// GUI thread only; nothing throws.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKIEGroupsExport.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CCmdUI;

class CDlgImpExpGroupsExport : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 180;
  static constexpr int kIDFile = 1003, kIDFileLinks = 1070, kIDRecurse = 1074, kIDReset = 1078;

  using SMyPreset = CRKIEGroupsExport::SMyPreset;

  CDlgImpExpGroupsExport(SMyPreset& preset, const CRKImportExport::SScope& scope, CWnd* pParent);
  ~CDlgImpExpGroupsExport() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The name the file edit's text stands for: the program's path, "defext"
  // appended when it holds no dot; empty when the text names no path.
  static CString TargetName(const CString& typed, const CString& defaultExtension);

 protected:
  void OnReset();
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnFileChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPreset();
  CString DialogText(const char16_t* key) const;

  SMyPreset& m_preset;
  CRKImportExport::SScope m_scope;
  CXTPBrowseEdit m_wndFile;
};
