// The collections computed from metadata and relations: by rating, by
// colour label, by version relation and by annotation. The roots rebuild
// their children; the leaves compute their sets, the rating and label
// leaves in bulk by one query when several of them are stale. Every
// calculator runs inside InnerCalculate, its transaction begun and the
// manager's lock held.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "annotations/VXAnnoRessourceManager.h"
#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

constexpr int kCollectionCalcRatingTagSlot = 44;
constexpr int kCollectionCalcLabelTagSlot = 48;
constexpr int kCollectionCalcLabelLast = 19998;
constexpr int kCollectionCalcRelationFirst = 100010;
constexpr int kCollectionCalcRelationLast = 104999;
// Added to an annotation class this gives the id of the class node: 200000 + 20000 = 220000. The
// nodes below the class take the ids after it.
constexpr int kCollectionCalcAnnoBase = 200000;

// The annotation classes under the root: class, name option, and the last
// id their nodes may take (the next class's range begins after it).
struct SCollectionCalcAnnoClass {
  // Both the key under which CalcAnno finds the class and the offset of its node id, so changing
  // it moves the whole id range.
  int annoClass;
  int nameOption;
  int lastId;
};
// Each range ends before the next class node: class 40000 starts at 240000 and ends at 259999, and
// class 60000 starts at 260000. A new class must fit into a gap between these ranges.
const SCollectionCalcAnnoClass kCollectionCalcAnnoClasses[] = {
    {1000000, 6780, 5199999}, {20000, 6760, 229999}, {30000, 6765, 239999},
    {40000, 6770, 259999},    {60000, 6775, 269999},
};

CRKCollection* CollectionCalcAddChild(CRKCollection* parent, CRKCollectionManager* manager, int id,
                                      const CString& name) {
  auto* child = new CRKCollection(manager, id, CRKCollection::eFlagNeedsRecalc);
  child->SetName(name);
  // Assigned, not or-ed, so that the stale mark is the only flag left whatever the constructor
  // made of its argument. The set is computed when the node is first read.
  child->Data().Flags = CRKCollection::eFlagNeedsRecalc;
  parent->AddChild(child, true);
  return child;
}

// The ids of the first column of every row; the set holds exactly these.
template <typename Bind>
void CollectionCalcFetch(CRKSQLite& db, LPCWSTR sql, Bind bind, CBitVector& oids) {
  // Emptied before the query is prepared, so a statement that cannot be prepared leaves an empty
  // set and not the previous members.
  oids.Reset();
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return;
  bind(statement);
  statement.ExecuteAndFetch(oids);
}

// Every file of the catalogue but those the query of the tag finds.
void CollectionCalcFilesWithout(CRKEngine5& engine, LPCWSTR sql, UINT tag, CBitVector& oids) {
  // Working from the complement also catches files that have no row for the tag at all. With files
  // 1 to 5 and rows found for 2 and 4, the result is 1, 3 and 5.
  CBitVector found;
  CollectionCalcFetch(engine.DB(), sql, [&](CRKSQLite::CStatement& s) { s.BindInt(1, tag); }, found);
  engine.GetFiles(oids);
  rk::SubtractFiles(oids, found);
}

// A sibling's set from a bulk calculation: fresh, and stored where the
// database can be written.
void CollectionCalcReplace(CRKCollectionManager* manager, int id, const CBitVector& oids, bool writable) {
  // Looked up as it stands, without recalculation: the siblings are usually stale here, and a
  // recalculating lookup would start their calculators from within this one.
  CRKCollection* collection = manager->GetCollection(id, true);
  if (!collection) return;
  // Set and mark are brought up to date before Store, so that the row is written from the finished
  // state. In a read-only catalogue the result lives in memory only.
  collection->Data().Oids = oids;
  collection->Data().Flags &= ~CRKCollection::eFlagNeedsRecalc;
  if (writable) collection->Store();
}

// A collection that does not exist counts as not stale, so gaps in an id range do not push the
// count towards the bulk query.
bool CollectionCalcStale(CRKCollectionManager* manager, int id) {
  const CRKCollection* collection = manager->GetCollection(id, true);
  return collection && (collection->Data().Flags & CRKCollection::eFlagNeedsRecalc);
}

}  // namespace

// ---- ratings

