// CRKControlKWCurrentEditor, its edit and its auto-complete worker (see
// RKControlKWCurrentEditor.h).
#include "src/app/mdpanel/RKControlKWCurrentEditor.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXAutoCompleteListBox.h"
#include "imaging/VXPIP.h"
#include "engine/metabase/VXThesaurus.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"

namespace {

// The button pictures: cells of the tool strip, shown at half size and paler.
constexpr LONG kKWCEButtonStrip = 10;
constexpr UINT kKWCEListId = 1;
constexpr int kKWCEApplyCell = 13, kKWCEToggleCell = 9;
constexpr short kKWCEButtonPaler = -50;
// Opacity of the edit-mode icon, out of 255. OnPaint uses 64, about a quarter, when the files are
// read-only or the edit state is unchanged, and 192, about three quarters, once it is changed.
constexpr int kKWCEIconAlphaLow = 64, kKWCEIconAlphaHigh = 192;

// Callable from the worker as well as from the user-interface thread. Without a current log the
// text is dropped.
void KWCELog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddError(text.GetString(), line, CRKControlKWCurrentEditor::kLogSource);
}

// The thesaurus events that change element paths.
bool KWCEThesaurusChange(const SAppEvent& event) {
  // The type is tested before the engine event is touched, and an engine event without a payload
  // counts as no change.
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return false;
  const UINT code = event.m_pEvent->Minor();
  return event.m_pEvent->Major() == CRKControlKWCurrentEditor::kThesaurusEventGroup &&
         (code == 100 || code == 110 || code == 120 || code == 200);
}

// The rank of a candidate for the upper-case word; -1 when it is not listed.
int KWCERank(const CRKControlKWCurrentEditor::SSuggestItem& item, const CString& upperWord) {
  // A synonym ranks one step below the same kind of hit on an element itself, so the even ranks
  // are elements and the odd ones synonyms.
  const int synonym = item.bSynonym ? 1 : 0;
  // Traced for the word SEA: name SEA with the path SEA gives 0, name SEA deeper in a path gives
  // 2, name SEASIDE gives 4; a synonym adds 1 to each. The empty test keeps candidates that never
  // got a name out of the list.
  if (!item.strUpperName.IsEmpty() && item.strUpperName.Find(upperWord) >= 0) {
    if (item.strUpperName != upperWord) return 4 + synonym;
    return (item.strUpperPath == upperWord ? 0 : 2) + synonym;
  }
  // Reached when the name does not hold the word, so the hit comes from a parent in the path: BOAT
  // below SEA is listed for SEA with rank 6, or 7 as a synonym.
  if (!item.strUpperPath.IsEmpty() && item.strUpperPath.Find(upperWord) >= 0) return 6 + synonym;
  return -1;
}

}  // namespace

// ---- the worker

CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::CKWCEInnerEditDelegate(CInnerEdit* pEdit)
    : VXDelegate(u"CKWCEInnerEditDelegate"), m_pEdit(pEdit) {}

// Waits for the thread, because Invoke works on this object's members until it returns.
CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::~CKWCEInnerEditDelegate() { Stop(true); }

// With bWait false this just raises the kill flag, and the thread may still be running on return.
// With true it blocks without a time limit, so the caller must hold neither the thesaurus' keyword
// lock nor the edit's candidate lock: the worker may be waiting for one of them and would then
// never end.
void CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::Stop(bool bWait) {
  Kill();
  if (!bWait) return;
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

// True once the thread has been launched, not once the list is ready; that arrives later through
// SetCandidates. A failed launch is logged and returned as false, and exceptions do not leave this
// method.
bool CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::Start(VXThesaurus* pThesaurus, const CString& strLanguage,
                                                              const CString& strSeparator) {
  // The old run must have ended before the three members below change, since ListCandidates reads
  // them on the worker's thread without a lock of its own.
  Stop(true);
  m_pThesaurus = pThesaurus;
  m_strLanguage = strLanguage;
  m_strSeparator = strSeparator;
  try {
    if (BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false)) {
      ++m_nStarted;
      return true;
    }
    KWCELog(u"The auto-complete worker could not be started.", __LINE__);
  } catch (...) {
    KWCELog(u"The auto-complete worker could not be started.", __LINE__);
  }
  return false;
}

