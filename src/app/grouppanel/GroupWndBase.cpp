// CGroupWndBase: the category panel's page base, its two bars and their
// most-recently-used lists.
#include "src/app/grouppanel/GroupWndBase.h"

#include <vector>

#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Menus.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

// Docking flags of the page's bars: hidden when wrapped, stretched.
constexpr DWORD kGroupWndBaseBarDocking = 0x60;
// The suffixes do not follow the bar names: the search bar's list is kept under "FindMRU" and the
// filter bar's under "SearchMRU". Page key "main" gives "main.FindMRU" for the search box. A
// changed suffix would leave the lists users have already stored unread.
constexpr const char16_t* kGroupWndBaseSearchMRU = u"%s.FindMRU";
constexpr const char16_t* kGroupWndBaseFilterMRU = u"%s.SearchMRU";

// Puts the page key in place of the format's single %s, so a page has lists of its own and two
// pages with the same key share them.
CString GroupWndBaseKey(const char16_t* format, const CString& pageKey) {
  CString key;
  key.Format(format, pageKey.GetString());
  return key;
}

// The text stays empty when there is no resource manager; the bars are then still built, only with
// empty tooltips.
CString GroupWndBaseDisplayText(UINT nId) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->GetCommandDisplayText(static_cast<LONG>(nId), text, false);
  return text;
}

CString GroupWndBaseMenuHelp(UINT nId) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetMenuHelp(static_cast<LONG>(nId), text);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupWndBase, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_MESSAGE(CGroupWndBase::kMsgFocusBar, OnFocusBar)
END_MESSAGE_MAP()

CGroupWndBase::CGroupWndBase(const CString& strPageKey)
    : m_strPageKey(strPageKey), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

// The window goes while the page's bars still exist, so its lists are stored.
CGroupWndBase::~CGroupWndBase() {
  // Destroying the window runs OnDestroy, which reads the combo boxes, so it has to happen before
  // the members and the site base are torn down. When a derived destructor has already destroyed
  // the window, m_hWnd is null and nothing is done here.
  if (m_hWnd) DestroyWindow();
}

// The cast gives null when the window found is of another class, such as the tab control that is
// the page's parent, so callers have to handle null.
CGroupWnd* CGroupWndBase::GetPanel() const { return dynamic_cast<CGroupWnd*>(GetOwner()); }

CString CGroupWndBase::SearchMRUKey() const { return GroupWndBaseKey(kGroupWndBaseSearchMRU, m_strPageKey); }
CString CGroupWndBase::FilterMRUKey() const { return GroupWndBaseKey(kGroupWndBaseFilterMRU, m_strPageKey); }

// ---- the window

int CGroupWndBase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // The command bars must exist before a bar can be added to them. UpdateColors and the two Create
  // calls are virtual: a subclass's overrides run here, before the rest of its own OnCreate, and
  // must cope with windows it has not made yet.
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  UpdateColors();
  CreateSearchBar();
  CreateFilterBar();
  return 0;
}

void CGroupWndBase::OnDestroy() {
  // The lists live only in the combo boxes while the page is open; this is the point at which they
  // reach the settings.
  StoreSearchMRU();
  StoreFilterMRU();
  CWnd::OnDestroy();
}

BOOL CGroupWndBase::OnEraseBkgnd(CDC* pDC) {
  // Until UpdateColors has made a brush the default erasing applies. TRUE tells Windows that the
  // background is already painted.
  if (!pDC || !m_brBackground.GetSafeHandle()) return CWnd::OnEraseBkgnd(pDC);
  CRect client;
  GetClientRect(&client);
  pDC->FillRect(&client, &m_brBackground);
  return TRUE;
}

LRESULT CGroupWndBase::OnFocusBar(WPARAM wParam, LPARAM) {
  // Both calls end in FocusBox, which passes over a hidden bar, so a message that arrives after
  // its bar was closed changes nothing. Other values of wParam are ignored.
  if (wParam == 0) FocusSearchBox();
  if (wParam == 1) FocusFilterBox();
  return 0;
}

BOOL CGroupWndBase::PreTranslateMessage(MSG* pMsg) {
  // Keys count while the focus is in the page; their commands go to the page.
  if (m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, nullptr)) return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

// ---- the virtual operations

void CGroupWndBase::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) UpdateColors();
}

void CGroupWndBase::UpdateColors() {
  // A brush object holds one handle, so the former one is deleted before the new one is created in
  // it.
  m_brBackground.DeleteObject();
  const CGroupWnd* panel = GetPanel();
  // Without a panel the colour is read through the panel class's static reader, so the brush does
  // not depend on an owner being set.
  m_brBackground.CreateSolidBrush(panel ? panel->BackColor : CGroupWnd::ReadColor(CGroupWnd::kColorBack));
}

