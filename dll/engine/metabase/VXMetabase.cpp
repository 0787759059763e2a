#include "engine/metabase/VXMetabase.h"

#include "engine/RKEngine5.h"

VXMetabase::VXMetabase(CRKEngine5* engine) : m_engine(engine) {}

VXMetabase::~VXMetabase() = default;

CString VXMetabase::PathSepChar() const {
  // An empty separator would make every keyword path one level.
  const CString separator = m_engine ? m_engine->GetTextOption(kOptPathSepChar) : CString();
  return separator.IsEmpty() ? CString(u"|") : separator;
}
