// The virtual keywords a database gets when it opens without them: the seed
// file's, else a new "Keywords" entry, joining whatever else the database
// holds; the face-keyword root; and region keywords the annotation manager
// makes known to the thesaurus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using namespace thesaurustest;

// The id of the virtual keywords entry, which the tests below read back as "VKW".
constexpr const char16_t* kSeedVKW = Thesaurus::VIRTUAL_KEYWORDS;
constexpr int kSeedOptConfigFolder = 10;
constexpr int kSeedOptFaceRoot = 251;

// Starts with the UTF-8 byte order mark, so loading has to cope with one. It holds two entries:
// VKW with Birds nested in Animals, and SEEDONLY, which is there to prove that the import takes
// nothing but the virtual keywords.
const char* const kSeedDocument =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vx_thesaurus><thesaurus>"
    "<tentry xml:id=\"VKW\"><names><name xml:lang=\"en\">Seeded</name></names><elements>"
    "<elem xml:id=\"SA\"><e xml:lang=\"en\">Animals</e><elem xml:id=\"SB\"><e xml:lang=\"en\">Birds</e></elem></elem>"
    "</elements></tentry>"
    "<tentry xml:id=\"SEEDONLY\"><names><name xml:lang=\"en\">Seed only</name></names></tentry>"
    "</thesaurus></vx_thesaurus>\n";

// Creates a database for each test but leaves opening it to the test, since the missing entry is
// filled in by Open. A test can therefore put a seed, or none, in the config folder first.
class EngineThesaurusSeed : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool\\exiftool").c_str()));
    std::filesystem::create_directories(dir_.Posix("config"));
    engine_->VXPGetProperty(kSeedOptConfigFolder)->SetString(CString(dir_.Win(u"config").c_str()));
    CRKEngine5::SCreateInfo info;
    ASSERT_EQ(engine_->Create(Path(), nullptr, 0, info), 10001u) << LogText();
  }
  CString Path() const { return CString(dir_.Win(u"db.rkd5").c_str()); }
  DWORD Open(bool readOnly = false) { return engine_->Open(Path(), nullptr, 0, readOnly, true, false); }
  // The engine has no thesaurus before Create has run, so this may be called only after SetUp has
  // succeeded.
  Thesaurus& T() { return *engine_->Thesaurus(); }
  std::string LogText() { return engineobjecttest::ReadLog(log_, dir_.Posix("engine.log")); }
  // Reads the stored thesaurus rows on a separate connection, so it sees what is in the database
  // and not what the engine holds in memory. hex() turns the values into text that can be compared
  // byte for byte.
  std::vector<std::string> SettingsRows() {
    std::vector<std::string> rows;
    for (const std::u16string& row :
         metabasetest::Column(std::u16string(Path().GetString()),
                              u"SELECT \"key\" || '|' || \"user\" || '|' || hex(value) FROM dbset "
                              u"WHERE \"key\" LIKE 'thesaurus%' ORDER BY \"key\", \"user\""))
      rows.push_back(plat::ToUtf8(row));
    return rows;
  }
  std::vector<std::string> EntryIDs() {
    std::vector<std::string> ids;
    for (const STEntry& entry : T().Entries()) ids.push_back(U8(entry.ID));
    return ids;
  }
  STEntry& Keywords() {
    STEntry* entry = nullptr;
    EXPECT_TRUE(T().GetEntry(CString(kSeedVKW), entry));
    static STEntry none;
    return entry ? *entry : none;
  }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  // Declared last and so destroyed first: the engine was given pointers to log_ and fs_, which
  // must outlive it.
  std::unique_ptr<CRKEngine5> engine_;
};

