#pragma once
// The catalogue of ready-made annotation content; one per process. So far it
// holds the name new layers get.
#include "annotations/RKAnnoExport.h"
#include "win32/WinString.h"

class RKANNO_API VXAnnoRessourceManager {
 public:
  virtual ~VXAnnoRessourceManager();
  // Created on first use, destroyed when the library is unloaded.
  static VXAnnoRessourceManager& Instance();
  // "Layer" after construction; by reference, so that the program can replace it.
  CString& DefaultLayerName() { return m_defaultLayerName; }

 private:
  VXAnnoRessourceManager();
  CString m_defaultLayerName;
};
