// The thesaurus picker of the keywords window (see RKThesHierWnd.h).
#include "src/app/mdpanel/RKThesHierWnd.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "win32/AfxMt.h"
#include "ui/MessageBox.h"
#include "resources/VXRMHotKeyManager.h"
#include "ui/WinUser.h"

namespace {

// Shows the keyword thesaurus as a row of level panels, each listing the children of the element
// selected in the panel to its left. A panel sends its selection, check and menu actions to the
// picker as one message; the picker fills the next panels itself and hands keyword and thesaurus
// changes to its owner. SetKeywords brings back the marks that the check boxes show. Thesaurus
// events start a timer that rebuilds the row and restores its state. Typing in the filter bar
// selects a single match or covers the panels with a result list.
constexpr int kThesHierEngineEvent = 15;
constexpr UINT kThesHierThesaurusEvents = 5000;
constexpr UINT kThesHierElemAdded = 100;
constexpr const char16_t* kThesHierEmptyText = u"VXR_MDCONTAINER_PANEL_HIER_EMPTY";
constexpr const char16_t* kThesHierChildrenMark = u"\u00b7";
constexpr DWORD kThesHierListStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT |
    LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
constexpr DWORD kThesHierSynonymStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL |
                                        LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
constexpr UINT kThesHierStateGrowth = 4096;
// A message map keeps the address of a registered message's variable, not its number, so these
// values need variables that last as long as the program.
const UINT kThesHierPanelMessage = CRKThesHierWnd::PanelMessage();
const UINT kThesHierFilterBarMessage = CRKThesHierWndFilterBar::NotifyMessage();
const UINT kThesHierFilterResultMessage = CRKThesHierWndFilterResultWnd::NotifyMessage();

// A right click on a panel's list: the entry under the point is selected
// (not below the last entry), the list takes the focus and the menu opens
// at the point with the main window's command bars.
void ThesHierListMenu(CListBox& list, LONG nMenu, CPoint point) {
  // A copy is converted because the menu below still needs the point in screen coordinates.
  CPoint client = point;
  list.ScreenToClient(&client);
  BOOL outside = TRUE;
  const UINT entry = list.ItemFromPoint(client, outside);
  // ItemFromPoint answers the nearest entry even for a point beside the entries, so the flag it
  // sets decides; the count covers an empty list.
  if (!outside && static_cast<int>(entry) < list.GetCount()) list.SetCurSel(static_cast<int>(entry));
  // The picker routes commands to the child that holds the focus, so the list must have it before
  // a command of the menu arrives.
  list.SetFocus();
  CRKResManager* resources = CRKResManager::Instance();
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (resources && frame)
    resources->TrackPopupMenu(nMenu, frame->GetCommandBars(), nullptr, TPM_RIGHTBUTTON, &list, 0, point.x, point.y);
}

}  // namespace

// ---- the panel's element list

BEGIN_MESSAGE_MAP(CRKThesHierWndPanelLB, CRKControlCheckListBox)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CRKThesHierWndPanelLB::Init() {
  CRKControlCheckListBox::Init();
  if (VXRMHotKeyManager* keys = GetHotKeyManager()) keys->LoadAccelFromMenu(CRKThesHierWndPanel::kMenu, false);
}

BOOL CRKThesHierWndPanelLB::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The menu's commands and hot keys are the panel's.
  CWnd* panel = GetParent();
  // The panel is asked first; what it does not handle goes on to the list's own base class.
  if (panel && panel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKControlCheckListBox::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKThesHierWndPanelLB::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  ThesHierListMenu(*this, CRKThesHierWndPanel::kMenu, point);
}

// ---- the panel's synonym list

BEGIN_MESSAGE_MAP(CRKThesHierWndPanelSynLB, CRKListBox)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CRKThesHierWndPanelSynLB::CRKThesHierWndPanelSynLB(CRKControlContainerWnd* pColorSource)
    : m_pColorSource(pColorSource), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

CRKThesHierWndPanelSynLB::~CRKThesHierWndPanelSynLB() = default;

void CRKThesHierWndPanelSynLB::Init() {
  CRKListBox::Init();
  m_pHotKeys->LoadAccelFromMenu(CRKThesHierWndPanel::kSynonymMenu, false);
}

// As the element list draws its entries, without check boxes.
void CRKThesHierWndPanelSynLB::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The colours belong to the container, so a list made without one draws nothing.
  if (!m_pColorSource) return;
  const CRKControlContainerWnd::SPalette& palette = m_pColorSource->GetPalette();
  CDC dcItem;
  dcItem.Attach(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  CRect text = item;
  text.left += 2;
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  // In an empty list the system can ask for the focus mark alone, with an item id of -1; the index
  // test keeps GetText away from it. A pure focus change does not repaint the entry either.
  if (index >= 0 && index < GetCount() && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    // A disabled list shows no entry as selected.
    const bool selected = IsWindowEnabled() && (lpDrawItemStruct->itemState & ODS_SELECTED);
    dcItem.FillSolidRect(item, selected ? palette.crBackgroundLight : palette.crControlBackground);
    CString label;
    GetText(index, label);
    CRKPaintManager::Instance().DrawTextW(&dcItem, CRKPaintManager::FontNormal, text, label,
                                          selected ? palette.crTextLight : palette.crControlText,
                                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. It must
  // therefore be the same rectangle on gaining and on losing the focus.
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) dcItem.DrawFocusRect(text);
  // The device context belongs to the system; without Detach the destructor of dcItem would delete
  // it.
  dcItem.Detach();
}

BOOL CRKThesHierWndPanelSynLB::PreTranslateMessage(MSG* pMsg) {
  // Hot keys are tried before the base class, which could otherwise take the key as list input.
  // The resulting command reaches the panel through OnCmdMsg.
  if (m_pHotKeys->TranslateAcceleratorW(this, pMsg, true, true, nullptr)) return TRUE;
  return CRKListBox::PreTranslateMessage(pMsg);
}

BOOL CRKThesHierWndPanelSynLB::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CWnd* panel = GetParent();
  if (panel && panel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKListBox::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Colours the part of the list below its last entry, which DrawItem does not reach. The brush
// stays the container's; a null answer leaves the colours to the default handling.
HBRUSH CRKThesHierWndPanelSynLB::CtlColor(CDC* pDC, UINT) {
  if (!m_pColorSource) return nullptr;
  pDC->SetBkColor(m_pColorSource->GetPalette().crControlBackground);
  pDC->SetTextColor(m_pColorSource->GetPalette().crControlText);
  return static_cast<HBRUSH>(m_pColorSource->GetControlBrush()->GetSafeHandle());
}

void CRKThesHierWndPanelSynLB::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  ThesHierListMenu(*this, CRKThesHierWndPanel::kSynonymMenu, point);
}

// ---- the level panel

BEGIN_MESSAGE_MAP(CRKThesHierWndPanel, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_MOUSEWHEEL()
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdFavAdd, CRKThesHierWndPanel::kCmdFavAdd, OnMenuCommand)
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdGotoGroup, CRKThesHierWndPanel::kCmdQuery, OnMenuCommand)
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdAddSibling, CRKThesHierWndPanel::kCmdAddSibling, OnMenuCommand)
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdAddChild, CRKThesHierWndPanel::kCmdAddSynonym, OnMenuCommand)
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdQueryPath, CRKThesHierWndPanel::kCmdQueryPath, OnMenuCommand)
ON_COMMAND_RANGE(CRKThesHierWndPanel::kCmdRemoveSynonym, CRKThesHierWndPanel::kCmdRemoveSynonym, OnMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdFavAdd, CRKThesHierWndPanel::kCmdFavAdd, OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdGotoGroup, CRKThesHierWndPanel::kCmdQuery, OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdAddSibling, CRKThesHierWndPanel::kCmdAddSibling,
                           OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdAddChild, CRKThesHierWndPanel::kCmdAddSynonym,
                           OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdQueryPath, CRKThesHierWndPanel::kCmdQueryPath,
                           OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKThesHierWndPanel::kCmdRemoveSynonym, CRKThesHierWndPanel::kCmdRemoveSynonym,
                           OnUpdateMenuCommand)
