// CRKControlEditor::CInnerWnd: the editor's commands, its drop-down menu
// with the recent values and date shortcuts, the thesaurus and query
// commands (see RKControlEditor.h).
#include <memory>

#include "base/VXNLS.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

using CInner = CRKControlEditor::CInnerWnd;
using E = CRKControlEditor;

// The date items and which data types keep them.
struct EditorInnerDateItem {
  UINT id;
  bool date, time;  // DATETIME keeps them all
};
// An item with both flags false stays only for DATETIME. The plain select item carries both, so
// each of the three types keeps it, while a type outside those three loses all ten.
constexpr EditorInnerDateItem kEditorInnerDateItems[] = {
    {E::eCmdSelDate, true, true},          {E::eCmdSelDateToday, true, false},
    {E::eCmdSelDateYesterday, true, false}, {E::eCmdSelDateTomorrow, true, false},
    {E::eCmdSelDateNow, false, true},      {E::eCmdSelDateNoon, false, true},
    {E::eCmdSelDateMidnight, false, true}, {E::eCmdSelDateTodayNow, false, false},
    {E::eCmdSelDateTodayNoon, false, false}, {E::eCmdSelDateTodayMidnight, false, false},
};

// Answers false when the application object is of another class or has no clipboard manager. The
// commands below ignore the answer and count as handled either way.
bool EditorInnerCopy(const CString& strText) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  return clipboard && clipboard->CopyText(strText);
}

// A recent value as a menu item: one line, no mnemonics, at most 200 characters.
CString EditorInnerMenuText(const CString& strValue) {
  // Line breaks go without a space in their place, so "a\r\nb" reads "ab".
  CString text = strValue;
  text.Replace(u"\r\n", u"");
  text.Remove(u'\n');
  text.Remove(u'\r');
  // The doubled ampersand has to be replaced before the single one. "R&&D" then gives "R_D"; the
  // other way round it would give "R__D".
  text.Replace(u"&&", u"_");
  text.Replace(u"&", u"_");
  // The length is tested after the replacements, so it is the shown text that is measured and not
  // the stored value.
  if (text.GetLength() > E::kRecentLength) text = text.Left(E::kRecentCut) + u"...";
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlEditor::CInnerWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CInner::CInnerWnd(CRKControlEditor* pEditor) : m_pEditor(pEditor) {}

CInner::~CInnerWnd() = default;

// The last call this window gets, so the object ends itself here and must have been made with new.
// An editor that is still attached is told first; after the delete no member may be touched.
void CInner::PostNcDestroy() {
  if (m_pEditor) m_pEditor->InnerGone();
  delete this;
}

// For an editor that goes away while this window must live on, as during the menu loop in
// OpenMenu. The flag makes OpenMenu close the window once the menu is down, and the null pointer
// turns the handlers into no-ops until then.
void CInner::DetachFromEditor() {
  m_pEditor = nullptr;
  m_bDeleteWhenClosed = true;
}

// TRUE is answered even without a container. Nothing is filled then, and the default erase is
// skipped as well.
BOOL CInner::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pEditor ? m_pEditor->GetContainer() : nullptr;
  if (container) pDC->FillSolidRect(client, container->GetPalette().crControlBackground);
  return TRUE;
}

HBRUSH CInner::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (!m_pEditor) return nullptr;
  pDC->SetBkColor(m_pEditor->GetBackColor());
  pDC->SetTextColor(m_pEditor->GetTextColor());
  CBrush* brush = m_pEditor->GetBackBrush();
  return brush ? static_cast<HBRUSH>(brush->GetSafeHandle()) : nullptr;
}

