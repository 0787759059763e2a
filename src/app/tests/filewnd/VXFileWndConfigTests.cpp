// The layout list stream and the list's sources:
// - a list round-trips byte for byte against a committed stream;
// - a stored content of 65568 or more reads as the tag content with a tag
//   id, else as 0; a list of another database gets its tag ids by key (an
//   unknown key 0), one of the same database keeps them unless forced;
// - a stream of 3 bytes, a wrong magic and a stream cut at every byte give
//   false and leave the list as it was; from the settings store they give
//   the built-in set, the five layouts of a fresh installation;
// - read into a list of its own, the stream's shapes as one table: an empty
//   list (10 bytes), 3 bytes, another magic, a cut inside the third record
//   (false, the two before it), a count of 2^31 over one record (false,
//   read to the stream's end, nothing allocated for the count);
// - every field of a thumbnail and a grid layout, with each kind of cell,
//   comes back equal; the default cells of each kind;
// - the cell's alignment, font size and colour as markup attributes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <map>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/SetEnv.h"

using filewndtest::FileWndTest;

namespace {

// Tag 5 is "XMP:title" in database "A"; "B" knows it as 9.
VXFileWndConfig::STags ConfigTestTags(const char16_t* identity, std::map<CString, UINT> ids) {
  VXFileWndConfig::STags tags;
  tags.identity = identity;
  tags.keyOf = [](UINT id) { return id == 5 ? CString(u"XMP:title") : CString(); };
  tags.idOf = [ids](const CString& key) {
    const auto found = ids.find(key);
    return found == ids.end() ? 0u : found->second;
  };
  return tags;
}

std::vector<VXFileWndLayout> ConfigTestList() {
  VXFileWndLayout layout;
  layout.strId = u"L1";
  layout.strName = u"N";
  layout.nFlags = 1;
  layout.nKind = VXFileWndLayout::eKindGrid;
  layout.nStyle = 3;
  layout.nSize = 60;
  layout.bStrongIcons = false;
  layout.nRatingDisplay = 2;
  VXFileWndCell name;
  name.nSlot = 0;
  name.strCaption = u"C";
  name.nContent = 1034;
  name.nWidth = 120;
  VXFileWndCell tag;
  tag.nSlot = 1;
  tag.strText = u"T";
  tag.nContent = VXFileWndCell::kContentTag;
  tag.nTagId = 5;
  tag.nAlign = 2;
  tag.nFontSize = 9;
  tag.clrText = RGB(1, 2, 3);
  tag.nFlags = 8;
  tag.strExtra2 = u"x";
  layout.cells = {name, tag};
  return {layout};
}

std::vector<uint8_t> ConfigTestBytes(CRKMemFile& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetBuffer());
  return std::vector<uint8_t>(data, data + stream.GetFileSize());
}

void ConfigTestFill(CRKMemFile& stream, const std::vector<uint8_t>& bytes, size_t count) {
  if (count) stream.Write(bytes.data(), static_cast<UINT>(count));
  stream.Seek(0, CRKFile::eSeekBegin);
}

// ConfigTestList() written for database "A".
const std::vector<uint8_t> kConfigTestStream = {
#include "src/app/tests/filewnd/data/layouts-a.inc"
};

TEST(VXFileWndConfig, AListRoundTripsByteForByte) {
  const auto tags = ConfigTestTags(u"A", {{u"XMP:title", 5}});
  CRKMemFile written(false, 8192, 4096);
  VXFileWndConfig::StoreLayouts(ConfigTestList(), tags, written);
  EXPECT_EQ(ConfigTestBytes(written), kConfigTestStream);

  CRKMemFile stream(false, 8192, 4096);
  ConfigTestFill(stream, kConfigTestStream, kConfigTestStream.size());
  std::vector<VXFileWndLayout> read;
  ASSERT_TRUE(VXFileWndConfig::LoadLayouts(read, tags, stream, false));
  EXPECT_EQ(read, ConfigTestList());
  CRKMemFile again(false, 8192, 4096);
  VXFileWndConfig::StoreLayouts(read, tags, again);
  EXPECT_EQ(ConfigTestBytes(again), kConfigTestStream);
}

