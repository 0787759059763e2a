// CPSPrefs: the preference sheet's pages by slot, its first page, what it
// tells the program after the run, and its navigator's Apply button.
#include "src/app/preferences/PSPrefs.h"

#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/preferences/PPPrefsBase.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxPropSheet.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/MulDiv.h"

namespace {

// The maker is a function static, so it is constructed at its first use. It starts as an empty
// std::function, which tests false, and PageMakerForTesting is what fills and empties it.
CPSPrefs::PageMaker& PSPrefsTestMaker() {
  static CPSPrefs::PageMaker maker;
  return maker;
}

// The program's own page of the slot; each page joins here once it is
// built, and a slot without one stays empty.
CPPPrefsBase* PSPrefsMakePage(int index, CPSPrefs* sheet) {
  if (const CPSPrefs::PageMaker& maker = PSPrefsTestMaker()) return maker(index, sheet);
  return nullptr;
}

// Null when there is no application object or it is of another class, because dynamic_cast passes
// null through. Each helper below tests for that.
COrvidaApp* PSPrefsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* PSPrefsEngine() {
  COrvidaApp* app = PSPrefsApp();
  return app ? app->GetEngine() : nullptr;
}

// Decides in CreatePages whether the slots from kAlwaysPresent on are filled: an engine must
// exist, be open and accept writes.
bool PSPrefsWritableDatabase() {
  const CRKEngine5* engine = PSPrefsEngine();
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

void PSPrefsDispatch(int type, bool post) {
  if (COrvidaApp* app = PSPrefsApp()) app->DispatchAppEvent(SAppEvent(type, 0, 0), post);
}

void PSPrefsRedrawCommandBars() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (CXTPCommandBars* bars = frame ? frame->GetCommandBars() : nullptr) bars->RedrawCommandBars();
}

}  // namespace

// ---- the navigator

void CPSPrefs::CNav::OnPageSelected(CXTPPropertyPage* pPage) {
  // The base handles the selection first. What follows only adjusts the button and the painting,
  // and is skipped for a page that is not a CPPPrefsBase or a sheet that has no window.
  CXTPPropertyPageTabNavigator::OnPageSelected(pPage);
  CXTPPropertySheet* sheet = GetSheet();
  auto* page = dynamic_cast<CPPPrefsBase*>(pPage);
  if (!sheet || !sheet->GetSafeHwnd() || !page) return;
  // There are three cases. A page without Apply turns the button off, and a modified page turns it
  // on. A page that uses Apply but is unmodified leaves the button as it stands, so one enabled
  // for a change on another page stays enabled.
  if (CWnd* apply = sheet->GetDlgItem(ID_APPLY_NOW)) {
    if (!page->UsesApply())
      apply->EnableWindow(FALSE);
    else if (page->IsModified())
      apply->EnableWindow(TRUE);
  }
  sheet->Invalidate(TRUE);
  sheet->UpdateWindow();
}

COLORREF CPSPrefs::CNav::GetPageBackColor() {
  CXTPTabManagerItem* item = GetSelectedItem();
  if (!item && GetItemCount() > 0) item = GetItem(0);
  if (!item || item->GetColor() == CXTPTabManagerItem::kColorNone) return ::GetSysColor(COLOR_BTNFACE);
  return item->GetColor();
}

// ---- the sheet

CPSPrefs::PageMakerForTesting::PageMakerForTesting(PageMaker maker) { PSPrefsTestMaker() = std::move(maker); }
// Empties the maker instead of putting an earlier one back, so the lifetimes of two of these
// objects must not overlap.
CPSPrefs::PageMakerForTesting::~PageMakerForTesting() { PSPrefsTestMaker() = nullptr; }

BEGIN_MESSAGE_MAP(CPSPrefs, CRKPropertySheetBase)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPSPrefs::CPSPrefs(LPCWSTR pszCaption, CWnd* pParentWnd, int nInitialPage, bool bKeepInitialPage)
    : CRKPropertySheetBase(pszCaption, pParentWnd, 0),
      m_bKeepInitialPage(bKeepInitialPage),
      m_nInitialPage(nInitialPage) {
  m_strPlacementKey = kLayoutKey;
  m_bStorePlacement = true;
}

CPSPrefs::~CPSPrefs() {
  // The pages' windows go with the sheet's before the pages do.
  if (GetSafeHwnd()) DestroyWindow();
}

