// The variable browser (see DlgVarSel.h).
#include "src/app/dialogs/DlgVarSel.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/Mouse.h"
#include "ui/ToolTips.h"
#include "ui/TreeCtrl.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Lets the user pick a variable from a tree, a list of recent names or the tag selector, each of
// which writes "{name}" into one selection field that OnOK reads back. The constructor settles the
// sample file and the variable context first, since the tree is filled from that context's parser
// and from the engine's attribute sets. The tab control must exist before the tree and the recent
// list, which are its children and whose notifications it passes on to the dialog. OnOK also puts
// the chosen name at the head of the stored recent list.
CDlgVarSel* g_varSelRunning = nullptr;

// Tree items that stand for no variable (the two roots).
constexpr DWORD_PTR kVarSelNoVariable = static_cast<DWORD_PTR>(-1);

// Null when there is no application object or it is of another class, so callers test the result
// before using it.
COrvidaApp* VarSelApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString VarSelBraced(const CString& name) {
  CString text;
  text.Format(u"{%s}", name.GetString());
  return text;
}

// The selection's name: every brace removed.
CString VarSelName(CString selection) {
  // Braces go wherever they stand, not only at the ends: "{A} x {B}" becomes the single name "A x
  // B".
  selection.Remove(u'{');
  selection.Remove(u'}');
  return selection;
}

// At most limit code units, never half of a surrogate pair.
CString VarSelCut(const CString& text, int limit) {
  if (limit <= 0) return CString();
  if (text.GetLength() <= limit) return text;
  int length = limit;
  const char16_t last = text[length - 1];
  // With a limit of 5 and the first half of a pair as the fifth unit, only 4 units are kept,
  // because the second half would fall outside the cut.
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  return text.Left(length);
}

// The translated text of a control key of the record; the key without one.
CString VarSelControlText(const VXRMDialogData& data, const char16_t* key) {
  VXRMDialogData::SControlItem item;
  return data.GetControlData(key, item) ? item.strText : CString(key);
}

}  // namespace

// ---- the tab control

LRESULT CDlgVarSel::CTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY || message == WM_COMMAND) {
    // Its pages' notifications are the dialog's; its own stay here.
    const int from = message == WM_NOTIFY ? static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->idFrom)
                                          : static_cast<int>(LOWORD(wParam));
    // The tree and the recent list are children of the tab control, so their notifications arrive
    // here first. Without passing them on, the dialog's message map entries for kIDTree and
    // kIDRecent would not be reached. The dialog's answer goes back to the sender as the result.
    CWnd* dialog = GetParent();
    if (dialog && (from == kIDTree || from == kIDRecent)) return dialog->SendMessage(message, wParam, lParam);
  }
  return CXTPTabControl::WindowProc(message, wParam, lParam);
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgVarSel, CRKDialogBase)
ON_WM_DESTROY()
ON_NOTIFY(TVN_SELCHANGED, kIDTree, OnTreeSelChanged)
ON_NOTIFY(NM_DBLCLK, kIDTree, OnTreeDblClk)
ON_NOTIFY(TVN_GETINFOTIP, kIDTree, OnTreeInfoTip)
ON_LBN_SELCHANGE(kIDRecent, OnRecentSelChange)
ON_LBN_DBLCLK(kIDRecent, OnRecentDblClk)
ON_BN_CLICKED(kIDTagSel, OnTagSel)
ON_BN_CLICKED(kIDClearRecent, OnClearRecent)
ON_BN_CLICKED(kIDCopy, OnCopy)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
ON_UPDATE_COMMAND_UI(kIDClearRecent, OnUpdateClearRecent)
ON_UPDATE_COMMAND_UI(kIDCopy, OnUpdateCopy)
END_MESSAGE_MAP()

CDlgVarSel::CDlgVarSel(UINT nFileId, CWnd* pParent, DWORD nMask, const CString& strPlacementKey)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_VARBROWSER", pParent) {
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
  m_strPlacementKey = strPlacementKey;
  m_bStorePlacement = true;
  CRKEngine5* engine = Engine();
  const VXFileWnd* files = nullptr;
  if (COrvidaApp* app = VarSelApp())
    if (CMainFrame* frame = app->GetMainFrame()) files = frame->GetActiveFileWnd();
  m_nSampleFile = ChooseSampleFile(nFileId, files, engine);
  m_pVarContext = std::make_unique<CRKVarContext>(engine, nMask);
  if (m_nSampleFile != 0) m_pVarContext->SetFile(m_nSampleFile, true);
}

