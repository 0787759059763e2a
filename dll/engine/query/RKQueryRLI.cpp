// The filters on ratings, labels, file states and versions. They read the
// system collections of the collection manager and the relation manager's
// version, stack and buddy states.
#include "engine/query/RKQueryRLI.h"

#include <algorithm>
#include <set>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

typedef CRKCollectionManager CM;

constexpr WORD kQueryRLIRecordVersion = 30289;
constexpr WORD kQueryRLIItemVersion = 1;
// Load compares the stored number with 1, 2, 3 and 4 to see which later fields follow, so a
// further field needs a higher number and its own test there.
constexpr WORD kQueryAttrRecordVersion = 5;
constexpr WORD kQueryStatesRecordVersion = 1;  // versions, rating and label filters
// CRKQueryLabel::Run passes over children of the label root with a smaller id.
constexpr int kQueryRLIFirstLabel = 11002;

// The collection's files; false (and empty) when it cannot be fetched.
bool QueryRLIFetch(CRKEngine5& engine, int id, CBitVector& files) {
  files.Reset();
  if (engine.CollectionManager().GetCollectionOids(id, files)) return true;
  // The second reset drops whatever a failed call may have put into the set. Several callers
  // ignore the return value and rely on an empty set after a failure.
  files.Reset();
  return false;
}

// The group an entry type belongs to, or -1 for a type that matches nothing.
enum EQueryRLIGroup : int {
  eQueryRLIRating = 0,
  eQueryRLILabel,
  eQueryRLIBookmark,
  eQueryRLIProtection,
  eQueryRLIFlag,
  eQueryRLIDot,
  eQueryRLIPin,
  // The values above index the arrays in CRKQueryRLI::Run and this one gives their size, so it has
  // to stay last and the others have to run from 0 without gaps.
  eQueryRLIGroupCount
};

// The entry's group and files; false when the entry adds nothing.
bool QueryRLIEntryFiles(CRKEngine5& engine, const CRKQueryRLI::SItem& item, const CBitVector& scope, int& group,
                        CBitVector& files) {
  int collection = 0;
  // Set for the entry types that mean the absence of a mark. They have no collection of their own
  // and are formed as the scope minus the files that carry the mark.
  bool withoutInScope = false;
  switch (item.Type) {
    case CRKQueryRLI::eItemRating: {
      group = eQueryRLIRating;
      const int rating = static_cast<int>(item.Value);
      // Rating 3 reads collection eTypeRatingRoot + 3, while a value such as 0 or 6 adds nothing.
      // The group is already set by then, but Run does not look at it after a false.
      if (rating < 1 || rating > 5) return false;
      collection = CM::eTypeRatingRoot + rating;
      break;
    }
    case CRKQueryRLI::eItemRatingNone:
      group = eQueryRLIRating;
      collection = CM::eTypeRatingNone;
      break;
    case CRKQueryRLI::eItemRatingReject:
      group = eQueryRLIRating;
      collection = CM::eTypeRatingReject;
      break;
    case CRKQueryRLI::eItemFlagOn:
    case CRKQueryRLI::eItemFlagOff:
    case CRKQueryRLI::eItemFlagNone:
      group = eQueryRLIFlag;
      // Entry types lie ten apart and collection ids one apart: a type 20 above eItemFlagOn gives
      // eTypeFlagOn + 2. Both enums must therefore keep the same order.
      collection = CM::eTypeFlagOn + (item.Type - CRKQueryRLI::eItemFlagOn) / 10;
      break;
    case CRKQueryRLI::eItemDotRed:
    case CRKQueryRLI::eItemDotGreen:
    case CRKQueryRLI::eItemDotBlue:
    case CRKQueryRLI::eItemDotNone:
      group = eQueryRLIDot;
      // The same conversion from steps of ten to steps of one, so red, green, blue and none must
      // follow each other alike in both enums.
      collection = CM::eTypeDotRed + (item.Type - CRKQueryRLI::eItemDotRed) / 10;
      break;
    case CRKQueryRLI::eItemPinRed:
    case CRKQueryRLI::eItemPinGreen:
    case CRKQueryRLI::eItemPinBlue:
    case CRKQueryRLI::eItemPinNone:
      group = eQueryRLIPin;
      collection = CM::eTypePinRed + (item.Type - CRKQueryRLI::eItemPinRed) / 10;
      break;
    case CRKQueryRLI::eItemBookmark:
    case CRKQueryRLI::eItemNoBookmark:
      group = eQueryRLIBookmark;
      collection = CM::eTypeBookmarks;
      withoutInScope = item.Type == CRKQueryRLI::eItemNoBookmark;
      break;
    case CRKQueryRLI::eItemProtected:
    case CRKQueryRLI::eItemNotProtected:
      group = eQueryRLIProtection;
      collection = CM::eTypeProtected;
      withoutInScope = item.Type == CRKQueryRLI::eItemNotProtected;
      break;
    case CRKQueryRLI::eItemLabel:
      group = eQueryRLILabel;
      // The label collections, "no label" among them, follow their root.
      engine.CollectionManager().GetCollection(CM::eTypeLabelRoot, false);
      // An entry with an empty text asks for the files without a label. Any other text is looked
      // up by name.
      collection = item.Text.IsEmpty() ? static_cast<int>(CM::eTypeLabelNone)
                                       : engine.CollectionManager().CollectionForLabel(item.Text);
      // A label with no collection is dropped as an entry, so with eFlagAll it does not narrow the
      // result.
      if (collection == 0) return false;
      break;
    default:
      return false;
  }
  // This has to return before the subtraction below. With the empty set of a failed fetch, an
  // entry such as eItemNoBookmark would match the whole scope.
  if (!QueryRLIFetch(engine, collection, files)) return false;
  if (withoutInScope) {
    // With scope {1, 2, 3} and bookmarked files {2}, eItemNoBookmark gives {1, 3}.
    CBitVector rest(scope);
    rk::SubtractFiles(rest, files);
    files = std::move(rest);
  }
  return true;
}

