// CViewPaneGroupTreeProps: the templates, the window, the display of the
// shown category and the events (see
// ViewPaneGroupTreeProps.h); the changes are in
// ViewPaneGroupTreePropsChange.cpp.
#include "src/app/dbview/ViewPaneGroupTreeProps.h"

#include <tuple>

#include "base/RKException.h"
#include "base/VXEvent.h"
#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kGroupPropsYesNo = 0x10;
constexpr DWORD kGroupPropsButton = VXPropertyXTPGrid::kOptionButton | 0x10000;
constexpr DWORD kGroupPropsMultiline = 0x50000 | VXPropertyXTPGrid::kOptionMultiline;
// Bits of the data-driven definition and of its level.
constexpr DWORD kGroupPropsKeepEmpty = VXDataGrouper::SData::eEmptyObsolete;
constexpr DWORD kGroupPropsManual = VXDataGrouper::SData::eNoAutoRecalc;
constexpr DWORD kGroupPropsAutoGroup = VXDataGrouper::SLevel::eAutoGroup;

// One property template. The options become the second flag word in AddCategoryTemplate, and resId
// is what the resource manager looks the template up by, or the plain text handed over when there
// is no manager.
struct SGroupPropsTemplate {
  VXPropertySchema::EType type;
  int id;
  const char16_t* resId;
  DWORD options;
};

// The constructor adds the templates in this order. ShowValues and its helpers use many of these
// properties without a null test, so an id they fill must keep its row here. A new row also needs
// a SetRow call in one of them, or it keeps the read-only and hidden state of its template for
// every category.
constexpr SGroupPropsTemplate kGroupPropsTemplates[] = {
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropError, u"objectproperties.category.error",
     kGroupPropsYesNo | VXPropertyXTPGrid::kOptionReadOnly},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropName, u"objectproperties.category.name", 0},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropComment, u"objectproperties.category.comment",
     kGroupPropsMultiline},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropAlias, u"objectproperties.category.alias",
     kGroupPropsButton},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropAliasList, u"objectproperties.category.aliaslist",
     kGroupPropsButton},
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropSealed, u"objectproperties.category.sealed",
     kGroupPropsYesNo},
    {VXPropertySchema::TypeStringChoice, CViewPaneGroupTreeProps::ePropColorCoded,
     u"objectproperties.category.colorcoded", 0},
    {VXPropertySchema::TypeColor, CViewPaneGroupTreeProps::ePropTextColor, u"objectproperties.category.textcolor", 0},
    {VXPropertySchema::TypeColor, CViewPaneGroupTreeProps::ePropBackColor, u"objectproperties.category.backcolor", 0},
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropNoCalc, u"objectproperties.category.nocalc",
     kGroupPropsYesNo},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropFormula, u"objectproperties.category.formula",
     kGroupPropsButton | VXPropertyXTPGrid::kOptionMultiline},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropDataDriven, u"objectproperties.category.datadriven",
     kGroupPropsButton},
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropDataDrivenManual,
     u"objectproperties.category.datadriven.manual", 0x8014},
    {VXPropertySchema::TypeStringChoice, CViewPaneGroupTreeProps::ePropAssignAction,
     u"objectproperties.category.assignaction", 0},
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropLevelKeepEmpty,
     u"objectproperties.category.level.keepempty", kGroupPropsYesNo},
    {VXPropertySchema::TypeBool, CViewPaneGroupTreeProps::ePropLevelAutoGroup, u"objectproperties.category.level.autog",
     kGroupPropsYesNo},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropLevelStartLength,
     u"objectproperties.category.level.autogsl", 0},
    {VXPropertySchema::TypeString, CViewPaneGroupTreeProps::ePropLevelHierSeps,
     u"objectproperties.category.level.hierseps", 0},
};

// Null when the application object is another class or absent (the cast of a null pointer gives
// null), when it has no engine, or when the engine is not open. The engine is asked for anew on
// each use and not kept, so callers have to test the answer each time.
CRKEngine5* GroupPropsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// The line is the caller's __LINE__, so the log points at the place that caught the error and not
// at this helper.
void GroupPropsLog(const CString& text, int line) {
  COrvidaApp::LogToProgram(true, text, line, u"ViewPaneGroupTreeProps");
}

}  // namespace

