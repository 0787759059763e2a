// CViewPaneGroupTreeProps: the changes typed into the grid, the keyword
// level, the in-place buttons and the validator's rules (the rest is in
// ViewPaneGroupTreeProps.cpp).
#include <algorithm>
#include <memory>

#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTreeProps.h"
#include "src/app/dialogs/DlgGroupSelector.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

// One success value serves here for task results, engine results and, after a cast, the formula
// parser's codes. The comparisons below hold only while these report success with the same number.
constexpr DWORD kPropsChangeSuccess = CRKTaskGroup::kResultSuccess;
constexpr const char16_t* kPropsChangeSealHint = u"VXR_INFOPOPUP_CATEGORIES_SEALHINT";
// The category selector's tree as the other selectors show it, and the
// alias choice's option word.
constexpr DWORD kPropsChangeSelectorStyle = 0x3E000, kPropsChangeSelectorOptions = 0x10000;

// Gives null both without an application object and with an engine that is not open, so a single
// null test covers both cases for the callers.
CRKEngine5* PropsChangeEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// May be null. RecordUndo and Refused both cope with that in the same way: nothing is added, so
// nothing is taken off again.
CRKTaskManager* PropsChangeTasks() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

void PropsChangeLog(const CString& text, int line) {
  COrvidaApp::LogToProgram(true, text, line, u"ViewPaneGroupTreePropsChange");
}

// Without a resource manager no dialog appears and the caller goes on, so nothing may depend on
// the user having seen the message. The parameters are optional and stay the caller's.
void PropsChangeMessage(const char16_t* lpszId, CWnd* pParent, CRKTaskDialogParams* pParams = nullptr) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(CString(lpszId), pParent, CRKResManager::kButtonOK, pParams);
}

// Plain decimal digits with an optional sign, blanks around them allowed;
// false for any other text or a number beyond an int.
bool PropsChangeNumber(CString text, int& value) {
  // The text is taken by value, so trimming leaves the caller's string alone. " -12 " becomes
  // "-12", the sign sets negative, the digits add up to 12 and the result is -12.
  text.Trim();
  const bool negative = !text.IsEmpty() && text[0] == u'-';
  const int start = !text.IsEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  // Catches the empty text (start 0, length 0) as well as a lone sign (start 1, length 1).
  if (start >= text.GetLength()) return false;
  long long number = 0;
  for (int i = start; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    number = number * 10 + (text[i] - u'0');
    // Tested after each digit, so the sum cannot overflow the long long however many digits
    // follow. 2147483647 passes, and 2147483648 is rejected at its last digit.
    if (number > 0x7FFFFFFF) return false;
  }
  value = static_cast<int>(negative ? -number : number);
  return true;
}

// Compares just the fields that ChangeKeywordLevel can alter. Both definitions must have at least
// one level, since front() on an empty vector is undefined; the caller returns early when there is
// none. A further editable field has to be added here too, or a change to it alone would count as
// no change.
bool PropsChangeSameLevel(const VXDataGrouper::SData& a, const VXDataGrouper::SData& b) {
  const VXDataGrouper::SLevel& x = a.levels.front();
  const VXDataGrouper::SLevel& y = b.levels.front();
  return a.flags == b.flags && x.flags == y.flags && x.autogroupstart == y.autogroupstart &&
         x.autogrouplen == y.autogrouplen && x.hiersep == y.hiersep;
}

}  // namespace

// ---- the targets and the undo records

std::vector<UINT> CViewPaneGroupTreeProps::Targets() const {
  // The selected categories come first, then the focused one if it is not among them. With 4 and 7
  // selected and the focus on 9 the result is 4, 7, 9; with the focus on 7 it stays 4, 7.
  std::vector<UINT> ids;
  if (m_pTree) {
    std::vector<CDBGroupTree::NodePtr> nodes;
    m_pTree->GetSelectedNodes(nodes, false, 0);
    for (const CDBGroupTree::NodePtr& node : nodes)
      if (node) ids.push_back(node->CategoryId);
  }
  const CDBGroupTree::NodePtr focused = m_pTree ? m_pTree->GetFocusedNode() : m_node;
  // A tree without a focused node falls back to the category shown in the grid. 0 stands for no
  // category and is not added as the focus.
  const UINT focus = focused ? focused->CategoryId : (m_node ? m_node->CategoryId : 0);
  if (focus != 0 && std::find(ids.begin(), ids.end(), focus) == ids.end()) ids.push_back(focus);
  return ids;
}

