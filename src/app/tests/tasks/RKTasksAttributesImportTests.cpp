// The attribute exchange file read back: a schema of every attribute type
// with values for a thousand files, exported by the attribute task from one
// catalogue and imported into a second one written by the test, whose
// files lie at the same paths or (mapped by checksum) at other ones; and
// the damaged files, one table, each of which either ends the import with
// the attribute database exactly as before or skips its entry (sets or
// attributes sharing an id and a reference into another set's attribute
// refuse the file with its line); a reference of a set the file leaves
// alone follows a replaced set by name, or the import is refused before
// anything changes; the older generation's reference that finds nothing
// is not kept, and a file without a property set imports nothing and
// answers false. No import leaves a reference to a set or attribute that
// does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AttributeTasksTestSupport.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "win32/TextConv.h"

namespace attrtasktest {
namespace {

constexpr UINT kAttrImportFiles = 1000;

const char* const kAttrImportOlder =
#include "src/app/tests/tasks/data/older-properties.inc"
    ;

// Unique checksums, so that a file maps by checksum to exactly its copy.
void AttrImportUniqueCrc(CRKCatFile5& file) { file.Properties().CRC = 0x10000 + file.Oid(); }

// The same files, each in the next folder: every path differs, every checksum stays.
void AttrImportMoved(CRKCatFile5& file) {
  AttrImportUniqueCrc(file);
  file.Properties().FolderId = file.Properties().FolderId % 3 + 1;
}

// A second catalogue beside the program's, over the same log, lent to the
// application in place of the first while it lives.
struct AttrImportTarget {
  AttrImportTarget(taskstest::Catalogued& program, const std::function<void(CRKCatFile5&)>& shape)
      : app(program.framed.program.App()), first(program.engine.get()) {
    engine = std::make_unique<CRKEngine5>(&program.log, nullptr, &program.fs);
    engine->VXPGetProperty(1100)->SetString(CString(program.framed.folder.Win(u"cache2").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    engine->VXPGetProperty(CRKEngine5::eOptETPath)
        ->SetString(CString(program.framed.folder.Win(u"no-tool\\exiftool").c_str()));
    const CString path(program.framed.folder.Win(u"target.rkd5").c_str());
    ready = engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    engine->Close(nullptr, 0);
    {
      CRKSQLite db;
      ready = ready && db.Open(path.GetString(), 1, false, true, true, 10) == 0 &&
              testsupport::WriteCatalogFixture(db, kAttrImportFiles, 3, 0, shape);
    }
    ready = ready && engine->Open(path, nullptr, 0, false, true, false) == 10001u;
    if (ready) engine->UpdateQueue().Enable(false);
    app.LendEngineForTesting(engine.get());
  }
  ~AttrImportTarget() {
    app.LendEngineForTesting(first);
    engine->Close(nullptr, 0);
  }
  V& DB() { return engine->SimpleDB(); }

  COrvidaApp& app;
  CRKEngine5* first;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

// One set as text: its definition with each attribute (a reference by the
// names it points at), then every stored value as "object:instance:name=text".
std::vector<std::string> AttrImportDump(V& db, const CString& name) {
  V::DomainIterator it;
  if (!db.GetDomain(name, it)) return {"(no set)"};
  const V::SDomain domain = it->second;
  std::vector<std::string> out = {plat::ToUtf8(domain.name.GetString()) + " class " + std::to_string(domain.Class) +
                                  " desc " + plat::ToUtf8(domain.desc.GetString())};
  std::map<UINT, std::string> names;
  for (const V::AttributePtr& a : domain.attributes) {
    names[a->oid] = plat::ToUtf8(a->name.GetString());
    std::string line = "  " + names[a->oid] + " type " + std::to_string(a->dtype) + " flags " +
                       std::to_string(a->flags) + " sort " + std::to_string(a->sort_order) + " default " +
                       plat::ToUtf8(a->default_val.GetString()) + " desc " + plat::ToUtf8(a->desc.GetString()) +
                       " currency " + plat::ToUtf8(a->currency_unit.GetString());
    if (a->dtype == V::DataTypeReference) {
      V::DomainIterator target;
      V::AttributePtr referenced = db.GetAttribute(a->ref_attribute_oid);
      line += " ref " + (db.GetDomain(a->ref_domain_oid, target) ? plat::ToUtf8(target->second.name.GetString())
                                                                 : std::string("?")) +
              "." + (referenced ? plat::ToUtf8(referenced->name.GetString()) : std::string("?"));
    }
    out.push_back(line);
  }
  V::ObjectMap values;
  if (!db.DataGet(std::vector<UINT>(), values, domain.oid, 0)) return {"(unreadable)"};
  for (const auto& [object, instances] : values)
    for (const auto& [instance, list] : instances)
      for (const V::SValue& value : list)
        out.push_back(std::to_string(object) + ":" + std::to_string(instance) + ":" + names[value.attribute_oid] +
                      "=" + plat::ToUtf8(value.val.GetString()));
  return out;
}

// Every set of the database, by name.
std::map<std::string, std::vector<std::string>> AttrImportDumpAll(V& db) {
  std::map<std::string, std::vector<std::string>> sets;
  for (const auto& [name, domain] : db.Domains()) sets[plat::ToUtf8(name.GetString())] = AttrImportDump(db, name);
  return sets;
}

// Every reference attribute whose set or attribute does not exist, as "set.attribute".
std::vector<std::string> AttrImportDangling(V& db) {
  std::vector<std::string> out;
  for (const auto& [name, domain] : db.Domains())
    for (const V::AttributePtr& a : domain.attributes) {
      if (a->dtype != V::DataTypeReference) continue;
      V::DomainIterator target;
      if (!db.GetDomain(a->ref_domain_oid, target) || !target->second.GetAttribute(a->ref_attribute_oid))
        out.push_back(plat::ToUtf8(name.GetString()) + "." + plat::ToUtf8(a->name.GetString()));
    }
  return out;
}

// The source: "Clients" (global, three instances of name and city) and
// "Job" (files) with an attribute of every type, the reference pointing at
// Clients.name with a default; every file has one instance, every tenth a
// second one.
struct AttrImportSource {
  AttrImportSource() : program(kAttrImportFiles, AttrImportUniqueCrc) {
    ready = program.ready && Build();
  }
  UINT Domain(const char16_t* n, int Class, const char16_t* desc) {
    EXPECT_TRUE(DB().DomainCreate(n, Class, desc, 0));
    return DB().GetDomainOid(n);
  }
  UINT Attribute(UINT domain, const char16_t* n, V::EDataType type, const std::function<void(V::SAttribute&)>& change = {}) {
    V::SAttribute a;
    a.domain_oid = domain;
    a.name = n;
    a.dtype = type;
    if (change) change(a);
    EXPECT_TRUE(DB().AttributeCreate(a)) << plat::ToUtf8(n);
    return a.oid;
  }
  bool Build() {
    const UINT clients = Domain(u"Clients", 0, u"The agency's clients");
    const UINT name = Attribute(clients, u"name", V::DataTypeString, [](V::SAttribute& a) { a.desc = u"Full name"; });
    const UINT city = Attribute(clients, u"city", V::DataTypeString);
    const UINT job = Domain(u"Job", 10, u"");
    std::vector<UINT> ids;
    const std::vector<V::EDataType> types = {V::DataTypeString, V::DataTypeHyperlink, V::DataTypeBool,
                                             V::DataTypeDate,   V::DataTypeTime,      V::DataTypeDateTime,
                                             V::DataTypeInt,    V::DataTypeReal,      V::DataTypeCurrency,
                                             V::DataTypeReference};
    ids.push_back(Attribute(job, u"title", V::DataTypeString, [](V::SAttribute& a) {
      a.flags = 0x3;
      a.default_val = u"untitled";
    }));
    ids.push_back(Attribute(job, u"link", V::DataTypeHyperlink));
    ids.push_back(Attribute(job, u"done", V::DataTypeBool));
    ids.push_back(Attribute(job, u"due", V::DataTypeDate));
    ids.push_back(Attribute(job, u"at", V::DataTypeTime));
    ids.push_back(Attribute(job, u"stamp", V::DataTypeDateTime));
    ids.push_back(Attribute(job, u"count", V::DataTypeInt));
    ids.push_back(Attribute(job, u"ratio", V::DataTypeReal));
    ids.push_back(Attribute(job, u"fee", V::DataTypeCurrency, [](V::SAttribute& a) { a.currency_unit = u"EUR"; }));
    ids.push_back(Attribute(job, u"client", V::DataTypeReference, [&](V::SAttribute& a) {
      a.ref_domain_oid = clients;
      a.ref_attribute_oid = name;
      a.flags = 0x1;
      a.default_val = u"2";
    }));
    V::ObjectMap values;
    for (UINT i = 1; i <= 3; ++i) {
      const std::u16string n = plat::FromUtf8(std::to_string(i));
      values[0][i] = {V::SValue(name, (u"Client <" + n + u"> & Co").c_str(), 0, V::DataTypeString),
                      V::SValue(city, (u" City " + n).c_str(), 0, V::DataTypeString)};
    }
    for (UINT f = 1; f <= kAttrImportFiles; ++f) {
      auto n = [&](UINT k) { return plat::FromUtf8(std::to_string(k)); };
      const std::vector<std::u16string> texts = {
          u"Job " + n(f), u"http://h.example/" + n(f), f % 2 ? u"1" : u"0", u"2024-03-" + n(10 + f % 18),
          u"12:" + n(10 + f % 50) + u":00", u"2024-03-05T08:" + n(10 + f % 50) + u":00", n(f * 7),
          n(f) + u".25", n(f % 100) + u".50", n(1 + f % 3)};
      std::vector<V::SValue>& list = values[f][1];
      for (size_t k = 0; k < ids.size(); ++k) list.emplace_back(ids[k], texts[k].c_str(), 0, types[k]);
      if (f % 10 == 0) values[f][2] = {V::SValue(ids[0], (u"Second " + n(f)).c_str(), 0, V::DataTypeString)};
    }
    return DB().DataSet(values, false, 0) && !::testing::Test::HasFailure();
  }
  V& DB() { return program.engine->SimpleDB(); }
  testsupport::TestFolder& Folder() { return program.framed.folder; }
  CString Path(const char16_t* name) { return CString(Folder().Win(name).c_str()); }

  taskstest::Catalogued program;
  bool ready = false;
};


std::string AttrImportLog(AttrImportSource& source) {
  return testsupport::LogFileAsUtf8(source.Folder().Posix("task-log.txt"));
}

// A set the target holds under an imported set's name, with a value, and
// one the file does not name.
void AttrImportOldSets(V& db) {
  ASSERT_TRUE(db.DomainCreate(u"Job", 10, u"the old one", 0));
  ASSERT_TRUE(db.DomainCreate(u"Keep", 0, u"", 0));
  for (const char16_t* set : {u"Job", u"Keep"}) {
    V::SAttribute a;
    a.domain_oid = db.GetDomainOid(set);
    a.name = u"old";
    ASSERT_TRUE(db.AttributeCreate(a));
    V::InstanceMap values;
    values[1] = {V::SValue(a.oid, u"old value", 0, V::DataTypeString)};
    ASSERT_TRUE(db.DataSet(CString(set) == u"Job" ? 7u : 0u, values, false, nullptr, 0));
  }
}

TEST(TaskAttributesImport, AnExportReadsBackIntoASecondCatalogueByPathAndByChecksum) {
  if (!testsupport::InFreshProcess()) return;
  AttrImportSource source;
  ASSERT_TRUE(source.ready);
  ASSERT_TRUE(source.program.log.Open(source.Folder().Win(u"task-log.txt"), 10));
  const CString file = source.Path(u"exchange.xml");
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(file));
  const auto expected = AttrImportDumpAll(source.DB());
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_EQ(expected.at("Job").size(), 11u + 10u * kAttrImportFiles + kAttrImportFiles / 10);

  {
    V::DomainMap sets;
    bool hasData = false;
    ASSERT_TRUE(CRKTaskAttributes().TestXML(file, sets, hasData));
    EXPECT_TRUE(hasData);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets.at(u"Job").attributes.size(), 10u);
    EXPECT_EQ(sets.at(u"Clients").Class, 0);
  }
  struct Case {
    const char* name;
    std::function<void(CRKCatFile5&)> shape;
    DWORD options;
  };
  const std::vector<Case> cases = {
      {"same paths", AttrImportUniqueCrc, 0},
      {"other paths by checksum", AttrImportMoved, CRKTaskAttributes::eImportMapByCRC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttrImportTarget target(source.program, c.shape);
    ASSERT_TRUE(target.ready);
    AttrImportOldSets(target.DB());
    const std::vector<std::string> keep = AttrImportDump(target.DB(), u"Keep");
    const bool imported =
        c.options == 0 ? CRKTaskAttributes().ImportXML(file)
                       : CRKTaskAttributes().ImportXML(file, c.options | CRKTaskAttributes::eImportGlobalData |
                                                                 CRKTaskAttributes::eImportFileData,
                                                       {});
    ASSERT_TRUE(imported) << AttrImportLog(source);
    auto actual = AttrImportDumpAll(target.DB());
    // The set of the same name is replaced whole; the other one stays.
    EXPECT_EQ(actual["Keep"], keep);
    actual.erase("Keep");
    for (const auto& [name, lines] : expected) {
      ASSERT_EQ(actual[name].size(), lines.size()) << name;
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(actual[name][i], lines[i]) << name;
    }
    EXPECT_EQ(actual.size(), expected.size());
  }
  // Moved files are not found by path: file sets get nothing, the global set its values.
  AttrImportTarget moved(source.program, AttrImportMoved);
  ASSERT_TRUE(moved.ready);
  ASSERT_TRUE(CRKTaskAttributes().ImportXML(file));
  EXPECT_EQ(AttrImportDump(moved.DB(), u"Job").size(), 11u);
  EXPECT_EQ(AttrImportDump(moved.DB(), u"Clients"), expected.at("Clients"));
  EXPECT_NE(AttrImportLog(source).find("Unable to map file by name: "), std::string::npos);
}

TEST(TaskAttributesImport, WithoutAPathThereIsNoDialogYet) {
  if (!testsupport::InFreshProcess()) return;
  AttrImportSource source;
  ASSERT_TRUE(source.ready);
  ASSERT_TRUE(source.program.log.Open(source.Folder().Win(u"task-log.txt"), 10));
  const auto before = AttrImportDumpAll(source.DB());
  EXPECT_FALSE(CRKTaskAttributes().ImportXML(CString()));
  EXPECT_EQ(AttrImportDumpAll(source.DB()), before);
  EXPECT_NE(AttrImportLog(source).find("import dialog is not available"), std::string::npos);
}

// A small exchange file around the parts a row changes: set "Job" (file
// set 5, attributes title 50 and note 51) with values for files 11 and 12,
// which stand for the catalogue's files 1 and 2.
struct AttrImportDoc {
  std::string root = "vxsdb";
  std::string jobOid = " oid='5'";
  std::string jobExtra, schemaExtra, valueExtra;
  std::string path2 = "C:\\Fixture\\F2\\IMG_2.jpg";
  std::string Text(const std::string& serial) const {
    return "<?xml version='1.0' encoding='utf-8'?>\n<" + root + " version='1.0'><schema><domain" + jobOid +
           "><name>Job</name><class>file</class><flags/>"
           "<attribute oid='50'><name>title</name><sort_order>0</sort_order><type>string</type></attribute>"
           "<attribute oid='51'><name>note</name><sort_order>1</sort_order><type>string</type></attribute>" +
           jobExtra + "</domain>" + schemaExtra +
           "</schema><data><domain oid='5'><o obj='11'><i inst='1'><v a='50'>T1</v><v a='51'>N1</v>" + valueExtra +
           "</i></o><o obj='12'><i inst='1'><v a='50'>T2</v></i></o></domain></data><files>"
           "<f oid='11' crc='0x1' mser='" + serial + "'>C:\\Fixture\\IMG_1.jpg</f>"
           "<f oid='12' crc='0x2' mser='" + serial + "'>" + path2 + "</f></files></" + root + ">\n";
  }
};

// The values of a set, and its attribute names, out of its dump.
std::vector<std::string> AttrImportValues(const std::vector<std::string>& dump) {
  std::vector<std::string> out;
  for (const std::string& line : dump)
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') out.push_back(line);
  return out;
}
std::vector<std::string> AttrImportNames(const std::vector<std::string>& dump) {
  std::vector<std::string> out;
  for (const std::string& line : dump)
    if (line.rfind("  ", 0) == 0) out.push_back(line.substr(2, line.find(' ', 2) - 2));
  return out;
}

TEST(TaskAttributesImport, DamagedFilesEndTheImportUnchangedOrSkipTheirEntry) {
  if (!testsupport::InFreshProcess()) return;
  Attributed program;
  ASSERT_TRUE(program.ready);
  testsupport::TestFolder& folder = program.program.framed.folder;
  ASSERT_TRUE(program.program.log.Open(folder.Win(u"task-log.txt"), 10));
  CRKFolder5 first;
  ASSERT_EQ(program.Engine().GetFolder(1, &first), 10001u);
  const std::string serial = plat::ToUtf8(VXFileSystem::FormatVolumeSerialNumber(first.MediaSerialDW()).GetString());

  // Old sets of the names the files bring, with values.
  const UINT oldJob = program.Domain(u"Job", 10, u"the old one");
  const UINT oldTitle = program.Attribute(oldJob, u"old");
  const UINT oldClients = program.Domain(u"Clients", 0);
  const UINT oldName = program.Attribute(oldClients, u"n");
  V::ObjectMap values;
  values[1][1] = {V::SValue(oldTitle, u"old value", 0, V::DataTypeString)};
  values[0][1] = {V::SValue(oldName, u"old client", 0, V::DataTypeString)};
  ASSERT_TRUE(program.DB().DataSet(values, false, 0));

  using S = std::vector<std::string>;
  const S imported = {"1:1:title=T1", "1:1:note=N1", "2:1:title=T2"};
  const std::string clients =
      "<domain oid='6'><name>Clients</name><class>global</class><attribute oid='60'><name>n</name><type>string</type>"
      "</attribute></domain>";
  struct Row {
    const char* name;
    std::function<std::string()> text;
    bool ok;
    std::string logged;
    S names, values;  // of Job afterwards, when the import goes through
  };
  auto doc = [&](const std::function<void(AttrImportDoc&)>& change) {
    return [&serial, change] {
      AttrImportDoc d;
      change(d);
      return d.Text(serial);
    };
  };
  const std::string whole = AttrImportDoc().Text(serial);
  const std::vector<Row> rows = {
      {"not XML", [] { return std::string("this is no XML at all"); }, false, "Error ", {}, {}},
      {"wrong root", doc([](AttrImportDoc& d) { d.root = "other"; }), false, "Missing <domain> node. Invalid format.", {}, {}},
      {"an internal DTD with nested entities",
       [&] {
         return "<?xml version='1.0'?>\n<!DOCTYPE vxsdb [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>" +
                whole.substr(whole.find('\n') + 1).replace(whole.substr(whole.find('\n') + 1).find("T1"), 2, "&d;");
       },
       false, "Error ", {}, {}},
      {"a file cut in the middle", [&] { return whole.substr(0, whole.size() / 2); }, false, "Error ", {}, {}},
      // An attribute that cannot be made fails after the old Job was deleted: it is back.
      {"an attribute the database refuses",
       doc([](AttrImportDoc& d) { d.jobExtra = "<attribute oid='53'><name>bad.name</name><type>string</type></attribute>"; }),
       false, "Failed to create attribute bad.name", {}, {}},
      {"a domain without oid", doc([&](AttrImportDoc& d) { d.schemaExtra = clients; d.schemaExtra.replace(7, 8, ""); }),
       true, "Missing or invalid oid attribute in domain node", {"title", "note"}, imported},
      {"an oid that is not a number",
       doc([&](AttrImportDoc& d) { d.schemaExtra = clients; d.schemaExtra.replace(13, 1, "x"); }), true,
       "Missing or invalid oid attribute in domain node", {"title", "note"}, imported},
      {"a reference to a set not in the file",
       doc([](AttrImportDoc& d) {
         d.jobExtra = "<attribute oid='52'><name>client</name><type>reference</type><domain_ref oid='99'>Gone</domain_ref>"
                      "<attribute_ref oid='990'>n</attribute_ref></attribute>";
       }),
       true, "Skipping reference attribute client because corresponding domain is not imported.", {"title", "note"},
       imported},
      // The id maps take one entry per id: a second would take the first one's values.
      {"two sets sharing an attribute id",
       doc([&](AttrImportDoc& d) { d.schemaExtra = clients; d.schemaExtra.replace(d.schemaExtra.find("'60'"), 4, "'50'"); }),
       false, "Attribute Job.title at line 2 has the id 50 of attribute Clients.n: the file is refused.", {}, {}},
      {"two sets sharing a set id",
       doc([&](AttrImportDoc& d) { d.schemaExtra = clients; d.schemaExtra.replace(d.schemaExtra.find("'6'"), 3, "'5'"); }),
       false, "Set Job at line 2 has the id 5 of set Clients: the file is refused.", {}, {}},
      {"a reference naming an attribute of another set than it names",
       doc([&](AttrImportDoc& d) {
         d.schemaExtra = clients;
         d.jobExtra = "<attribute oid='52'><name>client</name><type>reference</type><domain_ref oid='6'>Clients</domain_ref>"
                      "<attribute_ref oid='50'>title</attribute_ref></attribute>";
       }),
       false, "Reference attribute Job.client at line 2 names attribute 50, which set Clients does not hold", {}, {}},
      {"a file with no path", doc([](AttrImportDoc& d) { d.path2 = ""; }), true,
       "Missing or invalid file name in file node", {"title", "note"}, {"1:1:title=T1", "1:1:note=N1"}},
      {"a v for an unknown attribute", doc([](AttrImportDoc& d) { d.valueExtra = "<v a='77'>lost</v><v a='x'>lost</v>"; }),
       true, "", {"title", "note"}, imported},
  };
  const std::string path = folder.Posix("damaged.xml");
  const CString pathWin(folder.Win(u"damaged.xml").c_str());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = AttrImportDumpAll(program.DB());
    const size_t logged = testsupport::LogFileAsUtf8(folder.Posix("task-log.txt")).size();
    const std::string text = row.text();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const bool result = CRKTaskAttributes().ImportXML(pathWin);
    // What this row's import wrote.
    const std::string log = testsupport::LogFileAsUtf8(folder.Posix("task-log.txt")).substr(logged);
    EXPECT_EQ(result, row.ok) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    if (!row.logged.empty()) EXPECT_NE(log.find(row.logged), std::string::npos) << row.logged;
    if (!row.ok) {
      // The loaded sets, reread, match the stored ones, which are the earlier ones.
      EXPECT_EQ(AttrImportDumpAll(program.DB()), before);
      continue;
    }
    EXPECT_EQ(AttrImportDangling(program.DB()), std::vector<std::string>());
    const std::vector<std::string> job = AttrImportDump(program.DB(), u"Job");
    EXPECT_EQ(AttrImportNames(job), row.names);
    EXPECT_EQ(AttrImportValues(job), row.values);
    // The set the row's file names without a usable oid stays as it was.
    EXPECT_EQ(AttrImportDump(program.DB(), u"Clients"), before.at("Clients"));
  }
  // A file of no usable set ends before anything is deleted.
  V::DomainMap sets;
  bool hasData = true;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "<vxsdb><schema></schema><data/></vxsdb>";
  EXPECT_FALSE(CRKTaskAttributes().TestXML(pathWin, sets, hasData));
  EXPECT_FALSE(hasData);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
  EXPECT_TRUE(CRKTaskAttributes().TestXML(pathWin, sets, hasData));
  EXPECT_TRUE(hasData);
  EXPECT_EQ(sets.size(), 1u);
}

std::string AttrImportLine(const std::vector<std::string>& dump, const std::string& name);

// A catalogue with its task log, and the file an import reads, written anew by Write.
struct AttrImportOneFile {
  explicit AttrImportOneFile(const char16_t* file)
      : path(folder.Posix(plat::ToUtf8(file))), pathWin(folder.Win(file).c_str()) {}
  void Write(const std::string& text) const { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
  std::string Log() const { return testsupport::LogFileAsUtf8(folder.Posix("task-log.txt")); }
  V& DB() { return program.DB(); }

  Attributed program;
  testsupport::TestFolder& folder = program.program.framed.folder;
  bool ready = program.ready && program.program.log.Open(folder.Win(u"task-log.txt"), 10);
  const std::string path;
  const CString pathWin;
};

// "Jobs" (files) refers to "Clients".name, and the file replaces Clients
// alone: once with a set that has "name" (Jobs follows it, its values
// stay, and the next export still holds Jobs), once with one that has not
// (the import is refused and nothing changes).
TEST(TaskAttributesImport, AReferenceIntoAReplacedSetFollowsItByNameOrTheImportIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  AttrImportOneFile run(u"clients.xml");
  ASSERT_TRUE(run.ready);
  Attributed& program = run.program;
  const UINT clients = program.Domain(u"Clients", 0);
  const UINT name = program.Attribute(clients, u"name");
  program.Attribute(clients, u"city");
  const UINT jobs = program.Domain(u"Jobs", 10);
  const UINT client = program.Attribute(jobs, u"client", V::DataTypeReference, [&](V::SAttribute& a) {
    a.ref_domain_oid = clients;
    a.ref_attribute_oid = name;
  });
  V::ObjectMap values;
  values[0][1] = {V::SValue(name, u"Old client", 0, V::DataTypeString)};
  values[3][1] = {V::SValue(client, u"1", 0, V::DataTypeReference)};
  ASSERT_TRUE(program.DB().DataSet(values, false, 0));

  auto file = [](const std::string& attribute) {
    return "<?xml version='1.0' encoding='utf-8'?>\n<vxsdb version='1.0'><schema>\n"
           "<domain oid='7'><name>Clients</name><class>global</class>\n"
           "<attribute oid='70'><name>" + attribute + "</name><type>string</type></attribute></domain></schema>\n"
           "<data><domain oid='7'><o obj='0'><i inst='1'><v a='70'>New client</v></i></o></domain></data></vxsdb>\n";
  };
  // Without "name" in the file's set the reference would point at a deleted set.
  const auto before = AttrImportDumpAll(program.DB());
  run.Write(file("label"));
  EXPECT_FALSE(CRKTaskAttributes().ImportXML(run.pathWin));
  EXPECT_EQ(AttrImportDumpAll(program.DB()), before);
  const std::string log = run.Log();
  EXPECT_NE(log.find("Set Jobs refers to Clients.name, which the file's set Clients does not hold: nothing was imported."),
            std::string::npos)
      << log;

  run.Write(file("name"));
  ASSERT_TRUE(CRKTaskAttributes().ImportXML(run.pathWin)) << run.Log();
  EXPECT_NE(program.DB().GetDomainOid(u"Clients"), clients) << "Clients was made anew";
  EXPECT_EQ(AttrImportDangling(program.DB()), std::vector<std::string>());
  const std::vector<std::string> dump = AttrImportDump(program.DB(), u"Jobs");
  EXPECT_NE(AttrImportLine(dump, "client").find(" ref Clients.name"), std::string::npos) << AttrImportLine(dump, "client");
  EXPECT_EQ(AttrImportValues(dump), std::vector<std::string>{"3:1:client=1"});
  EXPECT_EQ(AttrImportValues(AttrImportDump(program.DB(), u"Clients")), std::vector<std::string>{"0:1:name=New client"});

  // The database's own export still holds Jobs with its reference.
  const CString exported(run.folder.Win(u"again.xml").c_str());
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(exported));
  V::DomainMap sets;
  bool hasData = false;
  ASSERT_TRUE(CRKTaskAttributes().TestXML(exported, sets, hasData));
  ASSERT_EQ(sets.count(u"Jobs"), 1u);
  EXPECT_EQ(sets.at(u"Jobs").attributes.size(), 1u);
}

std::vector<std::string> AttrImportSorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The line of the set's dump that describes the attribute.
std::string AttrImportLine(const std::vector<std::string>& dump, const std::string& name) {
  for (const std::string& line : dump)
    if (line.rfind("  " + name + " ", 0) == 0) return line;
  return "(none)";
}

TEST(TaskAttributesImport, TheOlderPropertyDatabaseBecomesNewAttributeSets) {
  if (!testsupport::InFreshProcess()) return;
  Attributed program;
  ASSERT_TRUE(program.ready);
  testsupport::TestFolder& folder = program.program.framed.folder;
  ASSERT_TRUE(program.program.log.Open(folder.Win(u"task-log.txt"), 10));
  const std::string path = folder.Posix("older.xml");
  const CString pathWin(folder.Win(u"older.xml").c_str());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kAttrImportOlder;

  using S = std::vector<std::string>;
  // Instances are numbered per object across the sets: the global sets'
  // rows are instances 1 to 4 of object 0, then 5 to 8 in the second import.
  auto clientValues = [](int first) {
    auto at = [first](int k) { return "0:" + std::to_string(first + k) + ":"; };
    return S{at(0) + "name=Ann", at(0) + "since=2024-03-15", at(1) + "name=Bob", at(1) + "since=2024-03-16",
             at(2) + "name=Cy"};
  };
  auto fileValues = [](int instance, int client) {
    const std::string i = "1:" + std::to_string(instance) + ":";
    return S{i + "title=First", i + "count=7", i + "big=12345678901", i + "ratio=3.5", i + "shot=2023-01-02",
             i + "at=08:15:00", i + "done=1", i + "fee=12.50", i + "link=http://x.example/",
             i + "client=" + std::to_string(client), "2:" + std::to_string(instance) + ":at=23:59:59"};
  };
  // By path and volume serial: file 3 lies on another volume.
  ASSERT_TRUE(CRKTaskAttributes().ImportRK3Schema(pathWin, 1));
  auto sets = AttrImportDumpAll(program.DB());
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets["Clients"].front(), "Clients class 0 desc ");
  EXPECT_EQ(sets["IMAGE"].front(), "IMAGE class 10 desc ");
  EXPECT_EQ(AttrImportNames(sets["Clients"]), (S{"name", "since", "region"}));
  EXPECT_EQ(AttrImportNames(sets["IMAGE"]),
            (S{"title", "count", "big", "ratio", "shot", "at", "done", "fee", "link", "client"}));
  const std::vector<std::pair<std::string, int>> types = {
      {"title", 10}, {"count", 300}, {"big", 300}, {"ratio", 400}, {"shot", 200}, {"at", 210},
      {"done", 100}, {"fee", 450},   {"link", 20}, {"client", 1000}};
  for (const auto& [name, type] : types)
    EXPECT_NE(AttrImportLine(sets["IMAGE"], name).find(" type " + std::to_string(type) + " "), std::string::npos) << name;
  EXPECT_NE(AttrImportLine(sets["IMAGE"], "title").find("flags 1 sort 0 default none"), std::string::npos);
  EXPECT_NE(AttrImportLine(sets["IMAGE"], "fee").find("currency EUR"), std::string::npos);
  EXPECT_NE(AttrImportLine(sets["Clients"], "name").find("desc Full name"), std::string::npos);
  EXPECT_NE(AttrImportLine(sets["IMAGE"], "client").find("ref Clients.name"), std::string::npos);
  EXPECT_NE(AttrImportLine(sets["Clients"], "region").find("ref Later.label"), std::string::npos);
  // Dates of eight and ten characters kept, another form dropped; a
  // reference into Later, whose values come afterwards, dropped.
  EXPECT_EQ(AttrImportSorted(AttrImportValues(sets["Clients"])), AttrImportSorted(clientValues(1)));
  EXPECT_EQ(AttrImportSorted(AttrImportValues(sets["IMAGE"])), AttrImportSorted(fileValues(1, 2)));
  EXPECT_EQ(AttrImportValues(sets["Later"]), (S{"0:4:label=North"}));

