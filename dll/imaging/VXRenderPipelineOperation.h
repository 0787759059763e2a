#pragma once
// The base of the image window's render operations: a class id, an enabled
// flag, the time of the last change, an optional progress callback and the
// record every operation's stream form begins with.
#include "imaging/VXPIFExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class CRKFile;
class VXPIP;

class VXPIF_API VXRenderPipelineOperation {
 public:
  // Bit set: the steps that change geometry or colour space run once on the
  // source picture, the others on every redraw.
  enum EPhaseType : ULONG {
    ePhasePrepare = 1,
    ePhaseAdjust = 2,
  };
  // Progress callback: (user value, value); false asks to stop.
  typedef bool (*VXRPCallback)(ULONG_PTR user, int value);

  VXRenderPipelineOperation();
  virtual ~VXRenderPipelineOperation();

  virtual int Complexity() const { return 1; }
  virtual ULONG PhaseType() const { return ePhaseAdjust; }
  // Clears the aborted flag; true.
  virtual bool Apply(VXPIP* image);
  // The base record: version, id, enabled, the DATE of the last update.
  virtual bool Store(CRKFile* file);
  // Reads the base record; the last update becomes the time of loading.
  virtual bool Load(CRKFile* file);
  virtual VXRenderPipelineOperation* Clone() = 0;

  int ID() const { return m_nID; }
  bool& Enabled() { return m_bEnabled; }
  bool Enabled() const { return m_bEnabled; }
  const COleDateTime& LastUpdate() const { return m_LastUpdate; }
  void Touch();
  void SetCallback(VXRPCallback callback, ULONG_PTR user);
  bool Aborted() const { return m_bAborted; }
  // The same object only.
  bool operator==(const VXRenderPipelineOperation* other) const { return this == other; }
  // The base id has no instance.
  static VXRenderPipelineOperation* CreateInstance() { return nullptr; }

 protected:
  // The callback's answer; true without one.
  virtual bool DoCallback(int value);
  // Store and Load of a subclass: the base record, then the body; every
  // exception becomes false.
  template <typename Body>
  bool StoreWithBase(CRKFile* file, Body body);
  template <typename Body>
  bool LoadWithBase(CRKFile* file, Body body);
  static bool GuardedStreamStep(void* context, bool (*step)(void*));

  int m_nID;
  bool m_bEnabled;
  COleDateTime m_LastUpdate;
  VXRPCallback m_pCallback;
  ULONG_PTR m_nCallbackUser;
  bool m_bAborted;
};

template <typename Body>
bool VXRenderPipelineOperation::StoreWithBase(CRKFile* file, Body body) {
  if (!VXRenderPipelineOperation::Store(file)) return false;
  return GuardedStreamStep(&body, [](void* b) {
    (*static_cast<Body*>(b))();
    return true;
  });
}

template <typename Body>
bool VXRenderPipelineOperation::LoadWithBase(CRKFile* file, Body body) {
  if (!VXRenderPipelineOperation::Load(file)) return false;
  return GuardedStreamStep(&body, [](void* b) {
    (*static_cast<Body*>(b))();
    return true;
  });
}