// The navigator and the pages must be there before the base runs the sheet. Both flags are read
// after the run because pages set them during it.
INT_PTR CPSPrefs::DoModal() {
  CreateNavigator();
  CreatePages();
  SetResizable(TRUE);
  // GetDialogBaseUnits holds the width in its low word and the height in its high word. A
  // horizontal dialog unit is a quarter of that width, a vertical one an eighth of that height.
  // With base units of 8 by 16, the page becomes 420 * 8 / 4 = 840 by 240 * 16 / 8 = 480 pixels.
  const LONG units = ::GetDialogBaseUnits();
  SetPageSize(CSize(::MulDiv(kPageWidthDlu, LOWORD(units), 4), ::MulDiv(kPageHeightDlu, HIWORD(units), 8)));
  ChooseFirstPage();
  const INT_PTR result = CRKPropertySheetBase::DoModal();
  if (result == IDOK && m_bRefreshAfterOK) TellAfterOK();
  // Also after Cancel: a page's Apply may have stored a change that needs it.
  if (m_bReloadDatabase) TellReload();
  return result;
}

void CPSPrefs::CreateNavigator() {
  auto* nav = new CNav();
  nav->SetAppearance(3);
  nav->GetPaintManager()->SetPosition(xtpTabPositionTop);
  nav->SetLayoutStyle(xtpTabLayoutMultiRow);
  nav->GetPaintManager()->DisableLunaColors(TRUE);
  SetNavigator(nav);
}

void CPSPrefs::CreatePages() {
  const int count = PSPrefsWritableDatabase() ? kPageCount : kAlwaysPresent;
  for (int i = 0; i < count; ++i) {
    // A second DoModal on the same sheet finds its slots filled and must not add those pages
    // again.
    if (m_pages[static_cast<size_t>(i)]) continue;
    // Empty slots add nothing to the sheet, so slot and sheet position can differ: with slots 0
    // and 2 filled and 1 empty, the page of slot 2 stands at position 1.
    m_pages[static_cast<size_t>(i)].reset(PSPrefsMakePage(i, this));
    if (m_pages[static_cast<size_t>(i)]) AddPage(m_pages[static_cast<size_t>(i)].get());
  }
}

CPPPrefsBase* CPSPrefs::GetPrefsPage(int nIndex) const {
  if (nIndex < 0 || nIndex >= kPageCount) return nullptr;
  return m_pages[static_cast<size_t>(nIndex)].get();
}

// The test for a null page matters: null would otherwise equal the first empty slot.
int CPSPrefs::GetPrefsIndex(const CPropertyPage* pPage) const {
  for (int i = 0; i < kPageCount; ++i)
    if (pPage && m_pages[static_cast<size_t>(i)].get() == pPage) return i;
  return -1;
}

void CPSPrefs::ChooseFirstPage() {
  int slot = m_nInitialPage;
  if (!m_bKeepInitialPage) {
    // With nothing stored, -1 finds no page and the caller's slot stands. The same happens to a
    // stored 5 when no writable database is open and slot 5 is empty.
    const int last = VXSettingsStore::Instance()->GetInt32UM(kLastPageKey, -1);
    if (GetPrefsPage(last)) slot = last;
  }
  // A slot without a page is treated like one out of range: the first page.
  CPPPrefsBase* page = GetPrefsPage(slot);
  // SetActivePage takes a position in the sheet, so GetPageIndex translates from the slot.
  SetActivePage(page ? GetPageIndex(page) : 0);
}

BOOL CPSPrefs::OnInitDialog() {
  CRKPropertySheetBase::OnInitDialog();
  PSPrefsDispatch(eAppEventSettingsInit, false);
  LoadWindowPlacement();
  return TRUE;
}

// The active page is read before the base handler runs. Its slot is stored, not its sheet
// position, and a page outside the table leaves the stored value alone.
void CPSPrefs::OnDestroy() {
  const int active = GetPrefsIndex(GetActivePage());
  if (active >= 0) VXSettingsStore::Instance()->SetInt32UM(kLastPageKey, active);
  CRKPropertySheetBase::OnDestroy();
}

void CPSPrefs::TellAfterOK() {
  PSPrefsRedrawCommandBars();
  PSPrefsDispatch(eAppEventSettingsChanged, false);
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
    for (int i = 0; i < 2; ++i) ::RedrawWindow(main->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

// The database is checked again here because it may have been closed during the run.
void CPSPrefs::TellReload() {
  const CRKEngine5* engine = PSPrefsEngine();
  if (engine && engine->IsOpen()) PSPrefsDispatch(eAppEventReloadDatabase, true);
}

void CPSPrefs::NotifySettingsChanged() {
  PSPrefsDispatch(eAppEventSettingsChanged, false);
  PSPrefsRedrawCommandBars();
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->Invalidate(TRUE);
}
