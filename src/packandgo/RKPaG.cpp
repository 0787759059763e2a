// CRKPaG: the engine object, its notices, its shared small operations and
// its package's hooks. The operations that pack, restore, verify and purge
// build on these; the database checks are in RKPaGDatabase.cpp, purging in
// RKPaGPurge.cpp.
#include "src/packandgo/RKPaG.h"

#include <cmath>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/PAGResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/FolderChain.h"
#include "win32/Power.h"

namespace {

// Registered in static initialisation, before any thread starts; read only afterwards.
const UINT g_noticeMessage = CRKPaG::NoticeMessage();

constexpr UINT kEngineOriginalDataStreamSize = 4096;
constexpr int kEngineTrackingLevel = 10;

// The package error codes that have a text of their own.
constexpr struct {
  // A code without a row here gets the unknown-error text in GetPackageErrorText, so a new package
  // error needs a row to be shown with its own words.
  DWORD code;
  const char16_t* id;
} kEnginePackageErrorTexts[] = {
    {VXPackage::eStopped, u"VXR_ERRMSG_USERABORT"},
    {VXPackage::eNotAPackage, u"VXR_ERRMSG_FILEFORMAT"},
    {VXPackage::eBadPacketHeader, u"VXR_ERRMSG_PAKETFORMAT"},
    {VXPackage::eReadError, u"VXR_ERRMSG_READERROR"},
    {VXPackage::eWriteError, u"VXR_ERRMSG_WRITEERROR"},
    {VXPackage::eDiskFull, u"VXR_ERRMSG_DISKFULL"},
    {VXPackage::eSeekError, u"VXR_ERRMSG_SEEKERROR"},
    {VXPackage::eCreateError, u"VXR_ERRMSG_CREATEFILE"},
    {VXPackage::eOpenError, u"VXR_ERRMSG_OPENFILE"},
    {VXPackage::eSharingViolation, u"VXR_ERRMSG_SHARINGVIOLATION"},
    {VXPackage::eFileInfoError, u"VXR_ERRMSG_FILESYSTEM"},
    {VXPackage::eCompressionError, u"VXR_ERRMSG_COMPRESSION"},
    {VXPackage::eChecksumMismatch, u"VXR_ERRMSG_CHECKSUM"},
};

}  // namespace

// ---- package
CRKPaGPackage::CRKPaGPackage(CTZLLogfile* log, CRKPaG& engine) : VXPackage(log), m_engine(engine) {}

CRKPaGPackage::~CRKPaGPackage() = default;

// The package asks here whether to go on; false makes it stop, which is how an abort reaches a
// long read or write.
bool CRKPaGPackage::OnProgress(int percent) {
  m_engine.Notify(CRKPaG::eNoticeItemProgress, percent);
  return !m_engine.IsAborted();
}

bool CRKPaGPackage::OnPacket(int percent, const SPacketHeader& packet) {
  // Set before the notice is posted, so that the dialog, on handling the notice, does not find the
  // previous packet's path.
  m_engine.SetCurrentItem(packet.strPath);
  m_engine.Notify(CRKPaG::eNoticeOverallProgress, percent);
  return !m_engine.IsAborted();
}
// ----

void CRKPaG::SRunSummary::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_strPackageFile.Empty();
  m_dwFilesToProcess = m_dwFoldersToProcess = m_dwPacketCount = 0;
  m_nTotalSize = m_nPackageSize = 0;
  m_dCompressionRatio = 0;
  m_strDiagLogFile.Empty();
  m_PurgedFiles.clear();
  m_dwSkippedFiles = 0;
  m_strRestoreRoot.Empty();
  m_nCacheSize = 0;
  m_dwCacheFileCount = 0;
  m_Warnings.clear();
  m_CacheFolders.clear();
}

// The package is handed the engine while that is still being built; its constructor just keeps the
// reference and must not call into it.
CRKPaG::CRKPaG(CRKFile* protocol, CTZLLogfile* log, CWnd* owner)
    : m_log(log), m_protocol(protocol), m_owner(owner), m_package(std::make_unique<CRKPaGPackage>(log, *this)) {}

// Members are destroyed in reverse order of declaration, so without this reset the current item
// and its lock would be gone before the package that refers to the engine.
CRKPaG::~CRKPaG() { m_package.reset(); }

UINT CRKPaG::NoticeMessage() {
  static const UINT message = RegisterWindowMessageW(u"CRKPaG::REGMSG");
  return message;
}

bool CRKPaG::IsAborted() const { return m_abort.load(); }

void CRKPaG::Abort() {
  // Posted before the flag is set, so notice 1 is in the queue ahead of any notice the worker
  // posts because it saw the flag.
  Notify(eNoticeAbortRequested, 0);
  m_abort = true;
}

void CRKPaG::Notify(int notice, int value) {
  // Lasts until the posting thread ends: for the worker, the end of its job.
  ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  // Without an owner, or before its window exists, the notice is dropped and not kept for later.
  const HWND window = m_owner != nullptr ? m_owner->GetSafeHwnd() : nullptr;
  if (window != nullptr)
    PostMessageW(window, g_noticeMessage, static_cast<WPARAM>(notice), static_cast<LPARAM>(value));
}

void CRKPaG::SetCurrentItem(const CString& item) {
  std::lock_guard<std::mutex> guard(m_currentItemLock);
  m_strCurrentItem = item;
}

CString CRKPaG::GetCurrentItem() const {
  std::lock_guard<std::mutex> guard(m_currentItemLock);
  return m_strCurrentItem;
}

void CRKPaG::ArmOperation() {
  m_abort = false;
  m_armed = true;
}

