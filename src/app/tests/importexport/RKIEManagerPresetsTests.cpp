// The import/export manager's presets over a real settings store and a
// catalogue the test writes, with the application's event dispatcher heard
// at the main frame: the storage's edge cases as one table (the unnamed
// default, an identical store that changes nothing, the favourites of a
// removed preset going and the others staying, the order by module and
// name, a replaced preset keeping its place, an unknown module); the stored
// bytes of two presets as the layout gives them; a value cut inside its
// third record read up to the cut, logged once, and kept byte for byte
// against every store that did not ask to replace it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "testsupport/LogFile.h"
#include "win32/TextConv.h"

namespace {

using PresetList = CRKIEManager::PresetList;

// The manager over the test's two modules, a catalogue with its favourite
// sets, and a main frame (not shown) whose listener notes the events.
class IEPresetsTest : public apptest::SettingsStoreTest {
 public:
  // The main frame, its listener and the lent engine are in place before the manager is made and
  // loaded. The final assertion shows that Load took the modules from modules_.
  void SetUp() override {
    SettingsStoreTest::SetUp();
    app_.m_pMainWnd = &frame_;
    // This flag is static and outlives the fixture, so TearDown has to set it back for the tests
    // that follow in the same process.
    COrvidaApp::s_bMainFrameCreated = true;
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate,
                                         [this](const SAppEvent& e) { heard_.push_back(e.m_nType); });
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Preset favourites", 1);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
    manager_ = std::make_unique<CRKIEManager>();
    manager_->Load();
    ASSERT_NE(manager_->FindModule(ietest::kModuleId), nullptr);
  }
  // Runs even when an assertion in SetUp failed, so engine_ may still be null here. The manager
  // goes first, while the engine and frame it worked with still stand. The listener is taken off
  // because its lambda holds this fixture's address.
  void TearDown() override {
    manager_.reset();
    app_.LendEngineForTesting(nullptr);
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, nullptr);
    app_.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    if (engine_) engine_->Close(nullptr, 0);
    SettingsStoreTest::TearDown();
  }

  static CString Key(const char16_t* module = ietest::kModuleId) { return CRKIEManager::PresetsKey(module); }
  // Gives nullopt when the store has no value under the key, which keeps that apart from a value
  // that is there but empty.
  static std::optional<ietest::Bytes> Stored(const char16_t* module = ietest::kModuleId) {
    CRKMemFile file(false, 4096, 4096);
    if (!Store().GetFileU(Key(module), &file)) return std::nullopt;
    return ietest::StoredBytes(file);
  }
  // Writes the bytes straight into the store, past the manager, so a test can set up lists the
  // manager would not write itself: records out of order, or a value cut short. No event and no
  // favourite clean-up comes from this.
  static void PutStored(const ietest::Bytes& bytes) {
    CRKMemFile file(false, 4096, 4096);
    file.Attach(bytes.data(), static_cast<UINT>(bytes.size()));
    ASSERT_TRUE(Store().SetFileU(Key(), &file));
  }
  // The names of the stored list in stored order, each with its width.
  static std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    const auto bytes = Stored();
    if (!bytes) return {"(nothing stored)"};
    CRKMemFile file(false, 4096, 4096);
    file.Attach(bytes->data(), static_cast<UINT>(bytes->size()));
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    // The loop goes by the count in the header and not by the bytes left, so this helper is meant
    // for values whose records are all there.
    for (UINT i = 0; i < count; ++i) {
      ietest::Preset preset;
      preset.Load(&file);
      names.push_back(plat::ToUtf8(preset.strName.GetString()) + ":" + std::to_string(preset.width));
    }
    return names;
  }
  // A list's presets as "M/name" (the test's module) or "O/name" (the other).
  static std::vector<std::string> Listed(const PresetList& presets) {
    std::vector<std::string> listed;
    for (const auto* preset : presets)
      listed.push_back(std::string(preset->strModule == ietest::kModuleId ? "M/" : "O/") +
                       plat::ToUtf8(preset->strName.GetString()));
    return listed;
  }
  std::vector<std::string> Listed() {
    PresetList presets;
    if (!manager_->GetPresets(ietest::kModuleId, presets)) return {"(not read)"};
    std::vector<std::string> listed = Listed(presets);
    // The list holds plain pointers that the caller must free. The names were copied into strings
    // above, so nothing refers to the presets once they are deleted.
    CRKIEManager::DeletePresets(presets);
    return listed;
  }
  // Stores the named presets of the test's module (the unnamed default first).
  bool StoreNamed(const std::vector<const char16_t*>& names) {
    // The unnamed default leads the list, so StoreNamed({u"a"}) stores two records, ":1200" and
    // "a:1200", where 1200 is the width NewPreset gives when none is passed. SetPresets does not
    // take the presets over; they are deleted here whether or not the store succeeded.
    PresetList presets{ietest::NewPreset(ietest::kModuleId, u"")};
    for (const char16_t* name : names) presets.push_back(ietest::NewPreset(ietest::kModuleId, name));
    const bool stored = manager_->SetPresets(ietest::kModuleId, presets);
    CRKIEManager::DeletePresets(presets);
    return stored;
  }

  UINT AddSet(std::vector<CRKFavorite> favourites) {
    CRKFavoriteSet set;
    set.Name() = u"Runs";
    set.Favorites() = std::move(favourites);
    // 10001 is the engine's answer for success. The id is read only after the set was added, and 0
    // stands for a failure, which the caller asserts against.
    return engine_->AddFavoriteSet(&set, 0) == 10001u ? set.Oid() : 0;
  }
  // For an import/export favourite the texts are the module id followed by the preset name. Other
  // kinds give the texts their own meaning, which is why the table mixes types.
  static CRKFavorite Favourite(CRKFavorite::EType type, const char16_t* caption, std::vector<CString> texts) {
    CRKFavorite favourite;
    favourite.Data().Type = type;
    favourite.Data().Name = caption;
    favourite.Data().Names = std::move(texts);
    return favourite;
  }
  std::vector<std::string> Captions(UINT setId) {
    CRKFavoriteSet set;
    if (engine_->GetFavoriteSet(setId, &set) != 10001u) return {"(no set)"};
    std::vector<std::string> captions;
    for (const CRKFavorite& favourite : set.Favorites())
      captions.push_back(plat::ToUtf8(favourite.Data().Name.GetString()));
    return captions;
  }
  std::string Log() {
    // Lines still held in the log's buffer would be missing from the file, and the counts of log
    // lines would come out too low.
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(dir_.Posix("log.txt"));
  }

  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  CMainFrame frame_;
  std::vector<int> heard_;
  // Declared before manager_, so the modules' source is there before any manager loads and is
  // destroyed after it. It is given as a function that builds new modules when called, not as a
  // finished list.
  CRKIEManager::ModulesForTesting modules_{[] {
    std::vector<std::unique_ptr<CRKImportExport>> modules;
    modules.push_back(std::make_unique<ietest::Module>(ietest::kModuleId, u"Web folder"));
    modules.push_back(std::make_unique<ietest::Module>(ietest::kOtherModuleId, u"Contact sheet"));
    return modules;
  }};
  std::unique_ptr<CRKIEManager> manager_;
};

}  // namespace

