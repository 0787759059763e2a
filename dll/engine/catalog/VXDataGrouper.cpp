#include "engine/catalog/VXDataGrouper.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "win32/Afx.h"

VXDataGrouper::VXDataGrouper(CRKEngine5* engine) : m_pEngine(engine) {}

VXDataGrouper::~VXDataGrouper() = default;

CTZLLogfile* VXDataGrouper::Log() const { return m_pEngine ? m_pEngine->Log() : nullptr; }

void VXDataGrouper::RemoveFiles(CBitVector& files, const CBitVector& remove) {
  if (files.IsEmpty() || remove.IsEmpty()) return;
  CBitVector keep(remove);
  keep.Resize(std::max(files.Size(), remove.Size()));
  files &= ~keep;
}

bool VXDataGrouper::Callback(ECallbackMsg msg, UINT a, LONG b) {
  if (!m_pCallback) return true;
  try {
    return m_pCallback(msg, m_nUserValue, a, b);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = Log()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (CTZLLogfile* log = Log()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return true;
}
