#include "engine/metabase/Redirect.h"

#include <mutex>
#include <shared_mutex>

#include "base/VXProcessRedirect.h"

// The base library's redirected child, forwarding its handlers to the owner's
// notifications for as long as the owner is attached.
class CRedirect::Forwarder : public VXProcessRedirect {
 public:
  explicit Forwarder(CRedirect* owner) : VXProcessRedirect(false), m_owner(owner) {}

  // After this no notification reaches the owner; one already running ends first.
  void Detach() {
    std::unique_lock<std::shared_mutex> guard(m_ownerLock);
    m_owner = nullptr;
  }

  void OnChildStarted(LPCWSTR lpszCmdLine) override {
    std::shared_lock<std::shared_mutex> guard(m_ownerLock);
    if (m_owner) m_owner->NotifyStarted(lpszCmdLine);
  }
  void OnChildTerminate() override {
    std::shared_lock<std::shared_mutex> guard(m_ownerLock);
    if (m_owner) m_owner->NotifyEnded();
  }
  void OnChildStdOutWriteStr(LPCSTR lpszOutput) override {
    std::shared_lock<std::shared_mutex> guard(m_ownerLock);
    if (m_owner) m_owner->NotifyOutput(lpszOutput);
  }
  void OnChildStdErrWriteStr(LPCSTR lpszOutput) override {
    std::shared_lock<std::shared_mutex> guard(m_ownerLock);
    if (m_owner) m_owner->NotifyError(lpszOutput);
  }

  HANDLE Process() const { return m_hChildProcess; }
  DWORD ProcessId() const { return m_dwProcessId; }
  HANDLE EndedEvent() const { return m_hExitEvent; }

 private:
  std::shared_mutex m_ownerLock;
  CRedirect* m_owner;
};

CRedirect::CRedirect() : m_pRedirect(std::make_unique<Forwarder>(this)) {}

CRedirect::~CRedirect() {
  // The subclass is gone already: nothing may call into it from now on.
  m_pRedirect->Detach();
  m_pRedirect->TerminateChildProcess(false);
}

void CRedirect::NotifyStarted(LPCWSTR) {}
void CRedirect::NotifyEnded() {}
void CRedirect::NotifyOutput(LPCSTR) {}
void CRedirect::NotifyError(LPCSTR) {}

DWORD CRedirect::RunProcess(LPCWSTR lpszCmdLine) {
  // Hidden: the child gets no window of its own.
  return m_pRedirect->StartChildProcess(lpszCmdLine, 0);
}

void CRedirect::EndProcess(bool bSendBreak) { m_pRedirect->TerminateChildProcess(bSendBreak); }

bool CRedirect::IsProcessAlive() const { return m_pRedirect->IsChildRunning(); }

void CRedirect::WriteInput(LPCSTR lpszInput) { m_pRedirect->WriteChildStdIn(lpszInput); }

HANDLE CRedirect::ProcessHandle() const { return m_pRedirect->Process(); }
DWORD CRedirect::ProcessId() const { return m_pRedirect->ProcessId(); }
HANDLE CRedirect::EndedEvent() const { return m_pRedirect->EndedEvent(); }
DWORD CRedirect::ExitCode() const { return m_pRedirect->ExitCode(); }