void CGroupWndBase::CreateSearchBar() {
  CXTPToolBar* bar = AddBar(u"SearchBar", kSearchBarId);
  if (!bar) return;
  AddButton(bar, kCmdSearchBarClose);
  AddCombo(bar, kCmdSearchBarCombo, SearchMRUKey());
  AddButton(bar, kCmdSearchBarPrevious);
  AddButton(bar, kCmdSearchBarNext);
}

void CGroupWndBase::CreateFilterBar() {
  CXTPToolBar* bar = AddBar(u"FilterBar", kFilterBarId);
  if (!bar) return;
  AddButton(bar, kCmdFilterBarClose);
  AddCombo(bar, kCmdFilterBarCombo, FilterMRUKey());
  auto* options = static_cast<CXTPControlPopup*>(
      bar->GetControls()->Add(xtpControlSplitButtonPopup, static_cast<int>(kCmdFilterBarOptions)));
  // From here on a failure only costs the drop-down its items: the button, the combo box and the
  // bar itself stay.
  if (!options) return;
  options->SetTooltip(GroupWndBaseDisplayText(kCmdFilterBarOptions));
  CMenu menu;
  CXTPPopupBar* popup = options->GetCommandBar();
  if (!popup || !menu.CreatePopupMenu() || !CRKResManager::Instance() ||
      !CRKResManager::Instance()->GetMenu(kMenuTreeFilter, menu))
    return;
  // The menu's commands become the drop-down's items; a separator begins a group.
  bool group = false;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    const UINT id = menu.GetMenuItemID(static_cast<int>(i));
    // GetMenuItemID answers 0 for a separator and -1 for an entry that opens a submenu; either one
    // only starts a new group. Items 501, separator, 502 give 502 the group mark and 501 none, and
    // several separators in a row count as one.
    if (id == 0 || id == static_cast<UINT>(-1)) {
      group = true;
      continue;
    }
    if (CXTPControl* item = popup->GetControls()->Add(xtpControlButton, static_cast<int>(id))) item->SetBeginGroup(group);
    group = false;
  }
}

CXTPToolBar* CGroupWndBase::GetSearchBar() const { return FindBar(kSearchBarId); }
CXTPToolBar* CGroupWndBase::GetFilterBar() const { return FindBar(kFilterBarId); }

// The last argument becomes the wParam of kMsgFocusBar and has to agree with OnFocusBar: 0 for the
// search box, 1 for the filter box.
BOOL CGroupWndBase::ShowSearchBar(bool bShow) { return ShowBar(GetSearchBar(), GetFilterBar(), bShow, 0); }
BOOL CGroupWndBase::ShowFilterBar(bool bShow) { return ShowBar(GetFilterBar(), GetSearchBar(), bShow, 1); }

void CGroupWndBase::GetSearchText(CString& strText) const {
  const CXTPControlComboBox* combo = GetSearchCombo();
  strText = combo ? combo->GetEditText() : CString();
}

void CGroupWndBase::GetFilterText(CString& strText) const {
  const CXTPControlComboBox* combo = GetFilterCombo();
  strText = combo ? combo->GetEditText() : CString();
}

void CGroupWndBase::FocusSearchBox() { FocusBox(GetSearchBar()); }
void CGroupWndBase::FocusFilterBox() { FocusBox(GetFilterBar()); }

void CGroupWndBase::ClearFilterBox() {
  if (CXTPControlComboBox* combo = GetFilterCombo()) combo->SetEditText(u"");
}

void CGroupWndBase::AddSearchMRU(const CString& strText) { AddMRU(GetSearchCombo(), strText); }
void CGroupWndBase::AddFilterMRU(const CString& strText) { AddMRU(GetFilterCombo(), strText); }

void CGroupWndBase::ClearFilterMRU() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // The store deletes by pattern, so the key is escaped: a wildcard character in a page key then
  // stands for itself and cannot match other settings.
  store->DeleteU(VXSettingsStore::EscapePattern(FilterMRUKey().GetString()), VXSettingsStore::kPatternEscape);
  // The entries in the box go as well, since StoreFilterMRU would otherwise write them back when
  // the page closes.
  if (CXTPControlComboBox* combo = GetFilterCombo()) combo->ResetContent();
}

// ---- the bars

CXTPToolBar* CGroupWndBase::AddBar(LPCWSTR pszTitle, UINT nBarId) {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(pszTitle, xtpBarTop) : nullptr;
  if (!bar) return nullptr;
  // The theme by the skin is the site's, set with its command bars.
  InitToolBar(bar);
  // A new bar starts hidden; ShowBar is what makes it visible.
  bar->SetVisible(FALSE);
  bar->SetBarID(nBarId);
  bar->SetIconSize(CSize(16, 16));
  bar->EnableCustomization(FALSE);
  bar->EnableDocking(kGroupWndBaseBarDocking);
  return bar;
}

