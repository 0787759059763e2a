// The visual searches over the in-memory caches: files by chosen colours,
// similar pictures per original, and files matching a painted sketch. Each
// holds its cache lock for its whole run; a cache found not valid is loaded
// first, from inside the lock.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "vision/VXVision.h"
#include "win32/AfxMt.h"

namespace {

constexpr const char16_t* kVisualSearchSource = u"RKQueryManager";
// The colour search polls for cancellation every this many list entries.
constexpr size_t kVisualSearchPollEvery = 1000;

typedef CRKQueryBase::SResultEntry VisualSearchEntry;

void VisualSearchLogException(CRKEngine5* engine, int line) {
  if (engine && engine->LogFile()) engine->LogFile()->AddCurrentException(line, kVisualSearchSource);
}

// Highest score first, then at most maxResults (0: all).
void VisualSearchSortAndCut(std::vector<VisualSearchEntry>& entries, size_t maxResults) {
  // Files of equal score come in no fixed order, so when the cut falls among them, which ones stay
  // is not defined.
  std::sort(entries.begin(), entries.end(),
            [](const VisualSearchEntry& a, const VisualSearchEntry& b) { return a.Score > b.Score; });
  if (maxResults > 0 && entries.size() > maxResults) entries.resize(maxResults);
}

// The descriptor of the kind among an entry's; null when it lacks the kind.
template <typename Kind>
const Kind* VisualSearchDescriptor(const CRKQueryManager::SVQEntry& entry) {
  for (const auto& descriptor : entry.Descriptors)
    if (const Kind* found = dynamic_cast<const Kind*>(descriptor.get())) return found;
  return nullptr;
}

// The kinds a mode reads, of one file; Usable false when one is missing.
struct SVisualSearchKinds {
  // The pointers lead into the descriptors owned by m_vqCache and hold while that cache's lock is
  // held and the entry is not removed.
  const VXVisionDescriptorCLD* Layout = nullptr;
  const VXVisionDescriptorEdgeHistogram* Edges = nullptr;
  const VXVisionDescriptorDomColor* Colors = nullptr;
  bool Usable = false;
};

SVisualSearchKinds VisualSearchKindsOf(const CRKQueryManager::SVQEntry& entry, int mode, bool withEdges) {
  SVisualSearchKinds kinds;
  switch (mode) {
    case CRKQueryMatch::eModeSimilar:
      kinds.Layout = VisualSearchDescriptor<VXVisionDescriptorCLD>(entry);
      if (withEdges) kinds.Edges = VisualSearchDescriptor<VXVisionDescriptorEdgeHistogram>(entry);
      // Edges are asked for when the structure weight is above 0; a file without them is then
      // unusable, though its layout alone could be compared.
      kinds.Usable = kinds.Layout && (!withEdges || kinds.Edges);
      break;
    case CRKQueryMatch::eModeDominantColor:
      kinds.Colors = VisualSearchDescriptor<VXVisionDescriptorDomColor>(entry);
      kinds.Usable = kinds.Colors != nullptr;
      break;
    default:
      // No distance is defined for other modes.
      break;
  }
  return kinds;
}

struct SVisualSearchSize {
  UINT Width = 0;
  UINT Height = 0;
};

}  // namespace

