#pragma once
// The pack-and-go package (".rkpag"): one package header, then packets laid
// end to end, each a packet header and its stored bytes (zlib-compressed
// unless small or of an already compressed kind), each proving its content
// with the MD5 of the original bytes. There is no index and no end marker.
// Little-endian throughout, written and read through CRKFile.
//
// One thread at a time uses a package (the packaging engine's worker); the
// hooks OnProgress and OnPacket run on it. Buffers are allocated once per
// object; nothing read from a package sizes an allocation beyond a text of
// at most 32,767 code units.
//
// Error rule: every operation answers bool; the reason of a failure is the
// error code (EError; 0 on entry of each operation) and, for some, the text
// member (the system's message of an open that failed, or the path of the
// packet a verification stopped at). Exceptions never leave an operation.
//
// A damaged or cut package is recognised before anything is written from
// it: Open refuses a package whose packet headers or stored data do not fit
// the file, extraction stops as soon as a packet gives more bytes than its
// original size, and CopyPacket replaces a file only with a copy whose
// digest checked.
#include <memory>
#include <vector>

#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCompressor;
namespace plat {
class FolderChain;
}
class CRKFile;
class CTZLLogfile;

// The first word of the package header and of every packet header.
constexpr DWORD kPackageMagic = 0x0000F1F1;

struct SPackageHeader {
  static constexpr WORD kVersion = 2;
  // Bytes of each zero-padded text field (at most 255 characters and a zero).
  static constexpr UINT kTextBytes = 512;
  static constexpr UINT kTextChars = 255;
  // The header of a version-2 package; version 1 has no creation date.
  static constexpr UINT kSize = 4 + 2 + 2 * kTextBytes + 8;

  DWORD dwMagic = kPackageMagic;
  WORD wVersion = kVersion;
  CString strComment;
  CString strCreator;
  DATE dtCreated = 0;

  // 0, or the package error: 10 for another magic, 30 for a file that ends
  // inside the header. The creation date is read only from version 2 on.
  DWORD Read(CRKFile& file);
  void Write(CRKFile& file) const;
};

struct SPacketHeader {
  enum EType : int { eFile = 0, eData = 1 };
  // flags bit 0: the stored bytes are one zlib stream.
  static constexpr DWORD kCompressed = 0x1;
  static constexpr WORD kVersion = 1;
  // The longest name or path a reader takes (the longest Windows path).
  static constexpr DWORD kMaxTextChars = 32767;

  DWORD dwMagic = kPackageMagic;
  WORD wVersion = kVersion;
  int nType = eFile;
  DWORD dwFlags = 0;
  ULONGLONG ullOriginalSize = 0;
  ULONGLONG ullStoredSize = 0;
  DWORD dwAttributes = 0;
  BYTE digest[16] = {};
  CString strName;
  ULONGLONG ullKind = 0;
  CString strPath;
  DATE dtModified = 0;
  // Not stored: where the stored bytes begin (set by Open) and two words that stay 0.
  ULONGLONG ullDataOffset = 0;
  DWORD dwReserved[2] = {0, 0};

  // Reads a header that must end within fileSize bytes of the file: 0, 20
  // for another magic or a name or path longer than kMaxTextChars or
  // reaching past the end, 30 for a header cut short.
  DWORD Read(CRKFile& file, ULONGLONG fileSize);
  void Write(CRKFile& file) const;
  // Bytes of the header as written (82 and twice the characters of both texts).
  ULONGLONG StoredHeaderSize() const;
  bool IsCompressed() const { return (dwFlags & kCompressed) != 0; }
  // The digest as 32 lower-case hexadecimal digits.
  CString GetDigestText() const;
};

class VXPackage {
 public:
  enum EError : DWORD {
    eNoError = 0,
    eStopped = 5,             // OnProgress or OnPacket answered false
    eNotAPackage = 10,        // another magic in the package header
    eBadPacketHeader = 20,    // another magic, or a name or path that cannot be
    eReadError = 30,          // short read, cut package, size differs from the original
    eWriteError = 40,         // short write, or an exception while appending
    eDiskFull = 41,           // has a text; never set here
    eSeekError = 45,          // the data offset could not be reached
    eCreateError = 50,        // the package or a target could not be created
    eOpenError = 60,          // a file could not be opened
    eSharingViolation = 70,   // the file is in use
    eFileInfoError = 80,      // a source file's information could not be read
    eCompressionError = 90,   // deflate or inflate failed
    eChecksumMismatch = 100,  // the digest of the bytes differs from the packet's
    eAccessDenied = 110,      // a target could not be created: access denied
  };
  static constexpr UINT kInputBufferSize = 0x40000;   // 262,144 bytes
  static constexpr UINT kOutputBufferSize = 0x46800;  // 288,768 bytes
  // Files of at most this many bytes are stored as they are.
  static constexpr ULONGLONG kStoreUpTo = 256;
  // File packets report progress at most this often.
  static constexpr ULONGLONG kFileProgressInterval = 2000;

