// CFPFVAttributes and CFCPAttributes: the user attribute filter form and its
// panel (see FPFVAttributes.h).
#include "src/app/filterpanel/FPFVAttributes.h"

#include "base/VXEvent.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "ui/AfxCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Turns up to three on-screen rows into conditions of the query's attribute filter and back. The
// attribute chosen in a row decides its operator list, and attribute and operator together decide
// which value controls show; LoadFromQuery and OnCommand go through these steps in that order.
// Conditions that do not fit in the rows wait in m_kept and are appended again by ApplyToQuery.
// Edits just mark the panel as modified. The panel turns bursts of database events into delayed
// timer ticks, which either rebuild the lists in the form or discard the query's results.
constexpr const char16_t* kAttributesDialogId = u"VXRMDLG_FILTERPANEL_ATTRIBUTES";
constexpr int kAttributesSetClass = 10;

// The third row has no join buttons, hence its two zeros. ShowControl ignores id 0, and the code
// that touches Or and And directly checks row < 2 first.
const CFPFVAttributes::SRow kAttributesRows[CFPFVAttributes::kRowCount] = {
    {1322, 1321, 1263, 1264, 1327, 1265, 1057, 1305, 1306},
    {1323, 1324, 1266, 1267, 1328, 1268, 1058, 1307, 1308},
    {1325, 1326, 1269, 1270, 1329, 1271, 1059, 0, 0},
};

// Looked up anew at each call, so no pointer to the database is held between messages. Null when
// the application is of another type or has no engine.
VXSimpleDB* AttributesDB() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine ? &engine->SimpleDB() : nullptr;
}

// Any missing link in the chain from panel to container to active query gives null, and so does a
// query without this filter. LoadFromQuery and ApplyToQuery then return without changing anything.
CRKQueryAttributes* AttributesFilterOf(CFilterContainerPanel* panel) {
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  return query ? dynamic_cast<CRKQueryAttributes*>(query->GetQuery(CRKQueryBase::eQueryAttributes)) : nullptr;
}

// The operator list of a type; null for the types without operators.
const char16_t* AttributesOperatorList(int type) {
  // A reference type has no case of its own, because RowType has already replaced it with the type
  // of its target. Type 0 ends in the default, which leaves the operator combo empty.
  switch (type) {
    case VXSimpleDB::DataTypeString:
    case VXSimpleDB::DataTypeHyperlink: return u"IDC_OP_STRING";
    case VXSimpleDB::DataTypeBool: return u"IDC_OP_BOOL";
    case VXSimpleDB::DataTypeDate:
    case VXSimpleDB::DataTypeTime:
    case VXSimpleDB::DataTypeDateTime:
    case VXSimpleDB::DataTypeInt:
    case VXSimpleDB::DataTypeReal:
    case VXSimpleDB::DataTypeCurrency: return u"IDC_OP_NUM";
    default: return nullptr;
  }
}

// The types compared as numbers, dates or times: one value or a range.
bool AttributesIsRangeType(int type) {
  // Relies on the order of the enumerators from DataTypeDate to DataTypeCurrency. A type added
  // between them counts as a range type unless it is excluded here.
  return type >= VXSimpleDB::DataTypeDate && type <= VXSimpleDB::DataTypeCurrency && type != VXSimpleDB::DataTypeReference;
}

// Empty for id 0 or a null form, so a control the row lacks reads as no text.
CString AttributesText(CWnd* form, int id) {
  CString text;
  if (form && id) form->GetDlgItemTextW(id, text);
  return text;
}

}  // namespace

const CFPFVAttributes::SRow& CFPFVAttributes::Row(int row) { return kAttributesRows[row]; }

BEGIN_MESSAGE_MAP(CFPFVAttributes, CFilterContainerFormView)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVAttributes::CFPFVAttributes(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kAttributesDialogId, panel) {}

CFPFVAttributes::~CFPFVAttributes() = default;