// Must run before the engine is given the new values: the task receives only the id, so it can
// capture the old state only while the engine still holds it. When it returns false nothing was
// added, and the callers then leave the category unchanged.
bool CViewPaneGroupTreeProps::RecordUndo(UINT nId) {
  auto task = std::make_unique<CRKTaskGroup>(true);
  if (task->UpdateProperties(nId) != kPropsChangeSuccess) return false;
  // release() hands the task to the manager. With no manager the unique_ptr keeps it and deletes
  // it on return, and the result is still true.
  if (CRKTaskManager* tasks = PropsChangeTasks()) tasks->Add(task.release());
  return true;
}

// The counterpart of RecordUndo for a change the engine turned down. It takes off the topmost undo
// record, so it may be called only directly after a successful RecordUndo, with no other task
// added in between; otherwise it would drop somebody else's record.
void CViewPaneGroupTreeProps::Refused() {
  if (CRKTaskManager* tasks = PropsChangeTasks()) tasks->RemoveTopUndo();
  Reload(0);
}

// The category is named: in a walk over several, the user learns which
// one kept its old value.
void CViewPaneGroupTreeProps::ShowRefusal(DWORD dwResult, UINT nId) {
  CString text;
  text.Format(u"CViewPaneGroupTreeProps: the change of category %u was refused [%lu].", nId, dwResult);
  // Logged before the resource manager is asked for, so a refusal leaves a trace even when no
  // dialog can be shown.
  PropsChangeLog(text, __LINE__);
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  CString name;
  if (CRKEngine5* engine = PropsChangeEngine()) engine->GetFullGroupName(nId, name);
  CRKTaskDialogParams params;
  params.SetParam(u"{name}", name);
  params.SetParamUIntBracketed(u"{err}", dwResult);
  params.SetParam(u"{errmsg}", resources->GetErrorMessage(dwResult));
  PropsChangeMessage(u"VXR_MSG_CATEGORY_CHANGE_REFUSED", this, &params);
}

// Applies one change to each target. The functor edits a freshly read copy and returns false when
// the category already has the wanted value. The result is the first refusal, or success when
// there was none. Say 4, 7 and 9 are targets and 7 is refused: 4 keeps its change either way,
// while 9 is changed only if bStopAtRefusal is false.
template <typename Change>
DWORD CViewPaneGroupTreeProps::WalkTargets(UINT nMask, bool bStopAtRefusal, Change&& change) {
  CRKEngine5* engine = PropsChangeEngine();
  if (!engine) return kPropsChangeSuccess;
  DWORD refusal = kPropsChangeSuccess;
  UINT refused = 0;
  // Targets() is evaluated once, before the first pass, so the Reload that Refused makes during
  // the walk cannot alter the list being walked.
  for (UINT id : Targets()) {
    CRKGroup5 group;
    // The order of the three tests matters. The undo record is made last, so a category that
    // cannot be read or needs no change leaves no empty step in the undo list.
    if (engine->GetGroup(id, &group) != kPropsChangeSuccess || !change(group) || !RecordUndo(id)) continue;
    const DWORD result = engine->SetGroup(&group, nMask, 0);
    if (result == kPropsChangeSuccess) continue;
    Refused();
    // Later refusals are undone like the first but not kept, so the user gets one message for the
    // whole walk.
    if (refused == 0) {
      refused = id;
      refusal = result;
    }
    if (bStopAtRefusal) break;
  }
  // Shown after the loop, so no dialog interrupts the walk while categories are still waiting for
  // their change.
  if (refused != 0) ShowRefusal(refusal, refused);
  return refusal;
}

// ---- ApplyChange

