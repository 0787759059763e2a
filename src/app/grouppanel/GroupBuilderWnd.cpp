// The category builder: creation, colours, commands, engine events and
// the formula (layout and painting in GroupBuilderWndPaint.cpp, mouse,
// scrolling and drops in GroupBuilderWndInput.cpp; see GroupBuilderWnd.h).
#include "src/app/grouppanel/GroupBuilderWnd.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/grouppanel/GroupFormulaOperands.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

// Keeps a list of category rows and turns it into a formula that can be checked and stored in the
// catalogue's builder category. Commands, drops and engine events change the rows and then call
// BuildFormula, which writes the text into the read-only display. Validation and APPLY read the
// text back from there, so the display's window text is the one place the formula is held. The
// rows own their buttons; the pressed, hovered and context members are bare pointers into them and
// must be cleared when a row is freed.
constexpr DWORD kGroupBuilderSuccess = 10001;
constexpr UINT kGroupBuilderUpdateHint = 8;
constexpr DWORD kGroupBuilderDocking = 0x61;

struct GroupBuilderButton {
  int kind;
  const char16_t* caption;
};
// CreateGroup files each button under its kind, not under its place in this table, so the table
// needs each kind once but in no fixed order.
constexpr GroupBuilderButton kGroupBuilderButtons[CGroupBuilderWnd::kKinds] = {
    {CGroupBuilderWnd::eKindOr, u"OR"},    {CGroupBuilderWnd::eKindAnd, u"AND"},
    {CGroupBuilderWnd::eKindNot, u"NOT"},  {CGroupBuilderWnd::eKindOpen, u"("},
    {CGroupBuilderWnd::eKindClose, u")"},  {CGroupBuilderWnd::eKindUp, u"5"},
    {CGroupBuilderWnd::eKindDown, u"6"},   {CGroupBuilderWnd::eKindRemove, u"r"},
};

}  // namespace

// CreateGroup starts a row with OR active, and ClickEntry switches the three operators together,
// so the first active one found is also the only one. The result indexes the word table in
// BuildFormula and must stay within 0 to 2.
int CGroupBuilderWnd::SGroup::Operator() const {
  for (int kind : {eKindOr, eKindAnd, eKindNot})
    if (Entry(kind).Active) return kind;
  return eKindNot;
}

BEGIN_MESSAGE_MAP(CGroupBuilderWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_CTLCOLOR()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEMOVE()
ON_COMMAND_RANGE(CGroupBuilderWnd::eCmdApply, CGroupBuilderWnd::eCmdParensRightNone + CGroupBuilderWnd::kMaxParens,
                 OnCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CGroupBuilderWnd::eCmdApply,
                           CGroupBuilderWnd::eCmdParensRightNone + CGroupBuilderWnd::kMaxParens, OnUpdateCommandRange)
END_MESSAGE_MAP()

CGroupBuilderWnd::CGroupBuilderWnd()
    : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateHotKeyManagerFromMenu(kMenuToolbar, *m_pHotKeys, false, false);
}

// The window has to go here, while the members still exist and messages still reach this class's
// handlers. In a base destructor OnDestroy would no longer be called and the drop target would not
// be revoked.
CGroupBuilderWnd::~CGroupBuilderWnd() {
  if (m_hWnd) DestroyWindow();
}

CRKEngine5* CGroupBuilderWnd::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool CGroupBuilderWnd::Writable() const {
  CRKEngine5* engine = Engine();
  return engine && !engine->IsReadOnly();
}

BOOL CGroupBuilderWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL;
  return CRKCommandBarsSiteBase::PreCreateWindow(cs);
}

// Returning -1 makes the window's creation fail. The display must exist before BuildFormula, which
// writes only into a live window, and the brush before the display first asks for its colours.
int CGroupBuilderWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  UpdateColors();
  const DWORD style = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
  if (!m_display.Create(style, CRect(0, 0, 0, 0), this, kDisplayId)) return -1;
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal)) m_display.SetFont(font);
  if (CXTPCommandBars* bars = GetCommandBars())
    if (CXTPToolBar* bar = bars->Add(u"Toolbar", xtpBarTop)) {
      InitToolBar(bar);
      if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kMenuToolbar, bar);
      bar->EnableDocking(kGroupBuilderDocking);
    }
  BuildFormula();
  m_pDropTarget = std::make_unique<CDropTarget>(this);
  m_pDropTarget->Register(this);
  return 0;
}

