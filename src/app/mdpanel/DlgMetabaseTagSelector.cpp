// CDlgMetabaseTagSelector: the dialog, its tabs, the search and the
// selection (see DlgMetabaseTagSelector.h; the worker, the lists and the
// tree are in DlgMetabaseTagSelectorParts.cpp).
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/VXLangString.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "base/VXProperty.h"
#include "ui/Mouse.h"
#include "ui/ToolTips.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Returns a reference, so the callers can set the pointer as well as read it. OnInitDialog enters
// the dialog; OnDestroy and the destructor clear the entry only if it is still their own, so that
// a dialog opened later keeps its place.
CDlgMetabaseTagSelector*& TagSelectorRunning() {
  static CDlgMetabaseTagSelector* running = nullptr;
  return running;
}

// These defaults fill a history only when the user has no stored one under its key; they are not
// mixed into a stored list.
const std::vector<const char16_t*> kTagSelectorDefaultPatterns = {u"headline", u"caption", u"f number",
                                                                  u"shutter speed", u"ISO", u"lens", u"date"};
const std::vector<const char16_t*> kTagSelectorDefaultGroups = {u"orvida", u"exif", u"iptc", u"xmp",  u"pdf",
                                                                u"mwg",    u"nikon", u"canon", u"raw", u"photos"};

// The controls of the search, shown only on the results tab.
constexpr int kTagSelectorSearchControls[] = {
    CDlgMetabaseTagSelector::kIDGroupLabel, CDlgMetabaseTagSelector::kIDGroupPattern,
    CDlgMetabaseTagSelector::kIDPatternLabel, CDlgMetabaseTagSelector::kIDPattern,
    CDlgMetabaseTagSelector::kIDFind,         CDlgMetabaseTagSelector::kIDRegExp,
    CDlgMetabaseTagSelector::kIDWithData,     CDlgMetabaseTagSelector::kIDExpandAll};

VXSettingsStore* TagSelectorSettings() { return VXSettingsStore::Instance(); }

// The ids are stored per user. Without a settings store the list is empty, which callers treat
// like a user who has stored nothing.
std::vector<UINT> TagSelectorIds(const char16_t* key) {
  std::vector<unsigned int> ids;
  if (VXSettingsStore* settings = TagSelectorSettings()) settings->Get(key, ids, nullptr, settings->GetUserName());
  return std::vector<UINT>(ids.begin(), ids.end());
}

void TagSelectorStoreIds(const char16_t* key, const std::vector<UINT>& ids) {
  if (VXSettingsStore* settings = TagSelectorSettings())
    settings->Set(key, std::vector<unsigned int>(ids.begin(), ids.end()), nullptr, settings->GetUserName());
}

// Null when the running application object is of another class, so callers test the result before
// they use it.
COrvidaApp* TagSelectorApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A text that the dialog data lacks shows as its key, for example "#l_tab_std", and the tab still
// gets a caption.
CString TagSelectorText(const VXRMDialogData& data, const char16_t* key) {
  VXRMDialogData::SControlItem item;
  return data.GetControlData(key, item) ? item.strText : CString(key);
}

bool TagSelectorChecked(const CWnd* dialog, int id) { return ::IsDlgButtonChecked(dialog->m_hWnd, id) == BST_CHECKED; }

}  // namespace

// A variable and not a constant, because ON_REGISTERED_MESSAGE keeps its address: the number of a
// registered message is known only at run time.
const UINT kTagSelectorLoaderMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCDlgMetabaseTSDelMsg);

// The store's report of its load reaches the window only while it lives.
struct CDlgMetabaseTagSelector::SReadyLink {
  // Guards target, which the store's callback reads, possibly on another thread, and OnDestroy
  // sets to null. A null target means there is no window left to tell. The callback holds a share
  // of the link, so the link can outlive the dialog.
  std::mutex lock;
  HWND target = nullptr;
};

LRESULT CDlgMetabaseTagSelector::CTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY || message == WM_COMMAND) {
    // The pages' notifications are the dialog's; the tab's own stay here.
    const int from = message == WM_NOTIFY ? static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->idFrom)
                                          : static_cast<int>(LOWORD(wParam));
    CWnd* dialog = GetParent();
    // The page controls are children of the tab, so their messages arrive here first. The test is
    // a range, so the ids of the pages must lie between kIDTree and kIDTags; a page outside it
    // would never reach the dialog's message map.
    if (dialog && from >= kIDTree && from <= kIDTags) return dialog->SendMessage(message, wParam, lParam);
  }
  return CXTPTabControl::WindowProc(message, wParam, lParam);
}