TEST_F(IEPresetsTest, TheStoragesEdgeCases) {
  using Fav = CRKFavorite;
  const CString m(ietest::kModuleId), o(ietest::kOtherModuleId);
  // One row: a starting state, one action, and what must be seen afterwards. The expectations look
  // at the same list from two sides: listed is what the manager hands out, sorted and with the
  // default filled in, while stored is the raw order in the settings store.
  struct Case {
    const char* what;
    // Stores what the case starts from; the favourites are added after it.
    std::function<void(IEPresetsTest&)> before;
    std::vector<Fav> favourites;
    std::function<bool(IEPresetsTest&)> action;
    // What the action must return, which is not always a success: the unknown module's row expects
    // false.
    bool answer;
    std::vector<std::string> listed, stored, captions;
    std::vector<int> events;
  };
  const auto none = [](IEPresetsTest&) {};
  const Case cases[] = {
      {"no stored value gives one unnamed default",
       none,
       {},
       [](IEPresetsTest&) { return true; },
       true,
       {"M/"},
       {"(nothing stored)"},
       {},
       {}},
      {"an identical list stores nothing, raises nothing and leaves the favourites",
       [](IEPresetsTest& t) { t.StoreNamed({u"a"}); },
       {Favourite(Fav::eTypeImportExport, u"to gone", {m, u"gone"})},
       [](IEPresetsTest& t) { return t.StoreNamed({u"a"}); },
       true,
       {"M/", "M/a"},
       {":1200", "a:1200"},
       {"to gone"},
       {}},
      {"a removed preset's favourite goes, the other modules' and kinds' stay",
       [](IEPresetsTest& t) {
         // Storing only b afterwards removes a. The favourite "to a" goes with it, and so does the
         // one with a module id but no preset name. "to a in lower case" stays because module ids
         // compare case-sensitively, and "a rename" stays because its type differs, although its
         // texts are a and b.
         t.StoreNamed({u"a", u"b"});
       },
       {Favourite(Fav::eTypeImportExport, u"to a", {m, u"a"}), Favourite(Fav::eTypeImportExport, u"to b", {m, u"b"}),
        Favourite(Fav::eTypeImportExport, u"to other a", {o, u"a"}),
        Favourite(Fav::eTypeImportExport, u"to a in lower case", {CString(m).MakeLower(), u"a"}),
        Favourite(Fav::eTypeImportExport, u"one text only", {m}),
        Favourite(Fav::eTypeRenamerPreset, u"a rename", {u"a", u"b"})},
       [](IEPresetsTest& t) { return t.StoreNamed({u"b"}); },
       true,
       {"M/", "M/b"},
       {":1200", "b:1200"},
       {"to b", "to other a", "to a in lower case", "a rename"},
       {eAppEventImpExpPresetsStored}},
      {"the unnamed default first, then a and b, and the other module's record before them",
       [](IEPresetsTest&) {
         // The records are out of order and one belongs to the other module, all under the test
         // module's key. Reading sorts them by module and then name and adds the missing unnamed
         // default, giving O/a, M/, M/a, M/b. The stored value stays b, a, a, since reading writes
         // nothing back.
         ietest::Writer list;
         list.Word(0x0501).Dword(3).Record(ietest::kModuleId, u"b", 1).Record(ietest::kModuleId, u"a", 2);
         list.Record(ietest::kOtherModuleId, u"a", 3);
         PutStored(list.bytes);
       },
       {},
       [](IEPresetsTest&) { return true; },
       true,
       {"O/a", "M/", "M/a", "M/b"},
       {"b:1", "a:2", "a:3"},
       {},
       {}},
      {"a replaced preset keeps its place in the stored list",
       [](IEPresetsTest& t) {
         t.StoreNamed({u"a", u"b"});
       },
       {},
       [](IEPresetsTest& t) {
         // Same module and name as a stored preset, so only the record's content changes: a goes
         // from 1200 to 640 and still stands before b.
         std::unique_ptr<ietest::Preset> a(ietest::NewPreset(ietest::kModuleId, u"a", 640));
         return t.manager_->StorePreset(*a);
       },
       true,
       {"M/", "M/a", "M/b"},
       {":1200", "a:640", "b:1200"},
       {},
       {eAppEventImpExpPresetsStored}},
      {"a preset of a new name joins the end",
       [](IEPresetsTest& t) { t.StoreNamed({u"b"}); },
       {},
       [](IEPresetsTest& t) {
         // The new record is appended, so the stored order is b, a, while the manager's list still
         // gives a before b.
         std::unique_ptr<ietest::Preset> a(ietest::NewPreset(ietest::kModuleId, u"a", 800));
         return t.manager_->SavePreset(*a);
       },
       true,
       {"M/", "M/a", "M/b"},
       {":1200", "b:1200", "a:800"},
       {},
       {eAppEventImpExpPresetsStored}},
      {"an unknown module has no presets and none to give",
       none,
       {},
       [](IEPresetsTest& t) {
         // The list goes in with a preset already in it, so the check on empty() shows that a
         // refused read clears it too and leaves no old entries for the caller to take as the
         // module's.
         PresetList presets{ietest::NewPreset(ietest::kModuleId, u"left over")};
         const bool read = t.manager_->GetPresets(u"7C1F3A52-9E0B-4D6C-8A21-5B7E9F40C3D9", presets);
         std::unique_ptr<CRKImportExport::SPreset> one(t.manager_->GetPreset(u"no such module", u""));
         return read || !presets.empty() || one != nullptr;
       },
       false,
       {"M/"},
       {"(nothing stored)"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with nothing stored. This also goes past the manager, so rows expecting
    // "(nothing stored)" and a lone default hold only if the manager reads the store afresh.
    Store().DeleteU(u"iemanager.presets.%");
    c.before(*this);
    // Added after the starting store, so only the action can remove a favourite. In the
    // identical-list row, "to gone" names a preset that is not stored; its staying shows that no
    // clean-up ran.
    const UINT set = AddSet(c.favourites);
    ASSERT_NE(set, 0u);
    // Drops the events raised by the starting store, leaving those of the action alone.
    heard_.clear();
    EXPECT_EQ(c.action(*this), c.answer);
    EXPECT_EQ(heard_, c.events);
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(StoredNames(), c.stored);
    EXPECT_EQ(Captions(set), c.captions);
    // The rows share one catalogue, so the set is taken out before the next row adds its own.
    engine_->DeleteFavoriteSet(set, 0);
  }
}

TEST_F(IEPresetsTest, TheEmptyNameAlwaysFindsAPresetAndAnyOtherOnlyItsOwn) {
  ASSERT_TRUE(StoreNamed({u"Club"}));
  std::unique_ptr<CRKImportExport::SPreset> unnamed(manager_->GetPreset(ietest::kModuleId, u""));
  std::unique_ptr<CRKImportExport::SPreset> club(manager_->GetPreset(ietest::kModuleId, u"Club"));
  // Nothing was stored for this module, so the preset comes from the module's defaults and not
  // from the store.
  std::unique_ptr<CRKImportExport::SPreset> other(manager_->GetPreset(ietest::kOtherModuleId, u""));
  std::unique_ptr<CRKImportExport::SPreset> lower(manager_->GetPreset(ietest::kModuleId, u"club"));
  ASSERT_NE(unnamed, nullptr);
  ASSERT_NE(club, nullptr);
  ASSERT_NE(other, nullptr) << "a fresh default of a module with nothing stored";
  EXPECT_EQ(lower, nullptr) << "names compare case-sensitively";
  EXPECT_EQ(club->strName, CString(u"Club"));
  EXPECT_EQ(other->strModule, CString(ietest::kOtherModuleId));
}

TEST_F(IEPresetsTest, TwoPresetsAreStoredAsTheListLayoutGivesThem) {
  // Neither preset is the unnamed default, and the stored count is 2: SetPresets writes the list
  // as given, in the given order. The default turns up only on reading, where the names are sorted
  // as well, so Köln comes before Web.
  PresetList presets{ietest::NewPreset(ietest::kModuleId, u"Web", 1200),
                     ietest::NewPreset(ietest::kModuleId, u"K\u00F6ln 2", 640)};
  presets[1]->strAuxText = u"for the club";
  presets[1]->dwAuxValue = 3;
  ASSERT_TRUE(manager_->SetPresets(ietest::kModuleId, presets));
  CRKIEManager::DeletePresets(presets);
  EXPECT_TRUE(presets.empty());
  ietest::Writer expected;
  expected.Word(0x0501).Dword(2).Record(ietest::kModuleId, u"Web", 1200);
  // Written field by field because this record has an auxiliary text and value of its own. The
  // base part is version, module id, name, text and value; the module's part follows with its own
  // version, the folder and the width.
  expected.Word(0x0501).Text(ietest::kModuleId).Text(u"K\u00F6ln 2").Text(u"for the club").Dword(3);
  expected.Word(1).Text(u"C:\\Export\\").Dword(640);
  EXPECT_EQ(Stored(), expected.bytes);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"M/", "M/K\xC3\xB6ln 2", "M/Web"}));
}

