// The thesaurus manager window's property pane (see ThesMgrWnd.h): the
// property set, the validator of the element rows, the pane's grid, the
// grid filled for the focused node and a changed value applied to the copy.
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "ui/XTPDockingPane.h"

namespace {

// The second flag word of the templates as the grid reads it.
constexpr DWORD kThesPropsReadOnly = VXPropertyXTPGrid::kOptionReadOnly;
constexpr DWORD kThesPropsMultiline = VXPropertyXTPGrid::kOptionMultiline;
constexpr DWORD kThesPropsYesNo = 0x10;
constexpr DWORD kThesPropsAutoComplete = VXPropertyXTPGrid::kOptionAutoCompleteWords;
// The list styles the grid is made with: owner-drawn rows of variable
// height, no integral height.
constexpr DWORD kThesPropsListStyle = 0x0020 | 0x0100;

// One row of the property set. The container decides for which kind of node the row is shown, and
// a line count of -1 leaves the height of the row as the schema has it.
struct ThesPropsTemplate {
  int id;
  const char16_t* key;
  int container;
  VXPropertySchema::EType type;
  DWORD options;
  LONG lines;
};

using ThesPropsSet = CThesMgrWnd::CProps;
// CProps builds its properties from this table, and the apply methods choose by the same IDs. A
// new editable row therefore also needs a value in ShowProperties and a case in the matching apply
// method, or its edits are refused.
constexpr ThesPropsTemplate kThesPropsTemplates[] = {
    {ThesPropsSet::eEntryID, u"thesmgr.properties.entry.id", ThesPropsSet::eContainerEntry, VXPropertySchema::TypeString,
     kThesPropsReadOnly, 1},
    {ThesPropsSet::eEntryName, u"thesmgr.properties.entry.name", ThesPropsSet::eContainerEntry, VXPropertySchema::TypeString, 0, 1},
    {ThesPropsSet::eEntryLang, u"thesmgr.properties.entry.lang", ThesPropsSet::eContainerEntry, VXPropertySchema::TypeString,
     kThesPropsReadOnly, 1},
    {ThesPropsSet::eEntrySort, u"thesmgr.properties.entry.sortorder", ThesPropsSet::eContainerEntry,
     VXPropertySchema::TypeStringChoice, 0, -1},
    {ThesPropsSet::eElemID, u"thesmgr.properties.elem.id", ThesPropsSet::eContainerElem, VXPropertySchema::TypeString,
     kThesPropsReadOnly, 1},
    {ThesPropsSet::eElemValue, u"thesmgr.properties.elem.value", ThesPropsSet::eContainerElem, VXPropertySchema::TypeString,
     kThesPropsMultiline | kThesPropsAutoComplete, 2},
    {ThesPropsSet::eElemLang, u"thesmgr.properties.elem.lang", ThesPropsSet::eContainerElem, VXPropertySchema::TypeString,
     kThesPropsReadOnly, 1},
    {ThesPropsSet::eElemDesc, u"thesmgr.properties.elem.desc", ThesPropsSet::eContainerElem, VXPropertySchema::TypeString,
     kThesPropsMultiline | kThesPropsAutoComplete, 3},
    {ThesPropsSet::eElemSort, u"thesmgr.properties.elem.sortorder", ThesPropsSet::eContainerElem,
     VXPropertySchema::TypeStringChoice, 0, -1},
    {ThesPropsSet::eElemExclude, u"thesmgr.properties.elem.exclude", ThesPropsSet::eContainerElem, VXPropertySchema::TypeBool,
     kThesPropsYesNo, -1},
    {ThesPropsSet::eElemGroup, u"thesmgr.properties.elem.group", ThesPropsSet::eContainerElem, VXPropertySchema::TypeBool,
     kThesPropsYesNo, -1},
    {ThesPropsSet::eElemAssignMode, u"thesmgr.properties.elem.assignmode", ThesPropsSet::eContainerElem, VXPropertySchema::TypeBool,
     kThesPropsYesNo, -1},
    {ThesPropsSet::eSynValue, u"thesmgr.properties.syn.value", ThesPropsSet::eContainerSyn, VXPropertySchema::TypeString,
     kThesPropsMultiline | kThesPropsAutoComplete, 2},
    {ThesPropsSet::eSynLang, u"thesmgr.properties.syn.lang", ThesPropsSet::eContainerSyn, VXPropertySchema::TypeString,
     kThesPropsReadOnly, 1},
};

void ThesPropsLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, u"ThesMgrWnd");
}