// The Find button and the three option boxes share OnFind, so changing an option searches again
// with the new setting.
BEGIN_MESSAGE_MAP(CDlgMetabaseTagSelector, CRKDialogBase)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(kTagSelectorLoaderMessage, OnLoaderDone)
ON_MESSAGE(CDlgMetabaseTagSelector::kMsgStoreReady, OnStoreReady)
ON_NOTIFY(TCN_SELCHANGE, CDlgMetabaseTagSelector::kIDTab, OnTabSelChange)
ON_NOTIFY(NM_DBLCLK, CDlgMetabaseTagSelector::kIDTree, OnTreeDblClk)
ON_NOTIFY(TVN_GETINFOTIP, CDlgMetabaseTagSelector::kIDTree, OnTreeInfoTip)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDAssign, OnAssign)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDRemove, OnRemove)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDFavAdd, OnFavouritesAdd)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDRemoveFavRecent, OnRemoveFavouriteOrRecent)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDCopy, OnCopy)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDFind, OnFind)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDRegExp, OnFind)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDWithData, OnFind)
ON_BN_CLICKED(CDlgMetabaseTagSelector::kIDExpandAll, OnFind)
ON_CBN_EDITCHANGE(CDlgMetabaseTagSelector::kIDPattern, OnPatternEdited)
ON_CBN_EDITCHANGE(CDlgMetabaseTagSelector::kIDGroupPattern, OnPatternEdited)
ON_CBN_SELCHANGE(CDlgMetabaseTagSelector::kIDPattern, OnPatternChosen)
ON_CBN_SELCHANGE(CDlgMetabaseTagSelector::kIDGroupPattern, OnPatternChosen)
ON_COMMAND(CDlgMetabaseTagSelector::kCmdResetPatterns, OnResetPatterns)
ON_UPDATE_COMMAND_UI(CDlgMetabaseTagSelector::kIDRemove, OnUpdateRemove)
ON_UPDATE_COMMAND_UI(CDlgMetabaseTagSelector::kIDFavAdd, OnUpdateFavAdd)
ON_UPDATE_COMMAND_UI(CDlgMetabaseTagSelector::kIDRemoveFavRecent, OnUpdateRemoveFavRecent)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgMetabaseTagSelector::CDlgMetabaseTagSelector(VXMetabase* store, bool multipleSelection, bool hideReadOnlyTags,
                                                 CWnd* parent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_METABASE_TAGSELECTOR", parent),
      m_pStore(store),
      m_bMultipleSelection(multipleSelection),
      m_bHideReadOnlyTags(hideReadOnlyTags),
      m_wndRecent(CDlgMBTagSelListWnd::eKindRecent, this),
      m_wndFavourites(CDlgMBTagSelListWnd::eKindFavourites, this),
      m_wndStandard(CDlgMBTagSelListWnd::eKindStandard, this),
      m_pLoader(std::make_unique<CDlgMetabaseTagSelectorLoaderDelegate>(store)),
      m_pBusyBackground(std::make_unique<VXPIP>()) {
  m_bUpdateDialogControls = true;
  m_strPlacementKey = u"dlg.md.tagselector";
  m_bStorePlacement = true;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetBitmap(kBusyBitmap, m_pBusyStrip);
}

CDlgMetabaseTagSelector::~CDlgMetabaseTagSelector() {
  // The worker has to be finished before the loader and the dialog's members go. OnDestroy does
  // the same, but the destructor also covers a dialog whose window was never created.
  if (m_pLoader) m_pLoader->KillAndWait(INFINITE);
  m_pLoader.reset();
  if (TagSelectorRunning() == this) TagSelectorRunning() = nullptr;
}

CDlgMetabaseTagSelector* CDlgMetabaseTagSelector::RunningForTesting() { return TagSelectorRunning(); }

UINT CDlgMetabaseTagSelector::LoaderMessage() {
  return OrvidaRegisteredMessage(EOrvidaMessage::eCDlgMetabaseTSDelMsg);
}

// Category 0 gives 206, 1 to 5 give 201 to 205, and a higher one gives 200: category 3 is 203,
// category 9 is 200. TreeImage follows the same scheme without the 200, so the two must change
// together.
LONG CDlgMetabaseTagSelector::ListIcon(UINT category) {
  if (category == 0) return 206;
  return category <= 5 ? static_cast<LONG>(200 + category) : 200;
}

int CDlgMetabaseTagSelector::TreeImage(UINT category) {
  if (category == 0) return 6;
  return category <= 5 ? static_cast<int>(category) : 0;
}

// ---- start

BOOL CDlgMetabaseTagSelector::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  // A dialog object that is shown again starts with nothing chosen.
  m_selection.clear();
  // Asked without waiting: a store still loading says so when it is done.
  m_bStoreReady = !m_pStore || m_pStore->IsReady(false);
  CreateTabs();
  // The three controls must be bound before LoadSettings, since PatternBox gives null for a box
  // without a window and its history would then be skipped.
  m_wndSelection.SubclassDlgItem(kIDSelection, this);
  m_wndPatterns.SubclassDlgItem(kIDPattern, this);
  m_wndGroupPatterns.SubclassDlgItem(kIDGroupPattern, this);
  // Both options start switched on. LoadSettings replaces them with the stored values, and they
  // stay as set here when there is no settings store.
  for (int id : {int(kIDWithData), int(kIDExpandAll)}) CheckDlgButton(id, BST_CHECKED);
  SetButtonImages();
  SetResize(kIDSelectedLabel, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  SetResize(kIDSelection, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : kTagSelectorSearchControls) SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  for (int id : {int(kIDAssign), int(kIDFavAdd), int(kIDRemoveFavRecent), int(kIDCopy)})
    SetResize(id, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  SetResize(kIDRemove, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {int(IDOK), int(IDCANCEL)}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  // Runs after the SetResize calls, so that a restored size moves the controls by their anchors,
  // and before PlaceBusyAnimation, which reads where the Find button has ended up.
  LoadWindowPlacement();
  PlaceBusyAnimation();
  LoadSettings();
  TagSelectorRunning() = this;
  // Without a store m_bStoreReady is already true, so WhenStoreReady never runs with a null
  // m_pStore.
  if (!m_bStoreReady) {
    WhenStoreReady();
    StartBusy();
  }
  return TRUE;
}

void CDlgMetabaseTagSelector::CreateTabs() {
  const CRect place = TakeControlPlace(kIDTabPlace, CRect(7, 7, 300, 200));
  m_wndTab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, place, this, kIDTab);
  m_wndTab.SetAppearance(3);
  m_wndTab.SetLayoutStyle(xtpTabLayoutAutoSize);
  const DWORD treeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP |
                          TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_INFOTIP | TVS_SHOWSELALWAYS |
                          TVS_DISABLEDRAGDROP;
  // The tab is the parent here and for the three lists, which is why CTab::WindowProc has to pass
  // their notifications on.
  if (m_wndTree.Create(treeStyle, CRect(0, 0, 10, 10), &m_wndTab, kIDTree)) {
    m_wndTree.EnableMultiSelect(TRUE);
    // The image list is a member because a tree control does not own the list it is given; it has
    // to live as long as the tree shows it.
    if (CRKResManager* resources = CRKResManager::Instance())
      if (resources->CreateImageList(kTreeImages, m_treeImages)) m_wndTree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    COrvidaApp* app = TagSelectorApp();
    CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
    const HWND tips = reinterpret_cast<HWND>(m_wndTree.SendMessage(TVM_GETTOOLTIPS, 0, 0));
    if (settings && tips) {
      if (const VXProperty* text = settings->VXPGetProperty(CAppSettings::ePrefToolTipText))
        ::SendMessageW(tips, TTM_SETTIPTEXTCOLOR, static_cast<WPARAM>(text->GetColor()), 0);
      if (const VXProperty* back = settings->VXPGetProperty(CAppSettings::ePrefToolTipBackground))
        ::SendMessageW(tips, TTM_SETTIPBKCOLOR, static_cast<WPARAM>(back->GetColor()), 0);
    }
  }
  m_wndRecent.Create(&m_wndTab, kIDRecent);
  m_wndFavourites.Create(&m_wndTab, kIDFavourites);
  m_wndStandard.Create(&m_wndTab, kIDTags);
  const VXRMDialogData& data = GetResData();
  // Each page goes in at its eTab number, because GetCurrentTab returns the tab's index and the
  // code compares it with those numbers directly.
  m_wndTab.InsertItem(eTabStandard, TagSelectorText(data, u"#l_tab_std"), m_wndStandard.GetSafeHwnd());
  m_wndTab.InsertItem(eTabRecent, TagSelectorText(data, u"#l_tab_lru"), m_wndRecent.GetSafeHwnd());
  m_wndTab.InsertItem(eTabFavourites, TagSelectorText(data, u"#l_tab_favs"), m_wndFavourites.GetSafeHwnd());
  if (CXTPTabManagerItem* results =
          m_wndTab.InsertItem(eTabResults, TagSelectorText(data, u"#l_tab_results"), m_wndTree.GetSafeHwnd()))
    results->SetColor(kResultsTabColour);
  m_wndTab.SetCurSel(eTabStandard);
}

void CDlgMetabaseTagSelector::SetButtonImages() {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  if (!resources || !resources->GetBitmap(kButtonBitmap, strip) || !strip) return;
  // A strip that does not know its item width is taken to hold square images: a height of 16 gives
  // slices 16 wide.
  const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  const std::pair<int, int> images[] = {
      {kIDRemove, 1}, {kIDFavAdd, 5}, {kIDRemoveFavRecent, 1}, {kIDAssign, 6}, {kIDCopy, 7}};
  // Each pair is a button and the number of its slice. A button that is missing, or whose slice
  // cannot be made into a bitmap, is passed over and the others still get theirs.
  for (const auto& [id, slice] : images) {
    const HWND button = ::GetDlgItem(m_hWnd, id);
    VXPIP icon;
    CBitmap bitmap;
    if (!button || !strip->GetSlice(slice, width, icon) || !icon.GetBitmap(bitmap, nullptr, 32)) continue;
    // The button shows the bitmap; the dialog keeps it alive.
    auto kept = std::make_unique<CBitmap>();
    // Detach takes the handle out of the local CBitmap, whose destructor would otherwise delete
    // the bitmap the button is about to show.
    kept->Attach(bitmap.Detach());
    ::SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HBITMAP>(*kept)));
    m_buttonBitmaps.push_back(std::move(kept));
  }
}