// The grid's own notifications do not come through this map; WindowProc takes them before the map
// is consulted.
BEGIN_MESSAGE_MAP(CViewPaneGroupTreeProps, CViewPaneGridBase)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewPaneGroupTreeProps::CViewPaneGroupTreeProps(CViewPaneGroupTreeCtrl* pTree, CViewWndClientBase* pClient)
    : CViewPaneGridBase(pClient, kPaneId, kLayoutKey), m_pTree(pTree) {
  // All templates have to exist before the lines below, which look properties up by id and skip
  // those they do not find.
  for (const SGroupPropsTemplate& row : kGroupPropsTemplates)
    AddCategoryTemplate(row.type, row.id, row.resId, row.options);
  // Starting texts for the two keyword-level rows, "1,1" and "|". ShowKeywordLevel replaces them
  // only for the keywords root with a readable definition.
  if (VXProperty* levels = VXPGetProperty(ePropLevelStartLength)) levels->SetString(u"1" + m_strStartLengthSep + u"1");
  if (VXProperty* seps = VXPGetProperty(ePropLevelHierSeps)) seps->SetString(u"|");
  const CRKEngine5* engine = GroupPropsEngine();
  // Without an open engine, or with a writable one, the templates keep the state the table gave
  // them. ShowValues works out the read-only state again for each category it shows.
  if (!engine || !engine->IsReadOnly()) return;
  for (const SGroupPropsTemplate& row : kGroupPropsTemplates) {
    // These three rows are left as they are here; ShowKeywordLevel sets them read-only, from the
    // same engine state, whenever a category's values are shown.
    if (row.id == ePropLevelAutoGroup || row.id == ePropLevelStartLength || row.id == ePropLevelHierSeps) continue;
    if (VXProperty* property = VXPGetProperty(row.id); property && property->Template())
      property->Template()->SetReadOnly(true);
  }
}

// Everything here needs the object whole: messages sent while the windows go still reach this
// class's WindowProc, which they would not do once the base destructor runs.
CViewPaneGroupTreeProps::~CViewPaneGroupTreeProps() {
  if (m_hWnd) {
    // The layout is stored first, while the grid still exists to be read, and only if the pane
    // ever had a window.
    OnStoreWorkspaceData();
    ::KillTimer(m_hWnd, eTimerReload);
  }
  // The grid is a child window held as a member, so it is destroyed by itself before the pane's
  // window would take it along.
  if (m_grid.m_hWnd) m_grid.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

// Adds one template and then puts its property into a defined starting state. That second half
// looks the property up again by id, so it works the same whichever of the two branches added it.
void CViewPaneGroupTreeProps::AddCategoryTemplate(VXPropertySchema::EType eType, int nId, const char16_t* pszResId,
                                                  DWORD dwOptions) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->AddObjectPropertiesTemplate(this, eType, nId, pszResId, 0, dwOptions, 0);
  else
    AddTemplate(eType, nId, 0, pszResId, 0, dwOptions, pszResId, u"");
  VXProperty* property = VXPGetProperty(nId);
  if (!property || !property->Template()) return;
  // The option bit alone describes the grid row; the template's own read-only state is set to
  // match it. In the table only the error row carries the bit.
  if (dwOptions & VXPropertyXTPGrid::kOptionReadOnly) property->Template()->SetReadOnly(true);
  // Null stands for "no colour of its own", the same state ShowColors sets and the validator
  // accepts as an empty text.
  if (eType == VXPropertySchema::TypeColor) property->SetNull(true);
  // A choice without a value starts on the entry whose data is 0, which is also what ShowValues
  // selects for the assign action when neither exclusive flag is set.
  if (eType == VXPropertySchema::TypeStringChoice && property->IsNull())
    (void)property->SetStringChoiceFromData(0);
}

// ---- the window

