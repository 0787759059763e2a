#pragma once
// The one binary stream through which every persistent binary file of the
// system is written and read: typed insertion and extraction operators (the
// system's byte encoding), optional scrambling of every byte, a running
// CRC-32 over a stretch of the stream, temporary files that delete
// themselves, text files with byte-order marks, and static file helpers.
// Failures throw CRKException (by value) with the library's file error codes.
//
// A disk file buffers what it writes and reads (64 KiB) so that the typed
// operators do not cost a system call per value. Positions, sizes, the
// checksum and the scrambling are those of an unbuffered stream; pending
// bytes reach the file before any Seek, SetEndOfFile, Read after Write,
// Flush, Close and Abort, so another reader sees them after Flush or Close.
// A failed write of buffered bytes is reported by the call that sends them;
// the bytes stay buffered, so every later Flush or Close sends them again
// and fails again while they cannot be written (Abort gives them up).
// Typed values are copied straight into the buffer (a memory file's buffer
// too) while no checksum runs. Reading ahead is used only while no one else may write the file (a Create
// with FILE_SHARE_WRITE reads unbuffered).
//
// A typed extraction that runs out of data throws RKERR_FILE_READ with
// ERROR_HANDLE_EOF and leaves the value unchanged; lengths and counts read
// from the data are checked against the bytes that remain before anything is
// allocated (ReadCount for the count of a list). Raw Read still answers the
// count it read.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/RKBase.h"
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class COleCurrency;
class COleDateTime;
class CRect;
class CSize;
struct tagWINDOWPLACEMENT;
typedef struct tagWINDOWPLACEMENT WINDOWPLACEMENT;
class CWFile;

class RKLIB_API CRKFile : public CRKBase {
 public:
  enum ESeekDir { eSeekBegin = 0, eSeekCurrent = 1, eSeekEnd = 2 };
  enum EFileEncoding {
    eEncodingANSI = 0,
    eEncodingUTF8 = 1,
    eEncodingUTF16LE = 2,
    eEncodingUTF16BE = 3,
    eEncodingUTF32LE = 4,
    eEncodingUTF32BE = 5
  };

  CRKFile();
  ~CRKFile() override;
  // A stream owns its handle: copying one would share it.
  CRKFile(const CRKFile&) = delete;
  CRKFile& operator=(const CRKFile&) = delete;

  // Opening and closing. The bool forms catch every failure and answer false.
  virtual bool Create(const std::u16string& path, DWORD shareMode, DWORD flagsAndAttributes);
  virtual void Create(const std::u16string& path, bool scrambled, DWORD shareMode, DWORD flagsAndAttributes);
  // Creates a file that does not exist yet, never through a link (an
  // existing name, a dangling link included, throws RKERR_FILE_CREATE with
  // ERROR_FILE_EXISTS): for a file written aside before it takes another's place.
  void CreateNew(const std::u16string& path, DWORD shareMode, DWORD flagsAndAttributes);
  // The same for a new file that a held folder made and opened (see
  // win32/FolderChain.h): the stream takes the handle over, shared with no
  // one, and path names the file from then on.
  void CreateNewFrom(HANDLE handle, const std::u16string& path);
  // Creates the file afresh for a text only its owner may read (mode 0600
  // from its first moment, never made through a link): what is at the path
  // is deleted first, so an existing file is refused as Windows refuses to
  // replace it (read-only, or open without FILE_SHARE_DELETE: RKERR_FILE_CREATE
  // with that error), and a file of a wider mode does not lend it its mode.
  void CreatePrivate(const std::u16string& path, DWORD shareMode);
  virtual void CreateTempFile(bool deleteOnClose);
  virtual bool Open(const std::u16string& path, bool readOnly, DWORD flagsAndAttributes);
  virtual void Open(const std::u16string& path, bool readOnly, bool scrambled, DWORD flagsAndAttributes);
  virtual void Flush();
  // Hands the buffered bytes to the system, as every Write of an unbuffered
  // stream did, without forcing them to the disk: a crash of the process
  // then loses nothing written before (the log calls it after each entry).
  void Commit();
  virtual void Close();
  virtual void Abort();