TEST(VXFileWndConfig, ContentsAndTagIdsAsTheReadingDatabaseSeesThem) {
  struct Case {
    const char* name;
    int content;
    UINT tagId;
    const char16_t* readingDatabase;
    bool always;
    int expectedContent;
    UINT expectedTag;
  };
  const Case cases[] = {
      {"a stored tag content with a tag", 65568, 5, u"A", false, VXFileWndCell::kContentTag, 5},
      {"a stored tag content above, with a tag", 70000, 5, u"A", false, VXFileWndCell::kContentTag, 5},
      {"a stored tag content without a tag", 65568, 0, u"A", false, 0, 0},
      {"a content below the stored tag contents", 65567, 5, u"A", false, 65567, 5},
      {"a fixed content", 1034, 0, u"A", false, 1034, 0},
      {"another database knows the key", 65556, 5, u"B", false, 65556, 9},
      {"another database lacks the key", 65556, 5, u"C", false, 65556, 0},
      {"the same database, forced", 65556, 5, u"A", true, 65556, 7},
  };
  const std::map<const char16_t*, std::map<CString, UINT>> known = {
      {u"A", {{u"XMP:title", 7}}}, {u"B", {{u"XMP:title", 9}}}, {u"C", {}}};
  for (const Case& c : cases) {
    std::vector<VXFileWndLayout> list = ConfigTestList();
    list[0].cells[1].nContent = c.content;
    list[0].cells[1].nTagId = c.tagId;
    CRKMemFile stream(false, 8192, 4096);
    VXFileWndConfig::StoreLayouts(list, ConfigTestTags(u"A", {}), stream);
    stream.Seek(0, CRKFile::eSeekBegin);
    std::vector<VXFileWndLayout> read;
    ASSERT_TRUE(VXFileWndConfig::LoadLayouts(read, ConfigTestTags(c.readingDatabase, known.at(c.readingDatabase)),
                                             stream, c.always))
        << c.name;
    EXPECT_EQ(read[0].cells[1].nContent, c.expectedContent) << c.name;
    EXPECT_EQ(read[0].cells[1].nTagId, c.expectedTag) << c.name;
    EXPECT_EQ(read[0].cells[0], list[0].cells[0]) << c.name;
  }
}

TEST(VXFileWndConfig, AnythingButAWholeListGivesFalseAndLeavesTheListAsItWas) {
  std::vector<uint8_t> wrongMagic = kConfigTestStream;
  wrongMagic[0] ^= 0xFF;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    size_t count;
  };
  // The identity's length (bytes 16 to 19) and the layout count (6 to 9) far past the end.
  std::vector<uint8_t> longText = kConfigTestStream, manyLayouts = kConfigTestStream;
  longText[16] = longText[17] = longText[18] = 0xFF, longText[19] = 0x7F;
  manyLayouts[8] = 0x10;
  std::vector<Case> cases = {{"3 bytes", kConfigTestStream, 3},
                             {"a wrong magic", wrongMagic, wrongMagic.size()},
                             {"a text longer than the stream", longText, longText.size()},
                             {"more layouts than the stream holds", manyLayouts, manyLayouts.size()}};
  for (size_t cut = 0; cut < kConfigTestStream.size(); ++cut)
    cases.push_back({"cut at byte " + std::to_string(cut), kConfigTestStream, cut});
  for (const Case& c : cases) {
    CRKMemFile stream(false, 8192, 4096);
    ConfigTestFill(stream, c.bytes, c.count);
    std::vector<VXFileWndLayout> list = ConfigTestList();
    EXPECT_FALSE(VXFileWndConfig::LoadLayouts(list, ConfigTestTags(u"A", {}), stream, false)) << c.name;
    EXPECT_EQ(list, ConfigTestList()) << c.name;
  }
}