void CRKCollection::CalcRating() {
  CRKEngine5* engine = m_manager->Engine();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  if (m_nID == CRKCollectionManager::eTypeRatingRoot) {
    if (!m_Children.empty()) {
      // Existing nodes are kept and only marked stale, so their ids and pointers stay valid. Only
      // a root without children builds them.
      for (VXGroupBase* child : m_Children) static_cast<CRKCollection*>(child)->Invalidate(false, false);
      return;
    }
    for (int stars = 1; stars <= 5; ++stars) {
      CString name;
      name.Format(u"%d", stars);
      CollectionCalcAddChild(this, m_manager, CRKCollectionManager::eTypeRatingRoot + stars, name);
    }
    CollectionCalcAddChild(this, m_manager, CRKCollectionManager::eTypeRatingReject, engine->GetTextOption(6470));
    CollectionCalcAddChild(this, m_manager, CRKCollectionManager::eTypeRatingNone, engine->GetTextOption(6460));
    return;
  }
  // The single queries below fill this set directly. The bulk branch fills it through
  // CollectionCalcReplace under this collection's own id, in the same way as the siblings' sets.
  m_data.Oids.Reset();
  int stale = 0;
  // Covers the five star collections, the rejected and the unrated one. Two or more stale sets
  // make one pass over all rating rows worthwhile; below that, a query for this collection alone
  // is enough.
  for (int id = 10001; id <= 10007; ++id)
    if (CollectionCalcStale(m_manager, id)) ++stale;
  const UINT tag = engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(kCollectionCalcRatingTagSlot));
  CRKSQLite& db = engine->DB();
  if (stale < 2) {
    if (m_nID == CRKCollectionManager::eTypeRatingNone) {
      // Finds the files with a rating other than zero and takes them from the catalogue. SQLite
      // casts text that does not start with a number to 0.0, so such a file counts as unrated, as
      // does one without a row.
      CollectionCalcFilesWithout(
          *engine, u"SELECT oid FROM md_tag_data WHERE tag_oid = ?1 AND CAST(tdata AS REAL) <> 0.0", tag, m_data.Oids);
      return;
    }
    // The star value is read off the id: 10003 looks for 3.0. The star ids must therefore stay
    // 10000 plus the number of stars.
    const double rating =
        m_nID == CRKCollectionManager::eTypeRatingReject ? -1.0 : static_cast<double>(m_nID - 10000);
    CollectionCalcFetch(
        db, u"SELECT oid FROM md_tag_data WHERE tag_oid = ?1 AND CAST(tdata AS REAL) = ?2",
        [&](CRKSQLite::CStatement& s) {
          s.BindInt(1, tag);
          s.BindDouble(2, rating);
        },
        m_data.Oids);
    return;
  }
  // One query for all: each row by its value cut to a whole number.
  std::vector<UINT> byStars[6];
  std::vector<UINT> rejected;
  // Run at each lookup while the sets are stale: prepared once.
  const CRKSQLite::CPreparedStatementHolder reused(rkrelation::RelationQueriesNamed(
      db, u"col_ratings", u"SELECT CAST(tdata AS REAL),oid FROM md_tag_data WHERE tag_oid = ?1 ORDER BY 1"));
  if (CRKSQLite::CStatement* statement = reused.Get()) {
    statement->BindInt(1, tag);
    for (int step = statement->Step(); step == 100; step = statement->Step()) {
      const double value = statement->GetDouble(0);
      const UINT oid = static_cast<UINT>(statement->GetInt(1));
      // The bounds are tested before the cast because the result is an array index. Values above
      // -1.0 and below 6.0 are cut towards zero to 0 to 5, so 4.5 goes to slot 4 and -0.5 to slot
      // 0. A value of -1.5 counts as rejected.
      if (value <= -1.0 && value > -2.0)
        rejected.push_back(oid);
      else if (value > -1.0 && value < 6.0)
        byStars[static_cast<int>(value)].push_back(oid);
    }
  }
  const bool writable = !engine->IsReadOnly();
  CBitVector counted;
  // Starts at 1: the files in slot 0 are deliberately left out of the counted set, so they end up
  // among the unrated ones.
  for (int stars = 1; stars <= 5; ++stars) {
    const CBitVector set(byStars[stars]);
    counted |= set;
    CollectionCalcReplace(m_manager, CRKCollectionManager::eTypeRatingRoot + stars, set, writable);
  }
  const CBitVector reject(rejected);
  counted |= reject;
  CollectionCalcReplace(m_manager, CRKCollectionManager::eTypeRatingReject, reject, writable);
  CBitVector none;
  // Must come after all star sets and the rejected set have been added to the counted files. With
  // files 1 to 6, stars on 2 and 5 and a rejected 3, the unrated set is 1, 4 and 6.
  engine->GetFiles(none);
  rk::SubtractFiles(none, counted);
  CollectionCalcReplace(m_manager, CRKCollectionManager::eTypeRatingNone, none, writable);
  // Were the root left stale, its next calculation would go through the branch for existing
  // children and mark all the sets just computed stale again.
  if (CRKCollection* root = m_manager->GetCollection(CRKCollectionManager::eTypeRatingRoot, true))
    root->Data().Flags &= ~eFlagNeedsRecalc;
}

