#pragma once
// An owned byte buffer: what the blob store, the settings store, the
// clipboard, the ZIP reader and the text coder pass around. It compares,
// converts to and from Base64, loads from a module's resources, and reads and
// writes whole files or the raw bytes of a stream. Inside a stream it is a
// dword size followed by the bytes (the free operators below).
//
// The import from a SAFEARRAY (constructor and assignment) comes with the
// COM layer.
#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKLIB_API VXBlob : public CObject {
 public:
  VXBlob() = default;
  // A copy of a blob without bytes holds none either (no buffer of its own).
  VXBlob(const VXBlob& other);
  // Takes the other's bytes; the other is left empty.
  VXBlob(VXBlob&& other) noexcept;
  // Empty, then Load from the stream's current position.
  explicit VXBlob(CRKFile* file);
  ~VXBlob() override;
  VXBlob& operator=(const VXBlob& other);
  VXBlob& operator=(VXBlob&& other) noexcept;

  // A different size than held frees the old bytes; the same size reuses
  // them (and keeps them when data is null). New bytes are not cleared.
  virtual void Create(UINT size, const BYTE* data = nullptr);
  virtual void Clear();
  virtual void Fill(BYTE value);

  // The bytes, now the caller's (free with delete[]); null for an empty blob.
  BYTE* Detach();
  BYTE* Buffer() { return m_pData; }
  const BYTE* Buffer() const { return m_pData; }
  UINT Size() const { return m_size; }
  bool operator==(const VXBlob& other) const;
  bool operator!=(const VXBlob& other) const { return !(*this == other); }

  // RFC 4648 Base64, padded, without line breaks.
  bool Base64Encode(CStringA& text) const;
  // Stops without error at "=" or at the first character outside the alphabet.
  bool Base64Decode(const CStringA& text);

  // The resource id of the type from the module; an empty blob when it has none.
  bool LoadFromResource(HINSTANCE module, UINT id, LPCWSTR type);

  // Raw bytes from the stream's current position, as many as the file's size.
  bool Load(CRKFile* file);
  // The whole file; false when it cannot be read or exceeds 4 GiB.
  bool Load(LPCWSTR path);
  // Raw bytes at the stream's position, without a size.
  bool Store(CRKFile* file) const;
  // Creates or replaces the file with the bytes.
  bool Store(LPCWSTR path) const;

 private:
  UINT m_size = 0;
  BYTE* m_pData = nullptr;
};

// The value encoding: the size as a dword, then the bytes.
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXBlob& blob);
// Throws CRKException RKERR_FILE_READ (ERROR_HANDLE_EOF) when the stream
// holds fewer bytes than the stored size.
RKLIB_API CRKFile& operator>>(CRKFile& file, VXBlob& blob);
