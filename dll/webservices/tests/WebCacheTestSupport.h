#pragma once
// What the tests of the web caches share: the service over the catalogue
// fixture's engine, tags of the metadata store made for the test (a
// standard slot pointed at them where the cache reads one), tag values
// written into the engine's tag-value table, extra catalogued files with
// the dimensions, flags and names a test needs, and the ids of every file
// by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/TextConv.h"

namespace wstest {

// A requested image size of the kind, edge length and box.
inline SImageSize ImageSizeOf(LONG type, LONG size, LONG width = 0, LONG height = 0) {
  SImageSize result;
  result.Type = type;
  result.Size = size;
  result.Width = width;
  result.Height = height;
  return result;
}

// A file the fixture lacks: its name, pixel size and GPS flag.
struct CacheTestFile {
  std::u16string name;
  UINT width = 0, height = 0;
  bool gps = false;
};

// A tag of the fixture's store (the key is "group\id\name\0"); with a
// slot, the store's standard tag of that slot becomes it; with a short
// name, that one-part key finds it too, as a client names the program's own
// tags.
inline UINT CacheTestAddTag(testsupport::WebServiceFixture& catalogue, const char16_t* group, const char16_t* id,
                            const char16_t* name, int slot = -1, const char16_t* shortName = nullptr) {
  VXMetabase& store = catalogue.Engine().Metabase();
  EXPECT_TRUE(store.AddTag(group, id, name, 0)) << Utf8(name);
  const UINT oid = store.GetOid(CString(group) + u"\\" + id + u"\\" + name + u"\\0");
  EXPECT_NE(oid, 0u) << Utf8(name);
  if (slot >= 0) store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(slot), oid);
  if (shortName) {
    auto own = std::make_shared<VXMetabase::STag>();
    own->oid = oid + 100000;
    own->tag = shortName;
    own->aliasOid = oid;
    store.AddOwnTagForTesting(own);
  }
  return oid;
}

// One value of the file for the tag, written into the engine's tag-value
// table with its printed and raw texts; a null text is stored as NULL.
inline void CacheTestAddValue(testsupport::WebServiceFixture& catalogue, UINT file, UINT tag, const char16_t* text,
                              const char16_t* raw) {
  CRKSQLite::CStatement insert(&catalogue.Engine().DB());
  ASSERT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                           u"VALUES (?1, ?2, ?3, ?4, NULL, 0)"),
            0);
  insert.BindInt(1, file);
  insert.BindInt(2, tag);
  for (const auto& [index, value] : {std::pair{3, text}, std::pair{4, raw}}) {
    if (value)
      insert.BindString(index, value);
    else
      insert.BindNull(index);
  }
  ASSERT_EQ(insert.Execute(), 0) << file;
}

class CacheTestCatalogue {
 public:
  CacheTestCatalogue()
      : log_(catalogue_.dir, u"cache-service.log"),
        service_(log_.Log(), &catalogue_.Engine(), COrvidaWebServices::EEnvironment{}) {
    const testsupport::WebServiceFixture& c = catalogue_;
    ids_ = {{"beach.jpg", c.beach}, {"harbour.jpg", c.harbour}, {"family.jpg", c.family},
            {"birthday.jpg", c.birthday}, {"party.jpg", c.party}};
  }

  testsupport::WebServiceFixture& Catalogue() { return catalogue_; }
  CRKEngine5& Engine() { return catalogue_.Engine(); }
  VXMetabase& Store() { return catalogue_.Engine().Metabase(); }
  ProbeService& Service() { return service_; }
  ServiceLog& Log() { return log_; }

  // A tag of the store (CacheTestAddTag).
  UINT AddTag(const char16_t* group, const char16_t* id, const char16_t* name, int slot = -1,
              const char16_t* shortName = nullptr) {
    return CacheTestAddTag(catalogue_, group, id, name, slot, shortName);
  }
  // One value of the named file for the tag; a null text is stored as NULL.
  void AddValue(const std::string& file, UINT tag, const char16_t* text) { AddValue(file, tag, text, text); }
  // The same with printed and raw texts of its own.
  void AddValue(const std::string& file, UINT tag, const char16_t* text, const char16_t* raw) {
    CacheTestAddValue(catalogue_, Id(file), tag, text, raw);
  }
  void AddFile(const CacheTestFile& wanted) {
    const std::string name = plat::ToUtf8(wanted.name);
    catalogue_.dir.Write("Photos/" + name, "x");
    CRKCatFile5 file{CString(wanted.name.c_str()), 0, catalogue_.photos};
    file.Properties().Width = wanted.width;
    file.Properties().Height = wanted.height;
    file.SetGPSData(wanted.gps);
    ASSERT_EQ(Engine().AddFile(&file), testsupport::WebServiceFixture::kEngineOk) << name;
    ids_[name] = file.Oid();
  }
  UINT Id(const std::string& file) const {
    const auto found = ids_.find(file);
    EXPECT_NE(found, ids_.end()) << file;
    return found == ids_.end() ? 0 : found->second;
  }
  std::vector<std::string> Names(const std::vector<UINT>& ids) const {
    std::vector<std::string> names;
    for (UINT id : ids) {
      std::string name = "#" + std::to_string(id);
      for (const auto& [file, fileId] : ids_)
        if (fileId == id) name = file;
      names.push_back(name);
    }
    return names;
  }
  std::vector<UINT> Ids(const std::vector<std::string>& files) const {
    std::vector<UINT> ids;
    for (const std::string& file : files) ids.push_back(Id(file));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

 private:
  testsupport::WebServiceFixture catalogue_;
  ServiceLog log_;
  ProbeService service_;
  std::map<std::string, UINT> ids_;
};

// The "entries" and "memoryUsage" of the object a cache appends to an
// empty root; -1 for a figure (or an object) that is not there.
template <typename Cache>
std::pair<long long, long long> CacheTestFigures(Cache& cache, const std::string& object) {
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  cache.AddStatistics(root);
  web::JsonValue value;
  std::string error;
  EXPECT_TRUE(web::ParseJson(root->AsStringUTF8(), value, error)) << error;
  const web::JsonValue* figures = Member(value, object);
  const auto number = [&](const char* name) -> long long {
    const web::JsonValue* member = figures ? Member(*figures, name) : nullptr;
    if (!member) return -1;
    return member->GetKind() == web::JsonValue::Kind::Unsigned ? static_cast<long long>(member->Unsigned())
                                                                : member->Signed();
  };
  return {number("entries"), number("memoryUsage")};
}

}  // namespace wstest
