// Tag differences of files pending write-back, on a store loaded from rows
// of the test: the items and their order, the writer commands with the XMP
// housekeeping, folding, a batch that cannot be read, and the road into a
// real file through the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabaseTagDiff.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using TagDiffSOptions = SVXPIMetadataInfo::SOptions;
using TagDiffWriter = VXETWrapper::Writer;

// Tags with the keys of the standard slots they stand for (their ids are
// the tests' own), the tool's group names that make the writer names.
constexpr const char16_t* kTagDiffTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::xmp'), (2, 1, 'XMP::dc'), (3, 1, 'XMP::Lightroom'), "
    u"(4, 1, 'IPTC::ApplicationRecord'), (5, 1, 'Composite'), (6, 1, 'XMP::photoshop'), (7, 1, 'XMP::iptcExt'), "
    u"(8, 1, 'Exif::Main'), (9, 1, 'XMP::xmpMM'), (10, 1, 'MWG::Regions'), (11, 1, 'XMP::other');"
    u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'XMP'), (1, 1, 'XMP-xmp'), (2, 1, 'XMP-dc'), (3, 1, 'XMP-lr'), "
    u"(4, 1, 'IPTC'), (5, 1, 'Composite'), (6, 1, 'XMP-photoshop'), (7, 1, 'XMP-iptcExt'), (8, 0, 'EXIF'), "
    u"(8, 1, 'IFD0'), (9, 1, 'XMP-xmpMM'), (10, 1, 'MWG'), (11, 1, 'XMP-other');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(26, 3, 5, 'Keywords', 'Keywords', 0, 2, 'string', 0, 1, 2), "
    u"(44, 0, 1, 'Rating', 'Rating', 0, 200, 'real', 0, 1, 1), "
    u"(48, 0, 1, 'Label', 'Label', 0, 2, 'string', 0, 1, 1), "
    u"(55, 0, 4, '0', 'ApplicationRecordVersion', 0, 100, 'int16u', 0, 1, 1), "
    u"(56, 0, 4, '25', 'Keywords', 0, 2, 'string', 0, 1, 3), "
    u"(78, 0, 9, 'DocumentID', 'DocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(79, 0, 9, 'OriginalDocumentID', 'OriginalDocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(85, 0, 3, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 3), "
    u"(90, 0, 4, '90', 'City', 0, 2, 'string', 0, 1, 1), "
    u"(96, 0, 6, 'City', 'City', 0, 2, 'string', 0, 1, 1), "
    u"(97, 0, 7, 'LocationShownCity', 'LocationShownCity', 0, 2, 'string', 0, 1, 1), "
    u"(107, 0, 2, 'subject', 'Subject', 0, 2, 'string', 0, 1, 3), "
    u"(120, 0, 2, 'title', 'Title', 0, 2000, 'lang-alt', 0, 1, 32769), "
    u"(121, 0, 2, 'rights', 'Rights', 0, 2000, 'lang-alt', 0, 1, 32769), "
    u"(150, 0, 11, 'Blob', 'Blob', 0, 2, 'string', 0, 1, 16777217), "
    u"(155, 0, 10, 'Regions', 'RegionInfo', 0, 2, 'struct', 0, 1, 16777217), "
    u"(208, 3, 5, 'City', 'City', 0, 2, 'string', 0, 1, 0), "
    u"(271, 0, 8, '271', 'Make', 0, 2, 'string', 0, 1, 1), "
    u"(274, 0, 8, '274', 'Orientation', 0, 101, 'int16u', 0, 1, 1);";

// A catalogue file of the test's folder: id, name, format.
struct STagDiffFile {
  UINT id;
  const char16_t* name;
  UINT format;
};

class TagDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = &db_.Create();
    Engine().SetMDOptionsForTesting({{u".JPG", Options()}, {u".TIF", Options()}});
  }
  static TagDiffSOptions Options() {
    TagDiffSOptions options;
    options.IPTC = options.EXIF = options.XMP = 0xB;
    options.User = 0;
    return options;
  }
  // A JPEG that takes XMP, and IPTC and EXIF made where missing.
  void SOptionsForEndToEnd() {
    TagDiffSOptions options = Options();
    options.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    Engine().SetMDOptionsForTesting({{u".JPG", options}});
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKSQLite& DB() { return Engine().DB(); }
  static GUID Ltid(UINT id) {
    GUID guid{};
    guid.Data1 = 0xA0B0C000 + id;
    guid.Data4[7] = static_cast<BYTE>(id);
    return guid;
  }
  static std::u16string LtidText(UINT id) { return VXGUID::GUIDToString(Ltid(id), true, false).GetString(); }

  // Tags, the rows of the test, the catalogue's files in the test's folder;
  // then the store loaded as a program start loads it.
  void Load(const char16_t* rows, std::initializer_list<STagDiffFile> files) {
    ASSERT_EQ(DB().Execute(kTagDiffTags), 0);
    if (rows) {
      ASSERT_EQ(DB().Execute(rows), 0);
    }
    std::vector<UINT> ids;
    for (const STagDiffFile& f : files) ids.push_back(f.id);
    {
      testsupport::CatalogTables tables(DB());
      ASSERT_EQ(tables.PutHeader(1, 20, 3), 0);
      testsupport::PutSpecialGroups(tables);
      ASSERT_TRUE(metabasetest::PutFolderOnItsVolume(tables, folder_.Win(), ids));
      for (const STagDiffFile& f : files) {
        CRKCatFile5 record(f.name, f.id, 1);
        record.Properties().Format = f.format;
        record.Properties().Ltid = Ltid(f.id);
        tables.Put(record);
      }
    }
    Engine().Catalog().Open();
    ASSERT_TRUE(store_->Open(&DB(), u"en", u"en", false));
    // The configuration's tag data rules: titles in languages, XML values.
    SetFlags(*store_, {{120, 0x8001}, {121, 0x8001}, {150, 0x1000001}, {155, 0x1000001}});
    ASSERT_EQ(store_->GetTagOid(mbslot::kRating), 44u);
    ASSERT_EQ(store_->GetTagOid(mbslot::kHierarchicalKeywords), 85u);
  }
  static void SetFlags(VXMetabase& store, std::initializer_list<std::pair<UINT, UINT>> flags) {
    for (auto& [id, group] : store.Groups())
      for (auto& [key, tag] : group.tags)
        for (const auto& [oid, value] : flags)
          if (tag->oid == oid) tag->flags = value;
  }
  std::vector<std::string> Items(const VXMetabaseTagDiff& diff, UINT fileId) {
    std::vector<std::string> out;
    const auto entry = diff.Diff().find(fileId);
    if (entry == diff.Diff().end()) return out;
    for (const auto& item : entry->second.items) out.push_back(plat::ToUtf8(item.ToString()));
    return out;
  }
  std::vector<std::string> Commands(const TagDiffWriter& writer) {
    std::vector<std::string> out;
    for (const std::u16string& c : writer.Commands()) out.push_back(plat::ToUtf8(c));
    return out;
  }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder folder_;
};

// File 1 carries IPTC, EXIF and XMP; its hierarchical keywords are pending.
constexpr const char16_t* kTagDiffCases =
    u"INSERT INTO md_tag_data_wb (oid, tag_oid, lang, flags) VALUES (1, 85, 'en', 0), (1, 48, 'de', 0), (1, 121, NULL, 0);"
    u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
    u"(1, 26, 'Harbour', 'Harbour', NULL, 2), "
    u"(1, 44, '3.0', '3.0', NULL, 2), "
    u"(1, 55, '4', '4', NULL, 0), "
    u"(1, 56, 'Harbour', 'Harbour', NULL, 0), (1, 56, 'Old', 'Old', NULL, 0), "
    u"(1, 85, 'Places|Harbour', 'Places|Harbour', NULL, 2), "
    u"(1, 107, 'Harbour', 'Harbour', NULL, 0), (1, 107, 'Meer', 'Meer', 'de', 0), "
    u"(1, 107, 'Gone', 'Gone', NULL, 4), "
    u"(1, 120, 'Hello', 'Hello', 'en', 2), (1, 120, 'Hallo', 'Hallo', 'de', 2), (1, 120, 'Kept', 'Kept', 'en', 0), "
    u"(1, 121, '', '', 'en', 2), "
    u"(1, 150, '<x/>', '<x/>', NULL, 2), "
    u"(1, 208, 'Berlin', 'Berlin', NULL, 2), "
    u"(1, 274, 'Rotate 90 CW', '6', NULL, 16386), (1, 274, 'Horizontal (normal)', '1', NULL, 2), "
    u"(1, 78, 'xmp.did:own', 'xmp.did:own', NULL, 0);"
    // File 2: EXIF only, no XMP and no IPTC; a removed Make.
    u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
    u"(2, 271, 'Canon', 'Canon', NULL, 4), (2, 274, 'Mirror', '2', NULL, 2);"
    // File 6: pending hierarchical keywords without IPTC in the file.
    u"INSERT INTO md_tag_data_wb (oid, tag_oid, lang, flags) VALUES (6, 85, 'en', 0);"
    u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
    u"(6, 85, 'A|B', 'A|B', NULL, 2), (6, 107, 'B', 'B', NULL, 0);"
    // File 3: a rating above 5; file 4: two ratings; file 5: a label and an original document id.
    u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
    u"(3, 44, '7', '7', NULL, 2), "
    u"(4, 44, '2.0', '2.0', NULL, 2), (4, 44, '4.5', '4.5', NULL, 2), "
    u"(5, 48, 'Red', 'Red', NULL, 2), (5, 79, 'xmp.did:first', 'xmp.did:first', NULL, 0);";