void ThesPropsSetRow(ThesPropsSet& props, int id, bool bReadOnly, bool bHidden) {
  VXProperty* property = props.VXPGetProperty(id);
  // A missing property or template is passed over, so callers need not check whether the row could
  // be made.
  if (!property || !property->Template()) return;
  property->Template()->SetReadOnly(bReadOnly);
  property->Template()->SetHidden(bHidden);
}

// The sort type of exactly one chosen choice.
bool ThesPropsChosenSort(const VXProperty& property, VXThesaurus::ESortType& type) {
  const VXProperty::CChoiceArray& chosen = property.GetStringChoices();
  // No choice or several choices name no single sort order, so the type is left as it was and the
  // caller refuses the change.
  if (chosen.size() != 1) return false;
  type = static_cast<VXThesaurus::ESortType>(chosen.front().Data);
  return true;
}

// Two kinds of node stand for an element, and both show the same container and are edited in the
// same way.
bool ThesPropsIsElement(int nKind) {
  return nKind == CThesMgrWndTree::eKindElem || nKind == CThesMgrWndTree::eKindElemAlt;
}

// As with elements, both synonym kinds share one container and one way of editing.
bool ThesPropsIsSynonym(int nKind) {
  return nKind == CThesMgrWndTree::eKindSyn || nKind == CThesMgrWndTree::eKindSynAlt;
}

// A flag edit: the bit set or cleared as the yes/no row says.
VXThesaurus::EResult ThesPropsSetFlag(VXThesaurus& working, const CString& elemID, UINT bit, bool on) {
  // The second argument holds the bits to set, the third the bits to clear. Yes passes (bit, 0)
  // and No passes (0, bit), so only the edited flag is named in either call.
  return working.SetElemFlags(elemID, on ? bit : 0, on ? 0 : bit, 0);
}

}  // namespace

// ---- the property set

CThesMgrWnd::CProps::CProps() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const ThesPropsTemplate& row : kThesPropsTemplates) {
    // The resource manager supplies the template for the key. Without it the key itself serves as
    // the caption, so the set still has all its rows and ShowProperties can fill them.
    if (resources)
      resources->AddObjectPropertiesTemplate(this, row.type, row.id, row.key, 0, row.options, row.container);
    else
      AddTemplate(row.type, row.id, row.container, row.key, 0, row.options, row.key, u"");
    VXProperty* property = VXPGetProperty(row.id);
    if (!property || !property->Template()) continue;
    VXPropertySchema& schema = *property->Template();
    if (row.options & kThesPropsReadOnly) schema.SetReadOnly(true);
    // Text rows get their height here, for example 3 lines for the description. Choice and yes/no
    // rows carry -1 and are left alone.
    if (row.lines > 0) schema.Properties().Lines = row.lines;
    // Yes/no rows start as No instead of null. The assign mode is left without a value until
    // ShowProperties sets one from an element.
    if (row.type == VXPropertySchema::TypeBool && row.id != eElemAssignMode) property->SetBool(false);
    // The template's default choice, else its first, is the value and the default.
    if (row.type == VXPropertySchema::TypeStringChoice && property->IsNull() && !schema.Properties().Choices.empty()) {
      const DWORD first = schema.Properties().Choices.front().Data;
      property->SetStringChoiceFromData(first);
    }
  }
}