END_MESSAGE_MAP()

CRKThesHierWndPanel::CRKThesHierWndPanel(CRKThesHierWnd* pPicker, int nLevel)
    : m_pPicker(pPicker),
      m_list(pPicker ? const_cast<CRKControlContainerWnd*>(pPicker->GetContainer()) : nullptr),
      m_synonyms(pPicker ? const_cast<CRKControlContainerWnd*>(pPicker->GetContainer()) : nullptr),
      m_nLevel(nLevel) {}

// The window is destroyed while the members still exist; its messages would otherwise arrive when
// the two lists are already gone.
CRKThesHierWndPanel::~CRKThesHierWndPanel() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRKThesHierWndPanel::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

// Both lists start with an empty rectangle and get their places from OnSize. A result of -1 makes
// the creation of the whole panel fail, which ends the row in BuildPanels.
int CRKThesHierWndPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_list.Create(kThesHierListStyle, CRect(), this, kIDList)) return -1;
  m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  // Read once, at creation: a change of the flag shows in the panels that BuildPanels makes next.
  m_bShowSynonyms = m_pPicker && (m_pPicker->PanelFlags() & kPanelShowSynonyms) != 0;
  if (!m_synonyms.Create(kThesHierSynonymStyle | (m_bShowSynonyms ? WS_VISIBLE : 0), CRect(), this, kIDSynonyms))
    return -1;
  m_synonyms.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  m_synonyms.Initialize();
  // The list exists even when synonyms are off, merely hidden; disabling it as well keeps the
  // focus and the keyboard out of it.
  m_synonyms.EnableWindow(m_bShowSynonyms ? TRUE : FALSE);
  return 0;
}

// A size message can arrive while the window is being created, before the list exists, hence the
// handle test.
void CRKThesHierWndPanel::OnSize(UINT /*nType*/, int cx, int cy) {
  if (!m_list.GetSafeHwnd()) return;
  if (!m_bShowSynonyms) {
    m_list.MoveWindow(0, 0, cx, cy, TRUE);
    return;
  }
  // Two thirds for the elements, the rest below the gap for the synonyms. The division comes
  // first, so a height of 100 gives 33 * 2 = 66.
  const int top = cy / 3 * 2;
  m_list.MoveWindow(0, 0, cx, top, TRUE);
  if (m_synonyms.GetSafeHwnd()) m_synonyms.MoveWindow(0, top + kSynonymGap, cx, std::max(0, cy - top - kSynonymGap), TRUE);
}

// The list is emptied first, so an element without synonyms in the current language leaves it
// empty. It is filled even while hidden.
void CRKThesHierWndPanel::ShowSynonyms(const VXThesaurus::SElement& element) {
  if (!m_synonyms.GetSafeHwnd()) return;
  m_synonyms.ResetContent();
  // Only the language's own: removing one names it in that language.
  std::vector<CString> synonyms;
  if (m_pPicker && VXLangString::FindByLang(element.Synonyms, synonyms, m_pPicker->Language(), false, false))
    for (const CString& synonym : synonyms) m_synonyms.AddString(synonym);
}

// The panel itself takes no input; focus given to it goes on to the element list.
void CRKThesHierWndPanel::OnSetFocus(CWnd* /*pOldWnd*/) {
  if (m_list.GetSafeHwnd()) m_list.SetFocus();
}

BOOL CRKThesHierWndPanel::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pPicker ? m_pPicker->GetContainer() : nullptr;
  pDC->FillSolidRect(&client, container ? container->GetPalette().crControlBackground : RGB(255, 255, 255));
  return TRUE;
}

// The wheel moves the row of panels sideways, not this list, so the turn goes to the picker
// without an entry.
BOOL CRKThesHierWndPanel::OnMouseWheel(UINT /*nFlags*/, short zDelta, CPoint /*pt*/) {
  NotifyPicker(CRKThesHierWnd::eNotifyWheel, -1, 0, zDelta);
  return TRUE;
}

