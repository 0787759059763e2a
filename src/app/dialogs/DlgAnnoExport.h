#pragma once
// CDlgAnnoExport: the modal dialog that chooses the annotation layers of an
// image to write to an annotation file. It lists the container's layers in
// their order, all checked; OK needs one checked at least and leaves the
// ids of the checked ones, in list order, in m_layerIDs.
//
// GUI thread only. Error rule: a null container lists nothing (so OK stays
// off); nothing throws; a template that cannot be made ends DoModal with -1.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKAnnoContainer;

class CDlgAnnoExport : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1275;
  static constexpr int kIDLayers = 1061;

  // The container is not owned and outlives the dialog.
  CDlgAnnoExport(CRKAnnoContainer* pContainer, CWnd* pParent);
  ~CDlgAnnoExport() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  std::vector<CString> m_layerIDs;

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool AnyChecked() const;

  CRKAnnoContainer* m_pContainer;
  // The layer ids behind the list's lines, in its order.
  std::vector<CString> m_lineIDs;
  CCheckListBox m_wndLayers;
};