bool CRKQueryManager::RunVisualQueryColor(CRKQueryColor* filter, CRKQueryBase::CResultSet& out, const CBitVector* /*originals*/,
                                          const CBitVector* scope) {
  if (!filter) return false;
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->LogFile() : nullptr, 10,
                                  u"CRKQueryManager::RunVisualQueryColor", __LINE__, RK_SOURCE_FILE);
  try {
    CSingleLock lock(&m_colorCacheLock, TRUE);
    // Tested under the lock, so no other thread can empty the cache between the test and the
    // search. This search loads the cache itself; the loader is started to bring it back after
    // later changes.
    if (!IsCacheValidColor()) {
      LoadVQColorCache(false);
      StartVisualQueryDataLoader();
    }
    out.Clear();
    const CRKQueryColor::SParams& params = filter->Params();
    std::vector<int> bins;
    for (int bin = 0; bin < kColorBins; ++bin)
      if (params.Colors[bin] != 0) bins.push_back(bin);
    if (bins.empty()) return true;

    std::vector<VisualSearchEntry> entries;
    // With one colour the weight is the score, so the list of that bin is enough and the flag for
    // even weights has no effect.
    if (bins.size() == 1) {
      const SColorBin& colorBin = m_colorCache[bins.front()];
      entries.reserve(colorBin.Files.size());
      for (const SColorEntry& entry : colorBin.Files) {
        if (scope && !scope->Test(entry.File)) continue;
        if (static_cast<float>(entry.Weight) < params.MinWeight) continue;
        entries.emplace_back(static_cast<double>(entry.Weight), entry.File);
      }
    } else {
      // A file must show every chosen colour: it stays a candidate if its bit is set in each
      // chosen bin and, when given, in the scope.
      CBitVector candidates(m_colorCache[bins.front()].Members);
      for (size_t i = 1; i < bins.size(); ++i) candidates &= m_colorCache[bins[i]].Members;
      if (scope) candidates &= *scope;
      if (candidates.IsEmpty()) {
        out.Touch();
        return true;
      }
      // Each candidate's weights in bin order, in one flat table: a slot per
      // candidate and a column per chosen bin.
      std::vector<UINT> ids;
      candidates.Convert(ids);
      // Maps a file number to its place in ids, which must be in ascending order for back() to be
      // the largest. For ids 3, 7, 20 the table has 21 places and slot[7] is 1; with two colours,
      // the weights of file 7 begin at index 2.
      std::vector<UINT> slot(static_cast<size_t>(ids.back()) + 1, 0);
      for (size_t i = 0; i < ids.size(); ++i) slot[ids[i]] = static_cast<UINT>(i);
      const size_t columns = bins.size();
      std::vector<float> weights(ids.size() * columns, 0.0f);
      std::vector<BYTE> counts(ids.size(), 0);
      for (int bin : bins) {
        const std::vector<SColorEntry>& files = m_colorCache[bin].Files;
        for (size_t i = 0; i < files.size(); ++i) {
          const UINT file = files[i].File;
          if (candidates.Test(file)) {
            const UINT at = slot[file];
            // The count keeps a file from writing past its own columns into those of the next
            // candidate.
            if (counts[at] < columns) weights[at * columns + counts[at]++] = static_cast<float>(files[i].Weight);
          }
          // Asked at entries 0, 1000, 2000 and so on. The break leaves this bin's list; the test
          // after the loop ends the search.
          if (i % kVisualSearchPollEvery == 0 && filter->Canceled()) break;
        }
        if (filter->Canceled()) {
          // Cancelled: nothing is added.
          out.Touch();
          return true;
        }
      }
      const bool even = (params.Flags & CRKQueryColor::eFlagEvenWeights) != 0;
      entries.reserve(ids.size());
      for (size_t c = 0; c < ids.size(); ++c) {
        const float* list = &weights[c * columns];
        const size_t n = counts[c];
        if (n == 0) continue;
        float total = 0.0f;
        for (size_t k = 0; k < n; ++k) total += list[k];
        const float mean = total / static_cast<float>(n);
        float deviation = 0.0f;
        for (size_t k = 0; k < n; ++k) deviation += std::fabs(list[k] - mean);
        float score = total;
        // The even form favours files whose chosen colours have similar weights. Weights 50 and 50
        // deviate by 0 and give (100 + 100) / 2 = 100; weights 60 and 40 have the same total but
        // deviate by 20 and give (80 + 100) / 2 = 90. The deviation counts up to 100, so it cannot
        // take away more than 50 points.
        if (even) score = std::trunc(100.0f - std::min(100.0f, deviation) + total) * 0.5f;
        if (score < params.MinWeight) continue;
        entries.emplace_back(static_cast<double>(score), ids[c]);
      }
    }
    VisualSearchSortAndCut(entries, params.MaxResults);
    // No original belongs to a colour search, so its results are filed under 0.
    out.Add(0, entries);
    out.Touch();
    return true;
  } catch (...) {
    VisualSearchLogException(m_engine, __LINE__);
    return false;
  }
}

