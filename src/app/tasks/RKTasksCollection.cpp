// CRKTaskCollection (RKTasksCollection.h): memberships of the built-in,
// rating and label collections, with undo.
#include "src/app/tasks/RKTasksCollection.h"

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskVersions.h"

// Changes which files belong to the bookmark, protection, flag, dot, pin, rating and label
// collections, and can put the earlier memberships back. Before a change, RecordState lists the
// affected files in m_records, along with their versions where these follow, and stores their
// membership in up to three collections whose ids go to m_ids. The change then goes through a
// setter of the collection manager (RunSet, ChangePin) or edits a member set and writes it back
// (toggle, add, remove). Undo relies on that order, since it writes the recorded memberships back
// collection by collection.
#define TASKCOLLECTION_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskCollection::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

using Collections = CRKCollectionManager;

// Doubles as the refusal value: the toggle, add and remove operations stop before touching
// anything when an id maps to it.
constexpr int kTaskColFamilyNone = 0;
constexpr int kTaskColFamilyRating = 10000;
constexpr int kTaskColFamilyLabel = 11000;
constexpr DWORD kTaskColNoTransaction = 17201;
// The manager's statistics count this for the task's own fields.
constexpr DWORD kTaskColMemoryFixed = 176;
// Grows with the recorded files: ten records add 10 * 8 + 176 = 256 bytes to the base class's
// figure.
constexpr DWORD kTaskColMemoryPerRecord = 8;

// The family of a collection id; none for an id no operation may touch.
int TaskColFamily(int id) {
  // These two are families of one collection, so the id is its own family. The ranges below
  // include both ends and fold each colour or state into its root id, which the mask, the title
  // and the recording switch on.
  if (id == Collections::eTypeBookmarks || id == Collections::eTypeProtected) return id;
  if (id >= Collections::eTypeFlagRoot && id <= Collections::eTypeFlagNone) return Collections::eTypeFlagRoot;
  if (id >= Collections::eTypeDotRoot && id <= Collections::eTypeDotNone) return Collections::eTypeDotRoot;
  if (id >= Collections::eTypePinRoot && id <= Collections::eTypePinNone) return Collections::eTypePinRoot;
  if (id >= kTaskColFamilyRating && id <= Collections::eTypeRatingReject) return kTaskColFamilyRating;
  // Both ends belong to the range: 11002 and 19998 are labels. The value 11000 that names the
  // family lies outside it.
  if (id >= 11002 && id <= 19998) return kTaskColFamilyLabel;
  return kTaskColFamilyNone;
}

// The relation-definition bits along which the family follows a file to its
// versions.
UINT TaskColMask(int family) {
  // A mask of 0 means that versions do not follow, and the helpers below then skip the version
  // lookup.
  switch (family) {
    case Collections::eTypeBookmarks: return Collections::eAttrBookmark;
    case Collections::eTypeProtected: return Collections::eAttrProtection;
    case Collections::eTypeFlagRoot: return Collections::eAttrFlag;
    case Collections::eTypeDotRoot: return Collections::eAttrDot;
    case Collections::eTypePinRoot: return Collections::eAttrPin;
    case kTaskColFamilyRating: return 0x4000;
    case kTaskColFamilyLabel: return 0x8000;
    default: return 0;
  }
}

const char16_t* TaskColTitle(int id) {
  // Rating and label ids share the generic title with ids that have no family.
  switch (TaskColFamily(id)) {
    case Collections::eTypeBookmarks: return u"VXR_TASKMAN_COL_BOOKMARK";
    case Collections::eTypeProtected: return u"VXR_TASKMAN_COL_PROTECTION";
    case Collections::eTypeFlagRoot: return u"VXR_TASKMAN_COL_FLAG";
    case Collections::eTypeDotRoot: return u"VXR_TASKMAN_COL_DOT";
    case Collections::eTypePinRoot: return u"VXR_TASKMAN_COL_PIN";
    default: return u"VXR_TASKMAN_COL_GENERIC";
  }
}