// ---- colour labels

void CRKCollection::CalcLabel() {
  CRKEngine5* engine = m_manager->Engine();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  const UINT tag = engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(kCollectionCalcLabelTagSlot));
  if (m_nID == CRKCollectionManager::eTypeLabelRoot) {
    // The labels that have a collection now, by exact text. Compared as a set with the labels
    // wanted, so a mere change in the order of the definitions does not cause a rebuild.
    std::set<std::u16string> present;
    bool hasNone = false;
    for (const VXGroupBase* child : m_Children) {
      if (child->ID() == CRKCollectionManager::eTypeLabelNone)
        hasNone = true;
      else
        present.insert(child->Name().GetString());
    }
    // The definitions first, in their order; then the values no definition names.
    std::vector<CString> names;
    std::set<std::u16string> listed;
    auto list = [&](const CString& name) {
      // Empty names are dropped and the first occurrence of a name decides its place. Definitions
      // Red, Blue and stored values Blue, Green give Red, Blue, Green.
      if (!name.IsEmpty() && listed.insert(name.GetString()).second) names.push_back(name);
    };
    for (const CRKEngine5::SLabelDef& label : engine->XMPGetLabelDefs()) list(label.Name);
    std::vector<VXMetabase::SGroupResultItem> values;
    engine->Metabase().GroupBy(tag, values, 1, nullptr, nullptr);
    for (const VXMetabase::SGroupResultItem& value : values) list(value.Value);
    // Labels beyond the id range get no collection; they do not count as changes either.
    const size_t room = static_cast<size_t>(kCollectionCalcLabelLast - CRKCollectionManager::eTypeLabelNone);
    if (names.size() > room) {
      engine->Log()->AddFormat(u"CRKCollection::CalcLabel: no collection for %lu labels from '%s' on", 1, __LINE__,
                               RK_SOURCE_FILE, static_cast<ULONG>(names.size() - room), names[room]);
      // Without this the wanted set would stay larger than the set of children, and every
      // calculation of the root would rebuild them. It has to run before the resize, which drops
      // the names it reads.
      for (size_t k = room; k < names.size(); ++k) listed.erase(names[k].GetString());
      names.resize(room);
    }
    // A root without the no-label collection is rebuilt even when there are
    // no labels: the files without one have their collection all the same.
    if (listed == present && hasNone) {
      // Unchanged labels keep their collections and ids.
      for (VXGroupBase* child : m_Children) static_cast<CRKCollection*>(child)->Invalidate(false, true);
      return;
    }
    // From here on pointers to the former label collections are no longer valid. Ids are handed
    // out anew in list order, so an id may stand for a different label than before.
    ClearChildren();
    int id = CRKCollectionManager::eTypeLabelNone + 1;
    for (const CString& name : names) CollectionCalcAddChild(this, m_manager, id++, name);
    CollectionCalcAddChild(this, m_manager, CRKCollectionManager::eTypeLabelNone, engine->GetTextOption(6610));
    engine->EQAdd(eEventGroupEngine, eEventLabelsRebuilt, 0, 0, nullptr, nullptr, 0);
    return;
  }
  m_data.Oids.Reset();
  // The root as it stands: rebuilding it here would destroy this collection.
  CRKCollection* root = m_manager->GetCollection(CRKCollectionManager::eTypeLabelRoot, true);
  // Without a root there are no siblings to count, and the set stays empty.
  if (!root) return;
  int stale = 0;
  for (const VXGroupBase* child : root->Children())
    if (static_cast<const CRKCollection*>(child)->Data().Flags & eFlagNeedsRecalc) ++stale;
  CRKSQLite& db = engine->DB();
  if (stale < 2) {
    if (m_nID == CRKCollectionManager::eTypeLabelNone) {
      // A null value and an empty text both count as having no label, and so does a missing row.
      CollectionCalcFilesWithout(
          *engine, u"SELECT oid FROM md_tag_data WHERE tag_oid = ?1 AND IFNULL(tdata,'') <> ''", tag, m_data.Oids);
      return;
    }
    CollectionCalcFetch(
        db, u"SELECT oid FROM md_tag_data WHERE tag_oid = ?1 AND tdata = ?2",
        [&](CRKSQLite::CStatement& s) {
          s.BindInt(1, tag);
          // The name doubles as the search value, so a label collection must be named exactly as
          // the label is stored in the tag.
          s.BindString(2, m_strName);
        },
        m_data.Oids);
    return;
  }
  // One query for all; the rows of one value come together (case counts).
  std::map<std::u16string, int> ids;
  // The no-label collection is left out because its name is a display text, which could equal a
  // real label and then receive that label's files.
  for (const VXGroupBase* child : root->Children())
    if (child->ID() != CRKCollectionManager::eTypeLabelNone) ids.emplace(child->Name().GetString(), child->ID());
  const bool writable = !engine->IsReadOnly();
  CBitVector labelled;
  std::u16string current;
  std::vector<UINT> members;
  // Ends a run of rows with equal value. Its files count as labelled even when no collection has
  // that name, which keeps them out of the no-label set. The call before the first row finds no
  // members and does nothing.
  auto close = [&]() {
    if (members.empty()) return;
    const CBitVector set(members);
    labelled |= set;
    const auto found = ids.find(current);
    if (found != ids.end()) CollectionCalcReplace(m_manager, found->second, set, writable);
    members.clear();
  };
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(u"SELECT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 AND IFNULL(tdata,'') <> '' ORDER BY 1") ==
      0) {
    statement.BindInt(1, tag);
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      std::u16string value = statement.GetString(0).GetString();
      // Relies on the sorted rows: a value that came up in two separate runs would have its first
      // set replaced by the second. For rows Blue 4, Blue 9, Red 2 the set {4, 9} is stored when
      // Red is reached.
      if (value != current) {
        close();
        current = std::move(value);
      }
      members.push_back(static_cast<UINT>(statement.GetInt(1)));
    }
    // No further row follows to end the last run, so it is closed here.
    close();
  }
  // Labels without a row have no files.
  for (const auto& [name, id] : ids)
    if (CollectionCalcStale(m_manager, id)) CollectionCalcReplace(m_manager, id, CBitVector(), writable);
  CBitVector none;
  engine->GetFiles(none);
  rk::SubtractFiles(none, labelled);
  CollectionCalcReplace(m_manager, CRKCollectionManager::eTypeLabelNone, none, writable);
  // The root is cleared along with its children; if it stayed stale, its next calculation would
  // invalidate them all again.
  root->Data().Flags &= ~eFlagNeedsRecalc;
  for (VXGroupBase* child : root->Children()) static_cast<CRKCollection*>(child)->Data().Flags &= ~eFlagNeedsRecalc;
}