BOOL CRKThesHierWndPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIDList && m_pPicker) {
    const int entry = m_list.GetCurSel();
    if (HIWORD(wParam) == LBN_SELCHANGE) {
      NotifyPicker(CRKThesHierWnd::eNotifySelChange, entry, 0, 0);
      return TRUE;
    }
    if (HIWORD(wParam) == CLBN_CHKCHANGE) {
      // The box toggled is the one that no longer shows its keyword's check
      // (a click toggles before it selects).
      int changed = -1;
      // The marks in the picker are still the old ones at this moment, so the first box that
      // differs from CheckOf is the one just toggled.
      for (int k = 0; k < m_list.GetCount() && changed < 0; ++k)
        if (const VXThesaurus::SElement* element = ElementOf(k);
            element && m_list.GetCheck(k) != m_pPicker->CheckOf(element->ID))
          changed = k;
      // When no box differs, entry and check are both -1, and OnPanelNotify ignores a negative
      // check.
      NotifyPicker(CRKThesHierWnd::eNotifyCheckChange, changed, changed >= 0 ? m_list.GetCheck(changed) : -1, 0);
      return TRUE;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

// An element id given by the caller wins over the entry's; that is how an action names an element
// this panel does not list, or none at all with an empty id.
void CRKThesHierWndPanel::NotifyPicker(int nCode, int nEntry, int nCheck, int nDelta, const CString* pElemID,
                                       const VXLangString* pText) {
  if (!m_pPicker || !m_pPicker->GetSafeHwnd()) return;
  CRKThesHierWnd::SHierNotify notify;
  notify.nCtrlID = GetSafeHwnd() ? static_cast<UINT>(GetDlgCtrlID()) : 0;
  if (pElemID)
    notify.strElemID = *pElemID;
  else if (const VXThesaurus::SElement* element = ElementOf(nEntry))
    notify.strElemID = element->ID;
  if (pText) notify.text = *pText;
  notify.nIndex = nEntry;
  notify.nCheck = nCheck;
  notify.nDelta = nDelta;
  notify.pSender = this;
  // SendMessage returns after the picker has handled the message, so the record can live on this
  // stack frame. A posted message would find it gone.
  m_pPicker->SendMessage(CRKThesHierWnd::PanelMessage(), static_cast<WPARAM>(nCode), reinterpret_cast<LPARAM>(&notify));
}

// The entry's item data, not its position, leads to the element, because SetElements leaves out
// elements without a name. With the second of three elements unnamed, entry 1 carries index 2. The
// pointer holds until the next SetElements.
const VXThesaurus::SElement* CRKThesHierWndPanel::ElementOf(int nEntry) const {
  if (nEntry < 0 || nEntry >= m_list.GetCount()) return nullptr;
  const size_t index = static_cast<size_t>(m_list.GetItemData(nEntry));
  return index < m_elements.size() ? &m_elements[index] : nullptr;
}

// The elements are copied, so the panel does not depend on the thesaurus staying unchanged. The
// new width takes effect when the picker next runs UpdateScrollBars.
void CRKThesHierWndPanel::SetElements(const std::vector<VXThesaurus::SElement>& elements) {
  m_list.ResetContent();
  if (m_synonyms.GetSafeHwnd()) m_synonyms.ResetContent();
  m_elements = elements;
  // An empty vector just clears the panel; it keeps its last width, so the row does not shrink
  // while levels are cleared.
  if (m_elements.empty()) return;
  CClientDC dc(this);
  const CString language = m_pPicker ? m_pPicker->Language() : CString();
  // The entries are measured in the font they are meant to be drawn in; the old font goes back
  // into the device context before that is released.
  CFont* old = dc.SelectObject(CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal));
  const auto width = [&](const CString& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc.GetSafeHdc(), text, text.GetLength(), &size);
    return static_cast<int>(size.cx);
  };
  const int least =
      2 * width(u"X") + ::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXEDGE) + 16;
  int widest = 0;
  for (size_t k = 0; k < m_elements.size(); ++k) {
    const VXThesaurus::SElement& element = m_elements[k];
    size_t name = 0;
    // An element without a name in the container's language is not listed.
    if (!VXThesaurus::FindByLang(element.Names, language, name)) continue;
    CString text = element.Names[name].Value();
    // A group with children reads "[Places] ·", a plain keyword without children "Rome" with a
    // trailing space. OnMenuCommand takes the mark and the spaces off again before it runs a
    // query.
    if (element.Group()) text = u"[" + text + u"]";
    text += u" ";
    if (!element.Elements.empty()) text += kThesHierChildrenMark;
    const int entry = m_list.AddString(text);
    // Ties the entry to its place in m_elements; ElementOf depends on it.
    m_list.SetItemData(entry, static_cast<DWORD_PTR>(k));
    widest = std::max(widest, width(text) + 16);
  }
  dc.SelectObject(old);
  UpdateChecks();
  // Room for the widest text, the check box, the scroll bar and the borders. A panel whose
  // elements are all unnamed still gets the least width.
  m_nWidth = least + widest + m_list.GetCheckBoxRect().Width();
}

// The third state is offered just while some keyword is marked partial; otherwise a click would
// have to pass through it.
void CRKThesHierWndPanel::UpdateChecks() {
  if (!m_pPicker) return;
  // A read-only container's boxes do not toggle.
  m_list.SetCheckStyle(m_pPicker->IsReadOnly()  ? BS_CHECKBOX
                       : m_pPicker->AnyPartial() ? BS_AUTO3STATE
                                                 : BS_AUTOCHECKBOX);
  for (int entry = 0; entry < m_list.GetCount(); ++entry) {
    const VXThesaurus::SElement* element = ElementOf(entry);
    // An entry without an element shows an empty box; all other boxes follow the picker's keyword
    // marks.
    m_list.SetCheck(entry, element ? m_pPicker->CheckOf(element->ID) : 0);
  }
}

// With bOnlyIfFound a missing id changes nothing. Without it the first entry is selected instead,
// yet the answer is still false, so the caller can tell a substitute from a match.
bool CRKThesHierWndPanel::SelectById(const CString& strElemID, bool bNotify, bool bOnlyIfFound) {
  int found = -1;
  for (int entry = 0; entry < m_list.GetCount() && found < 0; ++entry)
    if (const VXThesaurus::SElement* element = ElementOf(entry); element && element->ID == strElemID) found = entry;
  if (found < 0 && bOnlyIfFound) return false;
  const int entry = std::max(found, 0);
  if (m_list.GetCount() > 0) {
    m_list.SetCurSel(entry);
    // Keeps two entries above the selected one in view: entry 7 puts entry 5 on top, entry 1 puts
    // entry 0 there.
    m_list.SetTopIndex(std::max(0, entry - 2));
  }
  // The notification is what fills the panels to the right. On an empty list the selection is -1,
  // and the picker clears those panels.
  if (bNotify) NotifyPicker(CRKThesHierWnd::eNotifySelChange, m_list.GetCurSel(), 0, 0);
  return found >= 0;
}

// The full path of the element in the picker's language, or an empty text after any failure; the
// callers test for that and beep.
CString CRKThesHierWndPanel::ElementPath(const CString& strElemID) const {
  VXThesaurus* thesaurus = m_pPicker ? m_pPicker->Thesaurus() : nullptr;
  CString path;
  if (!thesaurus || strElemID.IsEmpty() ||
      !thesaurus->GetElemPath(strElemID, path, m_pPicker->Language(), m_pPicker->HierarchySeparator(), true, true))
    return CString();
  return path;
}

void CRKThesHierWndPanel::OnUpdateMenuCommand(CCmdUI* pCmdUI) {
  if (pCmdUI->m_nID == kCmdRemoveSynonym) {
    pCmdUI->Enable(m_list.GetCurSel() >= 0 && m_synonyms.GetSafeHwnd() && m_synonyms.GetCurSel() >= 0);
    return;
  }
  // Adding a sibling needs no selection, since OnMenuCommand falls back to the first entry, the
  // parent level or the top level.
  pCmdUI->Enable(pCmdUI->m_nID == kCmdAddSibling || m_list.GetCurSel() >= 0);
}

