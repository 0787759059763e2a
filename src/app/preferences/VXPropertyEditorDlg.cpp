// VXPropertyEditorDlg: the copies, the grid in the dialog, the live
// updates and the values handed back on OK (see VXPropertyEditorDlg.h).
#include "src/app/preferences/VXPropertyEditorDlg.h"

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "ui/WinUser.h"

namespace {

constexpr int kPropertyEditorMargin = 8;

// The edited values into the caller's own property objects, which others
// may hold.
void PropertyEditorCopyBack(const VXPropertyContainer& edited, VXPropertyContainer& caller) {
  for (VXProperty* target : caller.Properties()) {
    if (!target || !target->Template()) continue;
    if (const VXProperty* source = edited.GetProperty(target->Template()->ID())) *target = *source;
  }
}

}  // namespace

VXPropertyEditorDlg::VXPropertyEditorDlg(const VXPropertyHandler::CContainerArray& containers,
                                         const CString& strSettingsKey, const CString& strCaption, CWnd* pNotifyWnd,
                                         CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_PROPERTYEDITOR", pParent),
      m_callers(containers),
      m_strCaption(strCaption),
      m_pNotifyWnd(pNotifyWnd) {
  for (const VXPropertyContainer* container : containers) {
    if (!container) continue;
    m_copies.push_back(std::make_unique<VXPropertyContainer>(*container));
    m_edited.push_back(m_copies.back().get());
  }
  m_strPlacementKey = strSettingsKey;
  m_bStorePlacement = !strSettingsKey.IsEmpty();
}

VXPropertyEditorDlg::~VXPropertyEditorDlg() {
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->DestroyWindow();
}

UINT VXPropertyEditorDlg::NotifyMessage() { return OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg); }

BOOL VXPropertyEditorDlg::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  m_pGrid = std::make_unique<VXPropertyXTPGrid>();
  if (CWnd* place = GetDlgItem(kIDGrid)) place->ShowWindow(SW_HIDE);
  if (m_pGrid->Create(CRect(0, 0, 0, 0), this, kIDGrid + 1)) {
    m_pGrid->SetOwner(this);
    m_pGrid->SetCopyMode(VXPropertyXTPGrid::eCopyCaptionAndValue);
    m_pGrid->LoadContainers(std::vector<VXPropertyContainer*>(m_edited.begin(), m_edited.end()));
    PlaceGrid();
  }
  LoadWindowPlacement();
  return TRUE;
}

// The grid takes the place the template keeps for it.
void VXPropertyEditorDlg::PlaceGrid() {
  CRect area;
  if (CWnd* place = GetDlgItem(kIDGrid)) {
    place->GetWindowRect(&area);
    ScreenToClient(&area);
  } else {
    GetClientRect(&area);
    area.DeflateRect(kPropertyEditorMargin, kPropertyEditorMargin);
  }
  m_pGrid->MoveWindow(&area, TRUE);
}

void VXPropertyEditorDlg::SendValues() {
  if (m_pNotifyWnd && m_pNotifyWnd->m_hWnd)
    ::SendMessageW(m_pNotifyWnd->m_hWnd, NotifyMessage(), kMsgValuesChanged, reinterpret_cast<LPARAM>(&m_edited));
}

LRESULT VXPropertyEditorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_PROPERTYGRID_NOTIFY) {
    if (wParam == XTP_PGN_ITEMVALUE_CHANGED) SendValues();
    return 0;
  }
  return CRKDialogBase::WindowProc(message, wParam, lParam);
}

void VXPropertyEditorDlg::OnOK() {
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->EndEditItem(TRUE);
  for (size_t i = 0, copy = 0; i < m_callers.size(); ++i) {
    if (!m_callers[i]) continue;
    PropertyEditorCopyBack(*m_copies[copy++], *m_callers[i]);
  }
  CRKDialogBase::OnOK();
}