TEST_F(TagDiffTest, ItemsInTheOrderOfRowsKeywordRemovalsAndValues) {
  Load(kTagDiffCases,
       {{1, u"a.jpg", 1}, {2, u"b.jpg", 1}, {3, u"c.tif", 2}, {4, u"d.jpg", 1}, {5, u"e.jpg", 1}, {6, u"f.jpg", 1}});
  VXMetabaseTagDiff diff(&Engine());
  ASSERT_TRUE(diff.CreateDiff({1, 2, 3, 4, 5, 6, 9}, 3, u"en"));
  EXPECT_EQ(diff.LangID(), u"en");
  // A file the catalogue does not know gets no entry.
  EXPECT_EQ(diff.Diff().size(), 6u);
  EXPECT_EQ(diff.Diff().count(9), 0u);
  EXPECT_EQ(Items(diff, 1), (std::vector<std::string>{
                                // The write-back rows of the language and those without one (none
                                // of "de"), then the flat keyword lists to be rewritten whole.
                                "[Delete        ] (   85) XMP-lr:HierarchicalSubject '' []",
                                "[Delete        ] (  121) XMP-dc:Rights '' []",
                                "[Delete        ] (   56) IPTC:Keywords '' []",
                                "[Delete        ] (  107) XMP-dc:Subject '' []",
                                // "3.0" becomes the whole number.
                                "[Insert/Update ] (   44) XMP-xmp:Rating '3' [en]",
                                "[InsertItem    ] (   56) IPTC:Keywords 'Harbour' [en]",
                                "[InsertItem    ] (   56) IPTC:Keywords 'Old' [en]",
                                "[InsertItem    ] (   85) XMP-lr:HierarchicalSubject 'Places|Harbour' [en]",
                                // Another language is left out, a removed list value makes no item.
                                "[InsertItem    ] (  107) XMP-dc:Subject 'Harbour' [en]",
                                "[Insert/Update ] (  120) XMP-dc:Title 'Hello' [en]",
                                // An empty text removes a tag that is not a list.
                                "[Delete        ] (  121) XMP-dc:Rights '' [en]",
                                "[Insert/Update ] (  150) XMP-other:Blob '<x/>' [en]",
                                // The composite goes to its sources.
                                "[Insert/Update ] (   96) XMP-photoshop:City 'Berlin' [en]",
                                "[Insert/Update ] (   97) XMP-iptcExt:LocationShownCity 'Berlin' [en]",
                                "[Insert/Update ] (   90) IPTC:City 'Berlin' [en]",
                                // The raw text where it is the authoritative one.
                                "[Insert/Update ] (  274) EXIF:Orientation# '6' [en]",
                                "[Insert/Update ] (  274) EXIF:Orientation 'Horizontal (normal)' [en]",
                            }));
  EXPECT_EQ(diff.Diff().at(1).nFlags, VXMetabaseTagDiff::SDiff::eNotOnlyRatingLabel);
  // No IPTC in the file and none may be made: its keywords stay out.
  EXPECT_EQ(Items(diff, 6), (std::vector<std::string>{"[Delete        ] (   85) XMP-lr:HierarchicalSubject '' []",
                                                      "[Delete        ] (  107) XMP-dc:Subject '' []",
                                                      "[InsertItem    ] (   85) XMP-lr:HierarchicalSubject 'A|B' [en]",
                                                      "[InsertItem    ] (  107) XMP-dc:Subject 'B' [en]"}));
  EXPECT_EQ(Items(diff, 2), (std::vector<std::string>{"[Delete        ] (  271) EXIF:Make '' [en]",
                                                      "[Insert/Update ] (  274) EXIF:Orientation 'Mirror' [en]"}));
  EXPECT_EQ(Items(diff, 3), std::vector<std::string>{"[Insert/Update ] (   44) XMP-xmp:Rating '7' [en]"});
  EXPECT_EQ(diff.Diff().at(3).nFlags, 0u);
  EXPECT_EQ(Items(diff, 4), (std::vector<std::string>{"[Insert/Update ] (   44) XMP-xmp:Rating '2.0' [en]",
                                                      "[Insert/Update ] (   44) XMP-xmp:Rating '4.5' [en]"}));
  EXPECT_EQ(diff.Diff().at(5).nFlags, 0u);
  // Different formats do not fold.
  EXPECT_FALSE(diff.SameFormat());
  EXPECT_FALSE(diff.CanFold());
  const std::string text = plat::ToUtf8(diff.ToString());
  EXPECT_EQ(text.rfind("TagDiff (lang: en) with 6 file(s).\r\n[1] " + plat::ToUtf8(folder_.Win(u"a.jpg")) +
                           " 17 changes. Flags: 2.\r\n[Delete        ] (   85)",
                       0),
            0u)
      << text;

  // Without the promotion hooks the rating stays as stored.
  ASSERT_TRUE(diff.CreateDiff(1, 0, u"en"));
  EXPECT_EQ(Items(diff, 1)[4], "[Insert/Update ] (   44) XMP-xmp:Rating '3.0' [en]");
}

