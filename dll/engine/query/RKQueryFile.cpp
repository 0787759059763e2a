// The filters on a file's catalogue record: name or path, format, size.
#include "engine/query/RKQueryFile.h"

#include <algorithm>
#include <cmath>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"

namespace {

constexpr WORD kQueryFileRecordVersion = 1;

// Both texts already upper-cased.
bool QueryFileMatchUpper(int mode, const VXRegExp& regExp, const CString& subject, const CString& token) {
  switch (mode) {
    case CRKQueryBase::eOpEquals:
      return subject == token;
    case CRKQueryBase::eOpContains:
      return token.IsEmpty() || subject.Find(token) >= 0;
    case CRKQueryBase::eOpBeginsWith:
      return token.IsEmpty() || subject.Find(token) == 0;
    case CRKQueryBase::eOpEndsWith:
      return subject.GetLength() >= token.GetLength() && subject.Right(token.GetLength()) == token;
    case CRKQueryBase::eOpRegExp:
      // No compiled expression, or a runaway match, is an error: no match.
      return regExp.Match(subject) == VXRegExp::ReMatch;
    default:
      return false;
  }
}

}  // namespace

// ---- the name filter

bool CRKQueryFileName::SParams::operator==(const SParams& other) const {
  return Mode == other.Mode && Negate == other.Negate && Pattern == other.Pattern &&
         IgnoreExtension == other.IgnoreExtension && FullPath == other.FullPath;
}

CRKQueryFileName::CRKQueryFileName(CRKQuery* query) : CRKQueryBase(eQueryFileName, query) {}

CRKQueryFileName::CRKQueryFileName(CRKQuery* query, const SParams& params) : CRKQueryFileName(query) {
  SetParams(params);
}

CRKQueryFileName::CRKQueryFileName(const CRKQueryFileName& other) = default;

CRKQueryFileName& CRKQueryFileName::operator=(const CRKQueryFileName& other) = default;

CRKQueryFileName::~CRKQueryFileName() = default;

void CRKQueryFileName::SetParams(const SParams& params) {
  if (params == m_params) return;
  m_params = params;
  Compile();
  Touch();
}

void CRKQueryFileName::Compile() {
  if (m_params.Mode == eOpRegExp) m_regExp.SetPattern(m_params.Pattern, false);
}

CRKQueryBase* CRKQueryFileName::Clone() const { return new CRKQueryFileName(*this); }

void CRKQueryFileName::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryFileName::Match(const CString& subject, const CString& token) const {
  CString upperSubject = subject;
  CString upperToken = token;
  upperSubject.MakeUpper();
  upperToken.MakeUpper();
  return QueryFileMatchUpper(m_params.Mode, m_regExp, upperSubject, upperToken);
}

bool CRKQueryFileName::Match(const CString& subject, const std::vector<CString>& tokens, bool all) const {
  if (all) {
    if (tokens.empty()) return false;
    return std::all_of(tokens.begin(), tokens.end(), [&](const CString& t) { return Match(subject, t); });
  }
  return std::any_of(tokens.begin(), tokens.end(), [&](const CString& t) { return Match(subject, t); });
}

bool CRKQueryFileName::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryFileName::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  std::vector<CString> tokens;
  VXStringHelper::Tokenize(m_params.Pattern, tokens, u' ', u'"', false, false);
  if (tokens.empty()) tokens.push_back(m_params.Pattern);
  for (CString& token : tokens) token.MakeUpper();

  CRKCatalog& catalog = engine->Catalog();
  CBitVector accepted(scope->Size());
  for (UINT id = scope->NextSet(0); id != CBitVector::npos; id = scope->NextSet(id + 1)) {
    if (Canceled()) return false;
    CRKURI uri;
    if (catalog.GetFileURI(id, uri) != 10001) continue;
    CString subject(m_params.FullPath ? uri.WindowsPath() : uri.FileName());
    if (m_params.IgnoreExtension) {
      const int dot = subject.ReverseFind(u'.');
      if (dot >= 0) subject = subject.Left(dot);
    }
    subject.MakeUpper();
    const bool matches = std::any_of(tokens.begin(), tokens.end(), [&](const CString& token) {
      return QueryFileMatchUpper(m_params.Mode, m_regExp, subject, token);
    });
    if (matches != m_params.Negate) accepted.Set(id, 32);
  }
  out.Add(0, accepted);
  out.Touch();
  return !Canceled();
}

void CRKQueryFileName::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryFileRecordVersion << m_params.Mode << m_params.Negate << m_params.Pattern
        << m_params.IgnoreExtension << m_params.FullPath;
}

void CRKQueryFileName::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.Negate >> m_params.Pattern >> m_params.IgnoreExtension >>
      m_params.FullPath;
  Compile();
}

// ---- the format filter

bool CRKQueryFileFormat::SParams::operator==(const SParams& other) const {
  return Mode == other.Mode && Exclude == other.Exclude && Formats == other.Formats;
}

