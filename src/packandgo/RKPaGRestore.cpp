// CRKPaG::RestorePackage and CRKPaG::RestoreFile: a package's recorded
// folders made and its file packets written, either where their kinds go
// on this computer or below the restore root, with newer files kept on
// request and every restored database checked. Where each packet may go is
// decided in RKPaGRestorePlaces.cpp, before anything is written. A file is
// written only through the package's verified rename, so an existing file
// stays as it was whenever its packet fails; the folders a file goes into
// are opened without following links and the file is written through the
// folder so opened.
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/VXPackageSystemText.h"
#include "win32/FileApi.h"
#include "win32/FolderChain.h"

namespace {

constexpr int kRestoreTrackingLevel = 10;
// Half a second in days: an existing file within it of the packed copy counts as the same.
constexpr double kRestoreSameTimeDays = 0.5 / (24.0 * 60 * 60);
// FILETIME counts 100 ns from 1601-01-01; a date counts days from 1899-12-30.
constexpr double kRestoreFileTimeTicksPerDay = 24.0 * 60 * 60 * 10000000;
constexpr double kRestoreDaysFrom1601To1899 = 109205;

// The time to its 100 ns: the file list's form keeps whole seconds only,
// which would move a file up to a second against the tolerance.
double RestoreDateOf(const FILETIME& time) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(ticks) / kRestoreFileTimeTicksPerDay - kRestoreDaysFrom1601To1899;
}

}  // namespace

