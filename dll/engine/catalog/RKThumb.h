#pragma once
// The stored thumbnail of one file: its encoded picture bytes with their
// format and size. The engine keeps one per file in its thumbnail store and
// hands copies to the viewer, the web services and the converter.
//
// Stored form (little-endian): word 0x0060, dword file id, word 0x0060 (the
// reader does not test the words), dwords format, width, height and data
// size, then the data bytes.
#include <memory>

#include "engine/RKEngineExport.h"
#include "engine/catalog/RKDBObject.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class VXPIP;

class RKENGINE_API CRKThumb : public CRKDBObject {
 public:
  // Any other format is a compressed thumbnail block for the plug-in of ".CMP".
  enum : int { eFormatJPEG = 100, eFormatPNG = 110 };

  explicit CRKThumb(UINT oid = 0);
  CRKThumb(const CRKThumb& other);
  CRKThumb& operator=(const CRKThumb& other);
  ~CRKThumb() override;

  // Copies the bytes, into the buffer it has when that is large enough.
  void Create(UINT width, UINT height, int format, UINT dataSize, const BYTE* data);

  UINT Width() const { return m_width; }
  UINT Height() const { return m_height; }
  int Format() const { return m_format; }
  UINT DataSize() const { return m_dataSize; }
  const BYTE* Data() const { return m_data.get(); }

  // Decodes the bytes into the picture at its own size: JPEG and PNG through
  // the image layer, any other format through the engine's plug-in
  // manager (false without one). The result is the decoder's.
  bool GetPIP(CRKEngine5* engine, VXPIP& image) const;

 private:
  // Room for at least size bytes; a new block is made before the old one goes.
  void Reserve(UINT size);

  int m_format = 0;
  UINT m_width = 0;
  UINT m_height = 0;
  UINT m_dataSize = 0;
  UINT m_capacity = 0;
  std::unique_ptr<BYTE[]> m_data;

  friend RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKThumb& thumb);
  friend RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKThumb& thumb);
};

// A record whose data size exceeds the bytes left in the stream throws the
// stream's end-of-file CRKException before anything is allocated; a record
// cut short leaves the thumbnail as it was.
RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKThumb& thumb);
RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKThumb& thumb);
