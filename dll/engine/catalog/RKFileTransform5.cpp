/*
 * Edits, stores and replays a file's list of picture steps. Rotate, Mirror and Flip append at the
 * back while Crop inserts at the front, so Apply, which runs front to back, cuts with that crop
 * before it turns anything. Store and Load must agree field by field, because a step in the stream
 * carries neither field names nor a length. Both of them, like Apply, turn a failure into a false
 * result and do not undo what was done up to then.
 */
#include "engine/catalog/RKFileTransform5.h"

#include <cmath>

#include "base/RKFile.h"
#include "imaging/VXPIP.h"
#include "win32/Afx.h"

namespace {

// Load reads these numbers but never branches on them, so a changed layout needs a test there as
// well as a new value here.
constexpr WORD kFileTransformVersion = 5;
constexpr WORD kFileTransformStepVersion = 1;

}  // namespace

CRKFileTransform5::~CRKFileTransform5() = default;

bool CRKFileTransform5::HasEnabled() const {
  for (const STransform& step : m_Transforms)
    if (step.IsEnabled()) return true;
  return false;
}

void CRKFileTransform5::RemoveKind(STransform::EType eType) {
  m_Transforms.remove_if([&](const STransform& step) { return step.m_eType == eType; });
}

void CRKFileTransform5::Rotate(float fAngle, bool bReplace) {
  if (bReplace && !m_Transforms.empty()) {
    // From crop, rotate 90, mirror: an angle of 0 leaves just the crop, while 180 leaves crop and
    // mirror and then appends the new rotation behind them.
    m_Transforms.remove_if([&](const STransform& step) {
      if (step.m_eType == STransform::eRotate) return true;
      if (step.m_eType == STransform::eMirror || step.m_eType == STransform::eFlip) return fAngle == 0.0f;
      return false;
    });
  }
  if (fAngle == 0.0f) return;
  STransform step;
  step.m_eType = STransform::eRotate;
  step.m_fAngle = fAngle;
  m_Transforms.push_back(step);
}

void CRKFileTransform5::Mirror(bool bReplace) {
  if (bReplace && !m_Transforms.empty()) RemoveKind(STransform::eMirror);
  STransform step;
  step.m_eType = STransform::eMirror;
  m_Transforms.push_back(step);
}

void CRKFileTransform5::Flip(bool bReplace) {
  if (bReplace && !m_Transforms.empty()) RemoveKind(STransform::eFlip);
  STransform step;
  step.m_eType = STransform::eFlip;
  m_Transforms.push_back(step);
}

bool CRKFileTransform5::RemoveCrop() {
  const size_t before = m_Transforms.size();
  RemoveKind(STransform::eCrop);
  return m_Transforms.size() != before;
}

void CRKFileTransform5::Crop(const STransform& crop) {
  RemoveKind(STransform::eCrop);
  STransform step = crop;
  // The caller's type is overridden because a default-built step says eRotate.
  step.m_eType = STransform::eCrop;
  m_Transforms.push_front(step);
}

// A disabled crop is found too. The iterator points into the live list, so removing or replacing
// that crop invalidates it.
bool CRKFileTransform5::GetCrop(TransformList::iterator& position) {
  for (position = m_Transforms.begin(); position != m_Transforms.end(); ++position)
    if (position->m_eType == STransform::eCrop) return true;
  return false;
}

bool CRKFileTransform5::GetCrop(TransformList::const_iterator& position) const {
  for (position = m_Transforms.begin(); position != m_Transforms.end(); ++position)
    if (position->m_eType == STransform::eCrop) return true;
  return false;
}

bool CRKFileTransform5::Store(CRKFile& file) const {
  try {
    file << kFileTransformVersion << static_cast<UINT>(m_Transforms.size());
    for (const STransform& step : m_Transforms) {
      file << kFileTransformStepVersion << static_cast<int>(step.m_eType) << step.m_nUnit
           << static_cast<UINT>(step.m_nFlags) << step.m_fAngle << step.m_fX1 << step.m_fY1 << step.m_fX2
           << step.m_fY2 << step.m_fExtra1 << step.m_fExtra2;
    }
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool CRKFileTransform5::Load(CRKFile& file) {
  m_Transforms.clear();
  try {
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;  // any version is read the same way
    // No room is reserved by the count: a damaged count only reads as far as
    // the stream holds steps, then fails there.
    for (UINT i = 0; i < count; ++i) {
      WORD stepVersion = 0;
      int kind = 0, unit = 0;
      UINT flags = 0;
      STransform step;
      file >> stepVersion >> kind >> unit >> flags >> step.m_fAngle >> step.m_fX1 >> step.m_fY1 >> step.m_fX2 >>
          step.m_fY2 >> step.m_fExtra1 >> step.m_fExtra2;
      // An unknown kind is kept as read: Apply passes over it and Store writes it back.
      step.m_eType = static_cast<STransform::EType>(kind);
      step.m_nUnit = unit;
      step.m_nFlags = flags;
      // Reached after a complete read, so a step cut off half-way is dropped: a count of 3 over
      // one and a half stored steps leaves one step and returns false.
      m_Transforms.push_back(step);
    }
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool CRKFileTransform5::Apply(VXPIP& image) const {
  if (!image.HasImage() || image.Width() == 0 || image.Height() == 0) return false;
  try {
    for (const STransform& step : m_Transforms) {
      if (!step.IsEnabled()) continue;
      switch (step.m_eType) {
        case STransform::eRotate: {
          // The fraction decides nothing here: 90.7 truncates to 90 and goes to RotateFix(90),
          // whereas 45.5 truncates to 45, is no multiple of 90, and goes to Rotate with the full
          // 45.5.
          const double whole = std::trunc(static_cast<double>(step.m_fAngle));
          if (std::fmod(whole, 90.0) == 0.0)
            image.RotateFix(static_cast<int>(whole));
          else
            image.Rotate(static_cast<double>(step.m_fAngle), true);
          break;
        }
        case STransform::eMirror: image.Mirror(); break;
        case STransform::eFlip: image.Flip(); break;
        case STransform::eCrop: image.Crop(step.m_fAngle, step.m_fX1, step.m_fY1, step.m_fX2, step.m_fY2); break;
        default: break;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
