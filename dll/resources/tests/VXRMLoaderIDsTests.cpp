// The numbering of one load: id_map, stock_id and context_table (written
// numbers, base_id counting, automatic numbers, 0 adding nothing, the first
// definition winning, id_map before stock_id, numbers beyond 32 bits
// refused), the tables that number their resource ids, and the constants.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"

namespace {


// One entry that a map must hold. The id is a bare pointer, so its text must outlive the check:
// the tables below use literals, and the generated test keeps CString objects alive for it.
struct Expected {
  const char16_t* id;
  LONG number;
  VXRMIDMap::SME::EType type;
};

// Checks the whole map and not just the listed ids: the size must match and each listed id must be
// found, so an extra entry fails as well as a missing one. This needs the expected ids to be
// distinct, since an id listed twice would raise the expected size.
void ExpectMap(const VXRMIDMap& map, const std::vector<Expected>& expected, const std::string& what) {
  EXPECT_EQ(map.Items().size(), expected.size()) << what;
  for (const Expected& e : expected) {
    // Starts from the opposite of the expected type, so a lookup that leaves the out parameter
    // alone cannot pass by chance.
    VXRMIDMap::SME::EType type = e.type == VXRMIDMap::SME::EType::eStockID ? VXRMIDMap::SME::EType::eResourceID : VXRMIDMap::SME::EType::eStockID;
    EXPECT_EQ(map.MapStrID(e.id, &type), e.number) << what << ": " << resourcetest::Utf8(e.id);
    EXPECT_EQ(type, e.type) << what << ": " << resourcetest::Utf8(e.id);
  }
}

TEST(RMLoaderIDs, IdSectionsNumberAsWrittenOrFromTheirBase) {
  const VXRMIDMap::SME::EType R = VXRMIDMap::SME::EType::eResourceID, S = VXRMIDMap::SME::EType::eStockID;
  struct Case {
    const char* what;
    // A list of pairs and not a map, because the order of the sections is itself under test: one
    // case puts stock_id before id_map.
    std::vector<std::pair<std::string, std::string>> sections;
    std::vector<Expected> global;
  };
  // In the first case A takes 100, B keeps its written 7 without moving the count, C takes 101,
  // the repeated A still uses up 102, and D gets 103. With base 0 the first id asks the map for an
  // automatic number and gets 1; the count then reaches 1 for B and 2 for C, so A and B share a
  // number. Z, written as 0, is left out of the expected list, so the size check proves that it
  // was not added. 0xFFFFFFFF fills all 32 bits and reads as -1.
  const std::vector<Case> cases = {
      {"base 100 counts on past a repeated id",
       {{"id_map", "<base_id>100</base_id><rid resid=\"A\"/><rid resid=\"B\">7</rid><rid resid=\"C\"/>"
                   "<rid resid=\"A\"/><rid resid=\"D\"/>"}},
       {{u"A", 100, R}, {u"B", 7, R}, {u"C", 101, R}, {u"D", 103, R}}},
      {"0 adds nothing, hexadecimal and trailing text",
       {{"id_map", "<rid resid=\"Z\">0</rid><rid resid=\"H\">0x1F</rid><rid resid=\"T\">12abc</rid>"
                   "<rid resid=\"N\"> -4</rid><rid resid=\"M\">0xFFFFFFFF</rid><rid resid=\"L\">2147483647</rid>"}},
       {{u"H", 31, R}, {u"T", 12, R}, {u"N", -4, R}, {u"M", -1, R}, {u"L", 2147483647, R}}},
      {"base 0 asks for the map's automatic numbers first",
       {{"id_map", "<base_id>0</base_id><rid resid=\"A\"/><rid resid=\"B\"/><rid resid=\"C\"/>"}},
       {{u"A", 1, R}, {u"B", 1, R}, {u"C", 2, R}}},
      {"a hexadecimal base",
       {{"id_map", "<base_id>0x10</base_id><rid resid=\"A\"/>"}},
       {{u"A", 16, R}}},
      {"id_map before stock_id, the first definition wins",
       {{"id_map", "<rid resid=\"ID_BOTH\">300</rid><rid resid=\"ID_OWN\">301</rid><rid resid=\"ID_OWN\">999</rid>"},
        {"stock_id", "<rid resid=\"ID_BOTH\">57600</rid><rid resid=\"ID_STOCK\">57601</rid>"}},
       {{u"ID_BOTH", 300, R}, {u"ID_OWN", 301, R}, {u"ID_STOCK", 57601, S}}},
      {"the file order of the sections does not matter",
       {{"stock_id", "<rid resid=\"ID_BOTH\">57600</rid>"}, {"id_map", "<rid resid=\"ID_BOTH\">300</rid>"}},
       {{u"ID_BOTH", 300, R}}},
      {"comments and other children are passed over",
       {{"id_map", "<!-- c --><other resid=\"O\">5</other><rid resid=\"A\">5</rid>"}},
       {{u"A", 5, R}}},
  };
  // Each case gets its own folder, loader and run, so no id or automatic number carries over from
  // the case before.
  for (const Case& c : cases) {
    testsupport::TestFolder folder;
    VXRMLoader loader(nullptr);
    resourcetest::LoaderRun run;
    ASSERT_TRUE(run.Load(loader, resourcetest::SmallResourceFile(c.sections).WriteTo(folder, "res.xml"))) << c.what << ": "
                                                                                             << resourcetest::Utf8(run.error);
    ExpectMap(loader.GlobalIDs(), c.global, c.what);
  }
}

// Each table keeps a map and a count of its own, which is why the number 1 comes back in the menu,
// bitmap, icon and object property maps. An id already in the global map brings its number and its
// type along.
TEST(RMLoaderIDs, TablesNumberTheirIdsFromTheGlobalMapOrTheirOwnBase) {
  const VXRMIDMap::SME::EType R = VXRMIDMap::SME::EType::eResourceID, S = VXRMIDMap::SME::EType::eStockID;
  testsupport::TestFolder folder;
  // With base 32000, ID_NEW takes 32000, ID_FILE_OPEN takes 100 from id_map, ID_NEXT takes 32001
  // and ID_LOOSE, outside the group, 32002. The repeated ID_NEW uses up no number here, unlike a
  // repeated id in id_map. The cmd without a resid adds no entry.
  const auto file = resourcetest::SmallResourceFile({
      {"id_map", "<rid resid=\"ID_FILE_OPEN\">100</rid>"},
      {"stock_id", "<rid resid=\"ID_APP_EXIT\">57665</rid>"},
      {"command_table",
       "<base_id>32000</base_id><command_group><cmd resid=\"ID_NEW\"/><cmd resid=\"ID_FILE_OPEN\" desc=\"opens\"/>"
       "<cmd resid=\"ID_NEXT\"/><cmd resid=\"ID_NEW\"/><cmd resid=\"ID_APP_EXIT\"/></command_group>"
       "<cmd resid=\"ID_LOOSE\"/><cmd/>"},
      {"menu_table", "<base_id>abc</base_id><menu resid=\"IDR_MAIN\"><x resid=\"ID_FILE_OPEN\"/></menu>"},
      {"bitmap_table", "<base_id>-3</base_id><bitmap resid=\"IDB_A\"/><bitmap resid=\"IDB_B\"/>"},
      {"icon_table", "<base_id>0</base_id><icon resid=\"IDI_A\"/>"},
      {"object_properties_table", "<property_group><property resid=\"OP_A\"><name xml:lang=\"x-default\">A</name>"
                                  "</property><x><y resid=\"OP_DEEP\"/></x>"
                                  "</property_group>"},
  });
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  // A command in the global map takes its number and uses up no automatic one.
  ExpectMap(loader.CommandIDs(),
            {{u"ID_NEW", 32000, R}, {u"ID_FILE_OPEN", 100, R}, {u"ID_NEXT", 32001, R}, {u"ID_APP_EXIT", 57665, S},
             {u"ID_LOOSE", 32002, R}},
            "command_table");
  // The description comes from the cmd element even though the number comes from the global map.
  EXPECT_EQ(loader.CommandIDs().Items().at(u"ID_FILE_OPEN").strDesc, CString(u"opens"));
  // A base that is not a number leaves the automatic numbers from 1. The nested x element is
  // numbered too, so it is the resid attribute that counts and not the element name.
  ExpectMap(loader.MenuIDs(), {{u"IDR_MAIN", 1, R}, {u"ID_FILE_OPEN", 100, R}}, "menu_table with base abc");
  // A negative base is not used either: the count starts at 1, not at -3.
  ExpectMap(loader.BitmapIDs(), {{u"IDB_A", 1, R}, {u"IDB_B", 2, R}}, "bitmap_table with base -3");
  ExpectMap(loader.IconIDs(), {{u"IDI_A", 1, R}}, "icon_table with base 0");
  // OP_DEEP lies two levels below the group in elements that are not properties, and still gets
  // the next number.
  ExpectMap(loader.ObjectPropertyIDs(), {{u"OP_A", 1, R}, {u"OP_DEEP", 2, R}}, "object_properties_table");
}

TEST(RMLoaderIDs, GeneratedFilesNumberEveryKindOfId) {
  for (unsigned seed : {1u, 7u, 42u}) {
    testsupport::TestFolder folder;
    testsupport::ResourceFileContents contents;
    // The generator reports what it wrote into contents, so the expected numbers below do not come
    // from the loader under test.
    const auto file = testsupport::CompleteResourceFile(3, seed, &contents);
    VXRMLoader loader(nullptr);
    resourcetest::LoaderRun run;
    ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "orvida5res.xml"))) << seed << ": " << resourcetest::Utf8(run.error);
    const std::string what = "seed " + std::to_string(seed);
    std::vector<Expected> global;
    std::vector<CString> ids;
    // All ids are converted before the next loop takes pointers to their text. Taking them while
    // the vector still grows could leave pointers to moved strings.
    for (const auto& [id, number] : contents.globalIDs) ids.emplace_back(id.c_str());
    for (size_t i = 0; i < ids.size(); ++i)
      global.push_back({ids[i].GetString(), contents.globalIDs[i].second, VXRMIDMap::SME::EType::eResourceID});
    std::vector<CString> stock;
    for (const auto& [id, number] : contents.stockIDs) stock.emplace_back(id.c_str());
    for (size_t i = 0; i < stock.size(); ++i)
      global.push_back({stock[i].GetString(), contents.stockIDs[i].second, VXRMIDMap::SME::EType::eStockID});
    ExpectMap(loader.GlobalIDs(), global, what + " global");
    // These named objects own the text that the expected entries point to; temporaries would be
    // gone before the check runs.
    const CString first(contents.commandIDs[0].c_str()), second(contents.commandIDs[1].c_str());
    // The first global id and the first stock id of the generator must be ID_FILE_OPEN and
    // ID_APP_EXIT for these numbers to fit. The two other commands count from 32000.
    ExpectMap(loader.CommandIDs(),
              {{u"ID_FILE_OPEN", contents.globalIDs[0].second, VXRMIDMap::SME::EType::eResourceID},
               {u"ID_APP_EXIT", contents.stockIDs[0].second, VXRMIDMap::SME::EType::eStockID},
               {first.GetString(), 32000, VXRMIDMap::SME::EType::eResourceID},
               {second.GetString(), 32001, VXRMIDMap::SME::EType::eResourceID}},
              what + " commands");
    std::vector<CString> context;
    for (const auto& [id, number] : contents.contextIDs) context.emplace_back(id.c_str());
    // Context ids arrive in the map of the run and not in one of the loader's maps, so they are
    // looked up there, by number only.
    for (size_t i = 0; i < context.size(); ++i)
      EXPECT_EQ(run.contextIDs.MapStrID(context[i], nullptr), contents.contextIDs[i].second) << what;
    EXPECT_EQ(run.contextIDs.Items().size(), context.size()) << what;
    EXPECT_EQ(loader.Constants().size(), contents.constants.size()) << what;
  }
}

TEST(RMLoaderIDs, ConstantsKeepTheirFirstValueAndReplaceBracketedNames) {
  testsupport::TestFolder folder;
  // The doubled backslash puts a backslash and the letter n into the file, not a line break. The
  // second x is dropped, which leaves two constants.
  const auto file = resourcetest::SmallResourceFile(
      {{"const_table", "<const name=\"x\">1</const><const name=\"x\">2</const><const name=\"raw\">a\\nb [[x]]</const>"}});
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  ASSERT_EQ(loader.Constants().size(), 2u);
  // The key is stored with its brackets, so it is the very text that expansion searches for.
  EXPECT_EQ(loader.Constants().at(u"[[x]]"), CString(u"1"));
  // Values are kept as written.
  EXPECT_EQ(loader.Constants().at(u"[[raw]]"), CString(u"a\\nb [[x]]"));
  EXPECT_EQ(loader.ExpandText(u"[[x]]+[[x]]", true), CString(u"1+1"));
}

}  // namespace
