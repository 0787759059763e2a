// VXPackage: construction, creating, opening and closing a package, finding
// packets and opening files. Writing packets is in VXPackageWrite.cpp,
// extracting and verifying in VXPackageRead.cpp, restoring files in
// VXPackageRestore.cpp.
#include "src/packandgo/VXPackage.h"

#include "base/RKCompressor.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/VXPackageSystemText.h"
#include "win32/FileApi.h"

// Manages the life of one package file: Create writes a fresh header, Open reads the header and
// lets ReadPackets list the packets, and Close returns the object to its empty state. Create and
// Open begin with Close, so one object can serve several packages in turn. Exceptions are caught
// inside each operation, logged when there is a log, and turned into an error code and a false
// answer, except in Close, which still answers true.
VXPackage::VXPackage(CTZLLogfile* log)
    : m_pLog(log),
      m_pFile(std::make_unique<CRKFile>()),
      m_pInBuffer(new BYTE[kInputBufferSize]),
      m_pOutBuffer(new BYTE[kOutputBufferSize]),
      m_pCompressor(std::make_unique<CRKCompressor>()) {
  m_header.dtCreated = COleDateTime::GetCurrentTime();
}

// In a destructor the call goes to this class's Close, even if a derived class overrides it.
VXPackage::~VXPackage() { Close(); }

bool VXPackage::Create(const CString& path, const char16_t* creator, const char16_t* comment) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::Create", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  // Drops any package still open along with its packet list, so nothing of it mixes with the new
  // one.
  Close();
  try {
    m_pFile->Create(path.GetString(), false, FILE_SHARE_READ, 0);
    m_header = SPackageHeader();
    m_header.strCreator = CString(creator ? creator : u"").Left(SPackageHeader::kTextChars);
    m_header.strComment = CString(comment ? comment : u"").Left(SPackageHeader::kTextChars);
    m_header.dtCreated = COleDateTime::GetCurrentTime();
    m_header.Write(*m_pFile);
    return true;
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::Create");
    // The exception may come from creating the file or from writing the header; only in the second
    // case is there an open stream to abandon.
    if (m_pFile->IsOpen()) m_pFile->Abort();
    return Fail(eCreateError);
  }
}

bool VXPackage::Open(const CString& path, bool readOnly) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::Open", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  Close();
  // OpenFile sets a code for a CRKException but not for other exceptions; eOpenError stands in for
  // the missing one.
  if (!OpenFile(path, readOnly, 0, *m_pFile)) return Fail(m_dwError != eNoError ? m_dwError : eOpenError);
  DWORD result = eNoError;
  try {
    result = m_header.Read(*m_pFile);
    if (result == eNoError) result = ReadPackets();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::Open");
    // Reading the package failed: as good as a package cut short.
    result = eReadError;
  }
  if (result == eNoError) return true;
  // No packet of a package that does not fit its file is handed out.
  m_packets.clear();
  // ReadPackets lists packets as it goes, so those before the damaged one were already in the list
  // and had to be cleared too.
  m_pFile->Abort();
  return Fail(result);
}

// The packet table: every packet header and its stored bytes must lie
// within the file, or the package is damaged (the format has no end marker).
DWORD VXPackage::ReadPackets() {
  const ULONGLONG size = static_cast<ULONGLONG>(m_pFile->GetFileSize());
  for (;;) {
    LONGLONG position = 0;
    m_pFile->GetFilePosition(position);
    // Ending exactly at the file's end is the one good way out; a package with no packets gets
    // here on the first turn.
    if (static_cast<ULONGLONG>(position) == size) return eNoError;
    SPacketHeader packet;
    if (DWORD e = packet.Read(*m_pFile, size)) return e;
    m_pFile->GetFilePosition(position);
    packet.ullDataOffset = static_cast<ULONGLONG>(position);
    // Comparing with the remaining bytes avoids a sum that could overflow. With a size of 5,000
    // and data at 1,200, 3,800 stored bytes fit and 3,801 do not.
    if (packet.ullStoredSize > size - packet.ullDataOffset) return eReadError;
    m_packets.push_back(packet);
    // Skips the data unread; damage inside it shows only when the packet is extracted.
    m_pFile->Seek(static_cast<LONGLONG>(packet.ullDataOffset + packet.ullStoredSize), CRKFile::eSeekBegin);
  }
}

bool VXPackage::Close() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::Close", __LINE__, RK_SOURCE_FILE);
  try {
    if (m_pFile->IsOpen()) m_pFile->Close();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::Close");
    m_pFile->Abort();
  }
  m_packets.clear();
  // Clears the code of an earlier failure, so callers must read it before closing.
  m_dwError = eNoError;
  return true;
}

// Searches in file order; position is left untouched when nothing matches.
bool VXPackage::FindPacket(const CString& path, int type, size_t& position) const {
  for (size_t i = 0; i < m_packets.size(); ++i) {
    if (m_packets[i].nType == type && m_packets[i].strPath == path) {
      position = i;
      return true;
    }
  }
  return false;
}

bool VXPackage::OpenFile(const CString& path, bool readOnly, DWORD flags, CRKFile& stream) {
  try {
    stream.Open(path.GetString(), readOnly, false, flags);
    return true;
  } catch (const CRKException& e) {
    m_strError = VXPackageSystemText(e.GetSystemCode());
    if (m_pLog) {
      CString text;
      text.Format(u"Error while opening file '%s' (%lu) - System: [%lu] %s", path, e.GetCode(), e.GetSystemCode(),
                  m_strError);
      m_pLog->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
    // A sharing violation keeps its own code so that callers can tell a file in use from one that
    // cannot be opened.
    return Fail(e.GetCode() == RKERR_FILE_SHARING ? eSharingViolation : eOpenError);
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::OpenFile");
    return false;
  }
}

// The default hooks let every operation run on; a derived class overrides them to show progress or
// to stop.
bool VXPackage::OnProgress(int) { return true; }

bool VXPackage::OnPacket(int, const SPacketHeader&) { return true; }
