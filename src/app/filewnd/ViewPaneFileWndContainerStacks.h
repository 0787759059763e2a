#pragma once
// CViewPaneFileWndContainerStacks: the stacks side pane (0xF200206) around
// the stack strip (control id 1000). It shows the stack of one file, the
// focused file of the file window when it asked: the top file first, then
// the other elements in the window's sort order, and the pane's title
// followed by the number of files in parentheses for a stack of two or
// more. A file in no stack leaves the strip empty with its "no stack" text.
// Asking waits (timer 1, the delay of the ask) so that moving the focus
// through many files loads one stack; timer 2 asks again after a show.
// A file the user picks in the strip is shown in the database view's
// preview pane as a chosen file, the file window's focus left alone.
//
// GUI thread only. Error rule: a stack that cannot be read shows as none.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "win32/WinString.h"

class CViewPaneFileWndContainerStacks : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneStacks;
  static constexpr UINT kIDStrip = 1000;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_STACKS";
  static constexpr const char16_t* kNoStackTextID = u"VXR_FILEVERSION_NOSTACK";
  // The strip's properties the pane sets.
  static constexpr int kPropertyEmptyText = 400;
  static constexpr int kProperty530 = 530, kProperty570 = 570, kProperty610 = 610;
  static constexpr UINT kAskDelay = 200, kAgainDelay = 500, kShownDelay = 2000, kExpandingDelay = 2000;

  CViewPaneFileWndContainerStacks();

  // Asks for the file's stack after the delay (a hidden pane only notes
  // that it is owed one).
  void Request(UINT nFileId, UINT nDelay);
  // The stored file's stack into the strip (timer 1).
  void LoadStack();
  UINT GetFileId() const { return m_nFileId; }
  UINT GetTopFileId() const { return m_nTopFileId; }
  // The title for a list of the count.
  static CString TitleFor(const CString& strTitle, size_t nFiles);

  // The focused file of NotifyPanes, with the delay as its value.
  void SetFile(const CRKCatFile5* file, int value) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void StoreLayout() override;
  int OnAppEvent(const SAppEvent& event) override;

 protected:
  UINT HostedControlID() const override { return kIDStrip; }
  void CreateHosted() override;
  void OnFocusPending() override;
  void OnTimer(UINT_PTR nIDEvent);
  // "VXThumbWndMsg" from the strip.
  LRESULT OnThumbWndMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  UINT FocusedFileId() const;
  // The strip emptied and laid out again.
  void EmptyStrip();
  void SetTitle(const CString& strTitle);
  CString PlainTitle() const;

  UINT m_nFileId = 0;
  UINT m_nTopFileId = 0;
};