  // Again, by checksum: new sets beside the first ones, references among the new ones.
  ASSERT_TRUE(CRKTaskAttributes().ImportRK3Schema(pathWin, 3));
  auto again = AttrImportDumpAll(program.DB());
  ASSERT_EQ(again.size(), 6u);
  for (const char* name : {"Clients", "IMAGE", "Later"}) EXPECT_EQ(again[name], sets[name]) << name;
  EXPECT_NE(AttrImportLine(again["IMAGE_1"], "client").find("ref Clients_1.name"), std::string::npos);
  S withThird = fileValues(2, 6);
  withThird.push_back("3:1:title=Elsewhere");
  EXPECT_EQ(AttrImportSorted(AttrImportValues(again["IMAGE_1"])), AttrImportSorted(withThird));
  EXPECT_EQ(AttrImportSorted(AttrImportValues(again["Clients_1"])), AttrImportSorted(clientValues(5)));

  // A property the attribute database cannot hold, or a set it cannot
  // create, rolls the whole import back.
  const std::string whole = kAttrImportOlder;
  const std::vector<std::pair<std::string, std::string>> failing = {
      {"dt=\"uri\"", "dt=\"rkblob\""}, {"<PropertySet PSOID=\"Later\">", "<PropertySet>"}};
  for (const auto& [from, to] : failing) {
    SCOPED_TRACE(to);
    std::string text = whole;
    text.replace(text.find(from), from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(CRKTaskAttributes().ImportRK3Schema(pathWin, 1));
    EXPECT_EQ(AttrImportDumpAll(program.DB()), again);
  }
  EXPECT_NE(testsupport::LogFileAsUtf8(folder.Posix("task-log.txt"))
                .find("PropertyImport: Unknown or unsupported data type for property: IMAGE.link"),
            std::string::npos);

  // A file without a property set changes nothing, and says so.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "<OrvidaPropertyDB><Schema/><Data/></OrvidaPropertyDB>";
  EXPECT_FALSE(CRKTaskAttributes().ImportRK3Schema(pathWin, 1));
  EXPECT_EQ(AttrImportDumpAll(program.DB()), again);
  EXPECT_NE(testsupport::LogFileAsUtf8(folder.Posix("task-log.txt")).find("The file holds no property set"),
            std::string::npos);
}

// A reference property whose set is not in the file, or whose property is
// not in its set, is not kept: a reference to set 0 would lose its values
// and the next export the attribute. The rest of its set imports.
TEST(TaskAttributesImport, AnOlderReferenceThatFindsNothingIsNotKept) {
  if (!testsupport::InFreshProcess()) return;
  AttrImportOneFile run(u"older.xml");
  ASSERT_TRUE(run.ready);
  struct Case {
    const char* name;
    std::string from, to, logged;
  };
  // The second import makes its sets beside the first one's, as "Clients_1" and so on.
  const Case cases[] = {
      {"a set the file does not hold", "PropertySetRef=\"Clients\" PropertyRef=\"Clients.name\"",
       "PropertySetRef=\"Gone\" PropertyRef=\"Gone.name\"",
       "PropertyImport: Skipping reference attribute IMAGE.client because the file holds no set Gone."},
      {"a property its set does not hold", "PropertyRef=\"Clients.name\"", "PropertyRef=\"Clients.nobody\"",
       "PropertyImport: Skipping reference attribute IMAGE_1.client because set Clients_1 holds no attribute nobody."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kAttrImportOlder;
    text.replace(text.find(c.from), c.from.size(), c.to);
    run.Write(text);
    const size_t logged = run.Log().size();
    ASSERT_TRUE(CRKTaskAttributes().ImportRK3Schema(run.pathWin, 1));
    const std::string log = run.Log().substr(logged);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(AttrImportDangling(run.DB()), std::vector<std::string>());
    V::DomainIterator image;
    ASSERT_TRUE(run.DB().GetDomain(run.DB().Domains().count(u"IMAGE_1") ? u"IMAGE_1" : u"IMAGE", image));
    EXPECT_FALSE(image->second.GetAttribute(CString(u"client")));
    EXPECT_TRUE(image->second.GetAttribute(CString(u"title")));
  }
}

}  // namespace
}  // namespace attrtasktest