// With ArmOperation the order is: armed, perhaps a Stop, then this call. The exchange uses the
// arming up, so it protects one job; an operation begun without it clears an abort left from the
// job before.
void CRKPaG::BeginOperation() {
  m_error = false;
  // An armed job keeps a Stop pressed since it was started.
  if (!m_armed.exchange(false)) m_abort = false;
  m_strLastError.Empty();
  m_RunSummary.Reset();
  // Reset takes this same lock, which is not recursive, so it is taken here only after Reset has
  // returned.
  std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
  m_RunSummary.m_dtStart = COleDateTime::GetCurrentTime();
}

// The result is only noted in end; notice 0 goes out when the caller's object is destroyed, after
// the duration line is written.
bool CRKPaG::EndOperation(bool succeeded, SOperationEnd& end, const COleDateTime& start) {
  if (succeeded) end.Succeeded();
  WriteDuration(start, nullptr);
  return succeeded;
}

// Call it from a catch block, since the log takes the exception being handled. The last error text
// is left as it was.
void CRKPaG::FailOperation(int line, const char16_t* file) {
  if (m_log != nullptr) m_log->AddCurrentException(line, file);
  m_package->Close();
  m_error = true;
}

// Unlike FailOperation this leaves the package open, and the caller goes on after the failed step;
// it learns of the failure from the error flag.
void CRKPaG::GuardedStep(int line, const char16_t* file, const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(line, file);
    m_strLastError = u"Internal failure.";
    m_error = true;
  }
}

bool CRKPaG::OpenOperationPackage(const CString& package, const char16_t* openErrorId) {
  if (m_package->Open(package, true)) return true;
  CString line;
  line.Format(u"Error: Cannot open package file %s.", package.GetString());
  WriteProtocolLine(line);
  SetFailure(openErrorId, &package);
  return false;
}

// False means the package has no record. An exception from reading a damaged one passes through to
// the caller.
bool CRKPaG::LoadOperationRecord() {
  if (LoadOrignalData(m_OriginalData)) return true;
  WriteProtocolLine(u"Error: Cannot load original data record.");
  SetFailure(u"VXR_ERRMSG_ORIGINALDATA");
  return false;
}

// The protocol is the person's to read: its paths in their POSIX form.
void CRKPaG::WriteProtocolLine(const CString& line) {
  if (m_protocol == nullptr) return;
  m_protocol->WriteString(CString(rklib::ShownPathsInText(line.view()).c_str()));
  m_protocol->WriteCRLF();
}

CString CRKPaG::DurationLine(double days, const char16_t* suffix) {
  // The whole span is rounded before it is split, so 59.6 seconds become 00:01:00 and not
  // 00:00:60. A span of 1.5 days is 129600 seconds and shows as 36:00:00.
  const long long seconds = std::llround(days * 24 * 60 * 60);
  CString line;
  line.Format(u"Duration: %02d:%02d:%02d %s\r\n", static_cast<int>(seconds / 3600),
              static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60), suffix != nullptr ? suffix : u"");
  return line;
}

void CRKPaG::WriteDuration(const COleDateTime& start, const char16_t* suffix) {
  // The text already ends in a line break and WriteProtocolLine adds another, which makes the
  // empty line after it.
  WriteProtocolLine(DurationLine(COleDateTime::GetCurrentTime().m_dt - start.m_dt, suffix));
}

CString CRKPaG::GetPackageErrorText(DWORD code) {
  if (code == 0) return CString();
  const CPAGResManager* resources = CPAGResManager::Instance();
  for (const auto& entry : kEnginePackageErrorTexts)
    if (entry.code == code) return resources->GetString(entry.id);
  CString number;
  // Printed as a signed number: an unlisted 0xFFFFFFFF appears as -1.
  number.Format(u"%ld", static_cast<LONG>(code));
  CString text = resources->GetString(u"VXR_ERRMSG_UNKNOWN");
  text.Replace(u"{0}", number);
  return text;
}

// The user value must be a CRKPaG pointer, as it is cast back unchecked. The answer runs opposite
// to SQLiteProgressHandler, where 1 stops.
int CRKPaG::EngineProgress(VXEvent*, DWORD_PTR user) {
  const auto* engine = reinterpret_cast<const CRKPaG*>(user);
  return engine->IsAborted() ? 0 : 1;
}

bool CRKPaG::LoadOrignalData(SOriginalData& record) {
  CTZLogfileMethodTracker tracker(m_log, kEngineTrackingLevel, u"CRKPaG::LoadOrignalData", __LINE__, RK_SOURCE_FILE);
  // Emptied first, so that a package without a record does not leave the previous package's data
  // in it.
  record.Reset();
  CRKMemFile stream(false, kEngineOriginalDataStreamSize, kEngineOriginalDataStreamSize);
  stream.Create(u"", false, kEngineOriginalDataStreamSize, kEngineOriginalDataStreamSize);
  size_t position = 0;
  if (!m_package->FindPacket(kOriginalDataPacket, SPacketHeader::eData, position)) return false;
  m_package->GetPacket(m_package->GetPackets()[position], &stream);
  // Extracting leaves the stream positioned behind the data; without the rewind Load would start
  // reading at the end.
  stream.Rewind();
  record.Load(stream);
  // Written after Load, so a record that throws leaves no lines in the protocol.
  WriteProtocolLine(u"Original Data:");
  for (const auto& [key, value] : record.m_FolderMap) {
    CString line;
    line.Format(u"%s\t%s", key.GetString(), value.GetString());
    WriteProtocolLine(line);
  }
  return true;
}