// Null until OnInitDialog has bound the box, so callers must test it. Any id other than kIDPattern
// gives the group box.
CComboBox* CDlgMetabaseTagSelector::PatternBox(int nID) {
  CComboBox& box = nID == kIDPattern ? m_wndPatterns : m_wndGroupPatterns;
  return box.m_hWnd ? &box : nullptr;
}

void CDlgMetabaseTagSelector::PlaceBusyAnimation() {
  CWnd* find = GetDlgItem(kIDFind);
  if (!find) return;
  CRect rect;
  find->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // Centred below the Find button. With a side of 32, a button from x = 100 to x = 180 gives 100 +
  // (80 - 32) / 2 = 124.
  m_ptBusy = CPoint(rect.left + (rect.Width() - kBusySide) / 2, rect.bottom + 4);
}

void CDlgMetabaseTagSelector::LoadHistory(int nID, const char16_t* key, const std::vector<const char16_t*>& defaults) {
  auto* box = PatternBox((nID));
  VXSettingsStore* settings = TagSelectorSettings();
  if (!box) return;
  box->ResetContent();
  std::vector<CString> texts;
  // Asking whether the key exists, and not whether the list has entries, lets a stored empty
  // history stay empty instead of bringing the defaults back.
  if (settings && settings->Has(key, nullptr, settings->GetUserName())) {
    settings->Get(key, texts, nullptr, settings->GetUserName());
  } else {
    for (const char16_t* text : defaults) texts.emplace_back(text);
  }
  // Empty texts, duplicates and whatever exceeds kMaxHistory are left out. FindStringExact ignores
  // case, so "ISO" and "iso" count as one entry.
  for (const CString& text : texts)
    if (!text.IsEmpty() && box->FindStringExact(-1, text) == CB_ERR && box->GetCount() < int(kMaxHistory))
      box->AddString(text);
}