// Sorted as the stored records keep them: by type, ratings by value and
// labels by text under the locale's collation.
void QueryRLISortLoaded(std::vector<CRKQueryRLI::SItem>& items) {
  // Entries that the comparison ranks equal, such as two of the same dot type, keep their stored
  // order because the sort is stable.
  std::stable_sort(items.begin(), items.end(), [](const CRKQueryRLI::SItem& a, const CRKQueryRLI::SItem& b) {
    if (a.Type != b.Type) return a.Type < b.Type;
    if (a.Type == CRKQueryRLI::eItemRating) return a.Value < b.Value;
    if (a.Type == CRKQueryRLI::eItemLabel) return a.Text.Collate(b.Text) < 0;
    return false;
  });
}

// A total order for comparing two entry lists regardless of their order.
bool QueryRLIItemLess(const CRKQueryRLI::SItem& a, const CRKQueryRLI::SItem& b) {
  // Value and Text count for every type here, and the text goes by Compare, not Collate. A
  // collation may rank different texts as equal, which would leave their order to the input and
  // make equal lists look different.
  if (a.Type != b.Type) return a.Type < b.Type;
  if (a.Value != b.Value) return a.Value < b.Value;
  return a.Text.Compare(b.Text) < 0;
}

// With keep the result keeps only the files of the set, else it loses them.
void QueryAttrApply(CBitVector& result, const CBitVector& set, bool keep) {
  // With result {1, 2, 3} and set {2, 5}, keep leaves {2} and its opposite leaves {1, 3}. An empty
  // set therefore empties the result with keep and changes nothing without it.
  if (keep)
    result &= set;
  else
    rk::SubtractFiles(result, set);
}

}  // namespace

// ---- ratings, labels, bookmarks, protection, flags, dots and pins

bool CRKQueryRLI::SParams::operator==(const SParams& other) const {
  // Sorting copies leaves both parameter sets as they are. Repeated entries count: the same rating
  // listed twice is not equal to that rating listed once.
  if (Flags != other.Flags || Items.size() != other.Items.size()) return false;
  std::vector<SItem> mine = Items;
  std::vector<SItem> theirs = other.Items;
  std::sort(mine.begin(), mine.end(), QueryRLIItemLess);
  std::sort(theirs.begin(), theirs.end(), QueryRLIItemLess);
  return mine == theirs;
}

CRKQueryRLI::CRKQueryRLI(CRKQuery* query) : CRKQueryBase(eQueryRLI, query) {}

CRKQueryRLI::CRKQueryRLI(CRKQuery* query, const SParams& params) : CRKQueryRLI(query) { SetParams(params); }

CRKQueryRLI::CRKQueryRLI(const CRKQueryRLI& other) = default;

CRKQueryRLI& CRKQueryRLI::operator=(const CRKQueryRLI& other) = default;

CRKQueryRLI::~CRKQueryRLI() = default;

