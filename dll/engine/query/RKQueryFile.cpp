// The filters on a file's catalogue record: name or path, format, size.
#include "engine/query/RKQueryFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSubjects.h"
#include "engine/catalog/RKFolder5.h"
#include "win32/Paths.h"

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

// An upper-cased token of a name filter: whole, as equality and the end
// compare it, and up to its first null, as the text search reads it.
struct QueryFileToken {
  std::u16string_view whole;
  std::u16string_view searched;
};

// The comparisons above on a subject held in a reused buffer (regular
// expressions aside): the same answers without a string per file.
bool QueryFileMatchUpper(int mode, std::u16string_view subject, const QueryFileToken& token) {
  switch (mode) {
    case CRKQueryBase::eOpEquals:
      return subject == token.whole;
    case CRKQueryBase::eOpContains:
      return token.whole.empty() || subject.find(token.searched) != std::u16string_view::npos;
    case CRKQueryBase::eOpBeginsWith:
      return token.whole.empty() || subject.find(token.searched) == 0;
    case CRKQueryBase::eOpEndsWith:
      return subject.size() >= token.whole.size() && subject.substr(subject.size() - token.whole.size()) == token.whole;
    default:
      return false;
  }
}

// CString::MakeUpper in place: ASCII letters directly, any other text
// through the string's own mapping.
void QueryFileUpper(std::u16string& text) {
  bool ascii = true;
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - (u'a' - u'A'));
    else if (c >= 0x80)
      ascii = false;
  }
  if (ascii) return;
  CString mapped(text);
  mapped.MakeUpper();
  text = mapped.str();
}

// Calls visit(id) for every id of the scope that the columns hold, in
// ascending order, reading both sets a word at a time; stops when visit
// answers false.
template <typename Visit>
void QueryFileEachHeld(const CBitVector& scope, const CRKCatalog::SFileColumns& columns, Visit visit) {
  const BYTE* a = scope.GetList();
  const BYTE* b = columns.held.GetList();
  if (!a || !b) return;
  const UINT words = std::min(scope.BufferSize(), columns.held.BufferSize()) / 4;
  for (UINT w = 0; w < words; ++w) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, a + w * 4, 4);
    std::memcpy(&y, b + w * 4, 4);
    // Bit k of byte j is id 8 j + k: the little-endian word holds ids in order.
    for (uint32_t bits = x & y; bits != 0; bits &= bits - 1)
      if (!visit(w * 32 + static_cast<UINT>(std::countr_zero(bits)))) return;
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
  std::vector<QueryFileToken> upper;
  upper.reserve(tokens.size());
  for (CString& token : tokens) {
    token.MakeUpper();
    upper.push_back(QueryFileToken{token.view(), std::u16string_view(token.GetString())});
  }

  CRKCatalog& catalog = engine->Catalog();
  const std::shared_ptr<const CRKCatalog::SFileColumns> columns = catalog.FileColumns();
  std::unordered_map<UINT, std::u16string> locations;
  catalog.FolderLocations(locations);
  CRKFileSubjects subjects(m_params.FullPath);
  std::u16string subject;
  CString regExpSubject;
  CBitVector accepted(scope->Size());
  bool stopped = false;
  UINT lastFolder = 0;
  const std::u16string* location = nullptr;
  QueryFileEachHeld(*scope, *columns, [&](UINT id) {
    if (Canceled()) {
      stopped = true;
      return false;
    }
    const UINT folderId = columns->folder[id];
    if (!location || folderId != lastFolder) {
      auto found = locations.find(folderId);
      location = found == locations.end() ? nullptr : &found->second;
      lastFolder = folderId;
      if (!location) return true;
    }
    subjects.Subject(columns->Name(id), folderId, *location, subject);
    // The catalogue keeps names in their Windows form; the pattern is what a
    // person typed after reading the real ones ("12:30", not its escape).
    if (plat::HasNameEscapes(subject)) subject = rklib::ShownNames(subject);
    if (m_params.IgnoreExtension) {
      const size_t dot = subject.rfind(u'.');
      if (dot != std::u16string::npos) subject.resize(dot);
    }
    QueryFileUpper(subject);
    bool matches = false;
    if (m_params.Mode == eOpRegExp) {
      regExpSubject = CString(subject);
      matches = m_regExp.Match(regExpSubject) == VXRegExp::ReMatch;
    } else {
      matches = std::any_of(upper.begin(), upper.end(), [&](const QueryFileToken& token) {
        return QueryFileMatchUpper(m_params.Mode, subject, token);
      });
    }
    if (matches != m_params.Negate) accepted.Set(id, 32);
    return true;
  });
  if (stopped) return false;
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
  const std::shared_ptr<const CRKCatalog::SFileColumns> columns = engine->Catalog().FileColumns();
  CBitVector accepted(scope->Size());
  bool stopped = false;
  QueryFileEachHeld(*scope, *columns, [&](UINT id) {
    if (Canceled()) {
      stopped = true;
      return false;
    }
    const bool listed = std::binary_search(formats.begin(), formats.end(), columns->format[id]);
    if (listed != m_params.Exclude) accepted.Set(id, 32);
    return true;
  });
  if (stopped) return false;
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
  const std::shared_ptr<const CRKCatalog::SFileColumns> columns = catalog.FileColumns();
  bool stopped = false;
  if (m_params.Mode == 1) {
    CBitVector accepted(scope->Size());
    QueryFileEachHeld(*scope, *columns, [&](UINT id) {
      if (Canceled()) {
        stopped = true;
        return false;
      }
      const ULONGLONG size = columns->size[id];
      if ((m_params.MinSize == 0 || size >= m_params.MinSize) && (m_params.MaxSize == 0 || size <= m_params.MaxSize))
        accepted.Set(id, 32);
      return true;
    });
    if (stopped || Canceled()) return false;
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
  // A candidate the catalogue does not hold keeps the size 0.
  std::vector<double> sizes(candidates.size(), 0.0);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (Canceled()) return false;
    if (columns->held.Test(candidates[i])) sizes[i] = static_cast<double>(columns->size[candidates[i]]);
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
