#pragma once
// CDlgRelationDefSelector: the modal dialog in which the user picks the
// relation definition under which files are linked by hand as versions,
// and whether the master's version set is collapsed afterwards. The list
// offers the engine's definitions of one relation type (versions unless
// the caller sets another before the run); the last choice of this
// database and type is preselected, else the first entry. OK stores the
// choice in the open database's settings.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; a chosen id of 0 after OK means the list was empty.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgRelationDefSelector : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 164;
  static constexpr int kIDDefs = 1017, kIDCollapse = 1405;
  static constexpr const char16_t* kKeyLastType = u"dlg.reldefbrowser.lasttype";
  static constexpr const char16_t* kKeyLastDef = u"dlg.reldefbrowser.lastdef";
  static constexpr const char16_t* kKeyCollapse = u"dlg.reldefbrowser.collapse";

  // The versions to link; they are shown to nobody but kept for the caller.
  CDlgRelationDefSelector(std::vector<UINT> versions, CWnd* pParent);
  ~CDlgRelationDefSelector() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nType = 20;
  UINT GetChosenDef() const { return m_nChosenDef; }
  bool GetCollapse() const { return m_bCollapse; }
  const std::vector<UINT>& GetVersions() const { return m_versions; }

 private:
  const std::vector<UINT> m_versions;
  UINT m_nChosenDef = 0;
  bool m_bCollapse = false;
  CComboBox m_wndDefs;
};