void CRKQueryRLI::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryRLI::Clone() const { return new CRKQueryRLI(*this); }

void CRKQueryRLI::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryRLI::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryRLI::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  // A missing engine or scope counts as success with an empty result. CRKQueryVersions::Run
  // answers false when it lacks what it needs.
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  // Entries of one group are alternatives, and eFlagAll decides how the groups combine. For
  // ratings 4 and 5 plus a red dot, eFlagAll keeps red-dotted files rated 4 or 5. Without it, a
  // file needs just one of the three.
  CBitVector groups[eQueryRLIGroupCount];
  bool used[eQueryRLIGroupCount] = {};
  for (const SItem& item : m_params.Items) {
    if (Canceled()) break;
    int group = -1;
    CBitVector files;
    if (!QueryRLIEntryFiles(*engine, item, *scope, group, files)) continue;
    groups[group] |= files;
    // Kept apart from the set's content: a group whose collections hold no files still counts, and
    // with eFlagAll it empties the result. A group whose entries were all skipped does not.
    used[group] = true;
  }

  CBitVector result;
  if (m_params.Flags & eFlagAll) {
    bool any = false;
    result = *scope;
    for (int g = 0; g < eQueryRLIGroupCount; ++g) {
      if (!used[g]) continue;
      any = true;
      result &= groups[g];
    }
    // With no usable entry the result would still be the whole scope it started from, so it is
    // emptied to agree with the other branch.
    if (!any) result.Reset();
  } else {
    for (int g = 0; g < eQueryRLIGroupCount; ++g) {
      if (!used[g]) continue;
      groups[g] &= *scope;
      result |= groups[g];
    }
  }
  // The inversion applies to the combined result and stays inside the scope. If no entry was
  // usable, the empty result becomes the whole scope.
  if (m_params.Flags & eFlagInvert) {
    CBitVector rest(*scope);
    rk::SubtractFiles(rest, result);
    result = std::move(rest);
  }
  // A cancel may have cut the entry loop short, so the partial result is dropped and out stays
  // empty. CRKQueryAttr::Run hands its partial result over instead.
  if (Canceled()) {
    out.Touch();
    return false;
  }
  out.Add(0, result);
  out.Touch();
  return true;
}

void CRKQueryRLI::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryRLIRecordVersion << m_params.Flags << static_cast<UINT>(m_params.Items.size());
  // Each entry carries its own version number next to the one of the record, and the callback in
  // Load must read the four values in this order.
  for (const SItem& item : m_params.Items) *file << kQueryRLIItemVersion << item.Type << item.Value << item.Text;
}

void CRKQueryRLI::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Flags;
  LoadItems(*file, m_params.Items, [&](SItem& item) {
    WORD itemVersion = 0;
    *file >> itemVersion >> item.Type >> item.Value >> item.Text;
  });
  // Store writes the entries in the order they were set, so the order may change over a store and
  // a load. Equality of the parameters ignores order and is not affected.
  QueryRLISortLoaded(m_params.Items);
}

// ---- file states

bool CRKQueryAttr::SParams::operator==(const SParams& other) const {
  return Buddies == other.Buddies && Offline == other.Offline && ReadOnly == other.ReadOnly &&
         Versions == other.Versions && StackElements == other.StackElements && Rejected == other.Rejected &&
         Match == other.Match && PendingWB == other.PendingWB && Masters == other.Masters &&
         NotStacked == other.NotStacked;
}

CRKQueryAttr::CRKQueryAttr(CRKQuery* query) : CRKQueryBase(eQueryAttr, query) {}

CRKQueryAttr::CRKQueryAttr(CRKQuery* query, const SParams& params) : CRKQueryAttr(query) { SetParams(params); }

CRKQueryAttr::CRKQueryAttr(const CRKQueryAttr& other) = default;

CRKQueryAttr& CRKQueryAttr::operator=(const CRKQueryAttr& other) = default;

CRKQueryAttr::~CRKQueryAttr() = default;

void CRKQueryAttr::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryAttr::Clone() const { return new CRKQueryAttr(*this); }