void CDlgMetabaseTagSelector::LoadSettings() {
  VXSettingsStore* settings = TagSelectorSettings();
  if (settings) {
    CheckDlgButton(kIDWithData, settings->GetInt32UM(kKeyWithData, 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kIDExpandAll, settings->GetInt32UM(kKeyExpandAll, 1) ? BST_CHECKED : BST_UNCHECKED);
  }
  LoadHistory(kIDPattern, kKeyPatterns, kTagSelectorDefaultPatterns);
  LoadHistory(kIDGroupPattern, kKeyGroupPatterns, kTagSelectorDefaultGroups);
  if (auto* groups = PatternBox((kIDGroupPattern))) {
    // The group pattern last used comes back even when it is not in the history; it is then added
    // to the box.
    CString last = settings ? settings->GetStringUM(kKeyLastGroup, u"") : CString();
    last.Trim();
    int index = last.IsEmpty() ? CB_ERR : groups->FindStringExact(-1, last);
    if (!last.IsEmpty() && index == CB_ERR) index = groups->AddString(last);
    // With no last group the first entry is chosen; in an empty box nothing is. Choosing by code
    // sends no CBN_SELCHANGE, so this starts no search.
    groups->SetCurSel(index == CB_ERR ? 0 : index);
  }
  int tab = settings ? settings->GetInt32U(kKeyLastTab, eTabStandard) : int(eTabStandard);
  // A stored number outside the known tabs falls back to the standard tab; SelectTab would
  // otherwise return without filling or laying out anything.
  if (tab < eTabStandard || tab > eTabResults) tab = eTabStandard;
  SelectTab(tab);
}

// ---- the store's report

void CDlgMetabaseTagSelector::WhenStoreReady() {
  m_pReadyLink = std::make_shared<SReadyLink>();
  m_pReadyLink->target = m_hWnd;
  // The callback captures the link and not the dialog, because the store may call it after the
  // dialog has gone.
  std::shared_ptr<SReadyLink> link = m_pReadyLink;
  m_pStore->WhenLoaded([link] {
    // The lock is held across the post, so OnDestroy cannot clear the target between the test and
    // its use. The message is posted and not sent: a send would wait for the window's thread,
    // which may itself be waiting for this lock in OnDestroy.
    std::lock_guard<std::mutex> lock(link->lock);
    if (link->target) ::PostMessageW(link->target, kMsgStoreReady, 0, 0);
  });
}

LRESULT CDlgMetabaseTagSelector::OnStoreReady(WPARAM, LPARAM) {
  // A repeated report does nothing, so the search that was waiting starts only once.
  if (m_bStoreReady) return 0;
  m_bStoreReady = true;
  // The visible list was filled while the store was still loading, so it is filled again. The
  // other lists are filled when their tabs are chosen.
  RefillList(GetCurrentTab());
  // With a search waiting, the animation runs on into that search and OnLoaderDone ends it;
  // otherwise there is nothing left to wait for.
  if (m_bSearchWaiting) {
    m_bSearchWaiting = false;
    RunSearch();
  } else {
    StopBusy();
  }
  return 0;
}

// ---- tabs

int CDlgMetabaseTagSelector::GetCurrentTab() const {
  // Before the tab control has a window, the standard tab counts as the current one.
  return m_wndTab.m_hWnd ? m_wndTab.GetCurSel() : int(eTabStandard);
}

CDlgMBTagSelListWnd& CDlgMetabaseTagSelector::GetListWnd(CDlgMBTagSelListWnd::EKind kind) {
  switch (kind) {
    case CDlgMBTagSelListWnd::eKindRecent: return m_wndRecent;
    case CDlgMBTagSelListWnd::eKindFavourites: return m_wndFavourites;
    default: return m_wndStandard;
  }
}

void CDlgMetabaseTagSelector::RefillList(int tab) {
  switch (tab) {
    case eTabStandard: m_wndStandard.Fill(); break;
    case eTabRecent: m_wndRecent.Fill(); break;
    case eTabFavourites: m_wndFavourites.Fill(); break;
    // The results tab has no list to fill; its tree keeps the last search until FillTree replaces
    // it.
    default: break;
  }
}

void CDlgMetabaseTagSelector::SelectTab(int tab) {
  if (!m_wndTab.m_hWnd || tab < eTabStandard || tab > eTabResults) return;
  m_wndTab.SetCurSel(tab);
  RefillList(tab);
  // Entering the results tab starts a search by itself only while no tag is chosen. With a
  // selection, the tree stays as it is until the user searches.
  if (tab == eTabResults && m_selection.empty()) ::SetTimer(m_hWnd, kTimerSearch, kSearchDelay, nullptr);
  LayoutForTab(tab);
}

void CDlgMetabaseTagSelector::OnTabSelChange(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  const int tab = GetCurrentTab();
  RefillList(tab);
  // The same steps as in SelectTab, for a tab the user clicked; a change to one belongs in the
  // other too.
  if (tab == eTabResults && m_selection.empty()) ::SetTimer(m_hWnd, kTimerSearch, kSearchDelay, nullptr);
  LayoutForTab(tab);
}

void CDlgMetabaseTagSelector::LayoutForTab(int tab) {
  if (!m_wndTab.m_hWnd) return;
  const bool results = tab == eTabResults;
  CRect place;
  m_wndTab.GetWindowRect(&place);
  ScreenToClient(&place);
  CRect label;
  // The tab control ends above the first control under it: the search fields on the results tab,
  // the label of the selection on the others. The results tab is therefore shorter, and the layout
  // must run at each change of tab.
  if (CWnd* anchor = GetDlgItem(results ? kIDGroupLabel : kIDSelectedLabel)) {
    anchor->GetWindowRect(&label);
    ScreenToClient(&label);
    // MapDialogRect turns dialog units into pixels. Eight vertical units are one character height,
    // so a dialog font 13 pixels high makes the gap 13.
    CRect gap(0, 0, 0, 8);
    MapDialogRect(&gap);
    // With that gap, a label at 300 puts the bottom at 287 on the results tab and at 284 on the
    // others.
    place.bottom = label.top - (results ? gap.bottom : 16);
    // In a very low dialog the label can lie above the tab's top; the tab then keeps its old size
    // instead of getting a negative height.
    if (place.bottom > place.top) m_wndTab.MoveWindow(&place);
  }
  for (int id : kTagSelectorSearchControls)
    if (CWnd* control = GetDlgItem(id)) {
      control->ShowWindow(results ? SW_SHOW : SW_HIDE);
      // Hiding alone is not enough: a hidden control that is enabled can still be reached by its
      // access key.
      control->EnableWindow(results);
    }
}

// ---- the search

void CDlgMetabaseTagSelector::OnFind() { ::SetTimer(m_hWnd, kTimerSearch, kSearchDelay, nullptr); }

// Setting a timer that is already running restarts it, so each keystroke puts the search off and
// it runs once, after a pause of kTypingDelay.
void CDlgMetabaseTagSelector::OnPatternEdited() { ::SetTimer(m_hWnd, kTimerSearch, kTypingDelay, nullptr); }

// CBN_SELCHANGE arrives before the box has put the chosen text into its edit part. Reading the
// pattern from the timer gets the new text, where reading it here would get the old one.
void CDlgMetabaseTagSelector::OnPatternChosen() { ::SetTimer(m_hWnd, kTimerSearch, kSearchDelay, nullptr); }

// Emptying a box clears its edit text as well. The empty histories are stored when the dialog
// closes.
void CDlgMetabaseTagSelector::OnResetPatterns() {
  for (int id : {int(kIDPattern), int(kIDGroupPattern)})
    if (auto* box = PatternBox((id))) box->ResetContent();
}

void CDlgMetabaseTagSelector::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat, so this one is stopped before the search starts; each request gives one
  // search.
  if (nIDEvent == kTimerSearch) {
    ::KillTimer(m_hWnd, kTimerSearch);
    StartSearch();
    return;
  }
  if (nIDEvent == kTimerBusy) {
    StepBusy();
    return;
  }
  CRKDialogBase::OnTimer(nIDEvent);
}

