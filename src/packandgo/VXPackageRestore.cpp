// VXPackage: restoring a file packet as a file. The packet is extracted
// into a new file beside the target (created exclusively, so never through
// a link), checked against its digest as it is written, given its
// attributes, and only then renamed over the target: a damaged packet
// leaves an existing file as it was, and a read-only file becomes
// read-only only once its bytes checked. The rename replaces a link at the
// target path, never the file it names.
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/VXPackageSystemText.h"
#include "win32/FileApi.h"
#include "win32/FolderChain.h"
#include "win32/IoControl.h"

namespace {

// The attributes a restored file takes from its packet before extraction
// (encrypted, archive, hidden).
constexpr DWORD kRestoreEarlyAttributes = FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
// Names tried for the file beside the target before giving up.
constexpr int kRestoreNameAttempts = 16;

// "~name.<random>.tmp" in the target's folder: the rename stays within one
// folder, so it replaces the target in one step.
CString PackageRestoreAsideName(const CString& target) {
  CString unique;
  if (!VXGUID::GenerateGUID(unique, true, false)) unique = u"restore";
  return VXFileSystem::GetPathFromFileName(target) + u"~" + VXFileSystem::GetNameExtFromFileName(target) + u"." +
         unique.Left(8) + u".tmp";
}

// Switches on the file system's compression of the file; only warned about.
void PackageRestoreCompress(CTZLLogfile* log, const CString& path, const CString& target) {
  DWORD error = ERROR_SUCCESS;
  // Beside the restore's own handle, which keeps the file open meanwhile.
  const HANDLE file = ::CreateFileW(path.GetString(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
  } else {
    USHORT format = COMPRESSION_FORMAT_DEFAULT;
    DWORD returned = 0;
    if (!::DeviceIoControl(file, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr))
      error = ::GetLastError();
    ::CloseHandle(file);
  }
  if (error != ERROR_SUCCESS && log) {
    CString text;
    text.Format(u"Failed to enable file system compression for file %s (%lu)", target, error);
    log->AddWarning(text.GetString(), 0, __LINE__, RK_SOURCE_FILE);
  }
}

}  // namespace

bool VXPackage::CopyPacket(const SPacketHeader& packet, const CString& target, const plat::FolderChain* newFileIn) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::CopyPacket", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  CRKFile file;
  CString temp;
  bool created = false;
  bool placed = false;
  try {
    const DWORD flags = (packet.dwAttributes & FILE_ATTRIBUTE_ENCRYPTED) ? FILE_ATTRIBUTE_ENCRYPTED : 0;
    created = CreateAside(target, newFileIn, flags, temp, file);
    placed = created && RestoreInto(packet, temp, target, file, newFileIn == nullptr) &&
             PlaceRestoredIn(newFileIn, temp, target);
  } catch (const CRKException& e) {
    LogCreateFailure(target, e.GetCode(), e.GetSystemCode());
    m_dwError = e.GetCode() == RKERR_FILE_SHARING          ? eSharingViolation
                : e.GetSystemCode() == ERROR_ACCESS_DENIED ? eAccessDenied
                                                           : eCreateError;
    created = created || (!temp.IsEmpty() && newFileIn != nullptr);
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::CopyPacket");
    if (m_dwError == eNoError) m_dwError = eCreateError;
  }
  if (placed) return true;
  if (file.IsOpen()) file.Abort();
  if (created) CRKFile::DeleteFileW(temp.GetString(), false);
  return false;
}