// The order matters. AttributeCombo and OperatorCombo return null until the controls are
// subclassed, so the lists can be filled only after that, and LoadFromQuery can select only
// attributes that are already listed.
BOOL CFPFVAttributes::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  for (int row = 0; row < kRowCount; ++row) {
    const SRow& r = kAttributesRows[row];
    for (int id : {r.Attribute, r.Operator, r.Value}) SetResize(id, 0, 0, 1, 0);
    // The range boxes share the width: the start box stretches over the left half, the end box
    // over the right half, and the word between them moves with the middle without growing.
    SetResize(r.RangeStart, 0, 0, 0.5f, 0);
    SetResize(r.RangeEnd, 0.5f, 0, 1, 0);
    SetResize(r.RangeWord, 0.5f, 0, 0.5f, 0);
    m_attributeCombos[row].SubclassDlgItem(r.Attribute, this);
    m_operatorCombos[row].SubclassDlgItem(r.Operator, this);
    m_bools[row].SubclassDlgItem(r.Bool, this);
    if (row < 2) {
      m_joins[row][0].SubclassDlgItem(r.Or, this);
      m_joins[row][1].SubclassDlgItem(r.And, this);
      // OR is the join shown until a loaded condition says otherwise; LoadFromQuery uses the same
      // default for rows without a condition.
      CheckDlgButton(r.Or, BST_CHECKED);
    }
  }
  FillAttributeLists();
  LoadFromQuery();
  return done;
}

// Empties the combos while their windows still exist, so that no item points to a freed record
// during the rest of the teardown.
void CFPFVAttributes::OnDestroy() {
  for (int row = 0; row < kRowCount; ++row) ResetAttributeCombo(row);
  CFilterContainerFormView::OnDestroy();
}

// Null as long as the control is not attached to a window. Callers take this as a reason to do
// nothing.
CComboBox* CFPFVAttributes::AttributeCombo(int row) {
  return m_attributeCombos[row].GetSafeHwnd() ? &m_attributeCombos[row] : nullptr;
}

CComboBox* CFPFVAttributes::OperatorCombo(int row) {
  return m_operatorCombos[row].GetSafeHwnd() ? &m_operatorCombos[row] : nullptr;
}

// The combo goes first because its items hold raw pointers into m_items; clearing the records
// first would leave them dangling.
void CFPFVAttributes::ResetAttributeCombo(int row) {
  if (CComboBox* combo = AttributeCombo(row)) combo->ResetContent();
  m_items[row].clear();
}

// The record belongs to m_items and lives until the next ResetAttributeCombo of the row. Copy it
// if it is needed beyond that.
const CFPFVAttributes::SAttrItem* CFPFVAttributes::SelectedItem(int row) {
  CComboBox* combo = AttributeCombo(row);
  const int index = combo ? combo->GetCurSel() : -1;
  if (index < 0) return nullptr;
  return reinterpret_cast<const SAttrItem*>(combo->GetItemData(index));
}

// Compares records by value, since a rebuilt list holds new records for the same attributes. An
// item that is not found falls back to index 0, the prompt, which is how a deleted attribute
// empties its row.
void CFPFVAttributes::SelectItem(int row, const SAttrItem& item) {
  CComboBox* combo = AttributeCombo(row);
  if (!combo) return;
  for (int i = 0; i < combo->GetCount(); ++i) {
    const auto* record = reinterpret_cast<const SAttrItem*>(combo->GetItemData(i));
    if (record && *record == item) {
      combo->SetCurSel(i);
      return;
    }
  }
  combo->SetCurSel(0);
}

// An operator that the current list lacks falls back to the first entry; an empty list ends with
// no selection.
void CFPFVAttributes::SelectOperator(int row, UINT op) {
  CComboBox* combo = OperatorCombo(row);
  if (!combo) return;
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<UINT>(combo->GetItemData(i)) == op) {
      combo->SetCurSel(i);
      return;
    }
  combo->SetCurSel(combo->GetCount() > 0 ? 0 : -1);
}

