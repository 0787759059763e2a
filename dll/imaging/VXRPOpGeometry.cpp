/*
 * Turns, mirrors, crops and masks pictures, and keeps a colour profile setting that leaves the
 * pixels alone. Rotation holds a list of steps that InsertOp shortens as they arrive and Apply
 * runs from front to back. Crop and mask build their result in a second picture and swap it in, so
 * a failed copy leaves the original in place. The mask owns its region through a raw pointer, so
 * its load and clone handle that by hand, while the other operations share CopyParameters between
 * the two.
 */
#include "imaging/VXRPOpGeometry.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/RKFile.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"

// ---- rotate

VXRPOpRotate::VXRPOpRotate() : m_bTransparentCorners(false) { m_nID = 900; }
VXRPOpRotate::~VXRPOpRotate() = default;

bool VXRPOpRotate::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_Ops.empty()) return true;
  if (!image) return false;
  static const int kQuarterTurns[] = {90, 180, 270, -90, -180, -270};
  // Steps run in list order, since a turn followed by a mirror differs from the reverse. A failure
  // stops the run, with the earlier steps already applied to the picture.
  for (const SOp& op : m_Ops) {
    bool done = true;
    // Types 1 to 6 index the table from 1, so type 2 turns by 180 and type 4 by -90. Type 7
    // mirrors, 8 flips and 9 turns by a free angle; an unknown type is skipped as done.
    if (op.m_nType >= 1 && op.m_nType <= 6)
      done = image->RotateFix(kQuarterTurns[op.m_nType - 1]);
    else if (op.m_nType == 7)
      done = image->Mirror();
    else if (op.m_nType == 8)
      done = image->Flip();
    else if (op.m_nType == 9)
      done = image->Rotate(op.m_dAngle, m_bTransparentCorners);
    if (!done) return false;
  }
  return true;
}

// Adds a step, or merges it with the first listed step that has a rule for the pair. With a 90
// turn (1) in the list, another 90 replaces it by a 180 (2), while a -90 (4) removes it and adds
// nothing. A second mirror likewise removes the first.
void VXRPOpRotate::InsertOp(const SOp& op) {
  // existing type, new type, the half turn that replaces both (0: none)
  static const int kRules[][3] = {{1, 4, 0}, {1, 1, 2}, {4, 1, 0}, {4, 4, 5}, {2, 5, 0},
                                  {5, 2, 0}, {3, 6, 0}, {6, 3, 0}, {7, 7, 0}, {8, 8, 0}};
  for (auto it = m_Ops.begin(); it != m_Ops.end(); ++it) {
    for (const auto& rule : kRules) {
      if (it->m_nType != rule[0] || op.m_nType != rule[1]) continue;
      // Erasing invalidates the iterator, so the method must return without continuing the loop.
      m_Ops.erase(it);
      if (rule[2] != 0) m_Ops.push_back(SOp{rule[2], 0.0});
      return;
    }
  }
  // Free angles have no rule, so each one is appended with its own angle.
  m_Ops.push_back(op);
}

// With freeAnglesOnly, the quarter turns, mirrors, flips and the corner setting survive; otherwise
// everything returns to the defaults.
void VXRPOpRotate::Clear(bool freeAnglesOnly) {
  if (freeAnglesOnly) {
    std::erase_if(m_Ops, [](const SOp& op) { return op.m_nType == 9; });
    return;
  }
  m_Ops.clear();
  m_bTransparentCorners = false;
}

bool VXRPOpRotate::IsMirrored() const {
  // Mirrors cancel in pairs, so only an odd number counts. Flips (8) are not included.
  return std::count_if(m_Ops.begin(), m_Ops.end(), [](const SOp& op) { return op.m_nType == 7; }) % 2 == 1;
}

bool VXRPOpRotate::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_bTransparentCorners << static_cast<unsigned int>(m_Ops.size());
    // The angle is written for every type, even those that ignore it, so all entries have the same
    // layout for Load.
    for (const SOp& op : m_Ops) *file << op.m_nType << op.m_dAngle;
  });
}

bool VXRPOpRotate::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpRotate());
    WORD version = 0;
    unsigned int count = 0;
    *file >> version >> m_bTransparentCorners >> count;
    // Grown one read step at a time: a damaged count ends at the stream's end.
    for (unsigned int i = 0; i < count; ++i) {
      SOp op;
      *file >> op.m_nType >> op.m_dAngle;
      m_Ops.push_back(op);
    }
  });
}

void VXRPOpRotate::CopyParameters(const VXRPOpRotate& other) {
  m_Ops = other.m_Ops;
  m_bTransparentCorners = other.m_bTransparentCorners;
}

VXRenderPipelineOperation* VXRPOpRotate::Clone() {
  auto* c = new VXRPOpRotate;
  c->CopyParameters(*this);
  return c;
}

// ---- crop

VXRPOpCrop::VXRPOpCrop()
    : m_dFrameAngle(0.0), m_nKeepAspect(0), m_nAspectWidth(3), m_nAspectHeight(2), m_nFrameValue(240) {
  m_nID = 1200;
  for (CPoint& p : m_Points) p = CPoint(0, 0);
}
VXRPOpCrop::~VXRPOpCrop() = default;

bool VXRPOpCrop::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  POINT corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = POINT{m_Points[i].x, m_Points[i].y};
  CRgn region;
  RECT box = {0, 0, 0, 0};
  if (region.CreatePolygonRgn(corners, 4, ALTERNATE)) region.GetRgnBox(&box);
  // Corners that enclose no area, such as the initial four at (0,0), mean no crop and count as
  // success.
  if (box.right <= box.left || box.bottom <= box.top) return true;
  if (!image) return false;
  VXPIP part;
  if (!part.Copy(*image, CRect(box.left, box.top, box.right, box.bottom))) return false;
  image->Swap(part);
  return true;
}