// The new file beside the target, under the first free name. In a held
// folder it is made and opened there by its exact name, and written through
// that handle.
bool VXPackage::CreateAside(const CString& target, const plat::FolderChain* newFileIn, DWORD flags, CString& temp,
                            CRKFile& file) {
  for (int attempt = 0;; ++attempt) {
    temp = PackageRestoreAsideName(target);
    if (newFileIn != nullptr) {
      const HANDLE handle = newFileIn->CreateNewFileOpen(VXFileSystem::GetNameExtFromFileName(temp).GetString());
      const DWORD error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
      if (error == ERROR_FILE_EXISTS && attempt + 1 < kRestoreNameAttempts) continue;
      if (error != ERROR_SUCCESS) {
        LogCreateFailure(target, RKERR_FILE_CREATE, error);
        temp.Empty();
        return Fail(error == ERROR_ACCESS_DENIED ? eAccessDenied : eCreateError);
      }
      file.CreateNewFrom(handle, temp.GetString());
      return true;
    }
    try {
      // Shared for the compression switch's own open; the bytes go through this one.
      file.CreateNew(temp.GetString(), FILE_SHARE_READ | FILE_SHARE_WRITE, flags);
      return true;
    } catch (const CRKException& e) {
      if (e.GetSystemCode() != ERROR_FILE_EXISTS || attempt + 1 == kRestoreNameAttempts) throw;
    }
  }
}

// In a held folder the copy takes the free name exactly; a file that took
// the name meanwhile is replaced only as any existing file is.
bool VXPackage::PlaceRestoredIn(const plat::FolderChain* newFileIn, const CString& temp, const CString& target) {
  if (newFileIn != nullptr &&
      newFileIn->RenameToFreeName(VXFileSystem::GetNameExtFromFileName(temp).GetString(),
                                  VXFileSystem::GetNameExtFromFileName(target).GetString()) == ERROR_SUCCESS)
    return true;
  return PlaceRestored(temp, target);
}

// Steps of the restore on the file beside the target: attributes, the
// packet's bytes, and read-only last. The digest is of the bytes as they
// were written (GetPacket hashes each piece it hands to Write, every Write
// and the close must have taken all of it), so the file is not read again.
bool VXPackage::RestoreInto(const SPacketHeader& packet, const CString& temp, const CString& target, CRKFile& file,
                            bool replaces) {
  // The attributes are set by name while the file stays open: reopening it
  // by name could write through whatever took the name meanwhile.
  if (packet.dwAttributes != FILE_ATTRIBUTE_NORMAL) SetRestoredAttributes(packet, temp, target);
  if (!GetPacket(packet, &file)) return false;
  if (replaces) {
    file.Close();
  } else {
    // Every byte handed to the system (a write error throws here), the
    // flush to the disk skipped: nothing of the user's is at stake.
    file.Commit();
    file.Abort();
  }
  if (packet.dwAttributes & FILE_ATTRIBUTE_READONLY) {
    const DWORD current = ::GetFileAttributesW(temp.GetString());
    if (current != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(temp.GetString(), current | FILE_ATTRIBUTE_READONLY);
  }
  return true;
}

void VXPackage::SetRestoredAttributes(const SPacketHeader& packet, const CString& temp, const CString& target) {
  const DWORD current = ::GetFileAttributesW(temp.GetString());
  const DWORD early = packet.dwAttributes & kRestoreEarlyAttributes;
  if (current != INVALID_FILE_ATTRIBUTES && current != early) ::SetFileAttributesW(temp.GetString(), early);
  if (packet.dwAttributes & FILE_ATTRIBUTE_COMPRESSED) PackageRestoreCompress(m_pLog, temp, target);
}

// The checked file takes the target's place in one step.
bool VXPackage::PlaceRestored(const CString& temp, const CString& target) {
  if (::MoveFileExW(temp.GetString(), target.GetString(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD error = ::GetLastError();
  LogCreateFailure(target, RKERR_FILE_CREATE, error);
  return Fail(error == ERROR_SHARING_VIOLATION ? eSharingViolation
              : error == ERROR_ACCESS_DENIED   ? eAccessDenied
                                               : eCreateError);
}

void VXPackage::LogCreateFailure(const CString& path, DWORD code, DWORD systemCode) {
  if (!m_pLog) return;
  CString text;
  text.Format(u"Error while creating file '%s' (%lu) - System: [%lu] %s", path, code, systemCode,
              VXPackageSystemText(systemCode));
  m_pLog->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
}