// ---- the validator

bool PGTPGridValidatorTHM::GroupIsSet() const {
  // Reads the Group row as the grid shows it, not the thesaurus, so Exclude follows an edit at
  // once. Without a grid, a Group row or a value the answer is no.
  const VXPropertyXTPGridItem* group = GetGrid() ? GetGrid()->FindItemByID(CThesMgrWnd::CProps::eElemGroup) : nullptr;
  const VXProperty* property = group ? group->GetProperty() : nullptr;
  return property && !property->IsNull() && property->GetBool();
}

bool PGTPGridValidatorTHM::IsReadOnly(VXPropertyXTPGridItem* pItem) {
  // Exclude is locked while Group says yes; every other row keeps the base class's answer.
  if (pItem && pItem->GetID() == CThesMgrWnd::CProps::eElemExclude) return GroupIsSet();
  return VXPropertyXTPGridValidator::IsReadOnly(pItem);
}

bool PGTPGridValidatorTHM::CanEdit(VXPropertyXTPGridItem* pItem) {
  // Must give the opposite of IsReadOnly for this row, or the grid would show it locked and still
  // open it for editing.
  if (pItem && pItem->GetID() == CThesMgrWnd::CProps::eElemExclude) return !GroupIsSet();
  return !IsReadOnly(pItem);
}

// ---- the pane

void CThesMgrWnd::CreatePropertyPane() {
  // A second call finds the pane and does nothing. The grid is not made here but in
  // ShowPropertyPane, when the docking manager first announces the pane's window.
  if (!m_pPanes || !m_pPanes->GetSite() || m_pPanes->FindPane(static_cast<int>(kPropertyPaneID))) return;
  if (CXTPDockingPane* pane =
          m_pPanes->CreatePane(kPropertyPaneID, CRect(0, 0, kGridWidth, kGridHeight / 2), xtpPaneDockBottom))
    pane->SetOptions(xtpPaneNoCloseable | xtpPaneNoFloatable);
}

LRESULT CThesMgrWnd::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW:
      return ShowPropertyPane(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_ACTION: {
      // The pane is neither floated nor closed: the manager has nowhere else to show the properties.
      auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      // Only closing is cancelled; the other actions of the pane go on as usual.
      if (action && action->action == xtpPaneActionClosed) action->bCancel = TRUE;
      return 0;
    }
    case XTP_DPN_CLOSEPANE:
      return XTP_ACTION_NOCLOSE;
    default:
      return 0;
  }
}

LRESULT CThesMgrWnd::ShowPropertyPane(CXTPDockingPane* pPane) {
  // The notification comes for any pane of the manager; 0 leaves the others unhandled.
  if (!pPane || pPane->GetID() != static_cast<int>(kPropertyPaneID)) return 0;
  // The pane can be shown again with the grid still attached; creating and attaching are then
  // skipped.
  if (pPane->GetChild() && pPane->GetChild()->GetSafeHwnd()) return 1;
  if (!m_pGrid) {
    auto grid = std::make_unique<VXPropertyXTPGrid>();
    // The member is filled only after Create succeeds. On failure the local pointer frees the grid
    // and the member stays null, so the next showing tries again.
    if (!grid->Create(CRect(0, 0, kGridWidth, kGridHeight), this, kPropertyPaneID, kThesPropsListStyle)) {
      ThesPropsLog(u"The property grid could not be made.", __LINE__);
      return 0;
    }
    // The pane takes the grid in as its child; its notifications still come here.
    grid->SetOwner(this);
    // The validator keeps the raw grid pointer. That still holds after the move below, which hands
    // over ownership but leaves the object where it is.
    grid->AddValidator(new PGTPGridValidatorTHM(grid.get(), m_props.VXPGetPropertyContainer(CProps::eContainerElem),
                                                &m_props));
    m_pGrid = std::move(grid);
  }
  pPane->Attach(m_pGrid.get());
  if (CRKResManager* resources = CRKResManager::Instance())
    pPane->SetTitle(resources->GetString(u"VXR_MDTHESMGRWND_PROPGRIDCAPTION"));
  const SPropertyLayout layout = LoadPropertyLayout();
  // Values of zero or less mean that nothing usable was stored, and the grid keeps its own
  // measures.
  if (layout.nHelpHeight > 0) m_pGrid->SetHelpHeight(layout.nHelpHeight);
  if (layout.dDivider > 0) m_pGrid->SetViewDivider(layout.dDivider);
  return 1;
}