// ---- version relations

void CRKCollection::CalcRelations() {
  CRKEngine5* engine = m_manager->Engine();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  if (m_nID == CRKCollectionManager::eTypeRelationRoot) {
    ClearChildren();
    // If any child outlasts the clearing, nothing is added, since new nodes would repeat its ids.
    if (!m_Children.empty()) return;
    auto* masters = new CRKCollection(m_manager, CRKCollectionManager::eTypeRelationMaster, 0);
    masters->SetName(engine->GetTextOption(6670));
    AddChild(masters, true);
    auto* versions = new CRKCollection(m_manager, CRKCollectionManager::eTypeRelationVersion, 0);
    versions->SetName(engine->GetTextOption(6680));
    AddChild(versions, true);
    int id = kCollectionCalcRelationFirst;
    // The shared pointer is held for the whole loop, so the list cannot go away while it is read.
    // A null pointer is treated as an empty list.
    const std::shared_ptr<const SRelationDefList> defs = engine->RelationManager().Defs();
    for (const SRelationDef& def : defs ? *defs : SRelationDefList()) {
      if (def.Type != eRelationVersion) continue;
      // Each definition takes two ids, an even one under the masters and the following odd one
      // under the versions: 100010 and 100011, then 100012 and 100013. Testing id + 1 keeps a pair
      // from being split; the range holds 2495 pairs.
      if (id + 1 > kCollectionCalcRelationLast) {
        engine->Log()->AddFormat(u"CRKCollection::CalcRelations: no collections for definition '%s' and later ones",
                                 1, __LINE__, RK_SOURCE_FILE, def.Name);
        break;
      }
      CollectionCalcAddChild(masters, m_manager, id++, def.Name)->Data().RelationDefOid = static_cast<int>(def.Oid);
      CollectionCalcAddChild(versions, m_manager, id++, def.Name)->Data().RelationDefOid = static_cast<int>(def.Oid);
    }
    return;
  }
  m_data.Oids.Reset();
  // Master and version leaves alternate in one id range, so a leaf's own id does not tell its
  // side. The parent decides which column is read.
  const int parent = m_pParent ? m_pParent->ID() : 0;
  LPCWSTR sql = nullptr;
  if (m_nID == CRKCollectionManager::eTypeRelationMaster)
    sql = u"SELECT DISTINCT moid FROM rel_rel WHERE rtype = ?1 ORDER BY moid";
  else if (m_nID == CRKCollectionManager::eTypeRelationVersion)
    sql = u"SELECT DISTINCT loid FROM rel_rel WHERE rtype = ?1 ORDER BY loid";
  else if (parent == CRKCollectionManager::eTypeRelationMaster)
    sql = u"SELECT DISTINCT moid FROM rel_rel WHERE rtype = ?1 AND def = ?2 ORDER BY loid";
  else if (parent == CRKCollectionManager::eTypeRelationVersion)
    sql = u"SELECT DISTINCT loid FROM rel_rel WHERE rtype = ?1 AND def = ?2 ORDER BY loid";
  // A node that is neither of the two parents nor a direct child of one keeps the empty set.
  if (!sql) return;
  CollectionCalcFetch(
      engine->DB(), sql,
      [&](CRKSQLite::CStatement& s) {
        s.BindInt(1, eRelationVersion);
        // Only the leaf queries have this second parameter. The two parents take in the version
        // relations of all definitions.
        s.BindInt(2, m_data.RelationDefOid);
      },
      m_data.Oids);
}

