// CPPPrefsPropertyBase: the grid page's copies, its apply and cancel, the
// defaults, and its layout kept in the settings store.
#include "src/app/preferences/PPPrefsPropertyBase.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "sq/VXSettingsStore.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxPropSheet.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/XTPResize.h"

namespace {

VXSettingsStore* PrefsPropertyStore() { return VXSettingsStore::Instance(); }

// Copies the values property by property, so that the target's property
// objects stay those that other windows (a pane's grid) may be showing;
// only a container of another shape is replaced whole.
void PrefsPropertyAssign(VXPropertyContainer& target, const VXPropertyContainer& values) {
  // Two containers have the same shape when they hold equally many properties and the Template()
  // at each index is equal. The order counts too: the same templates in another order go the way
  // of a whole replacement.
  const auto& to = target.Properties();
  const auto& from = values.Properties();
  bool sameShape = to.size() == from.size();
  for (size_t i = 0; sameShape && i < to.size(); ++i) sameShape = to[i]->Template() == from[i]->Template();
  if (!sameShape) {
    target = values;
    return;
  }
  // This assigns through the pointers, so the target keeps its property objects and only their
  // contents change.
  for (size_t i = 0; i < to.size(); ++i) *to[i] = *from[i];
}

}  // namespace

// WM_DESTROY is mapped here as well as in the base, so this page's OnDestroy gets the message
// first and has to call the base's itself.
BEGIN_MESSAGE_MAP(CPPPrefsPropertyBase, CPPPrefsBase)
  ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, OnGridNotifyMessage)
  ON_BN_CLICKED(CPPPrefsPropertyBase::kDefaultsButtonID, OnDefaultsClicked)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPPPrefsPropertyBase::CPPPrefsPropertyBase(UINT nTemplateID, const CString& strResManagerID,
                                           const CString& strLayoutName, VXPropertyHandler::CContainerArray* pSource,
                                           CWnd* pParent)
    : CPPPrefsBase(nTemplateID, CRKResManager::Instance(), strResManagerID, pParent),
      m_strLayoutName(strLayoutName),
      m_pSource(pSource) {
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
}

// Defined here, where VXPropertyContainer is a complete type; the header only forward-declares it,
// and the unique_ptr members need the full type to delete their containers.
CPPPrefsPropertyBase::~CPPPrefsPropertyBase() = default;