CDlgVarSel::~CDlgVarSel() {
  if (g_varSelRunning == this) g_varSelRunning = nullptr;
}

CDlgVarSel* CDlgVarSel::RunningForTesting() { return g_varSelRunning; }

CRKEngine5* CDlgVarSel::Engine() const {
  COrvidaApp* app = VarSelApp();
  return app ? app->GetEngine() : nullptr;
}

// Goes from the most specific hint to the least: the given file, the focused one, the first
// selected one, the first nonzero one shown, and last the lowest id the open engine lists. An id
// of 0 means no file, so a 0 from the file window moves on to the next step. With no file window
// and engine files 12, 7 and 9, the result is 7; with nothing to choose from it is 0.
UINT CDlgVarSel::ChooseSampleFile(UINT nGiven, const VXFileWnd* pFileWnd, CRKEngine5* pEngine) {
  if (nGiven != 0) return nGiven;
  if (pFileWnd) {
    if (const UINT focused = pFileWnd->GetFocusedFileId()) return focused;
    std::vector<UINT> ids;
    pFileWnd->GetSelectedFileIds(ids);
    if (!ids.empty() && ids.front() != 0) return ids.front();
    CBitVector shown;
    pFileWnd->GetShownFileIds(shown, true);
    std::vector<unsigned int> lowestFirst;
    shown.Convert(lowestFirst);
    for (const unsigned int id : lowestFirst)
      if (id != 0) return id;
  }
  std::vector<UINT> all;
  if (pEngine && pEngine->IsOpen()) pEngine->GetFiles(all);
  return all.empty() ? 0 : *std::min_element(all.begin(), all.end());
}

BOOL CDlgVarSel::OnInitDialog() {
  CWaitCursor wait;
  CRKDialogBase::OnInitDialog();
  CreateTab();
  CreateTree();
  FillTree();
  CreateRecentList();
  // The positions matter: OnUpdateCopy enables its button on tab 0 and OnUpdateClearRecent on tab
  // 1, so a reordering here must be carried over there.
  m_wndTab.InsertItem(0, VarSelControlText(GetResData(), u"#l_tab_vars"), m_wndTree.GetSafeHwnd());
  m_wndTab.InsertItem(1, VarSelControlText(GetResData(), u"#l_tab_lru"), m_wndRecent.GetSafeHwnd());
  m_wndTab.SetCurSel(0);
  SetAnchors();
  // Comes after SetAnchors, so that restoring a stored size already moves and stretches the
  // anchored controls.
  LoadWindowPlacement();
  UpdateDialogControls(this, FALSE);
  g_varSelRunning = this;
  return TRUE;
}

void CDlgVarSel::OnDestroy() {
  // The comparison with this keeps a closing dialog from clearing the entry of another one that
  // has registered since.
  if (g_varSelRunning == this) g_varSelRunning = nullptr;
  CRKDialogBase::OnDestroy();
}

void CDlgVarSel::CreateTab() {
  const CRect place = TakeControlPlace(kIDTabPlace, CRect(7, 7, 300, 250));
  m_wndTab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, place, this, kIDTab);
  m_wndTab.SetAppearance(3);
  m_wndTab.SetLayoutStyle(xtpTabLayoutAutoSize);
}