void CViewPaneGroupTreeProps::ApplyChange(VXPropertyXTPGridItem* pItem) {
  VXProperty* property = pItem ? pItem->GetProperty() : nullptr;
  // The handlers for name, comment, alias, formula and keyword level use m_node or the engine
  // without a test of their own and rely on this line. A new caller of theirs has to make the same
  // checks.
  if (!property || !m_node || !PropsChangeEngine()) return;
  try {
    switch (pItem->GetID()) {
      case ePropName: ChangeName(*property); break;
      case ePropComment: ChangeDescription(*property); break;
      case ePropAlias: ChangeAlias(*property); break;
      case ePropSealed: ChangeFlag(*property, CRKGroup5::eFlagSealed, true); break;
      case ePropColorCoded: ChangeColorMode(*property); break;
      case ePropTextColor: ChangeColor(*property, eFlagTextColor, false); break;
      case ePropBackColor: ChangeColor(*property, eFlagBackColor, true); break;
      case ePropFormula: ChangeFormula(*property); break;
      case ePropNoCalc: ChangeFlag(*property, CRKGroup5::eFlagNoChildFiles, false); break;
      case ePropAssignAction: ChangeAssignAction(*property); break;
      case ePropLevelKeepEmpty:
      case ePropLevelAutoGroup:
      case ePropLevelStartLength:
      case ePropLevelHierSeps: ChangeKeywordLevel(pItem->GetID(), *property); break;
      default: break;
    }
  } catch (const CRKException& e) {
    PropsChangeLog(CString(e.GetErrorMessage().c_str()), __LINE__);
    // The exception may have come at any point of the handler, so the grid is reloaded rather than
    // left with the typed value.
    Reload(0);
  }
}

// Changes the grid's category alone, not the whole selection. Unlike the other handlers it lets
// the task do the work: RenameGroup carries out the renaming, and the task joins the undo list
// only after success. A failure therefore has no record to remove and needs Reload but not
// Refused.
DWORD CViewPaneGroupTreeProps::ChangeName(VXProperty& property) {
  CRKEngine5* engine = PropsChangeEngine();
  CRKGroup5 group;
  const UINT id = m_node->CategoryId;
  if (engine->GetGroup(id, &group) != kPropsChangeSuccess || group.Name() == property.GetString()) return kPropsChangeSuccess;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->RenameGroup(id, property.GetString());
  if (result == kPropsChangeSuccess) {
    if (CRKTaskManager* tasks = PropsChangeTasks()) tasks->Add(task.release());
    return result;
  }
  if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(result, nullptr, this);
  Reload(0);
  return result;
}

DWORD CViewPaneGroupTreeProps::ChangeDescription(VXProperty& property) {
  CRKEngine5* engine = PropsChangeEngine();
  CRKGroup5 group;
  const UINT id = m_node->CategoryId;
  if (engine->GetGroup(id, &group) != kPropsChangeSuccess) {
    Reload(0);
    return kPropsChangeSuccess;
  }
  if (group.Description() == property.GetString()) return kPropsChangeSuccess;
  // Only the local copy changes here. The engine still has the old text when RecordUndo runs on
  // the next line.
  group.Description() = property.GetString();
  if (!RecordUndo(id)) return kPropsChangeSuccess;
  const DWORD result = engine->SetGroup(&group, eMaskDescription, 0);
  if (result != kPropsChangeSuccess) {
    Refused();
    ShowRefusal(result, id);
  }
  return result;
}

// An empty name means target 0, which removes the alias. A name the engine does not know is turned
// away with a beep before any undo record exists, and this returns success, because the result
// reports only what the engine refused.
DWORD CViewPaneGroupTreeProps::ChangeAlias(VXProperty& property) {
  CRKEngine5* engine = PropsChangeEngine();
  const UINT id = m_node->CategoryId;
  CString name = property.GetString();
  name.Trim();
  const UINT target = name.IsEmpty() ? 0 : engine->GetGroup(name);
  if (!name.IsEmpty() && target == 0) {
    ::MessageBeep(MB_OK);
    ::MessageBeep(MB_OK);
    Reload(0);
    return kPropsChangeSuccess;
  }
  CRKGroup5 group;
  // Leaves without an undo step when the alias is already the wanted one, which includes clearing
  // an alias that is not set.
  if (engine->GetGroup(id, &group) != kPropsChangeSuccess || group.Alias() == target || !RecordUndo(id))
    return kPropsChangeSuccess;
  const DWORD result = engine->SetGroupAlias(id, target);
  if (result == kPropsChangeSuccess) return result;
  Refused();
  PropsChangeMessage(u"VXR_MSG_CATEGORY_ALIAS_CHAIN", this);
  return result;
}