LRESULT CThesMgrWnd::OnGridNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam != XTP_PGN_ITEMVALUE_CHANGED || !lParam) return 0;
  // Rows of a class other than the property item give null here and are ignored.
  auto* item = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
  if (item) OnPropertyChanged(item);
  return 0;
}

// ---- the grid filled for a node

void CThesMgrWnd::ShowProperties(HTREEITEM hItem) {
  // The old rows go first, because the properties behind them are about to get the values of
  // another node.
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->ResetContent();
  ClearCurrentNode();
  const bool keywords = m_strEntryID == VXThesaurus::VIRTUAL_KEYWORDS;
  // Exclude and Group have a meaning only for the keywords entry; for other entries the rows are
  // both hidden and read-only. This is set before the grid is loaded, so the new rows pick it up.
  ThesPropsSetRow(m_props, CProps::eElemExclude, !keywords, !keywords);
  ThesPropsSetRow(m_props, CProps::eElemGroup, !keywords, !keywords);
  if (VXProperty* assign = m_props.VXPGetProperty(CProps::eElemAssignMode); assign && assign->Template())
    assign->Template()->SetHidden(!keywords);
  const CThesMgrWndTree::SNode* node = hItem ? m_tree->NodeOf(hItem) : nullptr;
  // With no node the grid stays empty and no node is current, so there is nothing an edit could be
  // applied to.
  if (!node) return;
  // The node's data is copied into members, so OnPropertyChanged works from them without asking
  // the tree again.
  m_nCurrentKind = node->nKind;
  m_strCurrentID = node->strID;
  m_currentText = node->text;
  m_nCurrentSortType = node->nSortType;
  m_hCurrentItem = hItem;
  // Stays -1 for a kind that none of the branches knows, and the grid is then left empty.
  int container = -1;
  const CString& language = m_currentText.LangID();
  if (m_nCurrentKind == CThesMgrWndTree::eKindEntry) {
    VXThesaurus::STEntry* entry = nullptr;
    if (!m_working.GetEntry(m_strEntryID, entry)) return;
    m_props.VXPGetProperty(CProps::eEntryID)->SetString(entry->ID);
    // The name is looked up in the window's language with a fallback allowed, so an entry without
    // a name in that language still shows one.
    m_props.VXPGetProperty(CProps::eEntryName)->SetString(VXLangString::FindByLang(entry->Names, m_strLangID, true, u""));
    m_props.VXPGetProperty(CProps::eEntryLang)->SetString(m_strLangID);
    m_props.VXPGetProperty(CProps::eEntrySort)->SetStringChoiceFromData(static_cast<DWORD>(entry->SortType));
    container = CProps::eContainerEntry;
  } else if (ThesPropsIsElement(m_nCurrentKind)) {
    VXThesaurus::SElement* element = nullptr;
    if (!m_working.GetElem(m_strCurrentID, element)) return;
    m_props.VXPGetProperty(CProps::eElemID)->SetString(element->ID);
    m_props.VXPGetProperty(CProps::eElemLang)->SetString(language);
    m_props.VXPGetProperty(CProps::eElemSort)->SetStringChoiceFromData(static_cast<DWORD>(element->SortType));
    m_props.VXPGetProperty(CProps::eElemExclude)->SetBool(element->Excluded());
    m_props.VXPGetProperty(CProps::eElemGroup)->SetBool(element->Group());
    m_props.VXPGetProperty(CProps::eElemAssignMode)
        ->SetBool((element->Flags & VXThesaurus::SElement::eFlagSubElements) != 0);
    size_t index = 0;
    // Value and description belong to the same name record, the one in the node's language.
    // Without such a record both rows are empty.
    const bool named = VXThesaurus::FindByLang(element->Names, language, index);
    m_props.VXPGetProperty(CProps::eElemValue)->SetString(named ? element->Names[index].Value() : CString());
    m_props.VXPGetProperty(CProps::eElemDesc)->SetString(named ? element->Names[index].Desc : CString());
    container = CProps::eContainerElem;
  } else if (ThesPropsIsSynonym(m_nCurrentKind)) {
    VXThesaurus::SElement* element = nullptr;
    // For a synonym the node's ID is that of its element. The element is fetched only to see that
    // it still exists; the shown text comes from the node.
    if (!m_working.GetElem(m_strCurrentID, element)) return;
    m_props.VXPGetProperty(CProps::eSynValue)->SetString(m_currentText.Value());
    m_props.VXPGetProperty(CProps::eSynLang)->SetString(language);
    container = CProps::eContainerSyn;
  }
  if (container >= 0 && m_pGrid && m_pGrid->GetSafeHwnd())
    m_pGrid->LoadContainers({m_props.VXPGetPropertyContainer(container)}, true);
}

