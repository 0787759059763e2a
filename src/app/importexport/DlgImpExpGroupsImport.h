#pragma once
// CDlgImpExpGroupsImport: the options of the category import before it
// runs: the file to read, whether the file assignments are taken over, and
// how their files are found in the open database (by folder and name, or
// by checksum). It edits the import's preset in place: OK writes its file
// and options, Cancel leaves them as they were; the options' other bits
// (such as the quiet one) and the target are kept.
//
// The two ways of finding files are offered only while the assignments are
// taken over; OK still stores the checked one. A name without any dot gets
// the dialog text "defext" appended; the file is not looked for here.
//
// GUI thread only; nothing throws.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/importexport/RKImportExport.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CCmdUI;

class CDlgImpExpGroupsImport : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1279;
  static constexpr int kIDFile = 1003, kIDFileLinks = 1070, kIDByName = 1075, kIDByChecksum = 1074;
  // The bits of the options word the dialog sets.
  enum : DWORD {
    ImportFiles = CRKIEGroupsImport::SMyPreset::ImportFiles,
    MatchByChecksum = CRKIEGroupsImport::SMyPreset::MatchByChecksum
  };

  CDlgImpExpGroupsImport(CRKIEGroupsImport::SMyPreset& preset, const CRKImportExport::SScope& scope, CWnd* pParent);
  ~CDlgImpExpGroupsImport() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void OnChanged();
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnUpdateMatch(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CString DialogText(const char16_t* key) const;

  CString& m_file;
  DWORD& m_options;
  CRKImportExport::SScope m_scope;
  CXTPBrowseEdit m_wndFile;
};
