// The converter's worker body: one conversion, and the log lines of whatever it throws.
#include "src/dbconverter/ConverterDelegate.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/dbconverter/DBConverter.h"

namespace {

constexpr int kConverterDelegateTrackingLevel = 10;

}  // namespace

CConverterDelegate::CConverterDelegate(CWnd* dialog, CRKFile* protocol, CRKEngine5* engine, CTZLLogfile* log)
    : VXDelegate(kThreadName), m_log(log),
      m_converter(std::make_unique<CDBConverter>(dialog, protocol, engine, log)) {}

// The owner has waited for the worker's thread before it lets the delegate go.
CConverterDelegate::~CConverterDelegate() = default;

void CConverterDelegate::SetPaths(const CString& source, const CString& target, const CString& cache) {
  m_source = source;
  m_target = target;
  m_cache = cache;
}

DWORD CConverterDelegate::Invoke() {
  CTZLogfileMethodTracker tracker(m_log, kConverterDelegateTrackingLevel, u"CConverterDelegate::Invoke", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    m_converter->Run(m_source, m_target, m_cache);
  } catch (const CRKException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (m_log != nullptr) m_log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return 0;
}