// Takes the editor's two id ranges before the normal routing. An id outside them, a disabled
// command or a detached editor falls through to the base class.
BOOL CInner::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const bool ours = (nID >= E::eCmdQuery && nID <= E::eCmdRecentReset) ||
                    (nID >= E::eCmdEditCopy && nID <= E::eCmdEditUndo);
  if (ours && m_pEditor) {
    if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
      if (auto* ui = static_cast<CCmdUI*>(pExtra)) ui->Enable(IsEnabled(nID));
      return TRUE;
    }
    // A non-null pHandlerInfo means MFC only asks who would handle the command, so nothing may run
    // then. IsEnabled is asked again because a command can arrive without a menu having greyed it
    // first.
    if (nCode == CN_COMMAND && !pHandlerInfo && IsEnabled(nID) && HandleCommand(nID)) return TRUE;
  }
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Serves both the greying of menu items and the check before a command runs, so a rule changed
// here changes both.
bool CInner::IsEnabled(UINT nID) {
  CRKControlEditor::CRKControlEditorEdit* edit = m_pEditor ? m_pEditor->GetEdit() : nullptr;
  const CRKControlContainerWnd* container = m_pEditor ? m_pEditor->GetContainer() : nullptr;
  const bool readOnly = !m_pEditor || m_pEditor->IsReadOnly();
  // Without an edit window both ends stay 0, which reads as an empty selection and keeps copy and
  // cut off.
  int start = 0, end = 0;
  if (edit && edit->GetSafeHwnd()) edit->GetSel(start, end);
  switch (nID) {
    case E::eCmdEditCopy: return edit && start != end;
    case E::eCmdEditCut: return !readOnly && edit && start != end;
    case E::eCmdEditPaste:
    case E::eCmdThesOpen: return !readOnly;
    case E::eCmdEditUndo: return edit && edit->GetSafeHwnd() && edit->SendMessage(EM_CANUNDO) != 0;
    case E::eCmdEditSelectAll: return edit && edit->GetSafeHwnd();
    default:
      // The date items follow the container's read-only state, whereas cut, paste and the
      // thesaurus list follow the editor's own.
      if (nID >= E::eCmdSelDate && nID <= E::eCmdSelDateTodayMidnight) return container && !container->IsReadOnly();
      return true;
  }
}

// Runs one command; true means the id was known, not that something changed. It uses m_pEditor
// without a test, so a caller must have checked it, as OnCmdMsg does.
bool CInner::HandleCommand(UINT nID) {
  CRKControlEditor::CRKControlEditorEdit* edit = m_pEditor->GetEdit();
  const bool box = edit && edit->GetSafeHwnd();
  switch (nID) {
    case E::eCmdEditCopy: if (box) edit->SendMessage(WM_COPY); return true;
    case E::eCmdEditCut: if (box) edit->SendMessage(WM_CUT); return true;
    case E::eCmdEditPaste: if (box) edit->SendMessage(WM_PASTE); return true;
    case E::eCmdEditUndo: if (box) edit->SendMessage(EM_UNDO); return true;
    case E::eCmdEditSelectAll:
      if (box) {
        edit->SetSel(0, -1);
        edit->SendMessage(EM_SCROLLCARET);
      }
      return true;
    case E::eCmdOpenMenu: OpenMenu(); return true;
    case E::eCmdThesOpen: if (box) edit->OpenDropDown(false); return true;
    case E::eCmdThesAdd: AddToThesaurus(); return true;
    case E::eCmdRecentReset: ResetRecent(); return true;
    // The value is searched as one quoted phrase, with inner quotes doubled: say "hi" becomes "say
    // ""hi""". An empty value is passed on without quotes.
    case E::eCmdQuery: {
      CString text = m_pEditor->GetCurrentText();
      if (!text.IsEmpty()) {
        text.Replace(u"\"", u"\"\"");
        text = u"\"" + text + u"\"";
      }
      CRKTaskMetabase task(true);
      task.RunQuery(m_pEditor->GetTagID(), text);
      return true;
    }
    case E::eCmdCopyValue: {
      const CString text = m_pEditor->GetCurrentText();
      if (!text.IsEmpty()) EditorInnerCopy(text);
      return true;
    }
    case E::eCmdCopyTagName: {
      VXMetabase* metabase = m_pEditor->GetMetabase();
      CString name, line;
      // The copied line is the localized tag name, a tab and the value. When no name is found the
      // clipboard keeps what it has.
      if (metabase && metabase->GetFormattedTagName(m_pEditor->GetTagID(), VXMetabase::eFormatLocalized, name)) {
        line.Format(u"%s\t%s", name.GetString(), m_pEditor->GetCurrentText().GetString());
        EditorInnerCopy(line);
      }
      return true;
    }
    case E::eCmdCopyAsVariable: {
      VXMetabase* metabase = m_pEditor->GetMetabase();
      if (metabase) EditorInnerCopy(u"{File.MD." + metabase->GetTagKey(m_pEditor->GetTagID()) + u"}");
      return true;
    }
    case E::eCmdSelDate: RequestDate(); return true;
    default:
      // The range can start at today because the plain select item has its own case above.
      if (nID >= E::eCmdSelDateToday && nID <= E::eCmdSelDateTodayMidnight) {
        TakeDateShortcut(nID);
        return true;
      }
      if (nID >= E::eCmdRecentFirst && nID <= E::eCmdRecentLast) {
        // The id's distance from the first recent id is the index in the list: eCmdRecentFirst + 3
        // asks for the fourth value. BuildDropDownMenu numbers the items the same way.
        TakeRecent(static_cast<int>(nID - E::eCmdRecentFirst));
        return true;
      }
      return false;
  }
}