TEST(VXFileWndConfig, TheBuiltInSetHasItsFiveLayoutsTheFirstTheDefault) {
  std::vector<VXFileWndLayout> list;
  VXFileWndConfig::BuiltInLayouts(list);
  ASSERT_EQ(list.size(), 5u);
  const struct {
    DWORD kind, flags, style, rating;
    int size;
    bool colorBar;
    int firstContent;
  } expected[] = {
      {0, 1, 0, 1, 4, true, 1034}, {0, 0, 0, 0, 8, false, 1034}, {0, 0, 3, 0, 8, false, 0},
      {0, 0, 0, 1, 8, true, 1033}, {1, 0, 0, 2, 60, false, 1034},
  };
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].nKind, expected[i].kind) << i;
    EXPECT_EQ(list[i].nFlags, expected[i].flags) << i;
    EXPECT_EQ(list[i].nStyle, expected[i].style) << i;
    EXPECT_EQ(list[i].nRatingDisplay, expected[i].rating) << i;
    EXPECT_EQ(list[i].nSize, expected[i].size) << i;
    EXPECT_EQ(list[i].bColorBar, expected[i].colorBar) << i;
    EXPECT_EQ(list[i].bStateIcons, expected[i].colorBar) << i;
    EXPECT_EQ(list[i].cells[0].nContent, expected[i].firstContent) << i;
    EXPECT_EQ(list[i].strId.GetLength(), 36) << i;
    EXPECT_EQ(list[i].strId.Find(u'{'), -1) << i;
  }
  EXPECT_EQ(list[0].cells.size(), 12u);
  EXPECT_EQ(list[0].cells[4].nSlot, 100);
  EXPECT_EQ(list[4].cells.size(), 20u);
  EXPECT_EQ(list[4].cells[1].nContent, 1244);
  EXPECT_EQ(list[4].cells[1].nWidth, 100);
  EXPECT_NE(list[1].strId, list[2].strId);
}

// Without installed presets (a data folder of the test's own) a stored list
// that cannot be read gives the built-in set.
TEST_F(FileWndTest, AStoredListThatCannotBeReadGivesTheBuiltInSet) {
  testsupport::SetEnv("XDG_DATA_DIRS", folder_.Posix("share").c_str());
  std::vector<uint8_t> wrongMagic = kConfigTestStream;
  wrongMagic[3] = 0;
  const std::vector<std::vector<uint8_t>> stored = {
      std::vector<uint8_t>(kConfigTestStream.begin(), kConfigTestStream.begin() + 3), wrongMagic,
      std::vector<uint8_t>(kConfigTestStream.begin(), kConfigTestStream.end() - 1)};
  for (const auto& bytes : stored) {
    CRKMemFile stream(false, 8192, 4096);
    ConfigTestFill(stream, bytes, bytes.size());
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(VXFileWnd::kKeyLayouts, &stream));
    std::vector<VXFileWndLayout> list;
    VXFileWnd::LoadLayouts(list);
    ASSERT_EQ(list.size(), 5u) << bytes.size();
    EXPECT_EQ(list[0].nFlags, VXFileWndLayout::eFlagDefault) << bytes.size();
    EXPECT_EQ(list[0].strName, u"#RM.STR.MISSING: 'FILEWND_LAYOUT_DEFAULTNAME_THUMB1'") << "not the presets' name";
    EXPECT_EQ(list[4].nKind, VXFileWndLayout::eKindGrid) << bytes.size();
  }
  // A whole list is what the window reads back.
  ASSERT_TRUE(VXFileWnd::StoreLayouts(ConfigTestList()));
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  EXPECT_EQ(list, ConfigTestList());
}