// ---- a changed value applied

// The snapshot comes first and goes again unless the copy took the value:
// a refused or meaningless change leaves no undo step behind.
void CThesMgrWnd::OnPropertyChanged(VXPropertyXTPGridItem* pItem) {
  // Edits need a current node, and category headings carry no value of their own.
  if (m_strCurrentID.IsEmpty() || m_nCurrentKind < 0 || pItem->IsCategory() || !pItem->GetProperty()) return;
  CWaitCursor wait;
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  bool applied = false;
  try {
    const VXProperty& value = *pItem->GetProperty();
    const int property = pItem->GetID();
    // Set by ApplyElemProperty when the edit changes how the tree looks beyond the text of the one
    // node.
    bool refresh = false;
    if (m_nCurrentKind == CThesMgrWndTree::eKindEntry) {
      applied = ApplyEntryProperty(property, value);
    } else if (ThesPropsIsElement(m_nCurrentKind)) {
      applied = ApplyElemProperty(property, value, refresh);
    } else if (ThesPropsIsSynonym(m_nCurrentKind) && property == CProps::eSynValue) {
      const CString text = value.GetString();
      // The synonym is found by its old text in m_currentText, so that member may change only
      // after the rename has succeeded.
      applied = m_working.RenameSynonym(m_strCurrentID, m_currentText, text, 0) == VXThesaurus::Ok;
      if (applied) ShowCurrentText(text);
    }
    if (applied) {
      m_bModified = true;
      // Posted, because the grid is still inside its notification and the edited row is in use;
      // the refresh runs after the grid has finished.
      if (refresh) PostMessage(kMsgRefresh);
    }
  } catch (...) {
    ThesPropsLog(u"CThesMgrWnd::OnPropertyChanged failed.", __LINE__);
    // An exception may come after the value was taken, so the result is reset and the snapshot is
    // dropped below.
    applied = false;
  }
  if (!applied) DropSnapshot(snapshot);
}