  // Positioning and size.
  virtual void Seek(LONGLONG offset, ESeekDir direction);
  virtual void SetEndOfFile();
  virtual void GetFilePosition(LONGLONG& position);
  virtual LONGLONG GetFileSize() const;
  virtual bool IsOpen() const;

  // Raw bytes; Read returns fewer than asked at the end, without an exception.
  virtual UINT Write(const void* data, UINT bytes);
  virtual UINT Read(void* buffer, UINT bytes);

  // For the extraction operators of other types: reads exactly the bytes
  // asked, and checks a length read from the data before allocating for it.
  // ReadCount reads the unsigned 32-bit count of a list whose every element
  // takes at least minBytesEach bytes (at least 1) and answers it only when
  // the data still holds that many elements: every reader of a stored list
  // takes its count from it, so no count makes it allocate or loop beyond
  // the data. All three throw CRKException(RKERR_FILE_READ, ERROR_HANDLE_EOF)
  // when the data ends first.
  void ReadExact(void* buffer, UINT bytes);
  void RequireBytes(ULONGLONG bytes);
  DWORD ReadCount(UINT minBytesEach);
  [[noreturn]] static void ThrowEndOfFile();

  // The value every scrambled byte is combined with (exclusive or), shared by
  // every deliverable so that scrambled files are read by all.
  static constexpr BYTE kScrambleByte = 0xA5;

  // Text output, without length or terminator.
  void WriteString(const CString& text);
  void WriteString(const std::u16string& text);
  void WriteString(const char16_t* text);
  void WriteString(const std::string& bytes);
  void WriteCRLF();
  bool WriteEncodingBOM(EFileEncoding encoding);
  // The encoding a byte-order mark at the start names (a file that is only
  // the mark included), else the default with no mark bytes; the position is
  // kept.
  bool GetEncoding(EFileEncoding& encoding, int& bomBytes, EFileEncoding defaultEncoding);

  // Running CRC-32 of the plain bytes passed through Write and Read.
  void BeginCheckSum();
  DWORD EndCheckSum();
  DWORD GetCheckSum() const { return m_checkSum; }
  DWORD WriteCheckSum();