DWORD CViewPaneGroupTreeProps::ChangeFormula(VXProperty& property) {
  CRKEngine5* engine = PropsChangeEngine();
  const UINT id = m_node->CategoryId;
  CRKGroup5 group;
  if (engine->GetGroup(id, &group) != kPropsChangeSuccess) return kPropsChangeSuccess;
  const CString text = property.GetString();
  if (group.Expression(engine->Catalog()) == text) return kPropsChangeSuccess;
  // Parses into the local copy, so a formula with an error never reaches the engine and needs no
  // undo record. The error's position goes into the message as {errinfo}.
  const CRKGroupParser::SError parsed = group.SetExpression(engine->Catalog(), text);
  if (parsed.Code != static_cast<int>(kPropsChangeSuccess)) {
    CRKTaskDialogParams params;
    params.SetParamInt(u"{errinfo}", parsed.Position);
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowErrorMessage(static_cast<DWORD>(parsed.Code), &params, this);
    ::MessageBeep(MB_OK);
    Reload(0);
    // The parser's error has been shown by now. Success here means only that there is no engine
    // refusal to report.
    return kPropsChangeSuccess;
  }
  if (!RecordUndo(id)) return kPropsChangeSuccess;
  const DWORD result = engine->SetGroup(&group, eMaskFormula, 0);
  if (result != kPropsChangeSuccess) {
    Refused();
    ShowRefusal(result, id);
  }
  return result;
}

// bStopAtRefusal is the caller's choice: ApplyChange passes true for the sealed flag and false for
// the no-child-files flag.
DWORD CViewPaneGroupTreeProps::ChangeFlag(VXProperty& property, DWORD dwFlag, bool bStopAtRefusal) {
  const bool on = property.GetBool();
  return WalkTargets(eMaskFlags, bStopAtRefusal, [&](CRKGroup5& group) {
    // Compares before writing, so targets that already have the wanted state are skipped. With
    // flags 0x5 and dwFlag 0x4, switching on changes nothing, and switching off gives 0x1.
    if (((group.Flags() & dwFlag) != 0) == on) return false;
    group.Flags() = on ? group.Flags() | dwFlag : group.Flags() & ~dwFlag;
    return true;
  });
}

DWORD CViewPaneGroupTreeProps::ChangeColorMode(VXProperty& property) {
  VXPropertySchema::SStringChoiceItem choice;
  // Only the modes 0 to 3 are passed on. Any other choice is dropped without a message.
  if (!property.GetSelectedStringChoice(choice) || choice.Data > 3) return kPropsChangeSuccess;
  const DWORD mode = choice.Data;
  return WalkTargets(eMaskColorMode, true, [&](CRKGroup5& group) {
    if (group.ColorCodeSettings() == mode) return false;
    group.ColorCodeSettings() = mode;
    return true;
  });
}

// The flag, not the colour value, tells whether a category has a colour of its own, because
// COLORREF 0 is a real colour, black. Clearing removes the flag and leaves the stored value as it
// is. A refusal ends the walk for the text colour but not for the background.
DWORD CViewPaneGroupTreeProps::ChangeColor(VXProperty& property, DWORD dwFlag, bool bBack) {
  const bool none = property.IsNull();
  const COLORREF color = none ? COLORREF(0) : static_cast<COLORREF>(property.GetColor());
  return WalkTargets(eMaskColors, !bBack, [&](CRKGroup5& group) {
    const bool has = (group.Flags() & dwFlag) != 0;
    COLORREF& stored = bBack ? group.BackColor() : group.TextColor();
    if (none) {
      if (!has) return false;
      group.Flags() &= ~dwFlag;
      return true;
    }
    // The stored colour counts only while the flag is set. A category with the flag off and black
    // still stored has to be changed when the user picks black.
    if (has && stored == color) return false;
    group.Flags() |= dwFlag;
    stored = color;
    return true;
  });
}

