// The toolkit's task dialog, its window's life and its interface: the
// template, the modal and modeless runs, the buttons, the timers and the
// setters (ui/XTPTaskDialog.h). The parts and their layout are in
// XTPTaskDialogClient.cpp.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "dialogmgr/DialogManager.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/DialogTemplate.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/XTPTaskDialog.h"
#include "win32/GlobalMemory.h"
#include "win32/Sync.h"

namespace {

// The callback timer's period, as Windows' task dialog keeps it.
constexpr UINT kTaskDialogTimerPeriod = 200;

}  // namespace

CXTPTaskDialogFrame::CXTPTaskDialogFrame() = default;

CXTPTaskDialogFrame::~CXTPTaskDialogFrame() {
  // The window has to go while this class is still whole, since its WM_DESTROY handling uses the
  // members. Further derived parts are already gone by now, so their overrides are not called.
  if (m_hWnd) DestroyWindow();
  if (m_hTemplate) GlobalFree(m_hTemplate);
}

// An empty dialog in the dialog font: the parts are made once it exists.
bool CXTPTaskDialogFrame::MakeTemplate() {
  // Made once and reused by later runs.
  if (m_hTemplate) return true;
  // The 100 by 40 size is provisional; LayoutParts sets the real one.
  plat::ui::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 100, 40,
                             std::u16string(static_cast<LPCWSTR>(m_strWindowTitle)));
  // Besides the look of the text, this font sets the base units by which MapDialogRect scales the
  // layout.
  t.Font(8, u"MS Shell Dlg");
  const std::vector<BYTE> bytes = t.Bytes();
  m_hTemplate = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!m_hTemplate) return false;
  // Moveable memory has an address just while it is locked.
  std::memcpy(GlobalLock(m_hTemplate), bytes.data(), bytes.size());
  GlobalUnlock(m_hTemplate);
  return true;
}

INT_PTR CXTPTaskDialogFrame::DoModal() {
  // A program that a test starts answers its prompts from the script.
  if (const std::optional<int> answer =
          plat::ui::detail::ScriptedPromptAnswer(m_strWindowTitle.GetString(), m_strMainInstruction.GetString())) {
    // No window is made on this path, but the selected button is recorded as after a real run.
    m_nSelectedButton = *answer;
    return *answer;
  }
  // -1 tells a dialog that could not be set up from a button's id.
  if (!MakeTemplate() || !InitModalIndirect(m_hTemplate, m_pParentWnd)) return -1;
  // The object can be run again, so the state of the last run is cleared here. It has to happen
  // before the base call, which creates the window and gets to OnInitDialog.
  m_modeless = false;
  m_nSelectedButton = 0;
  m_placed = false;
  m_createdTold = false;
  return CDialog::DoModal();
}

BOOL CXTPTaskDialogFrame::Create(CWnd* pParentWnd) {
  // A null parent keeps the one given earlier.
  if (pParentWnd) m_pParentWnd = pParentWnd;
  if (!MakeTemplate()) return FALSE;
  m_modeless = true;
  m_nSelectedButton = 0;
  m_placed = false;
  m_createdTold = false;
  // OnInitDialog runs inside this call, so parts and layout are ready before the window is shown.
  if (!CreateIndirect(m_hTemplate, m_pParentWnd)) return FALSE;
  // Leads to the first WM_SHOWWINDOW, and through it to OnCreated.
  ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CXTPTaskDialogFrame::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template is made once: a title set since then is given here.
  SetWindowText(m_strWindowTitle);
  // Parts first, then layout: LayoutParts moves controls that exist and skips the others.
  CreateParts();
  LayoutParts();
  // OnTimer's elapsed time counts from here.
  m_timerStart = GetTickCount64();
  if (m_callbackTimer) ::SetTimer(m_hWnd, kCallbackTimer, kTaskDialogTimerPeriod, nullptr);
  if (m_progressShown && m_marquee) ::SetTimer(m_hWnd, kMarqueeTimer, m_marqueeInterval, nullptr);
  OnDialogConstructed();
  HWND focus = m_nDefaultButton ? ::GetDlgItem(m_hWnd, m_nDefaultButton) : nullptr;
  // Without a default button, or when its id has no control, the first tab stop takes the focus.
  if (!focus) focus = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
  if (m_nDefaultButton) SendMessage(DM_SETDEFID, static_cast<WPARAM>(m_nDefaultButton));
  if (focus) ::SetFocus(focus);
  // FALSE because the focus was set here; with TRUE the dialog manager would move it to the first
  // control.
  return FALSE;
}

