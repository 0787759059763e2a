// The engine's file variables on a real catalogue: what each holds for a
// file with data of every kind, the category levels, and that values follow
// the current file and are read no earlier than the context promises.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Used for expected and actual texts alike, so that both are compared and printed as UTF-8.
std::string VarContextUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

// The catalogue's files with a parser and its engine context.
class VarContextFixture : public ::testing::Test {
 protected:
  // The tags are put in before Create, so they are already in the database when the context is set
  // up. No file is current yet; a test chooses one with SetFile.
  VarContextFixture() : parser_(&db_.Engine()), context_(&parser_) {
    // No tool: the tags the rating and the label live in are put in by hand.
    sfvtest::PutTags(db_.Engine(), sfvtest::Tags());
    context_.Create();
  }

  // Expands for the file last given to SetFile. A failed parse is reported with its template but
  // does not stop the test; whatever the output then holds is returned.
  std::string Expand(const char16_t* text) {
    CString out;
    EXPECT_TRUE(parser_.Parse(text, out, true, false, false)) << VarContextUtf8(text);
    return VarContextUtf8(out);
  }
  // A parent of 0 makes a top category. The id is read from the group after the call, since the
  // engine fills it in there.
  UINT AddGroup(const char16_t* name, UINT parent) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    EXPECT_EQ(db_.Engine().AddGroup(&group, false), 10001u);
    return group.Oid();
  }
  void Assign(UINT group, UINT file) { EXPECT_EQ(db_.Engine().AddGroupFiles(group, file, false, 0), 10001u); }
  // The POSIX form, as chmod needs it. Calls to VXFileSystem take the Windows form from Win
  // instead.
  std::string FilePath(const char* name) const { return db_.Folder().Posix(std::string("files/") + name); }

  // The declaration order matters: the parser is built on this database's engine and the context
  // on the parser. Members are destroyed in reverse, so each outlives those that refer to it.
  filestest::FilesDatabase db_;
  CRKVarParser parser_;
  CRKVarParserContextEngine context_;
};

// The ids follow a scheme. For File.Categories, level n has id 49 + n and level -n has 99 + n, so
// level 49 is 98 and level -49 is 148. The Direct family lies 105 higher throughout: 48 becomes
// 153 and leaf 150 becomes 255. Level 0 and level -0 are two different variables.
TEST_F(VarContextFixture, EveryVariableIsRegisteredWithItsId) {
  const struct {
    const char16_t* name;
    int id;
  } vars[] = {{u"File.OID", 1},
              {u"File.Size", 13},
              {u"File.Folder.Media.Label", 12},
              {u"File.CacheFileName", 42},
              {u"File.Categories", 48},
              {u"File.Categories|level:0", 49},
              {u"File.Categories|level:49", 98},
              {u"File.Categories|level:-0", 99},
              {u"File.Categories|level:-49", 148},
              {u"File.Categories|level:root", 149},
              {u"File.Categories|level:leaf", 150},
              {u"File.Categories.Direct", 153},
              {u"File.Categories.Direct|level:0", 154},
              {u"File.Categories.Direct|level:-49", 253},
              {u"File.Categories.Direct|level:root", 254},
              {u"File.Categories.Direct|level:leaf", 255},
              {u"File.LabelColor", 265},
              {u"File.Annotations.Region", 287}};
  for (const auto& v : vars) {
    const VXProperty* property = context_.VXPGetProperty(CString(v.name));
    ASSERT_NE(property, nullptr) << VarContextUtf8(v.name);
    EXPECT_EQ(property->Template()->ID(), v.id) << VarContextUtf8(v.name);
  }
  std::vector<CString> names;
  parser_.GetVars(names, false);
  // Each of the two category families has its plain name, root and leaf, plus 50 levels from the
  // top and 50 from the bottom, so 103 names. With the 67 others that makes 273; a new variable
  // changes this sum.
  EXPECT_EQ(names.size(), 67u + 2u * (3u + 100u));
}

