#pragma once
// A CRKFile whose storage is a growable buffer in memory: serialized blobs
// are built and parsed in it, the XML writer fills it, and every typed
// operator of CRKFile works on it unchanged. A memory file can itself be
// stored in another stream as one value (the free operators below).
//
// Reading stops at the end of the data: the written end, or further where
// bytes were placed through GetBuffer(n) without a Write (the readable end).
// Seeking from the end is relative to that readable end. Every allocation is
// zero-filled, so bytes that were never written read as 0 and no stored blob
// carries uninitialised memory.
#include <memory>
#include <string>

#include "base/RKFile.h"
#include "base/RKLibExport.h"

class VXBlob;

class RKLIB_API CRKMemFile : public CRKFile {
 public:
  CRKMemFile();  // closed, growth step 65536
  CRKMemFile(bool scrambled, UINT initialSize, UINT growthStep);
  // A copy holds the whole allocation of the source, positioned at the start.
  CRKMemFile(const CRKMemFile& other);
  CRKMemFile& operator=(const CRKMemFile& other);
  ~CRKMemFile() override;

  // Opens an empty memory file named "MEMFILE" (the path is ignored) of at
  // least 4096 bytes, growing by at least 1024 bytes beyond what a write
  // needs. Creating again loses the contents.
  //
  // UINT and DWORD are one type, so this also overrides CRKFile's disk form
  // Create(path, scrambled, shareMode, flags): on a memory file the disk form
  // is the memory form, its last two arguments are the sizes.
  void Create(const std::u16string& path, bool scrambled, UINT initialSize, UINT growthStep) override;
  // The bool disk form opens an empty, unscrambled memory file with the
  // default sizes (its share mode and flags mean nothing here); true.
  bool Create(const std::u16string& path, DWORD shareMode, DWORD flagsAndAttributes) override;
  // Does nothing: a memory file has no temporary file.
  void CreateTempFile(bool deleteOnClose) override;
  // A memory file cannot open a disk file: the bool form answers false, the
  // throwing form throws RKERR_FILE_OPEN (ERROR_NOT_SUPPORTED); both leave it as it is.
  bool Open(const std::u16string& path, bool readOnly, DWORD flagsAndAttributes) override;
  void Open(const std::u16string& path, bool readOnly, bool scrambled, DWORD flagsAndAttributes) override;
  // Flush and Abort do nothing; Close frees the buffer.
  void Flush() override;
  void Close() override;
  void Abort() override;

  // Seeking clamps at the start and grows the buffer when it lands at or
  // beyond the allocation; the file then extends to the new position.
  void Seek(LONGLONG offset, ESeekDir direction) override;
  // The written end becomes the position (nothing when closed).
  void SetEndOfFile() override;
  void GetFilePosition(LONGLONG& position) override;
  // The written size.
  LONGLONG GetFileSize() const override;
  bool IsOpen() const override { return m_buffer != nullptr; }
  UINT Write(const void* data, UINT bytes) override;
  // Reads up to the readable end.
  UINT Read(void* buffer, UINT bytes) override;

  virtual void Rewind();
  // Does nothing.
  virtual void Open(const std::u16string& path, bool readOnly, bool scrambled);

  // The blob's bytes become the whole file (written size the blob's size,
  // positioned at the start, an empty blob an open empty file); the blob is
  // left empty. The growth step and scrambled flag stay; the checksum is 0.
  void Attach(VXBlob& blob);
  // The same from bytes that the file copies (size 0: an empty file).
  void Attach(const BYTE* bytes, UINT size);
  // The blob receives the written bytes as they lie in the buffer (a closed
  // file gives an empty blob), and the memory file is closed.
  void Detach(VXBlob& blob);

  // Discards the contents (unless the allocation already has n bytes) and
  // makes a file of n bytes, positioned at the start; opens a closed one.
  void SetSize(UINT bytes);
  // Grows the allocation to n bytes when it is smaller (contents kept) and
  // makes the first n bytes readable; returns the buffer start.
  BYTE* GetBuffer(UINT bytes);
  const BYTE* GetBuffer() const { return m_buffer.get(); }
  BYTE* GetBufferCurPos() {
    Settle();
    return m_buffer ? m_buffer.get() + m_pos : nullptr;
  }
  const BYTE* GetBufferCurPos() const {
    Settle();
    return m_buffer ? m_buffer.get() + m_pos : nullptr;
  }
  // The allocated size, not the written size.
  UINT GetBufferSize() const { return static_cast<UINT>(m_allocated); }
  UINT GetGrowthStep() const { return m_growthStep; }

 protected:
  // Grows the allocation to n bytes when n exceeds it; contents and offsets kept.
  void Resize(UINT bytes);
  void LoadBitVector(CBitVector& v) override;
  ULONGLONG BytesLeft() override;
  void SyncWindow() override;

 private:
  void Reallocate(size_t bytes);
  void OpenPutWindow();
  void OpenGetWindow();
  [[noreturn]] static void ThrowNotOpen();

  // malloc'd, so that growth can extend the block in place (realloc).
  struct FreeBytes {
    void operator()(BYTE* p) const;
  };
  std::unique_ptr<BYTE, FreeBytes> m_buffer;
  size_t m_pos = 0;        // next Read or Write
  size_t m_allocated = 0;  // allocated bytes
  size_t m_written = 0;    // the size GetFileSize reports
  size_t m_readable = 0;   // max(written, what GetBuffer exposed)
  UINT m_growthStep = 65536;

  friend RKLIB_API CRKFile& operator<<(CRKFile& stream, const CRKMemFile& file);
  friend RKLIB_API CRKFile& operator>>(CRKFile& stream, CRKMemFile& file);
};

// A memory file as a value in another stream: version word 1, growth step,
// scrambled flag, used size, then the used bytes as they lie in the buffer.
// Reading it checks the size against the stream's remaining bytes, and leaves
// the memory file positioned at the start with its checksum value 0.
RKLIB_API CRKFile& operator<<(CRKFile& stream, const CRKMemFile& file);
RKLIB_API CRKFile& operator>>(CRKFile& stream, CRKMemFile& file);