void CDlgMetabaseTagSelector::StartSearch() {
  if (!m_bStoreReady) {
    // The store's report starts it; until then the animation says why nothing comes.
    m_bSearchWaiting = true;
    StartBusy();
    return;
  }
  RunSearch();
}

CString CDlgMetabaseTagSelector::TakePattern(int nID) {
  CString text;
  GetDlgItemTextW(nID, text);
  auto* box = PatternBox((nID));
  // A pattern already in the history keeps its place there. The comparison ignores case, so typing
  // "iso" adds nothing when "ISO" is listed.
  if (!text.IsEmpty() && box && box->FindStringExact(-1, text) == CB_ERR) {
    // The search runs when the typing pauses, and the user may type on:
    // the caret and the text stay as they were.
    const DWORD caret = box->GetEditSel();
    while (box->GetCount() >= int(kMaxHistory)) box->DeleteString(static_cast<UINT>(box->GetCount() - 1));
    // New patterns go to the front and old ones were dropped from the end, so the box holds at
    // most kMaxHistory entries with the latest first.
    box->InsertString(0, text);
    // Inserting may clear the edit part of the box.
    CString shown;
    box->GetWindowText(shown);
    if (shown != text) box->SetWindowText(text);
    // GetEditSel packs the start of the selection into the low word and its end into the high
    // word. It was read before the insertion, which can move the caret.
    box->SetEditSel(LOWORD(caret), HIWORD(caret));
  }
  return text;
}

void CDlgMetabaseTagSelector::RunSearch() {
  if (!m_pLoader || !m_pStore) return;
  // The previous run must have ended before Prepare gives the same loader new patterns and
  // options.
  m_pLoader->KillAndWait(INFINITE);
  const bool regExp = TagSelectorChecked(this, kIDRegExp);
  UINT options = m_bHideReadOnlyTags ? UINT(kOptWritable) : 0U;
  CString tagPattern = TakePattern(kIDPattern);
  options |= kOptDisplayName;
  // An empty regular expression becomes ".", which matches any name of at least one character. In
  // plain text mode an empty pattern is passed on as it is.
  if (tagPattern.IsEmpty() && regExp) tagPattern = u".";
  CString groupPattern = TakePattern(kIDGroupPattern);
  // The group name takes part in the search only when the user entered a group. The "." that
  // stands in for an empty one in regular expression mode does not set kOptGroupName.
  if (!groupPattern.IsEmpty())
    options |= kOptGroupName;
  else if (regExp)
    groupPattern = u".";
  if (!regExp) options |= kOptPlainText;
  if (TagSelectorChecked(this, kIDWithData)) options |= kOptWithData;
  // The run number goes to the loader and comes back in its message. If run 4 reports after run 5
  // was prepared, OnLoaderDone sees 4 against m_nRun = 5 and ignores it.
  m_pLoader->Prepare(groupPattern, tagPattern, options, ++m_nRun, m_hWnd);
  if (!m_pLoader->BeginInvoke(-1, false)) return;
  StartBusy();
}

LRESULT CDlgMetabaseTagSelector::OnLoaderDone(WPARAM, LPARAM lParam) {
  // A run stopped for a newer one: the newer one's message follows.
  if (static_cast<UINT>(lParam) != m_nRun) return 0;
  ::KillTimer(m_hWnd, kTimerSearch);
  StopBusy();
  FillTree();
  ++m_nResultsShown;
  return 0;
}