// All data is stored before SetFile, because some values are read once per file and then kept.
// Data changed after that might not show in the expansions.
TEST_F(VarContextFixture, FileWithDataOfEveryKind) {
  CRKEngine5& engine = db_.Engine();
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(db_.Files(), &folder), 10001u);
  folder.Comment() = u"Summer trip";
  folder.MediaID() = u"DISK1";
  // The serial is stored as a decimal text. 305419896 is 0x12345678, which the variable shows as
  // 1234-5678.
  folder.MediaSerial() = u"305419896";
  ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);

  CRKCatFile5 record;
  ASSERT_EQ(engine.Catalog().LookupFile(a, record), 10001u);
  // These numbers feed several variables: 3000 x 2000 is 6,000,000 pixels, shown as 6.00
  // megapixels, and the proportion 3:2. Width and height are shown with a thousands separator.
  record.Properties().Width = 3000;
  record.Properties().Height = 2000;
  record.Properties().Bpp = 24;
  record.Properties().CRC = 0xBEEF01;
  record.SetPending(true);
  ASSERT_EQ(engine.Catalog().UpdateFile(record), 10001u);

  // The file is assigned to Berlin and People but not to Places, so Places can appear only as part
  // of Berlin's path or as its root.
  const UINT places = AddGroup(u"Places", 0);
  const UINT berlin = AddGroup(u"Berlin", places);
  const UINT people = AddGroup(u"People", 0);
  Assign(berlin, a);
  Assign(people, a);
  CRKCollectionManager& collections = engine.CollectionManager();
  ASSERT_TRUE(collections.SetBookmark({a}, true, false));
  ASSERT_TRUE(collections.SetProtection({a}, true, false));
  ASSERT_TRUE(collections.SetFlag({a}, static_cast<CRKCollectionManager::EType>(11), false));
  ASSERT_TRUE(collections.SetDot({a}, static_cast<CRKCollectionManager::EType>(32), false));
  // Two pins are set in one call by joining their bits. The variable then lists two texts with the
  // separator between them.
  ASSERT_TRUE(collections.SetPin({a}, CRKCollectionManager::ePinsRed | CRKCollectionManager::ePinsBlue, false, false));
  ASSERT_TRUE(engine.Metabase().SetLabel(a, u"Red"));
  ASSERT_TRUE(engine.Metabase().SetRating(a, 4));
  UINT stack = 0;
  // A stack of two with this file on top, hence a count of 2, IsTop 1 and IsElement 0.
  ASSERT_TRUE(engine.RelationManager().StackStackFiles({a, b}, a, &stack));
  db_.GiveHistory(a, 1);
  db_.GiveCacheImage(a);
  db_.GiveAnnotation(a);

  context_.SetFile(a, false);
  // Ends with a backslash, so the full name is this text followed directly by the file name.
  const std::string dir = VarContextUtf8(CString(db_.Folder().Win(u"files\\").c_str()));
  // Asked from the metabase instead of written out, so the expected lists use whatever separator
  // the engine is set to. The bar inside Places|Berlin is a different thing: it joins the levels
  // of one path.
  const std::string sep = VarContextUtf8(engine.Metabase().SepChar());
  const struct {
    const char16_t* text;
    std::string expected;
  } cases[] = {
      {u"{File.OID}", std::to_string(a)},
      {u"{File.NameExt}", "a.jpg"},
      {u"{File.Name}", "a"},
      {u"{File.Ext}", "jpg"},
      {u"{File.Folder}", "files"},
      {u"{File.Path}", dir},
      {u"{File.FullName}", dir + "a.jpg"},
      {u"{File.FullNameS}", dir + "a.jpg"},
      {u"{File.NameS}.{File.ExtS} {File.FolderS}", "a.jpg files"},
      {u"{File.PathS}", dir},
      {u"{File.Folder.FriendlyName}", "files"},
      {u"{File.Folder.Description}", "Summer trip"},
      {u"{File.Folder.Media.Label}", "DISK1"},
      {u"{File.Folder.Media.SerialNumber}", "1234-5678"},
      {u"{File.Width}x{File.Height} {File.BPP} {File.LongEdge} {File.ShortEdge}", "3,000x2,000 24 3,000 2,000"},
      {u"{File.Megapixel}", "6.00"},
      {u"{File.AspectRatio}", "3:2"},
      {u"{File.CRC.Hex}", "BEEF01"},
      // The label and rating set above wait to be written to the file.
      {u"{File.PendingUpdate} {File.MetadataModified}", "Yes Yes"},
      {u"{File.Bookmark} {File.Protected}", "Yes Yes"},
      {u"{File.Flag}", "On"},
      {u"{File.Pins}", VarContextUtf8(engine.GetTextOption(6120) + engine.Metabase().SepChar() +
                                      engine.GetTextOption(6140))},
      {u"{File.Dot}", VarContextUtf8(engine.GetTextOption(6080))},
      {u"{File.Label}", "Red"},
      {u"{File.Rating}", "4.00"},
      {u"{File.Stack.Count} {File.Stack.IsTop} {File.Stack.IsElement}", "2 1 0"},
      {u"{File.Relations.Stack.Count}", "0"},
      {u"{File.Categories}", "People" + sep + "Places|Berlin"},
      {u"{File.Categories.Direct}", "People" + sep + "Places|Berlin"},
      {u"{File.Categories.Direct|level:root}", "People" + sep + "Places"},
      {u"{File.Annotations.Sticker}", ""},
  };
  // Each template is checked even after a mismatch, and its text is printed to tell which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << VarContextUtf8(c.text);
  // For these four, only the presence of a value is checked, not its text.
  EXPECT_FALSE(Expand(u"{File.CacheFileName}").empty());
  EXPECT_FALSE(Expand(u"{File.Added}").empty());
  EXPECT_FALSE(Expand(u"{File.Annotations}").empty());
  EXPECT_FALSE(Expand(u"{File.LTID}").empty());
  EXPECT_EQ(Expand(u"{File.Stack.State}"), "expanded");

  // The other file: none of the values above.
  context_.SetFile(db_.Id(u"c.jpg", db_.Files()), false);
  // Not every variable is blank without data: label, flag and categories are empty, while the
  // bookmark reads No and the stack count 0.
  EXPECT_EQ(Expand(u"{File.Label}|{File.Bookmark}|{File.Flag}|{File.Categories.Direct}|{File.Stack.Count}|{File.Name}"),
            "|No|||0|c");
}

