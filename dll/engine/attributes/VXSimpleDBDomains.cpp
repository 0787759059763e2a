// Creating, changing and deleting attribute sets and their attributes. Each
// change runs in a transaction of its own, raises its event once committed
// and reloads the sets (flags and descriptions change in memory instead).
#include <algorithm>
#include <memory>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

namespace {

// Binds a text, or NULL for an empty or missing one.
void SimpleDBDomainsBindText(CRKSQLite::CStatement& statement, int index, LPCWSTR text) {
  // An empty text and a missing one both end as NULL in the table, so a reader of the column
  // cannot tell them apart.
  if (text && *text)
    statement.BindString(index, text);
  else
    statement.BindNull(index);
}

// One statement in a transaction of its own: false when the begin, the
// statement or the commit fails. after runs between the statement and the
// commit (the new row's id is read there).
template <typename Bind, typename After>
bool SimpleDBDomainsRun(CRKSQLite& db, LPCWSTR label, LPCWSTR sql, Bind bind, After after) {
  // Each failure below returns before Commit is reached. The statement is declared after the
  // transaction, so it is destroyed first on every way out.
  CSQLiteTransaction transaction(&db, false, label, __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  CRKSQLite::CStatement statement(&db);
  // Prepare and Execute report success as 0. Execute gives 0 here because these statements return
  // no rows; a query that yields a row gives 100 instead.
  if (statement.Prepare(sql) != 0) return false;
  bind(statement);
  if (statement.Execute() != 0) return false;
  // This has to follow Execute, since the row does not exist before it. What after stores stays
  // stored even when Commit then fails, so a caller must go by the returned value and not by what
  // was filled in.
  after();
  return transaction.Commit();
}

// For statements with nothing to read back before the commit: the empty lambda takes the place of
// after.
template <typename Bind>
bool SimpleDBDomainsRun(CRKSQLite& db, LPCWSTR label, LPCWSTR sql, Bind bind) {
  return SimpleDBDomainsRun(db, label, sql, bind, [] {});
}

}  // namespace

// The name is checked for form and then for a duplicate before anything is written, and m_error
// tells the two refusals apart. Both refusals return without Touch; the paths past them call it,
// whether the insert worked or not.
bool VXSimpleDB::DomainCreate(const CString& name, int Class, LPCWSTR desc, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainCreate", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    if (!IsValidName(name)) {
      m_error = ErrorInvalid;
      return false;
    }
    // This looks in the loaded sets, not in the table, so a duplicate is refused without opening a
    // transaction.
    if (Domains().count(name) != 0) {
      m_error = ErrorDuplicate;
      return false;
    }
    bool done = SimpleDBDomainsRun(
        m_engine->DB(), u"VXSimpleDB::DomainCreate",
        u"INSERT INTO vxsdb_domain (class,name,desc,flags) VALUES (?1,?2,?3,?4)", [&](CRKSQLite::CStatement& s) {
          s.BindInt(1, Class);
          s.BindString(2, name);
          SimpleDBDomainsBindText(s, 3, desc);
          s.BindInt(4, flags);
        });
    // A failed insert passes straight through as false, and a failed reload also gives false.
    // ErrorDatabase therefore covers both cases, and after a failed reload the new row is already
    // committed.
    done = AnnounceAndReload(done, eEventDomainCreated);
    if (!done) m_error = ErrorDatabase;
    Touch();
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Touch();
    return false;
  }
}

// An unknown name runs no statement, leaves done false and is reported as ErrorDatabase, the same
// as a failed delete.
bool VXSimpleDB::DomainDelete(const CString& name) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainDelete", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  bool done = false;
  try {
    // The set's attributes and their values go with it by the tables' cascades.
    if (Domains().count(name) != 0) {
      // The check above is what makes an unknown name fail: a DELETE that matches no row counts as
      // a success in SQLite.
      done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::DomainDelete",
                                u"DELETE FROM vxsdb_domain WHERE name = ?1",
                                [&](CRKSQLite::CStatement& s) { s.BindString(1, name); });
      done = AnnounceAndReload(done, eEventDomainDeleted);
    }
    if (!done) m_error = ErrorDatabase;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    done = false;
  }
  Touch();
  return done;
}

