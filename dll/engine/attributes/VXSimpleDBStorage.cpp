// The attribute database's tables and its life with a database: making the
// tables, loading the sets and attributes, forgetting them at the close.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/Sync.h"

namespace {

// One text: the connection runs its statements in order.
constexpr const char16_t* kSimpleDBStorageScript =
    u"DROP TABLE IF EXISTS vxsdb_domain;"
    u"DROP TABLE IF EXISTS vxsdb_attribute;"
    u"DROP TABLE IF EXISTS vxsdb_data;"
    u"CREATE TABLE vxsdb_domain (oid INTEGER PRIMARY KEY, class INTEGER, name TEXT, desc TEXT, flags INTEGER);"
    u"CREATE UNIQUE INDEX vxsdb_domain_name ON vxsdb_domain(name);"
    u"CREATE TABLE vxsdb_attribute (oid INTEGER PRIMARY KEY, domain_oid INTEGER, name TEXT, desc TEXT, flags INTEGER, "
    u"sort_order INTEGER, dtype INTEGER, ref_domain_oid INTEGER, ref_attribute_oid INTEGER, currency_unit TEXT, "
    u"default_val TEXT, FOREIGN KEY(domain_oid) REFERENCES vxsdb_domain(oid) ON DELETE CASCADE);"
    u"CREATE UNIQUE INDEX vxsdb_attribute_doidname ON vxsdb_attribute(domain_oid,name);"
    u"CREATE TABLE vxsdb_data (oid INTEGER PRIMARY KEY, obj_oid INTEGER, attribute_oid INTEGER, inst_oid INTEGER, "
    u"val TEXT, FOREIGN KEY(attribute_oid) REFERENCES vxsdb_attribute(oid) ON DELETE CASCADE);"
    u"CREATE UNIQUE INDEX vxsdb_data_oai ON vxsdb_data(obj_oid,attribute_oid,inst_oid);"
    u"CREATE INDEX vxsdb_data_obj_oid ON vxsdb_data(obj_oid);"
    u"CREATE INDEX vxsdb_data_ai ON vxsdb_data(attribute_oid,inst_oid);";

// LoadDomains reads these columns by number, 0 to 4, so a column added or moved here must be
// matched by its GetInt and GetString calls.
constexpr const char16_t* kSimpleDBStorageDomains = u"SELECT oid,class,name,desc,flags FROM vxsdb_domain ORDER by name ASC";
// Ordering by domain_oid keeps each set's rows together, which the position count in LoadDomains
// relies on; within a set, equal sort_order values fall back to the name.
constexpr const char16_t* kSimpleDBStorageAttributes =
    u"SELECT oid,domain_oid,name,desc,flags,sort_order,dtype,ref_domain_oid,ref_attribute_oid,currency_unit,"
    u"default_val FROM vxsdb_attribute ORDER by domain_oid,sort_order,name";

// SQLite's result codes for a row that is ready and for a statement that has run to its end.
constexpr int kSimpleDBStorageRow = 100;
constexpr int kSimpleDBStorageDone = 101;

}  // namespace

// The script drops the three tables before making them, so stored sets, attributes and values are
// lost. Close empties the sets in memory first, and nothing is loaded here; Open does that.
bool VXSimpleDB::Create() {
  try {
    m_error = ErrorNone;
    Close();
    if (m_engine->DB().Execute(kSimpleDBStorageScript) != 0) {
      m_error = ErrorCreate;
      return false;
    }
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    m_error = ErrorCreate;
    return false;
  }
}