bool CRKQueryManager::RunVisualQuery(CRKQueryMatch* filter, CRKQueryBase::CResultSet& out, const CBitVector* originals,
                                     const CBitVector* scope) {
  if (!filter || !m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"CRKQueryManager::RunVisualQuery", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CSingleLock lock(&m_vqCacheLock, TRUE);
    if (!IsCacheValidVC()) {
      LoadVQCache(false);
      StartVisualQueryDataLoader();
    }
    out.Clear();
    // Without originals there is nothing to compare with.
    if (!originals) {
      out.Touch();
      return true;
    }
    const CRKQueryMatch::SParams& params = filter->Params();
    CBitVector all;
    // If the files cannot be listed, there are no candidates and the originals get empty lists.
    // The scope limits the candidates, not the originals.
    if (m_engine->GetFiles(all) != 10001) all.Clear();
    if (scope) all &= *scope;
    std::vector<UINT> candidates;
    all.Convert(candidates);

    const bool withArea = (params.Flags & CRKQueryMatch::eFlagArea) != 0;
    const bool withOrientation = (params.Flags & CRKQueryMatch::eFlagOrientation) != 0;
    std::map<UINT, SVisualSearchSize> sizes;
    if (withArea) {
      CRKCatalog& catalog = m_engine->Catalog();
      auto note = [&](UINT file) {
        // Originals are often candidates too; each size found is looked up once. A file whose
        // record is not found gets no size, and its distances are left without the area factor.
        if (sizes.count(file)) return;
        CRKCatFile5 record;
        if (catalog.LookupFile(file, record) == 10001)
          sizes[file] = SVisualSearchSize{record.Properties().Width, record.Properties().Height};
      };
      for (UINT file = originals->NextSet(0); file != CBitVector::npos; file = originals->NextSet(file + 1)) note(file);
      for (UINT file : candidates) note(file);
    }
    CBitVector portrait;
    CBitVector landscape;
    if (withOrientation) {
      m_engine->Catalog().GetFilesForOrientation(CRKCatalog::eOrientPortrait, portrait, true);
      m_engine->Catalog().GetFilesForOrientation(CRKCatalog::eOrientLandscape, landscape, true);
    }
    const bool withEdges = params.StructureWeight > 0.0f;
    // The candidates' descriptors, looked up once for all originals; files
    // without data, or lacking a kind the mode reads, are no candidates.
    std::vector<std::pair<UINT, SVisualSearchKinds>> usable;
    usable.reserve(candidates.size());
    for (UINT candidate : candidates) {
      const auto found = m_vqCache.find(candidate);
      if (found == m_vqCache.end()) continue;
      const SVisualSearchKinds kinds = VisualSearchKindsOf(found->second, params.Mode, withEdges);
      if (kinds.Usable) usable.emplace_back(candidate, kinds);
    }

    std::vector<VisualSearchEntry> list;
    size_t originalsDone = 0;
    for (UINT original = originals->NextSet(0); original != CBitVector::npos;
         original = originals->NextSet(original + 1)) {
      const auto originalEntry = m_vqCache.find(original);
      if (originalEntry == m_vqCache.end()) continue;
      const SVisualSearchKinds mine = VisualSearchKindsOf(originalEntry->second, params.Mode, withEdges);
      // An original lacking a kind the mode reads is as one without data.
      if (!mine.Usable) continue;
      const CBitVector* orientation = nullptr;
      if (withOrientation) {
        // An original in neither set gets no orientation bonus for any candidate.
        if (portrait.Test(original))
          orientation = &portrait;
        else if (landscape.Test(original))
          orientation = &landscape;
      }
      const auto originalSize = withArea ? sizes.find(original) : sizes.end();
      list.clear();
      list.reserve(usable.size());
      bool canceled = false;
      for (const auto& [candidate, theirs] : usable) {
        if (candidate == original) continue;
        float d = 0.0f;
        if (params.Mode == CRKQueryMatch::eModeSimilar) {
          d = mine.Layout->Distance(theirs.Layout);
          // The edge distance is weighted, then the two are averaged: layout 10, edges 20 and
          // weight 0.5 give (10 + 10) / 2 = 10. Without edges the layout distance is not halved,
          // which does not change the scores, as they are relative to the largest distance.
          if (withEdges) d = (d + mine.Edges->Distance(theirs.Edges) * params.StructureWeight) * 0.5f;
        } else {
          // Stands for the dominant colour mode: with any other mode no file is usable, so the
          // loop is not reached and Colors is not null here.
          d = mine.Colors->Distance(theirs.Colors);
        }
        // A candidate of the same orientation is brought nearer by a tenth.
        if (orientation && orientation->Test(candidate)) d *= 0.9f;
        if (originalSize != sizes.end()) {
          const auto candidateSize = sizes.find(candidate);
          if (candidateSize != sizes.end()) {
            const SVisualSearchSize& o = originalSize->second;
            const SVisualSearchSize& c = candidateSize->second;
            // At least 1, so an original recorded with no width or height does not cause a
            // division by zero.
            const double a = std::max(double(o.Width) * double(o.Height), 1.0);
            const double b = double(c.Width) * double(c.Height);
            double p = std::fabs(a - b) * 100.0 / a;
            // The difference in area enlarges the distance, twice as much when a landscape
            // original meets a portrait candidate. For an original of 200 x 100, a candidate of
            // 100 x 100 has half the area: p is 0.5 and d grows by half. One of 50 x 200 has that
            // area too, but is portrait: p is 1 and d doubles. Equal areas add nothing, whatever
            // the shape.
            p = (o.Width > o.Height && c.Height > c.Width) ? p / 50.0 : p / 100.0;
            d = static_cast<float>((1.0 + p) * d);
          }
        }
        list.emplace_back(static_cast<double>(d), candidate);
        if (filter->Canceled()) {
          canceled = true;
          break;
        }
      }
      // Lists of originals already finished stay in out; the one being worked on is dropped.
      if (canceled) return false;
      double m = 0.0;
      for (const VisualSearchEntry& entry : list) m = std::max(m, entry.Score);
      if (m < 1e-8) m = 1e-8;
      // Turns distances into scores relative to this original's farthest candidate: distances 2, 5
      // and 10 become 80, 50 and 0. Scores of different originals are therefore not on one scale.
      // The lower limit on m avoids a division by zero, and if all distances are 0, every
      // candidate scores 100.
      for (VisualSearchEntry& entry : list) entry.Score = (m - entry.Score) * 100.0 / m;
      // The limit holds for each original, not for the whole result.
      VisualSearchSortAndCut(list, params.MaxResults > 0 ? size_t(params.MaxResults) : 0);
      out.Add(original, list);
      // The count rises when the hook is set, and for originals that had data to compare.
      if (m_visualSearchOriginalHook) m_visualSearchOriginalHook(++originalsDone);
      if (filter->Canceled()) return false;
    }
    out.Touch();
    return true;
  } catch (...) {
    VisualSearchLogException(m_engine, __LINE__);
    return false;
  }
}