// A dialog that starts from the presets read before the damage and stores
// its list would store away every preset that could not be read.
TEST_F(IEPresetsTest, AValueCutInsideItsThirdRecordGivesTheFirstTwoAndIsKeptUntilAReplaceIsAskedFor) {
  ietest::Writer whole;
  whole.Word(0x0501).Dword(3).Record(ietest::kModuleId, u"a", 1).Record(ietest::kModuleId, u"b", 2);
  const size_t third = whole.bytes.size();
  whole.Record(ietest::kModuleId, u"c", 3);
  // The header still promises three records, and a and b are whole, but only the first 9 bytes of
  // c remain.
  const ietest::Bytes cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(third + 9));
  PutStored(cut);

  EXPECT_EQ(Listed(), (std::vector<std::string>{"M/", "M/a", "M/b"}));
  // Read a second time on purpose: the damage is met again, yet the log must hold one line about
  // it, not two.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"M/", "M/a", "M/b"}));
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "end inside a record", true), 1u) << Log();

  PresetList presets;
  ASSERT_TRUE(manager_->GetPresets(ietest::kModuleId, presets));
  heard_.clear();
  // The list just read holds the default, a and b but not c. Storing it would lose c's remains, so
  // the manager refuses, and StorePreset below is refused for the same reason even though it only
  // adds one preset.
  EXPECT_FALSE(manager_->SetPresets(ietest::kModuleId, presets));
  std::unique_ptr<ietest::Preset> d(ietest::NewPreset(ietest::kModuleId, u"d"));
  EXPECT_FALSE(manager_->StorePreset(*d));
  EXPECT_EQ(Stored(), cut);
  EXPECT_EQ(heard_, std::vector<int>{});
  // Unlike the notice on reading, each refused store logs its own line, so two refusals give two.
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "cannot be read in full", true), 2u) << Log();

  // The third argument asks for the damaged value to be replaced. The same list is now accepted,
  // what was left of c is gone, and the stored event is raised once.
  ASSERT_TRUE(manager_->SetPresets(ietest::kModuleId, presets, true));
  CRKIEManager::DeletePresets(presets);
  EXPECT_EQ(heard_, std::vector<int>{eAppEventImpExpPresetsStored});
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{":1200", "a:1", "b:2"}));
  // The value can be read in full again, so the very preset refused before is now added at the end
  // without asking for a replace.
  EXPECT_TRUE(manager_->StorePreset(*d));
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{":1200", "a:1", "b:2", "d:1200"}));
}