// Empties the memory before it asks the database, so a failed load leaves no sets from an earlier
// database behind. The result is that of LoadDomains: if the tables are still missing after
// Create, its first Prepare fails and Open returns false.
bool VXSimpleDB::Open() {
  try {
    m_error = ErrorNone;
    Close();
    // A database made before the attribute tables existed gets them now.
    if (!m_engine->DB().TableExists(u"vxsdb_domain")) Create();
    return LoadDomains();
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Forgets only what is in memory; the tables stay as they are. The two locks are taken one after
// the other, not nested.
bool VXSimpleDB::Close() {
  m_error = ErrorNone;
  {
    CSingleLock lock(&m_domainLock, TRUE);
    // A new empty map replaces the old one instead of clearing it, because a reader may still hold
    // the old map, which is const and lives until its last holder lets go.
    m_domains = std::make_shared<const DomainMap>();
  }
  CSingleLock lock(&m_referenceCacheLock, TRUE);
  m_referenceCache.clear();
  return true;
}

bool VXSimpleDB::LoadDomains() {
  // Readers on other threads keep what they look at: the new sets are built
  // aside and swapped in whole, and a failed load leaves the sets and the
  // attribute index as they were.
  CSingleLock loading(&m_loadLock, TRUE);
  bool loaded = false;
  try {
    m_error = ErrorNone;
    auto domains = std::make_shared<DomainMap>();
    AttributeIndex index;
    // A false result from anywhere in the lambda skips the swap below, and both statements are
    // destroyed before m_domainLock is taken.
    loaded = [&] {
      CRKSQLite::CStatement rows(&m_engine->DB());
      if (rows.Prepare(kSimpleDBStorageDomains) != 0) return false;
      // Execute already yields the first row, so Step is called only after a row has been used.
      int step = rows.Execute();
      for (; step == kSimpleDBStorageRow; step = rows.Step()) {
        SDomain domain;
        domain.oid = static_cast<UINT>(rows.GetInt(0));
        domain.Class = static_cast<int>(rows.GetInt(1));
        domain.name = rows.GetString(2);
        domain.desc = rows.GetString(3);
        domain.flags = static_cast<DWORD>(rows.GetInt(4));
        (*domains)[domain.name] = std::move(domain);
      }
      // A step that fails midway is a failed load, not a short one.
      if (step != 0 && step != kSimpleDBStorageDone) return false;
      CRKSQLite::CStatement attributes(&m_engine->DB());
      if (attributes.Prepare(kSimpleDBStorageAttributes) != 0) return false;
      UINT previousDomain = 0;
      int position = 0;
      bool first = true;
      step = attributes.Execute();
      for (; step == kSimpleDBStorageRow; step = attributes.Step()) {
        SAttribute attribute;
        attribute.oid = static_cast<UINT>(attributes.GetInt(0));
        attribute.domain_oid = static_cast<UINT>(attributes.GetInt(1));
        attribute.name = attributes.GetString(2);
        attribute.desc = attributes.GetString(3);
        attribute.flags = static_cast<DWORD>(attributes.GetInt(4));
        // The stored order may have gaps or ties: positions count afresh per set.
        if (first || attribute.domain_oid != previousDomain) position = 0;
        first = false;
        previousDomain = attribute.domain_oid;
        // Stored orders 10, 10 and 40 in one set become 0, 1 and 2, with the two tens in name
        // order; the next set starts at 0 again.
        attribute.sort_order = position++;
        attribute.dtype = static_cast<EDataType>(attributes.GetInt(6));
        attribute.ref_domain_oid = static_cast<UINT>(attributes.GetInt(7));
        attribute.ref_attribute_oid = static_cast<UINT>(attributes.GetInt(8));
        attribute.currency_unit = attributes.GetString(9);
        const CString defaultValue = attributes.GetString(10);
        // A default needs both the flag and a text. An empty text clears the flag, and a text
        // without the flag is dropped, so a flag still set after a load means a non-empty
        // default_val.
        if (defaultValue.IsEmpty())
          attribute.flags &= ~DWORD(AttributeHasDefault);
        else if (attribute.flags & AttributeHasDefault)
          attribute.default_val = defaultValue;
        // The map is keyed by name, so the set is found by walking it for the oid. An attribute
        // whose set was not loaded goes into neither a set nor the index.
        for (auto& [name, domain] : *domains) {
          if (domain.oid != attribute.domain_oid) continue;
          // The set and the index share one object. The row's attribute is moved from here, so the
          // walk must end with this match.
          AttributePtr shared = std::make_shared<SAttribute>(std::move(attribute));
          domain.attributes.push_back(shared);
          index[shared->oid] = shared;
          break;
        }
      }
      return step == 0 || step == kSimpleDBStorageDone;
    }();
    if (loaded) {
      // Sets and index change under one lock, so a reader holding it sees both from the same load.
      // The old index ends up in the local one and is freed after the lock is released.
      CSingleLock lock(&m_domainLock, TRUE);
      m_domains = std::move(domains);
      m_attributes.swap(index);
    } else {
      m_error = ErrorDatabase;
    }
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    loaded = false;
  }
  {
    CSingleLock lock(&m_referenceCacheLock, TRUE);
    m_referenceCache.clear();
  }
  // This runs after a failed load as well: it reads whatever sets are in place, so the names agree
  // with them either way.
  LoadAttributeNameCache();
  return loaded;
}

// Rebuilds the whole name index from one snapshot of the sets; a set Photo with an attribute
// Rating is entered as Photo.Rating. Emptying and refilling happen under m_nameIndexLock, so a
// reader holding it does not see a half-filled index.
void VXSimpleDB::LoadAttributeNameCache() {
  const DomainSnapshot domains = Domains();
  CSingleLock lock(&m_nameIndexLock, TRUE);
  m_nameIndex.clear();
  for (const auto& [name, domain] : domains) {
    for (const AttributePtr& attribute : domain.attributes) {
      CString key;
      key.Format(u"%s.%s", domain.name.GetString(), attribute->name.GetString());
      m_nameIndex.emplace(key, attribute);
    }
  }
}

void VXSimpleDB::Touch() { m_lastUpdate = m_engine->GetTickCount64(); }