int CViewPaneGroupTreeProps::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Answering -1 makes Windows give up the creation of the pane, so nothing below runs without a
  // base pane and a grid.
  if (CViewPaneGridBase::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateGrid()) return -1;
  // The validator works on container 0, the one ShowCategory loads into the grid, and passes its
  // questions back to ValidateText and IsEditableRow of this pane.
  m_grid.AddValidator(new PGTPGridValidatorGTP(&m_grid, VXPGetPropertyContainer(0), this));
  // Needs the grid window made above, as ShowCategory does nothing without it. The null node
  // starts the pane with the grid empty, hidden and disabled until the tree hands over a category.
  ShowCategory(nullptr);
  UpdateColors();
  LoadLayout();
  return 0;
}

// Handles the grid's notifications itself and leaves other messages to the base. The meaning of
// lParam depends on the code in wParam: a changed value brings the item, a pressed button brings
// the button. Notifications with another code are answered 0 and do not reach the base.
LRESULT CViewPaneGroupTreeProps::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != XTPWM_PROPERTYGRID_NOTIFY) return CViewPaneGridBase::WindowProc(message, wParam, lParam);
  if (wParam == XTP_PGN_ITEMVALUE_CHANGED) {
    auto* item = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
    // Category headings hold no value to write, and an item of another class gives null from the
    // cast; both are ignored.
    if (item && !item->IsCategory()) ApplyChange(item);
    return 0;
  }
  if (wParam == XTP_PGN_INPLACEBUTTONDOWN) {
    const auto* button = reinterpret_cast<CXTPPropertyGridInplaceButton*>(lParam);
    // The row is reached through the button that was pressed. The answer is 1 only when the press
    // was passed to OnInPlaceButton.
    auto* item = button ? dynamic_cast<VXPropertyXTPGridItem*>(button->GetItem()) : nullptr;
    if (item) OnInPlaceButton(item);
    return item ? 1 : 0;
  }
  return 0;
}

// ---- events and the reload timer

int CViewPaneGroupTreeProps::OnAppEvent(const SAppEvent& event) {
  CViewPaneGridBase::OnAppEvent(event);
  // With no category shown or no window there is nothing to reload, and the payload pointer is
  // tested before it is dereferenced below.
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || !m_node || !m_hWnd) return 0;
  const VXEvent& engineEvent = *event.m_pEvent;
  const bool changed = engineEvent.Major() == CRKEngine5::kEventGroup &&
                       engineEvent.Minor() == CRKEngine5::eEventGroupChanged;
  const bool stored = engineEvent.Major() == kEventGroupData && engineEvent.Minor() == kEventGroupDataStored;
  // Both events carry the category id in Data1, so changes to categories other than the shown one
  // cause no reload.
  if ((changed || stored) && engineEvent.Data1() == m_node->CategoryId) Reload(kReloadDelay);
  return 0;
}

// Setting a timer that is already running starts its delay again, so a burst of events ends in one
// reload: with the 250 ms delay, events at 0, 100 and 200 ms reload once at about 450 ms.
void CViewPaneGroupTreeProps::Reload(UINT nDelay) {
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerReload, nDelay, nullptr);
}

// While an in-place button is being handled the tick returns before the timer is killed, so the
// reload is put off and not lost: the timer keeps ticking and the first tick after the button is
// done does the work. Otherwise the timer is killed first, which makes it a one-shot.
void CViewPaneGroupTreeProps::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != eTimerReload) {
    CViewPaneGridBase::OnTimer(nIDEvent);
    return;
  }
  // An editor opened from a row's button is still open: its row stays.
  if (m_bInPlaceButton) return;
  ::KillTimer(m_hWnd, eTimerReload);
  // The engine is read again inside ShowCategory; a CRKException from it ends in the log here and
  // does not travel out of the message handler.
  try {
    ShowCategory(m_node);
  } catch (const CRKException& e) {
    GroupPropsLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  }
}

// ---- the display