void CRKThesHierWndPanel::OnMenuCommand(UINT nID) {
  const int entry = m_list.GetCurSel();
  const VXThesaurus::SElement* element = ElementOf(entry);
  if (nID == kCmdAddSibling) {
    if (m_list.GetCount() > 0) {
      // Without a selection the first entry's sibling.
      NotifyPicker(CRKThesHierWnd::eNotifyAddSibling, std::max(entry, 0), 0, 0);
      return;
    }
    // An empty panel: a child of the element chosen one level up, or a
    // top element in the first panel.
    if (m_nLevel == 0) {
      const CString none;
      // The empty id is passed on purpose: it tells the owner to add an element without a
      // reference element.
      NotifyPicker(CRKThesHierWnd::eNotifyAddSibling, -1, 0, 0, &none);
      return;
    }
    CString parent;
    // The new element's parent is the one selected a level to the left. When nothing is selected
    // there, the command does nothing.
    if (m_pPicker && m_pPicker->GetPanel(m_nLevel - 1)->GetSelectedElem(parent))
      NotifyPicker(CRKThesHierWnd::eNotifyAddChild, -1, 0, 0, &parent);
    return;
  }
  // The commands below act on the selected element and do nothing without one.
  if (!element) return;
  switch (nID) {
    case kCmdFavAdd: NotifyPicker(CRKThesHierWnd::eNotifyFavAdd, entry, 0, 0); break;
    case kCmdAddChild: NotifyPicker(CRKThesHierWnd::eNotifyAddChild, entry, 0, 0); break;
    case kCmdRemove: NotifyPicker(CRKThesHierWnd::eNotifyRemove, entry, 0, 0); break;
    case kCmdRename: NotifyPicker(CRKThesHierWnd::eNotifyRename, entry, 0, 0); break;
    case kCmdAddSynonym: NotifyPicker(CRKThesHierWnd::eNotifyAddSynonym, entry, 0, 0); break;
    case kCmdRemoveSynonym: {
      const int synonym = m_synonyms.GetSafeHwnd() ? m_synonyms.GetCurSel() : -1;
      if (synonym < 0) break;
      CString text;
      m_synonyms.GetText(synonym, text);
      // The synonym is sent with the language the list was filled for, since the same text may
      // exist in another one.
      const VXLangString named(m_pPicker ? m_pPicker->Language() : CString(), text);
      NotifyPicker(CRKThesHierWnd::eNotifyRemoveSynonym, entry, 0, 0, nullptr, &named);
      break;
    }
    case kCmdGotoGroup: {
      const CString path = ElementPath(element->ID);
      CRKTaskGroup task;
      if (path.IsEmpty() || !task.GotoGroup(path)) ::MessageBeep(MB_OK);
      break;
    }
    case kCmdQuery:
    case kCmdQueryPath: {
      CString text;
      // The plain query uses the entry's text, the path query the whole path from the top element
      // down.
      if (nID == kCmdQuery)
        m_list.GetText(entry, text);
      else
        text = ElementPath(element->ID);
      // The entry's children mark and the space before it are no part of
      // the keyword.
      text.Replace(kThesHierChildrenMark, u"");
      text.Trim();
      CRKTaskMetabase task(true);
      if (text.IsEmpty() || !task.RunKeywordQuery({text})) ::MessageBeep(MB_OK);
      break;
    }
    default: break;
  }
}

// Leaves strElemID untouched when nothing is selected; SavePanelStates relies on that to keep an
// empty id.
bool CRKThesHierWndPanel::GetSelectedElem(CString& strElemID) const {
  const VXThesaurus::SElement* element = ElementOf(m_list.GetCurSel());
  if (!element) return false;
  strElemID = element->ID;
  return true;
}

// ---- the picker

BEGIN_MESSAGE_MAP(CRKThesHierWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_GETDLGCODE()
ON_REGISTERED_MESSAGE(kThesHierPanelMessage, OnPanelMsg)
ON_REGISTERED_MESSAGE(kThesHierFilterBarMessage, OnFilterBarMsg)
ON_REGISTERED_MESSAGE(kThesHierFilterResultMessage, OnFilterResultMsg)
END_MESSAGE_MAP()

CRKThesHierWnd::CRKThesHierWnd(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner), m_filterBar(this) {}

// The system answers the same number for the same text, so sender and receiver agree; the static
// saves asking for it each time.
UINT CRKThesHierWnd::PanelMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKThesHierWndPanelMsg");
  return message;
}

UINT CRKThesHierWnd::OnGetDlgCode() { return kDlgCode; }

LRESULT CRKThesHierWnd::OnPanelMsg(WPARAM wParam, LPARAM lParam) {
  const auto* notify = reinterpret_cast<const SHierNotify*>(lParam);
  if (!notify) return 0;
  // Only a panel of this picker names the entry it speaks of.
  auto* panel = static_cast<CRKThesHierWndPanel*>(notify->pSender);
  // The sender's address is merely compared here; it is used as a panel once it is found among the
  // picker's own.
  const bool own = std::any_of(m_panels.begin(), m_panels.end(), [&](const auto& p) { return p.get() == panel; });
  if (own) OnPanelNotify(static_cast<int>(wParam), panel, *notify);
  return 0;
}

// A command goes to the child that holds the focus, so two panels with the same commands do not
// compete. What that child leaves unhandled falls to the base class.
BOOL CRKThesHierWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pResult && m_pResult->GetSafeHwnd() && VXGUIWndHelper::HasFocusRecurse(m_pResult.get()) &&
      m_pResult->GetList().OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  for (const auto& panel : m_panels)
    if (panel->GetSafeHwnd() && VXGUIWndHelper::HasFocusRecurse(panel.get()) &&
        panel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
      return TRUE;
  if (m_filterBar.GetSafeHwnd() && VXGUIWndHelper::HasFocusRecurse(&m_filterBar) &&
      m_filterBar.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Destroying the window here lets OnDestroy run while the panels and their selections still exist.
CRKThesHierWnd::~CRKThesHierWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRKThesHierWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle | WS_HSCROLL, rect, pParentWnd, nID);
}

const CRKControlContainerWnd* CRKThesHierWnd::GetContainer() const {
  return m_pOwner ? m_pOwner->GetContainer() : nullptr;
}

VXThesaurus* CRKThesHierWnd::Thesaurus() const {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetThesaurus() : nullptr;
}