void CDlgMetabaseTagSelector::FillTree() {
  if (!m_wndTree.m_hWnd || !m_pStore) return;
  CWaitCursor wait;
  // Drawing is off while the tree is filled, so that adding, sorting and expanding do not repaint
  // it item by item.
  m_wndTree.SendMessage(WM_SETREDRAW, FALSE);
  m_wndTree.ClearItems();
  const bool expand = TagSelectorChecked(this, kIDExpandAll);
  try {
    // The groups belong to the loader and are read under its lock, which is held for the whole
    // loop.
    VXCriticalSectionLock lock(&m_pLoader->Lock());
    for (const VXMetabase::STagGroup& group : m_pLoader->Groups()) {
      CString caption = VXLangString::FindByLang(group.names, m_pStore->LangID(), false, u"");
      // A group without a name in the store's language shows its id instead.
      if (caption.IsEmpty()) caption = group.id;
      const HTREEITEM root = m_wndTree.AddItem(TVI_ROOT, caption, 7, group.oid, CMBTSTree::eTypeGroup);
      // A group whose item could not be added is left out together with its tags; the next groups
      // still follow.
      if (!root) continue;
      for (const auto& [key, tag] : group.tags) {
        if (!tag) continue;
        CString name;
        m_pStore->GetFormattedTagName(tag->oid, kTreeNameFormat, name);
        m_wndTree.AddItem(root, name, TreeImage(tag->category), tag->oid, CMBTSTree::eTypeTag);
      }
      m_wndTree.SortChildren(root);
      if (expand) m_wndTree.Expand(root, TVE_EXPAND);
      if (GetTickCount64() - m_nBusyStepped >= kBusyTick) StepBusy();
    }
  } catch (...) {
    // What was filled stays; the tree is not left without drawing.
  }
  // The groups are sorted after the loop, also when it ended early, so a partly filled tree is in
  // order too.
  m_wndTree.SortChildren(TVI_ROOT);
  // Sorting and expanding can leave the view somewhere in the middle; this scrolls it back to the
  // first group.
  if (const HTREEITEM first = m_wndTree.GetRootItem()) m_wndTree.EnsureVisible(first);
  // A finished search brings its results to the front, whichever tab the user has gone to in the
  // meantime.
  if (GetCurrentTab() != eTabResults) {
    m_wndTab.SetCurSel(eTabResults);
    LayoutForTab(eTabResults);
  }
  // Stands outside the try block, so drawing is switched on again after an exception as well.
  m_wndTree.SendMessage(WM_SETREDRAW, TRUE);
  m_wndTree.Invalidate();
}

void CDlgMetabaseTagSelector::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // The item with the focus wins over the selected one, since several items can be selected in
  // this tree.
  const HTREEITEM item = m_wndTree.GetFocusedItem() ? m_wndTree.GetFocusedItem() : m_wndTree.GetSelectedItem();
  const CMBTSTree::SItem* entry = item ? m_wndTree.Find(item) : nullptr;
  // For a group the result stays 0 and the tree does its usual expanding or collapsing. A tag
  // answers 1, which tells the tree that the double click is dealt with.
  if (!entry || entry->type != CMBTSTree::eTypeTag) return;
  AddToSelection(entry->id);
  *pResult = 1;
}

void CDlgMetabaseTagSelector::OnTreeInfoTip(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(pNMHDR);
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  const CMBTSTree::SItem* entry = m_wndTree.Find(tip->hItem);
  CString text;
  // Group items have no tip.
  if (entry && entry->type == CMBTSTree::eTypeTag && m_pStore) text = m_pStore->GetTagKey(entry->id);
  // One place is kept for the closing null: with room for 10 characters, a key of 25 is cut to 9.
  // Without an entry the text is empty and so is the tip.
  const int length = std::min(text.GetLength(), tip->cchTextMax - 1);
  std::copy(text.GetString(), text.GetString() + length, tip->pszText);
  tip->pszText[length] = u'\0';
}

// ---- the busy animation

void CDlgMetabaseTagSelector::StartBusy() {
  // A second start must not take the background again: it would capture the frame now on the
  // screen, and StepBusy would keep painting that under the next ones.
  if (m_bBusy) return;
  m_bBusy = true;
  m_pBusyBackground->LoadWindow(this, CRect(m_ptBusy, CSize(kBusySide, kBusySide)));
  m_nBusyFrame = 0;
  m_nBusyStepped = GetTickCount64();
  ::SetTimer(m_hWnd, kTimerBusy, kBusyTick, nullptr);
}

void CDlgMetabaseTagSelector::StepBusy() {
  m_nBusyStepped = GetTickCount64();
  if (!m_bBusy || !m_hWnd) return;
  // The frame number runs round from kBusyFrames - 1 to 0.
  m_nBusyFrame = (m_nBusyFrame + 1) % kBusyFrames;
  CClientDC dc(this);
  // The saved background goes down first, because the frames are blended and would otherwise show
  // through each other.
  if (m_pBusyBackground->Width() > 0) m_pBusyBackground->AlphaBlend(&dc, m_ptBusy.x, m_ptBusy.y, 255, false);
  if (m_pBusyStrip) m_pBusyStrip->AlphaBlendSlice(&dc, m_nBusyFrame, kBusySide, m_ptBusy.x, m_ptBusy.y, 255, true);
}

void CDlgMetabaseTagSelector::StopBusy() {
  if (!m_bBusy) return;
  m_bBusy = false;
  ::KillTimer(m_hWnd, kTimerBusy);
  // The repaint removes the last frame, which was drawn straight onto the dialog.
  Invalidate();
}

// ---- the selection

