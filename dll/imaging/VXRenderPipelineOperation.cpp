/*
 * Holds the state common to the render operations and streams the base record that precedes a
 * subclass's own fields, turning stream exceptions into a false result.
 */
#include "imaging/VXRenderPipelineOperation.h"

#include "base/RKFile.h"

VXRenderPipelineOperation::VXRenderPipelineOperation()
    : m_nID(100),
      m_bEnabled(false),
      m_LastUpdate(COleDateTime::GetCurrentTime()),
      m_pCallback(nullptr),
      m_nCallbackUser(0),
      m_bAborted(false) {}

VXRenderPipelineOperation::~VXRenderPipelineOperation() = default;

bool VXRenderPipelineOperation::Apply(VXPIP*) {
  m_bAborted = false;
  return true;
}

// The plain function pointer and untyped context let the StoreWithBase and LoadWithBase templates
// share this one try block for whatever body type they are given.
bool VXRenderPipelineOperation::GuardedStreamStep(void* context, bool (*step)(void*)) {
  try {
    return step(context);
  } catch (...) {
    return false;
  }
}

bool VXRenderPipelineOperation::Store(CRKFile* file) {
  if (!file) return false;
  try {
    *file << WORD(1) << int(m_nID) << m_bEnabled << double(DATE(m_LastUpdate));
    return true;
  } catch (...) {
    return false;
  }
}

bool VXRenderPipelineOperation::Load(CRKFile* file) {
  if (!file) return false;
  try {
    // The values go into locals first, so an exception in the middle of the record leaves the
    // members as they were.
    WORD version = 0;
    int id = 0;
    bool enabled = false;
    double date = 0.0;
    *file >> version >> id >> enabled >> date;
    m_nID = id;
    m_bEnabled = enabled;
    m_LastUpdate = COleDateTime(DATE(date));
    m_LastUpdate.SetStatus(COleDateTime::valid);
    Touch();
    return true;
  } catch (...) {
    return false;
  }
}

void VXRenderPipelineOperation::Touch() { m_LastUpdate = COleDateTime::GetCurrentTime(); }

void VXRenderPipelineOperation::SetCallback(VXRPCallback callback, ULONG_PTR user) {
  m_pCallback = callback;
  m_nCallbackUser = user;
}

// Without a callback the answer is true, so the work goes on.
bool VXRenderPipelineOperation::DoCallback(int value) {
  return m_pCallback ? m_pCallback(m_nCallbackUser, value) : true;
}