bool CRKPaG::RestorePackage() {
  CTZLogfileMethodTracker tracker(m_log, kRestoreTrackingLevel, u"CRKPaG::RestorePackage", __LINE__, RK_SOURCE_FILE);
  BeginOperation();
  SOperationEnd end(*this);
  const COleDateTime start = m_RunSummary.m_dtStart;
  try {
    Notify(eNoticeItemRange, 100);
    Notify(eNoticeRestoreStarted, 0);
    WriteProtocolLine(u"Restore started.");
    if ((m_RunSettings.m_dwFlags & pag::eRunRestoreToTargetFolder) != 0 && m_RunSettings.m_strTargetFolder.IsEmpty()) {
      WriteProtocolLine(u"Error: Empty target folder.");
      return false;
    }
    if (OpenRestorePackage()) {
      CString restoreRoot = m_RunSettings.m_strTargetFolder;
      VXFileSystem::AppendBackslash(restoreRoot);
      restoreRoot += VXFileSystem::GetNameFromFileName(m_RunSettings.m_strRestorePackage);
      {
        std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
        m_RunSummary.m_strRestoreRoot = restoreRoot;
      }
      m_RestoreMadeFolders.clear();
      m_strRestoreProbedFolder.Empty();
      m_RestoreChain = SRestoreChain();
      if (CheckRestorePlaces(restoreRoot))
        for (const SFolderInfo& folder : m_OriginalData.m_Folders) RestoreFolder(folder, restoreRoot);
      if (!m_error) RestorePackets(restoreRoot);
      m_RestoreChain = SRestoreChain();
    }
    WriteProtocolLine(m_error   ? u"Restore completed with errors. Please see the application log file for additional "
                                  u"details."
                      : m_abort ? u"Restore aborted by user."
                                : u"Restore successfully completed.");
    m_package->Close();
    return EndOperation(!m_error && !m_abort, end, start);
  } catch (...) {
    m_RestoreChain = SRestoreChain();
    FailOperation(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// The package and its original-data record; notice 21 once the record was tried.
bool CRKPaG::OpenRestorePackage() {
  if (!OpenOperationPackage(m_RunSettings.m_strRestorePackage, u"VXR_ERRMSG_FRM_RESTOREFILE_OPEN")) return false;
  const bool loaded = LoadOperationRecord();
  Notify(eNoticeRestoreInfo, 0);
  return loaded;
}

// A recorded folder that is missing is made, and only then gets its recorded attributes.
void CRKPaG::RestoreFolder(const SFolderInfo& info, const CString& restoreRoot) {
  SRestorePlace place;
  if (!PlaceRestoreFolder(info.m_strPath, restoreRoot, place)) return RefuseRestorePath(info.m_strPath);
  const CString folder = place.Folder();
  if (VXFileSystem::DirectoryExistsStatic(folder)) return;
  plat::FolderChain chain;
  if (!VXFileSystem::CreateDirectoryW(place.root) ||
      plat::OpenFolderChainNoLinks(place.root.GetString(), place.below.GetString(), true, &chain) != ERROR_SUCCESS) {
    CString line;
    line.Format(u"Failed to create folder %s", folder.GetString());
    WriteProtocolLine(line);
    SetFailure(u"VXR_ERRMSG_FRM_CREATEFOLDERFAILED", &folder);
    return;
  }
  RememberMadeFolders(chain);
  const DWORD recorded = static_cast<DWORD>(info.m_nAttributes);
  const DWORD current = ::GetFileAttributesW(folder.GetString());
  if (current != INVALID_FILE_ATTRIBUTES && current != recorded) ::SetFileAttributesW(folder.GetString(), recorded);
}

void CRKPaG::RememberMadeFolders(const plat::FolderChain& chain) {
  for (const std::u16string& made : chain.Created()) m_RestoreMadeFolders.insert(CString(made.c_str()).MakeUpper());
}

void CRKPaG::RestorePackets(const CString& restoreRoot) {
  const std::vector<SPacketHeader>& packets = m_package->GetPackets();
  const auto count = static_cast<DWORD>(packets.size());
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    m_RunSummary.m_dwPacketCount = count;
  }
  Notify(eNoticeOverallCount, static_cast<int>(count));
  Notify(eNoticeRestoreTarget, 0);
  CString line;
  line.Format(u"Restoring %s packet", NumberText(static_cast<ULONGLONG>(count)).GetString());
  WriteProtocolLine(line);
  if ((m_RunSettings.m_dwFlags & pag::eRunRestoreToTargetFolder) != 0) {
    line.Format(u"Restoring to '%s'", restoreRoot.GetString());
    WriteProtocolLine(line);
  }
  for (size_t i = 0; i < packets.size() && !m_error && !m_abort; ++i) {
    if (packets[i].nType != SPacketHeader::eFile) continue;
    RestoreFile(restoreRoot, packets[i]);
    Notify(eNoticeOverallProgress, static_cast<int>(i));
  }
}

void CRKPaG::RestoreFile(const CString& restoreRoot, const SPacketHeader& packet) {
  if (packet.nType != SPacketHeader::eFile) return;
  GuardedStep(__LINE__, RK_SOURCE_FILE, [&] { RestoreFileSteps(restoreRoot, packet); });
}

void CRKPaG::RestoreFileSteps(const CString& restoreRoot, const SPacketHeader& packet) {
  SRestorePlace place;
  if (!PlaceRestorePacket(packet, restoreRoot, place)) return RefuseRestorePath(packet.strPath);
  const CString target = place.Target();
  CString line;
  if ((m_RunSettings.m_dwFlags & pag::eRunRestoreToTargetFolder) != 0) {
    line.Format(u"    Mapping %s to %s", packet.strPath.GetString(), target.GetString());
    WriteProtocolLine(line);
  }
  SetCurrentItem(target);
  // The folder is held open from here on (and for the next file in it): a
  // link put in place of one of its folders meanwhile is not followed by
  // what is written below.
  const CString folder = place.Folder();
  if (m_RestoreChain.chain == nullptr || folder.CompareNoCase(m_RestoreChain.folder) != 0) {
    auto opened = std::make_unique<plat::FolderChain>();
    if (!VXFileSystem::CreateDirectoryW(place.root) ||
        plat::OpenFolderChainNoLinks(place.root.GetString(), place.below.GetString(), true, opened.get()) !=
            ERROR_SUCCESS) {
      line.Format(u"Failed to create folder %s", folder.GetString());
      WriteProtocolLine(line);
      SetFailure(u"VXR_ERRMSG_FRM_CREATEFOLDERFAILED", &folder);
      return;
    }
    RememberMadeFolders(*opened);
    m_RestoreChain.chain = std::move(opened);
    m_RestoreChain.folder = folder;
  }
  if (m_error) return;
  const plat::FolderChain& chain = *m_RestoreChain.chain;
  if (chain.HoldsLink(place.name.GetString())) return RefuseRestorePath(packet.strPath);
  const CString held = CString(chain.HeldPath().c_str()) + place.name;
  // In a folder this restore made, a name it has not written is missing in
  // every case: asked by its exact name, with no listing of the folder for
  // another case, and written there by exact names.
  CString folderKey = folder;
  const bool madeFolder = m_RestoreMadeFolders.count(folderKey.MakeUpper()) != 0;
  const bool exists = madeFolder ? chain.HoldsExactName(place.name.GetString())
                                 : ::GetFileAttributesW(held.GetString()) != INVALID_FILE_ATTRIBUTES;
  if (exists && (m_RunSettings.m_dwFlags & pag::eRunKeepNewerFiles) != 0 && KeepsNewerFile(packet, held, target))
    return;
  const DWORD attributes = exists ? ::GetFileAttributesW(held.GetString()) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0)
    ::SetFileAttributesW(held.GetString(), attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  CheckTargetWritable(held, target, exists);
  if (m_package->CopyPacket(packet, held, madeFolder && !exists ? &chain : nullptr)) {
    {
      std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
      m_RunSummary.m_nTotalSize += packet.ullOriginalSize;
    }
    line.Format(u"Restored '%s' to '%s' (%s).", packet.strPath.GetString(), target.GetString(),
                VXNLS::Instance().FormatFileSize(packet.ullOriginalSize).GetString());
    WriteProtocolLine(line);
    if (packet.ullKind == pag::etFileDatabase) RunIntegrityCheck(target);
    return;
  }
  if (!m_abort) ReportExtractFailure(target);
}

// Skips the packet when the existing file is later than it or within half a
// second of it (both bounds strict).
bool CRKPaG::KeepsNewerFile(const SPacketHeader& packet, const CString& held, const CString& target) {
  FILETIME creation{}, access{}, write{};
  if (!VXFileSystem::GetFileTime(held, creation, access, write)) return false;
  const double difference = RestoreDateOf(write) - packet.dtModified;
  if (difference <= 0 && -difference >= kRestoreSameTimeDays) return false;
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    ++m_RunSummary.m_dwSkippedFiles;
  }
  CString line;
  line.Format(u"Skipped (newer file exists) '%s'.", target.GetString());
  WriteProtocolLine(line);
  return true;
}

// Whether the target can be written, without touching its bytes: an
// existing file opened for writing as it is, a missing one tried by a probe
// file in its folder (once per folder and run). A target that cannot be
// written is only warned about; the extraction itself tells what becomes of it.
void CRKPaG::CheckTargetWritable(const CString& held, const CString& target, bool exists) {
  DWORD error = ERROR_SUCCESS;
  const CString folder = VXFileSystem::GetPathFromFileName(target);
  if (exists) {
    const HANDLE file = ::CreateFileW(held.GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = ::GetLastError();
    else ::CloseHandle(file);
  } else if (folder.CompareNoCase(m_strRestoreProbedFolder) != 0) {
    CString probe;
    if (VXFileSystem::GetTempFileNameW(VXFileSystem::GetPathFromFileName(held), u"rst", probe)) {
      ::DeleteFileW(probe.GetString());
      m_strRestoreProbedFolder = folder;
    } else {
      error = ::GetLastError() != ERROR_SUCCESS ? ::GetLastError() : ERROR_ACCESS_DENIED;
    }
  }
  if (error == ERROR_SUCCESS) return;
  const CString message = VXPackageSystemText(error);
  SetLastErrorText(u"VXR_ERRMSG_FRM_RESTOREFILE_CREATE", target, message);
  CString line;
  line.Format(u"Failed to create file %s: %s.", target.GetString(), message.GetString());
  WriteProtocolLine(line);
  AddRestoreWarning(m_strLastError);
}

void CRKPaG::ReportExtractFailure(const CString& target) {
  const DWORD code = m_package->GetErrorCode();
  CString line;
  line.Format(u"Failed to extract the file %s: %d", target.GetString(), static_cast<int>(code));
  line += code == VXPackage::eSharingViolation ? u". Sharing violation."
          : code == VXPackage::eChecksumMismatch ? u". Check-sum error."
          : code == VXPackage::eAccessDenied     ? u". Access denied."
                                                 : u"";
  WriteProtocolLine(line);
  if (code == VXPackage::eSharingViolation || code == VXPackage::eAccessDenied) {
    if (code == VXPackage::eSharingViolation) {
      SetLastErrorText(u"VXR_ERRMSG_FRM_RESTOREFILE_CREATE", target, VXPackageSystemText(ERROR_SHARING_VIOLATION));
      AddRestoreWarning(m_strLastError);
    }
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    ++m_RunSummary.m_dwSkippedFiles;
    return;
  }
  SetFailure(u"VXR_ERRMSG_FRM_EXTRACTFILEFAILED", &target);
  if (code == VXPackage::eChecksumMismatch)
    m_strLastError += u" " + CPAGResManager::Instance()->GetString(u"VXR_ERRMSG_FRM_CHECKSUMERROR");
}

void CRKPaG::AddRestoreWarning(const CString& text) {
  std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
  m_RunSummary.m_Warnings.push_back(text);
}

void CRKPaG::SetLastErrorText(const char16_t* textId, const CString& first, const CString& second) {
  CString text = CPAGResManager::Instance()->GetString(textId);
  text.Replace(u"{0}", first);
  text.Replace(u"{1}", second);
  m_strLastError = text;
}
