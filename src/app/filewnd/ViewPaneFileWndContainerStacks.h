#pragma once
// CViewPaneFileWndContainerStacks: the stacks side pane (0xF200206) around
// the relations strip in stacks mode (control id 1000). It shows the stack
// of one file, the focused file of the file window when it asked: the top
// file first, then the other elements in the window's sort order, and the
// pane's title followed by the number of files in parentheses for a stack
// of two or more. The top is the strip's reference file, so captions are
// relative to its folder. A file in no stack leaves the strip empty with
// its "no stack" text.
// Asking waits (timer 1, the delay of the ask) so that moving the focus
// through many files loads one stack; timer 2 asks again after a show.
// What it shares with the versions pane (the strip's making, focus, events,
// settings and the preview of its current file) is in
// ViewPaneFileWndContainerRelations.h.
//
// GUI thread only. Error rule: a stack that cannot be read shows as none.
#include "src/app/filewnd/ViewPaneFileWndContainerRelations.h"
#include "win32/WinString.h"

class CViewPaneFileWndContainerStacks : public CViewPaneFileWndContainerRelations {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneStacks;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_STACKS";
  static constexpr const char16_t* kNoStackTextID = u"VXR_FILEVERSION_NOSTACK";
  static constexpr UINT kAskDelay = 200, kAgainDelay = 500, kShownDelay = 2000, kExpandingDelay = 2000;

  CViewPaneFileWndContainerStacks();

  // Asks for the file's stack after the delay (a hidden pane only notes
  // that it is owed one).
  void Request(UINT nFileId, UINT nDelay);
  // The stored file's stack into the strip (timer 1).
  void LoadStack();
  UINT GetFileId() const { return m_nFileId; }
  UINT GetTopFileId() const { return m_nTopFileId; }

  // The focused file of NotifyPanes, with the delay as its value.
  void SetFile(const CRKCatFile5* file, int value) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;

 protected:
  void OnFocusPending() override;
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nFileId = 0;
  UINT m_nTopFileId = 0;
};