// False means the run was stopped half way and the items must not be used. True with no items, as
// when there is no thesaurus or no keyword entry, is a valid result: Invoke then hands over an
// empty list, which replaces the old suggestions.
bool CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::ListCandidates(CSuggestItems& items) {
  VXThesaurus::STEntry* entry = nullptr;
  if (!m_pThesaurus) return true;
  // The keywords window changes elements on the user-interface thread under
  // the same lock; nothing of the thesaurus is kept once it is let go.
  CSingleLock lock(&m_pThesaurus->CSKeywords(), TRUE);
  if (!m_pThesaurus->GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry) || !entry) return true;
  VXThesaurus::CPathMap paths;
  m_pThesaurus->ListElemPaths(CString(), entry->Elements, m_strLanguage, m_strSeparator, true, true, true, true, paths);
  for (const auto& [key, item] : paths) {
    // Checked at each path, so that a user-interface thread waiting in Stop is not held up until a
    // large thesaurus has been copied.
    if (IsKilled()) return false;
    SSuggestItem candidate;
    size_t index = 0;
    const VXThesaurus::SElement* element = item.Element;
    // The name in the chosen language is preferred, and the lookup with an empty language is the
    // fallback. Either call leaves the position of its hit in index, which is used just below.
    if (element && (VXThesaurus::FindByLang(element->Names, m_strLanguage, index) ||
                    VXThesaurus::FindByLang(element->Names, CString(), index))) {
      candidate.strUpperName = element->Names[index].Value();
      candidate.strUpperName.MakeUpper();
      candidate.strElemID = element->ID;
      // The map's key is one character longer than the path that is shown: a key of 5 characters
      // gives a path of 4. The std::max keeps an empty key from asking for a negative length.
      candidate.strPath = key.Left(std::max(0, key.GetLength() - 1));
      candidate.strUpperPath = candidate.strPath;
      candidate.strUpperPath.MakeUpper();
      candidate.bSynonym = item.IsSynonym;
    }
    // An element without a usable name is stored too, with all its strings empty; KWCERank gives
    // it -1, so it never reaches the list.
    items.push_back(std::move(candidate));
  }
  return true;
}

// Runs on the worker's thread. Everything thrown is caught and logged here, as no caller further
// up could handle it, and the edit then keeps its former candidates.
DWORD CRKControlKWCurrentEditor::CKWCEInnerEditDelegate::Invoke() {
  try {
    CSuggestItems items;
    // The kill flag is read once more after the listing, so that a run stopped at its very end
    // does not normally publish a list that is already out of date. m_nFinished therefore counts
    // lists handed over, not threads ended.
    if (ListCandidates(items) && !IsKilled() && m_pEdit) {
      m_pEdit->SetCandidates(std::move(items));
      ++m_nFinished;
    }
  } catch (const CRKException& e) {
    KWCELog(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    KWCELog(CString(e.what()), __LINE__);
  } catch (...) {
    KWCELog(u"The auto-complete worker failed.", __LINE__);
  }
  return 0;
}

// ---- the edit

BEGIN_MESSAGE_MAP(CRKControlKWCurrentEditor::CInnerEdit, VXAutoCompleteEdit)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_CONTROL_REFLECT(EN_CHANGE, OnInnerChange)
ON_WM_CONTEXTMENU()
ON_WM_RBUTTONDOWN()
ON_COMMAND(CRKControlKWCurrentEditor::kCmdQuery, OnQuery)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrentEditor::kCmdQuery, OnUpdateQuery)
ON_COMMAND_RANGE(CRKControlKWCurrentEditor::kCmdCopy, CRKControlKWCurrentEditor::kCmdCut, OnEditCommand)
ON_COMMAND_RANGE(CRKControlKWCurrentEditor::kCmdPaste, CRKControlKWCurrentEditor::kCmdPaste, OnEditCommand)
ON_COMMAND_RANGE(CRKControlKWCurrentEditor::kCmdSelectAll, CRKControlKWCurrentEditor::kCmdUndo, OnEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKControlKWCurrentEditor::kCmdCopy, CRKControlKWCurrentEditor::kCmdCut,
                           OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKControlKWCurrentEditor::kCmdPaste, CRKControlKWCurrentEditor::kCmdPaste,
                           OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(CRKControlKWCurrentEditor::kCmdSelectAll, CRKControlKWCurrentEditor::kCmdUndo,
                           OnUpdateEditCommand)
ON_COMMAND(CRKControlKWCurrentEditor::kCmdPasteSpecial, OnPasteSpecial)
ON_UPDATE_COMMAND_UI(CRKControlKWCurrentEditor::kCmdPasteSpecial, OnUpdatePasteSpecial)
ON_COMMAND(CRKControlKWCurrentEditor::kCmdNextFile, OnNextFile)
ON_COMMAND(CRKControlKWCurrentEditor::kCmdPrevFile, OnPrevFile)
END_MESSAGE_MAP()

CRKControlKWCurrentEditor::CInnerEdit::CInnerEdit(CRKControlKWCurrentEditor* pEditor)
    : m_pEditor(pEditor),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pWorker(std::make_unique<CKWCEInnerEditDelegate>(this)) {
  // PreTranslateMessage looks these commands' keys up through m_pHotKeys. A command missing here
  // can still be chosen from the menu, but its key is not translated by this edit.
  for (UINT command : {kCmdCopy, kCmdPaste, kCmdPasteSpecial, kCmdCut, kCmdUndo, kCmdSelectAll, kCmdNextFile,
                       kCmdPrevFile})
    m_pHotKeys->AddAccel(static_cast<LONG>(command));
}

// The worker goes first: it hands its list to this edit.
CRKControlKWCurrentEditor::CInnerEdit::~CInnerEdit() {
  if (m_pWorker) m_pWorker->Stop(true);
  m_pWorker.reset();
  // Destroyed here, while the object is still a CInnerEdit and its own handlers run. OnDestroy is
  // then entered with m_pWorker already null, which is why it tests the pointer.
  if (m_hWnd) DestroyWindow();
}

// Makes the suggestion list on first need; later calls return at once while its window exists. It
// is a popup, so the edit's small client area does not clip it, and it starts hidden with an empty
// rectangle. It takes the font the edit has at that moment.
void CRKControlKWCurrentEditor::CInnerEdit::CreateControl() {
  if (!m_pList) m_pList = std::make_unique<VXAutoCompleteListBox>(this);
  if (m_pList->m_hWnd) return;
  m_pList->CreateEx(0, u"LISTBOX", u"", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), this, kKWCEListId);
  if (m_pList->m_hWnd) m_pList->SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
}