DWORD CViewPaneGroupTreeProps::ChangeAssignAction(VXProperty& property) {
  VXPropertySchema::SStringChoiceItem choice;
  if (!property.GetSelectedStringChoice(choice)) return kPropsChangeSuccess;
  const DWORD action = choice.Data;
  return WalkTargets(eMaskFlags, false, [&](CRKGroup5& group) {
    // Both bits are cleared first, so at most one of them is set afterwards. Action 1 sets the
    // first, action 2 the second, and any other value leaves neither.
    group.Flags() &= ~(CRKGroup5::eFlagExclusive | CRKGroup5::eFlagExclusiveSiblings);
    if (action == 1) group.Flags() |= CRKGroup5::eFlagExclusive;
    if (action == 2) group.Flags() |= CRKGroup5::eFlagExclusiveSiblings;
    return true;
  });
}

// ---- the keyword level

void CViewPaneGroupTreeProps::ChangeKeywordLevel(int nId, VXProperty& property) {
  CRKEngine5* engine = PropsChangeEngine();
  VXDataGrouperManager* manager = engine->DataGrouperManager();
  const UINT root = engine->GetKeywordsGroupOid();
  VXDataGrouper::SData definition;
  if (!manager || !manager->GetGroupData(root, definition) || definition.levels.empty()) return;
  const VXDataGrouper::SData before(definition);
  VXDataGrouper::SLevel& level = definition.levels.front();
  const auto setBit = [](DWORD& word, DWORD bit, bool on) { word = on ? word | bit : word & ~bit; };
  if (nId == ePropLevelKeepEmpty) setBit(definition.flags, VXDataGrouper::SData::eEmptyObsolete, property.GetBool());
  if (nId == ePropLevelAutoGroup) setBit(level.flags, VXDataGrouper::SLevel::eAutoGroup, property.GetBool());
  if (nId == ePropLevelStartLength) {
    int start = 0, length = 0;
    // The parsers may have written to their outputs before failing, so the level takes the numbers
    // only when the whole text was good.
    if (ParseStartLength(property.GetString(), start, length)) {
      level.autogroupstart = start;
      level.autogrouplen = length;
    }
  }
  if (nId == ePropLevelHierSeps) {
    std::vector<CString> separators;
    if (ParseHierSeps(property.GetString(), separators)) level.hiersep = separators;
  }
  // Everything needed from the property has been read by now, and it is not used again after this
  // call. The reload happens even when the text was rejected or changed nothing.
  Reload(0);
  if (PropsChangeSameLevel(before, definition)) return;
  auto task = std::make_unique<CRKTaskGroup>(true);
  // If the update fails the task is deleted on return, and the root is not marked as pending.
  if (!task->UpdateDDDef(root, definition)) return;
  if (CRKTaskManager* tasks = PropsChangeTasks()) tasks->Add(task.release());
  manager->SetGroupPending(root, true);
}

// Used by ValidateText and by ChangeKeywordLevel, so both accept the same texts. Exactly two
// numbers are needed: "3, 12" gives 3 and 12, as PropsChangeNumber drops the blank. "3" and
// "3,12,1" fail. "3,x" fails too but has already set nStart, so use the outputs only after true.
bool CViewPaneGroupTreeProps::ParseStartLength(const CString& strText, int& nStart, int& nLength) {
  std::vector<CString> parts;
  VXStringHelper::Tokenize(strText, parts, CString(u","), u'"', false, false);
  return parts.size() == 2 && PropsChangeNumber(parts[0], nStart) && PropsChangeNumber(parts[1], nLength);
}

bool CViewPaneGroupTreeProps::ParseHierSeps(const CString& strText, std::vector<CString>& separators) {
  VXStringHelper::Tokenize(strText, separators, u';', u'~', false, true);
  for (CString& separator : separators) {
    // The placeholders are replaced after the split, piece by piece. "/;{tab}" gives two
    // separators, a slash and a tab character.
    separator.Replace(u"{tab}", u"\t");
    separator.Replace(u"{cr}", u"\r");
    separator.Replace(u"{lf}", u"\n");
  }
  return !separators.empty();
}

// ---- the in-place buttons

void CViewPaneGroupTreeProps::OnInPlaceButton(VXPropertyXTPGridItem* pItem) {
  // Stays true for the whole press, including the time the modal selector is open. The catch below
  // logs a CRKException instead of passing it on, so the reset at the end is reached in that case
  // as well.
  m_bInPlaceButton = true;
  try {
    // The formula (80) and data-driven (85) dialogs are not built: their
    // rows show no button, and a press that comes anyway only beeps.
    if (pItem->GetID() == ePropAlias)
      PickAlias(pItem);
    else
      ::MessageBeep(MB_OK);
  } catch (const CRKException& e) {
    PropsChangeLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  }
  m_bInPlaceButton = false;
}