std::vector<UINT> CDlgMetabaseTagSelector::SelectedOfCurrentTab() const {
  switch (GetCurrentTab()) {
    case eTabResults: return m_wndTree.SelectedTags();
    case eTabRecent: return m_wndRecent.SelectedTags();
    case eTabFavourites: return m_wndFavourites.SelectedTags();
    default: return m_wndStandard.SelectedTags();
  }
}

void CDlgMetabaseTagSelector::AddToSelection(UINT tag) {
  if (m_bMultipleSelection) {
    // A tag already chosen is not added twice, and the others keep the order in which they were
    // chosen.
    if (std::find(m_selection.begin(), m_selection.end(), tag) == m_selection.end()) m_selection.push_back(tag);
  } else {
    m_selection.assign(1, tag);
  }
  RefillSelection();
}

void CDlgMetabaseTagSelector::OnAssign() {
  if (GetCurrentTab() == eTabResults && m_bMultipleSelection) {
    // The set drops duplicates and sorts by tag number: a selection of 9 and 4 with 7 chosen in
    // the tree becomes 4, 7, 9. Many tags are merged with one refill of the list, where
    // AddToSelection would refill it for each.
    std::set<UINT> chosen(m_selection.begin(), m_selection.end());
    for (UINT tag : m_wndTree.SelectedTags()) chosen.insert(tag);
    m_selection.assign(chosen.begin(), chosen.end());
    RefillSelection();
    return;
  }
  // One tag at a time: the last of the chosen ones stays.
  for (UINT tag : SelectedOfCurrentTab()) AddToSelection(tag);
}

void CDlgMetabaseTagSelector::RefillSelection() {
  if (!m_wndSelection.m_hWnd) return;
  m_wndSelection.SendMessage(WM_SETREDRAW, FALSE);
  m_wndSelection.ResetContent();
  for (UINT tag : m_selection) {
    CString name;
    // A tag without a name, or any tag when there is no store, shows as its number, for example
    // "271", so each entry stays visible and can be removed.
    if (!m_pStore || !m_pStore->GetFormattedTagName(tag, kNameFormat, name) || name.IsEmpty()) name.Format(u"%u", tag);
    const int index = m_wndSelection.AddString(name);
    // The tag travels with the item, so OnRemove does not depend on the list showing the tags in
    // the order of m_selection. A negative index means the text was not added.
    if (index >= 0) m_wndSelection.SetItemData(index, tag);
  }
  m_wndSelection.SendMessage(WM_SETREDRAW, TRUE);
  m_wndSelection.Invalidate();
}

void CDlgMetabaseTagSelector::OnRemove() {
  if (!m_wndSelection.m_hWnd) return;
  // Read before the refill, which empties the list and loses the caret.
  int caret = m_wndSelection.GetCaretIndex();
  if (caret < 0) caret = 0;
  std::vector<UINT> removed;
  for (int i = 0; i < m_wndSelection.GetCount(); ++i)
    if (m_wndSelection.GetSel(i) > 0) removed.push_back(static_cast<UINT>(m_wndSelection.GetItemData(i)));
  // The list only mirrors m_selection, so the tags are removed there and the list is then built
  // anew.
  std::erase_if(m_selection, [&](UINT tag) { return std::find(removed.begin(), removed.end(), tag) != removed.end(); });
  RefillSelection();
  const int count = m_wndSelection.GetCount();
  if (count > 0) {
    // The caret keeps its index where it can, else it takes the last item: of 5 items with the
    // caret on 4, removing two leaves 3 and puts it on 2.
    const int index = caret < count ? caret : count - 1;
    m_wndSelection.SetSel(index, TRUE);
    m_wndSelection.SetCaretIndex(index);
  }
  // The focus leaves the Remove button, which OnUpdateRemove disables as soon as nothing is
  // selected.
  m_wndSelection.SetFocus();
}

void CDlgMetabaseTagSelector::OnFavouritesAdd() {
  std::vector<UINT> tags;
  if (GetCurrentTab() == eTabResults) {
    // From the results only the tag with the focus is added, even when several are selected;
    // OnUpdateFavAdd tests the same item.
    const CMBTSTree::SItem* entry = m_wndTree.Find(m_wndTree.GetFocusedItem());
    if (entry && entry->type == CMBTSTree::eTypeTag) tags.push_back(entry->id);
  } else {
    tags = SelectedOfCurrentTab();
  }
  for (UINT tag : tags) {
    // The stored list is read again for each tag, so a tag that was just added is found and not
    // stored twice.
    std::vector<UINT> favourites = TagSelectorIds(kKeyFavourites);
    if (std::find(favourites.begin(), favourites.end(), tag) != favourites.end()) continue;
    favourites.push_back(tag);
    TagSelectorStoreIds(kKeyFavourites, favourites);
  }
  if (GetCurrentTab() == eTabFavourites) m_wndFavourites.Fill();
}

void CDlgMetabaseTagSelector::OnRemoveFavouriteOrRecent() {
  const int tab = GetCurrentTab();
  // The standard list and the results have no stored list to take tags from.
  if (tab != eTabRecent && tab != eTabFavourites) return;
  CDlgMBTagSelListWnd& list = tab == eTabRecent ? m_wndRecent : m_wndFavourites;
  const std::vector<UINT> doomed = list.SelectedTags();
  if (doomed.empty()) return;
  std::vector<UINT> stored = TagSelectorIds(list.SettingsKey());
  // The tags are taken out of the stored list, not out of what the window shows; the rest keeps
  // its order.
  std::erase_if(stored, [&](UINT tag) { return std::find(doomed.begin(), doomed.end(), tag) != doomed.end(); });
  TagSelectorStoreIds(list.SettingsKey(), stored);
  list.Fill();
  list.List().SetFocus();
}

void CDlgMetabaseTagSelector::OnCopy() { CopySelected(); }