// A text a person reads: paths in their POSIX form, names with their real
// characters; the texts that name files to the system keep the Windows forms.
TEST_F(VarContextFixture, ShownPathsGivePosixPathsAndRealNamesOnlyWhereAsked) {
  CRKEngine5& engine = db_.Engine();
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(db_.Files(), &folder), 10001u);
  // A colon is not allowed in a Windows name, so the stored comment holds the Windows form of this
  // text. The system form must give that stored text unchanged, the shown form the real
  // characters.
  folder.Comment() = CString(plat::WindowsNameOf("12:30 trip").c_str());
  ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);
  context_.SetFile(a, false);
  const std::string windows = VarContextUtf8(CString(db_.Folder().Win(u"files\\").c_str()));
  const std::string posix = db_.Folder().Posix("files/");
  const struct {
    const char16_t* text;
    std::string system, shown;
  } cases[] = {
      {u"{File.Path}", windows, posix},
      {u"{File.FullName}", windows + "a.jpg", posix + "a.jpg"},
      {u"{File.PathS}", windows, posix},
      {u"{File.NameExt} in {File.Folder}", "a.jpg in files", "a.jpg in files"},
      {u"{File.Folder.Description}", VarContextUtf8(folder.Comment()), "12:30 trip"},
  };
  for (const auto& c : cases) {
    // The switch is turned for each template without a new SetFile. Values already read for the
    // file must therefore come out in either form.
    parser_.SetShownPaths(false);
    EXPECT_EQ(Expand(c.text), c.system) << VarContextUtf8(c.text);
    parser_.SetShownPaths(true);
    EXPECT_EQ(Expand(c.text), c.shown) << VarContextUtf8(c.text);
  }
  parser_.SetShownPaths(false);
}