void CViewPaneGroupTreeProps::SetRow(int nId, bool bReadOnly, bool bHidden) {
  // Changes only the template, not the grid's items. ShowCategory loads the container after all
  // these calls, and that load brings the new state into the rows. An unknown id is ignored.
  VXProperty* property = VXPGetProperty(nId);
  if (!property || !property->Template()) return;
  property->Template()->SetReadOnly(bReadOnly);
  property->Template()->SetHidden(bHidden);
}

// Works in a fixed order: remember the selected position, fill the properties, load them into the
// grid, adjust the new items, then select again. Without a grid window it returns before the node
// is taken over, so m_node keeps its earlier value.
void CViewPaneGroupTreeProps::ShowCategory(const CDBGroupTree::NodePtr& node) {
  if (!m_grid.m_hWnd) return;
  // The reload timer passes m_node itself, so node may be the very same object. m_node must
  // therefore not be cleared while node is still read below.
  m_node = node;
  // The selection is kept as a position, because the item pointer cannot be relied on once the
  // container has been loaded again. It stays -1 when nothing is selected.
  const CXTPPropertyGridItem* selected = m_grid.GetSelectedItem();
  int index = -1;
  for (int i = 0; selected && i < m_grid.GetGridView().GetCount(); ++i)
    if (m_grid.GetGridView().GetItem(i) == selected) index = i;
  if (!node) {
    m_grid.ResetContent();
    m_grid.ShowWindow(SW_HIDE);
    m_grid.EnableWindow(FALSE);
    Invalidate();
    return;
  }
  m_grid.ShowWindow(SW_SHOW);
  m_grid.EnableWindow(TRUE);
  if (CRKEngine5* engine = GroupPropsEngine()) {
    CRKGroup5 group;
    if (engine->GetGroup(node->CategoryId, &group) == CRKGroup5::eResultSuccess) ShowValues(group, *engine);
  }
  // Comes after ShowValues, so that the rows are built from the values and the hidden and
  // read-only states just set.
  m_grid.LoadContainers({VXPGetPropertyContainer(0)});
  // These rows have the button option in their templates. Where no dialog exists the item's flags
  // are replaced by plain editing, which takes the button away. This is done on the items and so
  // has to be repeated after each load; a row that is not found is skipped.
  for (int id : {ePropAlias, ePropAliasList, ePropFormula, ePropDataDriven})
    if (VXPropertyXTPGridItem* item = m_grid.FindItemByID(id); item && !HasInPlaceDialog(id))
      item->SetFlags(xtpGridItemHasEdit);
  // The new category may show fewer rows than the last one, hence the check against the new count.
  if (index >= 0 && index < m_grid.GetGridView().GetCount()) m_grid.GetGridView().GetItem(index)->Select();
}

// Fills every property from the category record and decides per row who may see and edit it. A
// read-only database locks rows but hides none; hiding follows from the kind of category alone. So
// a system category shows its name, locked, while a data-driven child does not show it.
void CViewPaneGroupTreeProps::ShowValues(const CRKGroup5& group, CRKEngine5& engine) {
  const bool readOnlyDb = engine.IsReadOnly();
  const bool system = group.IsSystem(), alias = group.IsAlias(), dd = group.IsDD(), ddChild = group.IsDDChild();
  CString formula = group.Expression(engine.Catalog());
  // Colours are for plain categories without a formula, for children of the keywords root and for
  // data-driven ones. An ordinary category with a formula therefore has its three colour rows
  // hidden.
  const bool colorAllowed = (!system && formula.IsEmpty()) || group.IsKeywordChild() || dd;
  if (VXProperty* error = VXPGetProperty(ePropError)) {
    error->SetBool(group.InError());
    if (error->Template()) {
      // The row is seen only while the calculation has failed, and then highlighted.
      error->Template()->SetHidden(!group.InError());
      error->Template()->Properties().Options |= VXPropertyXTPGrid::kOptionHighlight;
    }
  }
  VXPGetProperty(ePropName)->SetString(group.Name());
  SetRow(ePropName, readOnlyDb || system, ddChild);
  VXPGetProperty(ePropComment)->SetString(group.Description());
  SetRow(ePropComment, readOnlyDb || system, ddChild);
  ShowAliases(group, engine, readOnlyDb);
  VXPGetProperty(ePropSealed)->SetBool(group.IsSealed());
  SetRow(ePropSealed, readOnlyDb || system || dd, system || dd);
  ShowColors(group, readOnlyDb, colorAllowed);
  VXPGetProperty(ePropFormula)->SetString(formula);
  SetRow(ePropFormula, readOnlyDb || system || alias, system || dd || alias);
  ShowDataDriven(group, engine, readOnlyDb);
  VXPGetProperty(ePropNoCalc)->SetBool((group.Flags() & CRKGroup5::eFlagNoChildFiles) != 0);
  SetRow(ePropNoCalc, readOnlyDb || system || alias, system || dd || alias);
  // Turns two flag bits into the data of one choice. The exclusive flag is tested first, so a
  // category with both bits shows 1; with only the siblings bit it shows 2, with neither 0.
  const DWORD action = (group.Flags() & CRKGroup5::eFlagExclusive)           ? 1
                       : (group.Flags() & CRKGroup5::eFlagExclusiveSiblings) ? 2
                                                                             : 0;
  (void)VXPGetProperty(ePropAssignAction)->SetStringChoiceFromData(action);
  SetRow(ePropAssignAction, readOnlyDb || system || alias, system || dd || alias);
  ShowKeywordLevel(group, engine, readOnlyDb);
}

