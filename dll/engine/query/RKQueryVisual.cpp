// The colour filter and the match filter: their parameters and records; the
// searches themselves are the query manager's.
#include "engine/query/RKQueryVisual.h"

#include <cstring>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"

namespace {

constexpr WORD kQueryVisualRecordVersion = 1;

}  // namespace

// ---- colours

bool CRKQueryColor::SParams::operator==(const SParams& other) const {
  return Flags == other.Flags && MinWeight == other.MinWeight && MaxResults == other.MaxResults &&
         Colors == other.Colors;
}

CRKQueryColor::CRKQueryColor(CRKQuery* query) : CRKQueryBase(eQueryColor, query) {}

CRKQueryColor::CRKQueryColor(CRKQuery* query, const SParams& params) : CRKQueryColor(query) { SetParams(params); }

CRKQueryColor::CRKQueryColor(const CRKQueryColor& other) = default;

CRKQueryColor& CRKQueryColor::operator=(const CRKQueryColor& other) = default;

CRKQueryColor::~CRKQueryColor() = default;

void CRKQueryColor::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryColor::Clone() const { return new CRKQueryColor(*this); }

void CRKQueryColor::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryColor::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryColor::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine) return !Canceled();
  CRKQueryManager* manager = engine->QueryManager();
  const bool ok = manager && manager->RunVisualQueryColor(this, out, originals, scope);
  return ok && !Canceled();
}

void CRKQueryColor::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryVisualRecordVersion << m_params.Flags << m_params.MinWeight << m_params.MaxResults
        << static_cast<UINT>(kColors);
  for (BYTE color : m_params.Colors) *file << color;
}

void CRKQueryColor::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  UINT count = 0;
  *file >> version >> m_params.Flags >> m_params.MinWeight >> m_params.MaxResults >> count;
  // The record always holds the whole palette, whatever its count says.
  for (BYTE& color : m_params.Colors) *file >> color;
}

// ---- visual matches

CRKQueryMatch::SParams::SParams() {
  // A new sketch is unpainted: no cell is compared until the user paints it.
  std::memset(Sketch.m_cells, 0xFF, sizeof(Sketch.m_cells));
}

bool CRKQueryMatch::SParams::operator==(const SParams& other) const {
  return Mode == other.Mode && Flags == other.Flags && MaxResults == other.MaxResults &&
         StructureWeight == other.StructureWeight && Reserved == other.Reserved &&
         std::memcmp(Sketch.m_cells, other.Sketch.m_cells, sizeof(Sketch.m_cells)) == 0;
}

CRKQueryMatch::CRKQueryMatch(CRKQuery* query) : CRKQueryBase(eQueryMatch, query) {}

CRKQueryMatch::CRKQueryMatch(CRKQuery* query, const SParams& params) : CRKQueryMatch(query) { SetParams(params); }

CRKQueryMatch::CRKQueryMatch(const CRKQueryMatch& other) = default;

CRKQueryMatch& CRKQueryMatch::operator=(const CRKQueryMatch& other) = default;

CRKQueryMatch::~CRKQueryMatch() = default;

void CRKQueryMatch::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryMatch::Clone() const { return new CRKQueryMatch(*this); }

void CRKQueryMatch::Clear() {
  CRKQueryBase::Clear();
  const VXVisionColorMatrix sketch = m_params.Sketch;
  m_params = SParams();
  m_params.Sketch = sketch;
}

bool CRKQueryMatch::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryMatch::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine) return !Canceled();
  CRKQueryManager* manager = engine->QueryManager();
  if (!manager) return false;
  bool ok = false;
  switch (m_params.Mode) {
    case eModeSketch:
      ok = manager->RunSketchQuery(this, out, m_params.Sketch, scope);
      break;
    case eModeCheckSum:
      ok = RunCheckSums(out, originals, scope);
      break;
    default:
      ok = manager->RunVisualQuery(this, out, originals, scope);
      break;
  }
  return ok && !Canceled();
}

void CRKQueryMatch::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryVisualRecordVersion << m_params.Mode << m_params.Flags << m_params.MaxResults
        << m_params.StructureWeight;
}

void CRKQueryMatch::Load(CRKFile* file) {
  const VXVisionColorMatrix sketch = m_params.Sketch;
  m_params = SParams();
  m_params.Sketch = sketch;
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.Flags >> m_params.MaxResults >> m_params.StructureWeight;
}