CString CRKThesHierWnd::HierarchySeparator() const {
  return m_pOwner ? m_pOwner->HierarchySeparator() : CString(u"|");
}

CString CRKThesHierWnd::Language() const { return m_pOwner ? m_pOwner->Language() : CString(); }

DWORD CRKThesHierWnd::PanelFlags() const { return m_pOwner ? m_pOwner->GetPanelFlags() : 0; }

// Without a container there is nothing to write to, which counts as read-only.
bool CRKThesHierWnd::IsReadOnly() const {
  const CRKControlContainerWnd* container = GetContainer();
  return !container || container->IsReadOnly();
}

int CRKThesHierWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_filterBar.Create(CRect(), this, kIDFilter)) return -1;
  // The bar gets at least 24 pixels. PanelArea and MovePanels both subtract this height, so it
  // must be known before the first UpdateScrollBars.
  m_nFilterHeight = std::max(24, m_filterBar.GetHeight() + 2);
  // Makes the first BuildPanels take the stored state; the panels themselves are not made here.
  m_bLoadStatePending = true;
  UpdateScrollBars();
  return 0;
}

void CRKThesHierWnd::OnDestroy() {
  for (const UINT_PTR timer : {eTimerRebuild, eTimerCloseResult, eTimerShowElement}) KillTimer(m_hWnd, timer);
  // The window gets WM_DESTROY before its children are destroyed, so the lists can still be read.
  // The states are also kept in m_states, for a picker whose window is created again.
  m_states = SavePanelStates();
  StoreState();
  CWnd::OnDestroy();
}

CString CRKThesHierWnd::StateKey() const { return CRKWorkspaceManager::MakeSettingsKey(-1, kStateSuffix); }

// Writes the version, the number of states and, for each panel, its element id, top entry and
// entry count. Selection index and focus are not stored; BuildPanels sets them for a loaded state.
// A failure is logged and the window closes as usual.
void CRKThesHierWnd::StoreState() {
  try {
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    if (!store) return;
    CRKMemFile file(false, kThesHierStateGrowth, kThesHierStateGrowth);
    file << kStateVersion << static_cast<DWORD>(m_states.size());
    for (const SPanelState& state : m_states) file << state.strElemID << state.nTop << state.nCount;
    file.Seek(0, CRKFile::eSeekBegin);
    store->SetFileUM(StateKey(), &file);
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(u"RKThesHierWnd: ") + CString(e.GetErrorMessage().c_str()), __LINE__,
                             RK_SOURCE_FILE);
  }
}

// The states are read into a local vector and handed over once all are in, so a failure leaves the
// caller's vector unchanged.
bool CRKThesHierWnd::LoadState(std::vector<SPanelState>& states) const {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  if (!store) return false;
  CRKMemFile file(false, kThesHierStateGrowth, kThesHierStateGrowth);
  if (!store->GetFileUM(StateKey(), &file)) return false;
  try {
    file.Seek(0, CRKFile::eSeekBegin);
    WORD version = 0;
    file >> version;
    // Each state takes at least its text's length and two numbers.
    const DWORD count = file.ReadCount(3 * sizeof(DWORD));
    std::vector<SPanelState> loaded;
    for (DWORD k = 0; k < count; ++k) {
      SPanelState state;
      file >> state.strElemID >> state.nTop >> state.nCount;
      loaded.push_back(state);
    }
    states = std::move(loaded);
    return true;
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(u"RKThesHierWnd: ") + CString(e.GetErrorMessage().c_str()), __LINE__,
                             RK_SOURCE_FILE);
    return false;
  }
}

// One state per panel, from left to right. A panel without a selection gets an empty id and index
// -1, by which RestorePanelStates knows to pass it over.
std::vector<CRKThesHierWnd::SPanelState> CRKThesHierWnd::SavePanelStates() const {
  std::vector<SPanelState> states;
  const HWND focus = ::GetFocus();
  for (const auto& panel : m_panels) {
    SPanelState state;
    panel->GetSelectedElem(state.strElemID);
    CRKControlCheckListBox& list = panel->GetList();
    state.nTop = list.GetTopIndex();
    state.nCount = list.GetCount();
    state.nSelected = list.GetCurSel();
    state.bFocus = focus && focus == list.GetSafeHwnd();
    states.push_back(state);
  }
  return states;
}

void CRKThesHierWnd::RestorePanelStates(const std::vector<SPanelState>& states) {
  // Each selection fills the next panel before that one is restored.
  for (size_t k = 0; k < states.size() && k < m_panels.size(); ++k) {
    const SPanelState& state = states[k];
    CRKThesHierWndPanel& panel = *m_panels[k];
    CRKControlCheckListBox& list = panel.GetList();
    // A panel that had no selection gets none.
    if (state.strElemID.IsEmpty() && state.nSelected < 0) continue;
    if (!panel.SelectById(state.strElemID, true, false) && list.GetCount() > 0) {
      // A stored element that went: the saved index instead.
      list.SetCurSel(std::clamp(state.nSelected, 0, list.GetCount() - 1));
      SHierNotify notify;
      notify.nIndex = list.GetCurSel();
      // Setting the selection from code sends no LBN_SELCHANGE, so the handler is called directly;
      // without it the next panel would keep the children of another element.
      OnPanelNotify(eNotifySelChange, &panel, notify);
    }
    // The top entry comes last because SelectById scrolls the list itself and would undo it.
    if (list.GetCount() > 0) list.SetTopIndex(std::clamp(state.nTop, 0, list.GetCount() - 1));
    if (state.bFocus) list.SetFocus();
  }
}

// Makes the row anew, one panel for each level of the keyword tree. The states are taken from the
// old panels before those are destroyed, and put back once the new ones exist.
void CRKThesHierWnd::BuildPanels() {
  if (!GetSafeHwnd()) return;
  std::vector<SPanelState> states = SavePanelStates();
  // Without old panels, the states kept by OnDestroy are used.
  if (states.empty()) states = m_states;
  m_panels.clear();
  m_filterBar.ShowWindow(SW_HIDE);
  m_filterBar.EnableWindow(FALSE);
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::STEntry* entry = nullptr;
  if (thesaurus && thesaurus->GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry) && entry) {
    const int levels = entry->CountLevels();
    for (int level = 0; level < levels; ++level) {
      auto panel = std::make_unique<CRKThesHierWndPanel>(this, level);
      // When a panel cannot be created, the levels before it stay usable; the code elsewhere goes
      // by the size of m_panels, not by the depth of the tree.
      if (!panel->Create(CRect(), this, kIDFirstPanel + static_cast<UINT>(level))) break;
      m_panels.push_back(std::move(panel));
    }
    // The first panel alone is filled here; the others fill as RestorePanelStates or the user
    // selects an element.
    if (!m_panels.empty()) m_panels.front()->SetElements(entry->Elements);
  }
  if (!m_panels.empty()) {
    m_filterBar.EnableWindow(TRUE);
    m_filterBar.ShowWindow(SW_SHOW);
  }
  UpdateScrollBars();
  if (m_bLoadStatePending) {
    std::vector<SPanelState> loaded;
    if (LoadState(loaded)) {
      // A loaded state has its first entry selected and no focus.
      for (SPanelState& state : loaded) state.nSelected = 0;
      states = std::move(loaded);
    }
    // Cleared whether or not a state was loaded, so later rebuilds keep what the user has selected
    // since.
    m_bLoadStatePending = false;
  }
  RestorePanelStates(states);
  Invalidate(FALSE);
}