// Removes the values of all files for one set but keeps the set and its attributes. The loaded
// sets thus stay correct, which is why the event is raised directly here and no reload follows.
bool VXSimpleDB::DomainTruncate(const CString& name) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainTruncate", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  bool done = false;
  try {
    DomainIterator domain;
    if (GetDomain(name, domain)) {
      const UINT domainOid = domain->second.oid;
      done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::DomainTruncate",
                                u"DELETE FROM vxsdb_data WHERE attribute_oid IN (SELECT oid FROM vxsdb_attribute "
                                u"WHERE domain_oid = ?1)",
                                [&](CRKSQLite::CStatement& s) { s.BindInt(1, domainOid); });
      // The object id is 0 because the values of many files may be gone; deleting the values of
      // one file passes that file's id instead.
      if (done) m_engine->EQAdd(kEventGroup, eEventDataDeleted, 0, 0, nullptr, nullptr, 0);
    }
    if (!done) m_error = ErrorDatabase;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    done = false;
  }
  Touch();
  return done;
}

// Puts an already committed change into the loaded sets without reading the tables again. It
// returns false and changes nothing when the set is not loaded, and the callers then fall back to
// LoadDomains.
bool VXSimpleDB::ChangeDomainInMemory(const CString& name, const std::function<void(SDomain&)>& change) {
  // Held over the whole read, copy and replace. Otherwise two changes at once could both copy the
  // same map, and the one stored last would drop the other's change.
  CSingleLock loading(&m_loadLock, TRUE);
  const DomainSnapshot current = Domains();
  if (current.find(name) == current.end()) return false;
  // The map in use is never changed: a changed copy takes its place.
  auto changed = std::make_shared<DomainMap>(*current);
  // The name was just found in the map this one was copied from, so at() finds it too. The copied
  // set still shares its attribute objects with the old map, because only the pointers to them are
  // copied: change may replace fields of the set but must not edit an attribute through its
  // pointer.
  change(changed->at(name));
  // Taken only for the swap, so the copying above does not hold up users of this lock. The order
  // is m_loadLock first and m_domainLock second; code that needs both must keep it to avoid a
  // deadlock.
  CSingleLock lock(&m_domainLock, TRUE);
  m_domains = std::move(changed);
  return true;
}

// Bits are set first and cleared second, so a bit given in both masks ends up cleared. With flags
// 5, setBits 2 and clearBits 1, 5 | 2 gives 7 and 7 & ~1 gives 6.
bool VXSimpleDB::DomainUpdateFlags(const CString& name, DWORD setBits, DWORD clearBits) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainUpdateFlags", __LINE__,
                                  RK_SOURCE_FILE);
  m_error = ErrorNone;
  bool done = false;
  try {
    done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::DomainUpdateFlags",
                              u"UPDATE vxsdb_domain SET flags = ((flags | ?2) & ~?3) WHERE name = ?1",
                              [&](CRKSQLite::CStatement& s) {
                                s.BindString(1, name);
                                s.BindInt(2, setBits);
                                s.BindInt(3, clearBits);
                              });
    if (done) {
      m_engine->EQAdd(kEventGroup, eEventDomainChanged, 0, 0, nullptr, nullptr, 0);
      // The same formula as in the SQL, in the same order. The two must be changed together, or
      // the loaded flags would differ from the stored ones until the next reload.
      const bool inMemory =
          ChangeDomainInMemory(name, [&](SDomain& domain) { domain.flags = (domain.flags | setBits) & ~clearBits; });
      // An UPDATE that matches no row is still a success in SQLite, so a name that no set has can
      // reach this point as well. The result is then that of the reload.
      if (!inMemory) done = LoadDomains();
    }
    if (!done) m_error = ErrorDatabase;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    done = false;
  }
  Touch();
  return done;
}