// Can run several times for one object: CreateEdit destroys the window and creates it anew on each
// change between line and text mode. The candidates are members and survive that; the worker,
// stopped by OnDestroy, is started again here.
int CRKControlKWCurrentEditor::CInnerEdit::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXAutoCompleteEdit::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pWorker) m_pWorker = std::make_unique<CKWCEInnerEditDelegate>(this);
  if (m_pEditor && m_pEditor->AutoCompleteOn()) RestartWorker();
  return 0;
}

// The timer and the worker end before the base class takes the window down. The worker object
// itself is kept, ready for the next OnCreate.
void CRKControlKWCurrentEditor::CInnerEdit::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerRestart);
  if (m_pWorker) m_pWorker->Stop(true);
  VXAutoCompleteEdit::OnDestroy();
}

void CRKControlKWCurrentEditor::CInnerEdit::OnTimer(UINT_PTR nIDEvent) {
  // Killing the timer makes it fire once per ScheduleRestart; otherwise the thesaurus would be
  // listed again at every interval.
  if (nIDEvent == kTimerRestart) {
    ::KillTimer(m_hWnd, kTimerRestart);
    RestartWorker();
  }
  VXAutoCompleteEdit::OnTimer(nIDEvent);
}

// Windows also sends EN_CHANGE when a single-line edit gets its text by WM_SETTEXT, so SetText and
// the clearing in Apply come through here and update the filter just as typing does. A multi-line
// edit does not send it in that case.
void CRKControlKWCurrentEditor::CInnerEdit::OnInnerChange() {
  OnEnChange();
  if (CRKControlKeywordsWnd* owner = m_pEditor ? m_pEditor->GetOwner() : nullptr) owner->UpdateFilter();
}

// Stops the running worker even if auto-complete has been switched off meanwhile. Without an
// owner, a container or a thesaurus nothing is started and the candidates stay as they were.
void CRKControlKWCurrentEditor::CInnerEdit::RestartWorker() {
  if (!m_pWorker || !m_pEditor) return;
  m_pWorker->Stop(true);
  if (!m_pEditor->AutoCompleteOn()) return;
  CRKControlKeywordsWnd* owner = m_pEditor->GetOwner();
  const CRKControlContainerWnd* host = owner ? owner->GetContainer() : nullptr;
  VXThesaurus* thesaurus = host ? host->GetThesaurus() : nullptr;
  if (thesaurus) m_pWorker->Start(thesaurus, owner->Language(), owner->HierarchySeparator());
}

// Called on thesaurus changes, which may come in quick succession. Setting a timer whose id is
// already running starts its delay over, so a series of calls ends in one restart after the last
// of them.
void CRKControlKWCurrentEditor::CInnerEdit::ScheduleRestart() {
  if (!m_pWorker || !m_hWnd) return;
  // Signals without waiting, so the caller is not blocked; the wait comes in RestartWorker when
  // the timer fires.
  m_pWorker->Stop(false);
  ::SetTimer(m_hWnd, kTimerRestart, kRestartDelay, nullptr);
}

// Called from the worker's thread. The lock guards the swap against RankedPaths, which reads the
// list on the user-interface thread.
void CRKControlKWCurrentEditor::CInnerEdit::SetCandidates(CSuggestItems items) {
  CSingleLock lock(&m_csCandidates, TRUE);
  m_candidates = std::move(items);
}

size_t CRKControlKWCurrentEditor::CInnerEdit::CandidateCount() {
  CSingleLock lock(&m_csCandidates, TRUE);
  return m_candidates.size();
}

// The whole text is taken as one word, blanks included, because a keyword may consist of several
// words. The end is the last character's index, not one past it: "sea" gives 0 and 2, and an empty
// text gives 0 and -1 with false.
bool CRKControlKWCurrentEditor::CInnerEdit::ParseCurrentWord(int& nStart, int& nEnd, CString& word) {
  GetWindowText(word);
  nStart = 0;
  nEnd = word.GetLength() - 1;
  return !word.IsEmpty();
}

std::vector<std::pair<int, CString>> CRKControlKWCurrentEditor::CInnerEdit::RankedPaths(const CString& word) {
  CString upper = word;
  upper.MakeUpper();
  std::vector<std::pair<int, CString>> ranked;
  {
    // Held just while the matching paths are copied out; the sort below works on the copies, so
    // the worker is not kept waiting for it.
    CSingleLock lock(&m_csCandidates, TRUE);
    for (const SSuggestItem& item : m_candidates)
      if (const int rank = KWCERank(item, upper); rank >= 0) ranked.emplace_back(rank, item.strPath);
  }
  // By rank first, then in the locale's order. For SEA a rank 0 hit comes before a rank 4 hit,
  // whatever their spelling.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.Collate(b.second) < 0;
  });
  return ranked;
}

