// Favourite sets: one row of "favorites" per set, its favourites in the
// row's blob. Two system sets are the histories of the folders and the
// categories used last; only the engine itself (sender 12345678) may add
// or delete them.
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/ScopeExit.h"

namespace {

constexpr UINT kFavoritesFileSize = 4096;
constexpr UINT kFavoritesEventAdded = 750;
constexpr UINT kFavoritesEventUpdated = 751;
constexpr UINT kFavoritesEventDeleted = 752;
// The newest favourite counts towards this length, so a full history loses its last entry when a
// new target comes in.
constexpr size_t kFavoritesHistoryLength = 50;
// Either flag makes a set a history. AddFavoriteSet and DeleteFavoriteSet test this mask against
// the sender; UpdateFavoriteSet does not, since the histories are rewritten on behalf of other
// senders.
constexpr DWORD kFavoritesHistoryMask = CRKFavoriteSet::eFlagFolderLRU | CRKFavoriteSet::eFlagGroupLRU;
// Categories the history records: data-driven ones (0x20000), or those
// that are neither of the two automatic kinds (0xC000).
constexpr DWORD kFavoritesGroupDataDriven = 0x20000;
constexpr DWORD kFavoritesGroupAutomatic = 0xC000;

// The guard of the members without result: exceptions are logged only.
template <typename Body>
void FavoritesLogged(CTZLLogfile& log, int line, Body body) {
  // The guard's result is dropped here, so callers cannot tell a failed body from a finished one.
  // A body that leaves early with a plain return also counts as success.
  rk::EngineGuard(&log, line, [&]() -> DWORD {
    body();
    return rk::kEngineSuccess;
  });
}

// Serialises the whole set through a memory file for the bdata column. GetFavoriteSet does the
// reverse with Attach and Load, so Store and Load must agree on the format.
VXBlob FavoritesBlob(const CRKFavoriteSet& set) {
  CRKMemFile file(false, kFavoritesFileSize, kFavoritesFileSize);
  set.Store(&file);
  file.Rewind();
  VXBlob blob;
  file.Detach(blob);
  return blob;
}

// Statement results are SQLite codes, while the members return engine codes. Each result passes
// through here before it is compared with kEngineSuccess.
DWORD FavoritesMapped(int code) { return static_cast<DWORD>(CRKSQLite::MapRKERR(code)); }

// The favourite's colours from a category's or folder's colour data.
void FavoritesTakeColors(CRKFavorite& favorite, const CRKEngineColors::SColorData& colors) {
  CRKFavorite::SData& data = favorite.Data();
  data.TextColor = static_cast<DWORD>(colors.textcolor);
  data.BackColor = static_cast<DWORD>(colors.backcolor);
  // The colour values are copied in either case; only these flags tell whether each one is valid.
  // Flags are added and none is cleared, which suits the newly made favourites the callers pass
  // in.
  if (colors.backcolorvalid) data.Flags |= CRKFavorite::eFlagBackColor;
  if (colors.textcolorvalid) data.Flags |= CRKFavorite::eFlagTextColor;
}

// The history without empty favourites and without the one that leads to
// the target (whose GUID text is kept in guid).
std::vector<CRKFavorite> FavoritesWithout(const std::vector<CRKFavorite>& favorites, UINT target, CString& guid) {
  std::vector<CRKFavorite> kept;
  for (const CRKFavorite& favorite : favorites) {
    // A history favourite stands for one target, so only the first id is compared.
    const std::vector<UINT>& ids = favorite.Data().IDs;
    if (ids.empty()) continue;
    if (ids.front() == target) {
      // The caller's text is written only on a match and otherwise stays as it was passed, empty
      // in both callers. Should the target occur more than once, every occurrence is dropped and
      // the last one's GUID remains.
      guid = favorite.Data().ID;
      continue;
    }
    kept.push_back(favorite);
  }
  return kept;
}

// The history already starts with the target.
bool FavoritesHeadedBy(const CRKFavoriteSet& set, UINT target) {
  const std::vector<CRKFavorite>& favorites = set.Favorites();
  // The tests run from left to right: front() may be called only once the list before it is known
  // to have an entry.
  return !favorites.empty() && !favorites.front().Data().IDs.empty() && favorites.front().Data().IDs.front() == target;
}

// The new favourite first, the history cut to its length.
void FavoritesPutFirst(CRKFavoriteSet& set, std::vector<CRKFavorite> kept, CRKFavorite favorite) {
  // With 50 favourites kept, the insertion makes 51 and the resize drops the last, which is the
  // one used longest ago. A shorter history simply grows by one.
  kept.insert(kept.begin(), std::move(favorite));
  if (kept.size() > kFavoritesHistoryLength) kept.resize(kFavoritesHistoryLength);
  set.Favorites() = std::move(kept);
}

}  // namespace

