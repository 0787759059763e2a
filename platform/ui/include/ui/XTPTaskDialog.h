#pragma once
// The toolkit's task dialog: a dialog of our own (a CDialog made from a
// template held in a global block) that shows a main instruction, a content
// text, expanded information behind a details button, command links, a
// progress bar, a verification check box, a row of common buttons and a
// footer with its icon. CXTPTaskDialogClient keeps what the dialog shows and
// lays it out; CXTPTaskDialogFrame is its window's life (modal and modeless
// runs, buttons, timers); CXTPTaskDialog is the program's interface.
//
// Layout: the client is SetWidth's dialog units wide (the dialog's font;
// 0: kTaskDialogDefaultWidth), and exactly as high as its parts, top to
// bottom: the main icon beside the main instruction and the content (and the
// expanded information unless it goes to the footer), the command links one
// under another, the progress bar, the row of the verification check box,
// the details button and the common buttons (right-aligned), then the footer
// band with its icon and text (and the expanded information when
// ExpandFooterArea puts it there). Texts wrap to the width; a setter called
// while the dialog shows lays it out again.
//
// Texts are statics (the standard STATIC window class); with EnableMarkup a
// text that parses as the markup engine's language is drawn by the client
// through the engine instead, its hyperlinks (their Tag the link) reaching
// OnHyperlinkClicked. A text that does not parse shows as plain text. The
// progress bar is the client's own drawing: its range, position and state
// colour, or a marquee block that moves with the marquee's timer.
//
// Results: the id of the button that closed the dialog (common buttons
// answer IDOK, IDYES, IDNO, IDCANCEL, IDRETRY, IDCLOSE); Escape and the
// close box answer IDCANCEL when a Cancel button exists or cancellation is
// enabled, else nothing happens. OnButtonClicked may keep the dialog open.
// The verification check box's state stays readable after the run.
//
// The input box (ShowInputBox) is an edit under the content, across the
// text column; what it holds when a button closes the dialog stays readable
// after the run (GetInputBoxText) until the program sets another text.
//
// The callback timer (EnableCallbackTimer) calls OnTimer about every 200 ms
// with the milliseconds since the dialog was made or the timer last reset.
//
// Error rule: DoModal answers -1 and Create FALSE when the window cannot be
// made; the setters answer nothing and take effect at once when the window
// exists, else when it is made.
#include <memory>
#include <vector>

#include "ui/AfxDialog.h"
#include "ui/Export.h"

// The common buttons.
#define TDCBF_OK_BUTTON 0x0001
#define TDCBF_YES_BUTTON 0x0002
#define TDCBF_NO_BUTTON 0x0004
#define TDCBF_CANCEL_BUTTON 0x0008
#define TDCBF_RETRY_BUTTON 0x0010
#define TDCBF_CLOSE_BUTTON 0x0020
typedef int TASKDIALOG_COMMON_BUTTON_FLAGS;

// The stock task-dialog icons (SetMainIcon, SetFooterIcon).
#define TD_WARNING_ICON MAKEINTRESOURCEW(-1)
#define TD_ERROR_ICON MAKEINTRESOURCEW(-2)
#define TD_INFORMATION_ICON MAKEINTRESOURCEW(-3)
#define TD_SHIELD_ICON MAKEINTRESOURCEW(-4)

// The progress bar's states.
#define PBST_NORMAL 0x0001
#define PBST_ERROR 0x0002
#define PBST_PAUSED 0x0003

class CXTPMarkupContext;
class CXTPMarkupObject;
class CXTPMarkupRoutedEventArgs;

// The ids of the dialog's own parts (its statics, check box and details
// button), above any id a program gives its command links.
inline constexpr int kTaskDialogMainInstructionId = 0xE001, kTaskDialogContentId = 0xE002,
                     kTaskDialogExpandedId = 0xE003, kTaskDialogFooterId = 0xE004, kTaskDialogMainIconId = 0xE005,
                     kTaskDialogFooterIconId = 0xE006, kTaskDialogVerificationId = 0xE007,
                     kTaskDialogExpandoId = 0xE008, kTaskDialogInputBoxId = 0xE009;
// The width in dialog units when SetWidth gave none.
inline constexpr int kTaskDialogDefaultWidth = 220;

class UIP_API CXTPTaskDialogClient : public CDialog {
 public:
  CXTPTaskDialogClient();
  ~CXTPTaskDialogClient() override;