bool CThesMgrWnd::ApplyEntryProperty(int nProperty, const VXProperty& value) {
  if (nProperty == CProps::eEntryName) {
    const CString text = value.GetString();
    // The name is changed in the language of the current node's text; names in other languages are
    // not passed on.
    if (m_working.RenameEntry(m_strEntryID, VXLangString(m_currentText.LangID(), text), 0) != VXThesaurus::Ok)
      return false;
    ShowCurrentText(text);
    // The entry list shows the name too, so it is refilled with the same entry selected.
    FillEntryList(m_strEntryID);
    return true;
  }
  VXThesaurus::ESortType type = VXThesaurus::eSortAlphabetical;
  // The ID and language rows also end here: anything but the sort order is refused and leaves no
  // undo step.
  if (nProperty != CProps::eEntrySort || !ThesPropsChosenSort(value, type)) return false;
  if (m_working.SetEntrySortType(m_strEntryID, type, 0) != VXThesaurus::Ok) return false;
  // Posted directly, since this method has no refresh flag to hand back to OnPropertyChanged.
  PostMessage(kMsgRefresh);
  return true;
}

bool CThesMgrWnd::ApplyElemProperty(int nProperty, const VXProperty& value, bool& bRefresh) {
  VXThesaurus::SElement* element = nullptr;
  if (!m_working.GetElem(m_strCurrentID, element)) return false;
  const CString& language = m_currentText.LangID();
  switch (nProperty) {
    case CProps::eElemValue: {
      // Only the name the node stands for is renamed; an element without a
      // name in that language gets none from here.
      size_t index = 0;
      // Only the record at this index is changed, so the element's names in other languages stay
      // as they are.
      if (!VXThesaurus::FindByLang(element->Names, language, index)) return false;
      // A name the thesaurus could not tell from a path is refused.
      const CString text = value.GetString();
      // An unchanged name counts as refused as well: false makes OnPropertyChanged drop the
      // snapshot, so no undo step appears for an edit without effect.
      if (!m_working.IsValidName(text.GetString()) || element->Names[index].Value() == text) return false;
      // The pointer leads into the working copy, so this writes the name there directly, without a
      // call that could report an error. The checks above therefore have to come first.
      element->Names[index].Value() = text;
      ShowCurrentText(text);
      return true;
    }
    case CProps::eElemDesc: {
      size_t index = 0;
      if (!VXThesaurus::FindByLang(element->Names, language, index)) return false;
      // The node's text does not contain the description, so the tree needs neither a new text nor
      // a refresh.
      return m_working.UpdateElemDescription(m_strCurrentID, VXLangString(language, value.GetString()), 0) ==
             VXThesaurus::Ok;
    }
    case CProps::eElemSort: {
      VXThesaurus::ESortType type = VXThesaurus::eSortAlphabetical;
      if (!ThesPropsChosenSort(value, type) ||
          m_working.SetElemSortType(m_strCurrentID, type, 0) != VXThesaurus::Ok)
        return false;
      // A new sort order moves the children in the tree, which changing one node's text cannot
      // show.
      bRefresh = true;
      return true;
    }
    case CProps::eElemExclude:
      return ThesPropsSetFlag(m_working, m_strCurrentID, VXThesaurus::SElement::eFlagExcluded, value.GetBool()) ==
             VXThesaurus::Ok;
    case CProps::eElemGroup:
    case CProps::eElemAssignMode: {
      // Both rows set one flag in the same way and then ask for a refresh; only the bit differs.
      const UINT bit = nProperty == CProps::eElemGroup ? VXThesaurus::SElement::eFlagGroup
                                                      : VXThesaurus::SElement::eFlagSubElements;
      if (ThesPropsSetFlag(m_working, m_strCurrentID, bit, value.GetBool()) != VXThesaurus::Ok) return false;
      bRefresh = true;
      return true;
    }
    default:
      // Reached by the rows without a case, such as ID and language; the refusal drops their
      // snapshot.
      return false;
  }
}

void CThesMgrWnd::ShowCurrentText(const CString& strText) {
  // The member has to follow every accepted edit, since the next rename of a synonym looks for
  // this text. The language is kept.
  m_currentText = VXLangString(m_currentText.LangID(), strText);
  // NodeOf is asked first, because the remembered item may no longer have a node in the tree.
  if (m_hCurrentItem && m_tree->NodeOf(m_hCurrentItem)) m_tree->SetNodeText(m_hCurrentItem, strText);
}