bool CRKQueryManager::RunSketchQuery(CRKQueryMatch* filter, CRKQueryBase::CResultSet& out, const VXVisionColorMatrix& sketch,
                                     const CBitVector* scope) {
  if (!filter || !m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"CRKQueryManager::RunSketchQuery", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // Taken before the matrix lock, in the same order as the writers take the two, although the
    // comparison reads m_matrixCache alone.
    CSingleLock descriptors(&m_vqCacheLock, TRUE);
    CSingleLock matrices(&m_matrixCacheLock, TRUE);
    if (!IsCacheValidMatrix()) LoadMatrixCache();
    out.Clear();
    const CRKQueryMatch::SParams& params = filter->Params();
    CBitVector all;
    if (m_engine->GetFiles(all) != 10001) all.Clear();
    if (scope) all &= *scope;
    std::vector<UINT> candidates;
    all.Convert(candidates);
    std::vector<VisualSearchEntry> list;
    list.reserve(candidates.size());
    const BYTE* painted = sketch.Get();
    for (UINT candidate : candidates) {
      const auto found = m_matrixCache.find(candidate);
      if (found != m_matrixCache.end()) {
        const ColorMatrix& cells = found->second;
        float sum = 0.0f;
        unsigned count = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
          // A cell takes part when both the sketch and the picture have a value below
          // kSketchUnpainted, so areas left blank neither help nor harm a file.
          if (painted[i] >= CRKQueryMatch::kSketchUnpainted || cells[i] >= CRKQueryMatch::kSketchUnpainted) continue;
          sum += std::fabs(float(painted[i]) - float(cells[i]));
          ++count;
        }
        // Nothing to compare: the file is no match rather than a division by zero.
        if (count > 0) list.emplace_back(100.0 - double(sum) * 100.0 / (double(count) * 22.0), candidate);
      }
      // Asked for every candidate, also those without a matrix. Nothing has been added to out by
      // then, so a cancelled sketch search leaves it empty.
      if (filter->Canceled()) return false;
    }
    VisualSearchSortAndCut(list, params.MaxResults > 0 ? size_t(params.MaxResults) : 0);
    out.Add(0, list);
    out.Touch();
    return true;
  } catch (...) {
    VisualSearchLogException(m_engine, __LINE__);
    return false;
  }
}