  // ---- notifications (overridable; the base does nothing)
  // The window exists, its parts are made and laid out, before it shows.
  virtual void OnDialogConstructed() {}
  // The window shows.
  virtual void OnCreated() {}
  // A button was pressed (or clicked through ClickButton): setting
  // bCloseDialog to FALSE keeps the dialog open.
  virtual void OnButtonClicked(int /*nButtonID*/, BOOL& /*bCloseDialog*/) {}
  // The callback timer: the milliseconds since the dialog was made or since
  // the last reset; bReset TRUE starts them again.
  virtual void OnTimer(DWORD /*dwMilliSeconds*/, BOOL& /*bReset*/) {}
  virtual void OnHyperlinkClicked(LPCTSTR /*pszURL*/) {}
  virtual void OnVerificationClicked(BOOL /*bChecked*/) {}
  // The window is being destroyed.
  virtual void OnDestroyed() {}
  // ----

  // Makes the common buttons and the command links (or, without command
  // links, the program's buttons in the row before the common ones) as
  // children of the window: how many it made. Overrides may relabel them.
  virtual int CreateCommandButtons();
  // Makes the input box's control when the dialog has an input box: the
  // base makes a plain edit with the input box's text at its rectangle and
  // the dialog's font; an override may make another control, which it
  // keeps in m_hInputBox. FALSE when the control cannot be made (TRUE also
  // without an input box).
  virtual BOOL CreateInputBox();

 protected:
  struct Button {
    int id;
    CString text;
  };
  struct Part;
  // Makes the statics, icons, check box and details button; then the
  // buttons through CreateCommandButtons.
  void CreateParts();
  // Moves every part to its place and gives the window its size.
  void LayoutParts();
  void PaintClient();
  // What a part's widget paints behind itself (WM_CTLCOLORSTATIC).
  HBRUSH PartBackground(HWND part);
  // The markup of the parts that show it; null without EnableMarkup.
  void PrepareMarkup();
  BOOL MarkupMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnMarkupHyperlink(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args);
  // Keeps the text in its field and shows it in the part of that id.
  void UpdateText(int id, CString& field, LPCTSTR text);
  HICON IconOf(LPCWSTR icon, int size) const;

  // ---- what the dialog shows
  CString m_strWindowTitle;
  CString m_strMainInstruction;
  CString m_strContent;
  CString m_strFooter;
  CString m_strExpandedInformation;
  CString m_strExpandedControlText;
  CString m_strCollapsedControlText;
  CString m_strVerificationText;
  LPCWSTR m_mainIcon = nullptr;
  LPCWSTR m_footerIcon = nullptr;
  HICON m_hMainIcon = nullptr;
  HICON m_hFooterIcon = nullptr;
  TASKDIALOG_COMMON_BUTTON_FLAGS m_commonButtons = 0;
  std::vector<Button> m_buttons;
  std::vector<int> m_disabledButtons;
  int m_nDefaultButton = 0;
  bool m_commandLinks = false;
  bool m_commandLinkIcons = true;
  bool m_verificationChecked = false;
  bool m_expanded = false;
  bool m_expandFooterArea = false;
  bool m_markup = false;
  bool m_relativePosition = true;
  // ---- the input box
  bool m_inputBox = false;
  CString m_strInputBoxText;
  RECT m_inputBoxRect{};
  HWND m_hInputBox = nullptr;
  CString InputBoxControlText() const;
  // The control's text into m_strInputBoxText (a button closes the dialog).
  void KeepInputBoxText();
  // ----
  bool m_cancellation = false;
  bool m_callbackTimer = false;
  int m_width = 0;
  // ---- the progress bar
  bool m_progressShown = false;
  bool m_marquee = false;
  int m_progressMin = 0;
  int m_progressMax = 100;
  int m_progressPos = 0;
  int m_progressState = PBST_NORMAL;
  int m_marqueeStep = 0;
  UINT m_marqueeInterval = 30;
  RECT m_progressRect{};
  // ---- the footer band's top, for the painting
  LONG m_footerTop = 0;
  // ---- markup
  std::unique_ptr<Part[]> m_markupParts;
  CXTPMarkupContext* m_markupContext = nullptr;
  HFONT m_hBoldFont = nullptr;
  HBRUSH m_hBandBrush = nullptr;
  HICON m_hLinkIcon = nullptr;
  bool m_placed = false;
};

