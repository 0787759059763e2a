/*
 * Holds one encoded thumbnail in a byte block it owns, and writes it to or reads it from a CRKFile
 * stream. Create and the reading operator both fill the block through Reserve, which replaces it
 * only when it is too small, so the valid bytes are the first m_dataSize ones, not the whole
 * capacity. GetPIP passes just those bytes to a decoder chosen by the format.
 */
#include "engine/catalog/RKThumb.h"

#include <cstring>

#include "base/RKFile.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"

namespace {

constexpr WORD kThumbRecordWord = 0x0060;

}  // namespace

CRKThumb::CRKThumb(UINT oid) : CRKDBObject(oid) {}

CRKThumb::CRKThumb(const CRKThumb& other) : CRKDBObject(other) {
  Create(other.m_width, other.m_height, other.m_format, other.m_dataSize, other.m_data.get());
}

CRKThumb& CRKThumb::operator=(const CRKThumb& other) {
  if (this != &other) {
    CRKDBObject::operator=(other);
    Create(other.m_width, other.m_height, other.m_format, other.m_dataSize, other.m_data.get());
  }
  return *this;
}

CRKThumb::~CRKThumb() = default;

// The old bytes are not carried over, so the caller must fill the block afterwards. A block of 100
// bytes serves a request for 60 as it is; a request for 150 replaces it.
void CRKThumb::Reserve(UINT size) {
  if (m_data && size <= m_capacity) return;
  std::unique_ptr<BYTE[]> block(new BYTE[size ? size : 1]);
  m_data = std::move(block);
  m_capacity = size;
}

void CRKThumb::Create(UINT width, UINT height, int format, UINT dataSize, const BYTE* data) {
  // Null data gives an empty thumbnail that still takes the width, height and format; an old block
  // stays for reuse.
  if (!data) dataSize = 0;
  if (dataSize) {
    Reserve(dataSize);
    std::memcpy(m_data.get(), data, dataSize);
  }
  m_width = width;
  m_height = height;
  m_format = format;
  m_dataSize = dataSize;
}

bool CRKThumb::GetPIP(CRKEngine5* engine, VXPIP& image) const {
  if (!m_data || m_dataSize == 0) return false;
  switch (m_format) {
    case eFormatJPEG:
      return image.LoadData(m_data.get(), m_dataSize, 0, 0, 0, VXPIP::eResampleSmooth, "jpg");
    case eFormatPNG:
      return image.LoadData(m_data.get(), m_dataSize, 0, 0, 0, VXPIP::eResampleSmooth, "png");
    default: {
      VXPlugInManager* manager = engine ? engine->PlugInManager() : nullptr;
      return manager && manager->ConvertCMPThumbnail(m_data.get(), m_dataSize, &image);
    }
  }
}

CRKFile& operator<<(CRKFile& file, const CRKThumb& thumb) {
  file << kThumbRecordWord << thumb.m_oid << kThumbRecordWord;
  file << static_cast<DWORD>(thumb.m_format) << thumb.m_width << thumb.m_height << thumb.m_dataSize;
  if (thumb.m_dataSize) file.Write(thumb.m_data.get(), thumb.m_dataSize);
  return file;
}

CRKFile& operator>>(CRKFile& file, CRKThumb& thumb) {
  WORD word = 0;
  UINT oid = 0;
  DWORD format = 0;
  UINT width = 0, height = 0, size = 0;
  file >> word >> oid >> word >> format >> width >> height >> size;
  // A damaged size must not demand its bytes from the heap.
  file.RequireBytes(size);
  if (size) {
    thumb.Reserve(size);
    file.ReadExact(thumb.m_data.get(), size);
  }
  // Set last, so an exception from the reads above leaves the id, format and sizes unchanged.
  thumb.m_oid = oid;
  thumb.m_format = static_cast<int>(format);
  thumb.m_width = width;
  thumb.m_height = height;
  thumb.m_dataSize = size;
  return file;
}
