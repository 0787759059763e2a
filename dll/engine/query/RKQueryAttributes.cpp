// The attribute filter: parameters, stored form and runs through the query
// manager's attribute search.
#include "engine/query/RKQueryAttributes.h"

#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"

namespace {

constexpr WORD kQueryAttributesVersion = 1;

// The whole value as one term of the search-text language.
CString QueryAttributesQuote(const CString& value) {
  if (value.IsEmpty()) return value;
  CString quoted(value);
  quoted.Replace(u"\"", u"\"\"");
  return u"\"" + quoted + u"\"";
}

}  // namespace

bool CRKQueryAttributes::SCondition::operator==(const SCondition& other) const {
  return Op == other.Op && Link == other.Link && Set == other.Set && Attribute == other.Attribute &&
         Value == other.Value && SecondValue == other.SecondValue;
}

bool CRKQueryAttributes::SParams::operator==(const SParams& other) const {
  return Negate == other.Negate && Conditions == other.Conditions;
}

CRKQueryAttributes::CRKQueryAttributes(CRKQuery* query) : CRKQueryBase(eQueryAttributes, query) {}

CRKQueryAttributes::CRKQueryAttributes(CRKQuery* query, const SParams& params) : CRKQueryAttributes(query) {
  SetParams(params);
}

CRKQueryAttributes::CRKQueryAttributes(const CRKQueryAttributes& other) = default;

CRKQueryAttributes& CRKQueryAttributes::operator=(const CRKQueryAttributes& other) {
  if (this == &other) return *this;
  CRKQueryBase::operator=(other);
  m_params = other.m_params;
  return *this;
}

CRKQueryAttributes::~CRKQueryAttributes() = default;

void CRKQueryAttributes::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryAttributes::Clone() const { return new CRKQueryAttributes(*this); }

void CRKQueryAttributes::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

void CRKQueryAttributes::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryAttributesVersion << static_cast<int>(m_params.Negate ? 1 : 0)
        << static_cast<unsigned int>(m_params.Conditions.size());
  for (const SCondition& c : m_params.Conditions)
    *file << c.Op << c.Link << static_cast<unsigned int>(c.Set) << static_cast<unsigned int>(c.Attribute) << c.Value
          << c.SecondValue;
}

void CRKQueryAttributes::Load(CRKFile* file) {
  CRKQueryBase::Load(file);
  m_params = SParams();
  WORD version = 0;
  int negate = 0;
  *file >> version >> negate;
  m_params.Negate = negate != 0;
  // A condition: four numbers and the lengths of its two texts at least.
  const unsigned int count = file->ReadCount(24);
  for (unsigned int i = 0; i < count; ++i) {
    SCondition c;
    unsigned int set = 0, attribute = 0;
    *file >> c.Op >> c.Link >> set >> attribute >> c.Value >> c.SecondValue;
    c.Set = set;
    c.Attribute = attribute;
    m_params.Conditions.push_back(c);
  }
}

bool CRKQueryAttributes::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryAttributes::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  out.Touch();
  if (m_params.Conditions.empty()) {
    if (scope) out.Add(0, *scope);
    return true;
  }
  if (scope && scope->IsEmpty()) {
    out.Add(0, *scope);
    return true;
  }
  CRKQueryManager* manager = Query() ? Query()->QueryManager() : nullptr;
  CRKEngine5* engine = Engine();
  if (!manager || !engine) return false;
  try {
    CBitVector result;
    for (size_t i = 0; i < m_params.Conditions.size(); ++i) {
      const SCondition& c = m_params.Conditions[i];
      CBitVector files;
      if (!manager->SearchAttributes(QueryAttributesQuote(c.Value), QueryAttributesQuote(c.SecondValue),
                                     static_cast<ESearchOp>(c.Op), files, c.Set, c.Attribute, scope))
        return false;
      if (i == 0) {
        result = files;
        continue;
      }
      const int link = m_params.Conditions[i - 1].Link;
      if (link == eLinkOr)
        result |= files;
      else if (link == eLinkAnd)
        result &= files;
    }
    if (m_params.Negate) {
      CBitVector rest;
      if (const CBitVector* queryScope = Query()->Scope())
        rest = *queryScope;
      else
        engine->GetFiles(rest);
      for (UINT id = result.NextSet(0); id != 0xFFFFFFFF; id = result.NextSet(id + 1)) rest.Clear(id);
      result = rest;
    }
    out.Add(0, result);
    return !Canceled();
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}