// Writes the row twice in one transaction: the insert yields the id, the update stores the data
// again with that id inside. An early return skips the commit, so a row without its final data is
// not committed here. On success the caller's set carries its new id.
DWORD CRKEngine5::AddFavoriteSet(CRKFavoriteSet* set, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::AddFavoriteSet", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    if (sender != kFavoriteEngineSender && (set->Flags() & kFavoritesHistoryMask)) return rk::kEngineNotFound;
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::AddFavoriteSet(CRKFavoriteSet*, DWORD)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKSQLite::CStatement insert(&m_db);
    DWORD result = FavoritesMapped(insert.Prepare(u"INSERT INTO favorites (name,bdata) VALUES(?1,?2)"));
    if (result != rk::kEngineSuccess) return result;
    const VXBlob first = FavoritesBlob(*set);
    insert.BindString(1, set->Name().GetString());
    insert.BindBlob(2, first);
    result = FavoritesMapped(insert.Execute(false, nullptr, 0));
    if (result != rk::kEngineSuccess) return result;
    // This must be read before another insert on the same connection, which would replace the
    // value.
    set->Oid() = static_cast<UINT>(m_db.GetLastInsertedRowID());
    insert.Finalize();
    // The stored data holds the set's own id, known only now.
    CRKSQLite::CStatement update(&m_db);
    result = FavoritesMapped(update.Prepare(u"UPDATE favorites SET bdata = ?2 WHERE oid = ?1"));
    if (result != rk::kEngineSuccess) return result;
    const VXBlob second = FavoritesBlob(*set);
    update.BindInt(1, set->Oid());
    update.BindBlob(2, second);
    result = FavoritesMapped(update.Execute(false, nullptr, 0));
    if (result != rk::kEngineSuccess) return result;
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    // Raised only after the commit, so the event does not announce a set whose writing failed.
    EQAdd(kEventGroup, kFavoritesEventAdded, set->Oid(), sender, nullptr, nullptr, 0);
    return result;
  });
}