void CDlgVarSel::CreateTree() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP | TVS_INFOTIP | TVS_SHOWSELALWAYS |
                      TVS_DISABLEDRAGDROP | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS;
  // The 10 by 10 size is only a placeholder; the tab control lays the window out once it is
  // inserted as a page.
  if (!m_wndTree.Create(style, CRect(0, 0, 10, 10), &m_wndTab, kIDTree)) return;
  // Several items can be selected for OnCopy, while the selection field still takes one variable
  // at a time.
  m_wndTree.EnableMultiSelect(TRUE);
  COrvidaApp* app = VarSelApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const HWND tips = reinterpret_cast<HWND>(m_wndTree.SendMessage(TVM_GETTOOLTIPS, 0, 0));
  // The tree is usable at this point; without settings or a tooltip window only the tip colours
  // are left as they were.
  if (!settings || !tips) return;
  const VXProperty* back = settings->VXPGetProperty(CAppSettings::ePrefToolTipBackground);
  const VXProperty* text = settings->VXPGetProperty(CAppSettings::ePrefToolTipText);
  if (text) ::SendMessageW(tips, TTM_SETTIPTEXTCOLOR, static_cast<WPARAM>(text->GetColor()), 0);
  if (back) ::SendMessageW(tips, TTM_SETTIPBKCOLOR, static_cast<WPARAM>(back->GetColor()), 0);
}

HTREEITEM CDlgVarSel::AddVariable(const CString& strName, const CString& strDescription, HTREEITEM hParent,
                                  COLORREF colour) {
  const HTREEITEM item = m_wndTree.InsertItem(strName, hParent, TVI_LAST);
  if (!item) return nullptr;
  // The item's data is the index its variable takes in m_variables, so the size must be read
  // before the push_back; the other way round each item would show its successor's tip. Sorting
  // moves items but not their data, so the indexes hold as long as nothing is erased from or
  // reordered in the vector.
  m_wndTree.SetItemData(item, static_cast<DWORD_PTR>(m_variables.size()));
  m_variables.push_back({strName, strDescription});
  m_wndTree.SetItemColor(item, colour);
  return item;
}

void CDlgVarSel::FillTree() {
  if (!m_wndTree.GetSafeHwnd()) return;
  CString categories, attributes;
  GetResData().GetTextData(u"root_cat", categories);
  GetResData().GetTextData(u"root_attr", attributes);
  const HTREEITEM hCategories = m_wndTree.InsertItem(categories, TVI_ROOT, TVI_SORT);
  const HTREEITEM hAttributes = m_wndTree.InsertItem(attributes, TVI_ROOT, TVI_SORT);
  m_wndTree.SetItemData(hCategories, kVarSelNoVariable);
  m_wndTree.SetItemData(hAttributes, kVarSelNoVariable);
  FillContextVariables(hCategories);
  const size_t contexts = m_pVarContext->m_parser ? m_pVarContext->m_parser->Contexts().size() : 0;
  // The contexts use the colours from 0 upwards and the attributes skip one: with three contexts
  // these are numbers 0, 1 and 2, then 4, each modulo the size of the array.
  FillAttributeVariables(hAttributes, kContextColours[(contexts + 1) % std::size(kContextColours)]);
  // Sorting covers one level per call, hence three calls. The first also sorts the two roots in
  // among the variables that stand at the top level.
  m_wndTree.SortChildren(TVI_ROOT);
  m_wndTree.SortChildren(hCategories);
  m_wndTree.SortChildren(hAttributes);
}

// Each context's variables in one colour of the cycle; the category
// variables under their root, the others at the top.
void CDlgVarSel::FillContextVariables(HTREEITEM hCategories) {
  if (!m_pVarContext->m_parser) return;
  size_t index = 0;
  for (const CRKVarParserContext* context : m_pVarContext->m_parser->Contexts()) {
    // The index moves on for a null context too, so a context's colour depends only on its place
    // in the parser's list and agrees with the count FillTree uses.
    const COLORREF colour = kContextColours[index++ % std::size(kContextColours)];
    if (!context) continue;
    for (const VXPropertyContainer* group : context->VXPGetPropertyContainers())
      for (const VXProperty* property : group->Properties()) {
        const VXPropertySchema* schema = property ? property->Template().get() : nullptr;
        if (!schema) continue;
        const VXPropertySchema::SProperties& info = schema->Properties();
        // Both ends of the range count as categories; any other schema ID lands at the top level
        // instead of under the root.
        const bool category = info.ID >= kFirstCategorySchema && info.ID <= kLastCategorySchema;
        AddVariable(info.Name, info.Description, category ? hCategories : TVI_ROOT, colour);
      }
  }
}