// Ends the dialog in the way it was started. The id is stored first, so that it can already be
// read in OnDestroyed.
void CXTPTaskDialogFrame::CloseWith(int nButtonID) {
  m_nSelectedButton = nButtonID;
  if (m_modeless)
    DestroyWindow();
  else
    EndDialog(nButtonID);
}

void CXTPTaskDialogFrame::ButtonPressed(int id) {
  BOOL close = TRUE;
  // The handler can keep the dialog open by clearing the flag, or may close the window itself,
  // which is why m_hWnd is tested next.
  OnButtonClicked(id, close);
  if (!close || !m_hWnd) return;
  // Last chance to read the edit control before its window goes.
  KeepInputBoxText();
  CloseWith(id);
}

BOOL CXTPTaskDialogFrame::OnCommand(WPARAM wParam, LPARAM) {
  const int id = static_cast<int>(wParam & 0xFFFF);
  // Custom buttons may have any id, so they are looked up in the list rather than by range.
  const bool isButton = std::any_of(m_buttons.begin(), m_buttons.end(), [&](const Button& b) { return b.id == id; });
  if (id == kTaskDialogVerificationId) {
    // The check box has toggled itself by the time the command arrives; its state is just read
    // back.
    m_verificationChecked = ::SendDlgItemMessageW(m_hWnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
    OnVerificationClicked(m_verificationChecked ? TRUE : FALSE);
  } else if (id == kTaskDialogExpandoId) {
    m_expanded = !m_expanded;
    ::SetDlgItemTextW(m_hWnd, id, m_expanded ? m_strExpandedControlText : m_strCollapsedControlText);
    // The expanded text appears or goes, which changes the height of the window.
    LayoutParts();
  } else if (id == IDCANCEL && !::GetDlgItem(m_hWnd, IDCANCEL)) {
    // Escape and the close box: only where cancelling is allowed.
    if (m_cancellation) ButtonPressed(IDCANCEL);
  } else if (isButton || (id >= IDOK && id <= IDCLOSE && ::GetDlgItem(m_hWnd, id))) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    // ClickButton sends its command directly, without a real click, so a disabled button has to be
    // refused here.
    if (!button || ::IsWindowEnabled(button)) ButtonPressed(id);
  } else {
    return FALSE;
  }
  return TRUE;
}

LRESULT CXTPTaskDialogFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      // The first showing is the dialog's creation as the program sees it.
      if (wParam && !m_createdTold) {
        // Set before the handlers run, so that showing the window again from inside them does not
        // report the creation twice.
        m_createdTold = true;
        const LRESULT shown = CXTPTaskDialogClient::WindowProc(message, wParam, lParam);
        OnCreated();
        return shown;
      }
      break;
    case WM_PAINT:
      PaintClient();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The parts stand on the client's white, those of the footer on its band.
      return reinterpret_cast<LRESULT>(PartBackground(reinterpret_cast<HWND>(lParam)));
    case WM_ERASEBKGND:
      // Says that the background is done. PaintClient fills it, and erasing first would make it
      // flicker.
      return TRUE;
    case WM_TIMER:
      if (wParam == kCallbackTimer) {
        BOOL reset = FALSE;
        const ULONGLONG now = GetTickCount64();
        OnTimer(static_cast<DWORD>(now - m_timerStart), reset);
        // Uses the time taken before OnTimer ran, so the time spent in the handler counts towards
        // the next period.
        if (reset) m_timerStart = now;
        return 0;
      }
      if (wParam == kMarqueeTimer) {
        // Grows without limit here; PaintClient folds it into the bar's cycle.
        ++m_marqueeStep;
        InvalidateRect(&m_progressRect, FALSE);
        return 0;
      }
      break;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kCallbackTimer);
      ::KillTimer(m_hWnd, kMarqueeTimer);
      // Called while the input box handle is still set, so the program can read the text from the
      // control. The children are destroyed after the dialog's own WM_DESTROY.
      OnDestroyed();
      // From here GetInputBoxText answers from the stored string.
      m_hInputBox = nullptr;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_SETCURSOR:
    case WM_MOUSELEAVE: {
      LRESULT result = 0;
      // A message taken by a markup text goes no further, and its result, such as that for
      // WM_SETCURSOR, is returned as it is.
      if (MarkupMouse(message, wParam, lParam, &result)) return result;
      break;
    }
    default:
      break;
  }
  return CXTPTaskDialogClient::WindowProc(message, wParam, lParam);
}