// Replaces the name and data of the row that has the set's id; the set must therefore have been
// loaded or added before. The name is stored in a column of its own as well, and GetFavoriteSet
// takes it from there, so both columns are written together.
DWORD CRKEngine5::UpdateFavoriteSet(const CRKFavoriteSet* set, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::UpdateFavoriteSet", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false,
                                   u"DWORD CRKEngine5::UpdateFavoriteSet(const CRKFavoriteSet*, DWORD)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKSQLite::CStatement update(&m_db);
    DWORD result = FavoritesMapped(update.Prepare(u"UPDATE favorites SET name=?2, bdata = ?3 WHERE oid = ?1"));
    if (result != rk::kEngineSuccess) return result;
    const VXBlob blob = FavoritesBlob(*set);
    update.BindInt(1, set->Oid());
    update.BindString(2, set->Name().GetString());
    update.BindBlob(3, blob);
    result = FavoritesMapped(update.Execute(false, nullptr, 0));
    if (result != rk::kEngineSuccess) return result;
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    EQAdd(kEventGroup, kFavoritesEventUpdated, set->Oid(), sender, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::DeleteFavoriteSet(UINT id, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::DeleteFavoriteSet", __LINE__, RK_SOURCE_FILE);
  // The result is kept rather than returned at once because two of its codes are translated below.
  const DWORD result = rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::DeleteFavoriteSet(UINT, DWORD)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKFavoriteSet set;
    // The set is loaded first because its flags, which decide whether it may be deleted, are
    // inside the blob and out of reach of the DELETE. An unknown id ends here with the code of the
    // failed lookup.
    DWORD code = GetFavoriteSet(id, &set);
    if (code != rk::kEngineSuccess) return code;
    // A history set stays unless the engine itself deletes it.
    if (sender != kFavoriteEngineSender && (set.Flags() & kFavoritesHistoryMask)) return code;
    CRKSQLite::CStatement remove(&m_db);
    code = FavoritesMapped(remove.Prepare(u"DELETE FROM favorites WHERE oid = ?1"));
    if (code != rk::kEngineSuccess) return code;
    remove.BindInt(1, id);
    code = FavoritesMapped(remove.Execute(false, nullptr, 0));
    if (code != rk::kEngineSuccess) return code;
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    EQAdd(kEventGroup, kFavoritesEventDeleted, id, sender, nullptr, nullptr, 0);
    return code;
  });
  // Whatever went wrong on the way, the set is not known as deleted.
  if (result == rk::kEngineUnexpected || result == rk::kEngineMFC) return rk::kEngineNotFound;
  // Other codes pass unchanged, for instance kEngineFailed when the transaction could not begin.
  return result;
}

DWORD CRKEngine5::GetFavoriteSets(std::vector<UINT>& ids) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetFavoriteSets", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // Emptied before anything can fail, so a caller that ignores the result does not go on with
    // ids from an earlier call.
    ids.clear();
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::GetFavoriteSets(std::vector<UINT>&)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    // A read: committed whatever it found, so that a caller's transaction
    // around it is not undone by a table that is not there.
    CRKSQLite::CStatement select(&m_db);
    DWORD result = FavoritesMapped(select.Prepare(u"SELECT oid FROM favorites"));
    if (result == rk::kEngineSuccess) result = FavoritesMapped(select.ExecuteAndFetch(ids, 0, false));
    select.Finalize();
    transaction.Commit();
    return result;
  });
}

DWORD CRKEngine5::GetFavoriteSet(UINT id, CRKFavoriteSet* set) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetFavoriteSet", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // Only the favourites are cleared up front. The set's other fields change only when a row is
    // found, so after a failure they must not be taken for stored values.
    set->Favorites().clear();
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::GetFavoriteSet(UINT, CRKFavoriteSet*)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    // Committed on every way out, as a read (see GetFavoriteSets).
    auto commit = plat::MakeScopeExit([&] { transaction.Commit(); });
    CRKSQLite::CStatement select(&m_db);
    DWORD result = FavoritesMapped(select.Prepare(u"SELECT oid,name,bdata FROM favorites WHERE oid = ?1"));
    if (result != rk::kEngineSuccess) return result;
    select.BindInt(1, id);
    const int step = select.Execute(false, nullptr, 0);
    // 100 is SQLite's code for a row. One step is enough, as oid is unique.
    if (step == 100) {
      VXBlob blob;
      // Result columns count from 0, unlike the bound parameters, which count from 1: 0 is oid, 1
      // is name, 2 is bdata.
      select.GetBlob(2, blob);
      CRKMemFile file(false, kFavoritesFileSize, kFavoritesFileSize);
      file.Attach(blob);
      file.Rewind();
      set->Load(&file);
      // Id and name are assigned after Load so that the row's own values win over whatever the
      // blob brought along.
      set->Oid() = id;
      set->Name() = select.GetString(1);
      result = rk::kEngineSuccess;
    } else {
      // 101 is SQLite's code for a finished statement: no row has this id. Other codes are real
      // errors and are mapped as such.
      result = step == 0 || step == 101 ? rk::kEngineNotFound : FavoritesMapped(step);
    }
    return result;
  });
}

