// The worker's body: the chosen operation, and the log lines of whatever it throws.
#include "src/packandgo/PaGDelegate.h"

#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/RKPaG.h"
#include "win32/TextConv.h"

namespace {

constexpr int kWorkerTrackingLevel = 10;

}  // namespace

CPaGDelegate::CPaGDelegate(const CString& threadName, CRKPaG* engine, CTZLLogfile* log)
    : VXDelegate(threadName), m_engine(engine), m_log(log) {}

CPaGDelegate::~CPaGDelegate() = default;

// Runs on the worker thread, where an escaping exception would end the process, so the last
// handler takes whatever the first two don't match. The thread's result is 0 even after a throw.
DWORD CPaGDelegate::Invoke() {
  CTZLogfileMethodTracker tracker(m_log, kWorkerTrackingLevel, u"CPaGDelegate::Invoke", __LINE__, RK_SOURCE_FILE);
  try {
    if (m_engine != nullptr) {
      // The atomic is read once, so a later SetOperation cannot change the running job. The
      // initial -1 falls to default and runs nothing.
      switch (m_operation.load()) {
        case eOperationPack:
          m_engine->CreatePackage();
          break;
        case eOperationRestore:
          m_engine->RestorePackage();
          break;
        case eOperationVerify:
          m_engine->VerifyPackage();
          break;
        default:
          break;
      }
    }
  } catch (const CRKException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    // An exception of unknown type has no object to describe, so the log gets "..." in its place.
    if (m_log != nullptr) m_log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return 0;
}