// An alias shows its target, any other category the list of its aliases. The two rows exclude each
// other: the target row is hidden as soon as the list has an entry, and the list row is hidden
// while it is empty.
void CViewPaneGroupTreeProps::ShowAliases(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb) {
  const bool system = group.IsSystem(), dd = group.IsDD();
  CString target;
  if (group.IsAlias()) engine.GetFullGroupName(group.Alias(), target);
  VXPGetProperty(ePropAlias)->SetString(target);
  CString list;
  if (!group.IsAlias()) {
    std::vector<UINT> aliases;
    engine.GetGroupAliases(group.Oid(), aliases);
    const CString separator = VXNLS::Instance().Formatter().DefListSep();
    for (UINT alias : aliases) {
      CString name;
      // An alias whose name cannot be had is left out before the separator is added, so no empty
      // place appears in the list.
      if (engine.GetFullGroupName(alias, name) != CRKGroup5::eResultSuccess) continue;
      if (!list.IsEmpty()) list += separator;
      list += name;
    }
  }
  VXPGetProperty(ePropAliasList)->SetString(list);
  // The list is read-only for every category, since it is gathered from the other categories that
  // point here.
  SetRow(ePropAliasList, true, list.IsEmpty());
  SetRow(ePropAlias, bReadOnlyDb || system || dd, system || dd || !list.IsEmpty());
}

void CViewPaneGroupTreeProps::ShowColors(const CRKGroup5& group, bool bReadOnlyDb, bool bColorAllowed) {
  const DWORD mode = group.ColorCodeSettings();
  if (mode <= 3) {
    (void)VXPGetProperty(ePropColorCoded)->SetStringChoiceFromData(mode);
    // In modes 1 and 3 the category has colours of its own and the two rows can be edited; in 0
    // and 2 they stay visible but locked and empty.
    const bool own = mode == 1 || mode == 3;
    // Both tuples must have one type for the braced list to be deduced.
    for (const auto& [id, flag, color] :
         {std::tuple{ePropTextColor, DWORD(eFlagTextColor), group.TextColor()},
          std::tuple{ePropBackColor, DWORD(eFlagBackColor), group.BackColor()}}) {
      VXProperty* property = VXPGetProperty(id);
      // The flag says whether that one colour is set. In mode 1 with only 0x1000 set, the text
      // colour shows its value and the back colour is null, yet both rows can be edited.
      if (own && (group.Flags() & flag))
        property->SetColor(static_cast<DWORD>(color));
      else
        property->SetNull(true);
    }
    SetRow(ePropTextColor, !own || bReadOnlyDb || !bColorAllowed, !bColorAllowed);
    SetRow(ePropBackColor, !own || bReadOnlyDb || !bColorAllowed, !bColorAllowed);
  } else {
    for (int id : {ePropTextColor, ePropBackColor})
      if (VXProperty* property = VXPGetProperty(id); property && property->Template())
        property->Template()->SetHidden(!bColorAllowed);
  }
  SetRow(ePropColorCoded, bReadOnlyDb || !bColorAllowed, !bColorAllowed);
}