BOOL CPPPrefsPropertyBase::OnInitDialog() {
  // The steps depend on each other: LoadGrid needs the grid window and the working copies, and the
  // category states can only be set on rows that are already loaded.
  CPPPrefsBase::OnInitDialog();
  CreateGrid();
  CopyContainers();
  LoadGrid();
  SetResize(static_cast<int>(kGridID), XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  RestoreCategoryStates();
  return TRUE;
}

void CPPPrefsPropertyBase::CreateGrid() {
  // Without a placeholder in the template the grid is still created, with this empty rectangle.
  CRect place(0, 0, 0, 0);
  if (CWnd* placeholder = GetDlgItem(kPlaceholderID)) {
    placeholder->GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    ScreenToClient(&place);
    // It only marks the place: shown, it painted over the grid.
    placeholder->ShowWindow(SW_HIDE);
  }
  m_wndGrid.Create(place, this, kGridID, LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT);
  VXSettingsStore* store = PrefsPropertyStore();
  const int height = store->GetInt32UM(CString(kHelpHeightKey) + m_strLayoutName, kHelpHeightDefault);
  // The limits are applied on reading: a stored 500 is used as 200, and a stored 5 as 20.
  m_wndGrid.SetHelpHeight(std::clamp(height, kHelpHeightLowest, kHelpHeightHighest));
  m_wndGrid.ShowHelp(TRUE);
  m_wndGrid.SetVariableSplitterPos(TRUE);
  m_wndGrid.SetViewDivider(store->GetDoubleUM(CString(kDividerKey) + m_strLayoutName, kDividerDefault));
}

void CPPPrefsPropertyBase::CopyContainers() {
  // With no source both lists stay empty, and the grid is then loaded with an empty list.
  m_backups.clear();
  m_working.clear();
  if (!m_pSource) return;
  for (const VXPropertyContainer* source : *m_pSource) {
    m_backups.push_back(std::make_unique<VXPropertyContainer>(*source));
    m_working.push_back(std::make_unique<VXPropertyContainer>(*source));
  }
}

std::vector<VXPropertyContainer*> CPPPrefsPropertyBase::WorkingCopies() const {
  // The pointers are borrowed: m_working keeps the ownership, so they are valid only until it is
  // cleared.
  std::vector<VXPropertyContainer*> copies;
  for (const auto& copy : m_working) copies.push_back(copy.get());
  return copies;
}

void CPPPrefsPropertyBase::LoadGrid() { m_wndGrid.LoadContainers(WorkingCopies(), true); }

void CPPPrefsPropertyBase::Commit(bool) {
  if (!m_pSource) return;
  // Copies and sources pair up by index, and the shorter list sets the end: with three copies and
  // a source of two, the third copy is left out. Before the first display there are no copies and
  // the loop does nothing.
  for (size_t i = 0; i < m_working.size() && i < m_pSource->size(); ++i) PrefsPropertyAssign(*(*m_pSource)[i], *m_working[i]);
}

void CPPPrefsPropertyBase::Revert() {
  if (!m_pSource) return;
  // Apply leaves the backups alone, so even after several Applies this goes back to the values of
  // the first display.
  for (size_t i = 0; i < m_backups.size() && i < m_pSource->size(); ++i) PrefsPropertyAssign(*(*m_pSource)[i], *m_backups[i]);
}

BOOL CPPPrefsPropertyBase::Apply(bool bClosing) {
  // The flag is set before the virtual Commit, so an override already sees WasApplied() as true.
  m_bApplied = true;
  Commit(bClosing);
  return TRUE;
}

void CPPPrefsPropertyBase::OnCancel() {
  CPPPrefsBase::OnCancel();
  if (m_wndGrid.GetSafeHwnd()) m_wndGrid.ResetContent();
  // The working copies are separate from the source, so edits that were never applied need no
  // undoing there.
  if (m_bApplied) Revert();
}

void CPPPrefsPropertyBase::ResetToDefaults() {
  CWaitCursor wait;
  const int top = m_wndGrid.GetSafeHwnd() ? m_wndGrid.GetGridView().GetTopIndex() : 0;
  for (const auto& copy : m_working) {
    for (VXProperty* property : copy->Properties()) {
      const auto& schema = property->Template();
      // A property without a schema or a default keeps its present value.
      if (!schema || !schema->HasDefault()) continue;
      // The null flag goes first: a property without a value takes the default as its value.
      property->SetNull(false);
      property->Data() = schema->Default();
    }
  }
  // Only the working copies have changed so far; the source gets the defaults with the next
  // Commit.
  SetSheetModified();
  m_bModified = true;
  if (!m_wndGrid.GetSafeHwnd()) return;
  // The settings store carries the open categories across the reload: they are saved from the old
  // rows here and read back for the new ones by RestoreCategoryStates.
  StoreLayout();
  LoadGrid();
  m_wndGrid.GetGridView().SetTopIndex(top);
  RestoreCategoryStates();
}

void CPPPrefsPropertyBase::OnDefaultsClicked() { ResetToDefaults(); }

int CPPPrefsPropertyBase::OnGridNotify(int, CXTPPropertyGridItem*) { return 0; }

LRESULT CPPPrefsPropertyBase::OnGridNotifyMessage(WPARAM wParam, LPARAM lParam) {
  const int code = static_cast<int>(wParam);
  // Only a changed value marks the page as modified; the other codes, such as a selection, go
  // straight on to OnGridNotify.
  if (code == XTP_PGN_ITEMVALUE_CHANGED) {
    SetSheetModified();
    m_bModified = true;
  }
  return OnGridNotify(code, reinterpret_cast<CXTPPropertyGridItem*>(lParam));
}

CString CPPPrefsPropertyBase::CategoryKey(const CString& strCaption) const {
  CString key;
  // Layout "Main" with caption "Fonts" gives "appprefs.cas.Main.Fonts". Categories with the same
  // caption in one layout share a key.
  key.Format(u"%s%s.%s", kCategoryKey, m_strLayoutName.GetString(), strCaption.GetString());
  return key;
}

void CPPPrefsPropertyBase::StoreLayout() {
  if (!m_wndGrid.GetSafeHwnd()) return;
  VXSettingsStore* store = PrefsPropertyStore();
  store->SetInt32UM(CString(kHelpHeightKey) + m_strLayoutName, m_wndGrid.GetHelpHeight());
  store->SetDoubleUM(CString(kDividerKey) + m_strLayoutName, m_wndGrid.GetViewDivider());
  CXTPPropertyGridView& view = m_wndGrid.GetGridView();
  for (int i = 0; i < view.GetCount(); ++i) {
    CXTPPropertyGridItem* row = view.GetItem(i);
    if (!row || !row->IsCategory()) continue;
    const CString key = CategoryKey(row->GetCaption());
    // Deleting the key is enough for a collapsed category, because RestoreCategoryStates reads a
    // missing key as false.
    if (row->IsExpanded())
      store->SetBoolUM(key, true);
    else
      store->DeleteUM(key);
  }
}

void CPPPrefsPropertyBase::RestoreCategoryStates() {
  if (!m_wndGrid.GetSafeHwnd()) return;
  VXSettingsStore* store = PrefsPropertyStore();
  CXTPPropertyGridView& view = m_wndGrid.GetGridView();
  // Expanding adds rows below: the count is read again after each row.
  for (int i = 0; i < view.GetCount(); ++i) {
    // Going forward by index also reaches the rows that an expanded category has just added, so
    // categories among them get their own stored state.
    CXTPPropertyGridItem* row = view.GetItem(i);
    if (!row || !row->IsCategory()) continue;
    if (store->GetBoolUM(CategoryKey(row->GetCaption()), false))
      row->Expand();
    else
      row->Collapse();
  }
}

void CPPPrefsPropertyBase::OnDestroy() {
  // The layout is read from the grid's rows, so it is stored before they are removed. The grid is
  // emptied before the working copies are freed, since it was loaded with plain pointers to them.
  StoreLayout();
  if (m_wndGrid.GetSafeHwnd()) m_wndGrid.ResetContent();
  m_working.clear();
  m_backups.clear();
  CPPPrefsBase::OnDestroy();
}
