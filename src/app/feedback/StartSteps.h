#pragma once
// CStartSteps: the program's start as timed steps. A step that takes over a
// second is logged with its time and shows its line ("Loading the
// resources took 1.4 s") where the user looks while the program starts: on
// the splash while it is up or still to come (CSplashWnd::AddStepLine),
// else in the main frame's status bar once the frame is there. Time the
// user spends answering a question of a step (CUserWait) is not the step's.
//
// On the user-interface thread only; one object runs at a time (the
// current one hears CUserWait). Error rule: nothing here fails; the step's
// own answer is returned.
#include <functional>

#include "ui/AfxWin.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class CStartSteps {
 public:
  // A step over this many milliseconds shows its line.
  static constexpr ULONGLONG kSlowStep = 1000;

  explicit CStartSteps(CTZLLogfile* pLog);
  ~CStartSteps();
  CStartSteps(const CStartSteps&) = delete;
  CStartSteps& operator=(const CStartSteps&) = delete;

  // Runs the step named by the text (a user's words: "Opening the
  // catalogue") and times it; its answer.
  bool Run(const CString& strStep, const std::function<bool()>& step);
  // The frame whose status bar shows the lines of slow steps once the
  // splash is gone; null for none.
  void SetFrame(CFrameWnd* pFrame) { m_pFrame = pFrame; }

  // The line of a step that took that long: "<step> took 1.4 s".
  static CString SlowLine(const CString& strStep, ULONGLONG nMilliseconds);

  // While one lives, the running step's time stands still: a question of
  // the step waits for the user.
  class CUserWait {
   public:
    CUserWait();
    ~CUserWait();
    CUserWait(const CUserWait&) = delete;
    CUserWait& operator=(const CUserWait&) = delete;

   private:
    ULONGLONG m_nBegan;
  };

  // The clock the steps are timed by in milliseconds (null: the system's
  // tick count again).
  static void SetClockForTesting(ULONGLONG (*clock)());

 private:
  static ULONGLONG Now();
  void ShowSlowStep(const CString& strStep, ULONGLONG nMilliseconds);

  CTZLLogfile* m_pLog;
  CFrameWnd* m_pFrame = nullptr;
  // The user's waits of the running step, in milliseconds.
  ULONGLONG m_nWaited = 0;
  CStartSteps* m_pOuter;
};
