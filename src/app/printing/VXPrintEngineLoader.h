#pragma once
// VXPrintEngineLoader: one of the print engine's background image loaders.
// Its own header, since the engine that owns the loaders must see the whole
// class wherever it is made or destroyed.
#include "base/VXDelegate.h"
#include "win32/AfxMt.h"

class VXPrintEngine;

// One loader thread: it sleeps on its event, serves the newest request and
// goes on while requests are left, so that a burst of requests queued before
// it woke is served whole.
class VXPrintEngineLoader : public VXDelegate {
 public:
  explicit VXPrintEngineLoader(VXPrintEngine* engine) : VXDelegate(u"VXPrintEngineLoader"), m_engine(engine) {}
  void Wake() { m_work.SetEvent(); }

  DWORD Invoke() override;

 private:
  VXPrintEngine* m_engine;
  CEvent m_work{FALSE, TRUE};
};