// Two real catalogues: "a" knows Alpha and Beta, "b" only Beta, under
// another id; a list of "a" read in "b" finds Beta by its key and not Alpha.
TEST(VXFileWndConfig, AListOfAnotherCatalogueFindsItsTagsThereByKey) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  auto a = apptest::OpenTestCatalogue(&log, &files, folder, u"a", false);
  auto b = apptest::OpenTestCatalogue(&log, &files, folder, u"b", false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->GetUniqueIDString(), b->GetUniqueIDString());
  ASSERT_TRUE(b->Metabase().AddTag(u"FileWnd", u"2", u"Beta", 0));
  ASSERT_TRUE(a->Metabase().AddTag(u"FileWnd", u"1", u"Alpha", 0));
  ASSERT_TRUE(a->Metabase().AddTag(u"FileWnd", u"2", u"Beta", 0));
  const UINT alpha = a->Metabase().GetOid(u"FileWnd\\1\\Alpha\\0");
  const UINT betaA = a->Metabase().GetOid(u"FileWnd\\2\\Beta\\0");
  const UINT betaB = b->Metabase().GetOid(u"FileWnd\\2\\Beta\\0");
  ASSERT_NE(alpha, 0u);
  ASSERT_NE(betaA, betaB) << "the test needs the catalogues to number Beta apart";
  std::vector<VXFileWndLayout> list = ConfigTestList();
  list[0].cells[0].nContent = list[0].cells[1].nContent = VXFileWndCell::kContentTag;
  list[0].cells[0].nTagId = alpha;
  list[0].cells[1].nTagId = betaA;
  CRKMemFile stream(false, 8192, 4096);
  VXFileWndConfig::StoreLayouts(list, a.get(), stream);
  for (CRKEngine5* reader : {a.get(), b.get()}) {
    stream.Seek(0, CRKFile::eSeekBegin);
    std::vector<VXFileWndLayout> read;
    ASSERT_TRUE(VXFileWndConfig::LoadLayouts(read, reader, stream, false));
    EXPECT_EQ(read[0].cells[0].nTagId, reader == a.get() ? alpha : 0u);
    EXPECT_EQ(read[0].cells[1].nTagId, reader == a.get() ? betaA : betaB);
  }
  a->Close(nullptr, 0);
  b->Close(nullptr, 0);
}

// The build writes the presets from the built-in set, named from the
// program's resource file; their ids stay from one reading to the next.
TEST_F(FileWndTest, WithoutAStoredListTheInstalledPresetsAreRead) {
  std::vector<VXFileWndLayout> first, second;
  VXFileWnd::LoadLayouts(first);
  VXFileWnd::LoadLayouts(second);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[0].strName, u"Thumbnails");
  EXPECT_EQ(first[4].strName, u"Details");
  EXPECT_EQ(first[4].cells[0].strCaption, u"Name");
  EXPECT_EQ(first[0].nFlags, VXFileWndLayout::eFlagDefault);
}

// A thumbnail layout and a grid layout with every field set apart from its
// default, and cells of each kind: nothing, a fixed text, markup, a tag,
// the editor's tag code, and a tag code over content 0.
std::vector<VXFileWndLayout> RecordsTestList() {
  VXFileWndLayout thumbs;
  thumbs.Reset(u"0A1B2C3D-0000-0000-0000-000000000001", VXFileWndLayout::eKindThumbnails, u"Panels");
  thumbs.nFlags = VXFileWndLayout::eFlagDefault;
  thumbs.strSortPreset = u"By date";
  thumbs.nStyle = 4;
  thumbs.nSize = 7;
  thumbs.bThumbColumn = false;
  thumbs.bStrongIcons = false;
  thumbs.nRatingDisplay = VXFileWndLayout::eRatingNumber;
  thumbs.bColorBar = false;
  thumbs.bStateIcons = false;
  VXFileWndCell& markup = thumbs.cells[1];
  markup.nContent = VXFileWndCell::kContentMarkup;
  markup.strExtra3 = u"<Bold>{File.Title}</Bold>";
  markup.nAlign = VXFileWndCell::eAlignCenter;
  markup.nFontSize = 12;
  markup.clrText = RGB(10, 20, 30);
  markup.nFlags = VXFileWndCell::eFlagBold | VXFileWndCell::eFlagOwnColor;
  markup.strExtra1 = u"[";
  markup.strExtra2 = u"]";
  markup.nWidth = 40;
  VXFileWndCell& tag = thumbs.cells[4];
  tag.nContent = VXFileWndCell::kContentTag;
  tag.nTagId = 5;
  tag.nAlign = VXFileWndCell::eAlignRight;
  VXFileWndLayout grid;
  grid.Reset(u"0A1B2C3D-0000-0000-0000-000000000002", VXFileWndLayout::eKindGrid, u"Rows");
  grid.nSize = 33;
  grid.cells[0].nContent = VXFileWndCell::kContentFileName;
  grid.cells[0].nWidth = 200;
  grid.cells[1].nContent = VXFileWndCell::kContentTag;
  grid.cells[1].nTagId = 5;
  grid.cells[2].nContent = 1224;
  grid.cells[2].nFlags = VXFileWndCell::eFlagItalic | VXFileWndCell::eFlagUnderline;
  return {thumbs, grid};
}

