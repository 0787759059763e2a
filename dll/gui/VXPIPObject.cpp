/*
 * Copies, clones and streams a tagged point; the annotation class passes its copying on to the
 * point class and differs in its runtime class and its Clone.
 */
#include "gui/VXPIPObject.h"

#include <new>

#include "base/RKFile.h"

namespace {
constexpr WORD kPIPObjectVersion = 1;
}  // namespace

IMPLEMENT_DYNCREATE(VXPIPObject, CCmdTarget)
IMPLEMENT_DYNCREATE(VXPIPAnnotationBase, VXPIPObject)

BEGIN_MESSAGE_MAP(VXPIPObject, CCmdTarget)
END_MESSAGE_MAP()

VXPIPObject::VXPIPObject() = default;

// The CCmdTarget base is built afresh, not copied, so a clone takes over the four fields alone.
VXPIPObject::VXPIPObject(const VXPIPObject& other)
    : CCmdTarget(), m_nTag(other.m_nTag), m_X(other.m_X), m_Y(other.m_Y), m_bEnabled(other.m_bEnabled) {}

VXPIPObject& VXPIPObject::operator=(const VXPIPObject& other) {
  if (this == &other) return *this;
  m_nTag = other.m_nTag;
  m_X = other.m_X;
  m_Y = other.m_Y;
  m_bEnabled = other.m_bEnabled;
  return *this;
}

VXPIPObject::~VXPIPObject() = default;

VXPIPObject* VXPIPObject::Clone() const { return new (std::nothrow) VXPIPObject(*this); }

bool VXPIPObject::Store(CRKFile* pFile) const {
  *pFile << kPIPObjectVersion << m_nTag << m_X << m_Y << m_bEnabled;
  return true;
}

bool VXPIPObject::Load(CRKFile* pFile) {
  // The version is taken off the stream so that the fields after it line up with Store's order. An
  // exception midway leaves the members already read changed.
  WORD version = 0;
  *pFile >> version >> m_nTag >> m_X >> m_Y >> m_bEnabled;
  return true;
}

void VXPIPObject::SetTag(int nTag) { m_nTag = nTag; }

void VXPIPObject::GetPosition(double& x, double& y) const {
  x = m_X;
  y = m_Y;
}

void VXPIPObject::GetBounds(double& left, double& top, double& right, double& bottom) const {
  left = right = m_X;
  top = bottom = m_Y;
}

bool VXPIPObject::IsEnabled() const { return m_bEnabled; }

void VXPIPObject::Notify(LPARAM) {}

VXPIPAnnotationBase::VXPIPAnnotationBase() = default;

VXPIPAnnotationBase::VXPIPAnnotationBase(const VXPIPAnnotationBase& other) : VXPIPObject(other) {}

VXPIPAnnotationBase& VXPIPAnnotationBase::operator=(const VXPIPAnnotationBase& other) {
  VXPIPObject::operator=(other);
  return *this;
}

VXPIPAnnotationBase::~VXPIPAnnotationBase() = default;

// Needed although no field is added: the inherited Clone would build a plain VXPIPObject and lose
// the annotation's class.
VXPIPObject* VXPIPAnnotationBase::Clone() const { return new (std::nothrow) VXPIPAnnotationBase(*this); }

void VXPIPAnnotationBase::Notify(LPARAM) {}