void CViewPaneGroupTreeProps::ShowDataDriven(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb) {
  const bool hidden = group.IsDDChild() || group.IsSystem() || group.IsAlias();
  VXProperty* dd = VXPGetProperty(ePropDataDriven);
  CRKResManager* resources = CRKResManager::Instance();
  dd->SetString(group.IsDDRoot() && resources ? resources->GetString(u"VXR_IDSCORE_BOOLYES") : CString());
  if (VXPropertySchema* schema = dd->Template().get()) {
    // The template outlives the category shown, so the highlight is also taken off; otherwise it
    // would stay on for the next category after a data-driven root.
    if (group.IsDDRoot())
      schema->Properties().Options |= VXPropertyXTPGrid::kOptionHighlight;
    else
      schema->Properties().Options &= ~VXPropertyXTPGrid::kOptionHighlight;
  }
  SetRow(ePropDataDriven, bReadOnlyDb || hidden, hidden);
  VXDataGrouper::SData definition;
  DWORD flags = 0;
  VXDataGrouperManager* manager = engine.DataGrouperManager();
  const bool has = manager && manager->GetGroupData(group.Oid(), definition, &flags);
  VXPGetProperty(ePropDataDrivenManual)->SetBool(has && (definition.flags & kGroupPropsManual) == 0);
  SetRow(ePropDataDrivenManual, true, hidden);
}

void CViewPaneGroupTreeProps::ShowKeywordLevel(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb) {
  const bool root = group.IsKeywordRoot();
  // Runs before the early return, so the four rows disappear again when the tree moves from the
  // keywords root to another category.
  for (int id : {ePropLevelKeepEmpty, ePropLevelAutoGroup, ePropLevelStartLength, ePropLevelHierSeps})
    SetRow(id, bReadOnlyDb || !root, !root);
  if (!root) return;
  VXDataGrouper::SData definition;
  VXDataGrouperManager* manager = engine.DataGrouperManager();
  // The definition is looked up by the engine's id for the keywords category. The test for empty
  // levels guards front() below, and on any of these failures the rows keep their earlier values.
  if (!manager || !manager->GetGroupData(engine.GetKeywordsGroupOid(), definition) || definition.levels.empty())
    return;
  const VXDataGrouper::SLevel& level = definition.levels.front();
  VXPGetProperty(ePropLevelKeepEmpty)->SetBool((definition.flags & kGroupPropsKeepEmpty) != 0);
  VXPGetProperty(ePropLevelAutoGroup)->SetBool((level.flags & kGroupPropsAutoGroup) != 0);
  CString startLength;
  // A start of 2 and a length of 4 give "2,4", the form ParseStartLength is meant for.
  startLength.Format(u"%d%s%d", level.autogroupstart, m_strStartLengthSep.GetString(), level.autogrouplen);
  VXPGetProperty(ePropLevelStartLength)->SetString(startLength);
  VXPGetProperty(ePropLevelHierSeps)->SetString(FormatHierSeps(level.hiersep));
}

// Each separator that is itself the list separator goes behind the escape
// character, so that the text splits back into the same list.
CString CViewPaneGroupTreeProps::FormatHierSeps(const std::vector<CString>& separators) {
  // The separators "/", ";" and "|" become "/;~;;|": "/" first, then ";" and the escaped "~;",
  // then ";" and "|".
  CString text;
  for (const CString& separator : separators) {
    if (!text.IsEmpty()) text += u";";
    text += separator == u";" ? CString(u"~;") : separator;
  }
  return text;
}

// ShowCategory asks this after each load, so a row given a dialog must be named here too or its
// button stays off.
bool CViewPaneGroupTreeProps::HasInPlaceDialog(int nPropertyId) { return nPropertyId == ePropAlias; }