std::vector<uint8_t> RecordsTestWritten(const std::vector<VXFileWndLayout>& list) {
  CRKMemFile stream(false, 8192, 4096);
  VXFileWndConfig::StoreLayouts(list, ConfigTestTags(u"", {}), stream);  // as no open database writes
  return ConfigTestBytes(stream);
}

TEST(VXFileWndLayoutRecords, EveryFieldOfBothKindsComesBackEqual) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = apptest::OpenTestCatalogue(&log, &files, folder, u"records", false);
  ASSERT_NE(engine, nullptr);
  std::vector<VXFileWndConfig::SLayout> list = RecordsTestList();
  // The editor's code of a tag and a tag code over nothing.
  list[1].cells[3].nContent = VXFileWndCell::kContentTagEditorFirst + 17;
  list[1].cells[3].nTagId = 17;
  list[1].cells[4].nContent = VXFileWndCell::kContentTagEditorFirst + 17;
  list[1].cells[5].nTagId = 17;
  CRKMemFile stream(false, 8192, 4096);
  VXFileWndConfig::StoreLayouts(engine.get(), stream, list);
  stream.Seek(0, CRKFile::eSeekBegin);
  std::vector<VXFileWndConfig::SLayout> read = {VXFileWndLayout::New(0)};
  ASSERT_TRUE(VXFileWndConfig::LoadLayouts(engine.get(), stream, read, false));
  std::vector<VXFileWndConfig::SLayout> expected = list;
  expected[1].cells[3].nContent = VXFileWndCell::kContentTag;
  expected[1].cells[4].nContent = 0;
  expected[1].cells[5].nTagId = 0;  // written as 0 under content 0
  EXPECT_EQ(read, expected);
  engine->Close(nullptr, 0);
}

TEST(VXFileWndLayoutRecords, StreamShapesAsOneTable) {
  const std::vector<uint8_t> whole = RecordsTestWritten(RecordsTestList());
  const std::vector<uint8_t> three = RecordsTestWritten({RecordsTestList()[0], RecordsTestList()[1], RecordsTestList()[0]});
  std::vector<uint8_t> wrongMagic = whole, hugeCount = RecordsTestWritten({RecordsTestList()[0]});
  wrongMagic[1] = 0x89;
  hugeCount[6] = hugeCount[7] = hugeCount[8] = 0, hugeCount[9] = 0x80;  // 2^31 over one record
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    size_t layouts;
  };
  const Case cases[] = {
      {"a list of no layouts", RecordsTestWritten({}), true, 0},
      {"3 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 3), false, 0},
      {"another magic", wrongMagic, false, 0},
      {"a cut inside the third record", std::vector<uint8_t>(three.begin(), three.end() - 30), false, 2},
      {"a count of 2^31 over one record", hugeCount, false, 1},
      {"two whole layouts", whole, true, 2},
  };
  EXPECT_EQ(RecordsTestWritten({}), (std::vector<uint8_t>{0x00, 0x88, 0x00, 0xFF, 1, 0, 0, 0, 0, 0}));
  for (const Case& c : cases) {
    CRKMemFile stream(false, 8192, 4096);
    ConfigTestFill(stream, c.bytes, c.bytes.size());
    std::vector<VXFileWndConfig::SLayout> list = {VXFileWndLayout::New(1)};
    EXPECT_EQ(VXFileWndConfig::LoadLayouts(nullptr, stream, list, false), c.ok) << c.name;
    EXPECT_EQ(list.size(), c.layouts) << c.name;
    if (c.layouts) {
      EXPECT_EQ(list[0], RecordsTestList()[0]) << c.name;
    }
  }
}

