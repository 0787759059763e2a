// CStartSteps (StartSteps.h): each step timed without the user's waits, and
// the line of a slow one logged and shown.
#include "src/app/feedback/StartSteps.h"

#include "base/TZLLogfile.h"
#include "src/app/feedback/SplashWnd.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kStartStepsSource = u"StartSteps.cpp";

// The running object, for CUserWait; the user-interface thread's only.
CStartSteps* g_startStepsCurrent = nullptr;
using StartStepsClock = ULONGLONG (*)();
StartStepsClock g_startStepsClock = nullptr;

// The line the frame's status bar shows, kept for the message posted with
// it; the user-interface thread's only.
CString& StartStepsFrameLine() {
  static CString line;
  return line;
}

}  // namespace

CStartSteps::CStartSteps(CTZLLogfile* pLog) : m_pLog(pLog), m_pOuter(g_startStepsCurrent) {
  g_startStepsCurrent = this;
}

CStartSteps::~CStartSteps() { g_startStepsCurrent = m_pOuter; }

void CStartSteps::SetClockForTesting(ULONGLONG (*clock)()) { g_startStepsClock = clock; }

ULONGLONG CStartSteps::Now() { return g_startStepsClock ? g_startStepsClock() : ::GetTickCount64(); }

bool CStartSteps::Run(const CString& strStep, const std::function<bool()>& step) {
  const ULONGLONG began = Now();
  const ULONGLONG waitedBefore = m_nWaited;
  const bool answer = step();
  const ULONGLONG spent = Now() - began - (m_nWaited - waitedBefore);
  if (spent > kSlowStep) ShowSlowStep(strStep, spent);
  return answer;
}

CString CStartSteps::SlowLine(const CString& strStep, ULONGLONG nMilliseconds) {
  CString line;
  line.Format(u"%s took %llu.%llu s", strStep.GetString(), nMilliseconds / 1000, (nMilliseconds % 1000) / 100);
  return line;
}

// The splash shows it while it is up, and before it has come (the line
// waits for it); after it the frame's status bar, now and again after the
// idle text the new frame has posted for itself.
void CStartSteps::ShowSlowStep(const CString& strStep, ULONGLONG nMilliseconds) {
  if (m_pLog)
    m_pLog->AddFormat(u"Start step took over a second: %s, %llu ms", 2, __LINE__, kStartStepsSource, strStep,
                      nMilliseconds);
  const CString line = SlowLine(strStep, nMilliseconds);
  if (CSplashWnd::Current() || !m_pFrame || !m_pFrame->GetSafeHwnd()) {
    CSplashWnd::AddStepLine(line);
    return;
  }
  StartStepsFrameLine() = line;
  m_pFrame->SetMessageText(line.GetString());
  m_pFrame->UpdateWindow();
  m_pFrame->PostMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(StartStepsFrameLine().GetString()));
}

CStartSteps::CUserWait::CUserWait() : m_nBegan(Now()) {}

CStartSteps::CUserWait::~CUserWait() {
  if (g_startStepsCurrent) g_startStepsCurrent->m_nWaited += Now() - m_nBegan;
}
