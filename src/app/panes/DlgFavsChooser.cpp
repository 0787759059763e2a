// The favourite-set chooser (see DlgFavsChooser.h).
#include "src/app/panes/DlgFavsChooser.h"

#include <algorithm>
#include <utility>

#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinCtrls.h"

namespace {

// Fills a check list with favourite sets and turns its check marks back into an ordered list of
// ids. m_setIds is input and output at once: OnInitDialog reads it to build the checked rows, and
// OnOK empties it and refills it from the list. Each row carries its set id as item data, so the
// names are for display only.
constexpr DWORD kFavsChooserSuccess = 10001;

CRKEngine5* FavsChooserEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

CDlgFavsChooser::CDlgFavsChooser(std::vector<UINT> setIds, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_HISTORY_FAVS_CHOOSER", pParent), m_setIds(std::move(setIds)) {}

CDlgFavsChooser::~CDlgFavsChooser() {
  if (m_wndList.GetSafeHwnd()) m_wndList.DestroyWindow();
}

void CDlgFavsChooser::AddEntry(UINT nSetID, const CString& strName, bool bChecked) {
  const int index = m_wndList.AddString(strName);
  // A negative index is the list box's error value; there is no row to attach an id to.
  if (index < 0) return;
  m_wndList.SetItemData(index, nSetID);
  m_wndList.SetCheck(index, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CDlgFavsChooser::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_wndList.SubclassDlgItem(kIDList, this)) return TRUE;
  m_wndList.SetCheckStyle(BS_AUTOCHECKBOX);
  CRKEngine5* engine = FavsChooserEngine();
  std::vector<UINT> all;
  if (!engine || engine->GetFavoriteSets(all) != kFavsChooserSuccess) return TRUE;
  std::vector<UINT> shown;
  // With m_setIds {9, 3, 9} and engine sets {3, 5, 9} the rows are 9 and 3 checked, then 5
  // unchecked; the second 9 is skipped through shown.
  for (const UINT id : m_setIds) {
    CRKFavoriteSet set;
    if (std::find(shown.begin(), shown.end(), id) != shown.end()) continue;
    if (engine->GetFavoriteSet(id, &set) != kFavsChooserSuccess) continue;
    AddEntry(id, set.Name(), true);
    shown.push_back(id);
  }
  for (const UINT id : all) {
    CRKFavoriteSet set;
    if (std::find(shown.begin(), shown.end(), id) != shown.end()) continue;
    if (engine->GetFavoriteSet(id, &set) != kFavsChooserSuccess) continue;
    AddEntry(id, set.Name(), false);
  }
  return TRUE;
}

void CDlgFavsChooser::OnOK() {
  m_setIds.clear();
  for (int i = 0; i < m_wndList.GetCount(); ++i)
    if (m_wndList.GetCheck(i) == BST_CHECKED) m_setIds.push_back(static_cast<UINT>(m_wndList.GetItemData(i)));
  CRKDialogBase::OnOK();
}