void CRKControlKWCurrentEditor::CInnerEdit::UpdateList(const CString& word) {
  // For an empty word the list keeps its former content; it is neither created nor cleared.
  if (word.IsEmpty()) return;
  CWaitCursor wait;
  CreateControl();
  if (!m_pList->m_hWnd) return;
  // Painting is off while the list is refilled, to avoid flicker and slow inserts. The path from
  // here to the matching TRUE must have no early return, or the list would stay unpainted.
  m_pList->SendMessage(WM_SETREDRAW, FALSE);
  m_pList->ResetContent();
  CClientDC dc(this);
  int selected = -1;
  for (const auto& [rank, path] : RankedPaths(word)) {
    const int index = m_pList->AddItem(&dc, path);
    m_pList->SetItemData(index, VXAutoCompleteListBox::kPrimaryHit);
    // Rank 0 is the element whose name and whole path are exactly the typed word. It is
    // preselected even if it is not at the top; with no such hit the first entry is selected.
    if (rank == 0) selected = index;
  }
  m_pList->SetCurSel(std::max(selected, 0));
  m_pList->SendMessage(WM_SETREDRAW, TRUE);
  m_pList->Invalidate(FALSE);
}

// The switch for the whole suggestion list: with auto-complete off the base class is not told to
// update, so candidates left from earlier are not shown.
void CRKControlKWCurrentEditor::CInnerEdit::UpdateControl() {
  if (m_pEditor && m_pEditor->AutoCompleteOn()) VXAutoCompleteEdit::UpdateControl();
}

// The item passed in is ignored: Apply reads the edit's own text. It is Apply and not Commit, so
// text mode is not left.
void CRKControlKWCurrentEditor::CInnerEdit::OnEditUpdate(const CString& /*item*/) {
  if (m_pEditor) m_pEditor->Apply();
}

// True means the key is used up and must go no further. Both PreTranslateMessage and WindowProc
// call this; a queued key used up in the first is not dispatched, so it is not handled twice.
bool CRKControlKWCurrentEditor::CInnerEdit::HandleKey(UINT nKey) {
  if (!m_pEditor) return false;
  CRKControlKeywordsWnd* owner = m_pEditor->GetOwner();
  if (nKey == VK_RETURN) {
    m_pEditor->Commit();
    return true;
  }
  if (nKey != VK_ESCAPE) return false;
  // Escape works in two steps: the first closes an open suggestion list and keeps the text, the
  // next clears the text and leaves the edit.
  if (ListVisible()) {
    ShowControl(false);
    return true;
  }
  SetWindowText(u"");
  // The cleared text must not count as a change, otherwise OnToggle would apply it in text mode
  // and, as it is empty, remove every keyword.
  SetModify(FALSE);
  if (owner && owner->IsTextMode()) {
    // Posted, so the mode changes after this key has been dealt with. OnLeaveTextMode tests the
    // mode again, as it may have changed by then.
    m_pEditor->PostMessage(kMsgLeaveTextMode, 0, 0);
  } else if (CRKControlKWCurrent* current = owner ? owner->GetCurrent() : nullptr; current && current->GetSafeHwnd()) {
    current->SetFocus();
  }
  return true;
}

BOOL CRKControlKWCurrentEditor::CInnerEdit::PreTranslateMessage(MSG* pMsg) {
  // Hot keys come before Return and Escape, and both before the base class. The first to use the
  // message ends the chain.
  if (m_pHotKeys && m_hWnd && m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, false, m_hWnd)) return TRUE;
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) && HandleKey(static_cast<UINT>(pMsg->wParam)))
    return TRUE;
  return VXAutoCompleteEdit::PreTranslateMessage(pMsg);
}

void CRKControlKWCurrentEditor::CInnerEdit::OnRButtonDown(UINT nFlags, CPoint point) {
  // Puts the focus here before the base class handles the button, so the edit is the active one
  // when its menu opens.
  SetFocus();
  VXAutoCompleteEdit::OnRButtonDown(nFlags, point);
}

void CRKControlKWCurrentEditor::CInnerEdit::OnContextMenu(CWnd*, CPoint point) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !m_pEditor) return;
  // A context menu called up by the keyboard arrives with the point (-1, -1). It is then opened at
  // the middle of the edit, converted to screen coordinates as a mouse position would be.
  if (point.x == -1 && point.y == -1) {
    CRect client;
    GetClientRect(&client);
    point = client.CenterPoint();
    ClientToScreen(&point);
  }
  resources->TrackPopupMenu(kMenuEdit, m_pEditor->GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, point.x,
                            point.y);
}

