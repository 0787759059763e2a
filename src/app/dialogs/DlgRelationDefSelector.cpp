// The relation definition chooser (see DlgRelationDefSelector.h).
#include "src/app/dialogs/DlgRelationDefSelector.h"

#include <utility>

#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinCtrls.h"

namespace {

// A null engine is an accepted result here: OnInitDialog then skips the filling and the list stays
// empty.
CRKEngine5* RelationDefSelectorEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

CDlgRelationDefSelector::CDlgRelationDefSelector(std::vector<UINT> versions, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RELDEFBROWSER", pParent), m_versions(std::move(versions)) {
  m_strPlacementKey = u"dlg.reldefbrowser";
  m_bStorePlacement = true;
}

CDlgRelationDefSelector::~CDlgRelationDefSelector() {
  // The handle is null when DoModal never made the window, so there is nothing to destroy in that
  // case.
  if (m_wndDefs.GetSafeHwnd()) m_wndDefs.DestroyWindow();
}

BOOL CDlgRelationDefSelector::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  // The stored definition counts only for the type it was stored with. With 20 and 7 stored, a run
  // for type 20 looks for definition 7, while a run for type 21 gets 0, which stands for no
  // earlier choice.
  const bool sameType = store && store->GetInt64U(kKeyLastType, 0) == m_nType;
  const UINT last = sameType ? static_cast<UINT>(store->GetInt64U(kKeyLastDef, 0)) : 0;
  if (m_wndDefs.SubclassDlgItem(kIDDefs, this)) {
    if (CRKEngine5* engine = RelationDefSelectorEngine())
      if (const auto defs = engine->RelationManager().Defs())
        for (const SRelationDef& def : *defs) {
          if (static_cast<int>(def.Type) != m_nType) continue;
          const int index = m_wndDefs.AddString(def.Name);
          // The id travels with the entry as item data, so the choice does not depend on where
          // AddString placed the name.
          if (index >= 0) m_wndDefs.SetItemData(index, def.Oid);
        }
    // The first entry is the fallback, and a stored definition that has since gone leaves it in
    // force. An empty list gives -1, no selection.
    int chosen = m_wndDefs.GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < m_wndDefs.GetCount(); ++i)
      if (last != 0 && m_wndDefs.GetItemData(i) == last) chosen = i;
    m_wndDefs.SetCurSel(chosen);
  }
  CheckDlgButton(kIDCollapse, store && store->GetInt64U(kKeyCollapse, 0) != 0 ? BST_CHECKED : BST_UNCHECKED);
  LoadWindowPlacement();
  return TRUE;
}

void CDlgRelationDefSelector::OnOK() {
  const int index = m_wndDefs.GetSafeHwnd() ? m_wndDefs.GetCurSel() : -1;
  // No selection becomes 0, and that 0 is also what gets stored below.
  m_nChosenDef = index >= 0 ? static_cast<UINT>(m_wndDefs.GetItemData(index)) : 0;
  m_bCollapse = IsDlgButtonChecked(kIDCollapse) == BST_CHECKED;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) {
    // Type and definition are stored as a pair, because OnInitDialog ignores the definition when
    // the type differs.
    store->SetInt64U(kKeyLastType, m_nType);
    store->SetInt64U(kKeyLastDef, m_nChosenDef);
    store->SetInt64U(kKeyCollapse, m_bCollapse ? 1 : 0);
  }
  CRKDialogBase::OnOK();
}