std::vector<UINT> TaskColIds(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

// The files and their versions along the mask.
CBitVector TaskColWithVersions(CRKEngine5& engine, const std::vector<UINT>& fileIds, UINT mask, CBitVector* versions) {
  // Stays empty for a mask of 0, so the result is then just the given files.
  CBitVector chain;
  if (mask != 0) engine.RelationManager().GetVersionsChain(fileIds, chain, mask, false, nullptr);
  CBitVector all(fileIds);
  all |= chain;
  // Holds only what the chain lookup delivered, without the given files added. Callers use it to
  // spot a selected file that is also a version of another selected one.
  if (versions) *versions = chain;
  return all;
}

// Sets each of the file's versions along the mask in or out of the members.
void TaskColSetVersions(CRKEngine5& engine, UINT fileId, UINT mask, bool in, CBitVector& members) {
  // When the lookup fails, the members stay as they are; the file itself is the caller's business
  // either way.
  std::vector<UINT> chain;
  if (!engine.RelationManager().GetVersionsChain(fileId, chain, mask, false, nullptr)) return;
  for (UINT version : chain) {
    if (in)
      members.Set(version);
    else
      members.Clear(version);
  }
}

// The size test comes first because a set may be shorter than the id: a file beyond its end is no
// member, and Test is not asked about it.
bool TaskColIsMember(const CBitVector& set, UINT id) { return id < set.Size() && set.Test(id); }

}  // namespace