TEST_F(TagDiffTest, WriterCommandsWithTheXmpHousekeeping) {
  Load(kTagDiffCases, {{1, u"a.jpg", 1}, {2, u"b.jpg", 1}, {3, u"c.tif", 2}, {5, u"e.jpg", 1}});
  // A plain link writes the title into the headline too; a thesaurus mapping does not.
  for (auto& [id, group] : store_->Groups())
    for (auto& [key, tag] : group.tags)
      if (tag->oid == 120) tag->links = {{96, 0}, {97, 1}};
  {
    // Without a language: the rows without one, values of every language,
    // multi-language values to x-default.
    VXMetabaseTagDiff diff(&Engine());
    TagDiffWriter writer(nullptr, 0);
    ASSERT_TRUE(diff.CreateDiff(1, 3, nullptr));
    ASSERT_TRUE(diff.ToWriter(1, writer));
    const std::vector<std::string> any = Commands(writer);
    EXPECT_EQ(any.front(), "-XMP-dc:Rights=");
    auto anyHas = [&](const std::string& c) { return std::find(any.begin(), any.end(), c) != any.end(); };
    EXPECT_TRUE(anyHas("-XMP-dc:Title-x-default=Hello"));
    EXPECT_TRUE(anyHas("-XMP-dc:Title-x-default=Hallo"));
    EXPECT_FALSE(anyHas("-XMP-lr:HierarchicalSubject="));
  }
  VXMetabaseTagDiff diff(&Engine());
  ASSERT_TRUE(diff.CreateDiff({1, 2, 3, 5}, 3, u"en"));
  TagDiffWriter writer(nullptr, 0);
  writer.AddCommand(u"-left=over");
  ASSERT_TRUE(diff.ToWriter(1, writer));
  // No separator: each list item is a command of its own.
  EXPECT_EQ(writer.GetSep(), u"");
  const std::vector<std::string> commands = Commands(writer);
  ASSERT_GE(commands.size(), 5u);
  // The rows of the language and those without one come first.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
            (std::vector<std::string>{"-XMP-lr:HierarchicalSubject=", "-XMP-dc:Rights=", "-IPTC:Keywords=",
                                      "-XMP-dc:Subject="}));
  auto has = [&](const std::string& c) { return std::find(commands.begin(), commands.end(), c) != commands.end(); };
  EXPECT_TRUE(has("-XMP-xmp:Rating=3"));
  EXPECT_TRUE(has("-IPTC:Keywords=Old"));
  EXPECT_TRUE(has("-XMP-dc:Title-en=Hello"));
  EXPECT_TRUE(has("-XMP-photoshop:City-en=Hello"));
  EXPECT_FALSE(has("-XMP-iptcExt:LocationShownCity-en=Hello"));
  EXPECT_TRUE(has("-EXIF:Orientation#=6"));
  EXPECT_TRUE(has("-XMP-dc:Rights="));
  // An XML-data tag other than the regions is left out.
  for (const std::string& c : commands) EXPECT_EQ(c.find("Blob"), std::string::npos) << c;
  // The file has a document id: creator tool, original id from it, new instance.
  const size_t n = commands.size();
  EXPECT_EQ(commands[n - 3], "-XMP:CreatorTool=Quelltar Orvida 5.8.0.3 (Windows)\r\n");
  // The file's own id goes through the writer's cleaning, as every value does.
  EXPECT_EQ(commands[n - 2], "-xmp:OriginalDocumentID=xmp.did:own");
  EXPECT_EQ(commands[n - 1].rfind("-xmp:InstanceID=xmp.iid:", 0), 0u);
  EXPECT_EQ(commands[n - 1].size(), std::string("-xmp:InstanceID=xmp.iid:\r\n").size() + 36);
  EXPECT_FALSE(has("-left=over"));

  // EXIF only on a file without XMP: no housekeeping.
  ASSERT_TRUE(diff.ToWriter(2, writer));
  EXPECT_EQ(Commands(writer), (std::vector<std::string>{"-EXIF:Make=", "-EXIF:Orientation=Mirror"}));
  // The rating alone: always; no ids in the file, both from the catalogue's GUID.
  ASSERT_TRUE(diff.ToWriter(3, writer));
  const std::vector<std::string> rating = Commands(writer);
  ASSERT_EQ(rating.size(), 5u);
  EXPECT_EQ(rating[0], "-XMP-xmp:Rating=7");
  EXPECT_EQ(rating[2], "-xmp:DocumentID=xmp.did:" + plat::ToUtf8(LtidText(3)));
  EXPECT_EQ(rating[3], "-xmp:OriginalDocumentID=xmp.did:" + plat::ToUtf8(LtidText(3)));
  // An original id without a document id: only the document id is added.
  ASSERT_TRUE(diff.ToWriter(5, writer));
  const std::vector<std::string> label = Commands(writer);
  ASSERT_EQ(label.size(), 4u);
  EXPECT_EQ(label[0], "-XMP-xmp:Label=Red");
  EXPECT_EQ(label[2], "-xmp:DocumentID=xmp.did:" + plat::ToUtf8(LtidText(5)));
  EXPECT_EQ(label[3].rfind("-xmp:InstanceID=xmp.iid:", 0), 0u);
  // A file without entry: false, the writer empty.
  EXPECT_FALSE(diff.ToWriter(4, writer));
  EXPECT_TRUE(writer.IsEmpty());

}

