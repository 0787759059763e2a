// VXPackage: appending file and data packets. Each packet is written as a
// provisional header, its stored bytes and then its final header over the
// first; any failure cuts the package back to where the packet began.
#include <algorithm>

#include "base/RKCompressor.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXMD5.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/VXPackageChunkPump.h"
#include "win32/Sync.h"

// What one append works with, from the provisional header to the final one.
struct VXPackage::SAppend {
  static constexpr ULONGLONG kNoStart = ~0ull;
  SPacketHeader header;
  CRKFile* source = nullptr;
  bool compress = false;
  bool everyChunkProgress = false;
  // Where the packet begins; none until the provisional header is placed.
  ULONGLONG start = kNoStart;
  ULONGLONG consumed = 0;
  ULONGLONG lastProgress = 0;
  VXMD5 md5;
};

namespace {

// Kinds whose content is compressed already: deflate would only cost time.
bool PackageWriteIsCompressedKind(const CString& path) {
  CString extension = VXFileSystem::GetExtFromFileName(path);
  extension.MakeUpper();
  for (const char16_t* kind : {u".PNG", u".JPG", u".JPEG", u".JP2", u".ZIP", u".RAR", u".GZ"})
    if (extension == kind) return true;
  return false;
}

SPacketHeader PackageWriteProvisionalHeader(int type, const char16_t* name, const CString& path, ULONGLONG kind) {
  SPacketHeader header;
  header.nType = type;
  header.strName = name ? name : u"";
  header.strPath = path;
  header.ullKind = kind;
  return header;
}

}  // namespace

bool VXPackage::AppendFile(const CString& path, const char16_t* name, ULONGLONG kind, SPacketHeader* header) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::AppendFile", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  SAppend append;
  append.header = PackageWriteProvisionalHeader(SPacketHeader::eFile, name, path, kind);
  CRKFile source;
  try {
    if (!AppendPacket(append)) return false;
    if (m_pLog) m_pLog->AddFormat(u"Appending file %s", 10, __LINE__, RK_SOURCE_FILE, path);
    VXFSFile info;
    if (!VXFileSystem::GetFileInformationStatic(path, info)) {
      if (m_pLog) m_pLog->AddError(u"Error reading file system information.", __LINE__, RK_SOURCE_FILE);
      TruncateTo(append.start);
      return Fail(eFileInfoError);
    }
    if (!OpenFile(path, true, 0, source)) {
      TruncateTo(append.start);
      return Fail(m_dwError != eNoError ? m_dwError : eOpenError);
    }
    append.header.ullOriginalSize = info.Size();
    append.header.dtModified = info.UTCLastModified();
    append.header.dwAttributes = info.Attributes();
    append.compress = append.header.ullOriginalSize > kStoreUpTo && !PackageWriteIsCompressedKind(path);
    append.source = &source;
    if (!CopyChunks(append)) {
      TruncateTo(append.start);
      return false;
    }
    source.Close();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::AppendFile");
    TruncateTo(append.start);
    return Fail(eWriteError);
  }
  if (header) *header = append.header;
  return true;
}

bool VXPackage::AppendData(CRKFile& source, const CString& path, const char16_t* name, ULONGLONG kind,
                           bool noCompression, SPacketHeader* header) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::AppendData", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  SAppend append;
  append.header = PackageWriteProvisionalHeader(SPacketHeader::eData, name, path, kind);
  append.everyChunkProgress = true;
  try {
    if (!AppendPacket(append)) return false;
    if (m_pLog) m_pLog->AddFormat(u"Appending data %s", 10, __LINE__, RK_SOURCE_FILE, path);
    append.header.ullOriginalSize = static_cast<ULONGLONG>(source.GetFileSize());
    source.Seek(0, CRKFile::eSeekBegin);
    append.compress = append.header.ullOriginalSize > kStoreUpTo && !noCompression;
    append.source = &source;
    if (!CopyChunks(append)) {
      TruncateTo(append.start);
      return false;
    }
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::AppendData");
    TruncateTo(append.start);
    return Fail(eWriteError);
  }
  if (header) *header = append.header;
  return true;
}