void CGroupBuilderWnd::OnDestroy() {
  // Revoked before the base class handles the message, while the window handle that was registered
  // is still valid.
  if (m_pDropTarget) m_pDropTarget->Revoke();
  CRKCommandBarsSiteBase::OnDestroy();
}

void CGroupBuilderWnd::UpdateColors() {
  using PM = CRKPaintManager;
  m_crBack = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  m_crText = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192));
  m_crHighlight = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, RGB(255, 128, 0));
  m_cr3DLight = PM::LightenColor(m_crBack, 50);
  m_cr3DDark = PM::DarkenColor(m_crBack, 50);
  m_crActiveText = PM::LightenColor(m_crText, 50);
  m_crDisplayBack = PM::LightenColor(m_crBack, 16);
  // A CBrush holds one handle at a time, so the old one is freed before a new one is created. That
  // lets this method run again on each settings change.
  m_brush.DeleteObject();
  m_brush.CreateSolidBrush(m_crDisplayBack);
  if (m_hWnd) Invalidate();
}

// A read-only edit asks for its colours as a static control, so the CTLCOLOR_STATIC case covers
// the formula display. The brush returned stays owned by m_brush; Windows does not delete it.
HBRUSH CGroupBuilderWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CRKCommandBarsSiteBase::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkColor(m_crDisplayBack);
  pDC->SetTextColor(m_crText);
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

BOOL CGroupBuilderWnd::OnEraseBkgnd(CDC* pDC) { return CRKCommandBarsSiteBase::OnEraseBkgnd(pDC); }

void CGroupBuilderWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CGroupBuilderWnd::OnSetFocus(CWnd* pOldWnd) { CRKCommandBarsSiteBase::OnSetFocus(pOldWnd); }

BOOL CGroupBuilderWnd::PreTranslateMessage(MSG* pMsg) {
  if (VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, m_hWnd))
    return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

// The display gets each command first, so its copy and select-all handlers work for commands
// routed to the builder. What it does not handle goes on to the base class.
BOOL CGroupBuilderWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_display.GetSafeHwnd() && m_display.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- commands

void CGroupBuilderWnd::OnCommandRange(UINT nID) {
  switch (nID) {
    case eCmdApply: OnApply(); return;
    case eCmdCopy:
    case eCmdNew: ValidateFormula(); return;
    case eCmdReset:
      // Clearing the rows frees their buttons as well, so the four pointers into them are reset
      // before the layout runs.
      m_rows.clear();
      m_pPressed = m_pHovered = nullptr;
      m_pHoveredRow = m_pContextRow = nullptr;
      RecalcLayout();
      BuildFormula();
      Invalidate();
      return;
    default: break;
  }
  // What is left are the two runs of six count commands, and the offset from the start of a run is
  // the count. For example 45606 - 45603 sets three "(" and 45611 - 45609 sets two ")".
  if (nID < eCmdParensRightNone)
    SetParens(eKindOpen, static_cast<int>(nID - eCmdParensLeftNone));
  else
    SetParens(eKindClose, static_cast<int>(nID - eCmdParensRightNone));
}

void CGroupBuilderWnd::OnUpdateCommandRange(CCmdUI* pCmdUI) {
  const UINT id = pCmdUI->m_nID;
  const bool rows = !m_rows.empty();
  // Reset only empties the rows in memory, so unlike the commands below it is also offered when
  // the engine is read-only.
  if (id == eCmdReset) {
    pCmdUI->Enable(rows);
    return;
  }
  if (id <= eCmdNew) {
    pCmdUI->Enable(rows && Writable());
    return;
  }
  const bool left = id < eCmdParensRightNone;
  const int count = static_cast<int>(id - (left ? eCmdParensLeftNone : eCmdParensRightNone));
  // The count commands act on the row whose parenthesis button was clicked last, so without such a
  // row they are disabled. The check mark shows that row's present count.
  pCmdUI->Enable(m_pContextRow != nullptr && Writable());
  pCmdUI->SetCheck(m_pContextRow && m_pContextRow->Entry(left ? eKindOpen : eKindClose).Parens == count);
}