TEST_F(TagDiffTest, EqualItemsOfOneFormatFold) {
  Load(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
       u"(1, 44, '4', '4', NULL, 2), (2, 44, '4', '4', NULL, 2), (3, 44, '4', '4', NULL, 2), (4, 44, '5', '5', NULL, 2);",
       {{1, u"a.jpg", 1}, {2, u"b.jpg", 1}, {3, u"c.tif", 2}, {4, u"d.jpg", 1}});
  VXMetabaseTagDiff diff(&Engine());
  struct Case {
    std::vector<UINT> files;
    bool fold;
  } cases[] = {{{1, 2}, true}, {{1}, true}, {{}, true}, {{1, 2, 3}, false}, {{1, 2, 4}, false}, {{9, 1, 2}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.files));
    ASSERT_TRUE(diff.CreateDiff(c.files, 3, u"en"));
    EXPECT_EQ(diff.CanFold(), c.fold);
  }
}

TEST_F(TagDiffTest, ABatchThatCannotBeReadIsNoEmptyDiff) {
  Load(kTagDiffCases, {{1, u"a.jpg", 1}});
  VXMetabaseTagDiff diff(&Engine());
  ASSERT_TRUE(diff.CreateDiff(1, 3, u"en"));
  ASSERT_EQ(diff.Diff().size(), 1u);
  const std::u16string path = db_.Path();
  // Another connection holds the write lock; the engine waits for none.
  VXMetabase& store = db_.Reconnect(false, 0).Metabase();
  Engine().Catalog().Open();
  ASSERT_TRUE(store.Open(&DB(), u"en", u"en", false));
  CRKSQLite other;
  ASSERT_EQ(other.Open(path.c_str(), 1, false, true, true, 0), 0);
  {
    CSQLiteTransaction held(&other, true, u"held", __LINE__);
    ASSERT_TRUE(held.BeginTrans());
    VXMetabaseTagDiff locked(&Engine());
    EXPECT_FALSE(locked.CreateDiff(1, 3, u"en"));
    EXPECT_TRUE(locked.Diff().empty());
    ASSERT_TRUE(held.Rollback());
  }
  other.Close();
  EXPECT_EQ(metabasetest::Number(path, u"SELECT COUNT(*) FROM md_tag_data_wb"), 4);
  EXPECT_EQ(metabasetest::Number(path, u"SELECT COUNT(*) FROM md_tag_data WHERE flags <> 0"), 18);

  // Values that cannot be read.
  VXMetabaseTagDiff unreadable(&Engine());
  ASSERT_TRUE(unreadable.CreateDiff(1, 3, u"en"));
  ASSERT_EQ(DB().Execute(u"ALTER TABLE md_tag_data RENAME TO md_tag_data_gone"), 0);
  store.ValueCacheRemove(0u);
  EXPECT_FALSE(unreadable.CreateDiff(1, 3, u"en"));
  EXPECT_TRUE(unreadable.Diff().empty());
}

}  // namespace

