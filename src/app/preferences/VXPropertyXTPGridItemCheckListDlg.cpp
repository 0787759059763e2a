// The check list of a multi-choice row (see VXPropertyXTPGridItemCheckListDlg.h).
#include "src/app/preferences/VXPropertyXTPGridItemCheckListDlg.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "ui/WinCtrls.h"

// Shows a schema's choices as check boxes and turns the checked ones back into the property's
// selection. The base OnInitDialog runs the first data exchange, which attaches m_wndList to its
// control, so the list can be filled only after that call. On OK the same DoDataExchange runs in
// the saving direction and rebuilds the selection from the list's own texts and item data. s_pOpen
// is shared by all dialogs of the class and points to the one initialised last, until that one is
// destroyed.
VXPropertyXTPGridItemCheckListDlg* VXPropertyXTPGridItemCheckListDlg::s_pOpen = nullptr;

VXPropertyXTPGridItemCheckListDlg::VXPropertyXTPGridItemCheckListDlg(VXProperty* pProperty, CWnd* pParent)
    : CXTPResizeDialog(kTemplateID, pParent), m_pProperty(pProperty) {}

VXPropertyXTPGridItemCheckListDlg::~VXPropertyXTPGridItemCheckListDlg() {
  // A dialog initialised later may have taken the pointer over; it must then stay.
  if (s_pOpen == this) s_pOpen = nullptr;
  if (m_wndList.GetSafeHwnd()) m_wndList.DestroyWindow();
}

BOOL VXPropertyXTPGridItemCheckListDlg::OnInitDialog() {
  CXTPResizeDialog::OnInitDialog();
  SetResize(kIDList, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (const int id : {IDOK, IDCANCEL}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  if (m_pProperty && m_pProperty->Template() && m_wndList.GetSafeHwnd()) {
    const VXPropertySchema::CChoiceArray& selected = m_pProperty->GetStringChoices();
    for (const VXPropertySchema::SStringChoiceItem& choice : m_pProperty->Template()->Properties().Choices) {
      const int index = m_wndList.AddString(choice.Text);
      if (index < 0) continue;
      // DoDataExchange reads this back as the item's Data; the schema is not consulted again on
      // OK.
      m_wndList.SetItemData(index, choice.Data);
      const bool held = std::find(selected.begin(), selected.end(), choice) != selected.end();
      m_wndList.SetCheck(index, held ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  s_pOpen = this;
  return TRUE;
}

// On OK the checked entries become the selection; the list's own entries
// are the schema's choices, so an item no longer among them is dropped.
void VXPropertyXTPGridItemCheckListDlg::DoDataExchange(CDataExchange* pDX) {
  CXTPResizeDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIDList, m_wndList);
  if (!pDX->m_bSaveAndValidate || !m_pProperty) return;
  VXPropertySchema::CChoiceArray chosen;
  for (int i = 0; i < m_wndList.GetCount(); ++i) {
    if (m_wndList.GetCheck(i) != BST_CHECKED) continue;
    VXPropertySchema::SStringChoiceItem item;
    item.Data = static_cast<DWORD>(m_wndList.GetItemData(i));
    m_wndList.GetText(i, item.Text);
    item.Tag = -1;
    chosen.push_back(item);
  }
  m_pProperty->SetStringChoices(chosen);
}