CRKTaskCollection::CRKTaskCollection(bool bInteractive)
    : CRKTaskBase(rktask::kIdCollection, u"VXR_TASKMAN_COL_GENERIC", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskCollection::~CRKTaskCollection() = default;

DWORD CRKTaskCollection::GetMemorySize() const {
  return VXTask::GetMemorySize() + kTaskColMemoryPerRecord * static_cast<DWORD>(m_records.size()) +
         kTaskColMemoryFixed;
}

bool CRKTaskCollection::RecordState(const std::vector<UINT>& fileIds, int nCollection) {
  // Also names the task after the collection, so the title follows the latest operation on this
  // object.
  SetName(TaskColTitle(nCollection));
  m_records.assign(fileIds.size(), SRecord());
  for (size_t i = 0; i < fileIds.size(); ++i) m_records[i].fileId = fileIds[i];
  // 0 marks a position as unused, and Undo skips it. Clearing all three drops the ids of an
  // earlier operation, which would otherwise be paired with the new records.
  m_ids = {0, 0, 0};
  switch (nCollection) {
    case Collections::eTypeBookmarks:
    case Collections::eTypeProtected:
    case Collections::eTypePinRed:
    case Collections::eTypePinGreen:
    case Collections::eTypePinBlue:
      // These have one collection each, so only position 0 is filled. A single pin colour is
      // recorded alone, while the pin root below records all three colours.
      return Snapshot(nCollection, 0);
    case Collections::eTypeFlagRoot:
      // On and off are separate collections, and a file in neither has no flag; two positions
      // therefore describe all three states. The third position stays unused.
      return Snapshot(Collections::eTypeFlagOn, 0) && Snapshot(Collections::eTypeFlagOff, 1);
    case Collections::eTypeDotRoot:
    case Collections::eTypeDotRed:
    case Collections::eTypeDotGreen:
    case Collections::eTypeDotBlue:
      // Even a single dot colour records all three, so Undo can also restore a colour that the
      // change took away from a file.
      return Snapshot(Collections::eTypeDotRed, 0) && Snapshot(Collections::eTypeDotGreen, 1) &&
             Snapshot(Collections::eTypeDotBlue, 2);
    case Collections::eTypePinRoot:
      return Snapshot(Collections::eTypePinRed, 0) && Snapshot(Collections::eTypePinGreen, 1) &&
             Snapshot(Collections::eTypePinBlue, 2);
    default:
      break;
  }
  // A rating or label collection is recorded by itself, so that its undo
  // gives back what was changed.
  const int family = TaskColFamily(nCollection);
  // For label 11005, position 0 gets the id 11005 and the other two stay 0.
  if (family == kTaskColFamilyRating || family == kTaskColFamilyLabel) return Snapshot(nCollection, 0);
  return false;
}

bool CRKTaskCollection::Snapshot(int nCollection, int nPosition) {
  CBitVector members;
  if (!m_pEngine->CollectionManager().GetCollectionOids(nCollection, members, false)) return false;
  // The bit goes to the same position as the collection's id in m_ids; Undo pairs the two by that
  // index.
  for (SRecord& record : m_records) record.member[nPosition] = TaskColIsMember(members, record.fileId);
  // Set only after the members were read, so a collection that could not be read keeps 0 here and
  // Undo leaves it alone instead of clearing every recorded file from it.
  m_ids[nPosition] = nCollection;
  return true;
}

// Common frame of the setters that need a single manager call: it records the family's state, runs
// the change and sets the undo flags from the result. The change receives the manager and whether
// versions follow. The method name and line come from the caller, so the log points at the public
// operation and not at this helper.
template <typename Change>
bool CRKTaskCollection::RunSet(const char16_t* method, int line, const std::vector<UINT>& fileIds, int nFamily,
                               Change&& change) {
  if (fileIds.empty() || !m_pEngine) {
    // A call with nothing to do also withdraws the undo of the operation before it.
    m_bCanUndo = m_bCanRedo = false;
    return false;
  }
  const bool result = RKTaskRun(Log(), method, RK_SOURCE_FILE, line, false, [&] {
    const bool versions = RKTaskPropagatesToVersions(m_pEngine);
    // Has to run before the change. With propagation on, the manager alters versions too, so these
    // are recorded along with the given files; with it off, the mask is 0 and only the given files
    // are.
    RecordState(TaskColIds(TaskColWithVersions(*m_pEngine, fileIds, versions ? TaskColMask(nFamily) : 0, nullptr)),
                nFamily);
    return change(m_pEngine->CollectionManager(), versions);
  });
  // Both flags follow the result together, so a failed or aborted change offers neither.
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskCollection::SetBookmark(const std::vector<UINT>& fileIds, bool bSet) {
  return RunSet(u"CRKTaskCollection::SetBookmark", __LINE__, fileIds, Collections::eTypeBookmarks,
                [&](Collections& collections, bool versions) { return collections.SetBookmark(fileIds, bSet, versions); });
}

bool CRKTaskCollection::SetProtection(const std::vector<UINT>& fileIds, bool bSet) {
  return RunSet(u"CRKTaskCollection::SetProtection", __LINE__, fileIds, Collections::eTypeProtected,
                [&](Collections& collections, bool versions) {
                  return collections.SetProtection(fileIds, bSet, versions);
                });
}

bool CRKTaskCollection::SetFlag(const std::vector<UINT>& fileIds, int nFlag) {
  return RunSet(u"CRKTaskCollection::SetFlag", __LINE__, fileIds, Collections::eTypeFlagRoot,
                [&](Collections& collections, bool versions) {
                  return collections.SetFlag(fileIds, static_cast<Collections::EType>(nFlag), versions);
                });
}

bool CRKTaskCollection::NextFlag(const std::vector<UINT>& fileIds, UINT nReferenceFile) {
  return RunSet(u"CRKTaskCollection::NextFlag", __LINE__, fileIds, Collections::eTypeFlagRoot,
                [&](Collections& collections, bool versions) {
                  // The reference file alone picks the next state in the cycle none, on, off,
                  // none, and every file gets it. If the reference is on, all files turn off, even
                  // those that had no flag.
                  Collections::EType flag = Collections::eTypeFlagOn;
                  if (collections.CollectionContainsFile(Collections::eTypeFlagOn, nReferenceFile))
                    flag = Collections::eTypeFlagOff;
                  else if (collections.CollectionContainsFile(Collections::eTypeFlagOff, nReferenceFile))
                    flag = Collections::eTypeFlagNone;
                  return collections.SetFlag(fileIds, flag, versions);
                });
}

bool CRKTaskCollection::SetDot(const std::vector<UINT>& fileIds, int nDot) {
  return RunSet(u"CRKTaskCollection::SetDot", __LINE__, fileIds, Collections::eTypeDotRoot,
                [&](Collections& collections, bool versions) {
                  return collections.SetDot(fileIds, static_cast<Collections::EType>(nDot), versions);
                });
}

bool CRKTaskCollection::NextDot(const std::vector<UINT>& fileIds, UINT nReferenceFile) {
  return RunSet(u"CRKTaskCollection::NextDot", __LINE__, fileIds, Collections::eTypeDotRoot,
                [&](Collections& collections, bool versions) {
                  // The cycle is none, red, green, blue, none, again read from the reference file
                  // only. With a green reference, a red file and a blue file both end up blue.
                  Collections::EType dot = Collections::eTypeDotRed;
                  if (collections.CollectionContainsFile(Collections::eTypeDotRed, nReferenceFile))
                    dot = Collections::eTypeDotGreen;
                  else if (collections.CollectionContainsFile(Collections::eTypeDotGreen, nReferenceFile))
                    dot = Collections::eTypeDotBlue;
                  else if (collections.CollectionContainsFile(Collections::eTypeDotBlue, nReferenceFile))
                    dot = Collections::eTypeDotNone;
                  return collections.SetDot(fileIds, dot, versions);
                });
}

bool CRKTaskCollection::SetPin(const std::vector<UINT>& fileIds, UINT nMask, bool bExclusive) {
  return RunSet(u"CRKTaskCollection::SetPin", __LINE__, fileIds, Collections::eTypePinRoot,
                [&](Collections& collections, bool versions) {
                  return collections.SetPin(fileIds, nMask, bExclusive, versions);
                });
}

bool CRKTaskCollection::ChangePin(const std::vector<UINT>& fileIds, UINT nPin, bool bOn) {
  if (fileIds.empty() || !m_pEngine) {
    m_bCanUndo = m_bCanRedo = false;
    return false;
  }
  const bool result = TASKCOLLECTION_RUN(u"ChangePin", [&] {
    // Unlike the other setters this one writes file by file, because each file keeps its own other
    // pins. The transaction turns these writes into one change.
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskCollection::ChangePin(const std::vector<UINT>&, UINT, bool)",
                                   __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kTaskColNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    const bool versions = RKTaskPropagatesToVersions(m_pEngine);
    // Recorded once for all files ahead of the loop; recording inside it would store the pins of
    // versions that an earlier pass had already changed.
    RecordState(TaskColIds(TaskColWithVersions(*m_pEngine, fileIds,
                                               versions ? TaskColMask(Collections::eTypePinRoot) : 0, nullptr)),
                Collections::eTypePinRoot);
    Collections& collections = m_pEngine->CollectionManager();
    for (UINT id : fileIds) {
      bool red = false;
      bool green = false;
      bool blue = false;
      collections.GetFilePins(id, red, green, blue);
      UINT mask = 0;
      if (red) mask |= Collections::ePinsRed;
      if (green) mask |= Collections::ePinsGreen;
      if (blue) mask |= Collections::ePinsBlue;
      // Only the pins in nPin change. A file with red and green loses green and keeps red when
      // green is switched off; with blue switched on it has all three. The result is written
      // exclusively, replacing the file's pins as a whole, and an empty mask is passed as
      // ePinsClear because 0 would not name a state.
      mask = bOn ? (mask | nPin) : (mask & ~nPin);
      // A file whose pins cannot be written ends the change: none of it stays.
      if (!collections.SetPin({id}, mask != 0 ? mask : static_cast<UINT>(Collections::ePinsClear), true, versions)) {
        transaction.Rollback();
        return false;
      }
    }
    // The flags below follow this result, so a commit that fails offers no undo.
    return transaction.Commit();
  });
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskCollection::ToggleCollection(const std::vector<UINT>& fileIds, int nCollection) {
  // Worked out before the run because an id without a family is refused outright, with the undo
  // flags cleared.
  const int family = TaskColFamily(nCollection);
  if (fileIds.empty() || family == kTaskColFamilyNone || !m_pEngine) {
    m_bCanUndo = m_bCanRedo = false;
    return false;
  }
  const bool result = TASKCOLLECTION_RUN(u"ToggleCollection", [&] {
    // With propagation off the mask is 0: the version set stays empty, no file is skipped for
    // being a version, and no version is changed along with its file.
    const UINT mask = RKTaskPropagatesToVersions(m_pEngine) ? TaskColMask(family) : 0;
    CBitVector versions;
    RecordState(TaskColIds(TaskColWithVersions(*m_pEngine, fileIds, mask, &versions)), nCollection);
    Collections& collections = m_pEngine->CollectionManager();
    CBitVector members;
    if (!collections.GetCollectionOids(nCollection, members, false)) return false;
    bool added = false;
    // First pass: a mixed selection is completed, not inverted. With files 5, 7 and 9 of which
    // only 5 is a member, 7 and 9 join and 5 stays; toggling again then finds all three inside and
    // takes them out.
    for (UINT id : fileIds) {
      // A selected file that is a version of another takes its state from that file, so it is not
      // judged by itself.
      if (TaskColIsMember(versions, id) || TaskColIsMember(members, id)) continue;
      members.Set(id);
      added = true;
      if (mask != 0) TaskColSetVersions(*m_pEngine, id, mask, true, members);
    }
    // Every file was a member already: they all leave.
    if (!added) {
      for (UINT id : fileIds) {
        if (TaskColIsMember(versions, id)) continue;
        // Nothing was added above, so a file that gets here was a member and the toggle takes it
        // out.
        members.Toggle(id);
        // Reads the membership after the toggle, so the versions end in the file's new state and
        // not in the opposite of their own.
        if (mask != 0) TaskColSetVersions(*m_pEngine, id, mask, TaskColIsMember(members, id), members);
      }
    }
    // Both passes only edit the local set. This single write stores it, so a return before this
    // point leaves the collection as it was.
    return collections.SetCollectionOids(nCollection, members, true);
  });
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskCollection::AddFiles(int nCollection, const std::vector<UINT>& fileIds) {
  return ChangeMembers(u"CRKTaskCollection::AddFiles", __LINE__, nCollection, fileIds, true);
}

bool CRKTaskCollection::RemoveFiles(int nCollection, const std::vector<UINT>& fileIds) {
  return ChangeMembers(u"CRKTaskCollection::RemoveFiles", __LINE__, nCollection, fileIds, false);
}

bool CRKTaskCollection::ChangeMembers(const char16_t* method, int line, int nCollection,
                                      const std::vector<UINT>& fileIds, bool bAdd) {
  const int family = TaskColFamily(nCollection);
  if (fileIds.empty() || family == kTaskColFamilyNone || !m_pEngine) {
    m_bCanUndo = m_bCanRedo = false;
    return false;
  }
  const bool result = RKTaskRun(Log(), method, RK_SOURCE_FILE, line, false, [&] {
    // Adding and removing follow the versions whenever the family has a mask;
    // RKTaskPropagatesToVersions is not consulted here, unlike in the other operations.
    const UINT mask = TaskColMask(family);
    CBitVector versions;
    const CBitVector affected = TaskColWithVersions(*m_pEngine, fileIds, mask, &versions);
    // The rating and label collections are recorded by their own id: the
    // family's root holds no member that the change touches.
    const bool own = family == kTaskColFamilyRating || family == kTaskColFamilyLabel;
    // For the other families the whole family is recorded: adding to the red dots stores all three
    // dot colours.
    RecordState(TaskColIds(affected), own ? nCollection : family);
    Collections& collections = m_pEngine->CollectionManager();
    CBitVector members;
    if (!collections.GetCollectionOids(nCollection, members, false)) return false;
    for (UINT id : fileIds) {
      // If 8 is a version of 5 and both are selected, 8 is passed over here and gets its state
      // from the chain of 5 below.
      if (TaskColIsMember(versions, id)) continue;
      if (bAdd && !TaskColIsMember(members, id)) members.Set(id);
      if (!bAdd && TaskColIsMember(members, id)) members.Clear(id);
      // Stands outside the membership tests, so versions are brought into line even when the file
      // itself already has the wanted state.
      if (mask != 0) TaskColSetVersions(*m_pEngine, id, mask, bAdd, members);
    }
    return collections.SetCollectionOids(nCollection, members, true);
  });
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskCollection::Undo() {
  return TASKCOLLECTION_RUN(u"Undo", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    // Up to three collections are written one after another; the transaction keeps a failure at a
    // later one from leaving the earlier ones restored alone.
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskCollection::Undo()", __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kTaskColNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    Collections& collections = m_pEngine->CollectionManager();
    for (size_t position = 0; position < m_ids.size(); ++position) {
      const int id = m_ids[position];
      CBitVector members;
      // Passes over unused positions and collections that cannot be read; the remaining positions
      // are still restored.
      if (id == 0 || !collections.GetCollectionOids(id, members, false)) continue;
      // Only recorded files are touched, in the members as they stand now. If 5 was recorded as a
      // member and 7 was not, 5 is put in and 7 taken out, while a file 9 that joined later and
      // has no record stays.
      for (const SRecord& record : m_records) {
        if (record.member[position])
          members.Set(record.fileId);
        else if (TaskColIsMember(members, record.fileId))
          members.Clear(record.fileId);
      }
      if (!collections.SetCollectionOids(id, members, true)) {
        transaction.Rollback();
        return false;
      }
    }
    // The records and ids are left as they are, so they still describe the state before the
    // change.
    return transaction.Commit();
  });
}