// The top category A and its sub-category B, both assigned: A's name goes
// to level 0 and -0 only, since a name is listed at one level at most.
TEST_F(VarContextFixture, CategoryLevelsOfTheTwoFamilies) {
  // The first file is assigned to a category and to that category's own child, so the two paths A
  // and A|B overlap.
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const UINT groupA = AddGroup(u"A", 0);
  const UINT groupB = AddGroup(u"B", groupA);
  Assign(groupA, a);
  Assign(groupB, a);
  // A deeper tree for a second file: X|Y|Z.
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  const UINT x = AddGroup(u"X", 0);
  const UINT y = AddGroup(u"Y", x);
  const UINT z = AddGroup(u"Z", y);
  Assign(z, b);
  const std::string sep = VarContextUtf8(db_.Engine().Metabase().SepChar());

  context_.SetFile(a, false);
  EXPECT_EQ(Expand(u"{File.Categories.Direct}"), "A" + sep + "A|B");
  // Both paths start at A, but the name is listed once.
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:root}"), "A");
  // A counts as a leaf although it has a child, because it is itself the end of an assigned path.
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:leaf}"), "A" + sep + "B");
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:0}"), "A");
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:1}"), "B");
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:-0}"), "A" + sep + "B");
  // A is one step above B, but it is already listed at level -0 as the end of its own path, so
  // nothing is left for this level.
  EXPECT_EQ(Expand(u"{File.Categories.Direct|level:-1}"), "");
  EXPECT_EQ(Expand(u"{File.Categories|level:leaf}"), "A" + sep + "B");

  context_.SetFile(b, false);
  // Only Z is assigned. Levels without a sign count from the top (0 is X, 2 is Z), those with a
  // minus from the end of the path (-0 is Z, -2 is X). A level beyond the depth, such as 3, is
  // empty and not an error.
  const struct {
    const char16_t* text;
    std::string expected;
  } deep[] = {
      {u"{File.Categories.Direct}", "X|Y|Z"},
      {u"{File.Categories.Direct|level:0}", "X"},
      {u"{File.Categories.Direct|level:1}", "Y"},
      {u"{File.Categories.Direct|level:2}", "Z"},
      {u"{File.Categories.Direct|level:3}", ""},
      {u"{File.Categories.Direct|level:-0}", "Z"},
      {u"{File.Categories.Direct|level:-1}", "Y"},
      {u"{File.Categories.Direct|level:-2}", "X"},
      {u"{File.Categories.Direct|level:root}", "X"},
      {u"{File.Categories.Direct|level:leaf}", "Z"},
      {u"{File.Categories}", "X|Y|Z"},
      {u"{File.Categories|level:leaf}", "Z"},
      {u"{File.Categories|level:-2}", "X"},
  };
  for (const auto& c : deep) EXPECT_EQ(Expand(c.text), c.expected) << VarContextUtf8(c.text);
}

TEST_F(VarContextFixture, ValuesFollowTheCurrentFileOnly) {
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  ASSERT_TRUE(db_.Engine().Metabase().SetLabel(a, u"Red"));

  // Read-only is asked at every read; the name only once per file.
  context_.SetFile(a, false);
  EXPECT_EQ(Expand(u"{File.ReadOnly}"), "No");
  // SetFile is not called between the change of mode and the next read, so a Yes proves that the
  // state is asked again and not kept from the first No.
  ASSERT_EQ(chmod(FilePath("a.jpg").c_str(), 0444), 0);
  // The file system layer is asked directly whether it regards the file as read-only now. If it
  // does not, the variable cannot be expected to say Yes and that check is left out.
  const bool enforced = VXFileSystem::IsReadOnly(CString(db_.Folder().Win(u"files\\a.jpg").c_str()));
  if (enforced) EXPECT_EQ(Expand(u"{File.ReadOnly}"), "Yes");
  // Write permission is given back, which also lets the next read show the change in the other
  // direction.
  ASSERT_EQ(chmod(FilePath("a.jpg").c_str(), 0644), 0);
  EXPECT_EQ(Expand(u"{File.ReadOnly}"), "No");

  // The label read before the file record keeps its value.
  EXPECT_EQ(Expand(u"{File.Label}"), "Red");
  EXPECT_EQ(Expand(u"{File.Name}"), "a");
  EXPECT_EQ(Expand(u"{File.Label}"), "Red");

  // Whatever is read first for the next file, nothing of the former one shows.
  context_.SetFile(b, false);
  // The label is read before the name here, and the other way round after the next SetFile. A
  // leftover Red from the former file would show in this empty result.
  EXPECT_EQ(Expand(u"{File.Label}"), "");
  EXPECT_EQ(Expand(u"{File.Name}"), "b");
  context_.SetFile(a, false);
  EXPECT_EQ(Expand(u"{File.Name}{File.Label}"), "aRed");

  // No file: every value is reset and none is prepared.
  context_.SetFile(0, false);
  // Asked before any expansion, so it is SetFile itself that has to clear the name.
  EXPECT_TRUE(context_.VXPGetProperty(CRKVarParserContextEngine::eVarName)->IsNull());
  // Without a file, read-only is blank as well and not No.
  EXPECT_EQ(Expand(u"{File.Name}|{File.Label}|{File.ReadOnly}"), "||");
  EXPECT_EQ(context_.FileOid(), 0u);
}