// The id of the history set is remembered in a member, where 0 means not known. In that case the
// validation of all sets looks it up, so this getter can also write: favourites whose targets are
// gone are removed on the way. The validation does not call back into this getter, so there is no
// recursion.
DWORD CRKEngine5::GetFolderLRUFavoriteSet(CRKFavoriteSet* set) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetFolderLRUFavoriteSet", __LINE__, RK_SOURCE_FILE);
  if (!m_folderLRUFavoriteSet) ValidateFavoriteSets(nullptr, 0);
  if (!m_folderLRUFavoriteSet) return rk::kEngineNotFound;
  return GetFavoriteSet(m_folderLRUFavoriteSet, set);
}

// Works like GetFolderLRUFavoriteSet. One validation fills both remembered ids, so whichever
// getter runs first usually spares the other the search.
DWORD CRKEngine5::GetGroupLRUFavoriteSet(CRKFavoriteSet* set) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetGroupLRUFavoriteSet", __LINE__, RK_SOURCE_FILE);
  if (!m_groupLRUFavoriteSet) ValidateFavoriteSets(nullptr, 0);
  if (!m_groupLRUFavoriteSet) return rk::kEngineNotFound;
  return GetFavoriteSet(m_groupLRUFavoriteSet, set);
}

// Moves the folder to the front of the history. With folders 7, 3, 9 stored and 9 used now, 9 is
// taken out, 7 and 3 are kept, and the result is 9, 7, 3. If the folder is already in front,
// nothing is written and no event is raised.
DWORD CRKEngine5::UpdateFavoriteSetFolderLRU(UINT folder, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::UpdateFavoriteSetFolderLRU", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKFavoriteSet set;
    const DWORD loaded = GetFolderLRUFavoriteSet(&set);
    if (loaded != rk::kEngineSuccess) return loaded;
    if (FavoritesHeadedBy(set, folder)) return rk::kEngineSuccess;
    CString guid;
    std::vector<CRKFavorite> kept = FavoritesWithout(set.Favorites(), folder, guid);
    CRKFolder5 record;
    // A folder that cannot be read is not recorded. The stored history stays as it is, because the
    // filtered list exists only in this call.
    if (GetFolder(folder, &record) != rk::kEngineSuccess) return rk::kEngineSuccess;
    CRKFavorite favorite;
    CRKFavorite::SData& data = favorite.Data();
    data.Type = CRKFavorite::eTypeFolder;
    // A folder that was in the history already keeps its favourite's ID when it moves to the
    // front, although the rest of the favourite is built anew from the current record.
    if (!guid.IsEmpty()) data.ID = guid;
    data.Name = CString(record.URI().LastName().c_str());
    data.Description = record.FriendlyNameText().IsEmpty() ? CString(record.URI().WindowsPath().c_str())
                                                           : record.FriendlyNameText();
    data.IDs = {folder};
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    // Colours are optional: when the settings cannot be read or the mode is 0, the favourite goes
    // in without them.
    if (GetFolderColorCodeSettings(folder, mode, colors) == rk::kEngineSuccess && mode != 0)
      FavoritesTakeColors(favorite, colors);
    FavoritesPutFirst(set, std::move(kept), std::move(favorite));
    UpdateFavoriteSet(&set, sender);
    return rk::kEngineSuccess;
  });
}