void CGroupWndBase::AddButton(CXTPToolBar* pBar, UINT nId) {
  if (CXTPControl* button = pBar->GetControls()->Add(xtpControlButton, static_cast<int>(nId)))
    button->SetTooltip(GroupWndBaseDisplayText(nId));
}

CXTPControlComboBox* CGroupWndBase::AddCombo(CXTPToolBar* pBar, UINT nId, const CString& strKey) {
  auto* combo = static_cast<CXTPControlComboBox*>(pBar->GetControls()->Add(xtpControlComboBox, static_cast<int>(nId)));
  if (!combo) return nullptr;
  combo->SetWidth(kComboWidth);
  combo->SetDropDownListStyle(FALSE);  // a text is typed into it
  // The toolkit's combo has no grey hint of its own: the help text is its description.
  combo->SetDescriptionText(GroupWndBaseMenuHelp(nId));
  std::vector<CString> stored;
  // The entries are added in their stored order, the order StoreComboMRU wrote, so the oldest
  // stays first and the newest last from one session to the next.
  if (VXSettingsStore::Instance()->GetStringVectorU(strKey, stored))
    for (const CString& text : stored) combo->AddString(text);
  return combo;
}

CXTPToolBar* CGroupWndBase::FindBar(UINT nBarId) const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(nBarId) : nullptr;
}

CXTPControlComboBox* CGroupWndBase::ComboOf(CXTPToolBar* pBar, UINT nId) const {
  // Only controls of the combo box type are looked for, which is what makes the static_cast below
  // valid. A missing bar or control gives null, and the callers turn that into a no-op or an empty
  // text.
  CXTPControl* control =
      pBar ? pBar->GetControls()->FindControl(xtpControlComboBox, static_cast<int>(nId), FALSE, FALSE) : nullptr;
  return static_cast<CXTPControlComboBox*>(control);
}

CXTPControlComboBox* CGroupWndBase::GetSearchCombo() const { return ComboOf(GetSearchBar(), kCmdSearchBarCombo); }
CXTPControlComboBox* CGroupWndBase::GetFilterCombo() const { return ComboOf(GetFilterBar(), kCmdFilterBarCombo); }

BOOL CGroupWndBase::ShowBar(CXTPToolBar* pShown, CXTPToolBar* pHidden, bool bShow, WPARAM nFocus) {
  // The other bar is hidden whatever bShow says, even when the wanted bar is missing; this keeps
  // the two from being visible together.
  if (pHidden) pHidden->SetVisible(FALSE);
  if (!pShown) return FALSE;
  pShown->SetVisible(bShow ? TRUE : FALSE);
  if (CXTPCommandBars* bars = GetCommandBars()) bars->RecalcFrameLayout();
  // FocusBox wants a visible bar, so this follows SetVisible and the new layout.
  if (bShow) FocusBox(pShown);
  // The focus is set once more after the messages the showing caused.
  if (m_hWnd) ::PostMessageW(m_hWnd, kMsgFocusBar, nFocus, 0);
  return TRUE;
}

// The combo box is drawn inside its bar: the bar's window takes the keys.
void CGroupWndBase::FocusBox(CXTPToolBar* pBar) {
  if (pBar && pBar->IsVisible() && pBar->GetSafeHwnd()) pBar->SetFocus();
}

// ---- the lists

void CGroupWndBase::AddMRU(CXTPControlComboBox* pCombo, const CString& strText) {
  if (!pCombo) return;
  // The search from -1 covers the whole list. Removing the equal entry before appending avoids a
  // duplicate and makes the text the newest: a, b, c with b added becomes a, c, b.
  const int found = pCombo->FindStringExact(-1, strText);
  if (found >= 0) pCombo->DeleteString(found);
  pCombo->AddString(strText);
}

void CGroupWndBase::StoreSearchMRU() { StoreComboMRU(GetSearchCombo(), SearchMRUKey()); }
void CGroupWndBase::StoreFilterMRU() { StoreComboMRU(GetFilterCombo(), FilterMRUKey()); }

void CGroupWndBase::StoreComboMRU(CXTPControlComboBox* pCombo, const CString& strKey) {
  if (!pCombo) return;
  std::vector<CString> texts;
  for (int i = 0; i < pCombo->GetCount(); ++i) texts.push_back(pCombo->GetLBText(i));
  VXSettingsStore* store = VXSettingsStore::Instance();
  // Deleting the setting, rather than skipping the write, keeps an emptied list from coming back
  // with its former entries.
  if (texts.empty())
    store->DeleteU(VXSettingsStore::EscapePattern(strKey.GetString()), VXSettingsStore::kPatternEscape);
  else
    store->SetStringVectorU(strKey, texts);
}