void CRKControlKWCurrentEditor::CInnerEdit::OnQuery() {
  CString text;
  GetWindowText(text);
  int start = 0, end = 0;
  GetSel(start, end);
  // A selection narrows the query: with "red sea" and its first three characters selected, "red"
  // is looked up; without a selection the whole text is.
  if (end > start) text = text.Mid(start, end - start);
  text.Trim();
  // The command is enabled for a text of blanks too, since OnUpdateQuery tests just the length;
  // after trimming, such a text is dropped here.
  if (text.IsEmpty()) return;
  CRKTaskMetabase task(true);
  task.RunKeywordQuery({text});
}

void CRKControlKWCurrentEditor::CInnerEdit::OnUpdateQuery(CCmdUI* pCmdUI) { pCmdUI->Enable(GetWindowTextLength() > 0); }

// The message map sends ranges of ids here. Each known command becomes the standard edit message,
// so undo and clipboard behave as in a plain edit; an id without a case does nothing.
void CRKControlKWCurrentEditor::CInnerEdit::OnEditCommand(UINT nID) {
  switch (nID) {
    case kCmdCopy: SendMessage(WM_COPY); break;
    case kCmdCut: SendMessage(WM_CUT); break;
    case kCmdPaste: SendMessage(WM_PASTE); break;
    case kCmdUndo: SendMessage(EM_UNDO); break;
    case kCmdSelectAll:
      SetSel(0, -1);
      SendMessage(EM_SCROLLCARET);
      break;
    default: break;
  }
}

void CRKControlKWCurrentEditor::CInnerEdit::OnUpdateEditCommand(CCmdUI* pCmdUI) {
  // Read-only blocks the commands that change the text. Copying and selecting stay enabled.
  const bool writes = pCmdUI->m_nID == kCmdCut || pCmdUI->m_nID == kCmdPaste || pCmdUI->m_nID == kCmdUndo;
  pCmdUI->Enable(!(writes && m_pEditor && m_pEditor->IsReadOnly()));
}

void CRKControlKWCurrentEditor::CInnerEdit::OnPasteSpecial() {
  if (!::IsClipboardFormatAvailable(CF_TEXT) && !::IsClipboardFormatAvailable(CF_UNICODETEXT)) ::MessageBeep(MB_OK);
}

void CRKControlKWCurrentEditor::CInnerEdit::OnUpdatePasteSpecial(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void CRKControlKWCurrentEditor::CInnerEdit::OnNextFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(true, true, false, true);
}

void CRKControlKWCurrentEditor::CInnerEdit::OnPrevFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(false, true, false, true);
}

// Keys sent straight to the edit take the same way as those of the queue.
LRESULT CRKControlKWCurrentEditor::CInnerEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE) && HandleKey(static_cast<UINT>(wParam)))
    return 0;
  // Swallows the characters that belong to Return, Ctrl+Return and Escape (27), whose key-down
  // messages have been dealt with above. Otherwise a single-line edit would beep and the
  // multi-line one would insert a line break.
  if (message == WM_CHAR && (wParam == u'\r' || wParam == u'\n' || wParam == 27)) return 0;
  return VXAutoCompleteEdit::WindowProc(message, wParam, lParam);
}

// ---- the editor

BEGIN_MESSAGE_MAP(CRKControlKWCurrentEditor, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_BN_CLICKED(CRKControlKWCurrentEditor::kIDApply, OnApply)
ON_BN_CLICKED(CRKControlKWCurrentEditor::kIDToggle, OnToggle)
ON_EN_CHANGE(CRKControlKWCurrentEditor::kIDEdit, OnEditChange)
ON_MESSAGE(CRKControlKWCurrentEditor::kMsgLeaveTextMode, OnLeaveTextMode)
END_MESSAGE_MAP()

CRKControlKWCurrentEditor::CRKControlKWCurrentEditor(CRKControlKeywordsWnd* pOwner)
    : m_pOwner(pOwner), m_pEdit(std::make_unique<CInnerEdit>(this)), m_pToolTips(std::make_unique<CXTPToolTipContext>()) {}

CRKControlKWCurrentEditor::~CRKControlKWCurrentEditor() {
  // The window must go while m_pEdit still exists: WindowProc and other handlers use it without a
  // null test, and destroying the window sends messages through them.
  if (m_hWnd) DestroyWindow();
}

BOOL CRKControlKWCurrentEditor::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // Keeps the general window styles in the upper half of the word and drops the lower half, where
  // control classes keep their own bits; ES_AUTOHSCROLL (0x80), for instance, is not taken over.
  // WS_CLIPCHILDREN stops OnPaint's fill from painting over the edit and the buttons.
  return CreateEx(0, nullptr, u"", (dwStyle & 0xFFFF0000u) | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

bool CRKControlKWCurrentEditor::AutoCompleteOn() const {
  return m_pOwner && (m_pOwner->GetPanelFlags() & kPanelAutoComplete) != 0;
}

int CRKControlKWCurrentEditor::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_pToolTips.get(), false);
  CreateEdit(false);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_btnToggle.Create(u"", style, CRect(), this, kIDToggle);
  m_btnApply.Create(u"", style, CRect(), this, kIDApply);
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  int itemWidth = 0;
  if (resources && resources->GetBitmap(kKWCEButtonStrip, strip) && strip && strip->HasImage()) {
    // Without a stored cell width the cells are taken to be square, as wide as the strip is high.
    if (!resources->GetBitmapItemWidth(kKWCEButtonStrip, itemWidth) || itemWidth <= 0) itemWidth = strip->Height();
    for (auto [button, cell] : {std::pair{&m_btnApply, kKWCEApplyCell}, std::pair{&m_btnToggle, kKWCEToggleCell}}) {
      VXPIP image;
      CBitmap bitmap;
      // A cell that cannot be cut out leaves its button without a picture; the button works all
      // the same.
      if (!strip->GetSlice(cell, itemWidth, image)) continue;
      image.Resize(50.0, VXPIP::eResampleBilinear, true);
      image.AdjustHSV(0, kKWCEButtonPaler, 0);
      // Detach lets the handle outlive the local CBitmap, whose destructor would otherwise delete
      // the picture the button has just been given.
      if (image.GetBitmap(bitmap, nullptr, 32)) button->SetBitmap(static_cast<HBITMAP>(bitmap.Detach()));
    }
  }
  // SetReadOnly may have been called before there were any windows and has then just stored the
  // flag; this brings the new edit and buttons into line with it.
  SetReadOnly(m_bReadOnly);
  // CreateEdit has already laid out the edit, but the buttons did not exist then.
  RecalcLayout();
  return 0;
}