// ---- the interface

CXTPTaskDialog::CXTPTaskDialog(CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  m_strExpandedControlText = u"Hide details";
  m_strCollapsedControlText = u"Show details";
}

void CXTPTaskDialog::Relayout() {
  // Without a window the setting is just stored, and OnInitDialog's layout picks it up.
  if (m_hWnd) LayoutParts();
}

void CXTPTaskDialog::SetWindowTitle(LPCTSTR pszText) {
  m_strWindowTitle = pszText;
  if (m_hWnd) SetWindowText(m_strWindowTitle);
}
void CXTPTaskDialog::SetMainInstruction(LPCTSTR pszText) { UpdateText(kTaskDialogMainInstructionId, m_strMainInstruction, pszText); }
void CXTPTaskDialog::SetContent(LPCTSTR pszText) { UpdateText(kTaskDialogContentId, m_strContent, pszText); }
void CXTPTaskDialog::SetFooter(LPCTSTR pszText) { UpdateText(kTaskDialogFooterId, m_strFooter, pszText); }
void CXTPTaskDialog::SetExpandedInformation(LPCTSTR pszText) { UpdateText(kTaskDialogExpandedId, m_strExpandedInformation, pszText); }
void CXTPTaskDialog::ExpandFooterArea(BOOL bExpandFooterArea) {
  m_expandFooterArea = bExpandFooterArea != FALSE;
  Relayout();
}
// Stored only: the details button takes its label when it is created and each time it is toggled.
void CXTPTaskDialog::SetExpandedControlText(LPCTSTR pszText) { m_strExpandedControlText = pszText; }
void CXTPTaskDialog::SetCollapsedControlText(LPCTSTR pszText) { m_strCollapsedControlText = pszText; }
void CXTPTaskDialog::SetExpandedByDefault(BOOL bExpanded) { m_expanded = bExpanded != FALSE; }
// Resolved to a handle in CreateParts, so it must be set before the dialog is created.
void CXTPTaskDialog::SetMainIcon(LPCWSTR pszIcon) { m_mainIcon = pszIcon; }
void CXTPTaskDialog::SetMainIcon(HICON hIcon) { m_hMainIcon = hIcon; }
void CXTPTaskDialog::SetFooterIcon(LPCWSTR pszIcon) { m_footerIcon = pszIcon; }
void CXTPTaskDialog::SetFooterIcon(HICON hIcon) { m_hFooterIcon = hIcon; }
void CXTPTaskDialog::SetCommonButtons(TASKDIALOG_COMMON_BUTTON_FLAGS buttons) { m_commonButtons = buttons; }
// The order of the calls is the order on the row or among the command links.
void CXTPTaskDialog::AddButton(LPCTSTR pszText, int nButtonID) { m_buttons.push_back(Button{nButtonID, pszText}); }
void CXTPTaskDialog::EnableCommandLinks(BOOL bEnable, BOOL bShowIcons) {
  m_commandLinks = bEnable != FALSE;
  m_commandLinkIcons = bShowIcons != FALSE;
}
void CXTPTaskDialog::SetDefaultButton(int nButtonID) {
  m_nDefaultButton = nButtonID;
  // With no window yet, OnInitDialog does this.
  if (m_hWnd) SendMessage(DM_SETDEFID, static_cast<WPARAM>(nButtonID));
}
void CXTPTaskDialog::EnableButton(int nButtonID, BOOL bEnable) {
  auto& off = m_disabledButtons;
  // Removing the id first keeps it in the list at most once, however often a button is disabled;
  // enabling is then the removal alone.
  off.erase(std::remove(off.begin(), off.end(), nButtonID), off.end());
  if (!bEnable) off.push_back(nButtonID);
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, nButtonID), bEnable);
}
void CXTPTaskDialog::ClickButton(int nButtonID) {
  // Sent, not posted: OnCommand runs before this returns, with the same handlers as a click, and
  // the dialog may be closed afterwards.
  if (m_hWnd) SendMessage(WM_COMMAND, MAKEWPARAM(nButtonID, BN_CLICKED), 0);
}
void CXTPTaskDialog::SetVerificationText(LPCTSTR pszText) { m_strVerificationText = pszText; }
void CXTPTaskDialog::SetVerifyCheckState(BOOL bChecked) {
  // BM_SETCHECK causes no click notice, so OnVerificationClicked is not called for a change made
  // here.
  m_verificationChecked = bChecked != FALSE;
  if (m_hWnd)
    ::SendDlgItemMessageW(m_hWnd, kTaskDialogVerificationId, BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Read by PrepareMarkup, so it takes effect when the parts are made or a text is next updated.
void CXTPTaskDialog::EnableMarkup(BOOL bEnable) { m_markup = bEnable != FALSE; }
void CXTPTaskDialog::EnableRelativePosition(BOOL bEnable) { m_relativePosition = bEnable != FALSE; }
void CXTPTaskDialog::SetWidth(int nWidth) {
  m_width = nWidth;
  Relayout();
}
void CXTPTaskDialog::EnableCancellation(BOOL bEnable) { m_cancellation = bEnable != FALSE; }
// Looked at in OnInitDialog, where the timer is started; a change while the dialog is open starts
// or stops nothing.
void CXTPTaskDialog::EnableCallbackTimer(BOOL bEnable) { m_callbackTimer = bEnable != FALSE; }

// ---- the input box

void CXTPTaskDialog::ShowInputBox(BOOL bShow) {
  m_inputBox = bShow != FALSE;
  Relayout();
}
void CXTPTaskDialog::SetInputBoxText(LPCTSTR pszText) {
  m_strInputBoxText = pszText;
  if (m_hInputBox) ::SetWindowTextW(m_hInputBox, m_strInputBoxText);
}
CString CXTPTaskDialog::GetInputBoxText() const {
  // While the box exists its live text counts; before and after, the stored one.
  return m_hInputBox ? InputBoxControlText() : m_strInputBoxText;
}

// ---- the progress bar

void CXTPTaskDialog::ShowProgressBar(BOOL bShow, BOOL bMarquee) {
  // Set before the marquee call, which looks at it to decide whether the timer should run. Passing
  // the current interval back leaves the speed unchanged.
  m_progressShown = bShow != FALSE;
  SetProgressBarMarquee(bMarquee, static_cast<int>(m_marqueeInterval));
  Relayout();
}
void CXTPTaskDialog::SetProgressBarRange(int nMinRange, int nMaxRange) {
  m_progressMin = nMinRange;
  // A reversed range collapses: 50 to 10 becomes 50 to 50, which PaintClient draws without a fill.
  // std::clamp also needs the lower bound not to exceed the upper.
  m_progressMax = std::max(nMinRange, nMaxRange);
  m_progressPos = std::clamp(m_progressPos, m_progressMin, m_progressMax);
  if (m_hWnd) InvalidateRect(&m_progressRect, FALSE);
}
void CXTPTaskDialog::SetProgressBarPos(int nProgressPos) {
  m_progressPos = std::clamp(nProgressPos, m_progressMin, m_progressMax);
  if (m_hWnd) InvalidateRect(&m_progressRect, FALSE);
}
void CXTPTaskDialog::SetProgressBarMarquee(BOOL bMarquee, int nInterval) {
  m_marquee = bMarquee != FALSE;
  // Zero or a negative interval falls back to 30 milliseconds.
  m_marqueeInterval = nInterval > 0 ? static_cast<UINT>(nInterval) : 30;
  if (!m_hWnd) return;
  // Setting a timer that is already running replaces it, so repeated calls do not add up. A hidden
  // bar needs no timer.
  if (m_marquee && m_progressShown)
    ::SetTimer(m_hWnd, kMarqueeTimer, m_marqueeInterval, nullptr);
  else
    ::KillTimer(m_hWnd, kMarqueeTimer);
  InvalidateRect(&m_progressRect, FALSE);
}
void CXTPTaskDialog::SetProgressBarState(int nState) {
  // Colours the bar that shows a position; the marquee keeps the normal colour.
  m_progressState = nState;
  if (m_hWnd) InvalidateRect(&m_progressRect, FALSE);
}