void CRKQueryAttr::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryAttr::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryAttr::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CRKRelationManager& relations = engine->RelationManager();
  // One direction holds for the whole run: with Match each step narrows the result to the files
  // that have the state, without it each step removes them.
  const bool keep = m_params.Match;
  CBitVector result(*scope);
  // Each chosen state in turn; the set is formed from the result so far
  // where only the result's files are looked at.
  auto step = [&](bool chosen, auto&& form) {
    // After a cancel the remaining steps are skipped, and the result stays as the earlier steps
    // left it.
    if (!chosen || Canceled()) return;
    CBitVector set;
    form(set);
  };
  step(m_params.Rejected, [&](CBitVector& set) {
    // A failed fetch gives an empty set that is still applied: with Match nothing remains, without
    // it nothing is removed.
    QueryRLIFetch(*engine, CM::eTypeRatingReject, set);
    QueryAttrApply(result, set, keep);
  });
  step(m_params.PendingWB, [&](CBitVector& set) {
    // Here a failed fetch skips the step and leaves the result alone, unlike in the step for
    // rejected files.
    if (QueryRLIFetch(*engine, CM::eTypePendingWB, set)) QueryAttrApply(result, set, keep);
  });
  step(m_params.Versions, [&](CBitVector& set) {
    // The reset makes a failed call count as "no file has this state", whatever it left in the
    // set.
    if (!relations.GetVersionFiles(result, set)) set.Reset();
    QueryAttrApply(result, set, keep);
  });
  step(m_params.Masters, [&](CBitVector& set) {
    if (!relations.GetMasterFiles(result, set)) set.Reset();
    QueryAttrApply(result, set, keep);
  });
  step(m_params.StackElements, [&](CBitVector& set) {
    // This call is not told the result so far and may return files outside it. That does no harm,
    // since applying the set can only shrink the result.
    if (!relations.StackGetElems(set)) set.Reset();
    QueryAttrApply(result, set, keep);
  });
  step(m_params.NotStacked, [&](CBitVector& set) {
    // The stacked files: chosen to keep files in no stack, they go.
    CBitVector tops;
    if (!relations.StackGetElems(set)) set.Reset();
    if (relations.StackGetTops(tops)) set |= tops;
    // The direction is turned round because the set holds the opposite of the chosen state. With
    // result {1, 2, 3, 4}, top 1 and elements {2, 3}, Match leaves {4}, and without Match {1, 2,
    // 3} remain.
    QueryAttrApply(result, set, !keep);
  });
  step(m_params.Buddies, [&](CBitVector& set) {
    if (!relations.GetBuddyFiles(result, set)) set.Reset();
    QueryAttrApply(result, set, keep);
  });
  step(m_params.Offline, [&](CBitVector& set) {
    // The loop walks the result while filling another set, so the result must not change until it
    // ends. The engine is asked once for each file still left, so earlier steps that shrink the
    // result save calls here.
    for (UINT id = result.NextSet(0); id != CBitVector::npos && !Canceled(); id = result.NextSet(id + 1))
      if (!engine->IsFileOnline(id)) set.Set(id, 32);
    QueryAttrApply(result, set, keep);
  });
  step(m_params.ReadOnly, [&](CBitVector& set) {
    for (UINT id = result.NextSet(0); id != CBitVector::npos && !Canceled(); id = result.NextSet(id + 1))
      if (!engine->IsFileMutable(id)) set.Set(id, 32);
    QueryAttrApply(result, set, keep);
  });
  // Whatever the steps left goes over, also after a cancel.
  out.Add(0, result);
  out.Touch();
  return !Canceled();
}

void CRKQueryAttr::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  // The read-only and not-stacked choices have no place in the record.
  *file << kQueryAttrRecordVersion << m_params.Buddies << m_params.Offline << m_params.Match << m_params.Versions
        << m_params.StackElements << m_params.Rejected << m_params.PendingWB << m_params.Masters;
}

void CRKQueryAttr::Load(CRKFile* file) {
  // Fields that an older record lacks keep the defaults set here, and so do ReadOnly and
  // NotStacked, which are not read at all.
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Buddies >> m_params.Offline >> m_params.Match;
  // The tests follow the order in which fields were appended. A version 3 record ends after
  // Rejected, so PendingWB and Masters stay at their defaults.
  if (version > 1) *file >> m_params.Versions >> m_params.StackElements;
  if (version > 2) *file >> m_params.Rejected;
  if (version > 3) *file >> m_params.PendingWB;
  if (version > 4) *file >> m_params.Masters;
}

// ---- version chains of the originals

bool CRKQueryVersions::SParams::operator==(const SParams& other) const {
  return Flags == other.Flags && RelationType == other.RelationType && Definitions == other.Definitions;
}

CRKQueryVersions::CRKQueryVersions(CRKQuery* query) : CRKQueryBase(eQueryVersions, query) {}