  // The log may be null.
  explicit VXPackage(CTZLLogfile* log);
  virtual ~VXPackage();
  VXPackage(const VXPackage&) = delete;
  VXPackage& operator=(const VXPackage&) = delete;

  // Creates or replaces the file (read sharing allowed) and writes the
  // package header with at most 255 characters of each text (either may be null).
  virtual bool Create(const CString& path, const char16_t* creator, const char16_t* comment);
  // Opens a package and lists its packets; a package that does not fit its
  // file fails (10, 20, 30) with the stream closed and no packets listed.
  virtual bool Open(const CString& path, bool readOnly);
  // Always true.
  virtual bool Close();
  // Extracts every packet without writing it; a failure keeps the packet's
  // path in the text member. False at once (code 0) when nothing is open.
  virtual bool Verify();
  // A failed append leaves the package exactly as long as before.
  virtual bool AppendFile(const CString& path, const char16_t* name, ULONGLONG kind, SPacketHeader* header);
  virtual bool AppendData(CRKFile& source, const CString& path, const char16_t* name, ULONGLONG kind,
                          bool noCompression, SPacketHeader* header);
  // The packet's original bytes into target (or only checked when it is
  // null); its sizes, stored bytes and digest must agree, an empty packet's too.
  virtual bool GetPacket(const SPacketHeader& packet, CRKFile* target);
  // The first packet of the type whose path is exactly path (case counts).
  virtual bool FindPacket(const CString& path, int type, size_t& position) const;
  // Restores a file packet at target with its attributes: extracted into a
  // new file beside the target, checked, and only then put in its place.
  // The copy reaches the disk before it replaces a file. A caller that holds
  // the target's folder open and found no file of the target's name there
  // passes that folder: the copy is then made and renamed there by exact
  // names (a file that appeared meanwhile is replaced only as above) and
  // left to the system's own write-back, as any new file is.
  virtual bool CopyPacket(const SPacketHeader& packet, const CString& target,
                          const plat::FolderChain* newFileIn = nullptr);
  // 70 for a sharing violation, 60 for any other failure.
  virtual bool OpenFile(const CString& path, bool readOnly, DWORD flags, CRKFile& stream);
  // Progress hooks; false stops the running operation with 5.
  virtual bool OnProgress(int percent);
  virtual bool OnPacket(int percent, const SPacketHeader& packet);

  DWORD GetErrorCode() const { return m_dwError; }
  const CString& GetErrorText() const { return m_strError; }
  const SPackageHeader& GetPackageHeader() const { return m_header; }
  const std::vector<SPacketHeader>& GetPackets() const { return m_packets; }

 protected:
  // The steps of writing and reading a packet (VXPackageWrite.cpp,
  // VXPackageRead.cpp, VXPackageRestore.cpp).
  struct SAppend;
  bool AppendPacket(SAppend& append);
  bool CopyChunks(SAppend& append);
  bool WriteStored(SAppend& append, const BYTE* data, UINT bytes);
  bool DeflateChunk(SAppend& append, UINT bytes, bool last);
  void TruncateTo(ULONGLONG start);
  DWORD ReadPackets();
  struct SExtract;
  bool ExtractChunks(SExtract& extract);
  bool TakeOutput(SExtract& extract, const BYTE* data, UINT bytes);
  bool InflateChunk(SExtract& extract, UINT bytes, bool last);
  bool RestoreInto(const SPacketHeader& packet, const CString& temp, const CString& target, CRKFile& file,
                   bool replaces);
  bool CreateAside(const CString& target, const plat::FolderChain* newFileIn, DWORD flags, CString& temp,
                   CRKFile& file);
  bool PlaceRestoredIn(const plat::FolderChain* newFileIn, const CString& temp, const CString& target);
  void SetRestoredAttributes(const SPacketHeader& packet, const CString& temp, const CString& target);
  bool PlaceRestored(const CString& temp, const CString& target);
  void LogCreateFailure(const CString& path, DWORD code, DWORD systemCode);
  bool Fail(DWORD code) {
    m_dwError = code;
    return false;
  }

  DWORD m_dwError = eNoError;
  CString m_strError;
  CTZLLogfile* m_pLog = nullptr;
  std::unique_ptr<CRKFile> m_pFile;
  SPackageHeader m_header;
  std::vector<SPacketHeader> m_packets;
  std::unique_ptr<BYTE[]> m_pInBuffer;
  UINT m_nInBufferSize = kInputBufferSize;
  std::unique_ptr<BYTE[]> m_pOutBuffer;
  UINT m_nOutBufferSize = kOutputBufferSize;
  std::unique_ptr<CRKCompressor> m_pCompressor;
};