bool CDlgMetabaseTagSelector::CopySelected() {
  if (!m_pStore) return false;
  CString text;
  for (UINT tag : SelectedOfCurrentTab()) {
    CString line;
    line.Format(u"{File.MD.%s}", m_pStore->GetTagKey(tag).GetString());
    // Line breaks go between the entries and not after the last: the keys A and B give
    // "{File.MD.A}", a break, "{File.MD.B}".
    if (!text.IsEmpty()) text += u"\r\n";
    text += line;
  }
  // With nothing chosen the clipboard keeps what it has.
  if (text.IsEmpty()) return false;
  COrvidaApp* app = TagSelectorApp();
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  return clipboard && clipboard->CopyText(text);
}

// ---- enabling and routing

void CDlgMetabaseTagSelector::OnUpdateRemove(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndSelection.m_hWnd && m_wndSelection.GetSelCount() > 0);
}

void CDlgMetabaseTagSelector::OnUpdateFavAdd(CCmdUI* pCmdUI) {
  const int tab = GetCurrentTab();
  // The button stays off on the favourites tab, whose tags are favourites already.
  bool enable = false;
  if (tab == eTabStandard || tab == eTabRecent) {
    enable = !SelectedOfCurrentTab().empty();
  } else if (tab == eTabResults) {
    const CMBTSTree::SItem* entry = m_wndTree.Find(m_wndTree.GetFocusedItem());
    enable = entry && entry->type == CMBTSTree::eTypeTag;
  }
  pCmdUI->Enable(enable);
}

void CDlgMetabaseTagSelector::OnUpdateRemoveFavRecent(CCmdUI* pCmdUI) {
  const int tab = GetCurrentTab();
  pCmdUI->Enable((tab == eTabRecent || tab == eTabFavourites) && !SelectedOfCurrentTab().empty());
}

void CDlgMetabaseTagSelector::OnUpdateOK(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_selection.empty()); }

BOOL CDlgMetabaseTagSelector::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CWnd* page = nullptr;
  switch (GetCurrentTab()) {
    case eTabStandard: page = &m_wndStandard; break;
    case eTabRecent: page = &m_wndRecent; break;
    case eTabFavourites: page = &m_wndFavourites; break;
    case eTabResults: page = &m_wndTree; break;
    default: break;
  }
  // The page in front gets commands and update requests before the dialog, so a handler there
  // takes precedence over one in the dialog's own map. Pages that are not in front are not asked.
  if (page && page->m_hWnd && page->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKDialogBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the end

void CDlgMetabaseTagSelector::StoreSettings() {
  VXSettingsStore* settings = TagSelectorSettings();
  if (!settings) return;
  settings->SetInt32UM(kKeyWithData, TagSelectorChecked(this, kIDWithData) ? 1 : 0);
  settings->SetInt32UM(kKeyExpandAll, TagSelectorChecked(this, kIDExpandAll) ? 1 : 0);
  for (const auto& [id, key] : {std::pair<int, const char16_t*>{kIDPattern, kKeyPatterns},
                                std::pair<int, const char16_t*>{kIDGroupPattern, kKeyGroupPatterns}}) {
    auto* box = PatternBox((id));
    if (!box) continue;
    std::vector<CString> texts;
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetLBText(i, text);
      if (!text.IsEmpty()) texts.push_back(text);
    }
    settings->Set(key, texts, nullptr, settings->GetUserName());
  }
  CString group;
  // The text in the edit part is stored on its own, because it need not be in the history;
  // LoadSettings puts it back.
  GetDlgItemTextW(kIDGroupPattern, group);
  settings->SetStringUM(kKeyLastGroup, group);
  settings->SetInt32U(kKeyLastTab, GetCurrentTab());
}

void CDlgMetabaseTagSelector::RecordRecent() {
  std::vector<UINT> recent = TagSelectorIds(kKeyRecent);
  for (UINT tag : m_selection) {
    // A tag used again moves to the front instead of appearing twice. The last tag of the
    // selection ends up first: a recent list of 5, 7 and a selection of 7, 9 give 9, 7, 5.
    std::erase(recent, tag);
    while (recent.size() > kMaxRecent) recent.pop_back();
    recent.insert(recent.begin(), tag);
  }
  TagSelectorStoreIds(kKeyRecent, recent);
  if (GetCurrentTab() == eTabRecent) m_wndRecent.Fill();
}

void CDlgMetabaseTagSelector::Close(int result) {
  // Settings and recent tags are stored on both ways out, OK and Cancel. It happens before the
  // base class ends the dialog, since both read controls that must still have their windows.
  StoreSettings();
  RecordRecent();
  if (result == IDOK)
    CRKDialogBase::OnOK();
  else
    CRKDialogBase::OnCancel();
}

void CDlgMetabaseTagSelector::OnOK() {
  // Enter reaches OK whatever the button's state.
  if (m_selection.empty()) return;
  Close(IDOK);
}

void CDlgMetabaseTagSelector::OnCancel() { Close(IDCANCEL); }

void CDlgMetabaseTagSelector::OnDestroy() {
  if (m_pReadyLink) {
    // Waits for a callback that is just posting. Once the target is null, a later report from the
    // store posts nothing.
    std::lock_guard<std::mutex> lock(m_pReadyLink->lock);
    m_pReadyLink->target = nullptr;
  }
  ::KillTimer(m_hWnd, kTimerSearch);
  ::KillTimer(m_hWnd, kTimerBusy);
  m_bBusy = false;
  // The loader was given this window as its target, so its run has to end before the window is
  // gone.
  if (m_pLoader) m_pLoader->KillAndWait(INFINITE);
  if (TagSelectorRunning() == this) TagSelectorRunning() = nullptr;
  CRKDialogBase::OnDestroy();
}