// Links each keyword of the files to its thesaurus element, by which CheckOf finds it. Keywords
// the thesaurus lacks are left out, and without a thesaurus or owner all boxes end up empty.
void CRKThesHierWnd::SetKeywords(const std::vector<SKeyword>& keywords) {
  m_keywords.clear();
  VXThesaurus* thesaurus = Thesaurus();
  if (thesaurus && m_pOwner) {
    const CString language = Language(), separator = m_pOwner->HierarchySeparator();
    for (const SKeyword& keyword : keywords) {
      VXThesaurus::SElement* element = nullptr;
      bool synonym = false;
      // A keyword that is a synonym checks nothing.
      if (!thesaurus->LookupKeyword(keyword.strText, element, synonym, false, false, language, separator, true, true,
                                    true) ||
          synonym || !element)
        continue;
      SKeyword kept = keyword;
      kept.strElemID = element->ID;
      m_keywords.push_back(kept);
    }
  }
  // The boxes are refreshed after m_keywords is complete, because UpdateChecks asks CheckOf for
  // each entry.
  for (const auto& panel : m_panels) panel->UpdateChecks();
  if (m_pResult) m_pResult->UpdateChecks();
}

int CRKThesHierWnd::CheckOf(const CString& strElemID) const {
  // All files outweigh some, some outweighs removed.
  int check = 0;
  // An element may occur more than once. Some followed by all ends as all; all followed by some
  // stays all, since a mark other than all replaces nothing but 0.
  for (const SKeyword& keyword : m_keywords)
    if (keyword.strElemID == strElemID && (keyword.nMark == SKeyword::eMarkAll || check == 0)) check = keyword.nMark;
  return check;
}

bool CRKThesHierWnd::AnyPartial() const {
  return std::any_of(m_keywords.begin(), m_keywords.end(), [](const SKeyword& keyword) { return keyword.bPartial; });
}

void CRKThesHierWnd::ClearPanelsAfter(int nLevel) {
  // Level 0 keeps the first panel and clears the rest; level -1 would clear the whole row.
  for (size_t k = static_cast<size_t>(std::max(nLevel + 1, 0)); k < m_panels.size(); ++k)
    m_panels[k]->SetElements({});
}

void CRKThesHierWnd::OnPanelNotify(int nCode, CRKThesHierWndPanel* pPanel, const SHierNotify& notify) {
  if (!pPanel) return;
  if (nCode == eNotifyWheel) {
    // Each wheel message moves the row by a tenth of its width, whatever the size of the turn: a
    // row of 900 pixels moves by 90. ScrollTo keeps the result in range.
    const int step = m_nTotal / 10;
    ScrollTo(notify.nDelta > 0 ? m_nScroll - step : m_nScroll + step);
    return;
  }
  // The element is the panel's entry; an operation without an entry names
  // its element (the parent of a first child, none for a first top element).
  const VXThesaurus::SElement* listed = pPanel->ElementOf(notify.nIndex);
  const CString id = listed ? listed->ID : nCode == eNotifySelChange || nCode == eNotifyCheckChange ? CString()
                                                                                                   : notify.strElemID;
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  // The element is fetched from the thesaurus again, since the panel holds a copy that may be
  // older.
  const bool found = thesaurus && !id.IsEmpty() && thesaurus->GetElem(id, element) && element;
  switch (nCode) {
    case eNotifySelChange: {
      // All deeper levels are cleared first, because they belong to the element selected before;
      // then just the next one is filled.
      ClearPanelsAfter(pPanel->GetLevel());
      const size_t next = static_cast<size_t>(pPanel->GetLevel() + 1);
      if (found && next < m_panels.size()) m_panels[next]->SetElements(element->Elements);
      if (found) pPanel->ShowSynonyms(*element);
      // The new contents change the widths of the panels, so their positions and the scroll range
      // are worked out again.
      UpdateScrollBars();
      return;
    }
    case eNotifyCheckChange:
      // A check that was not applied goes back to what the files carry.
      if (notify.nCheck >= 0 && !ApplyCheck(id, notify.nCheck)) pPanel->UpdateChecks();
      return;
    default: break;
  }
  if (!m_pOwner) return;
  CString added;
  // The operations run dialogs and store the thesaurus; its event rebuilds
  // the panels.
  switch (nCode) {
    case eNotifyFavAdd: m_pOwner->AddElemToFavorites(id); break;
    case eNotifyAddSibling: m_pOwner->AddElemDialog(id, false, added); break;
    case eNotifyAddChild: m_pOwner->AddElemDialog(id, true, added); break;
    case eNotifyRemove: m_pOwner->DeleteElem(id); break;
    case eNotifyRename: m_pOwner->RenameElemDialog(id); break;
    case eNotifyAddSynonym: m_pOwner->AddSynonymsDialog(id); break;
    // The text is packed again with the picker's current language, the one ShowSynonyms lists.
    case eNotifyRemoveSynonym: m_pOwner->DeleteSynonym(id, VXLangString(Language(), notify.text.Value())); break;
    default: break;
  }
}

// Turns a toggled box into a keyword change. The element becomes its full path, which 0 removes
// and any other value adds. A false answer, given with a beep, means that nothing was changed and
// the caller has to restore the box.
bool CRKThesHierWnd::ApplyCheck(const CString& strElemID, int nCheck) {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  CString path;
  if (IsReadOnly() || !m_pOwner || !thesaurus || strElemID.IsEmpty() || !thesaurus->GetElem(strElemID, element) ||
      !element || !thesaurus->GetElemPath(strElemID, path, Language(), m_pOwner->HierarchySeparator(), true, true) ||
      path.IsEmpty()) {
    ::MessageBeep(MB_OK);
    return false;
  }
  if (nCheck == 0)
    m_pOwner->RemoveKeyword(path);
  else
    m_pOwner->AddKeywords(path, true, element);
  return true;
}