// The first Open imports the seed's VKW entry and stores it. The second finds it in the database
// and must not touch the seed file, which by then is unreadable.
TEST_F(EngineThesaurusSeed, TheSeedGivesOnlyItsVirtualKeywordsAndOnlyOnce) {
  dir_.Write("config/rkthescore.rkths", kSeedDocument);
  ASSERT_EQ(Open(), 10001u) << LogText();
  // SEEDONLY is in the seed as well, but does not reach the database.
  EXPECT_EQ(EntryIDs(), std::vector<std::string>{"VKW"});
  EXPECT_EQ(U8(Keywords().Names[0].Value()), "Seeded");
  ASSERT_EQ(Keywords().Elements.size(), 1u);
  EXPECT_EQ(U8(Keywords().Elements[0].Elements[0].ID), "SB");
  const std::string expected =
      "Thesaurus: VKW entry not found. Importing thesaurus seed file from " + dir_.Posix("config/rkthescore.rkths");
  EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);

  // Stored: the next opening finds the entry and reads no seed.
  dir_.Write("config/rkthescore.rkths", "broken");
  // Had this opening read the seed again, "broken" would have left an error in the log.
  ASSERT_EQ(Open(), 10001u);
  EXPECT_EQ(U8(Keywords().Names[0].Value()), "Seeded");
  EXPECT_EQ(LogText().find("Error loading seed file"), std::string::npos);
}

// A missing file, one that does not parse and one that parses but has no VKW entry all end the
// same way: a logged error and a new, empty entry named "Keywords" in the engine's language.
TEST_F(EngineThesaurusSeed, WithoutAUsableSeedTheEntryIsMadeAnew) {
  const struct {
    const char* what;
    const char* seed;
  } cases[] = {{"no seed", nullptr},
               {"a broken seed", "<vx_thesaurus><thesaurus>"},
               {"a seed without virtual keywords",
                "<vx_thesaurus><thesaurus><tentry xml:id=\"X\"><names><name xml:lang=\"en\">X</name></names></tentry>"
                "</thesaurus></vx_thesaurus>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that is not there only returns false, so the first pass needs no special
    // case.
    std::filesystem::remove(dir_.Posix("config/rkthescore.rkths"));
    if (c.seed) dir_.Write("config/rkthescore.rkths", c.seed);
    ASSERT_EQ(Open(), 10001u) << LogText();
    EXPECT_EQ(EntryIDs(), std::vector<std::string>{"VKW"});
    ASSERT_EQ(Keywords().Names.size(), 1u);
    EXPECT_EQ(U8(Keywords().Names[0].LangID()), "en");
    EXPECT_EQ(U8(Keywords().Names[0].Value()), "Keywords");
    EXPECT_TRUE(Keywords().Elements.empty());
    EXPECT_NE(LogText().find("    Thesaurus: Error loading seed file. Error message: "), std::string::npos);
    // Gone again for the next case.
    ASSERT_TRUE(T().DeleteEntry(CString(kSeedVKW)));
    // No explicit store is needed: after DeleteEntry and Close the database has no VKW entry, so
    // the next pass starts from the same state.
    ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  }
}

// The import has to add one entry to a filled thesaurus without replacing it: the user's own entry
// and the history must both come through.
TEST_F(EngineThesaurusSeed, ADeletedVirtualKeywordsEntryComesBackBesideEverythingElse) {
  ASSERT_EQ(Open(), 10001u);
  T().AddEntry(Entry(u"MINE", u"Mine", {Elem(u"M1", u"Mine one")}));
  Thesaurus::SHistory history(kSeedVKW);
  history.AddFavorite(Thesaurus::SHistoryItem(VXLangString(u"en", u"Dog"), 1, 0, u"H1"));
  // The history is filed under the id of the virtual keywords entry, yet must outlive the deletion
  // of that entry.
  T().SetHistory(history);
  ASSERT_TRUE(T().DeleteEntry(CString(kSeedVKW)));
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);

  // Written only now, so the first opening made its entry without a seed and the name "Seeded"
  // below can come only from the second.
  dir_.Write("config/rkthescore.rkths", kSeedDocument);
  ASSERT_EQ(Open(), 10001u);
  // The returning entry is placed after the existing one.
  EXPECT_EQ(EntryIDs(), (std::vector<std::string>{"MINE", "VKW"}));
  EXPECT_EQ(U8(Keywords().Names[0].Value()), "Seeded");
  Thesaurus::SHistory read;
  ASSERT_TRUE(T().GetHistory(CString(kSeedVKW), read, CString(), false));
  ASSERT_EQ(read.Items[Thesaurus::SHistory::eItemFavorite].size(), 1u);
  EXPECT_EQ(U8(read.Items[Thesaurus::SHistory::eItemFavorite][0].ID), "H1");
  // The seed's ids are known: they cannot be given twice.
  SElement again = Elem(u"SA", u"Again");
  // SA belongs to an element of VKW, but the new element is aimed at MINE: ids must be unique
  // across the entries, not just within one.
  EXPECT_EQ(T().AddElem(CString(u"MINE"), nullptr, true, again, 0), Thesaurus::DuplicateID);
}

