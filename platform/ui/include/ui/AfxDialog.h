#pragma once
// MFC's dialogs over the dialog manager (ui/Dialogs.h): CDialog, made from
// a template modelessly (Create, CreateIndirect) or run modally (DoModal);
// dialog data exchange (CDataExchange, DDX_Control); CDialogTemplate.
//
// A CDialog takes its window's messages from the moment the window exists,
// so WM_INITDIALOG reaches OnInitDialog through its message map, and IDOK
// and IDCANCEL reach OnOK and OnCancel as commands (from Enter, Escape, the
// default button or the close box).
//
// DoModal runs a loop of its own on the calling thread: the owner (the
// parent given, else the main window's top-level window) is disabled; the
// loop sends WM_KICKIDLE (MSGF_DIALOGBOX, the idle count) to the dialog
// while no message waits and it answers nonzero, and pumps every message
// through the thread's pump (pre-translation through the window tree, where
// CDialog::PreTranslateMessage runs IsDialogMessageW, then the thread
// object's); when EndDialog has been called the owner is enabled and
// activated again before the dialog is destroyed. A WM_QUIT taken by the
// loop ends the run with -1 and is posted again with its code, so the
// program's own loop still ends on it. A template that cannot be found or
// read, or a control of an unknown class, gives -1 with no window left.
//
// A program that a test starts can have its modal dialogs answered from the
// environment: ORVIDA_DIALOG_ANSWERS holds control ids separated by commas
// ("2,1"); each DoModal in turn, once its dialog is shown, takes the next
// one as a click of that button (WM_COMMAND with BN_CLICKED, handled in its
// turn by the dialog's own loop, so the dialog decides what the click does)
// and says itself on standard error ("Dialog [caption] -> id"). Once they
// are used up, dialogs run for the user again. The list is read at the
// first modal dialog; message boxes keep their own list (ui/MessageBox.h).
//
// Error rule: creation answers FALSE (DoModal -1) with the last error of
// the dialog manager; data exchange reports a failed validation by Fail,
// which UpdateData answers with FALSE.
#include "ui/AfxWin.h"
#include "ui/DialogTemplate.h"
#include "ui/Dialogs.h"
#include "ui/Export.h"
#include "win32/WinApp.h"
#include "win32/WinString.h"

// MFC's own messages: help for the command of the active window (lParam
// the help context, 0 for the window's own), and idle time in a modal loop.
#define WM_COMMANDHELP 0x0365
#define WM_KICKIDLE 0x036A

// What Fail throws (by value) and UpdateData catches: the user was told,
// nothing more is to be said.
class UIP_API CUserException {};

class UIP_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // ---- modeless: the dialog from its template, as a child of (or owned
  // by) the parent; FALSE when it cannot be made.
  virtual BOOL Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // The template must lie in a registered resource (its bytes end with it)
  // or, for the second form, in a global memory block.
  virtual BOOL CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr,
                              void* lpDialogInit = nullptr);
  virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

  // ---- modal
  // The result EndDialog gave, or -1 (see above).
  virtual INT_PTR DoModal();
  // ---- a modal run from a template in a global memory block (not owned;
  // it outlives the run): DoModal makes the dialog from it.
  BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
  // ----
  // Ends the modal run with the result (hides a modeless dialog).
  void EndDialog(int nResult);

  // ---- overridables
  // Exchanges the data into the controls (UpdateData(FALSE)); TRUE puts the
  // focus on the first tab stop.
  virtual BOOL OnInitDialog();
  // UpdateData(TRUE), and EndDialog(IDOK) when it succeeded.
  virtual void OnOK();
  virtual void OnCancel();
  // Keyboard and mouse messages of the dialog and its controls go through
  // IsDialogMessageW.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // ---- the controls
  // The focus to that control (its text selected when it is an edit).
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT nID);
  // DM_GETDEFID's answer: the id in the low word, DC_HASDEFID in the high.
  DWORD GetDefID() const;
  // Dialog units to pixels through this dialog's font.
  void MapDialogRect(LPRECT lpRect) const;

  // The help context of the dialog (HID_BASE_RESOURCE + it is what help
  // hears); 0: none.
  UINT m_nIDHelp = 0;
  // The template's name (an integer resource for an id), or null.
  LPCWSTR m_lpszTemplateName = nullptr;
  // ---- the template of InitModalIndirect, or null
  HGLOBAL m_hDialogTemplate = nullptr;
  // ----
  CWnd* m_pParentWnd = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

  // WM_INITDIALOG: calls OnInitDialog.
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  // WM_COMMANDHELP: the application's WinHelpInternal with the help context
  // (lParam, else HID_BASE_RESOURCE + m_nIDHelp); FALSE without m_nIDHelp.
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

  // The modal loop; its result is m_nModalResult.
  int RunModalLoop();
  BOOL ContinueModal() const { return m_bContinueModal; }
  int m_nModalResult = -1;

 private:
  // Makes the dialog from the template's bytes, its messages coming here.
  BOOL CreateFromTemplate(const void* bytes, size_t size, HINSTANCE module, CWnd* pParentWnd);
  // The parent given, else the main window's top-level window.
  HWND OwnerForModal() const;
  // An integer name travels as is; a text is kept here.
  CString m_strTemplateName;
  bool m_bContinueModal = false;
  // A WM_QUIT the modal loop took, to be posted again after the run.
  bool m_quitDuringModal = false;
  WPARAM m_quitCode = 0;
};

// ---- data exchange
class UIP_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // TRUE: from the controls into the members, validating; FALSE: into the
  // controls.
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

  // The control of that id, remembered for Fail; a missing control fails.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus back on the last prepared control (an edit's text
  // selected) and throws CUserException.
  [[noreturn]] void Fail();

  UINT m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

// Attaches the member to the control of that id (once), so the control's
// messages reach the member's message map.
UIP_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// ---- a template read from the resources
class UIP_API CDialogTemplate : public CObject {
 public:
  // A copy of the template at the pointer (which must lie in a registered
  // resource), or none.
  explicit CDialogTemplate(LPCDLGTEMPLATEW pTemplate = nullptr);
  ~CDialogTemplate() override;
  CDialogTemplate(const CDialogTemplate&) = delete;
  CDialogTemplate& operator=(const CDialogTemplate&) = delete;

  // A copy of the RT_DIALOG resource of that name (FindDialogTemplate's
  // search); FALSE when there is none or it cannot be read.
  BOOL Load(LPCWSTR lpDialogTemplateID);
  // The template's size in pixels through its own font (the system font
  // without DS_SETFONT); (0, 0) without a template.
  void GetSizeInPixels(SIZE* pSize) const;

  // The copy (global memory) and its size.
  HGLOBAL m_hTemplate = nullptr;
  DWORD m_dwTemplateSize = 0;
  // Whether the template has no font of its own.
  BOOL m_bSystemFont = FALSE;

 private:
  BOOL SetTemplate(const void* bytes, size_t size);
};