namespace {

// Values stored as an edit stores them, then the diff, the writer and one
// write, read back from the file by the tool.
TEST_F(TagDiffTest, EditsStoredWithWriteBackMarksReachTheFileExactly) {
  const std::u16string file = ettest::MakeJpeg(folder_, "a.jpg");
  Load(nullptr, {{1, u"a.jpg", 1}});
  SOptionsForEndToEnd();
  VXMetabase::CTagValues values(store_);
  auto edit = [&](UINT tag, const char16_t* lang, const char16_t* text) {
    VXMetabase::STagValue value(tag);
    value.value = VXLangString(lang, text);
    value.raw = VXLangString(lang, text);
    value.flags = VXMetabase::eValueUpdate | 0x2;
    values.AddValue(value, false, false);
  };
  edit(120, u"en", u"Harbour &amp; sea\nsecond line");
  edit(44, u"", u"3.0");
  edit(85, u"", u"Places|Harbour");
  edit(107, u"", u" Harbour");
  edit(107, u"", u"Sea \"blue\"");
  values.SetWriteFlag(85, 4, u"en");
  ASSERT_TRUE(store_->SetFileValues(1, values, 8, 0));
  ASSERT_GT(metabasetest::Number(db_.Path(), u"SELECT COUNT(*) FROM md_tag_data WHERE oid = 1 AND (flags & 2) <> 0"), 0);

  VXMetabaseTagDiff diff(&Engine());
  ASSERT_TRUE(diff.CreateDiff(std::vector<UINT>{1}, 3, u"en"));
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  TagDiffWriter writer(&driver, 0);
  ASSERT_TRUE(diff.ToWriter(1, writer));
  VXETWrapper::SFileNamePair pair;
  pair.nFileId = 1;
  pair.strFileName = file;
  pair.strWBFileName = folder_.Win(u"a.xmp");
  VXETWrapper::CResultMap results;
  ASSERT_TRUE(driver.Write(store_, pair, writer, results,
                           VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor | VXETWrapper::eWriteSyncIPTC, nullptr))
      << plat::ToUtf8(driver.ErrorOutput());
  auto read = [&](const std::string& tag) {
    return testsupport::ToolOutput({"exiftool", "-b", "-" + tag, folder_.Posix("a.jpg")});
  };
  EXPECT_EQ(read("XMP-dc:Title-en"), "Harbour &amp; sea\nsecond line");
  EXPECT_EQ(read("XMP-xmp:Rating"), "3");
  EXPECT_EQ(read("XMP-lr:HierarchicalSubject"), "Places|Harbour");
  EXPECT_EQ(read("XMP-dc:Subject"), " Harbour\nSea \"blue\"");
  EXPECT_EQ(read("IPTC:Keywords"), " Harbour\nSea \"blue\"");
  EXPECT_EQ(read("XMP-xmp:CreatorTool"), "Quelltar Orvida 5.8.0.3 (Windows)");
  EXPECT_EQ(read("XMP-xmpMM:DocumentID"), "xmp.did:" + plat::ToUtf8(LtidText(1)));
  EXPECT_EQ(read("XMP-xmpMM:OriginalDocumentID"), "xmp.did:" + plat::ToUtf8(LtidText(1)));
  EXPECT_EQ(read("XMP-xmpMM:InstanceID").rfind("xmp.iid:", 0), 0u);
}

}  // namespace