// Works like DomainUpdateFlags, except that the event comes after the change in memory, because it
// carries the set's id and that change is where the id is found.
bool VXSimpleDB::DomainUpdateDesc(const CString& name, LPCWSTR desc) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainUpdateDesc", __LINE__,
                                  RK_SOURCE_FILE);
  m_error = ErrorNone;
  bool done = false;
  try {
    done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::DomainUpdateDesc",
                              u"UPDATE vxsdb_domain SET desc = ?2 WHERE name = ?1", [&](CRKSQLite::CStatement& s) {
                                s.BindString(1, name);
                                SimpleDBDomainsBindText(s, 2, desc);
                              });
    if (done) {
      UINT domainOid = 0;
      // The lambda does two jobs: it replaces the description and picks up the id for the event.
      // If the set is not loaded it never runs, and the event goes out with id 0.
      const bool inMemory = ChangeDomainInMemory(name, [&](SDomain& domain) {
        domain.desc = CString(desc);
        domainOid = domain.oid;
      });
      m_engine->EQAdd(kEventGroup, eEventDomainChanged, domainOid, 0, nullptr, nullptr, 0);
      if (!inMemory) done = LoadDomains();
    }
    if (!done) m_error = ErrorDatabase;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    done = false;
  }
  Touch();
  return done;
}

bool VXSimpleDB::DomainRename(const CString& oldName, const CString& newName) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::DomainRename", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    // As for a new set: a separator in the name would make its variables and
    // "set.attribute" keys ambiguous.
    if (!IsValidName(newName)) {
      m_error = ErrorInvalid;
      return false;
    }
    // A loaded set counts as its own duplicate, so renaming it to the name it already has is
    // refused too.
    if (Domains().count(newName) != 0) {
      m_error = ErrorDuplicate;
      return false;
    }
    const bool done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::DomainRename",
                                         u"UPDATE vxsdb_domain SET name = ?2 WHERE name = ?1",
                                         [&](CRKSQLite::CStatement& s) {
                                           s.BindString(1, oldName);
                                           s.BindString(2, newName);
                                         });
    if (done) {
      // The id has to be fetched before the reload, while the loaded sets still know the set by
      // its old name.
      const UINT domainOid = GetDomainOid(oldName);
      // The rename is committed: a failed reload does not undo it.
      LoadDomains();
      // Sent after the reload, with both names, so a listener can replace the old name by the new
      // one in whatever it keeps.
      m_engine->EQAdd(kEventGroup, eEventDomainRenamed, domainOid, 0, oldName, newName, 0);
    } else {
      m_error = ErrorDatabase;
    }
    Touch();
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Touch();
    return false;
  }
}

// The attribute is both input and output: sort_order is overwritten with the next free place, and
// oid receives the id of the new row. The set must be loaded, since the duplicate check and the
// place both come from its loaded attributes.
bool VXSimpleDB::AttributeCreate(SAttribute& attribute) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::AttributeCreate", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    DomainIterator domain;
    if (!IsValidName(attribute.name) || !GetDomain(attribute.domain_oid, domain)) {
      m_error = ErrorInvalid;
      return false;
    }
    const std::vector<AttributePtr>& siblings = domain->second.attributes;
    if (domain->second.GetAttribute(attribute.name)) {
      m_error = ErrorDuplicate;
      return false;
    }
    // One past the highest place in use, not the number of attributes, because deletions can leave
    // gaps. Places 0, 1 and 4 give 5, where a count would give 3, and a set without attributes
    // gives 0.
    int next = 0;
    for (const AttributePtr& sibling : siblings) next = std::max(next, sibling->sort_order + 1);
    attribute.sort_order = next;
    CRKSQLite& db = m_engine->DB();
    const bool currency = attribute.dtype == DataTypeCurrency;
    const bool reference = attribute.dtype == DataTypeReference;
    bool done = SimpleDBDomainsRun(
        db, u"VXSimpleDB::AttributeCreate",
        u"INSERT INTO vxsdb_attribute (domain_oid,name,desc,flags,sort_order,dtype,currency_unit,ref_domain_oid,"
        u"ref_attribute_oid,default_val) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
        [&](CRKSQLite::CStatement& s) {
          s.BindInt(1, attribute.domain_oid);
          s.BindString(2, attribute.name);
          SimpleDBDomainsBindText(s, 3, attribute.desc);
          s.BindInt(4, attribute.flags);
          s.BindInt(5, attribute.sort_order);
          s.BindInt(6, attribute.dtype);
          // The columns that belong to one type are filled for that type only and are NULL for the
          // others, whatever the caller left in the unit and reference fields.
          if (currency)
            s.BindString(7, attribute.currency_unit);
          else
            s.BindNull(7);
          if (reference) {
            s.BindInt(8, attribute.ref_domain_oid);
            s.BindInt(9, attribute.ref_attribute_oid);
          } else {
            s.BindNull(8);
            s.BindNull(9);
          }
          // A default is stored only when its flag is set and its text is not empty. A text
          // without the flag is dropped here without an error.
          if ((attribute.flags & AttributeHasDefault) && !attribute.default_val.IsEmpty())
            s.BindString(10, attribute.default_val);
          else
            s.BindNull(10);
        },
        [&] { attribute.oid = static_cast<UINT>(db.GetLastInsertedRowID()); });
    done = AnnounceAndReload(done, eEventAttributeCreated);
    if (!done) m_error = ErrorDatabase;
    Touch();
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Touch();
    return false;
  }
}