CRKQueryFileFormat::CRKQueryFileFormat(CRKQuery* query) : CRKQueryBase(eQueryFileFormat, query) {}

CRKQueryFileFormat::CRKQueryFileFormat(CRKQuery* query, const SParams& params) : CRKQueryFileFormat(query) {
  SetParams(params);
}

CRKQueryFileFormat::CRKQueryFileFormat(const CRKQueryFileFormat& other) = default;

CRKQueryFileFormat& CRKQueryFileFormat::operator=(const CRKQueryFileFormat& other) = default;

CRKQueryFileFormat::~CRKQueryFileFormat() = default;

void CRKQueryFileFormat::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryFileFormat::Clone() const { return new CRKQueryFileFormat(*this); }

void CRKQueryFileFormat::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryFileFormat::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryFileFormat::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  std::vector<UINT> formats = m_params.Formats;
  std::sort(formats.begin(), formats.end());
  CRKCatalog& catalog = engine->Catalog();
  CBitVector accepted(scope->Size());
  for (UINT id = scope->NextSet(0); id != CBitVector::npos; id = scope->NextSet(id + 1)) {
    if (Canceled()) return false;
    CRKCatFile5 record;
    if (catalog.LookupFile(id, record) != 10001) continue;
    const bool listed = std::binary_search(formats.begin(), formats.end(), record.Properties().Format);
    if (listed != m_params.Exclude) accepted.Set(id, 32);
  }
  out.Add(0, accepted);
  out.Touch();
  return !Canceled();
}

void CRKQueryFileFormat::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryFileRecordVersion << m_params.Mode << m_params.Exclude << m_params.Formats;
}

void CRKQueryFileFormat::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.Exclude >> m_params.Formats;
}

// ---- the size filter

bool CRKQueryFileSize::SParams::operator==(const SParams& other) const {
  return Mode == other.Mode && Tolerance == other.Tolerance && MinSize == other.MinSize && MaxSize == other.MaxSize;
}

CRKQueryFileSize::CRKQueryFileSize(CRKQuery* query) : CRKQueryBase(eQueryFileSize, query) {}

CRKQueryFileSize::CRKQueryFileSize(CRKQuery* query, const SParams& params) : CRKQueryFileSize(query) {
  SetParams(params);
}

CRKQueryFileSize::CRKQueryFileSize(const CRKQueryFileSize& other) = default;

CRKQueryFileSize& CRKQueryFileSize::operator=(const CRKQueryFileSize& other) = default;

CRKQueryFileSize::~CRKQueryFileSize() = default;

void CRKQueryFileSize::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryFileSize::Clone() const { return new CRKQueryFileSize(*this); }

void CRKQueryFileSize::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryFileSize::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryFileSize::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CRKCatalog& catalog = engine->Catalog();
  if (m_params.Mode == 1) {
    CBitVector accepted(scope->Size());
    for (UINT id = scope->NextSet(0); id != CBitVector::npos; id = scope->NextSet(id + 1)) {
      if (Canceled()) return false;
      CRKCatFile5 record;
      if (catalog.LookupFile(id, record) != 10001) continue;
      const ULONGLONG size = record.Properties().Size;
      if ((m_params.MinSize == 0 || size >= m_params.MinSize) && (m_params.MaxSize == 0 || size <= m_params.MaxSize))
        accepted.Set(id, 32);
    }
    if (Canceled()) return false;
    out.Add(0, accepted);
    out.Touch();
    return true;
  }

  if (!originals) {
    out.Touch();
    return true;
  }
  std::vector<UINT> candidates;
  scope->Convert(candidates);
  std::vector<double> sizes(candidates.size(), 0.0);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (Canceled()) return false;
    CRKCatFile5 record;
    if (catalog.LookupFile(candidates[i], record) == 10001) sizes[i] = static_cast<double>(record.Properties().Size);
  }
  const double tolerance = m_params.Tolerance;
  for (UINT original = originals->NextSet(0); original != CBitVector::npos; original = originals->NextSet(original + 1)) {
    if (Canceled()) return false;
    CRKCatFile5 record;
    if (catalog.LookupFile(original, record) != 10001) continue;
    const double reference = static_cast<double>(record.Properties().Size);
    std::vector<SResultEntry> found;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (Canceled()) return false;
      if (originals->Test(candidates[i])) continue;
      // Scaled before dividing, so that a size at exactly the tolerance
      // (1100 against 1000 at 10 percent) is not lost to rounding. A reference
      // of 0 gives no finite quotient and no match.
      const double x = std::fabs(sizes[i] * 100.0 / reference - 100.0);
      if (tolerance >= x) found.emplace_back(std::clamp(std::fabs(100.0 - x), 0.0, 100.0), candidates[i]);
    }
    if (!found.empty()) out.Add(original, found);
  }
  out.Touch();
  return !Canceled();
}

void CRKQueryFileSize::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryFileRecordVersion << m_params.Mode << m_params.MinSize << m_params.MaxSize;
}

void CRKQueryFileSize::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.MinSize >> m_params.MaxSize;
}