// Builds the edit for one of the two modes. The window has to be replaced because ES_MULTILINE
// cannot be changed on an existing edit; the CInnerEdit object stays the same, so its candidates
// and list are kept.
void CRKControlKWCurrentEditor::CreateEdit(bool bMultiLine) {
  m_bTextMode = bMultiLine;
  if (!m_hWnd) return;
  // Read before the old window is destroyed; it is put back into the new one further down.
  const CString text = GetText();
  if (m_pEdit->GetSafeHwnd()) m_pEdit->DestroyWindow();
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_WANTRETURN |
                      (bMultiLine ? ES_AUTOVSCROLL | ES_MULTILINE : ES_AUTOHSCROLL);
  if (const CRKControlContainerWnd* host = m_pOwner ? m_pOwner->GetContainer() : nullptr) {
    VXAutoCompleteEdit::SColors& colors = m_pEdit->Colors();
    const CRKControlContainerWnd::SPalette& palette = host->GetPalette();
    colors.crBackground = palette.crControlBackground;
    // The old brush is released first, as this runs again at each mode change and the brush object
    // is reused.
    colors.brBackground.DeleteObject();
    colors.brBackground.CreateSolidBrush(palette.crControlBackground);
    colors.crText = palette.crControlText;
    colors.crSecondaryText = palette.crTextDimmed;
    colors.crSelectedBackground = palette.crBackgroundSelected;
    colors.crSelectedText = palette.crControlText;
  }
  m_pEdit->ShowSecondaryHits(true);
  m_pEdit->Create(style, CRect(), this, kIDEdit);
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontUser)) m_pEdit->SetFont(font);
  m_pEdit->SetWindowText(text);
  // Text carried over counts as unmodified, so leaving text mode without typing applies nothing.
  m_pEdit->SetModify(FALSE);
  m_pEdit->SetReadOnly(m_bReadOnly ? TRUE : FALSE);
  if (CRKResManager* resources = CRKResManager::Instance()) m_pEdit->SetCueBanner(resources->GetString(kCueText));
  RecalcLayout();
}

void CRKControlKWCurrentEditor::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const int metric = ::GetSystemMetrics(SM_CXVSCROLL);
  // The buttons are as wide as a scroll bar, but at least 16 pixels. With a metric of 17 and a
  // client width of 200, the toggle button starts at 166, the apply button at 183, and the edit
  // fills the room from kIconWidth to 166. In a window too narrow for that the edit gets the width
  // 0, not a negative one.
  const int a = metric > 15 ? metric : 16;
  const int w = client.Width(), h = client.Height();
  if (m_pEdit->GetSafeHwnd()) m_pEdit->MoveWindow(kIconWidth, 0, std::max(0, w - 2 * a - kIconWidth), h, TRUE);
  if (m_btnToggle.GetSafeHwnd()) m_btnToggle.MoveWindow(w - 2 * a, 0, a, h, TRUE);
  if (m_btnApply.GetSafeHwnd()) m_btnApply.MoveWindow(w - a, 0, a, h, TRUE);
}

CString CRKControlKWCurrentEditor::GetText() const {
  CString text;
  if (m_pEdit->GetSafeHwnd()) m_pEdit->GetWindowText(text);
  return text;
}

void CRKControlKWCurrentEditor::SetText(const CString& strText, bool bSelect) {
  if (!m_pEdit->GetSafeHwnd()) return;
  m_pEdit->SetWindowText(strText);
  // Text set by the program is not the user's change; OnToggle relies on this flag to decide
  // whether there is something to apply.
  m_pEdit->SetModify(FALSE);
  if (!bSelect) return;
  m_pEdit->SetFocus();
  m_pEdit->SetSel(0, -1);
  m_pEdit->SendMessage(EM_SCROLLCARET);
}