// ---- annotations

void CRKCollection::CalcAnno() {
  CRKEngine5* engine = m_manager->Engine();
  engine->EQAdd(eEventGroupActivity, 0, 0, 0, nullptr, nullptr, 0);
  if (m_nID == CRKCollectionManager::eTypeAnnoRoot) {
    ClearChildren();
    if (!m_Children.empty()) return;
    struct SClassState {
      CRKCollection* node;
      // Offset of the next free id from the class node, starting at 1 because offset 0 is the
      // class node itself.
      int next;
      int lastId;
      bool logged;
    };
    std::map<int, SClassState> classes;
    for (const SCollectionCalcAnnoClass& entry : kCollectionCalcAnnoClasses) {
      CRKCollection* node = CollectionCalcAddChild(this, m_manager, kCollectionCalcAnnoBase + entry.annoClass,
                                                   engine->GetTextOption(entry.nameOption));
      node->Data().AnnoLevel = 2;
      node->Data().AnnoClass = entry.annoClass;
      classes[entry.annoClass] = {node, 1, entry.lastId, false};
    }
    CString noTag = engine->GetTextOption(6755);
    if (noTag.IsEmpty()) noTag = u"No Tag";
    // The next id of the class, or 0 once its range is used up (logged once).
    auto nextId = [&](SClassState& state) {
      // Data nodes and tag nodes of a class draw from the same counter. Class 20000 begins at
      // 220001 and ends at 229999, so it has room for 9999 nodes on both levels together.
      const int id = kCollectionCalcAnnoBase + state.node->Data().AnnoClass + state.next;
      if (id > state.lastId) {
        if (!state.logged)
          engine->Log()->AddFormat(u"CRKCollection::CalcAnno: no more collections for annotation class %ld", 1,
                                   __LINE__, RK_SOURCE_FILE, static_cast<LONG>(state.node->Data().AnnoClass));
        state.logged = true;
        return 0;
      }
      ++state.next;
      return id;
    };
    const VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
    CRKSQLite::CStatement statement(&engine->DB());
    // A null tag and an empty one become the same row, so each combination of class, class data
    // and tag comes once and gives at most one tag node.
    if (statement.Prepare(u"SELECT DISTINCT class,classdata,IFNULL(tag,'') FROM annoo ORDER BY class,classdata,tag") != 0)
      return;
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      const int annoClass = static_cast<int>(statement.GetInt(0));
      const CString classData = statement.GetString(1);
      const CString tagText = statement.GetString(2);
      const auto found = classes.find(annoClass);
      // Annotations of a class missing from the table get no node.
      if (found == classes.end()) continue;
      SClassState& state = found->second;
      CRKCollection* dataNode = nullptr;
      for (VXGroupBase* child : state.node->Children()) {
        auto* candidate = static_cast<CRKCollection*>(child);
        // Compared by class data and not by the displayed name, as the class data is what the leaf
        // queries search for.
        if (candidate->Data().ClassData.Compare(classData) == 0) {
          dataNode = candidate;
          break;
        }
      }
      if (!dataNode) {
        CString name, desc;
        if (annoClass == 20000) {
          VXAnnoRessourceManager::SSticker sticker;
          // An entry the catalogue does not know is skipped before an id is drawn, so it uses up
          // nothing of the class's range.
          if (!catalogue.GetSticker(classData, sticker)) continue;
          name = sticker.Name;
          desc = sticker.Desc;
        } else {
          VXAnnoRessourceManager::SShape shape;
          if (!catalogue.GetShape(classData, shape)) continue;
          name = shape.Name;
          desc = shape.Desc;
        }
        const int id = nextId(state);
        if (id == 0) continue;
        dataNode = CollectionCalcAddChild(state.node, m_manager, id, name);
        dataNode->SetDesc(desc);
        dataNode->Data().AnnoLevel = 3;
        dataNode->Data().AnnoClass = annoClass;
        dataNode->Data().ClassData = classData;
      }
      // Drawn after the data node's id: a first sticker with two tags takes 220001 for itself and
      // 220002 and 220003 for the tags, and the next sticker starts at 220004.
      const int id = nextId(state);
      if (id == 0) continue;
      CRKCollection* tagNode = CollectionCalcAddChild(dataNode, m_manager, id, tagText.IsEmpty() ? noTag : tagText);
      tagNode->Data().AnnoLevel = 4;
      tagNode->Data().AnnoClass = annoClass;
      tagNode->Data().ClassData = classData;
      // Keeps the stored text, empty where the node shows the substitute name. The level 4 query
      // compares with this, so putting the display name here would find no files.
      tagNode->Data().Tag = tagText;
    }
    return;
  }
  m_data.Oids.Reset();
  LPCWSTR sql = nullptr;
  // Each level narrows the one above it: class, then class data, then tag. A node whose level was
  // not set has level 0 and stays empty.
  switch (m_data.AnnoLevel) {
    case 2:
      sql = u"SELECT DISTINCT coid FROM annoo WHERE class = ?1";
      break;
    case 3:
      sql = u"SELECT DISTINCT coid FROM annoo WHERE class = ?1 AND classdata = ?2";
      break;
    case 4:
      sql = u"SELECT DISTINCT coid FROM annoo WHERE class = ?1 AND classdata = ?2 AND IFNULL(tag,'') = ?3";
      break;
    default:
      return;
  }
  CollectionCalcFetch(
      engine->DB(), sql,
      [&](CRKSQLite::CStatement& s) {
        // One binding serves all three queries; levels 2 and 3 simply have fewer parameters than
        // are offered here.
        s.BindInt(1, m_data.AnnoClass);
        s.BindString(2, m_data.ClassData);
        s.BindString(3, m_data.Tag);
      },
      m_data.Oids);
}