// Loads the menu resource, removes the date items that do not fit the tag's type and puts the
// recent values on top. Missing history only leaves out the recent part; false means there is no
// menu to show.
bool CInner::BuildDropDownMenu(CMenu& menu) {
  if (!m_pEditor) return false;
  if (!menu.GetSafeHmenu() && !menu.CreatePopupMenu()) return false;
  if (!CRKResManager::Instance()->GetMenu(E::kDropDownMenu, menu)) return false;
  const UINT type = m_pEditor->GetDataType();
  for (const EditorInnerDateItem& item : kEditorInnerDateItems) {
    // A date tag keeps select, today, yesterday and tomorrow; a time tag keeps select, now, noon
    // and midnight.
    const bool keep = type == VXMetabase::STag::eDateTime || (type == VXMetabase::STag::eDate && item.date) ||
                      (type == VXMetabase::STag::eTime && item.time);
    if (!keep) menu.DeleteMenu(item.id, MF_BYCOMMAND);
  }
  VXThesaurus* thesaurus = m_pEditor->GetThesaurus();
  const CRKControlContainerWnd* container = m_pEditor->GetContainer();
  VXThesaurus::SHistory history;
  if (thesaurus && container &&
      thesaurus->GetHistory(m_pEditor->GetTagID(), history, container->GetDisplayLanguage(), false)) {
    const auto& recent = history.Items[VXThesaurus::SHistory::eItemRecent];
    UINT inserted = 0;
    // The counter is both the position and the id offset, which keeps the list's order. Three
    // values take positions 0 to 2, and the separator then goes in at 3, above the resource's own
    // items.
    for (; inserted < recent.size() && inserted < static_cast<UINT>(E::kRecentShown); ++inserted)
      menu.InsertMenu(inserted, MF_BYPOSITION | MF_STRING, E::eCmdRecentFirst + inserted,
                      EditorInnerMenuText(recent[inserted].Keyword.Value()));
    if (inserted) menu.InsertMenu(inserted, MF_BYPOSITION | MF_SEPARATOR);
  }
  return true;
}

void CInner::OpenMenu() {
  CMenu menu;
  {
    // The inner block ends the wait cursor before the menu opens; otherwise it would stay on while
    // the user chooses.
    CWaitCursor wait;
    if (!BuildDropDownMenu(menu)) return;
  }
  CRect button = m_pEditor->GetValueRect();
  CPoint at(button.right, button.bottom);
  ClientToScreen(&at);
  UINT flags = TPM_RIGHTBUTTON;
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  // Tracking runs its own message loop, so the editor can detach before the call returns. From
  // here on m_pEditor has to be tested again.
  m_bInMenu = true;
  CXTPCommandBars::TrackPopupMenu(&menu, flags, at.x, at.y, AfxGetMainWnd(), nullptr, this);
  m_bInMenu = false;
  if (m_bDeleteWhenClosed) {
    // The close is posted because this method still runs on the object. Closing at once would lead
    // through PostNcDestroy to the delete while members are in use.
    PostMessage(WM_CLOSE);
    return;
  }
  if (m_pEditor && m_pEditor->GetEdit() && m_pEditor->GetEdit()->GetSafeHwnd()) m_pEditor->GetEdit()->SetFocus();
}