bool CRKControlKWCurrentEditor::IsModified() const { return m_pEdit->GetSafeHwnd() && m_pEdit->GetModify(); }

void CRKControlKWCurrentEditor::SetModified(bool bModified) {
  if (m_pEdit->GetSafeHwnd()) m_pEdit->SetModify(bModified ? TRUE : FALSE);
}

void CRKControlKWCurrentEditor::SetReadOnly(bool bReadOnly) {
  // Stored even without windows, so that CreateEdit and OnCreate can apply it later.
  m_bReadOnly = bReadOnly;
  if (m_pEdit->GetSafeHwnd()) {
    m_pEdit->SetReadOnly(bReadOnly ? TRUE : FALSE);
    m_pEdit->EnableWindow(bReadOnly ? FALSE : TRUE);
  }
  for (CXTPButton* button : {&m_btnApply, &m_btnToggle})
    if (button->GetSafeHwnd()) button->EnableWindow(bReadOnly ? FALSE : TRUE);
}

void CRKControlKWCurrentEditor::SetTextMode(bool bTextMode) {
  // A call with the mode already in force keeps the edit, its caret and its undo state. The second
  // condition creates an edit that is missing although the editor's window exists.
  if (bTextMode != m_bTextMode || (m_hWnd && !m_pEdit->GetSafeHwnd())) CreateEdit(bTextMode);
  m_bTextMode = bTextMode;
}

void CRKControlKWCurrentEditor::OnAppEvent(const SAppEvent& event) {
  // Element paths may have changed, so the candidates are collected again after the delay.
  if (KWCEThesaurusChange(event) && AutoCompleteOn()) m_pEdit->ScheduleRestart();
  // Repainted at every event, related to the thesaurus or not, because the icon shows state held
  // by the container and the keywords control.
  if (m_hWnd) Invalidate(FALSE);
}

// In text mode the text stands for the complete list, so it replaces the keywords; in line mode it
// is added to them. An empty text therefore removes every keyword in text mode and does nothing in
// line mode. The edit is cleared either way.
void CRKControlKWCurrentEditor::Apply() {
  if (m_bReadOnly || !m_pOwner) return;
  CString text = GetText();
  text.Trim();
  if (!text.IsEmpty()) {
    if (m_pOwner->IsTextMode()) m_pOwner->RemoveAllKeywords();
    m_pOwner->AddKeywords(text, true, nullptr);
  } else if (m_pOwner->IsTextMode()) {
    m_pOwner->RemoveAllKeywords();
  }
  SetText(CString());
  if (m_hWnd) Invalidate(FALSE);
}

// What Return and the apply button do. The order matters: Apply asks the owner whether it is in
// text mode to choose between replacing and adding, so the mode is left afterwards. The filter is
// updated explicitly, as clearing a multi-line edit sends no EN_CHANGE.
void CRKControlKWCurrentEditor::Commit() {
  if (m_bReadOnly || !m_pOwner) return;
  Apply();
  if (m_pOwner->IsTextMode()) m_pOwner->ToggleTextMode();
  m_pOwner->UpdateFilter();
}

void CRKControlKWCurrentEditor::OnApply() { Commit(); }

void CRKControlKWCurrentEditor::OnToggle() {
  if (!m_pOwner) return;
  // Typed changes to the list are applied before the mode is left. In line mode the pending text
  // is not applied.
  if (m_pOwner->IsTextMode() && IsModified()) Apply();
  m_pOwner->ToggleTextMode();
}

void CRKControlKWCurrentEditor::OnEditChange() {}

LRESULT CRKControlKWCurrentEditor::OnLeaveTextMode(WPARAM, LPARAM) {
  if (m_pOwner && m_pOwner->IsTextMode()) m_pOwner->ToggleTextMode();
  return 0;
}

// The editor's text and keys are its edit's: the keywords window and the
// lists speak to the editor as to the edit it holds.
LRESULT CRKControlKWCurrentEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool forEdit = message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH ||
                       message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
  // Until the edit has a window, as during the editor's own creation, these messages go to the
  // base class.
  if (forEdit && m_pEdit->GetSafeHwnd()) return m_pEdit->SendMessage(message, wParam, lParam);
  return CRKCommandBarsSiteBase::WindowProc(message, wParam, lParam);
}

// Returns the 1-based position of the tool under the point, or -1 for none: 1 is the icon, 2 the
// toggle button, 3 the apply button. A button without a window is left out and the following one
// moves up. pTI may be null when just the hit is wanted.
INT_PTR CRKControlKWCurrentEditor::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !m_hWnd) return -1;
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* host = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  struct Tool {
    CRect rect;
    const char16_t* text;
  };
  // The icon's area is one pixel wider than kIconWidth. It is tested first, so it wins where areas
  // overlap.
  std::vector<Tool> tools = {{CRect(0, 0, kIconWidth + 1, client.bottom), host && host->IsReadOnly() ? kTipReadOnly : kTipInactive}};
  for (const auto& [button, text] : {std::pair{&m_btnToggle, kTipToggle}, std::pair{&m_btnApply, kTipApply}}) {
    if (!button->GetSafeHwnd()) continue;
    CRect rect;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    tools.push_back({rect, text});
  }
  for (size_t k = 0; k < tools.size(); ++k) {
    if (!tools[k].rect.PtInRect(point)) continue;
    if (pTI) CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, tools[k].rect, static_cast<INT_PTR>(k + 1), resources->GetString(tools[k].text));
    return static_cast<INT_PTR>(k + 1);
  }
  return -1;
}