// Opens the row down to the element: each ancestor is selected in its own panel and its children
// fill the next one. A nonzero nFocus moves the focus along, ending in the deepest panel reached.
bool CRKThesHierWnd::SelectElem(const CString& strElemID, int nFocus) {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  if (!thesaurus || strElemID.IsEmpty() || !thesaurus->GetElem(strElemID, element) || !element) return false;
  ClearPanelsAfter(0);
  std::vector<CString> chain{strElemID};
  // Walks up from the element and puts each parent in front, so the chain runs from the top
  // element down and index k matches panel k: for Europe, Italy, Rome the ids land in panels 0, 1
  // and 2.
  for (CString parent = element->ParentID; !parent.IsEmpty();) {
    chain.insert(chain.begin(), parent);
    VXThesaurus::SElement* up = nullptr;
    if (!thesaurus->GetElem(parent, up) || !up) break;
    parent = up->ParentID;
  }
  for (size_t k = 0; k < chain.size() && k < m_panels.size(); ++k) {
    VXThesaurus::SElement* link = nullptr;
    if (!thesaurus->GetElem(chain[k], link) || !link) break;
    if (!link->Elements.empty() && k + 1 < m_panels.size()) m_panels[k + 1]->SetElements(link->Elements);
    // Selected without a notification, since OnPanelNotify would clear the deeper panels and fill
    // them a second time.
    m_panels[k]->SelectById(chain[k], false, false);
    if (nFocus) m_panels[k]->GetList().SetFocus();
    m_panels[k]->ShowSynonyms(*link);
  }
  // The positions read below depend on the widths of the panels just filled, so this has to run
  // first.
  UpdateScrollBars();
  const size_t last = std::min(chain.size(), m_panels.size());
  if (last > 0) {
    // The panel of the element comes into view, the row unscrolled when it fits.
    const CRKThesHierWndPanel& panel = *m_panels[last - 1];
    CRect client;
    GetClientRect(&client);
    const int p = panel.GetPosition(), w = panel.GetWidth(), c = client.Width(), s = m_nScroll;
    // With a view of 500 pixels, scroll 0 and a panel at 600 that is 200 wide, the target is 600 +
    // 200 - 500 = 300, which lines up the right edges. A panel left of the view is scrolled to its
    // left edge.
    ScrollTo(p + w < c ? 0 : (p >= s && c + s < p + w ? std::max(0, p + w - c) : p));
  }
  return true;
}

// Searches from the right, so the deepest selected element wins over its ancestors.
bool CRKThesHierWnd::GetSelectedElem(CString& strElemID) const {
  for (auto panel = m_panels.rbegin(); panel != m_panels.rend(); ++panel)
    if ((*panel)->GetSelectedElem(strElemID)) return true;
  strElemID.Empty();
  return false;
}

void CRKThesHierWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != kThesHierEngineEvent || !event.m_pEvent ||
      event.m_pEvent->Major() != kThesHierThesaurusEvents || !GetSafeHwnd())
    return;
  const UINT code = event.m_pEvent->Minor();
  // Remembered until the rebuild, because the panels do not list the new element before that.
  if (code == kThesHierElemAdded) m_strPendingElem = event.m_pEvent->String1();
  // Setting the same timer again restarts it, so a quick run of thesaurus changes ends in one
  // rebuild.
  if (code == kThesHierElemAdded || code == 110 || code == 120 || code == 200)
    SetTimer(m_hWnd, eTimerRebuild, kRebuildDelay, nullptr);
}

void CRKThesHierWnd::OnTimer(UINT_PTR nIDEvent) {
  // A window timer repeats until it is killed; this makes each of them fire once.
  KillTimer(m_hWnd, nIDEvent);
  if (nIDEvent == eTimerCloseResult) {
    ShowFilterResult(false);
    return;
  }
  if (nIDEvent == eTimerShowElement) {
    ShowFilterResult(false);
    SetFocus();
    SelectElem(m_strElemToShow, 1);
    m_strElemToShow.Empty();
    return;
  }
  if (nIDEvent != eTimerRebuild) return;
  const HWND focus = ::GetFocus();
  BuildPanels();
  // The rebuild destroys the panels. A window outside them gets the focus back here; for a list
  // that went with its panel, the restored state does it.
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  if (!m_strPendingElem.IsEmpty()) {
    // Each panel tries the new element, and the one that lists it selects it; the others stay as
    // they are. If its parent is not selected, no panel lists it and nothing changes.
    for (const auto& panel : m_panels) panel->SelectById(m_strPendingElem, true, true);
    m_strPendingElem.Empty();
  }
}

void CRKThesHierWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // While the result list covers the panels, focus given to the picker belongs to it.
  if (m_pResult && m_pResult->GetSafeHwnd()) m_pResult->SetFocus();
}

LRESULT CRKThesHierWnd::OnFilterBarMsg(WPARAM wParam, LPARAM /*lParam*/) {
  if (wParam == CRKThesHierWndFilterBar::eNotifyChanged) Search();
  if (wParam == CRKThesHierWndFilterBar::eNotifyCleared) OnFilterCleared();
  return 0;
}

LRESULT CRKThesHierWnd::OnFilterResultMsg(WPARAM wParam, LPARAM lParam) {
  const auto* notify = reinterpret_cast<const SHierNotify*>(lParam);
  if (wParam == CRKThesHierWndFilterResultWnd::eResultCheck && notify) {
    if (notify->nCheck >= 0) ApplyCheck(notify->strElemID, notify->nCheck);
    // Runs after a refused check too, which sets the box back to the mark the files have.
    if (m_pResult) m_pResult->UpdateChecks();
  } else if (wParam == CRKThesHierWndFilterResultWnd::eResultGoto && notify) {
    m_strElemToShow = notify->strElemID;
    // The message comes from the result window, which showing the element destroys. The timer lets
    // that window's handler return first.
    SetTimer(m_hWnd, eTimerShowElement, 0, nullptr);
  } else if (wParam == CRKThesHierWndFilterResultWnd::eResultClose) {
    SetTimer(m_hWnd, eTimerCloseResult, 0, nullptr);
  }
  return 0;
}