// Follows the same steps as UpdateFavoriteSetFolderLRU, with a further test that keeps some
// categories out.
DWORD CRKEngine5::UpdateFavoriteSetGroupLRU(UINT category, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::UpdateFavoriteSetGroupLRU", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKFavoriteSet set;
    const DWORD loaded = GetGroupLRUFavoriteSet(&set);
    if (loaded != rk::kEngineSuccess) return loaded;
    if (FavoritesHeadedBy(set, category)) return rk::kEngineSuccess;
    CString guid;
    std::vector<CRKFavorite> kept = FavoritesWithout(set.Favorites(), category, guid);
    CRKGroup5 group;
    if (GetGroup(category, &group) != rk::kEngineSuccess) return rk::kEngineSuccess;
    // The data-driven flag takes precedence: flags 0x24000 are recorded, 0x4000 alone is not, and
    // 0 is recorded.
    if (!(group.Flags() & kFavoritesGroupDataDriven) && (group.Flags() & kFavoritesGroupAutomatic))
      return rk::kEngineSuccess;
    CRKFavorite favorite;
    CRKFavorite::SData& data = favorite.Data();
    data.Type = CRKFavorite::eTypeGroup;
    if (!guid.IsEmpty()) data.ID = guid;
    data.Name = group.Name();
    CString path;
    GetFullGroupName(category, path, nullptr, false);
    // The full path is part of the description either way; a category's own description goes on
    // the line above it.
    data.Description = group.Description().IsEmpty() ? path : group.Description() + CString(u"\r\n") + path;
    data.IDs = {category};
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    if (GetGroupColorCodeSettings(category, mode, colors, false) == rk::kEngineSuccess && mode != 0)
      FavoritesTakeColors(favorite, colors);
    FavoritesPutFirst(set, std::move(kept), std::move(favorite));
    UpdateFavoriteSet(&set, sender);
    return rk::kEngineSuccess;
  });
}

// Finds the two history sets anew and cleans every readable set in one transaction. A null
// callback selects the built-in existence tests of ValidateFavoriteSet.
void CRKEngine5::ValidateFavoriteSets(PFNFAVORITEVALIDATE callback, DWORD_PTR value) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::ValidateFavoriteSets", __LINE__, RK_SOURCE_FILE);
  // Both ids are reset before the search, so a history set that has gone is not remembered. If the
  // transaction cannot begin they stay 0, and both errors below are logged.
  m_folderLRUFavoriteSet = 0;
  m_groupLRUFavoriteSet = 0;
  FavoritesLogged(m_log, __LINE__, [&] {
    CSQLiteTransaction transaction(&m_db, false, u"void CRKEngine5::ValidateFavoriteSets(PFNFAVORITEVALIDATE, DWORD_PTR)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return;
    std::vector<UINT> ids;
    // All ids are collected before the loop, so no SELECT over the table is open while sets are
    // rewritten.
    GetFavoriteSets(ids);
    for (const UINT id : ids) {
      CRKFavoriteSet set;
      if (GetFavoriteSet(id, &set) != rk::kEngineSuccess) continue;
      // A set with both flags counts as the folder history. If several sets carry the same flag,
      // the last one read is remembered.
      if (set.Flags() & CRKFavoriteSet::eFlagFolderLRU)
        m_folderLRUFavoriteSet = id;
      else if (set.Flags() & CRKFavoriteSet::eFlagGroupLRU)
        m_groupLRUFavoriteSet = id;
      ValidateFavoriteSet(&set, callback, value);
    }
    transaction.Commit();
  });
  if (!m_folderLRUFavoriteSet)
    m_log.AddError(u"Folder History favorite set not found. Run diagnosis to fix.", __LINE__, RK_SOURCE_FILE);
  if (!m_groupLRUFavoriteSet)
    m_log.AddError(u"Category History favorite set not found. Run diagnosis to fix.", __LINE__, RK_SOURCE_FILE);
}

