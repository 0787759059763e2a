#pragma once
// The engine's metadata store. So far: the separator of the levels of
// hierarchical keywords, which the keyword categories are named by.
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API VXMetabase {
 public:
  // The engine option that holds the keyword level separator.
  static constexpr int kOptPathSepChar = 165;

  explicit VXMetabase(CRKEngine5* engine);
  virtual ~VXMetabase();
  VXMetabase(const VXMetabase&) = delete;
  VXMetabase& operator=(const VXMetabase&) = delete;

  // The option's text, or "|" while the option is not set (or empty).
  CString PathSepChar() const;

 private:
  CRKEngine5* m_engine;
};