// The row is found by oid alone. The type and the owning set are not in the SET list, so neither
// can be changed this way; domain_oid serves only to check that the set is loaded.
bool VXSimpleDB::AttributeUpdate(const SAttribute& attribute) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::AttributeUpdate", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    DomainIterator domain;
    if (!IsValidName(attribute.name) || !GetDomain(attribute.domain_oid, domain)) {
      m_error = ErrorInvalid;
      return false;
    }
    // A name another attribute of the set has is refused by the unique index.
    bool done = SimpleDBDomainsRun(
        m_engine->DB(), u"VXSimpleDB::AttributeUpdate",
        u"UPDATE vxsdb_attribute SET name=?2, desc=?3, flags=?4, sort_order=?5, currency_unit=?6, ref_domain_oid=?7, "
        u"ref_attribute_oid=?8, default_val=?9 WHERE oid=?1",
        [&](CRKSQLite::CStatement& s) {
          s.BindInt(1, attribute.oid);
          s.BindString(2, attribute.name);
          SimpleDBDomainsBindText(s, 3, attribute.desc);
          s.BindInt(4, attribute.flags);
          s.BindInt(5, attribute.sort_order);
          // The passed dtype is not written but still decides what happens to the unit: any type
          // other than currency sets the stored unit to NULL. The caller must therefore fill in
          // the attribute's real type.
          if (attribute.dtype == DataTypeCurrency)
            s.BindString(6, attribute.currency_unit);
          else
            s.BindNull(6);
          s.BindInt(7, attribute.ref_domain_oid);
          s.BindInt(8, attribute.ref_attribute_oid);
          s.BindString(9, attribute.default_val);
        });
    done = AnnounceAndReload(done, eEventAttributeUpdated);
    if (!done) m_error = ErrorDatabase;
    Touch();
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Touch();
    return false;
  }
}

// Only the oid of the passed attribute is used. An oid that no row has deletes nothing, yet the
// event and the reload still follow.
bool VXSimpleDB::AttributeDelete(const SAttribute& attribute) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"VXSimpleDB::AttributeDelete", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  bool done = false;
  try {
    // The attribute's values go with it by the table's cascade.
    done = SimpleDBDomainsRun(m_engine->DB(), u"VXSimpleDB::AttributeDelete",
                              u"DELETE FROM vxsdb_attribute WHERE oid=?1",
                              [&](CRKSQLite::CStatement& s) { s.BindInt(1, attribute.oid); });
    done = AnnounceAndReload(done, eEventAttributeDeleted);
    if (!done) m_error = ErrorDatabase;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    done = false;
  }
  Touch();
  return done;
}

// The common end of the changes that need a full reload. A failed change raises no event, so
// listeners hear only of committed ones. The event is raised before the reload, and the result is
// that of the reload.
bool VXSimpleDB::AnnounceAndReload(bool done, UINT code) {
  if (!done) return false;
  m_engine->EQAdd(kEventGroup, code, 0, 0, nullptr, nullptr, 0);
  return LoadDomains();
}