// Drops favourites whose targets are gone and writes the set back only if something changed. The
// caller's set is altered too, so it holds the remaining favourites afterwards.
void CRKEngine5::ValidateFavoriteSet(CRKFavoriteSet* set, PFNFAVORITEVALIDATE callback, DWORD_PTR value) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::ValidateFavoriteSet", __LINE__, RK_SOURCE_FILE);
  FavoritesLogged(m_log, __LINE__, [&] {
    CSQLiteTransaction transaction(&m_db, false,
                                   u"void CRKEngine5::ValidateFavoriteSet(CRKFavoriteSet*, PFNFAVORITEVALIDATE, DWORD_PTR)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return;
    // The targets of the favourite that still exist, by the test of its kind.
    const auto reduce = [&](CRKFavorite& favorite, auto exists) {
      // Returns whether the favourite stays and whether it lost targets. Of the ids 4, 8, 9 with 8
      // gone, 4 and 9 remain: it stays, reduced. An id list that was empty from the start is not
      // reduced, but the favourite still goes.
      std::vector<UINT>& ids = favorite.Data().IDs;
      std::vector<UINT> kept;
      for (const UINT id : ids)
        if (exists(id)) kept.push_back(id);
      // The sizes must be compared before the move, which takes the contents of kept.
      const bool reduced = kept.size() != ids.size();
      ids = std::move(kept);
      return std::pair{!ids.empty(), reduced};
    };
    bool changed = false;
    std::vector<CRKFavorite> staying;
    // Each favourite is a copy, so it can be shortened here and then moved to the remaining ones
    // while the set's own list is still being read.
    for (CRKFavorite favorite : set->Favorites()) {
      std::pair<bool, bool> verdict{true, false};
      if (callback) {
        // With a callback its answer alone decides, and the built-in tests are skipped.
        verdict.first = callback(set, &favorite, value);
      } else {
        switch (favorite.Data().Type) {
          case CRKFavorite::eTypeGroup:
            verdict = reduce(favorite, [&](UINT id) {
              CRKGroup5 group;
              return GetGroup(id, &group) == rk::kEngineSuccess;
            });
            break;
          case CRKFavorite::eTypeFolder:
            verdict = reduce(favorite, [&](UINT id) {
              CRKFolder5 folder;
              return GetFolder(id, &folder) == rk::kEngineSuccess;
            });
            break;
          case CRKFavorite::eTypeCollection:
            verdict = reduce(favorite, [&](UINT id) {
              return m_collectionManager->GetCollection(static_cast<int>(id), false) != nullptr;
            });
            break;
          case CRKFavorite::eTypeMDTemplate:
            // Templates are known by name, not by id: the first name decides. Without a name or a
            // template manager the favourite counts as gone.
            verdict.first = !favorite.Data().Names.empty() && m_mdTemplateManager &&
                            m_mdTemplateManager->HasTemplate(favorite.Data().Names.front());
            break;
          default:
            // Favourites of other types have no test here and stay.
            break;
        }
      }
      if (verdict.second) changed = true;
      if (!verdict.first) {
        changed = true;
        continue;
      }
      staying.push_back(std::move(favorite));
    }
    set->Favorites() = std::move(staying);
    // The write joins the validation's transaction. Sender 0 is not the engine's own, yet history
    // sets are written as well, because updates are not restricted by sender.
    if (changed) UpdateFavoriteSet(set, 0);
    transaction.Commit();
  });
}

// Takes one element out of every set that refers to it, in a single transaction. Only sets in
// which RemoveReferences reports a change are written and announced; a set that cannot be read is
// skipped and does not stop the others.
void CRKEngine5::FavoriteRemoveElement(int type, UINT id, const std::vector<CString>* names) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::FavoriteRemoveElement", __LINE__, RK_SOURCE_FILE);
  FavoritesLogged(m_log, __LINE__, [&] {
    CSQLiteTransaction transaction(&m_db, false,
                                   u"void CRKEngine5::FavoriteRemoveElement(int, UINT, const std::vector<CString>*)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return;
    std::vector<UINT> ids;
    GetFavoriteSets(ids);
    for (const UINT setId : ids) {
      CRKFavoriteSet set;
      if (GetFavoriteSet(setId, &set) != rk::kEngineSuccess) continue;
      if (set.RemoveReferences(static_cast<CRKFavorite::EType>(type), id, names)) UpdateFavoriteSet(&set, 0);
    }
    transaction.Commit();
  });
}
