// The attribute exchange file as the attribute task writes it, read back
// through the XML layer: one table of the format's rules on an export with
// data and one without; the whole file of a fixed schema and data set
// against the committed expected file (indentation aside); and the target
// file, which a cancelled export, a write that fails or a refused question
// leaves exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AttributeTasksTestSupport.h"
#include "base/VXXML.h"
#include "engine/catalog/RKFolder5.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace attrtasktest {
namespace {

const char* const kAttrExportExpected =
#include "src/app/tests/tasks/data/attributes-export.inc"
    ;

std::string AttrExportMessages() {
  auto msg = [](const char* id, const char* cap) {
    return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + cap + "</cap></m></msg>";
  };
  return msg("VXR_MSG_FILE_REPLACE", "Replace {0}?") + msg("VXR_MSG_FILE_READONLY_OVERWRITE", "Read-only") +
         msg("VXR_MSG_ATTRIBUTES_EXPORT_FAILURE", "Export failed");
}

// File 1 lies in folder 1, files 2 and 5 in folder 2; their media serials
// show both halves of the volume serial, and file 1's checksum the
// lower-case hexadecimal form.
void AttrExportShape(CRKCatFile5& file) {
  if (file.Oid() == 1) file.Properties().CRC = 0xABCDEF;
}

bool AttrExportSetSerial(CRKEngine5& engine, UINT folderId, const char16_t* serial) {
  CRKFolder5 folder;
  if (engine.GetFolder(folderId, &folder) != 10001u) return false;
  folder.MediaSerial() = serial;
  return engine.SetFolder(&folder, CRKEngine5::eFolderUpdateGeneral) == 10001u;
}

// The fixed schema and data set:
//   "Clients" (global, described): name (described), city, moved before name;
//     instance 1 with "<", "&" and quotes, instance 2 all empty.
//   "Job" (files): number (default "J-0", unique), fee (currency "EUR"),
//     budget (currency, no symbol), client (reference to Clients.name,
//     default instance 1), orphan (reference to a set that is gone), done (bool);
//     file 1: number, fee, client; file 2: number, and an instance whose
//     values are empty; file 5: number.
//   "Zeta": a set of an unknown class, no attributes, no values.
struct AttrExportProgram {
  AttrExportProgram() : base({}, AttrExportMessages(), AttrExportShape) {
    ready = base.ready && Build();
  }
  bool Build() {
    CRKEngine5& engine = base.Engine();
    if (!AttrExportSetSerial(engine, 1, u"11206674") || !AttrExportSetSerial(engine, 2, u"439041101")) return false;
    clients = base.Domain(u"Clients", 0, u"The agency's clients");
    name = base.Attribute(clients, u"name", V::DataTypeString, [](V::SAttribute& a) { a.desc = u"Full name"; });
    city = base.Attribute(clients, u"city");
    // Moved before name: the set renumbers its order.
    V::SAttribute moved = *base.DB().GetAttribute(city);
    moved.sort_order = -3;
    if (!base.DB().AttributeUpdate(moved)) return false;
    job = base.Domain(u"Job");
    number = base.Attribute(job, u"number", V::DataTypeString, [](V::SAttribute& a) {
      a.flags = 0x3;
      a.default_val = u"J-0";
    });
    fee = base.Attribute(job, u"fee", V::DataTypeCurrency, [](V::SAttribute& a) { a.currency_unit = u"EUR"; });
    budget = base.Attribute(job, u"budget", V::DataTypeCurrency);
    client = base.Attribute(job, u"client", V::DataTypeReference, [this](V::SAttribute& a) {
      a.ref_domain_oid = clients;
      a.ref_attribute_oid = name;
      a.flags = 0x1;
      a.default_val = u"1";
    });
    orphan = base.Attribute(job, u"orphan", V::DataTypeReference, [this](V::SAttribute& a) {
      a.ref_domain_oid = clients + job + 100;
      a.ref_attribute_oid = name;
    });
    done = base.Attribute(job, u"done", V::DataTypeBool);
    zeta = base.Domain(u"Zeta", 5);
    Put(0, 1, name, u"Ann & <Co>");
    Put(0, 1, city, u"O'Hara \"Q\"");
    Put(0, 2, name, u"");
    Put(0, 2, city, u"");
    Put(1, 1, number, u"J-1");
    Put(1, 1, fee, u"12.5");
    Put(1, 1, client, u"1");
    Put(2, 1, number, u"J-2");
    Put(2, 2, number, u"");
    Put(2, 2, done, u"");
    Put(5, 1, number, u"J-5");
    return !::testing::Test::HasFailure();
  }
  // One stored row, as it lies in the table.
  void Put(UINT object, UINT instance, UINT attribute, const char16_t* text) {
    CRKSQLite::CStatement s(&base.Engine().DB());
    ASSERT_EQ(s.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(?1,?2,?3,?4)"), 0);
    s.BindInt(1, object);
    s.BindInt(2, attribute);
    s.BindInt(3, instance);
    s.BindString(4, text);
    ASSERT_EQ(s.Execute(), 0);
  }
  testsupport::TestFolder& Folder() { return base.program.framed.folder; }
  // A folder of its own for the exports, so that nothing else lies there.
  std::string Out(const std::string& name) {
    std::filesystem::create_directories(Folder().Posix("out"));
    return Folder().Posix("out/" + name);
  }
  CString OutWin(const std::string& name) {
    Out(name);
    return CString(Folder().Win(u"out\\" + plat::FromUtf8(name)).c_str());
  }
  std::vector<std::string> OutEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder().Posix("out")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Attributed base;
  bool ready = false;
  UINT clients = 0, name = 0, city = 0, job = 0, number = 0, fee = 0, budget = 0, client = 0, orphan = 0, done = 0,
       zeta = 0;
};

// The texts of the nodes the path selects, in document order; their names
// for a path written "names:path".
std::vector<std::string> AttrExportSelect(IXMLDOMDocument2Ptr& document, const std::string& path) {
  const bool names = path.rfind("names:", 0) == 0;
  std::vector<std::string> texts;
  IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(plat::FromUtf8(names ? path.substr(6) : path).c_str()));
  if (!nodes) return {"(no list)"};
  for (LONG i = 0; i < nodes->Getlength(); ++i) {
    IXMLDOMNodePtr node = nodes->Getitem(i);
    texts.push_back(plat::ToUtf8((names ? node->GetnodeName() : node->Gettext()).str().view()));
  }
  return texts;
}

// The file's lines without the writer's indentation, empty ones dropped.
std::string AttrExportUnindented(const std::string& text) {
  std::istringstream lines(text);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of('\t');
    if (start == std::string::npos) continue;
    out += line.substr(start) + "\n";
  }
  return out;
}

void AttrExportWriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(TaskAttributesExport, TheFileKeepsTheFormatsRules) {
  if (!testsupport::InFreshProcess()) return;
  AttrExportProgram program;
  ASSERT_TRUE(program.ready);
  const std::string job = std::to_string(program.job), clients = std::to_string(program.clients);
  const std::string jobSchema = "/vxsdb/schema/domain[@oid='" + job + "']";
  const std::string clientsData = "/vxsdb/data/domain[@oid='" + clients + "']";
  const std::string jobData = "/vxsdb/data/domain[@oid='" + job + "']";
  struct Row {
    std::string path;
    std::vector<std::string> withData, schemaOnly;
  };
  using S = std::vector<std::string>;
  const std::vector<Row> rows = {
      {"/vxsdb/@version", {"1.0"}, {"1.0"}},
      {"/vxsdb/schema/domain/name", {"Clients", "Job", "Zeta"}, {"Clients", "Job", "Zeta"}},
      {"/vxsdb/schema/domain/@oid", {clients, job, std::to_string(program.zeta)}, {clients, job, std::to_string(program.zeta)}},
      // no desc for an empty description
      {"/vxsdb/schema/domain/desc", {"The agency's clients"}, {"The agency's clients"}},
      {"/vxsdb/schema/domain/class", {"global", "file", ""}, {"global", "file", ""}},
      // an empty flags element on every set
      {"/vxsdb/schema/domain/flags", {"", "", ""}, {"", "", ""}},
      {"/vxsdb/schema/domain[name='Zeta']/attribute", {}, {}},
      {jobSchema + "/attribute/name",
       {"number", "fee", "budget", "client", "orphan", "done"},
       {"number", "fee", "budget", "client", "orphan", "done"}},
      {jobSchema + "/attribute/type",
       {"string", "currency", "currency", "reference", "reference", "bool"},
       {"string", "currency", "currency", "reference", "reference", "bool"}},
      {"/vxsdb/schema/domain/attribute[name='name']/desc", {"Full name"}, {"Full name"}},
      // the set's own order: city was moved before name
      {"/vxsdb/schema/domain[name='Clients']/attribute/name", {"city", "name"}, {"city", "name"}},
      {"/vxsdb/schema/domain[name='Clients']/attribute/sort_order", {"0", "1"}, {"0", "1"}},
      // flags only where one is set
      {"/vxsdb/schema/domain/attribute/flags", {"hasdefault,unique", "hasdefault"}, {"hasdefault,unique", "hasdefault"}},
      // a currency symbol for every currency, empty or not, and for nothing else
      {"/vxsdb/schema/domain/attribute/currency_symbol", {"EUR", ""}, {"EUR", ""}},
      {jobSchema + "/attribute[name='client']/domain_ref", {"Clients"}, {"Clients"}},
      {jobSchema + "/attribute[name='client']/domain_ref/@oid", {clients}, {clients}},
      {jobSchema + "/attribute[name='client']/attribute_ref", {"name"}, {"name"}},
      {jobSchema + "/attribute[name='client']/attribute_ref/@oid",
       {std::to_string(program.name)},
       {std::to_string(program.name)}},
      // a reference whose set is gone has neither
      {jobSchema + "/attribute[name='orphan']/domain_ref", {}, {}},
      {jobSchema + "/attribute[name='orphan']/attribute_ref", {}, {}},
      {jobSchema + "/attribute[name='number']/default", {"J-0"}, {"J-0"}},
      // a reference's default: the stored number with data, its text and number without
      {jobSchema + "/attribute[name='client']/default", {"1"}, {"Ann & <Co>"}},
      {jobSchema + "/attribute[name='client']/default/@oid", {}, {"1"}},
      {jobSchema + "/attribute[name='fee']/default", {}, {}},
      {"names:/vxsdb/*", {"schema", "data", "files"}, {"schema"}},
      // sets without values have no data domain
      {"/vxsdb/data/domain/@oid", {clients, job}, {}},
      {clientsData + "/o/@obj", {"0"}, {}},
      {clientsData + "/o/i/@inst", {"1", "2"}, {}},
      // the five escapes read back; empty values are not written, an
      // instance of empty values is an empty element
      {clientsData + "/o/i[@inst='1']/v", {"O'Hara \"Q\"", "Ann & <Co>"}, {}},
      {clientsData + "/o/i[@inst='1']/v/@a", {std::to_string(program.city), std::to_string(program.name)}, {}},
      {clientsData + "/o/i[@inst='2']/node()", {}, {}},
      {jobData + "/o/@obj", {"1", "2", "5"}, {}},
      {jobData + "/o[@obj='1']/i/v", {"J-1", "12.5", "1"}, {}},
      {jobData + "/o[@obj='2']/i/@inst", {"1", "2"}, {}},
      {jobData + "/o[@obj='2']/i[@inst='2']/node()", {}, {}},
      // the files of the data part; object 0 is no file
      {"/vxsdb/files/f/@oid", {"1", "2", "5"}, {}},
      {"/vxsdb/files/f", {"C:\\Fixture\\IMG_1.jpg", "C:\\Fixture\\F2\\IMG_2.jpg", "C:\\Fixture\\F2\\IMG_5.jpg"}, {}},
      {"/vxsdb/files/f/@crc", {"0xabcdef", "0x2", "0x5"}, {}},
      // both halves of the serial without leading zeros
      {"/vxsdb/files/f/@mser", {"AB-12", "1A2B-3C4D", "1A2B-3C4D"}, {}},
  };
  const CString withData = program.OutWin("with-data.xml");
  const CString schemaOnly = program.OutWin("schema.xml");
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(withData));
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(schemaOnly, 0, {}));
  for (const bool data : {true, false}) {
    SCOPED_TRACE(data ? "with data" : "schema only");
    IXMLDOMDocument2Ptr document;
    CString error;
    ASSERT_TRUE(VXXML::LoadDocument(data ? withData : schemaOnly, document, error)) << plat::ToUtf8(error.view());
    for (const Row& row : rows) EXPECT_EQ(AttrExportSelect(document, row.path), data ? row.withData : row.schemaOnly) << row.path;
  }
  const std::string bytes = testsupport::FileBytes(program.Out("with-data.xml"));
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with its mark";
  EXPECT_EQ(program.OutEntries(), (S{"schema.xml", "with-data.xml"})) << "nothing left aside";
}

