// The annotation layer export dialog (see DlgAnnoExport.h).
#include "src/app/dialogs/DlgAnnoExport.h"

#include "annotations/VXAnnoLayer.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "ui/WinCtrls.h"

// Fills a check list with the layers of an annotation container and, on OK, copies the IDs of the
// checked lines to m_layerIDs for the caller. The list and m_lineIDs run in parallel: line n of
// one belongs to entry n of the other. The update handler keeps the OK button in step with the
// check marks through AnyChecked, which OnOK asks again.
BEGIN_MESSAGE_MAP(CDlgAnnoExport, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgAnnoExport::CDlgAnnoExport(CRKAnnoContainer* pContainer, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_ANNO_EXPORT", pParent), m_pContainer(pContainer) {
  m_bToolTips = false;
  m_bUpdateDialogControls = true;
}

CDlgAnnoExport::~CDlgAnnoExport() {
  if (m_wndLayers.GetSafeHwnd()) m_wndLayers.DestroyWindow();
}

BOOL CDlgAnnoExport::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_wndLayers.SubclassDlgItem(kIDLayers, this) && m_pContainer) {
    for (const VXAnnoLayer* layer : m_pContainer->Layers()) {
      if (!layer) continue;
      const int line = m_wndLayers.AddString(layer->Name());
      // A line the list refused gets no ID, so the later IDs still match their lines. The match
      // also needs a list that keeps the order of adding.
      if (line < 0) continue;
      m_wndLayers.SetCheck(line, BST_CHECKED);
      m_lineIDs.push_back(layer->ID());
    }
  }
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

bool CDlgAnnoExport::AnyChecked() const {
  if (!m_wndLayers.GetSafeHwnd()) return false;
  for (int line = 0; line < m_wndLayers.GetCount(); ++line)
    if (m_wndLayers.GetCheck(line) == BST_CHECKED) return true;
  return false;
}

void CDlgAnnoExport::OnUpdateOK(CCmdUI* pCmdUI) { pCmdUI->Enable(AnyChecked()); }

void CDlgAnnoExport::OnOK() {
  // Enter reaches OK whatever the button's state: nothing to write is no export.
  if (!AnyChecked()) return;
  m_layerIDs.clear();
  for (int line = 0; line < m_wndLayers.GetCount() && line < static_cast<int>(m_lineIDs.size()); ++line)
    if (m_wndLayers.GetCheck(line) == BST_CHECKED) m_layerIDs.push_back(m_lineIDs[static_cast<size_t>(line)]);
  CRKDialogBase::OnOK();
}