TEST_F(VarContextFixture, LabelColours) {
  CRKEngine5& engine = db_.Engine();
  // Red is in the lowest byte of an RGB value, so #FF1001 shows that the channels are written in
  // the order red, green, blue and that 0x01 keeps its leading zero. Plain has a colour too, but
  // its last field is 0 and no colour is given for it.
  engine.XMPSetLabelDefs({{u"Red", RGB(0xFF, 0x10, 0x01), 1}, {u"Plain", RGB(1, 2, 3), 0}});
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const struct {
    const char16_t* label;
    const char* expected;
  } cases[] = {{u"Red", "#FF1001"}, {u"Plain", ""}, {u"red", ""}, {u"Other", ""}, {u"", ""}};
  // The lookup of the label is exact: red in small letters finds no definition, just like an
  // unknown or an empty label.
  for (const auto& c : cases) {
    ASSERT_TRUE(engine.Metabase().SetLabel(a, c.label));
    // The file stays the same, but SetFile is needed again so that the new label is read.
    context_.SetFile(a, false);
    EXPECT_EQ(Expand(u"{File.LabelColor}"), c.expected) << VarContextUtf8(c.label);
    // Must follow the expansion, which is what reads the value. A label without a colour leaves
    // the property null, not merely an empty text.
    EXPECT_EQ(context_.VXPGetProperty(CRKVarParserContextEngine::eVarLabelColor)->IsNull(), *c.expected == 0);
  }
}

TEST_F(VarContextFixture, TimesInLocalTime) {
  // Berlin is two hours ahead of UTC in summer and one in winter. Testing a date in each shows
  // that the offset belongs to the stored date and not to the day the test runs.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  CRKCatFile5 record;
  ASSERT_EQ(db_.Engine().Catalog().LookupFile(a, record), 10001u);
  // 2024-07-01 10:00 UTC is noon in summer time; 2024-01-15 10:00 UTC 11:00.
  record.Properties().LastMDImport = COleDateTime(2024, 7, 1, 10, 0, 0).m_dt;
  ASSERT_EQ(db_.Engine().Catalog().UpdateFile(record), 10001u);
  // This pointer is used across both SetFile calls: the property object stays and its value is
  // replaced.
  const VXProperty* imported = context_.VXPGetProperty(CRKVarParserContextEngine::eVarMetadataImport);
  context_.SetFile(a, false);
  // The returned text is not needed. The expansion makes the context read the value into the
  // property, which is then checked as a date and not as formatted text.
  Expand(u"{File.MetadataImport}");
  EXPECT_DOUBLE_EQ(imported->GetDateTime(false).m_dt, COleDateTime(2024, 7, 1, 12, 0, 0).m_dt);
  record.Properties().LastMDImport = COleDateTime(2024, 1, 15, 10, 0, 0).m_dt;
  ASSERT_EQ(db_.Engine().Catalog().UpdateFile(record), 10001u);
  // Without this the July value read for the same file could still be in place.
  context_.SetFile(a, false);
  Expand(u"{File.MetadataImport}");
  EXPECT_DOUBLE_EQ(imported->GetDateTime(false).m_dt, COleDateTime(2024, 1, 15, 11, 0, 0).m_dt);

  VXFSFile info;
  ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(CString(db_.Folder().Win(u"files\\a.jpg").c_str()), info));
  const VXProperty* created = context_.VXPGetProperty(CRKVarParserContextEngine::eVarCreated);
  // The file is still the current one. Its creation time is compared with what the file system
  // layer reports for the same path.
  Expand(u"{File.Created}");
  ASSERT_FALSE(created->IsNull());
  EXPECT_DOUBLE_EQ(created->GetDateTime(false).m_dt, info.Created().m_dt);
}