TEST(TaskAttributesExport, TheWholeFileIsTheCommittedOne) {
  if (!testsupport::InFreshProcess()) return;
  AttrExportProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(program.OutWin("fixed.xml")));
  const std::string bytes = testsupport::FileBytes(program.Out("fixed.xml"));
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(AttrExportUnindented(bytes.substr(3)), AttrExportUnindented(kAttrExportExpected)) << bytes;
}

TEST(TaskAttributesExport, SetNamesAndTheSelectionChooseWhatIsWritten) {
  if (!testsupport::InFreshProcess()) return;
  AttrExportProgram program;
  ASSERT_TRUE(program.ready);
  const CString path = program.OutWin("chosen.xml");
  // No file window is active, so no file is selected: all files count.
  ASSERT_TRUE(CRKTaskAttributes().ExportXML(path, CRKTaskAttributes::eExportData | CRKTaskAttributes::eExportSelection,
                                            {u"Job", u"job", u"Nothing"}));
  IXMLDOMDocument2Ptr document;
  CString error;
  ASSERT_TRUE(VXXML::LoadDocument(path, document, error)) << plat::ToUtf8(error.view());
  EXPECT_EQ(AttrExportSelect(document, "/vxsdb/schema/domain/name"), (std::vector<std::string>{"Job"}));
  EXPECT_EQ(AttrExportSelect(document, "/vxsdb/data/domain/o/@obj"), (std::vector<std::string>{"1", "2", "5"}));
  EXPECT_EQ(AttrExportSelect(document, "/vxsdb/files/f/@oid"), (std::vector<std::string>{"1", "2", "5"}));
}

