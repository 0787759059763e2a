// The unlink dialog's choice of definitions (see DlgRelationUnlink.h).
#include "src/app/dialogs/DlgRelationUnlink.h"

#include <algorithm>
#include <utility>

#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinCtrls.h"

namespace {

// Null when the application object is of another class or has no engine; the list then stays empty
// and OK disabled.
CRKEngine5* RelationUnlinkEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgRelationUnlink, CRKDialogBase)
ON_CONTROL(CLBN_CHKCHANGE, CDlgRelationUnlink::kIDList, OnCheckChange)
END_MESSAGE_MAP()

CDlgRelationUnlink* CDlgRelationUnlink::s_pOpen = nullptr;

CDlgRelationUnlink::CDlgRelationUnlink(std::vector<UINT> offered, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RELUNLINK", pParent), m_offered(std::move(offered)) {
  m_strPlacementKey = u"dlg.reldefunlink";
  m_bStorePlacement = true;
}

CDlgRelationUnlink::~CDlgRelationUnlink() {
  // The comparison keeps one dialog's end from clearing the pointer of another that was opened
  // since.
  if (s_pOpen == this) s_pOpen = nullptr;
  if (m_wndList.GetSafeHwnd()) m_wndList.DestroyWindow();
}

BOOL CDlgRelationUnlink::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_wndList.SubclassDlgItem(kIDList, this)) {
    m_wndList.SetCheckStyle(BS_AUTOCHECKBOX);
    if (CRKEngine5* engine = RelationUnlinkEngine())
      if (const auto defs = engine->RelationManager().Defs())
        for (const SRelationDef& def : *defs) {
          // The loop runs over the engine's definitions rather than over the offered ids, so an id
          // offered twice still shows once, and the order of adding is the engine's.
          if (std::find(m_offered.begin(), m_offered.end(), def.Oid) == m_offered.end()) continue;
          const int index = m_wndList.AddString(def.Name);
          if (index < 0) continue;
          // OnOK reads the id back from the item data, so the name is for display alone.
          m_wndList.SetItemData(index, def.Oid);
          m_wndList.SetCheck(index, BST_UNCHECKED);
        }
  }
  // Called by hand once: with every entry just added unchecked, this disables OK before the user
  // sees the dialog.
  OnCheckChange();
  LoadWindowPlacement();
  // Set last, so OpenForTesting hands out the dialog only after its list is filled.
  s_pOpen = this;
  return TRUE;
}

bool CDlgRelationUnlink::AnyChecked() const {
  // The handle is tested before the count, so a list that could not be subclassed counts as
  // nothing checked.
  for (int i = 0; m_wndList.GetSafeHwnd() && i < m_wndList.GetCount(); ++i)
    if (m_wndList.GetCheck(i) == BST_CHECKED) return true;
  return false;
}

void CDlgRelationUnlink::OnCheckChange() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(AnyChecked() ? TRUE : FALSE);
}

void CDlgRelationUnlink::OnOK() {
  // A default button pressed by key reaches here even while it is disabled.
  if (!AnyChecked()) return;
  // Walking the indexes upward gives the chosen ids in the order shown.
  for (int i = 0; i < m_wndList.GetCount(); ++i)
    if (m_wndList.GetCheck(i) == BST_CHECKED) m_chosen.push_back(static_cast<UINT>(m_wndList.GetItemData(i)));
  CRKDialogBase::OnOK();
}