void CRKThesHierWnd::Search() {
  CString text;
  GetFilterEdit().GetWindowText(text);
  VXThesaurus* thesaurus = Thesaurus();
  if (text.IsEmpty() || !thesaurus) return;
  if (!m_pResult) {
    m_pResult = std::make_unique<CRKThesHierWndFilterResultWnd>(this);
    // If the window cannot be made the pointer is dropped, and a search with several matches then
    // shows nothing.
    if (!m_pResult->Create(CRect(), this, kIDResult)) m_pResult.reset();
    if (m_pResult) m_pResult->ShowWindow(SW_HIDE);
  }
  CWaitCursor wait;
  std::vector<VXThesaurus::SElement> found;
  {
    std::vector<VXThesaurus::SElement*> matches;
    // The matches point into the thesaurus, so they are copied while the lock is held. The block
    // ends the lock before any window is touched.
    CSingleLock lock(&thesaurus->CSKeywords(), TRUE);
    if (thesaurus->FindElems(VXThesaurus::VIRTUAL_KEYWORDS, VXLangString(Language(), text),
                             VXThesaurus::eMatchContains, matches, true))
      for (const VXThesaurus::SElement* match : matches)
        if (match) found.push_back(*match);
  }
  // No match at all leaves the display as it is.
  if (found.size() == 1) {
    // One match opens at once; the typing goes on in the bar.
    ShowFilterResult(false);
    SelectElem(found.front().ID, 0);
    // ShowFilterResult has moved the focus to the picker, so it is given back to the bar here.
    m_filterBar.SetFocus();
  } else if (found.size() > 1 && m_pResult) {
    m_pResult->SetResult(found, text);
    ShowFilterResult(true);
  }
}

void CRKThesHierWnd::OnFilterCleared() {
  if (m_pResult) ShowFilterResult(false);
  if (!m_panels.empty())
    m_panels.front()->GetList().SetFocus();
  else
    SetFocus();
}

// The client area above the filter bar and its two margins. A window too low for the bar gives an
// empty area, not a negative one.
CRect CRKThesHierWnd::PanelArea() const {
  CRect client;
  GetClientRect(&client);
  client.bottom = std::max(client.top, client.bottom - m_nFilterHeight - 2 * kMargin);
  return client;
}

void CRKThesHierWnd::ShowFilterResult(bool bShow) {
  if (bShow) {
    if (!m_pResult) return;
    const CRect area = PanelArea();
    m_pResult->MoveWindow(area.left, area.top, area.Width(), area.Height(), TRUE);
    m_pResult->ShowWindow(SW_SHOW);
    m_pResult->EnableWindow(TRUE);
    for (const auto& panel : m_panels) {
      panel->ShowWindow(SW_HIDE);
      // Hidden panels are disabled as well, so the keyboard cannot reach them behind the result
      // list.
      panel->EnableWindow(FALSE);
    }
    return;
  }
  for (const auto& panel : m_panels) {
    panel->ShowWindow(SW_SHOW);
    panel->EnableWindow(TRUE);
  }
  if (m_pResult) {
    // The member is emptied before the window goes. Hiding or destroying it can send the focus to
    // the picker, and OnSetFocus would otherwise pass it to the window being closed.
    std::unique_ptr<CRKThesHierWndFilterResultWnd> result = std::move(m_pResult);
    result->ShowWindow(SW_HIDE);
    result->EnableWindow(FALSE);
    result->DestroyWindow();
  }
  SetFocus();
}

// Places the panels side by side from their widths and fits the scroll range to them. It has to
// run after any change of the panels, their contents or the window's size.
void CRKThesHierWnd::UpdateScrollBars() {
  if (!GetSafeHwnd()) return;
  int position = 0;
  for (const auto& panel : m_panels) {
    panel->SetPosition(position);
    position += panel->GetWidth() + kPanelGap;
  }
  // The gap after the last panel does not count. Without panels the difference is negative, and
  // the total becomes 0.
  m_nTotal = std::max(0, position - kPanelGap);
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = m_nTotal;
  info.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.Width())));
  // The row may have become narrower than the old scroll position: 900 pixels in a view of 500
  // allow 400 at most, and a row that fits goes back to 0.
  m_nScroll = std::clamp(m_nScroll, 0, std::max(0, m_nTotal - client.Width()));
  info.nPos = m_nScroll;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
  MovePanels();
}

// Moves the panels to their positions less the scroll offset. The result list and the filter bar
// keep to the view and do not scroll with them.
void CRKThesHierWnd::MovePanels() {
  CRect client;
  GetClientRect(&client);
  const int height = std::max(0, static_cast<int>(client.Height()) - m_nFilterHeight - 2 * kMargin);
  for (const auto& panel : m_panels)
    panel->MoveWindow(client.left - m_nScroll + panel->GetPosition(), client.top, panel->GetWidth(), height, TRUE);
  if (m_pResult && m_pResult->GetSafeHwnd()) {
    const CRect area = PanelArea();
    m_pResult->MoveWindow(area.left, area.top, area.Width(), area.Height(), TRUE);
  }
  if (m_filterBar.GetSafeHwnd())
    m_filterBar.MoveWindow(0, client.bottom - kMargin - m_nFilterHeight, client.Width(), m_nFilterHeight, TRUE);
}

void CRKThesHierWnd::ScrollTo(int nPosition) {
  CRect client;
  GetClientRect(&client);
  // Callers may pass any position, even a negative one or the full width of the row; it is brought
  // into range here.
  const int position = std::clamp(nPosition, 0, std::max(0, m_nTotal - static_cast<int>(client.Width())));
  if (position != m_nScroll) {
    m_nScroll = position;
    ::SetScrollPos(m_hWnd, SB_HORZ, m_nScroll, TRUE);
    MovePanels();
  }
  Invalidate(FALSE);
}

void CRKThesHierWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/) {
  switch (nSBCode) {
    case SB_LINELEFT: ScrollTo(m_nScroll - 10); break;
    case SB_LINERIGHT: ScrollTo(m_nScroll + 10); break;
    case SB_PAGELEFT: ScrollTo(m_nScroll - m_nTotal / 20); break;
    // A page is a twentieth of the row: 45 pixels for a width of 900.
    case SB_PAGERIGHT: ScrollTo(m_nScroll + m_nTotal / 20); break;
    case SB_LEFT: ScrollTo(0); break;
    case SB_RIGHT: ScrollTo(m_nTotal); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(nPos)); break;
    default: break;
  }
}

void CRKThesHierWnd::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/) { UpdateScrollBars(); }

// OnPaint fills the whole client area itself; erasing before that would just make the window
// flicker.
BOOL CRKThesHierWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKThesHierWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = GetContainer();
  dc.FillSolidRect(&client, container ? container->GetPalette().crBackground : RGB(255, 255, 255));
  // With panels the background is enough; the text is for a thesaurus without levels to show.
  if (!m_panels.empty()) return;
  CRKResManager* resources = CRKResManager::Instance();
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, client,
                                        resources ? resources->GetString(kThesHierEmptyText) : CString(),
                                        container ? container->GetPalette().crTextDimmed : RGB(128, 128, 128),
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