CRKQueryVersions::CRKQueryVersions(CRKQuery* query, const SParams& params) : CRKQueryVersions(query) {
  SetParams(params);
}

CRKQueryVersions::CRKQueryVersions(const CRKQueryVersions& other) = default;

CRKQueryVersions& CRKQueryVersions::operator=(const CRKQueryVersions& other) = default;

CRKQueryVersions::~CRKQueryVersions() = default;

void CRKQueryVersions::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryVersions::Clone() const { return new CRKQueryVersions(*this); }

void CRKQueryVersions::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryVersions::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryVersions::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  // This filter starts from the originals, not the scope, and reports false when they are missing.
  if (!engine || !originals) {
    out.Touch();
    return false;
  }
  CRKRelationManager& relations = engine->RelationManager();
  // No chosen definitions become a null pointer, which selects the unrestricted link lookup below
  // and is also handed to GetVersionsChain.
  const std::vector<UINT>* definitions = m_params.Definitions.empty() ? nullptr : &m_params.Definitions;
  // Several originals may lead to the same master. The set keeps it once, so each chain is fetched
  // a single time, in ascending order of master ids.
  std::set<UINT> masters;
  for (UINT id = originals->NextSet(0); id != CBitVector::npos; id = originals->NextSet(id + 1)) {
    if (Canceled()) break;
    UINT status = 0;
    if (!relations.GetFileStatus(id, status) || status == 0) continue;
    // There is no else to this test: a file can be a master and a version at once, and then adds
    // itself as well as its own masters.
    if (status & (CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster)) masters.insert(id);
    // Manual versions count regardless of the flags, automatic ones only with eFlagAutomatic.
    const bool counts = (status & CRKRelationManager::eStatusManualVersion) ||
                        ((m_params.Flags & eFlagAutomatic) && (status & CRKRelationManager::eStatusVersion));
    if (!counts) continue;
    std::vector<SRelationLink> links;
    if (!definitions) {
      if (relations.GetLinkMasters(id, links, 0))
        for (const SRelationLink& link : links) masters.insert(link.Oid);
    } else {
      for (UINT def : *definitions) {
        links.clear();
        if (relations.GetLinkMasters(id, links, def))
          for (const SRelationLink& link : links) masters.insert(link.Oid);
      }
    }
  }
  // Starting at false makes a run that finds no master return false, just like one whose chain
  // lookup fails.
  bool lastFound = false;
  if (!Canceled()) {
    for (UINT master : masters) {
      CBitVector chain;
      lastFound = relations.GetVersionsChain(master, chain, 0, true, definitions);
      // The first failed chain ends the loop and makes the run return false, but the chains added
      // before it stay in out.
      if (!lastFound) break;
      // Each chain is filed under its master's id, while the other filters here put their single
      // set under 0.
      out.Add(master, chain);
    }
  }
  out.Touch();
  return !Canceled() && lastFound;
}

void CRKQueryVersions::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryStatesRecordVersion << m_params.Flags << m_params.RelationType << m_params.Definitions;
}

void CRKQueryVersions::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Flags >> m_params.RelationType >> m_params.Definitions;
}

// ---- the simple rating filter

CRKQueryRating::CRKQueryRating(CRKQuery* query) : CRKQueryBase(eQueryRating, query) {}

CRKQueryRating::CRKQueryRating(CRKQuery* query, const SParams& params) : CRKQueryRating(query) {
  SetParams(params);
}

CRKQueryRating::CRKQueryRating(const CRKQueryRating& other) = default;

CRKQueryRating& CRKQueryRating::operator=(const CRKQueryRating& other) = default;

CRKQueryRating::~CRKQueryRating() = default;

void CRKQueryRating::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryRating::Clone() const { return new CRKQueryRating(*this); }