void CDlgVarSel::FillAttributeVariables(HTREEITEM hAttributes, COLORREF colour) {
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) return;
  // Works on a snapshot of the domains; sets of a class other than kFileSetClass are passed over.
  const VXSimpleDB::DomainSnapshot sets = engine->SimpleDB().Domains();
  for (const auto& [name, set] : sets) {
    if (set.Class != kFileSetClass) continue;
    for (const VXSimpleDB::AttributePtr& attribute : set.attributes) {
      if (!attribute) continue;
      CString variable;
      // A set "Job" with an attribute "Client" gives File.AT.Job.Client, which Choose later writes
      // as {File.AT.Job.Client}.
      variable.Format(u"File.AT.%s.%s", set.name.GetString(), attribute->name.GetString());
      AddVariable(variable, attribute->desc, hAttributes, colour);
    }
  }
}

void CDlgVarSel::CreateRecentList() {
  // There is no LBS_SORT here on purpose of order: the rows must keep the stored sequence, latest
  // first, because OnOK rebuilds the stored list from them and drops names from the end.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS;
  if (!m_wndRecent.Create(style, CRect(0, 0, 10, 10), &m_wndTab, kIDRecent)) return;
  std::vector<CString> recent;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->Get(kKeyRecent, recent);
  // A list written elsewhere, or damaged, may run longer than any this dialog stores.
  if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
  for (const CString& name : recent) m_wndRecent.AddString(name);
}