// Rebuilds the lists from the database and keeps each row's choice where it still exists. It runs
// at start-up and again after definitions change. Without a database the lists hold the prompt
// alone.
void CFPFVAttributes::FillAttributeLists() {
  if (!GetSafeHwnd()) return;
  CString prompt, allText;
  GetResData().GetTextData(u"attr_prompt", prompt);
  GetResData().GetTextData(u"all_textdata", allText);
  VXSimpleDB* db = AttributesDB();
  const VXSimpleDB::DomainSnapshot domains = db ? db->Domains() : VXSimpleDB::DomainSnapshot();
  for (int row = 0; row < kRowCount; ++row) {
    const SAttrItem* selected = SelectedItem(row);
    // A copy, because ResetAttributeCombo on the next line frees the record that selected points
    // to.
    const SAttrItem remembered = selected ? *selected : SAttrItem();
    ResetAttributeCombo(row);
    CComboBox* combo = AttributeCombo(row);
    if (!combo) continue;
    auto add = [&](const CString& text, const SAttrItem& item) {
      // Held through unique_ptr so that the record keeps its address when the vector grows; the
      // combo stores that address as item data.
      m_items[row].push_back(std::make_unique<SAttrItem>(item));
      const int index = combo->AddString(text);
      combo->SetItemData(index, reinterpret_cast<DWORD_PTR>(m_items[row].back().get()));
    };
    // Added first because SelectItem falls back to index 0.
    add(prompt, SAttrItem());
    for (const auto& [name, domain] : domains) {
      if (domain.Class != kAttributesSetClass) continue;
      CString text;
      text.Format(u"%s%s", name.GetString(), allText.GetString());
      // One entry for the whole set, then one for each of its attributes. A set with oid 12
      // holding attribute 40 gives the records {12, 0} and {0, 40}, so exactly one of the two ids
      // is non-zero.
      add(text, SAttrItem{domain.oid, 0});
      for (const VXSimpleDB::AttributePtr& attribute : domain.attributes) {
        text.Format(u"%s.%s", name.GetString(), attribute->name.GetString());
        add(text, SAttrItem{0, attribute->oid});
      }
    }
    SelectItem(row, remembered);
    UpdateValueControls(row);
  }
}

// Follows a reference one step: a row set to a reference whose target is a date attribute has the
// date type and gets the numeric operator list.
int CFPFVAttributes::RowType(int row) {
  const SAttrItem* item = SelectedItem(row);
  if (!item || (item->SetId == 0 && item->AttributeId == 0)) return 0;
  if (item->SetId != 0) return VXSimpleDB::DataTypeString;
  VXSimpleDB* db = AttributesDB();
  VXSimpleDB::AttributePtr attribute = db ? db->GetAttribute(item->AttributeId) : nullptr;
  if (!attribute) return 0;
  if (attribute->dtype != VXSimpleDB::DataTypeReference) return attribute->dtype;
  VXSimpleDB::AttributePtr target = db->GetAttribute(attribute->ref_attribute_oid);
  return target ? target->dtype : 0;
}

// Looks at the selected record alone, not at the database. It can therefore be true while RowType
// is 0, as for a reference without a target, and a deleted attribute still counts until
// FillAttributeLists has run.
bool CFPFVAttributes::RowHasAttribute(int row) {
  const SAttrItem* item = SelectedItem(row);
  return item && (item->SetId != 0 || item->AttributeId != 0);
}

// Clears the list before refilling it, so a caller that has a stored operator must call
// SelectOperator afterwards. A type without operators leaves the combo empty, and ApplyToQuery
// then skips the row.
void CFPFVAttributes::FillOperators(int row) {
  CComboBox* combo = OperatorCombo(row);
  if (!combo) return;
  combo->ResetContent();
  if (!RowHasAttribute(row)) {
    combo->EnableWindow(FALSE);
    return;
  }
  combo->EnableWindow(TRUE);
  if (const char16_t* list = AttributesOperatorList(RowType(row))) FillCombo(this, kAttributesRows[row].Operator, list);
}