void CGroupBuilderWnd::SetParens(int kind, int count) {
  if (!m_pContextRow || (kind != eKindOpen && kind != eKindClose)) return;
  SEntry& entry = m_pContextRow->Entry(kind);
  // Active follows the count: 0 switches the parenthesis off and 1 to 5 switch it on. BuildFormula
  // relies on this and tests Active alone before it repeats the character.
  entry.Parens = std::clamp(count, 0, static_cast<int>(kMaxParens));
  entry.Active = entry.Parens != 0;
  BuildFormula();
  Invalidate();
}

// ---- rows

CString CGroupBuilderWnd::DisplayName(UINT categoryId) const {
  CString name;
  CRKEngine5* engine = Engine();
  if (!engine || engine->GetFullGroupName(categoryId, name, nullptr, false) != kGroupBuilderSuccess) return CString();
  name.Replace(u"|", u"| ");
  return name;
}

std::unique_ptr<CGroupBuilderWnd::SGroup> CGroupBuilderWnd::CreateGroup(UINT categoryId) const {
  auto row = std::make_unique<SGroup>();
  row->Id = categoryId;
  row->Name = DisplayName(categoryId);
  for (const GroupBuilderButton& button : kGroupBuilderButtons) {
    auto entry = std::make_unique<SEntry>();
    entry->Kind = button.kind;
    entry->Caption = button.caption;
    entry->Active = button.kind == eKindOr;
    // A bare back pointer that stays valid when rows are reordered, because the vector moves the
    // owning pointers and not the SGroup objects.
    entry->Owner = row.get();
    row->Entries[static_cast<size_t>(button.kind)] = std::move(entry);
  }
  return row;
}

bool CGroupBuilderWnd::InsertGroups(const std::vector<UINT>& ids, SGroup* pRow, int nPosition) {
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  const UINT builder = engine->GetBuilderGroupOid();
  // All rows are made here first and m_rows is touched only afterwards, so a refusal halfway
  // through the ids leaves the list as it was. A category that already has a row is not filtered
  // out and gets another one.
  std::vector<std::unique_ptr<SGroup>> made;
  for (UINT id : ids) {
    // The builder category is what APPLY writes to, so a row for it would make the formula refer
    // to itself.
    if (id == builder) continue;
    CString operand, name;
    if (!CGroupFormulaOperands::ForGroup(*engine, id, operand, &name)) {
      // One name the formula cannot carry: the drop is refused whole.
      if (!name.IsEmpty()) CGroupFormulaOperands::ShowRefused(name, this);
      return false;
    }
    made.push_back(CreateGroup(id));
  }
  // A null row matches nothing and gives end(), which means append. Inserting can move the
  // vector's storage, so the loop takes a fresh iterator from each insertion, adjusted to point at
  // the target row again.
  auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const auto& row) { return row.get() == pRow; });
  for (auto& row : made) {
    if (at == m_rows.end()) {
      m_rows.push_back(std::move(row));
      at = m_rows.end();
      continue;
    }
    // Before the row they keep their order; after it each goes right behind it.
    at = nPosition < 0 ? m_rows.insert(at, std::move(row)) + 1 : m_rows.insert(at + 1, std::move(row)) - 1;
  }
  return true;
}

// ---- the formula

void CGroupBuilderWnd::BuildFormula() {
  CRKEngine5* engine = Engine();
  CString text;
  for (size_t i = 0; i < m_rows.size() && engine; ++i) {
    const SGroup& row = *m_rows[i];
    CString operand;
    CString name;
    // A name that no longer reads back keeps its quoted text: validation names the fault.
    if (!CGroupFormulaOperands::ForGroup(*engine, row.Id, operand, &name)) operand.Format(u"\"%s\"", name.GetString());
    if (i > 0) {
      static constexpr const char16_t* kWords[] = {u" OR ", u" AND ", u" NOT "};
      // The words stand in the order of kinds 0 to 2, so the operator's kind is the index.
      text += kWords[row.Operator()];
    }
    if (row.Entry(eKindOpen).Active) text += CString(u'(', row.Entry(eKindOpen).Parens);
    text += operand;
    if (i > 0 && row.Entry(eKindClose).Active) text += CString(u')', row.Entry(eKindClose).Parens);
  }
  if (m_display.GetSafeHwnd()) m_display.SetWindowText(text);
}

