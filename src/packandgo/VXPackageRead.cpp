// VXPackage: extracting a packet and verifying a package. Every produced
// byte is counted before it is written: a packet that gives more than its
// original size stops at once, so a damaged one never writes more than that.
// An empty packet is checked as any other: its stored bytes must give
// nothing and its digest must be that of no bytes, or a header that lost its
// size would restore another file as an empty one.
#include <algorithm>
#include <cstring>

#include "base/RKCompressor.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXMD5.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/VXPackageChunkPump.h"

// What one extraction works with.
struct VXPackage::SExtract {
  const SPacketHeader* packet = nullptr;
  CRKFile* target = nullptr;
  ULONGLONG consumed = 0;
  ULONGLONG produced = 0;
  VXMD5 md5;
};

bool VXPackage::GetPacket(const SPacketHeader& packet, CRKFile* target) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::GetPacket", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  if (packet.dwMagic != kPackageMagic) return Fail(eBadPacketHeader);
  SExtract extract;
  extract.packet = &packet;
  extract.target = target;
  try {
    m_pFile->Seek(static_cast<LONGLONG>(packet.ullDataOffset), CRKFile::eSeekBegin);
    LONGLONG position = -1;
    m_pFile->GetFilePosition(position);
    if (static_cast<ULONGLONG>(position) != packet.ullDataOffset) return Fail(eSeekError);
    if (packet.IsCompressed() && m_pCompressor->UnCompressBegin() != CRKCompressor::eSuccess)
      return Fail(eCompressionError);
    if (!ExtractChunks(extract)) return false;
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::GetPacket");
    // A failure of the package's stream without a code of its own is a read error.
    return Fail(m_dwError != eNoError ? m_dwError : eReadError);
  }
  if (extract.produced != packet.ullOriginalSize) return Fail(eReadError);
  BYTE digest[16];
  extract.md5.Final(digest);
  if (std::memcmp(digest, packet.digest, sizeof digest) != 0) return Fail(eChecksumMismatch);
  return true;
}

bool VXPackage::ExtractChunks(SExtract& extract) {
  const ULONGLONG stored = extract.packet->ullStoredSize;
  while (extract.consumed < stored) {
    const UINT ask = static_cast<UINT>(std::min<ULONGLONG>(m_nInBufferSize, stored - extract.consumed));
    const UINT got = m_pFile->Read(m_pInBuffer.get(), ask);
    if (got != ask) return Fail(eReadError);
    extract.consumed += got;
    const bool last = extract.consumed == stored;
    if (extract.packet->IsCompressed() ? !InflateChunk(extract, got, last)
                                       : !TakeOutput(extract, m_pInBuffer.get(), got))
      return false;
    if (!OnProgress(static_cast<int>(extract.consumed * 100 / stored))) return Fail(eStopped);
  }
  return true;
}

bool VXPackage::InflateChunk(SExtract& extract, UINT bytes, bool last) {
  const EVXPackagePump pumped = VXPackagePumpChunk(
      *m_pCompressor, &CRKCompressor::UnCompressNext, m_pInBuffer.get(), bytes, m_pOutBuffer.get(), m_nOutBufferSize,
      last, [&](const BYTE* data, UINT n) { return TakeOutput(extract, data, n); });
  if (pumped == EVXPackagePump::eCompressorFailed) return Fail(eCompressionError);
  return pumped == EVXPackagePump::eDone;
}

// Original bytes: counted, hashed and written, none beyond the original size.
bool VXPackage::TakeOutput(SExtract& extract, const BYTE* data, UINT bytes) {
  if (bytes > extract.packet->ullOriginalSize - extract.produced) return Fail(eReadError);
  extract.produced += bytes;
  extract.md5.Update(data, bytes);
  if (!extract.target || bytes == 0) return true;
  UINT written = 0;
  try {
    written = extract.target->Write(data, bytes);
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"Unknown : VXPackage::GetPacket");
    return Fail(eWriteError);
  }
  return written == bytes || Fail(eWriteError);
}

bool VXPackage::Verify() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPackage::Verify", __LINE__, RK_SOURCE_FILE);
  m_dwError = eNoError;
  if (!m_pFile->IsOpen()) return false;
  const size_t count = m_packets.size();
  for (size_t i = 0; i < count; ++i) {
    const SPacketHeader& packet = m_packets[i];
    if (!OnPacket(static_cast<int>(i * 100 / count), packet)) return Fail(eStopped);
    if (!GetPacket(packet, nullptr)) {
      m_strError = packet.strPath;
      return false;
    }
  }
  return true;
}