// Enabling goes together with showing, and ApplyToQuery depends on it: an enabled check box tells
// it that the row holds a yes/no value.
void CFPFVAttributes::ShowControl(int id, bool show) {
  CWnd* control = id ? GetDlgItem(id) : nullptr;
  if (!control) return;
  control->EnableWindow(show ? TRUE : FALSE);
  control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CFPFVAttributes::UpdateValueControls(int row) {
  const SRow& r = kAttributesRows[row];
  const bool has = RowHasAttribute(row);
  const int type = RowType(row);
  ShowControl(r.Or, has);
  ShowControl(r.And, has);
  // Everything is hidden first, so the early return below leaves a row without an attribute, or
  // with an operator that takes no value, showing no value control.
  for (int id : {r.Value, r.RangeStart, r.RangeEnd, r.Bool, r.RangeWord}) ShowControl(id, false);
  ShowControl(r.Attribute, true);
  if (CComboBox* op = OperatorCombo(row)) op->EnableWindow(has ? TRUE : FALSE);
  CComboBox* op = OperatorCombo(row);
  const int index = op ? op->GetCurSel() : -1;
  const UINT code = index >= 0 ? static_cast<UINT>(op->GetItemData(index)) : 0;
  if (!has || code == kOpNoValue) return;
  if (type == VXSimpleDB::DataTypeString || type == VXSimpleDB::DataTypeHyperlink) {
    ShowControl(r.Value, true);
  } else if (type == VXSimpleDB::DataTypeBool) {
    ShowControl(r.Bool, true);
  } else if (AttributesIsRangeType(type)) {
    // An integer attribute with operator 2060 (kOpRange) shows both range boxes and the word
    // between them and hides the single edit; other operators, apart from kOpNoValue, do the
    // reverse.
    const bool range = code == kOpRange;
    ShowControl(r.Value, !range);
    for (int id : {r.RangeStart, r.RangeEnd, r.RangeWord}) ShowControl(id, range);
  }
}

// The attribute id takes precedence and the set counts only when that id is 0. A condition with
// neither id, or a missing database, gives false.
bool CFPFVAttributes::AttributeExists(const CRKQueryAttributes::SCondition& condition) {
  VXSimpleDB* db = AttributesDB();
  if (!db) return false;
  if (condition.Attribute != 0) return db->GetAttribute(condition.Attribute) != nullptr;
  VXSimpleDB::DomainIterator it;
  return condition.Set != 0 && db->GetDomain(condition.Set, it);
}

// Covers the kept conditions alone. Lost attributes in the visible rows are found by the panel's
// timer, which compares the rows before and after the refill.
bool CFPFVAttributes::KeepsMissingAttribute() {
  for (const CRKQueryAttributes::SCondition& c : m_kept)
    if (!AttributeExists(c)) return true;
  return false;
}

void CFPFVAttributes::LoadFromQuery() {
  CRKQueryAttributes* filter = AttributesFilterOf(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Setting the text of an edit sends EN_CHANGE, which OnCommand passes to Modified. Without this
  // flag, loading a query would mark the panel as modified.
  m_loading = true;
  const std::vector<CRKQueryAttributes::SCondition>& conditions = filter->Params().Conditions;
  for (int row = 0; row < kRowCount; ++row) {
    const SRow& r = kAttributesRows[row];
    if (row < static_cast<int>(conditions.size())) {
      const CRKQueryAttributes::SCondition& c = conditions[static_cast<size_t>(row)];
      SelectItem(row, SAttrItem{c.Set, c.Attribute});
      SetDlgItemTextW(r.Value, c.Value);
      // The first value goes into both the single edit and the range start, since the operator
      // decides later which of them is visible.
      SetDlgItemTextW(r.RangeStart, c.Value);
      SetDlgItemTextW(r.RangeEnd, c.SecondValue);
      CheckDlgButton(r.Bool, c.Value == u"1" ? BST_CHECKED : BST_UNCHECKED);
      if (row < 2) {
        CheckDlgButton(r.Or, c.Link == CRKQueryAttributes::eLinkOr ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(r.And, c.Link == CRKQueryAttributes::eLinkAnd ? BST_CHECKED : BST_UNCHECKED);
      } else {
        // The third row has no buttons to hold its join, so it is stored here for ApplyToQuery to
        // write back.
        m_lastRowLink = c.Link;
      }
      // Needs the attribute selected above, because the list depends on its type, and must come
      // before SelectOperator, because it empties the combo.
      FillOperators(row);
      SelectOperator(row, static_cast<UINT>(c.Op));
    } else {
      // A row the filter has no condition for is emptied: kept, it would
      // show a condition the filter lacks and add it at the next apply.
      SelectItem(row, SAttrItem());
      for (int id : {r.Value, r.RangeStart, r.RangeEnd}) SetDlgItemTextW(id, u"");
      CheckDlgButton(r.Bool, BST_UNCHECKED);
      if (row < 2) {
        CheckDlgButton(r.Or, BST_CHECKED);
        CheckDlgButton(r.And, BST_UNCHECKED);
      }
      FillOperators(row);
    }
    // Last, since it reads the selected operator to choose the controls.
    UpdateValueControls(row);
  }
  m_kept.clear();
  // With five conditions, indexes 0 to 2 fill the rows and 3 and 4 are kept. With three or fewer
  // the loop does not run.
  for (size_t i = kRowCount; i < conditions.size(); ++i) m_kept.push_back(conditions[i]);
  TellCaptionOfKept();
  m_loading = false;
}

void CFPFVAttributes::ApplyToQuery() {
  CRKQueryAttributes* filter = AttributesFilterOf(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  CRKQueryAttributes::SParams params;
  // The form has no control for Negate, so it is carried over from the filter; the conditions are
  // built anew.
  params.Negate = filter->Params().Negate;
  for (int row = 0; row < kRowCount; ++row) {
    const SRow& r = kAttributesRows[row];
    const SAttrItem* item = SelectedItem(row);
    CComboBox* op = OperatorCombo(row);
    const int opIndex = op ? op->GetCurSel() : -1;
    // A row without an operator (a reference whose target is gone) cannot be searched.
    if (!item || (item->SetId == 0 && item->AttributeId == 0) || opIndex < 0 || opIndex >= op->GetCount()) continue;
    // Rows skipped above leave no gap. With the first and third rows filled, the filter gets two
    // conditions, and the next load shows them in the first and second rows.
    CRKQueryAttributes::SCondition c;
    c.Set = item->SetId;
    c.Attribute = item->AttributeId;
    c.Op = static_cast<int>(op->GetItemData(opIndex));
    CWnd* check = GetDlgItem(r.Bool);
    // The enabled state stands for the row's type here, as UpdateValueControls enables this box
    // for yes/no attributes alone.
    if (check && check->IsWindowEnabled()) {
      c.Value = IsDlgButtonChecked(r.Bool) == BST_CHECKED ? u"1" : u"0";
    } else if (static_cast<UINT>(c.Op) == kOpRange) {
      c.Value = AttributesText(this, r.RangeStart);
      c.SecondValue = AttributesText(this, r.RangeEnd);
    } else {
      c.Value = AttributesText(this, r.Value);
    }
    if (row < 2)
      c.Link = IsDlgButtonChecked(r.Or) == BST_CHECKED ? CRKQueryAttributes::eLinkOr : CRKQueryAttributes::eLinkAnd;
    else
      c.Link = m_lastRowLink;
    params.Conditions.push_back(c);
  }
  std::vector<CRKQueryAttributes::SCondition> kept;
  for (const CRKQueryAttributes::SCondition& c : m_kept)
    if (AttributeExists(c)) kept.push_back(c);
  // Stored back so that the caption count and the next apply work with the same list.
  m_kept = kept;
  // Kept conditions follow the rows in their loaded order, so the join of the third row still
  // leads into the first of them.
  params.Conditions.insert(params.Conditions.end(), kept.begin(), kept.end());
  filter->SetParams(params);
  TellCaptionOfKept();
}

// With nothing kept the tip stays empty, which replaces an earlier one. With five loaded
// conditions, {0} becomes 2.
void CFPFVAttributes::TellCaptionOfKept() {
  CFilterContainerPanel* panel = GetHostingPanel();
  if (!panel) return;
  CString tip;
  if (!m_kept.empty() && GetResData().GetTextData(u"caption_more", tip)) {
    CString count;
    count.Format(u"%d", static_cast<int>(m_kept.size()));
    tip.Replace(u"{0}", count);
  }
  panel->SetCaptionTip(tip);
}

void CFPFVAttributes::Modified() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

// Looks for the row that owns the control and marks the panel as modified once. The test for id 0
// matters because the third row's Or and And are 0 and would otherwise match a click notification
// with that id.
BOOL CFPFVAttributes::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  for (int row = 0; row < kRowCount; ++row) {
    const SRow& r = kAttributesRows[row];
    if (code == CBN_SELCHANGE && id == r.Attribute) {
      // The operators must be renewed before the value controls, which depend on the selected
      // operator.
      FillOperators(row);
      UpdateValueControls(row);
    } else if (code == CBN_SELCHANGE && id == r.Operator) {
      UpdateValueControls(row);
    } else if (!(code == EN_CHANGE && (id == r.Value || id == r.RangeStart || id == r.RangeEnd)) &&
               !(code == BN_CLICKED && (id == r.Bool || (id != 0 && (id == r.Or || id == r.And))))) {
      continue;
    }
    Modified();
    return TRUE;
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

// ---- the panel

BEGIN_MESSAGE_MAP(CFCPAttributes, CFilterContainerFormPanel)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFCPAttributes::CFCPAttributes(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"ATTRIBUTES") {}

// Destroys the window while the object is still a CFCPAttributes; in the base destructor the
// handlers of this class, OnDestroy among them, would no longer be reached.
CFCPAttributes::~CFCPAttributes() {
  if (GetSafeHwnd()) DestroyWindow();
}

CFPFVAttributes* CFCPAttributes::GetAttributesForm() const { return dynamic_cast<CFPFVAttributes*>(GetForm()); }

CFilterContainerFormView* CFCPAttributes::NewForm() { return new CFPFVAttributes(this); }

// Setting a timer that is already running restarts it, so a burst of events ends in one tick.
// Events at 0, 400 and 800 ms lead to a single refresh at about 1800 ms.
void CFCPAttributes::OnAppEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (event.m_nType != eAppEventEngine || !engineEvent || engineEvent->Major() != VXSimpleDB::kEventGroup) return;
  if (!GetSafeHwnd()) return;
  switch (engineEvent->Minor()) {
    case VXSimpleDB::eEventDomainCreated:
    case VXSimpleDB::eEventDomainChanged:
    case VXSimpleDB::eEventDomainDeleted:
    case VXSimpleDB::eEventDomainRenamed:
    case VXSimpleDB::eEventAttributeCreated:
    case VXSimpleDB::eEventAttributeUpdated:
    case VXSimpleDB::eEventAttributeDeleted: ::SetTimer(m_hWnd, kDefinitionsTimer, kEventDelayMs, nullptr); break;
    case VXSimpleDB::eEventDataCopied:
    case VXSimpleDB::eEventDataSet:
    case VXSimpleDB::eEventDataDeleted:
      // Changed values matter only to an enabled filter, whereas changed definitions alter the
      // lists and are followed in either state.
      if (IsEnabled()) ::SetTimer(m_hWnd, kValuesTimer, kEventDelayMs, nullptr);
      break;
    default: break;
  }
}

void CFCPAttributes::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kValuesTimer) {
    ::KillTimer(m_hWnd, kValuesTimer);
    // The conditions are unchanged, but other files may match them now, so the results are dropped
    // as well.
    SetModified(true);
    if (CRKQuery* query = m_container ? m_container->GetActiveQuery() : nullptr) query->ResetResults();
  } else if (nIDEvent == kDefinitionsTimer) {
    ::KillTimer(m_hWnd, kDefinitionsTimer);
    CFPFVAttributes* form = GetAttributesForm();
    if (!form || !form->GetSafeHwnd()) return;
    bool had[CFPFVAttributes::kRowCount];
    // Recorded before the refill, which moves rows with a deleted attribute to the prompt and so
    // erases the evidence.
    for (int row = 0; row < CFPFVAttributes::kRowCount; ++row) had[row] = form->RowHasAttribute(row);
    form->FillAttributeLists();
    // A condition whose attribute went must leave the filter, not match nothing.
    bool lost = form->KeepsMissingAttribute();
    // A row that had an attribute and now shows the prompt has lost it. New or renamed definitions
    // alone do not mark the panel as modified.
    for (int row = 0; row < CFPFVAttributes::kRowCount; ++row) lost = lost || (had[row] && !form->RowHasAttribute(row));
    if (lost) SetModified(true);
  } else {
    CFilterContainerFormPanel::OnTimer(nIDEvent);
  }
}

void CFCPAttributes::OnDestroy() {
  // Stops both timers while the window handle is still valid.
  for (UINT_PTR timer : {kDefinitionsTimer, kValuesTimer}) ::KillTimer(m_hWnd, timer);
  CFilterContainerFormPanel::OnDestroy();
}
