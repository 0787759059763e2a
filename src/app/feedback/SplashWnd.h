#pragma once
// CSplashWnd: the start-up picture with the program's version, shown while
// the application starts. One at most per process; it goes by itself after
// 10 seconds, or when the application hides it (the frame is up, or
// start-up failed). The window deletes its object when it is destroyed.
// Under the version it lists the start steps that took over a second
// (CStartSteps), one line each, those before it showed included.
//
// On the user-interface thread only. Error rule: a picture that cannot be
// loaded shows no splash and is not reported; nothing fails.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/Geometry.h"

class CMarkupHelper;
class VXPIP;

class CSplashWnd : public CWnd {
 public:
  static constexpr UINT_PTR kTimerClose = 1;
  static constexpr UINT kCloseAfter = 10000;

  // The application enables the splash before it shows it.
  static void EnableSplashScreen(bool bEnable);
  // Shows the splash when it is enabled and none is shown.
  static void ShowSplashScreen(CWnd* pParent = nullptr);
  // Hides the splash when it is enabled and its window exists.
  static void HideSplashScreen();
  // The splash shown, else null.
  static CSplashWnd* Current();
  // The picture's size on a screen of that density and width: scaled only
  // on a dense or a very wide screen.
  static CSize ScaledSize(CSize picture, int nPpiX, int nPpiY, int nScreenWidth);
  // The picture file the next splash shows instead of the program's (empty:
  // the program's again).
  static void SetPicturePathForTesting(const CString& strPath);
  // A slow start step's line: listed on the splash shown, or on the next
  // splash when none is shown yet; the shown splash repaints at once.
  static void AddStepLine(const CString& strLine);
  // The lines listed so far, in their order.
  static const std::vector<CString>& StepLines();
  // The lines forgotten (a test's next start).
  static void ClearStepLinesForTesting();

  const VXPIP& Picture() const { return *m_pPicture; }

 protected:
  CSplashWnd();
  ~CSplashWnd() override;
  bool Create(CWnd* pParent);
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  bool LoadPicture();
  void PaintTexts(CDC& dc, const CRect& client, int margin);
  void PaintStepLines(CDC& dc, CMarkupHelper& helper, const CRect& client, int margin);

  std::unique_ptr<VXPIP> m_pPicture;
};
