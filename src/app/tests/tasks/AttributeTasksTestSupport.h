#pragma once
// What the attribute task tests share: a catalogue of seven files whose
// version chains the test writes (1 -> 2 -> 3 and 4 -> 5 through one
// enabled definition whose attributes carry attribute values, 0x20000; 6
// and 7 without versions), the attribute sets made through the attribute
// database, and the values read back as "attribute=text" per instance.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TasksTestSupport.h"
#include "VersionedCatalog.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKRelationManager.h"
#include "win32/TextConv.h"

namespace attrtasktest {

using V = VXSimpleDB;

inline constexpr UINT kFiles = 7;
inline constexpr UINT kAttributeValuesMask = 0x20000;

// Master -> version links through one enabled definition that carries
// attribute values, in place of any there were.
inline bool LinkVersions(CRKEngine5& engine, const std::vector<std::pair<UINT, UINT>>& pairs) {
  return versionedtest::LinkVersionPairs(engine, pairs, kAttributeValuesMask);
}

inline void SetPropagate(CRKEngine5& engine, bool on) { engine.VXPGetProperty(71)->SetInt(on ? 1 : 0); }

// The program over the seven files with their versions.
struct Attributed {
  explicit Attributed(const std::string& strings = {}, const std::string& messages = {},
                      const std::function<void(CRKCatFile5&)>& shape = {})
      : program(kFiles, shape, strings, messages) {
    ready = program.ready && LinkVersions(*program.engine, {{1, 2}, {2, 3}, {4, 5}});
  }
  CRKEngine5& Engine() { return *program.engine; }
  V& DB() { return program.engine->SimpleDB(); }

  // A set and its id.
  UINT Domain(const char16_t* name, int Class = 10, const char16_t* desc = u"") {
    EXPECT_TRUE(DB().DomainCreate(name, Class, desc, 0)) << plat::ToUtf8(name);
    return DB().GetDomainOid(name);
  }
  // An attribute of the set; change shapes the record before it is made.
  UINT Attribute(UINT domain, const char16_t* name, V::EDataType type = V::DataTypeString,
                 const std::function<void(V::SAttribute&)>& change = {}) {
    V::SAttribute a;
    a.domain_oid = domain;
    a.name = name;
    a.dtype = type;
    if (change) change(a);
    EXPECT_TRUE(DB().AttributeCreate(a)) << plat::ToUtf8(name);
    return a.oid;
  }

  taskstest::Catalogued program;
  bool ready = false;
};

// A value as the grid marks what the user typed.
inline V::SValue Typed(UINT attribute, const char16_t* text) {
  return V::SValue(attribute, text, V::SValue::FlagUpdated, V::DataTypeString);
}
inline V::SValue Deleted(UINT attribute) {
  return V::SValue(attribute, u"", V::SValue::FlagDeleted, V::DataTypeString);
}

// The object's stored values of the set (0: all) as "instance:attribute=text"
// in instance order, then stored order.
inline std::vector<std::string> Stored(V& db, UINT object, UINT domain = 0) {
  V::InstanceMap values;
  if (!db.DataGet(object, values, domain, 0)) return {"unreadable"};
  std::vector<std::string> out;
  for (const auto& [instance, list] : values)
    for (const V::SValue& value : list)
      out.push_back(std::to_string(instance) + ":" + std::to_string(value.attribute_oid) + "=" +
                    plat::ToUtf8(value.val.GetString()));
  return out;
}

}  // namespace attrtasktest