void CDlgVarSel::SetAnchors() {
  SetResize(kIDTab, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDSelectionLabel, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDSelection, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDTagSel, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  SetResize(kIDClearRecent, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  for (const int id : {kIDCopy, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
    SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
}

// Replaces the whole field, so a choice discards anything typed there before. The name must come
// without braces, as these are added here.
void CDlgVarSel::Choose(const CString& strName) { SetDlgItemTextW(kIDSelection, VarSelBraced(strName)); }

// ---- events

void CDlgVarSel::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<const NMTREEVIEWW*>(pNMHDR);
  const HTREEITEM item = change->itemNew.hItem;
  // The field stays as it was when the new item is not in the selected state, or when it has
  // children and so serves as a heading.
  if (!item || !(change->itemNew.state & TVIS_SELECTED) || m_wndTree.ItemHasChildren(item)) return;
  Choose(m_wndTree.GetItemText(item));
}

void CDlgVarSel::OnTreeDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 1;
  const HTREEITEM item = m_wndTree.GetSelectedItem();
  if (!item) {
    OnCancel();
    return;
  }
  Choose(m_wndTree.GetItemText(item));
  OnOK();
}

// The variable is evaluated only when its tip is asked for, so filling the tree does not parse
// every variable. A failed parse drops any partial value and leaves the description alone. With
// the value "Berlin" and the description "City" the tip has two lines, the value first.
CString CDlgVarSel::GetInfoTip(HTREEITEM hItem) const {
  const auto index = static_cast<size_t>(m_wndTree.GetItemData(hItem));
  // The roots carry -1, which as a size_t exceeds any index, so the range test turns them away
  // without a check of their own.
  if (!hItem || index >= m_variables.size()) return CString();
  const SVariable& variable = m_variables[index];
  CString value;
  // No sample file: no file's values, only what the variable means.
  if (m_nSampleFile != 0 && m_pVarContext->m_parser &&
      !m_pVarContext->m_parser->Parse(VarSelBraced(variable.strName), value, true, false, false))
    value.Empty();
  if (value.IsEmpty()) return variable.strDescription;
  if (variable.strDescription.IsEmpty()) return value;
  CString tip;
  tip.Format(u"%s\r\n%s", value.GetString(), variable.strDescription.GetString());
  return tip;
}

void CDlgVarSel::OnTreeInfoTip(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(pNMHDR);
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  // The buffer holds the text and its terminating zero.
  const CString text = VarSelCut(GetInfoTip(tip->hItem), tip->cchTextMax - 1);
  // The copy writes no terminating zero, so the next line adds it. With cchTextMax at 80 the text
  // has at most 79 units and the zero lands at index 79 at the latest.
  std::copy(text.GetString(), text.GetString() + text.GetLength(), tip->pszText);
  tip->pszText[text.GetLength()] = u'\0';
}

void CDlgVarSel::OnRecentSelChange() {
  const int line = m_wndRecent.GetCurSel();
  // GetCurSel gives LB_ERR, which is -1, when no row is selected.
  if (line < 0) return;
  CString name;
  m_wndRecent.GetText(line, name);
  Choose(name);
}

void CDlgVarSel::OnRecentDblClk() {
  if (m_wndRecent.GetCurSel() < 0) return;
  // The field must be set before OnOK runs, because OnOK reads the choice from there and not from
  // the list.
  OnRecentSelChange();
  OnOK();
}

void CDlgVarSel::OnTagSel() {
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CDlgMetabaseTagSelector selector(&engine->Metabase(), false, false, this);
  if (selector.DoModal() != IDOK || selector.m_selection.empty()) return;
  CString text;
  // Only the first tag of the selection is used. A key "X" gives {File.MD.X}, braces included, so
  // the field is set directly and not through Choose, which would add a second pair.
  text.Format(u"{File.MD.%s}", engine->Metabase().GetTagKey(selector.m_selection.front()).GetString());
  SetDlgItemTextW(kIDSelection, text);
}

void CDlgVarSel::OnClearRecent() {
  const int answer = CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_LRU_CLEAR", this,
                                                               CRKResManager::kButtonYes | CRKResManager::kButtonNo);
  if (answer == IDNO) return;
  // Rows and stored list are emptied together: OnOK writes the rows back, so rows left here would
  // return to the store. The clearing takes effect at once, and cancelling the dialog does not
  // undo it.
  m_wndRecent.ResetContent();
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->Set(kKeyRecent, std::vector<CString>());
}

void CDlgVarSel::OnCopy() {
  std::vector<HTREEITEM> items;
  m_wndTree.GetSelectedItems(items);
  CString text;
  for (const HTREEITEM item : items) {
    // The break goes before every item but the first, so A and B give two lines, {A} and {B}, with
    // no break at the end.
    if (!text.IsEmpty()) text += u"\r\n";
    text += VarSelBraced(m_wndTree.GetItemText(item));
  }
  if (COrvidaApp* app = VarSelApp())
    if (VXClipboardManager* clipboard = app->GetClipboardManager()) clipboard->CopyText(text);
}

void CDlgVarSel::OnUpdateOK(CCmdUI* pCmdUI) {
  CString text;
  GetDlgItemTextW(kIDSelection, text);
  pCmdUI->Enable(!text.IsEmpty());
}

void CDlgVarSel::OnUpdateClearRecent(CCmdUI* pCmdUI) { pCmdUI->Enable(m_wndTab.GetCurSel() == 1); }

void CDlgVarSel::OnUpdateCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(m_wndTab.GetCurSel() == 0); }

void CDlgVarSel::OnOK() {
  // The caller gets the field's text as it stands, braces included; the recent list gets the name
  // without them.
  GetDlgItemTextW(kIDSelection, m_strSelection);
  const CString name = VarSelName(m_strSelection);
  // Enter reaches OK whatever the button's state.
  if (name.IsEmpty() && m_strSelection.IsEmpty()) return;
  std::vector<CString> recent;
  for (int line = 0; line < m_wndRecent.GetCount(); ++line) {
    CString item;
    m_wndRecent.GetText(line, item);
    // An earlier row with the same name is left out, so a name chosen again moves to the front
    // instead of appearing twice. The comparison is exact, so names that differ in case are kept
    // apart.
    if (item != name) recent.push_back(item);
  }
  // A text of braces alone, such as "{}", has an empty name: the dialog still closes with it as
  // the selection, but the recent list stays unchanged.
  if (!name.IsEmpty()) {
    // Leaves room for the new name: if kMaxRecent were 10 and 10 other names were listed, the last
    // one goes and 9 + 1 are stored.
    if (recent.size() > kMaxRecent - 1) recent.resize(kMaxRecent - 1);
    recent.insert(recent.begin(), name);
    if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->Set(kKeyRecent, recent);
  }
  CRKDialogBase::OnOK();
}
