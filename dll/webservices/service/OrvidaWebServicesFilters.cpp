// Saved filters narrowing the file lists of requests, and the metadata tags
// a metadata search covers. The rest of the object is in
// OrvidaWebServices.cpp.
#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

// The standard tag slots a metadata search covers, in the order it reads
// them: the texts of pictures, places, then ID3 and PDF documents.
constexpr int kFiltersSearchTagSlots[] = {
    105,  // XMP::dc title
    106,  // XMP::photoshop Headline
    108,  // XMP::dc description
    109,  // XMP::photoshop CaptionWriter
    111,  // XMP::dc creator
    112,  // XMP::photoshop AuthorsPosition
    113,  // XMP::photoshop Credit
    121,  // XMP::dc rights
    123,  // XMP::tiff ImageDescription
    85,   // XMP::Lightroom hierarchicalSubject
    208,  // Composite City
    211,  // Composite State
    209,  // Composite Country
    133,  // XMP::iptcCore CountryCode
    210,  // Composite Location
    182,  // ID3::v2_2 TT2 (title)
    183,  // ID3::v2_2 TP1 (artist)
    184,  // ID3::v2_2 TAL (album)
    186,  // ID3::v2_2 COM (comment)
    188,  // ID3::v2_2 TCO (genre)
    175,  // ID3::v1 3 (title)
    176,  // ID3::v1 33 (artist)
    177,  // ID3::v1 63 (album)
    179,  // ID3::v1 97 (comment)
    181,  // ID3::v1 127 (genre)
    192,  // PDF::Info Author
    195,  // PDF::Info Creator
    196,  // PDF::Info Keywords
    197,  // PDF::Info Producer
    198,  // PDF::Info Subject
    199,  // PDF::Info Title
};

// The stored filters the names choose, in the order of the names; false
// when a name is no filter's.
bool FiltersChoose(const CRKQueryStack& stack, const std::vector<CString>& names, std::vector<CRKQuery*>& chosen) {
  for (const CString& name : names) {
    const auto found =
        std::find_if(stack.begin(), stack.end(), [&](const CRKQuery* query) { return query && query->Name() == name; });
    if (found == stack.end()) return false;
    chosen.push_back(*found);
  }
  return true;
}

// The next filter takes as originals only those the result keeps an entry
// for, and as its scope the files this one matched.
void FiltersNarrow(const CRKQuery::CResultSet& result, CBitVector& originals, CBitVector& scope) {
  for (const auto& [key, entries] : result.Entries())
    if (key != 0 && entries.empty() && key < originals.Size()) originals.Clear(key);
  CBitVector matches;
  result.GetMatches(matches);
  scope &= matches;
}

}  // namespace

bool COrvidaWebServices::ApplyFilters(const std::vector<CString>& names, std::vector<UINT>& ids) {
  if (ids.empty()) return true;
  CRKQueryManager* manager = m_engine ? m_engine->QueryManager() : nullptr;
  CRKQueryStack stack;
  // Stored filters that cannot be read leave every name unknown.
  if (manager) manager->GetQueries(stack);
  std::vector<CRKQuery*> chosen;
  if (!FiltersChoose(stack, names, chosen)) return false;
  CBitVector originals(ids), scope(ids);
  for (size_t i = 0; i < chosen.size(); ++i) {
    CRKQuery* filter = chosen[i];
    if (!filter->HasEnabled()) continue;
    // A filter that fails leaves the list as the client sent it.
    if (!filter->Run(&originals, &scope)) return true;
    const bool more = std::any_of(chosen.begin() + static_cast<std::ptrdiff_t>(i) + 1, chosen.end(),
                                  [](const CRKQuery* later) { return later->HasEnabled(); });
    if (more) {
      FiltersNarrow(filter->Result(), originals, scope);
      continue;
    }
    CBitVector matches;
    filter->Result().GetMatches(matches);
    ids.clear();
    matches.Convert(ids);
    return true;
  }
  return true;
}

void COrvidaWebServices::LoadMDSearchTags() {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::LoadMDSearchTags", __LINE__, RK_SOURCE_FILE);
  m_mdSearchTags.clear();
  if (!m_engine) return;
  const VXMetabase& store = m_engine->Metabase();
  for (int slot : kFiltersSearchTagSlots)
    if (const UINT tag = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot))) m_mdSearchTags.push_back(tag);
}