// The database lacks its VKW entry, and both a seed and a face root are on offer, so a writable
// opening would have something to store. A read-only one must leave the entries empty in memory
// too.
TEST_F(EngineThesaurusSeed, AReadOnlyDatabaseImportsNothing) {
  ASSERT_EQ(Open(), 10001u);
  ASSERT_TRUE(T().DeleteEntry(CString(kSeedVKW)));
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  dir_.Write("config/rkthescore.rkths", kSeedDocument);
  engine_->VXPGetProperty(kSeedOptFaceRoot)->SetString(u"WHO|person");
  // Taken after Close, when the deletion has reached the database, so any later difference comes
  // from the read-only opening.
  const std::vector<std::string> rows = SettingsRows();
  ASSERT_EQ(Open(true), 10001u) << LogText();
  EXPECT_TRUE(T().Entries().empty());
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  EXPECT_EQ(SettingsRows(), rows);
}

// The path "WHO|person" becomes two levels: WHO, flagged as a group, and below it person, an
// ordinary keyword with no flags.
TEST_F(EngineThesaurusSeed, TheFaceKeywordRootIsAGroupOfTheVirtualKeywords) {
  ASSERT_EQ(Open(), 10001u);
  EXPECT_TRUE(Keywords().Elements.empty());  // the default root ("Persons") is not added
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);

  engine_->VXPGetProperty(kSeedOptFaceRoot)->SetString(u"WHO|person");
  // The second pass opens a database that already has the root and must still find one WHO with
  // one person, not a second copy.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_EQ(Open(), 10001u);
    ASSERT_EQ(Keywords().Elements.size(), 1u);
    // Refers into the loaded thesaurus, and Close empties its entries, so it must not be used
    // after the Close at the end of the pass.
    const SElement& who = Keywords().Elements[0];
    EXPECT_EQ(U8(who.Names[0].Value()), "WHO");
    EXPECT_EQ(who.Flags, SElement::eFlagGroup);
    ASSERT_EQ(who.Elements.size(), 1u);
    EXPECT_EQ(U8(who.Elements[0].Names[0].Value()), "person");
    EXPECT_EQ(who.Elements[0].Flags, 0u);
    ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  }
}

// Storing regions Ann and Ben gives the keywords Persons|Ann and Persons|Ben. The first is already
// in the thesaurus; for the second only the missing last level is added.
TEST(AnnoKeywordsThesaurus, RegionKeywordsUnknownToTheThesaurusAreAddedToTheVirtualKeywords) {
  annotest::AnnoDatabase db;
  db.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  Thesaurus& t = db.Engine().CreateThesaurusForTesting();
  t.SetLangID(u"en");
  // Ann gets an id of her own here, so the last check can tell the original element from one made
  // anew.
  t.Entries() = {Entry(kSeedVKW, u"Keywords", {Elem(u"P", u"Persons", {Elem(u"ANN", u"Ann")})})};
  VXAnnoContainer container(nullptr);
  VXAnnoLayer* layer = annotest::PrepareContainer(container);
  for (const char16_t* tag : {u"Ann", u"Ben"}) annotest::AddRegion(layer, tag);
  ASSERT_TRUE(db.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));

  STEntry* keywords = nullptr;
  ASSERT_TRUE(t.GetEntry(CString(kSeedVKW), keywords));
  // Still one element at the top: Ben was put under the existing Persons and no second Persons was
  // made.
  ASSERT_EQ(keywords->Elements.size(), 1u);
  std::vector<std::string> persons;
  for (const SElement& e : keywords->Elements[0].Elements) persons.push_back(U8(e.Names[0].Value()));
  EXPECT_EQ(persons, (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_EQ(U8(keywords->Elements[0].Elements[0].ID), "ANN");  // the known one is left as it was
}

}  // namespace