// Does the whole change itself and does not pass through ApplyChange, hence its own checks, undo
// record and refusal message, and the update of the row at the end.
void CViewPaneGroupTreeProps::PickAlias(VXPropertyXTPGridItem* pItem) {
  CRKEngine5* engine = PropsChangeEngine();
  CRKGroup5 group;
  if (!engine || !m_node || engine->GetGroup(m_node->CategoryId, &group) != kPropsChangeSuccess) return;
  std::vector<UINT> preselected;
  if (group.Alias() != 0) preselected.push_back(group.Alias());
  CDlgGroupSelector selector(kPropsChangeSelectorStyle, preselected, this, CString(u"dlg.groupsel.alias"),
                             kPropsChangeSelectorOptions);
  // Cancelling, choosing nothing and choosing several categories all leave the alias as it was.
  if (selector.DoModal() != IDOK || selector.GetSelectedIds().size() != 1) return;
  const UINT chosen = selector.GetSelectedIds().front();
  // Tested before RecordUndo, so choosing the category itself adds nothing to the undo list that
  // would have to be removed.
  if (chosen == group.Oid()) {
    PropsChangeMessage(u"VXR_MSG_CATEGORY_ALIAS_SELF", this);
    return;
  }
  if (!RecordUndo(group.Oid())) return;
  if (engine->SetGroupAlias(group.Oid(), chosen) != kPropsChangeSuccess) {
    Refused();
    PropsChangeMessage(u"VXR_MSG_CATEGORY_ALIAS_CHAIN", this);
    return;
  }
  CString name;
  engine->GetFullGroupName(chosen, name);
  pItem->GetProperty()->SetString(name);
  m_grid.UpdateItemValue(pItem);
}

// ---- the validator's rules

bool CViewPaneGroupTreeProps::IsEditableRow(VXPropertyXTPGridItem* pItem) const {
  // The data-driven row is never editable here, whatever its template options say; the other rows
  // follow their read-only option.
  if (!pItem || pItem->GetID() == ePropDataDriven) return false;
  return (pItem->GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) == 0;
}

// True lets the text pass. It stores nothing: ApplyChange parses the text again and writes it.
// Where there is nothing to check against, such as no item, no category or no engine, the answer
// is true.
bool CViewPaneGroupTreeProps::ValidateText(VXPropertyXTPGridItem* pItem, const CString& strText) {
  if (!pItem) return true;
  if (pItem->GetID() == ePropLevelStartLength) {
    int start = 0, length = 0;
    if (ParseStartLength(strText, start, length)) return true;
    PropsChangeMessage(u"VXR_MSG_CATEGORY_LEVEL_STARTLENGTH", this);
    return false;
  }
  if (pItem->GetID() == ePropLevelHierSeps) {
    std::vector<CString> separators;
    if (ParseHierSeps(strText, separators)) return true;
    PropsChangeMessage(u"VXR_MSG_CATEGORY_LEVEL_HIERSEPS", this);
    return false;
  }
  CRKEngine5* engine = PropsChangeEngine();
  if (pItem->GetID() != ePropFormula || !m_node || !engine) return true;
  CRKGroup5 group;
  if (engine->GetGroup(m_node->CategoryId, &group) != kPropsChangeSuccess) return true;
  const CString before = group.Expression(engine->Catalog());
  if (before == strText) return true;
  // The trial parse runs on a second copy, and neither copy is given to the engine.
  CRKGroup5 probe(group);
  if (probe.SetExpression(engine->Catalog(), strText).Code != static_cast<int>(kPropsChangeSuccess)) {
    ::MessageBeep(MB_OK);
    return false;
  }
  // Beyond this line the category had no formula and is getting a valid one; the text cannot be
  // empty, since it differs from the empty old one. Only this step from no formula to a formula
  // shows the hint.
  if (!before.IsEmpty()) return true;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame) frame->ShowInfoPopupAtCentre(m_grid, kPropsChangeSealHint, true, true);
  return true;
}
