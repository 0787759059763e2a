// CRKPaG::VerifyPackage: a whole package read and every packet checked
// against its digest, nothing written. The package is closed on every
// path, after a failed open too. A stopped verification says so instead of
// calling the package damaged. The rest of the engine object is in RKPaG.cpp.
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"

namespace {

constexpr int kVerifyTrackingLevel = 10;
// The date in its long form (DATE_LONGDATE).
constexpr DWORD kVerifyDateFlags = 1;

}  // namespace

bool CRKPaG::VerifyPackage() {
  CTZLogfileMethodTracker tracker(m_log, kVerifyTrackingLevel, u"CRKPaG::VerifyPackage", __LINE__, RK_SOURCE_FILE);
  BeginOperation();
  SOperationEnd end(*this);
  const COleDateTime start = m_RunSummary.m_dtStart;
  try {
    Notify(eNoticeItemRange, 100);
    Notify(eNoticeVerifying, 0);
    WriteProtocolLine(u"Verification started.");
    bool stopped = false;
    if (OpenOperationPackage(m_RunSettings.m_strVerifyPackage, u"VXR_ERRMSG_FRM_VERIFYFILE_OPEN") &&
        LoadOperationRecord()) {
      WriteCreationLine();
      stopped = !VerifyPackets();
    }
    if (!stopped)
      WriteProtocolLine(m_error ? u"Error: Verification completed with errors. The package file is damaged and must be "
                                  u"replaced from a backup copy."
                                : u"Verification successfully completed.");
    m_package->Close();
    return EndOperation(!m_error, end, start);
  } catch (...) {
    FailOperation(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

void CRKPaG::WriteCreationLine() {
  Notify(eNoticeVerifyInfo, 0);
  const SPackageHeader& header = m_package->GetPackageHeader();
  const COleDateTime created(header.dtCreated);
  CString line;
  line.Format(u"Package created on: %s %s by %s", VXNLSLocale::Date(created, kVerifyDateFlags).GetString(),
              VXNLSLocale::Time(created, 0).GetString(), header.strCreator.GetString());
  WriteProtocolLine(line);
}

// False only when the user stopped it: the package is not known to be
// damaged then, and the protocol says it was stopped.
bool CRKPaG::VerifyPackets() {
  const std::vector<SPacketHeader>& packets = m_package->GetPackets();
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    m_RunSummary.m_dwPacketCount = static_cast<DWORD>(packets.size());
  }
  // The main bar counts percent, not packets.
  Notify(eNoticeOverallCount, 100);
  CString line;
  if (m_package->Verify()) {
    line.Format(u"%s packets verified.", NumberText(static_cast<ULONGLONG>(packets.size())).GetString());
    WriteProtocolLine(line);
    ULONGLONG total = 0;
    for (const SPacketHeader& packet : packets) total += packet.ullOriginalSize;
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    m_RunSummary.m_nTotalSize = total;
    return true;
  }
  m_error = true;
  if (m_package->GetErrorCode() == VXPackage::eStopped) {
    m_strLastError = GetPackageErrorText(VXPackage::eStopped);
    WriteProtocolLine(u"Verification aborted by user.");
    return false;
  }
  const CString path = m_package->GetErrorText();
  SetFailure(u"VXR_ERRMSG_FRM_VERIFYFILE", &path);
  line.Format(u"Verification of file %s failed.", path.GetString());
  WriteProtocolLine(line);
  return true;
}