  const std::u16string& Name() const { return m_name; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsScrambled() const { return m_scrambled; }
  // Seconds since 1970 (UTC) of the last Create, Open, Write, Flush or Abort.
  __int64 LastWrite() const;

  // Static helpers; failures answer false.
  static bool FileExists(const std::u16string& path);
  static bool SetReadOnly(const std::u16string& path, bool readOnly);
  static bool DeleteFileW(const std::u16string& path, bool keepReadOnly);
  // An existing target is replaced only once the new one is complete.
  static bool CopyFileW(const std::u16string& source, const std::u16string& target, bool failIfExists);
  static bool RenameFile(const std::u16string& source, const std::u16string& target, bool failIfExists);
  // True when the file exists and is read-only.
  static bool IsFileReadOnly(const std::u16string& path);
  // The CRC-32 of the whole file; false (crc 0) when it cannot be read to the end.
  static bool GetFileCRC(const std::u16string& path, DWORD& crc);
  // Decodes the file as its byte-order mark says (any of the six encodings),
  // else as UTF-8 or ANSI; maxBytes (0: all) counts the bytes after the mark.
  static bool ReadTextFile(const char16_t* path, CString& text, ULONG maxBytes, bool defaultUTF8);
  static bool WriteTextFile(const char16_t* path, const CString& text, EFileEncoding encoding, bool writeBOM);

  // The system's byte encoding of typed values. Integers keep their Windows
  // widths: a Windows long is LONG (4 bytes); Linux's 64-bit long is refused
  // so that its width is never guessed.
  CRKFile& operator<<(char v) { return Put(v); }
  CRKFile& operator<<(signed char v) { return Put(v); }
  CRKFile& operator<<(unsigned char v) { return Put(v); }
  CRKFile& operator<<(bool v) { return Put(static_cast<BYTE>(v ? 1 : 0)); }
  CRKFile& operator<<(short v) { return Put(v); }
  CRKFile& operator<<(unsigned short v) { return Put(v); }
  CRKFile& operator<<(char16_t v) { return Put(v); }
  CRKFile& operator<<(int v) { return Put(v); }
  CRKFile& operator<<(unsigned int v) { return Put(v); }
  CRKFile& operator<<(long v) = delete;
  CRKFile& operator<<(unsigned long v) = delete;
  CRKFile& operator<<(float v) { return Put(v); }
  CRKFile& operator<<(double v) { return Put(v); }
  CRKFile& operator<<(long long v) { return Put(v); }
  CRKFile& operator<<(unsigned long long v) { return Put(v); }
  CRKFile& operator<<(const WINDOWPLACEMENT& v);
  CRKFile& operator<<(const CString& v) {
    PutWide(v.GetString(), static_cast<size_t>(v.GetLength()));
    return *this;
  }
  CRKFile& operator<<(const std::string& v);
  CRKFile& operator<<(const std::u16string& v);
  CRKFile& operator<<(const char16_t* v);
  // Any other pointer would silently become a bool.
  CRKFile& operator<<(const char* v) = delete;
  template <typename T>
  CRKFile& operator<<(const T* v) = delete;
  CRKFile& operator<<(const std::vector<unsigned int>& v);
  CRKFile& operator<<(const std::vector<CString>& v);
  CRKFile& operator<<(const CBitVector& v);
  CRKFile& operator<<(const COleCurrency& v);
  CRKFile& operator<<(const COleDateTime& v);
  CRKFile& operator<<(const CRect& v);
  CRKFile& operator<<(const CSize& v);

  CRKFile& operator>>(char& v) { return Get(v); }
  CRKFile& operator>>(signed char& v) { return Get(v); }
  CRKFile& operator>>(unsigned char& v) { return Get(v); }
  // A C++ bool holds only false or true: any non-zero byte reads as true.
  CRKFile& operator>>(bool& v) {
    BYTE b = 0;
    Get(b);
    v = b != 0;
    return *this;
  }
  CRKFile& operator>>(short& v) { return Get(v); }
  CRKFile& operator>>(unsigned short& v) { return Get(v); }
  CRKFile& operator>>(char16_t& v) { return Get(v); }
  CRKFile& operator>>(int& v) { return Get(v); }
  CRKFile& operator>>(unsigned int& v) { return Get(v); }
  CRKFile& operator>>(long& v) = delete;
  CRKFile& operator>>(unsigned long& v) = delete;
  CRKFile& operator>>(float& v) { return Get(v); }
  CRKFile& operator>>(double& v) { return Get(v); }
  CRKFile& operator>>(long long& v) { return Get(v); }
  CRKFile& operator>>(unsigned long long& v) { return Get(v); }
  CRKFile& operator>>(WINDOWPLACEMENT& v);
  CRKFile& operator>>(CString& v);
  CRKFile& operator>>(std::string& v);
  CRKFile& operator>>(std::u16string& v);
  CRKFile& operator>>(std::vector<unsigned int>& v);
  CRKFile& operator>>(std::vector<CString>& v);
  CRKFile& operator>>(CBitVector& v);
  CRKFile& operator>>(COleCurrency& v);
  CRKFile& operator>>(COleDateTime& v);
  CRKFile& operator>>(CRect& v);
  CRKFile& operator>>(CSize& v);

 protected:
  // The reading half of the bit-vector encoding; a memory file takes the bits from its buffer.
  virtual void LoadBitVector(CBitVector& v);
  // The bytes between the position and the end of the readable data.
  virtual ULONGLONG BytesLeft();
  // Scrambling and unscrambling are one operation on the bytes.
  static void Encode(BYTE* buffer, UINT bytes);
  static void Decode(BYTE* buffer, UINT bytes) { Encode(buffer, bytes); }
  void StampLastWrite();

  // The window: a stretch of the storage that the typed operators fill
  // ([m_put, m_putEnd), plain bytes) or drain ([m_get, m_getEnd)) with a
  // plain copy, without a call. At most one is open, only while no checksum
  // runs; every other operation first folds the window back into the
  // stream's state (Settle). Write and Read open it again.
  virtual void SyncWindow();
  void Settle() const {
    if (m_putEnd || m_getEnd) const_cast<CRKFile*>(this)->SyncWindow();
  }
  void CloseWindow() { m_put = m_putEnd = nullptr, m_get = m_getEnd = nullptr; }
  BYTE* m_put = nullptr;
  BYTE* m_putEnd = nullptr;
  const BYTE* m_get = nullptr;
  const BYTE* m_getEnd = nullptr;

  std::unique_ptr<CWFile> m_file;
  std::u16string m_name;
  bool m_readOnly = false;
  bool m_scrambled = false;
  bool m_deleteOnClose = false;
  DWORD m_checkSum = 0;
  bool m_checkSumActive = false;
  __int64 m_lastWrite = 0;

 private:
  // Fixed-width values: a plain copy while the window has room, else Write or Read.
  template <typename T>
  CRKFile& Put(const T& v) {
    if (static_cast<size_t>(m_putEnd - m_put) > sizeof(T)) {
      std::memcpy(m_put, &v, sizeof(T));
      m_put += sizeof(T);
    } else {
      Write(&v, sizeof(T));
    }
    return *this;
  }
  template <typename T>
  CRKFile& Get(T& v) {
    if (static_cast<size_t>(m_getEnd - m_get) >= sizeof(T)) {
      std::memcpy(&v, m_get, sizeof(T));
      m_get += sizeof(T);
    } else {
      T t;
      ReadExact(&t, sizeof(T));
      v = t;
    }
    return *this;
  }
  // Marker, length, code units.
  void PutWide(const char16_t* text, size_t length) {
    const size_t total = 8 + 2 * length;
    if (static_cast<size_t>(m_putEnd - m_put) > total) {
      const DWORD header[2] = {0xFFFFFFFF, static_cast<DWORD>(length)};
      std::memcpy(m_put, header, 8);
      if (length != 0) std::memcpy(m_put + 8, text, 2 * length);
      m_put += total;
    } else {
      PutWideSlow(text, length);
    }
  }
  void PutWideSlow(const char16_t* text, size_t length);
  bool TryGetWide(std::u16string& text);

  void CreateWith(const std::u16string& path, bool scrambled, DWORD shareMode, DWORD disposition,
                  DWORD flagsAndAttributes);
  enum EIoMode { eIoNone, eIoWrite, eIoRead };
  void ResetIo();
  bool SendPending(bool throwOnError);
  void DropReadAhead();
  void OsSeek(LONGLONG offset, DWORD method);
  LONGLONG LogicalPosition() const;
  BYTE* IoBuffer();
  void WriteOut(const BYTE* data, UINT bytes, bool throwOnError);
  UINT ReadDirect(BYTE* buffer, UINT bytes);

  // The disk file's buffer: plain bytes pending (write; scrambled in place
  // when they are sent) or plain bytes read ahead (read). Scrambled writes too
  // large for it pass through it in pieces, so the caller's data is never
  // changed. The file pointer of the handle is m_osPos.
  std::unique_ptr<BYTE[]> m_io;
  EIoMode m_ioMode = eIoNone;
  UINT m_ioLen = 0;
  UINT m_ioPos = 0;
  LONGLONG m_osPos = 0;
  bool m_readAhead = false;
  mutable LONGLONG m_sizeCache = -1;
};
