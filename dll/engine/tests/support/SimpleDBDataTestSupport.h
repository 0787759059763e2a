#pragma once
// An engine database with attribute sets for the value tests: the file set
// "Files" with one attribute of every type and two references to the
// records of "Clients" (kept under object 0), whose "partner" refers back
// into the set itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace simpledbdatatest {

using V = VXSimpleDB;

// A new attribute of the set; its id (0 when the database refused it).
inline UINT AddAttribute(V& db, UINT domain, const char16_t* attributeName, V::EDataType type, UINT refDomain = 0,
                         UINT refAttribute = 0, const char16_t* unit = u"") {
  V::SAttribute a;
  a.domain_oid = domain;
  a.name = attributeName;
  a.dtype = type;
  a.ref_domain_oid = refDomain;
  a.ref_attribute_oid = refAttribute;
  a.currency_unit = unit;
  EXPECT_TRUE(db.AttributeCreate(a)) << plat::ToUtf8(attributeName);
  return a.oid;
}

class SimpleDBFixture {
 public:
  SimpleDBFixture() {
    V& db = DB();
    EXPECT_TRUE(db.Open());
    EXPECT_TRUE(db.DomainCreate(u"Clients", 0, u"", 0));
    EXPECT_TRUE(db.DomainCreate(u"Files", 10, u"", 0));
    clients = db.GetDomainOid(u"Clients");
    files = db.GetDomainOid(u"Files");
    name = Add(clients, u"name", V::DataTypeString);
    city = Add(clients, u"city", V::DataTypeString);
    partner = Add(clients, u"partner", V::DataTypeReference, clients);
    // The partner shows the partner's partner: references that lead on.
    V::SAttribute p = *db.GetAttribute(partner);
    p.ref_attribute_oid = partner;
    EXPECT_TRUE(db.AttributeUpdate(p));
    title = Add(files, u"title", V::DataTypeString);
    done = Add(files, u"done", V::DataTypeBool);
    count = Add(files, u"count", V::DataTypeInt);
    weight = Add(files, u"weight", V::DataTypeReal);
    price = Add(files, u"price", V::DataTypeCurrency, 0, 0, u"EUR");
    day = Add(files, u"day", V::DataTypeDate);
    clock = Add(files, u"clock", V::DataTypeTime);
    stamp = Add(files, u"stamp", V::DataTypeDateTime);
    client = Add(files, u"client", V::DataTypeReference, clients, name);
    agent = Add(files, u"agent", V::DataTypeReference, clients, name);
    link = Add(files, u"link", V::DataTypeHyperlink);
  }

  CRKEngine5& Engine() { return fixture.Engine(); }
  V& DB() { return fixture.Engine().SimpleDB(); }
  engineobjecttest::EngineDatabase& Database() { return fixture; }

  UINT Add(UINT domain, const char16_t* attributeName, V::EDataType type, UINT refDomain = 0, UINT refAttribute = 0,
           const char16_t* unit = u"") {
    return AddAttribute(DB(), domain, attributeName, type, refDomain, refAttribute, unit);
  }

  // Writes one instance of values straight into the table.
  void Put(UINT object, UINT instance, UINT attribute, const char16_t* text) {
    CRKSQLite::CStatement s(&Engine().DB());
    ASSERT_EQ(s.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(?1,?2,?3,?4)"), 0);
    s.BindInt(1, object);
    s.BindInt(2, attribute);
    s.BindInt(3, instance);
    if (text)
      s.BindString(4, text);
    else
      s.BindNull(4);
    ASSERT_EQ(s.Execute(), 0);
  }

  // "object/attribute/instance=text" of every row as a direct select reads
  // them ("~" for NULL), sorted as texts.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CRKSQLite::CStatement s(&Engine().DB());
    EXPECT_EQ(s.Prepare(u"SELECT obj_oid, attribute_oid, inst_oid, val FROM vxsdb_data ORDER BY obj_oid, "
                        u"attribute_oid, inst_oid"),
              0);
    for (int step = s.Execute(); step == 100; step = s.Step())
      rows.push_back(std::to_string(s.GetInt(0)) + "/" + std::to_string(s.GetInt(1)) + "/" +
                     std::to_string(s.GetInt(2)) + "=" +
                     (s.IsNull(3) ? std::string("~") : plat::ToUtf8(s.GetString(3).GetString())));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Codes of the attribute value events (group 5700, codes 300 to 320) with their object.
  std::vector<std::string> DataEvents() {
    std::vector<std::string> seen;
    for (const auto& e : fixture.Queue().Seen())
      if (e.group == V::kEventGroup && e.code >= 300 && e.code <= 320)
        seen.push_back(std::to_string(e.code) + ":" + std::to_string(e.data1));
    fixture.Queue().Forget();
    return seen;
  }

  engineobjecttest::EngineDatabase fixture;
  UINT clients = 0, files = 0;
  UINT name = 0, city = 0, partner = 0;
  UINT title = 0, done = 0, count = 0, weight = 0, price = 0, day = 0, clock = 0, stamp = 0, client = 0, agent = 0,
       link = 0;
};

inline std::string ValueText(const V::SValue& v) {
  return std::to_string(v.attribute_oid) + ":" + (v.IsNull() ? std::string("~") : plat::ToUtf8(v.val.GetString()));
}

// "instance{attribute:text ...}" per instance.
inline std::string MapText(const V::InstanceMap& map) {
  std::string text;
  for (const auto& [instance, values] : map) {
    text += std::to_string(instance) + "{";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? " " : "") + ValueText(values[i]);
    text += "}";
  }
  return text;
}

}  // namespace simpledbdatatest