TEST(VXFileWndLayoutRecords, ResetGivesTheDefaultCellsOfTheKindAndKeepsTheRest) {
  VXFileWndLayout layout;
  layout.nFlags = VXFileWndLayout::eFlagDefault;
  layout.nStyle = 4;
  layout.strSortPreset = u"P";
  layout.nSize = 9;
  layout.Reset(u"ID", VXFileWndLayout::eKindThumbnails, u"N");
  EXPECT_EQ(layout.strId, u"ID");
  EXPECT_EQ(layout.strName, u"N");
  EXPECT_EQ(layout.nFlags, 0u);
  EXPECT_EQ(layout.nStyle, 0u);
  EXPECT_TRUE(layout.strSortPreset.IsEmpty());
  EXPECT_EQ(layout.nSize, 9) << "kept";
  ASSERT_EQ(layout.cells.size(), 12u);
  const int slots[] = {0, 1, 2, 3, 100, 101, 102, 103, 104, 105, 106, 107};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(layout.cells[i].nSlot, slots[i]) << i;
    EXPECT_EQ(layout.cells[i].nContent, i == 0 ? VXFileWndCell::kContentFileName : 0) << i;
  }
  EXPECT_EQ(layout.cells[4].strText, u"#RM.STR.MISSING: 'FILEWND_LAYOUT_FOOTER1'");
  layout.Reset(u"ID", VXFileWndLayout::eKindGrid, u"N");
  ASSERT_EQ(layout.cells.size(), 20u);
  EXPECT_EQ(layout.cells[19].nSlot, 19);
  EXPECT_EQ(layout.cells[19].strText, layout.cells[19].strCaption) << "the column's label and title";
  layout.Reset(u"ID", 7, u"N");
  EXPECT_TRUE(layout.cells.empty());
}

TEST(VXFileWndLayoutRecords, CellAttributesAsOneTable) {
  struct Case {
    const char* name;
    DWORD align;
    int fontSize;
    DWORD flags;
    const char16_t *alignment, *fontAttribute, *foreground;
  };
  const Case cases[] = {
      {"left, no size, the default colour", 0, 0, 0, u"Left", u"", u"Foreground='#102030'"},
      {"centre, 9 points, own colour", 1, 9, VXFileWndCell::eFlagOwnColor, u"Center", u"FontSize='9.0pt'",
       u"Foreground='#0a0b0c'"},
      {"right, a negative size, bold only", 2, -3, VXFileWndCell::eFlagBold, u"Right", u"",
       u"Foreground='#102030'"},
      {"alignment 3", 3, 12, VXFileWndCell::eFlagOwnColor, u"", u"FontSize='12.0pt'", u"Foreground='#0a0b0c'"},
  };
  for (const Case& c : cases) {
    VXFileWndConfig::SLayoutCell cell;
    cell.nAlign = c.align;
    cell.nFontSize = c.fontSize;
    cell.nFlags = c.flags;
    cell.clrText = RGB(10, 11, 12);
    EXPECT_EQ(VXFileWndConfig::GetAlignmentName(cell), c.alignment) << c.name;
    EXPECT_EQ(VXFileWndConfig::GetFontSizeAttribute(cell), c.fontAttribute) << c.name;
    EXPECT_EQ(VXFileWndConfig::GetForegroundAttribute(cell, RGB(0x10, 0x20, 0x30)), c.foreground) << c.name;
  }
}

}  // namespace