// The packet's start at the end of the package, and its provisional header there.
bool VXPackage::AppendPacket(SAppend& append) {
  m_pFile->Seek(0, CRKFile::eSeekEnd);
  LONGLONG start = 0;
  m_pFile->GetFilePosition(start);
  append.start = static_cast<ULONGLONG>(start);
  append.header.Write(*m_pFile);
  return true;
}

// The source's bytes in chunks, then the final header over the provisional one.
bool VXPackage::CopyChunks(SAppend& append) {
  SPacketHeader& header = append.header;
  if (append.compress) {
    header.dwFlags |= SPacketHeader::kCompressed;
    if (m_pCompressor->CompressBegin(false) != CRKCompressor::eSuccess) {
      if (m_pLog) m_pLog->AddError(u"Error compressing data.", __LINE__, RK_SOURCE_FILE);
      return Fail(eCompressionError);
    }
  }
  append.lastProgress = ::GetTickCount64();
  while (append.consumed < header.ullOriginalSize) {
    const UINT ask = static_cast<UINT>(std::min<ULONGLONG>(m_nInBufferSize, header.ullOriginalSize - append.consumed));
    const UINT got = append.source->Read(m_pInBuffer.get(), ask);
    // A source that ends before its size ran short of what it promised.
    if (got != ask) return Fail(eReadError);
    append.md5.Update(m_pInBuffer.get(), got);
    append.consumed += got;
    const bool last = append.consumed == header.ullOriginalSize;
    if (append.compress ? !DeflateChunk(append, got, last) : !WriteStored(append, m_pInBuffer.get(), got)) return false;
    const ULONGLONG now = ::GetTickCount64();
    if (append.everyChunkProgress || now - append.lastProgress > kFileProgressInterval) {
      append.lastProgress = now;
      if (!OnProgress(static_cast<int>(append.consumed * 100 / header.ullOriginalSize))) return Fail(eStopped);
    }
  }
  append.md5.Final(header.digest);
  m_pFile->Seek(static_cast<LONGLONG>(append.start), CRKFile::eSeekBegin);
  header.Write(*m_pFile);
  m_packets.push_back(header);
  return true;
}

// One chunk through deflate; output that does not fit the buffer at once
// comes out in further calls.
bool VXPackage::DeflateChunk(SAppend& append, UINT bytes, bool last) {
  const EVXPackagePump pumped = VXPackagePumpChunk(
      *m_pCompressor, &CRKCompressor::CompressNext, m_pInBuffer.get(), bytes, m_pOutBuffer.get(), m_nOutBufferSize,
      last, [&](const BYTE* data, UINT n) { return WriteStored(append, data, n); });
  if (pumped != EVXPackagePump::eCompressorFailed) return pumped == EVXPackagePump::eDone;
  if (m_pLog) m_pLog->AddError(u"Error compressing data.", __LINE__, RK_SOURCE_FILE);
  return Fail(eCompressionError);
}

bool VXPackage::WriteStored(SAppend& append, const BYTE* data, UINT bytes) {
  if (bytes == 0) return true;
  const UINT written = m_pFile->Write(data, bytes);
  append.header.ullStoredSize += written;
  if (written != bytes) {
    if (m_pLog) {
      CString text;
      text.Format(u"Error writing data: %lu", static_cast<DWORD>(bytes - written));
      m_pLog->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
    return Fail(eWriteError);
  }
  return true;
}

// A failed packet leaves no trace: the package ends where it began.
void VXPackage::TruncateTo(ULONGLONG start) {
  try {
    if (start == SAppend::kNoStart || !m_pFile->IsOpen()) return;
    m_pFile->Seek(static_cast<LONGLONG>(start), CRKFile::eSeekBegin);
    m_pFile->SetEndOfFile();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::TruncateTo");
  }
}