// Templates over many files against values read from the catalogue directly.
TEST_F(VarContextFixture, TemplatesOverManyFilesMatchTheCatalogue) {
  CRKEngine5& engine = db_.Engine();
  std::vector<UINT> files;
  // Labels go to each third file and bookmarks to each seventh, so neighbours differ and a value
  // left over from the previous file would show. File 21, for example, is a labelled and
  // bookmarked .png. A width is set but no height.
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "gen" + std::to_string(i) + (i % 2 ? ".png" : ".jpg");
    db_.Folder().Write("files/" + name, "x");
    CRKCatFile5 record(CString(plat::FromUtf8(name)), 0, db_.Files());
    record.Properties().Width = static_cast<UINT>(100 + i);
    ASSERT_EQ(engine.AddFile(&record), 10001u);
    files.push_back(record.Oid());
    if (i % 3 == 0) ASSERT_TRUE(engine.Metabase().SetLabel(record.Oid(), i % 2 ? u"Red" : u"Blue"));
    if (i % 7 == 0) ASSERT_TRUE(engine.CollectionManager().SetBookmark({record.Oid()}, true, false));
  }
  // A separate pass after the files have been created, moving one context and one parser through
  // the whole list.
  for (size_t i = 0; i < files.size(); ++i) {
    const UINT file = files[i];
    context_.SetFile(file, false);
    CRKCatFile5 record;
    ASSERT_EQ(engine.Catalog().LookupFile(file, record), 10001u);
    CString label;
    // A file without a label makes GetLabel return false; the expected text is then blank.
    if (!engine.Metabase().GetLabel(file, label)) label.Empty();
    const bool bookmark = engine.CollectionManager().CollectionContainsFile(2, file);
    CString ext = VXFileSystem::GetExtFromFileName(record.Properties().Name);
    // The extension comes with its dot, while the variable gives it without.
    ext.Remove(u'.');
    CString expected;
    expected.Format(u"%s|%s|%s|%s|%s", record.Properties().Name.GetString(),
                    VXFileSystem::GetNameFromFileName(record.Properties().Name).GetString(), ext.GetString(),
                    label.GetString(), bookmark ? u"Yes" : u"No");
    CString out;
    // Parses directly instead of through Expand, so that the first failure ends the loop and does
    // not repeat for up to a thousand files.
    ASSERT_TRUE(parser_.Parse(u"{File.NameExt}|{File.Name}|{File.Ext}|{File.Label}|{File.Bookmark}", out, true, false,
                              false));
    // For file 21 both sides read gen21.png|gen21|png|Red|Yes. The index is printed on a mismatch.
    ASSERT_EQ(VarContextUtf8(out), VarContextUtf8(expected)) << i;
  }
  // Without a height the proportions fall into no class.
  context_.SetFile(files.front(), false);
  EXPECT_EQ(Expand(u"{File.AspectRatio}"), "0");
}

// Automatic stacking by an expression: files whose expanded texts are equal
// form a stack; a file alone stays unstacked.
TEST_F(VarContextFixture, AutomaticStacksByTheExpandedExpression) {
  CRKRelationManager& relations = db_.Engine().RelationManager();
  const UINT a = db_.Id(u"a.jpg", db_.Files());
  const UINT b = db_.Id(u"b.jpg", db_.Files());
  const UINT c = db_.Id(u"c.jpg", db_.Files());
  // The name a.jpg exists in both folders, so the folder is needed to tell the two files apart.
  const UINT otherA = db_.Catalog().LookupFile(CString(u"a.jpg"), db_.Other());
  const UINT d = db_.Catalog().LookupFile(CString(u"d.jpg"), db_.Other());
  // The expression is the name without extension, giving a, b, c, a, d. Only the two files named a
  // agree, and they are stacked although they lie in different folders.
  ASSERT_TRUE(relations.StackAutoStack({a, b, c, otherA, d}, CRKRelationManager::eAutoStackExpression, 0,
                                       u"{File.Name}", 0, nullptr, 0));
  UINT stackA = 0, stackOther = 0, stackB = 0;
  EXPECT_TRUE(relations.StackGetStack(a, eRelationStack, stackA));
  EXPECT_TRUE(relations.StackGetStack(otherA, eRelationStack, stackOther));
  EXPECT_NE(stackA, 0u);
  EXPECT_EQ(stackA, stackOther);
  // The result is not checked, since this file has no stack to report; what matters is that the id
  // is still 0.
  relations.StackGetStack(b, eRelationStack, stackB);
  EXPECT_EQ(stackB, 0u);
  UINT count = 0;
  ASSERT_TRUE(relations.StackGetElementCount(a, count, true));
  // Two elements: the file itself and its namesake from the other folder.
  EXPECT_EQ(count, 2u);
}

}  // namespace