void CInner::TakeRecent(int nIndex) {
  VXThesaurus* thesaurus = m_pEditor->GetThesaurus();
  const CRKControlContainerWnd* container = m_pEditor->GetContainer();
  VXThesaurus::SHistory history;
  if (!thesaurus || !container ||
      !thesaurus->GetHistory(m_pEditor->GetTagID(), history, container->GetDisplayLanguage(), false))
    return;
  const auto& recent = history.Items[VXThesaurus::SHistory::eItemRecent];
  // The history is read anew and may be shorter than when the menu was built, so the index is
  // checked again.
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= recent.size()) return;
  // The stored keyword is set, not the menu text, which may have been cut and had its ampersands
  // replaced.
  m_pEditor->SetText(recent[static_cast<size_t>(nIndex)].Keyword.Value(), true);
  m_pEditor->Notify(CRKMBControl::eMsgChanged);
}

void CInner::ResetRecent() {
  CWaitCursor wait;
  VXThesaurus* thesaurus = m_pEditor->GetThesaurus();
  VXThesaurus::SHistory history;
  if (!thesaurus || !thesaurus->GetHistory(m_pEditor->GetTagID(), history, CString(), false)) return;
  // Only the recent list is emptied; the history's other lists are written back as they were read.
  history.Clear(VXThesaurus::SHistory::eItemRecent);
  thesaurus->SetHistory(history);
}

void CInner::AddToThesaurus() {
  const CString text = m_pEditor->GetCurrentText();
  const CRKControlContainerWnd* container = m_pEditor->GetContainer();
  if (text.IsEmpty() || !container) return;
  auto task = std::make_unique<CRKTaskThesaurus>();
  if (!task->AddElement(m_pEditor->GetTagID(), text, container->GetDisplayLanguage(), 0)) return;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // The manager receives the task by raw pointer, hence the release. Without a manager the
  // unique_ptr frees the task here.
  if (CRKTaskManager* manager = app ? app->GetTaskManager() : nullptr) manager->Add(task.release());
}

void CInner::TakeDateShortcut(UINT nID) {
  if (!m_pEditor) return;
  // The clock is read once, so noon and midnight belong to the same day as now even if the day
  // changes during the call.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const COleDateTime noon(now.GetYear(), now.GetMonth(), now.GetDay(), 12, 0, 0);
  const COleDateTime midnight(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
  const COleDateTimeSpan day(1, 0, 0, 0);
  COleDateTime picked = now;
  // Part is 0 for the day shortcuts, 1 for those that give a time of day and 2 for the combined
  // ones.
  int part = 0;
  switch (nID) {
    case E::eCmdSelDateToday: break;
    // COleDateTime counts days, so taking one off crosses month and year ends by itself: 1 January
    // gives 31 December.
    case E::eCmdSelDateYesterday: picked = now - day; break;
    case E::eCmdSelDateTomorrow: picked = now + day; break;
    case E::eCmdSelDateNow: part = 1; break;
    case E::eCmdSelDateNoon: picked = noon, part = 1; break;
    case E::eCmdSelDateMidnight: picked = midnight, part = 1; break;
    case E::eCmdSelDateTodayNow: part = 2; break;
    case E::eCmdSelDateTodayNoon: picked = noon, part = 2; break;
    case E::eCmdSelDateTodayMidnight: picked = midnight, part = 2; break;
    default: return;
  }
  CString text;
  m_pEditor->FormatDateTime(text, picked, part);
  if (text.IsEmpty()) return;
  m_pEditor->SetText(text, true);
  m_pEditor->Notify(CRKMBControl::eMsgChanged);
}

void CInner::RequestDate() {
  CString text;
  if (!m_pEditor->GetValueText(text)) return;
  VXNLS::SDateTime parsed;
  // Mode is 1 for a date tag, 2 for a time tag and 3 for everything else, matching the parser
  // chosen below.
  int mode = 3;
  bool ok = false;
  switch (m_pEditor->GetDataType()) {
    case VXMetabase::STag::eDate: mode = 1, ok = VXNLS::ParseFreeTextDate(text, parsed); break;
    case VXMetabase::STag::eTime: mode = 2, ok = VXNLS::ParseFreeTextTime(text, parsed); break;
    default: ok = VXNLS::ParseFreeTextDateTime(text, parsed); break;
  }
  COleDateTime start = parsed.dt;
  // An invalid start lets the dialog begin at the current time.
  if (!ok) start.SetStatus(COleDateTime::invalid);
  // This only asks for the picker; no value is set here. The control's ID goes along with the
  // request.
  if (CRKControlPanel* panel = m_pEditor->GetPanel())
    panel->RequestDateTimePicker(m_pEditor->GetControlID(), mode, start, 2);
}