bool VXRPOpCrop::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_nKeepAspect << m_nAspectWidth << m_nAspectHeight << m_nFrameValue << int(4);
    for (const CPoint& p : m_Points) *file << int(p.x) << int(p.y);
    *file << m_dFrameAngle;
  });
}

bool VXRPOpCrop::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpCrop());
    WORD version = 0;
    int count = 0;
    *file >> version >> m_nKeepAspect >> m_nAspectWidth >> m_nAspectHeight >> m_nFrameValue >> count;
    // The count in the stream can't push the loop past the four-element array; corners not read
    // stay at (0,0).
    for (int i = 0; i < std::min(count, 4); ++i) {
      int x = 0, y = 0;
      *file >> x >> y;
      m_Points[i] = CPoint(x, y);
    }
    *file >> m_dFrameAngle;
  });
}

void VXRPOpCrop::CopyParameters(const VXRPOpCrop& other) {
  std::copy(std::begin(other.m_Points), std::end(other.m_Points), m_Points);
  m_dFrameAngle = other.m_dFrameAngle;
  m_nKeepAspect = other.m_nKeepAspect;
  m_nAspectWidth = other.m_nAspectWidth;
  m_nAspectHeight = other.m_nAspectHeight;
  m_nFrameValue = other.m_nFrameValue;
}

VXRenderPipelineOperation* VXRPOpCrop::Clone() {
  auto* c = new VXRPOpCrop;
  c->CopyParameters(*this);
  return c;
}

// ---- mask

VXRPOpMask::VXRPOpMask() : m_pRegion(nullptr), m_bSoft(true), m_nFeather(0), m_bCropToRegion(false) {
  m_nID = 1100;
}

// The operation owns the region; deleting null is harmless when none was set.
VXRPOpMask::~VXRPOpMask() { delete m_pRegion; }

bool VXRPOpMask::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // A missing region is a failure here, unlike an empty step list or an empty crop box.
  if (!m_pRegion || !image) return false;
  VXPIP part;
  if (!part.Copy(*image, m_pRegion, m_bCropToRegion, m_bSoft, short(m_nFeather))) return false;
  const bool swapped = image->Swap(part);
  // Set after the swap, when image holds the masked result and part the former picture.
  if (m_bSoft) image->SetPreMultiplyAlpha(true);
  return swapped;
}

bool VXRPOpMask::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1);
    // Called with a null buffer, GetRegionData returns the bytes needed. No region gives 0, which
    // is stored as a size with no data after it.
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
    // Reset by hand because the region is owned. The pointer must be nulled after the delete, or a
    // throw further down would leave the destructor to delete it again.
    delete m_pRegion;
    m_pRegion = nullptr;
    m_bSoft = true;
    m_nFeather = 0;
    m_bCropToRegion = false;
    WORD version = 0;
    int size = 0;
    *file >> version >> size;
    if (size > 0) {
      LONGLONG position = 0;
      // The position is taken after the size was read, so the difference is what remains: at 900
      // in a 1000-byte file, a size of 200 is rejected.
      file->GetFilePosition(position);
      // A damaged size must not become a huge allocation.
      if (LONGLONG(size) > file->GetFileSize() - position) throw std::runtime_error("region size");
      std::vector<BYTE> data(static_cast<size_t>(size));
      file->ReadExact(data.data(), UINT(size));
      // Held by the unique_ptr until the data is accepted, so a throw frees it and m_pRegion stays
      // null.
      auto region = std::make_unique<CRgn>();
      if (!region->CreateFromData(nullptr, size, reinterpret_cast<const RGNDATA*>(data.data())))
        throw std::runtime_error("region data");
      m_pRegion = region.release();
    }
    *file >> m_bSoft >> m_nFeather >> m_bCropToRegion;
  });
}

VXRenderPipelineOperation* VXRPOpMask::Clone() {
  auto* c = new VXRPOpMask;
  if (m_pRegion && m_pRegion->GetSafeHandle()) {
    auto region = std::make_unique<CRgn>();
    // CopyRgn needs a destination that already has a handle, hence the empty rectangle first. If
    // either call fails, the clone has no region and its Apply returns false.
    if (region->CreateRectRgn(0, 0, 0, 0) && region->CopyRgn(m_pRegion) != ERROR) c->m_pRegion = region.release();
  }
  c->m_bSoft = m_bSoft;
  c->m_nFeather = m_nFeather;
  c->m_bCropToRegion = m_bCropToRegion;
  return c;
}

// ---- colour profile

VXRPOpICC::VXRPOpICC() : m_bProfile(false) { m_nID = 400; }
VXRPOpICC::~VXRPOpICC() = default;

bool VXRPOpICC::Apply(VXPIP* image) {
  // The base result is dropped, as the answer is false either way.
  VXRenderPipelineOperation::Apply(image);
  return false;
}

bool VXRPOpICC::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_bProfile << m_strProfile; });
}

bool VXRPOpICC::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpICC());
    WORD version = 0;
    *file >> version >> m_bProfile >> m_strProfile;
  });
}

void VXRPOpICC::CopyParameters(const VXRPOpICC& other) {
  m_bProfile = other.m_bProfile;
  m_strProfile = other.m_strProfile;
}

VXRenderPipelineOperation* VXRPOpICC::Clone() {
  auto* c = new VXRPOpICC;
  c->CopyParameters(*this);
  return c;
}