void CRKQueryRating::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryRating::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryRating::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  // Every mode only narrows this copy of the scope. An unknown mode therefore passes the whole
  // scope.
  CBitVector result(*scope);
  // The files of the rating collections first to last (1 to 5).
  auto ratings = [&](int first, int last) {
    CBitVector set;
    // If first is above last, the loop does not run and the set stays empty, which the modes below
    // rely on at the ends of the scale.
    for (int r = first; r <= last && !Canceled(); ++r) {
      CBitVector files;
      QueryRLIFetch(*engine, CM::eTypeRatingRoot + r, files);
      set |= files;
    }
    return set;
  };
  auto keepOnly = [&](int collection) {
    CBitVector files;
    QueryRLIFetch(*engine, collection, files);
    result &= files;
  };
  const int rating = m_params.Rating;
  switch (m_params.Mode) {
    case eModeEqual:
      // 0 asks for the unrated files, and any other number outside 1 to 5, such as -1, for the
      // rejected ones.
      if (rating >= 1 && rating <= 5)
        keepOnly(CM::eTypeRatingRoot + rating);
      else
        keepOnly(rating == 0 ? CM::eTypeRatingNone : CM::eTypeRatingReject);
      break;
    case eModeGreater:
      // Rating 3 keeps the files rated 4 and 5. Rating 5 asks for 6 to 5, an empty range, and
      // keeps nothing. A rating outside 0 to 5 leaves the scope as it is.
      if (rating >= 0 && rating <= 5) result &= ratings(rating + 1, 5);
      break;
    case eModeLess:
      // Rating 3 keeps the files rated 1 and 2. The range starts at 1, so the unrated collection
      // is not read, and ratings 0 and 1 keep nothing.
      if (rating >= 0 && rating <= 5) result &= ratings(1, rating - 1);
      break;
    case eModeRejected:
      keepOnly(CM::eTypeRatingReject);
      break;
    default:
      break;
  }
  // The result is added even after a cancel, when it may lack some rating collections. Only the
  // false return tells the caller.
  out.Add(0, result);
  out.Touch();
  return !Canceled();
}

void CRKQueryRating::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryStatesRecordVersion << m_params.Mode << m_params.Rating;
}

void CRKQueryRating::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.Rating;
}

// ---- the simple label filter

CRKQueryLabel::CRKQueryLabel(CRKQuery* query) : CRKQueryBase(eQueryLabel, query) {}

CRKQueryLabel::CRKQueryLabel(CRKQuery* query, const SParams& params) : CRKQueryLabel(query) { SetParams(params); }

CRKQueryLabel::CRKQueryLabel(const CRKQueryLabel& other) = default;

CRKQueryLabel& CRKQueryLabel::operator=(const CRKQueryLabel& other) = default;

CRKQueryLabel::~CRKQueryLabel() = default;

void CRKQueryLabel::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryLabel::Clone() const { return new CRKQueryLabel(*this); }

void CRKQueryLabel::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryLabel::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryLabel::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CM& manager = engine->CollectionManager();
  // The label collections, "no label" among them, follow their root.
  manager.GetCollection(CM::eTypeLabelRoot, false);
  CBitVector result;
  // This mode needs just one collection and ignores the Labels list.
  if (m_params.Mode == eModeNone) {
    QueryRLIFetch(*engine, CM::eTypeLabelNone, result);
  } else {
    // The lock spans listing the children, reading their names and fetching their files, so the
    // ids stay valid throughout as long as changes to the collections take the same lock.
    VXCriticalSectionLock lock(&manager.CriticalSection());
    std::vector<int> children;
    manager.GetCollectionChildren(CM::eTypeLabelRoot, children, false);
    for (int id : children) {
      if (Canceled()) break;
      // The check precedes the modes, so eModeUnlisted and eModeAny do not pick up these children
      // either. Id 11001 is passed over, 11002 is read.
      if (id < kQueryRLIFirstLabel) continue;
      const CString name = manager.GetCollectionName(id, false);
      // Names must match as a whole. A listed name that belongs to no child simply adds nothing.
      const bool listed = std::find(m_params.Labels.begin(), m_params.Labels.end(), name) != m_params.Labels.end();
      bool wanted = false;
      switch (m_params.Mode) {
        case eModeListed:
          wanted = listed;
          break;
        // With an empty list this mode takes the same labels as eModeAny, while eModeListed then
        // takes none.
        case eModeUnlisted:
          wanted = !listed;
          break;
        case eModeAny:
          wanted = true;
          break;
        default:
          break;
      }
      if (!wanted) continue;
      CBitVector files;
      QueryRLIFetch(*engine, id, files);
      result |= files;
    }
  }
  // The collections are fetched without regard to the scope, so both branches depend on this cut.
  result &= *scope;
  out.Add(0, result);
  out.Touch();
  return !Canceled();
}

// Labels are stored as names, not as collection ids, and Run matches them afresh against the
// collections that exist at that time.
void CRKQueryLabel::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryStatesRecordVersion << m_params.Mode << m_params.Labels;
}

void CRKQueryLabel::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode >> m_params.Labels;
}