BOOL CRKControlKWCurrentEditor::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The edit is asked first, so its copy, paste, query and file commands work when they are routed
  // to the editor. What it does not handle goes on to the base class.
  if (m_pEdit->GetSafeHwnd() && m_pEdit->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CRKControlKWCurrentEditor::PreTranslateMessage(MSG* pMsg) {
  // The tooltips just watch the message; whether it is used up is decided by the base class.
  if (m_pToolTips && m_hWnd) m_pToolTips->FilterToolTipMessage(this, pMsg);
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

// ---- drawing and the edit-mode icon

void CRKControlKWCurrentEditor::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* host = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  // Fills the whole client area, since OnEraseBkgnd leaves it untouched. This must stay ahead of
  // the return below, which ends the drawing when there is no icon strip.
  dc.FillSolidRect(&client, host ? host->GetPalette().crBackground : RGB(255, 255, 255));
  const CRKControlKeywords* keywords = m_pOwner ? m_pOwner->GetControl() : nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  const LONG bitmap = CRKControlBase::GetIconSize() <= 16 ? CRKControlBase::kStateIconsSmall
                                                          : CRKControlBase::kStateIconsLarge;
  if (!keywords || !resources || !resources->GetBitmap(bitmap, strip) || !strip || !strip->HasImage()) return;
  int item = 0, alpha = 0;
  // Read-only files win over the edit state: cell 1, pale. Otherwise cell 2 is drawn, pale while
  // unchanged and strong once changed; in other states there is no icon.
  if (host && host->IsReadOnly()) {
    item = 1;
    alpha = kKWCEIconAlphaLow;
  } else if (keywords->GetEditState() == CRKControlBase::eEditUnchanged || keywords->GetEditState() == CRKControlBase::eEditChanged) {
    item = 2;
    alpha = keywords->GetEditState() == CRKControlBase::eEditUnchanged ? kKWCEIconAlphaLow : kKWCEIconAlphaHigh;
  } else {
    return;
  }
  const int side = strip->Height();
  // Centres the icon: a side of 16 in a height of 24 starts at 4. One taller than the window
  // starts at the top, so its lower part is cut off.
  const int y = side > client.Height() ? 0 : (client.Height() - side) / 2;
  strip->AlphaBlendSlice(&dc, item, side, 2, y, static_cast<BYTE>(alpha), true);
}

void CRKControlKWCurrentEditor::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CRKControlKWCurrentEditor::OnSetFocus(CWnd*) {
  // The editor does not keep the focus itself. The SetFocus calls in the mouse handlers thus end
  // in the edit.
  if (m_pEdit->GetSafeHwnd()) m_pEdit->SetFocus();
}

// Reports the background as done, because OnPaint covers all of it; erasing first would flicker.
BOOL CRKControlKWCurrentEditor::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CRKControlKWCurrentEditor::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  CRKControlContainerWnd* host = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  if (!host || !pDC) return nullptr;
  pDC->SetTextColor(host->GetPalette().crControlText);
  pDC->SetBkColor(host->GetPalette().crControlBackground);
  // The brush belongs to the container and must not be deleted by the receiver. It matches the
  // background colour set above, so text and empty area look alike.
  return static_cast<HBRUSH>(host->GetControlBrush()->GetSafeHandle());
}

// Switches editing of the keywords on or off by a click on the icon. With read-only files or
// without a keywords control it beeps and changes nothing.
void CRKControlKWCurrentEditor::ToggleEditMode() {
  const CRKControlContainerWnd* host = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  CRKControlKeywords* keywords = m_pOwner ? m_pOwner->GetControl() : nullptr;
  if (!keywords || (host && host->IsReadOnly())) {
    ::MessageBeep(MB_OK);
    return;
  }
  // A result other than 0 ends it here, with the pressed state, the keywords and the picture left
  // as they are.
  if (keywords->ToggleEditState() != 0) return;
  m_bIconPressed = keywords->GetEditState() == CRKControlBase::eEditChanged;
  // Switched off: the pending changes go and the files' keywords come back.
  if (!m_bIconPressed) m_pOwner->LoadKeywords();
  Invalidate(FALSE);
}

void CRKControlKWCurrentEditor::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnLButtonDown(nFlags, point);
  SetFocus();
  // Clicks to the right of the icon just move the focus to the edit.
  if (point.x < kIconWidth) ToggleEditMode();
}

// Windows sends the second of two quick clicks as a double click in place of a button-down.
// Treating it alike makes two quick clicks toggle twice.
void CRKControlKWCurrentEditor::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnLButtonDblClk(nFlags, point);
  SetFocus();
  if (point.x < kIconWidth) ToggleEditMode();
}