TEST(TaskAttributesExport, AFailedExportLeavesTheEarlierFileAsItWas) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  AttrExportProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.base.program.log.Open(program.Folder().Win(u"task-log.txt"), 10));
  const std::string target = program.Out("export.xml");
  const CString targetWin = program.OutWin("export.xml");
  AttrExportWriteFile(target, "earlier export");
  const std::vector<std::string> only = {"export.xml"};
  {
    SCOPED_TRACE("cancelled after the first object");
    size_t polled = 0;
    CRKTaskAttributes::SetExportProgressHookForTesting([&](CRKProgressDialogHelper* progress, size_t) {
      ASSERT_NE(progress->GetDialog(), nullptr);
      ++polled;
      progress->GetDialog()->m_bCancelled = true;
    });
    const auto unhook = plat::MakeScopeExit([] { CRKTaskAttributes::SetExportProgressHookForTesting(nullptr); });
    std::string said;
    bool result = true;
    said = appevents::Said(program.Folder(), [&] { result = CRKTaskAttributes().ExportXML(targetWin); });
    EXPECT_FALSE(result);
    EXPECT_EQ(polled, 1u);
    EXPECT_EQ(said, "") << "a cancel is the user's own";
    EXPECT_EQ(testsupport::FileBytes(target), "earlier export");
    EXPECT_EQ(program.OutEntries(), only);
    program.base.program.log.Close();
    EXPECT_NE(testsupport::LogFileAsUtf8(program.Folder().Posix("task-log.txt")).find("Aborted by user"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("the writer cannot put its file in place");
    CRKTaskAttributes::SetExportWriteHookForTesting([](const CString& aside) {
      // A folder where the file aside should go: the writer's move fails.
      const std::string posix = plat::ToPosixPath(aside.str()).value_or("");
      ASSERT_FALSE(posix.empty());
      std::filesystem::remove(posix);
      std::filesystem::create_directory(posix);
    });
    const auto unhook = plat::MakeScopeExit([] { CRKTaskAttributes::SetExportWriteHookForTesting(nullptr); });
    std::string said;
    bool result = true;
    said = appevents::Said(program.Folder(), [&] { result = CRKTaskAttributes().ExportXML(targetWin); });
    EXPECT_FALSE(result);
    EXPECT_NE(said.find("Export failed"), std::string::npos) << said;
    EXPECT_EQ(testsupport::FileBytes(target), "earlier export");
  }
  {
    SCOPED_TRACE("the values cannot be read");
    CRKSQLite& db = program.base.Engine().DB();
    ASSERT_EQ(db.Execute(u"ALTER TABLE vxsdb_data RENAME TO attrexport_hidden"), 0);
    std::string said;
    bool result = true;
    said = appevents::Said(program.Folder(), [&] { result = CRKTaskAttributes().ExportXML(targetWin); });
    ASSERT_EQ(db.Execute(u"ALTER TABLE attrexport_hidden RENAME TO vxsdb_data"), 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(said, "") << "the log tells why";
    EXPECT_EQ(testsupport::FileBytes(target), "earlier export");
  }
  {
    SCOPED_TRACE("an exception just before the write");
    for (const std::string& name : program.OutEntries())
      if (name != "export.xml") std::filesystem::remove_all(program.Out(name));
    CRKTaskAttributes::SetExportWriteHookForTesting([](const CString&) { throw std::runtime_error("injected"); });
    const auto unhook = plat::MakeScopeExit([] { CRKTaskAttributes::SetExportWriteHookForTesting(nullptr); });
    std::string said;
    bool result = true;
    said = appevents::Said(program.Folder(), [&] { result = CRKTaskAttributes().ExportXML(targetWin); });
    EXPECT_FALSE(result);
    EXPECT_EQ(testsupport::FileBytes(target), "earlier export");
    EXPECT_EQ(program.OutEntries(), only) << "the file aside is gone";
  }
  {
    SCOPED_TRACE("a success replaces it");
    EXPECT_TRUE(CRKTaskAttributes().ExportXML(targetWin));
    EXPECT_NE(testsupport::FileBytes(target).find("<vxsdb "), std::string::npos);
    EXPECT_EQ(program.OutEntries(), only);
  }
}

TEST(TaskAttributesExport, TheDialogsFileIsReplacedOnlyWhenTheUserAgreesAndMay) {
  if (!testsupport::InFreshProcess()) return;
  // No, then Yes and OK to the read-only file, then Yes.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6,1,6");
  AttrExportProgram program;
  ASSERT_TRUE(program.ready);
  const std::string target = program.Out("export.xml");
  const CString targetWin = program.OutWin("export.xml");
  AttrExportWriteFile(target, "earlier export");
  const auto run = [&](bool& result) {
    return appevents::Said(program.Folder(), [&] {
      result = CRKTaskAttributes().ExportXML(targetWin, CRKTaskAttributes::eExportData, {});
    });
  };
  bool result = true;
  std::string said = run(result);
  EXPECT_FALSE(result);
  EXPECT_NE(said.find("Replace "), std::string::npos) << said;
  EXPECT_NE(said.find("-> 7"), std::string::npos) << said;
  EXPECT_EQ(testsupport::FileBytes(target), "earlier export");

  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  said = run(result);
  EXPECT_FALSE(result);
  EXPECT_NE(said.find("Read-only"), std::string::npos) << said;
  EXPECT_EQ(testsupport::FileBytes(target), "earlier export");

  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  said = run(result);
  EXPECT_TRUE(result);
  EXPECT_NE(testsupport::FileBytes(target).find("<vxsdb "), std::string::npos);
  EXPECT_EQ(program.OutEntries(), (std::vector<std::string>{"export.xml"}));

  // Without the dialog there is nothing to export to.
  EXPECT_FALSE(CRKTaskAttributes().ExportXML(CString()));
}

}  // namespace
}  // namespace attrtasktest
