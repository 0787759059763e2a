#pragma once
// CRKSlideShowWnd: the slide show window of the database view, first
// slice. The view makes it a child (control id 200) that it owns; Start
// takes the files of the show with the start value and the options. It
// paints an empty dark client; the show itself is still to come.
// Application event 1 switches its top-most place on
// (parameter 1) or off.
//
// It tells its owner through the registered message "CRKSlideShowWndMsg";
// wParam 0 asks the owner to end the show.
//
// GUI thread only. Nothing here fails but the window's creation.
#include <vector>

#include "ui/AfxWin.h"

struct SAppEvent;

class CRKSlideShowWnd : public CWnd {
 public:
  // "CRKSlideShowWndMsg".
  static UINT OwnerMessage();

  CRKSlideShowWnd();
  ~CRKSlideShowWnd() override;

  BOOL Create(CWnd* pParent, UINT nID);
  // The show over exactly these files (in their order); true.
  bool Start(const std::vector<UINT>& fileIds, UINT nStart, int nOptions);
  const std::vector<UINT>& GetFiles() const { return m_files; }
  UINT GetStart() const { return m_nStart; }
  int GetOptions() const { return m_nOptions; }
  bool IsTopMost() const { return m_bTopMost; }
  virtual void OnAppEvent(const SAppEvent& event);
  // Asks the owner to end the show.
  void AskOwnerToClose();

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<UINT> m_files;
  UINT m_nStart = 0;
  int m_nOptions = 0;
  bool m_bTopMost = false;
};
