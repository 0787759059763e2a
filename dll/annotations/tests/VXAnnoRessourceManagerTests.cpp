/*
 * Runs the annotation resource manager against real folders on disk. The catalogue tests write
 * .rkad files and pictures, load them through the fixture's helper and check the sticker and shape
 * lists, the error text and the log. The user-object tests build squares, a callout or a sticker
 * in a container's layer, store them as .rkau files, then compare the manager's list with the
 * folder and with objects loaded back. The manager is one shared instance, so tests that read its
 * lists first point it at their own folders with Use or Init.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "annotations/VXAnnoShape.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"
#include "testsupport/FileFaults.h"
#include "testsupport/LogFile.h"
#include "win32/TextConv.h"

using Manager = VXAnnoRessourceManager;

namespace {

constexpr const char16_t* kCatSquare = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";
constexpr const char16_t* kCatCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";

// How often the text stands in the file.
int CatCount(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after a hit, so overlapping matches count too: "aa" stands
  // twice in "aaa". An empty search text still ends the loop, because find returns npos once the
  // start passes the end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A shape whose record cannot be written.
class CatFailingShape : public VXAnnoShape {
 public:
  using VXAnnoShape::VXAnnoShape;
  // The base class writes its record before the failure is reported, so bytes have already gone to
  // the file when StoreUserObject learns of it. That makes it a test of cleaning up after a
  // partial write, not just of refusing to start.
  bool Store(CRKFile* file) const override {
    VXAnnoShape::Store(file);
    return false;
  }
};

// Gives each test its own folder, log and container, while the manager behind them is shared. A
// failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its log.
class AnnoCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(log.Open(cat.folder.Win(u"anno.log"), 10)); }
  std::string LogText() {
    // The log is read back from disk, so lines still held in the buffer must be written out first
    // or the counts would come out too low.
    log.Flush();
    return testsupport::LogTextOf(cat.folder.Read("anno.log"));
  }
  // A square at the location, in the test's own container.
  VXAnnoShape* Square(float x) {
    auto* shape = new VXAnnoShape(layer);
    // EXPECT is used because ASSERT returns without a value and cannot compile in a function that
    // returns a pointer. The shape goes to the layer as a raw pointer and is not deleted by the
    // tests.
    EXPECT_TRUE(shape->Create(kCatSquare));
    layer->AddObject(shape);
    shape->SetLocation(Gdiplus::PointF(x, 0.5f));
    return shape;
  }
  Manager::SUserObject Record(const CString& name) {
    // Fills in the name and description and nothing else. StoreUserObject writes the ID, file
    // name, class id and class data into the record it is given, which is why tests pass a named
    // variable and read it afterwards.
    Manager::SUserObject record;
    record.Name = name;
    record.Description = u"about " + name;
    return record;
  }

  // Order matters here: members are destroyed in reverse, so the log, whose file lies in this
  // folder, goes before the folder does. In the same way the layer pointer must come after the
  // container it is taken from.
  AnnoTestCatalogue cat;
  CTZLLogfile log;
  Manager& m = Manager::Instance();
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
};

TEST_F(AnnoCatalogueTest, EmptyFolderLoadsWithEmptyListsAndNoError) {
  // A leftover text is put in first, so the empty check below shows that loading clears the error
  // rather than merely leaving it alone.
  cat.error = u"stale";
  EXPECT_TRUE(cat.Use(&log));
  EXPECT_TRUE(m.Stickers().empty());
  EXPECT_TRUE(m.Shapes().empty());
  EXPECT_TRUE(cat.error.IsEmpty());
  // The manager's folder getters end in a backslash, so a file name can be appended directly, as
  // later tests do with UserFolder().
  EXPECT_EQ(m.RessourceFolder(), cat.CatalogueFolder() + u"\\");
  EXPECT_EQ(m.UserFolder(), cat.UserFolder() + u"\\");
}

TEST_F(AnnoCatalogueTest, UnlistableFolderFailsAndInitMakesTheUserFolder) {
  // The catalogue folder is never created, while the user folder is three missing levels deep.
  // Init has to make all of them, and the failure shows up in Load rather than in Init.
  m.Init(&log, cat.Win(u"nothing"), cat.Win(u"deep\\er\\user"), u"en");
  EXPECT_TRUE(std::filesystem::is_directory(cat.folder.Posix("deep/er/user")));
  CString error;
  EXPECT_FALSE(m.Load(error));
  EXPECT_TRUE(m.Stickers().empty());
}

TEST_F(AnnoCatalogueTest, BrokenFileAmongGoodOnesKeepsTheirEntriesAndReportsIt) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  cat.WriteCatalogue("a.rkad", AnnoTestCatalogue::Sticker("first", "a.png"));
  cat.folder.Write("cat/b.rkad", "<vx_annotation_schema><stickers>\n<sticker id=\"x\">");
  cat.WriteCatalogue("c.rkad", "",
                     AnnoTestCatalogue::Entry("shape", "68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87",
                                              "<name>Square</name><file>a.png</file>"));
  // A broken file does not make the load fail: the result stays true and the problem is reported
  // through the error text and the log.
  EXPECT_TRUE(cat.Use(&log));
  ASSERT_EQ(m.Stickers().size(), 1u);
  EXPECT_EQ(m.Stickers()[0].ID, CString(u"first"));
  ASSERT_EQ(m.Shapes().size(), 1u);
  EXPECT_EQ(m.Shapes()[0].Name, CString(u"Square"));
  // Find returns the position or -1, so 0 means the text begins with "Error ", while the next
  // check accepts the line number at any position.
  EXPECT_EQ(cat.error.Find(u"Error "), 0) << plat::ToUtf8(cat.error.GetString());
  EXPECT_GE(cat.error.Find(u" at line 2: '"), 0) << plat::ToUtf8(cat.error.GetString());
  EXPECT_EQ(CatCount(LogText(), " at line 2: '"), 1);
}

TEST_F(AnnoCatalogueTest, StickerIdInTwoFilesKeepsTheFirstWithOneWarning) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  cat.WriteCatalogue("a.rkad", AnnoTestCatalogue::Entry("sticker", "dup", "<name>First</name><file>a.png</file>"));
  // The second "dup" is dropped with a warning, while "Dup" counts as a different id and is kept.
  // That gives two stickers in all: "dup" named First, and "Dup".
  cat.WriteCatalogue("b.rkad", AnnoTestCatalogue::Entry("sticker", "dup", "<name>Second</name><file>a.png</file>") +
                                   AnnoTestCatalogue::Sticker("Dup", "a.png"));
  EXPECT_TRUE(cat.Use(&log));
  ASSERT_EQ(m.Stickers().size(), 2u);  // ids compare with case
  Manager::SSticker sticker;
  ASSERT_TRUE(m.GetSticker(u"dup", sticker));
  EXPECT_EQ(sticker.Name, CString(u"First"));
  // Lookup compares case as well, so an id in other capitals is not found.
  EXPECT_FALSE(m.GetSticker(u"DUP", sticker));
  EXPECT_EQ(CatCount(LogText(), "VXAnnoRessourceManager: Duplicate id for <sticker> Node: dup"), 1);
}

TEST_F(AnnoCatalogueTest, LanguageFallsBackToItsBaseThenEnThenDefault) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  struct Case {
    const char* languages;  // the s elements the entry has
    const char16_t* name;   // the one chosen for de-CH, or null for none
  } cases[] = {
      {"de-CH de en x-default", u"de-CH"},
      {"de en x-default", u"de"},
      {"fr en x-default", u"en"},
      {"fr x-default", u"x-default"},
      {"fr", nullptr},
  };
  std::string stickers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Builds one sticker per case, with ids s0 to s4 and one s element per listed language. The
    // name inside each element is the language itself, so the name read back tells which element
    // was chosen.
    std::string entry = "<sticker id=\"s" + std::to_string(i) + "\">";
    std::istringstream words(cases[i].languages);
    for (std::string lang; words >> lang;)
      entry += "<s xml:lang=\"" + lang + "\"><name>" + lang + "</name><file>a.png</file></s>";
    stickers += entry + "</sticker>\n";
  }
  cat.WriteCatalogue("a.rkad", stickers);
  EXPECT_TRUE(cat.Use(&log, u"de-CH"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].languages);
    Manager::SSticker sticker;
    const bool found = m.GetSticker(CString(u"s") + CString(std::to_string(i).c_str()), sticker);
    // With nothing but "fr" on offer no element fits de-CH, and the sticker is left out of the
    // list instead of taking any language it can find.
    EXPECT_EQ(found, cases[i].name != nullptr);
    if (found) {
      EXPECT_EQ(sticker.Name, CString(cases[i].name));
    }
  }
}

TEST_F(AnnoCatalogueTest, ValuesAreClampedAndGivenStylesFlagged) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  struct Case {
    const char* values;
    // The two kinds treat bad values differently. For 0 and 500 the sticker falls back to 1.0,
    // while the shape is clamped to 0.01 and 100. For "1,2,3" the sticker reads 1.2 and the shape,
    // which takes one or two numbers, falls back to 1.
    double stickerScale;  // the sticker entry with the same basescale
    float scaleX, scaleY;
    // Tells which style elements the entry gave, whatever became of their values: a frame width of
    // -5 is clamped to 0 and still sets its flag. Scale and font size set none.
    DWORD flags;
    Gdiplus::ARGB frame;
    float frameWidth;
    int fontSize;
  } cases[] = {
      {"", 1.0, 1, 1, 0, 0xFF000000, 1, 24},
      {"<basescale>0</basescale>", 1.0, 0.01f, 0.01f, 0, 0xFF000000, 1, 24},
      // A sticker's basescale is one number, with a comma as the decimal point.
      {"<basescale>2,3</basescale>", 2.3, 2, 3, 0, 0xFF000000, 1, 24},
      {"<basescale>2.5</basescale>", 2.5, 2.5f, 2.5f, 0, 0xFF000000, 1, 24},
      {"<basescale>1,2,3</basescale>", 1.2, 1, 1, 0, 0xFF000000, 1, 24},
      {"<basescale>500</basescale>", 1.0, 100, 100, 0, 0xFF000000, 1, 24},
      {"<fontsize>1</fontsize>", 1.0, 1, 1, 0, 0xFF000000, 1, 3},
      {"<fontsize>5000</fontsize>", 1.0, 1, 1, 0, 0xFF000000, 1, 999},
      {"<framewidth>-5</framewidth>", 1.0, 1, 1, Manager::styleFrameWidth, 0xFF000000, 0, 24},
      {"<framewidth>1200</framewidth>", 1.0, 1, 1, Manager::styleFrameWidth, 0xFF000000, 999, 24},
      {"<framecolor>#ff0000</framecolor>", 1.0, 1, 1, Manager::styleFrameColor, 0xFFFF0000, 1, 24},
      {"<fillcolor>#00ff00</fillcolor><textfillcolor>#0000ff</textfillcolor>", 1.0, 1, 1,
       Manager::styleFillColor | Manager::styleTextFillColor, 0xFF000000, 1, 24},
      {"<textoutlinecolor>rgb(1,2,3)</textoutlinecolor><textoutlinewidth>2</textoutlinewidth>", 1.0, 1, 1,
       Manager::styleTextOutlineColor | Manager::styleTextOutlineWidth, 0xFF000000, 1, 24},
  };
  std::string stickers, shapes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "e" + std::to_string(i);
    const std::string values = std::string("<name>n</name><file>a.png</file>") + cases[i].values;
    // The same id goes in as a shape and as a sticker. The two lists are separate, so this raises
    // no clash, and both lookups below must succeed.
    shapes += AnnoTestCatalogue::Entry("shape", id, values);
    stickers += AnnoTestCatalogue::Entry("sticker", id, values);
  }
  cat.WriteCatalogue("a.rkad", stickers, shapes);
  ASSERT_TRUE(cat.Use(&log));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.values);
    const CString id = CString(u"e") + CString(std::to_string(i).c_str());
    Manager::SShape shape;
    Manager::SSticker sticker;
    ASSERT_TRUE(m.GetShape(id, shape));
    ASSERT_TRUE(m.GetSticker(id, sticker));
    EXPECT_DOUBLE_EQ(sticker.BaseScale, k.stickerScale);
    EXPECT_FLOAT_EQ(shape.BaseScale.X, k.scaleX);
    EXPECT_FLOAT_EQ(shape.BaseScale.Y, k.scaleY);
    EXPECT_EQ(shape.StyleFlags, k.flags);
    EXPECT_EQ(shape.FrameColor, k.frame);
    EXPECT_FLOAT_EQ(shape.FrameWidth, k.frameWidth);
    EXPECT_EQ(shape.FontSize, k.fontSize);
  }
  Manager::SShape colours;
  // The ids e11 and e12 are row numbers in the table above, counted from 0. A row inserted before
  // them shifts these checks to other entries.
  ASSERT_TRUE(m.GetShape(u"e11", colours));
  EXPECT_EQ(colours.FillColor, 0xFF00FF00u);
  EXPECT_EQ(colours.TextFillColor, 0xFF0000FFu);
  ASSERT_TRUE(m.GetShape(u"e12", colours));
  EXPECT_EQ(colours.TextOutlineColor, 0xFF010203u);
  EXPECT_FLOAT_EQ(colours.TextOutlineWidth, 2);
}

TEST_F(AnnoCatalogueTest, EntriesWithoutPictureOrPartsAreSkipped) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  cat.WriteCatalogue("a.rkad",
                     AnnoTestCatalogue::Sticker("gone", "missing.png") + AnnoTestCatalogue::Sticker("kept", "a.png") +
                         AnnoTestCatalogue::Entry("sticker", "noname", "<file>a.png</file>") +
                         "<sticker><s xml:lang=\"en\"><name>x</name><file>a.png</file></s></sticker>\n",
                     AnnoTestCatalogue::Entry("shape", "lost", "<name>x</name><file>lost.png</file>"));
  // Of the four stickers one remains: "gone" lacks its picture, "noname" has no name, and the last
  // has no id. Missing pictures are logged with the entry's id, whereas the nameless entry is
  // dropped without its id reaching the log.
  EXPECT_TRUE(cat.Use(&log));
  ASSERT_EQ(m.Stickers().size(), 1u);
  EXPECT_EQ(m.Stickers()[0].ID, CString(u"kept"));
  EXPECT_TRUE(m.Shapes().empty());
  const std::string text = LogText();
  EXPECT_EQ(CatCount(text, "VXAnnoRessourceManager: file not found for <sticker>. Node: gone"), 1);
  EXPECT_EQ(CatCount(text, "VXAnnoRessourceManager: file not found for <shape>. Node: lost"), 1);
  EXPECT_EQ(CatCount(text, "noname"), 0);
}

TEST_F(AnnoCatalogueTest, KindMappings) {
  for (const auto& kind : VXAnnoContainer::BuiltInKinds()) {
    SCOPED_TRACE(plat::ToUtf8(kind.classData));
    EXPECT_EQ(Manager::MapStringID(kind.classData), kind.classId);
    EXPECT_EQ(Manager::MapStringType(kind.classData), kind.type);
    // Identifiers must match exactly, capitals included: the lower-case form maps to no class and
    // no type.
    CString lower(kind.classData);
    lower.MakeLower();
    EXPECT_EQ(Manager::MapStringID(lower), VXAnnoObject::classNone);
    EXPECT_EQ(Manager::MapStringType(lower), VXAnnoShapeBase::typeNone);
  }
  EXPECT_EQ(Manager::MapStringID(u"sticker-id"), VXAnnoObject::classNone);
  EXPECT_EQ(Manager::MapClassIDToString(VXAnnoObject::classShape), CString(kCatSquare));
  EXPECT_EQ(Manager::MapClassIDToString(VXAnnoObject::classCallout), CString(kCatCallout));
  // A sticker's class data is its own catalogue id, so no single identifier stands for the class
  // and the result is empty.
  EXPECT_EQ(Manager::MapClassIDToString(VXAnnoObject::classSticker), CString());
}

TEST_F(AnnoCatalogueTest, ObjectFileNames) {
  cat.Use(&log);
  // Colon and slash each become an underscore, while spaces, hyphens and letters such as ü stay.
  // Different names can therefore end up as the same file name.
  EXPECT_EQ(m.GetObjectFileName(u"My car: red/blue", false), CString(u"My car_ red_blue"));
  EXPECT_EQ(m.GetObjectFileName(u"Zürich-1_a", false), CString(u"Zürich-1_a"));
  // Both dots and the backslash are replaced, giving three underscores, so the name cannot lead
  // out of the user folder. Passing true adds the folder and the extension.
  EXPECT_EQ(m.GetObjectFileName(u"..\\x", true), m.UserFolder() + u"___x.rkau");
}

TEST_F(AnnoCatalogueTest, StoringTwiceUnderOneNameLeavesOneFileAndEntry) {
  cat.Use(&log);
  ASSERT_TRUE(m.LoadUserObjects());
  Manager::SUserObject first = Record(u"My car: red/blue"), second = Record(u"My car: red/blue");
  ASSERT_TRUE(m.StoreUserObject(first, Square(0.25f)));
  EXPECT_EQ(first.FileName, m.UserFolder() + u"My car_ red_blue.rkau");
  EXPECT_EQ(first.ClassID, VXAnnoObject::classShape);
  EXPECT_EQ(first.ClassData, CString(kCatSquare));
  // 36 characters is the length of a GUID written with hyphens and without braces, the same form
  // as kCatSquare.
  EXPECT_EQ(first.ID.GetLength(), 36);
  ASSERT_TRUE(m.StoreUserObject(second, Square(0.75f)));
  EXPECT_NE(second.ID, first.ID);
  // Counts everything in the folder, so a temporary file left behind would fail this as surely as
  // a second object would.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cat.folder.Posix("user")), {}), 1);
  ASSERT_EQ(m.GetUserObjects().size(), 1u);
  EXPECT_EQ(m.GetUserObjects()[0].ID, second.ID);
  Manager::SUserObject found;
  // Replacing an object retires its old ID: the entry now carries the second record's ID, and
  // callers holding the first one find nothing.
  EXPECT_FALSE(m.GetUserObject(first.ID, found));

  // The folder read anew gives the same, and the file loads the second square.
  ASSERT_TRUE(m.LoadUserObjects());
  ASSERT_EQ(m.GetUserObjects().size(), 1u);
  EXPECT_EQ(m.GetUserObjects()[0].ID, second.ID);
  EXPECT_EQ(m.GetUserObjects()[0].Description, CString(u"about My car: red/blue"));
  VXAnnoObject* loaded = nullptr;
  ASSERT_TRUE(m.LoadUserObject(second.FileName, layer, loaded));
  ASSERT_NE(loaded, nullptr);
  // Loading also adds the new object to the given layer, at the end of its list.
  EXPECT_EQ(layer->Objects().back(), loaded);
  EXPECT_FLOAT_EQ(loaded->GetLocation().X, 0.75f);
}

TEST_F(AnnoCatalogueTest, UserObjectsAreSortedByNameAndDeleted) {
  cat.Use(&log);
  ASSERT_TRUE(m.LoadUserObjects());
  Manager::SUserObject b = Record(u"b"), a = Record(u"a"), upper = Record(u"C");
  ASSERT_TRUE(m.StoreUserObject(b, Square(0.1f)));
  ASSERT_TRUE(m.StoreUserObject(a, Square(0.2f)));
  ASSERT_TRUE(m.StoreUserObject(upper, Square(0.3f)));
  auto names = [&] {
    std::u16string all;
    for (const auto& o : m.GetUserObjects()) all += o.Name.GetString();
    return all;
  };
  EXPECT_EQ(names(), u"Cab");  // ordinal: upper case first
  const COleDateTime before = m.LastUserObjectUpdate();
  EXPECT_TRUE(m.DeleteUserObject(a.ID));
  // The comparison allows equality because both times may fall within the same clock step.
  EXPECT_GE(m.LastUserObjectUpdate(), before);
  EXPECT_FALSE(std::filesystem::exists(cat.folder.Posix("user/a.rkau")));
  EXPECT_EQ(names(), u"Cb");
  EXPECT_FALSE(m.DeleteUserObject(a.ID));
  // Reading the folder again shows that the deletion reached the disk and not just the list in
  // memory.
  ASSERT_TRUE(m.LoadUserObjects());
  EXPECT_EQ(names(), u"Cb");
}

TEST_F(AnnoCatalogueTest, FailingStoreKeepsTheOlderObject) {
  cat.Use(&log);
  ASSERT_TRUE(m.LoadUserObjects());
  Manager::SUserObject older = Record(u"Car");
  ASSERT_TRUE(m.StoreUserObject(older, Square(0.25f)));
  // The bytes are kept to prove that failed stores leave the older file untouched, which a check
  // of its existence would not show.
  const std::string olderBytes = cat.folder.Read("user/Car.rkau");

  auto* failing = new CatFailingShape(layer);
  ASSERT_TRUE(failing->Create(kCatSquare));
  layer->AddObject(failing);
  Manager::SUserObject newer = Record(u"Car");
  EXPECT_FALSE(m.StoreUserObject(newer, failing));
  EXPECT_EQ(cat.folder.Read("user/Car.rkau"), olderBytes);
  // The failed attempt must leave no partial file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cat.folder.Posix("user")), {}), 1);
  ASSERT_EQ(m.GetUserObjects().size(), 1u);
  EXPECT_EQ(m.GetUserObjects()[0].ID, older.ID);
  VXAnnoObject* loaded = nullptr;
  ASSERT_TRUE(m.LoadUserObject(older.FileName, layer, loaded));
  EXPECT_FLOAT_EQ(loaded->GetLocation().X, 0.25f);

  // A disk that fills up while the new file is written.
  {
    testsupport::ScopedFileSizeLimit full(64);
    // Without this check a limit that did not take effect would let the store succeed, and the
    // failure would be blamed on the manager. The block ends the limit before the files are read
    // again.
    ASSERT_TRUE(full.ok());
    Manager::SUserObject cut = Record(u"Car");
    EXPECT_FALSE(m.StoreUserObject(cut, Square(0.75f)));
  }
  EXPECT_EQ(cat.folder.Read("user/Car.rkau"), olderBytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cat.folder.Posix("user")), {}), 1);
  EXPECT_EQ(m.GetUserObjects()[0].ID, older.ID);
}

TEST_F(AnnoCatalogueTest, FilesThatMakeNoObjectLoadAsFalseWithNull) {
  cat.WritePng(u"a.png", 4, 4, 0xFFFF0000);
  cat.WriteCatalogue("a.rkad", AnnoTestCatalogue::Sticker("star", "a.png"));
  ASSERT_TRUE(cat.Use(&log));
  ASSERT_TRUE(m.LoadUserObjects());
  // A header of the right form with an unknown class id, another signature,
  // and a sticker whose catalogue entry goes.
  auto writeHeader = [&](const std::u16string& name, const char* magic, int classId) {
    CRKFile file;
    file.Create(cat.folder.Win(u"user\\" + name), false, 0, 0);
    file.Write(magic, 6);
    // The order and widths must match what the manager reads: six signature bytes, a two-byte
    // number, ID, name, an empty text, class id, class data. The cast keeps the number at two
    // bytes. The name field holds the file name, which is what the list shows later.
    file << static_cast<WORD>(1) << CString(u"ID") << CString(name.c_str()) << CString() << classId << CString(u"x");
    file.Close();
  };
  writeHeader(u"unknown.rkau", "RKANNO", 12345);
  writeHeader(u"foreign.rkau", "RKANNX", 30000);
  // The sticker must be made while the catalogue still lists "star"; the entry is removed and the
  // catalogue loaded again only after the object has been stored.
  auto* sticker = VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classSticker, u"star");
  ASSERT_NE(sticker, nullptr);
  layer->AddObject(sticker);
  Manager::SUserObject record = Record(u"star");
  ASSERT_TRUE(m.StoreUserObject(record, sticker));
  cat.WriteCatalogue("a.rkad", "");
  ASSERT_TRUE(cat.Use(&log));

  ASSERT_TRUE(m.LoadUserObjects());
  std::u16string names;
  for (const auto& o : m.GetUserObjects()) names += o.Name.GetString() + std::u16string(u" ");
  // Being listed does not mean an object can be loaded. The listing accepts a readable header even
  // with an unknown class or a vanished sticker, while the file with the other signature is left
  // out.
  EXPECT_EQ(names, u"star unknown.rkau ");
  const size_t objects = layer->Objects().size();
  for (const char16_t* name : {u"unknown.rkau", u"foreign.rkau", u"star.rkau", u"absent.rkau"}) {
    SCOPED_TRACE(plat::ToUtf8(name));
    // Starts as a non-null value that is never dereferenced, so the null check proves that
    // LoadUserObject resets the pointer on failure, even for a file that does not exist.
    VXAnnoObject* object = reinterpret_cast<VXAnnoObject*>(1);
    EXPECT_FALSE(m.LoadUserObject(cat.Win(u"user\\") + name, layer, object));
    EXPECT_EQ(object, nullptr);
  }
  // A failed load must not leave a half-made object in the layer.
  EXPECT_EQ(layer->Objects().size(), objects);
}

TEST_F(AnnoCatalogueTest, DamagedUserObjectFileHidesNoOther) {
  cat.Use(&log);
  Manager::SUserObject kept = Record(u"kept");
  ASSERT_TRUE(m.StoreUserObject(kept, Square(0.5f)));
  // The signature is right but just one byte of the following two-byte number is there, so reading
  // runs out inside the header. That file is passed over and the rest of the folder still loads.
  cat.folder.Write("user/short.rkau", "RKANNO\x01");
  ASSERT_TRUE(m.LoadUserObjects());
  ASSERT_EQ(m.GetUserObjects().size(), 1u);
  EXPECT_EQ(m.GetUserObjects()[0].ID, kept.ID);
}

TEST_F(AnnoCatalogueTest, StoredCalloutComesBackWithItsAnchor) {
  cat.Use(&log);
  auto* callout =
      static_cast<VXAnnoCallout*>(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classCallout, kCatCallout));
  // The static_cast above keeps a null pointer null, so this still catches a failed creation.
  ASSERT_NE(callout, nullptr);
  layer->AddObject(callout);
  callout->SetAnchorPos(Gdiplus::PointF(0.9f, 0.1f));
  callout->Text()->SetExpression(u"Look");
  Manager::SUserObject record = Record(u"note");
  ASSERT_TRUE(m.StoreUserObject(record, callout));
  EXPECT_EQ(record.ClassID, VXAnnoObject::classCallout);
  VXAnnoObject* loaded = nullptr;
  ASSERT_TRUE(m.LoadUserObject(record.FileName, layer, loaded));
  // A checked cast, so the test fails if the file comes back as another class instead of reading a
  // wrong object as a callout.
  auto* back = dynamic_cast<VXAnnoCallout*>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->GetAnchorPos().X, 0.9f);
  EXPECT_EQ(back->Text()->GetExpression(), CString(u"Look"));
}

}  // namespace