CString CGroupBuilderWnd::GetFormulaText() const {
  CString text;
  if (m_display.GetSafeHwnd()) m_display.GetWindowText(text);
  return text;
}

bool CGroupBuilderWnd::ValidateFormula() {
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  int code = CRKGroupParser::eParseSuccess;
  try {
    // Parsing into a scratch record tests the text without touching the stored category. An
    // exception is turned into an error code, so that it is reported like any other failure and
    // does not leave the handler.
    CRKGroup5 scratch;
    code = scratch.SetExpression(engine->Catalog(), GetFormulaText()).Code;
  } catch (...) {
    code = CRKGroupParser::eErrorOperandFailed;
  }
  if (code == CRKGroupParser::eParseSuccess) return true;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowErrorMessage(static_cast<DWORD>(code), nullptr, this);
  return false;
}

void CGroupBuilderWnd::OnApply() {
  // The rows decide, not an older text: a rename since may have changed a name.
  BuildFormula();
  if (!ValidateFormula()) return;
  CRKEngine5* engine = Engine();
  const UINT builder = engine ? engine->GetBuilderGroupOid() : 0;
  CRKGroup5 record;
  // The stored record is read first and only then given the new expression, so its other fields go
  // back as they were read.
  if (!engine || engine->GetGroup(builder, &record) != kGroupBuilderSuccess) return;
  // The text is parsed again because the validation filled only its scratch record. SetGroup runs
  // only if this succeeds.
  if (record.SetExpression(engine->Catalog(), GetFormulaText()).Code != CRKGroupParser::eParseSuccess ||
      engine->SetGroup(&record, kGroupBuilderUpdateHint, 0) != kGroupBuilderSuccess)
    return;
  CWnd* pane = GetParent();
  // The pane's owner is preferred and its parent is the fallback. If neither is a category tree
  // the formula is still stored, but nothing is selected.
  CWnd* tree = pane ? (pane->GetOwner() ? pane->GetOwner() : pane->GetParent()) : nullptr;
  if (auto* groups = dynamic_cast<CViewPaneGroupTree*>(tree)) groups->GotoCategory(builder);
}

// ---- engine events

void CGroupBuilderWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    UpdateColors();
    return;
  }
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || event.m_pEvent->Major() != CRKEngine5::kEventGroup) return;
  const UINT id = event.m_pEvent->Data1();
  bool changed = false;
  if (event.m_pEvent->Minor() == CRKEngine5::eEventGroupChanged) {
    // The loop does not stop at the first match, since one category may have several rows. The
    // flag gathers their results, so a later row with an unchanged name cannot undo an earlier
    // change.
    for (auto& row : m_rows) {
      if (row->Id != id) continue;
      const CString name = DisplayName(id);
      changed = changed || name != row->Name;
      row->Name = name;
    }
  } else if (event.m_pEvent->Minor() == CRKEngine5::eEventGroupRemoved) {
    const size_t before = m_rows.size();
    std::erase_if(m_rows, [&](const auto& row) { return row->Id == id; });
    changed = m_rows.size() != before;
    // The pointers are dropped without checking which row they belonged to; one into a surviving
    // row is lost too, which costs only a hover or a menu target.
    if (changed) m_pPressed = m_pHovered = nullptr, m_pHoveredRow = m_pContextRow = nullptr;
  }
  // Events for categories without a row, and changes that leave the shown name alone, end here
  // without a new layout or repaint.
  if (!changed) return;
  RecalcLayout();
  // A renamed category is named anew at once: the display never shows a name it lost.
  BuildFormula();
  Invalidate();
}