class UIP_API CXTPTaskDialogFrame : public CXTPTaskDialogClient {
 public:
  CXTPTaskDialogFrame();
  ~CXTPTaskDialogFrame() override;

  // The modal run: the id of the button that closed it, -1 when the window
  // could not be made.
  INT_PTR DoModal() override;
  // A modeless task dialog, shown at once; it closes (its window destroyed)
  // when a button closes it. FALSE when it cannot be made.
  BOOL Create(CWnd* pParentWnd = nullptr);
  // The button that closed the dialog (0 while none has).
  int GetSelectedButtonId() const { return m_nSelectedButton; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
  // Closes the dialog with the button (modal: its result).
  void CloseWith(int nButtonID);
  // Timer ids of the window.
  static constexpr UINT_PTR kCallbackTimer = 1, kMarqueeTimer = 2;

 private:
  bool MakeTemplate();
  void ButtonPressed(int id);
  HGLOBAL m_hTemplate = nullptr;
  bool m_modeless = false;
  bool m_createdTold = false;
  int m_nSelectedButton = 0;
  ULONGLONG m_timerStart = 0;
};

class UIP_API CXTPTaskDialog : public CXTPTaskDialogFrame {
 public:
  explicit CXTPTaskDialog(CWnd* pParentWnd = nullptr);

  void SetWindowTitle(LPCTSTR pszText);
  void SetMainInstruction(LPCTSTR pszText);
  void SetContent(LPCTSTR pszText);
  void SetFooter(LPCTSTR pszText);
  void SetExpandedInformation(LPCTSTR pszText);
  // The expanded information goes to the footer band instead of under the
  // content.
  void ExpandFooterArea(BOOL bExpandFooterArea = TRUE);
  // The details button's text while expanded; the collapsed one is
  // SetCollapsedControlText's ("Show details" and "Hide details" unless set).
  void SetExpandedControlText(LPCTSTR pszText);
  void SetCollapsedControlText(LPCTSTR pszText);
  void SetExpandedByDefault(BOOL bExpanded = TRUE);
  // An icon: a stock task-dialog icon (TD_..._ICON), a system icon
  // (IDI_...), or the program's icon resource; or a handle (not owned).
  void SetMainIcon(LPCWSTR pszIcon);
  void SetMainIcon(HICON hIcon);
  void SetFooterIcon(LPCWSTR pszIcon);
  void SetFooterIcon(HICON hIcon);
  void SetCommonButtons(TASKDIALOG_COMMON_BUTTON_FLAGS buttons);
  // A program's button: with command links a link whose text's second line
  // (after "\n") is its note, else a push button in the row.
  void AddButton(LPCTSTR pszText, int nButtonID);
  // Command links show the theme's arrow ("go-next") unless bShowIcons is FALSE.
  void EnableCommandLinks(BOOL bEnable = TRUE, BOOL bShowIcons = TRUE);
  void SetDefaultButton(int nButtonID);
  void EnableButton(int nButtonID, BOOL bEnable = TRUE);
  // As if the user pressed it.
  void ClickButton(int nButtonID);
  void SetVerificationText(LPCTSTR pszText);
  void SetVerifyCheckState(BOOL bChecked = TRUE);
  BOOL IsVerificationChecked() const { return m_verificationChecked; }
  void EnableMarkup(BOOL bEnable = TRUE);
  // Over the parent window (else the screen's work area).
  void EnableRelativePosition(BOOL bEnable = TRUE);
  // The client's width in dialog units.
  void SetWidth(int nWidth);
  // Escape and the close box answer IDCANCEL without a Cancel button too.
  void EnableCancellation(BOOL bEnable = TRUE);
  void EnableCallbackTimer(BOOL bEnable = TRUE);
  // ---- the input box
  void ShowInputBox(BOOL bShow = TRUE);
  void SetInputBoxText(LPCTSTR pszText);
  // The control's text while the dialog shows, else the kept one.
  CString GetInputBoxText() const;
  // ---- the progress bar
  void ShowProgressBar(BOOL bShow, BOOL bMarquee = FALSE);
  void SetProgressBarRange(int nMinRange, int nMaxRange);
  void SetProgressBarPos(int nProgressPos);
  // The marquee on or off, its block moving every nInterval milliseconds.
  void SetProgressBarMarquee(BOOL bMarquee = TRUE, int nInterval = 30);
  void SetProgressBarState(int nState);
  int GetProgressBarPos() const { return m_progressPos; }

 private:
  void Relayout();
};
