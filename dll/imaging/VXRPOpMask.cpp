/*
 * Cuts a picture down to a region and carries that region through copying and storage. Apply
 * builds the masked picture in a temporary and swaps it into the caller's, so nothing is swapped
 * in when the copy fails. The object owns its CRgn, so Load frees the old one before reading and
 * Clone makes a second GDI region instead of sharing the pointer.
 */
#include "imaging/VXRPOpMask.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/RKFile.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"

VXRPOpMask::VXRPOpMask() : m_pRegion(nullptr), m_bSoft(true), m_nFeather(0), m_bCropToRegion(false) {
  m_nID = 1100;
}

VXRPOpMask::~VXRPOpMask() { delete m_pRegion; }

bool VXRPOpMask::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (!m_pRegion || !image) return false;
  VXPIP part;
  if (!part.Copy(*image, m_pRegion, m_bCropToRegion, m_bSoft, short(m_nFeather))) return false;
  const bool swapped = image->Swap(part);
  if (m_bSoft) image->SetPreMultiplyAlpha(true);
  return swapped;
}

bool VXRPOpMask::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1);
    // The first call, with no buffer, asks GDI for the byte count; 0 stands for no region, and
    // Load takes it the same way.
    const int size = m_pRegion ? m_pRegion->GetRegionData(nullptr, 0) : 0;
    std::vector<BYTE> data(size_t(std::max(size, 0)));
    if (size > 0 && m_pRegion->GetRegionData(reinterpret_cast<RGNDATA*>(data.data()), size) != size)
      throw std::runtime_error("region data");
    *file << int(data.size());
    if (!data.empty()) file->Write(data.data(), UINT(data.size()));
    *file << m_bSoft << m_nFeather << m_bCropToRegion;
  });
}

bool VXRPOpMask::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    delete m_pRegion;
    // Cleared at once, because the code below can throw and the destructor would then delete the
    // old pointer again.
    m_pRegion = nullptr;
    m_bSoft = true;
    m_nFeather = 0;
    m_bCropToRegion = false;
    WORD version = 0;
    int size = 0;
    *file >> version >> size;
    if (size > 0) {
      LONGLONG position = 0;
      file->GetFilePosition(position);
      // A damaged size must not become a huge allocation.
      if (LONGLONG(size) > file->GetFileSize() - position) throw std::runtime_error("region size");
      std::vector<BYTE> data(static_cast<size_t>(size));
      file->ReadExact(data.data(), UINT(size));
      auto region = std::make_unique<CRgn>();
      if (!region->CreateFromData(nullptr, size, reinterpret_cast<const RGNDATA*>(data.data())))
        throw std::runtime_error("region data");
      // The member takes ownership only once the region has been built, so a throw above leaves it
      // null.
      m_pRegion = region.release();
    }
    *file >> m_bSoft >> m_nFeather >> m_bCropToRegion;
  });
}

VXRenderPipelineOperation* VXRPOpMask::Clone() {
  auto* c = new VXRPOpMask;
  if (m_pRegion && m_pRegion->GetSafeHandle()) {
    auto region = std::make_unique<CRgn>();
    // CopyRgn needs an existing region as its target, hence the empty rectangle first.
    if (region->CreateRectRgn(0, 0, 0, 0) && region->CopyRgn(m_pRegion) != ERROR) c->m_pRegion = region.release();
  }
  c->m_bSoft = m_bSoft;
  c->m_nFeather = m_nFeather;
  c->m_bCropToRegion = m_bCropToRegion;
  return c;
}

