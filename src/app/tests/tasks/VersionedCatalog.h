#pragma once
// What the rating, label and collection task tests share: a catalogue of
// seven files whose version chains the test writes (1 -> 2 -> 3 and
// 4 -> 5 through one enabled definition whose attributes every family
// follows; 6 and 7 without versions), option 71 switched, and the
// collection manager's members read back.
#include <utility>
#include <vector>

#include "TasksTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"

namespace versionedtest {

inline constexpr UINT kFiles = 7;
inline const std::vector<UINT> kAll = {1, 2, 3, 4, 5, 6, 7};

// Every family's bit: ratings, labels, bookmarks, flags, dots, pins, protection.
inline constexpr UINT kEveryFamily = 0x4000 | 0x8000 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x40000;

// The version links master -> version through one enabled definition whose
// attributes are `attributes` (every family unless told), in place of any
// there were.
inline bool LinkVersionPairs(CRKEngine5& engine, const std::vector<std::pair<UINT, UINT>>& pairs,
                             UINT attributes = kEveryFamily) {
  if (engine.DB().Execute(u"DELETE FROM rel_rel") != 0 || engine.DB().Execute(u"DELETE FROM rel_def") != 0)
    return false;
  SRelationDef def;
  def.Name = u"Versions";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  def.Seq = 1;
  def.Attributes = attributes;
  def.Verbs = eVerbThumbnail;
  if (!engine.RelationManager().AddDef(def)) return false;
  for (const auto& [master, version] : pairs) {
    CRKSQLite::CStatement statement(&engine.DB());
    if (statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,?4,0)") != 0) return false;
    statement.BindInt(1, master);
    statement.BindInt(2, version);
    statement.BindInt(3, def.Oid);
    statement.BindInt(4, eRelationVersion);
    if (statement.Execute() != 0) return false;
  }
  engine.RelationManager().Open();
  return true;
}

// A further enabled version definition of the name; its id, 0 when it could not be added.
inline UINT AddVersionDefinition(CRKEngine5& engine, const char16_t* name, int seq) {
  SRelationDef def;
  def.Name = name;
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  def.Seq = seq;
  return engine.RelationManager().AddDef(def) ? def.Oid : 0;
}

inline bool LinkVersions(CRKEngine5& engine) { return LinkVersionPairs(engine, {{1, 2}, {2, 3}, {4, 5}}); }

inline void SetPropagate(CRKEngine5& engine, bool on) { engine.VXPGetProperty(71)->SetInt(on ? 1 : 0); }

// The catalogue of the seven files with their version chains, and the
// store's rating and label tags.
struct Versioned {
  Versioned() : program(kFiles) {
    ready = program.ready && LinkVersions(*program.engine);
    if (!ready) return;
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(*program.engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    ready = !::testing::Test::HasFatalFailure();
  }
  CRKEngine5& Engine() { return *program.engine; }
  taskstest::Catalogued program;
  bool ready = false;
};

inline std::vector<UINT> Members(CRKEngine5& engine, int collection) {
  std::vector<UINT> ids;
  engine.CollectionManager().GetCollectionOids(collection, ids, false);
  return ids;
}

inline void SetMembers(CRKEngine5& engine, int collection, const std::vector<UINT>& ids) {
  engine.CollectionManager().SetCollectionOids(collection, ids, true);
}

// The files among the seven waiting for a metadata write-back.
inline std::vector<UINT> WriteBackPending(CRKEngine5& engine) {
  std::vector<UINT> ids;
  for (UINT id : kAll)
    if (taskstest::PendingBits(engine, id) & 2048u) ids.push_back(id);
  return ids;
}

}  // namespace versionedtest
