// The portable configuration: its stream against byte vectors, and the
// relocation it drives when a database is opened on this computer, checked
// in the catalogue, in the log, in the error list and in the panic events.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/core/RKEngineMachineConfig.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FreshProcess.h"
#include "win32/Paths.h"

namespace {

using MachineConfigTestsBytes = std::vector<BYTE>;
using MachineConfigTestsConfig = CRKEngineMachineConfig;

// A failed Store is recorded but does not stop the helper, which still returns whatever was
// written.
MachineConfigTestsBytes MachineConfigTestBytes(const MachineConfigTestsConfig& config) {
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(config.Store(&file));
  const BYTE* data = file.GetBuffer();
  // The bytes are copied out here because the buffer belongs to the local file and goes away with
  // it.
  return MachineConfigTestsBytes(data, data + file.GetFileSize());
}

// Hands back the result of Load instead of checking it, since some tests expect the load to fail.
bool MachineConfigTestLoad(MachineConfigTestsConfig& config, const MachineConfigTestsBytes& bytes) {
  CRKMemFile file(false, 4096, 4096);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing leaves the position at the end; without going back to the start Load would find
  // nothing to read.
  file.Rewind();
  return config.Load(&file);
}

// A text as the stream writes it: the wide marker, the length, the code units.
void MachineConfigTestText(MachineConfigTestsBytes& out, const std::u16string& text) {
  // The length counts code units, not bytes, and only its lowest byte is filled in, so a text may
  // have at most 255 units. For "bc" the result is FF FF FF FF, 02 00 00 00, then 62 00 63 00.
  out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF, BYTE(text.size()), 0, 0, 0});
  for (char16_t c : text) out.insert(out.end(), {BYTE(c & 0xFF), BYTE(c >> 8)});
}

// The stream of one computer with entries; the version words as given.
MachineConfigTestsBytes MachineConfigTestStream(WORD version, const std::vector<std::pair<std::u16string, MachineConfigTestsConfig::EntryList>>& machines) {
  // Both helpers write the lowest byte first. The same version word is put in three places: at the
  // head of the stream, before each computer's entry count and before each entry. Computers are
  // written in the order given, so a caller comparing with Store must list them in the map's
  // order.
  auto word = [](MachineConfigTestsBytes& out, WORD w) { out.insert(out.end(), {BYTE(w & 0xFF), BYTE(w >> 8)}); };
  auto dword = [](MachineConfigTestsBytes& out, DWORD d) {
    out.insert(out.end(), {BYTE(d & 0xFF), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)});
  };
  MachineConfigTestsBytes out;
  word(out, version);
  dword(out, static_cast<DWORD>(machines.size()));
  for (const auto& [name, entries] : machines) {
    MachineConfigTestText(out, name);
    word(out, version);
    dword(out, static_cast<DWORD>(entries.size()));
    for (const MachineConfigTestsConfig::SEntry& entry : entries) {
      word(out, version);
      // A negative kind goes out as its two's complement: -7 becomes F9 FF FF FF.
      dword(out, static_cast<DWORD>(entry.Kind));
      MachineConfigTestText(out, entry.Source.str());
      MachineConfigTestText(out, entry.Target.str());
    }
  }
  return out;
}

TEST(MachineConfig, StoresItsStreamAndLoadsItWhateverTheVersionWords) {
  MachineConfigTestsConfig config(nullptr);
  config.Machines()[u"PC1"] = {{1, u"a", u"bc"}, {2, u"D:", u"E:\\"}};
  // A negative kind and an empty source text must survive the round trip as well.
  config.Machines()[u"ANOTHER"] = {{-7, u"", u"x"}};
  const MachineConfigTestsBytes stored = MachineConfigTestBytes(config);
  // The map's order: ANOTHER before PC1.
  EXPECT_EQ(stored, MachineConfigTestStream(1, {{u"ANOTHER", {{-7, u"", u"x"}}},
                                               {u"PC1", {{1, u"a", u"bc"}, {2, u"D:", u"E:\\"}}}}));
  // The version words are read but must not influence the result, so even 0 and 0xFFFF load the
  // same map.
  for (WORD version : {WORD(0), WORD(1), WORD(7), WORD(0xFFFF)}) {
    SCOPED_TRACE(version);
    MachineConfigTestsConfig loaded(nullptr);
    // This entry must be gone after loading: Load replaces the map's contents and does not add to
    // them.
    loaded.Machines()[u"STALE"] = {};
    ASSERT_TRUE(MachineConfigTestLoad(loaded, MachineConfigTestStream(version, {{u"ANOTHER", {{-7, u"", u"x"}}},
                                                                               {u"PC1", {{1, u"a", u"bc"}, {2, u"D:", u"E:\\"}}}})));
    EXPECT_EQ(loaded.Machines(), config.Machines());
  }
  MachineConfigTestsConfig empty(nullptr);
  // Without computers just the version word and a count of zero remain, six bytes in all.
  EXPECT_EQ(MachineConfigTestBytes(empty), (MachineConfigTestsBytes{1, 0, 0, 0, 0, 0}));
}

TEST(MachineConfig, LoadUpperCasesNamesKeepsTheFirstListAndStopsAtABrokenStream) {
  MachineConfigTestsConfig config(nullptr);
  // Both names become PC1 once upper-cased. The entry a to b came first and stays; c to d is
  // dropped, neither replacing the list nor being appended to it.
  const MachineConfigTestsBytes both = MachineConfigTestStream(1, {{u"pc1", {{1, u"a", u"b"}}}, {u"Pc1", {{1, u"c", u"d"}}}});
  ASSERT_TRUE(MachineConfigTestLoad(config, both));
  ASSERT_EQ(config.Machines().size(), 1u);
  EXPECT_EQ(config.Machines().at(u"PC1"), (MachineConfigTestsConfig::EntryList{{1, u"a", u"b"}}));

  // Cut inside the second computer's list: the first stays, the second is not taken in.
  const MachineConfigTestsBytes two = MachineConfigTestStream(1, {{u"ONE", {{1, u"a", u"b"}}}, {u"TWO", {{1, u"c", u"d"}}}});
  // The stream ends with the text "d", ten bytes long: marker 4, length 4, one code unit 2.
  // Cutting 1 byte halves that last unit; cutting 12 removes the whole text and the single unit of
  // "c" before it.
  for (size_t cut : {two.size() - 1, two.size() - 12}) {
    MachineConfigTestsConfig broken(nullptr);
    EXPECT_FALSE(MachineConfigTestLoad(broken, MachineConfigTestsBytes(two.begin(), two.begin() + cut)));
    // Load reports failure yet keeps the computers it had read completely, so a caller must look
    // at the result and not at whether the map is filled.
    ASSERT_EQ(broken.Machines().size(), 1u);
    EXPECT_EQ(broken.Machines().count(u"ONE"), 1u);
  }
  MachineConfigTestsConfig none(nullptr);
  // Not even the version word can be read from an empty stream, which makes it an error and not an
  // empty configuration.
  EXPECT_FALSE(MachineConfigTestLoad(none, {}));
  EXPECT_TRUE(none.Machines().empty());
}

TEST(MachineConfig, CopiesAreDeepAndAssignmentToItselfKeepsTheMap) {
  MachineConfigTestsConfig config(nullptr);
  config.Machines()[u"PC"] = {{1, u"a", u"b"}};
  MachineConfigTestsConfig copy(config);
  MachineConfigTestsConfig assigned(nullptr);
  assigned = config;
  // The source is changed only after both copies were made, so a shared entry list would show up
  // in either of them.
  config.Machines()[u"PC"][0].Target = u"changed";
  EXPECT_EQ(copy.Machines().at(u"PC")[0].Target, CString(u"b"));
  EXPECT_EQ(assigned.Machines().at(u"PC")[0].Target, CString(u"b"));
  MachineConfigTestsConfig& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.Machines().at(u"PC").size(), 1u);
}

// ---- relocation at opening

struct MachineConfigTestPanics {
  std::vector<UINT> codes;
  // A static function because the engine takes a plain callback plus a number; the number carries
  // the address of the collecting object. Events of another major kind are passed over, and the
  // minor number is kept as the panic code, in order of arrival.
  static int Record(VXEvent* event, DWORD_PTR value) {
    if (event->Major() == CRKEngine5::kEventPanic)
      reinterpret_cast<MachineConfigTestPanics*>(value)->codes.push_back(event->Minor());
    return 1;
  }
};

// Upper-cased to match the form in which Load keeps names; otherwise a map read back from the
// settings would not equal the one written.
CString MachineConfigTestComputer() {
  CString name = VXSettingsStore::GetMachineName();
  name.MakeUpper();
  return name;
}

// Relocation happens during opening, so the tests set a configuration first and then call this. It
// returns the panic codes raised while the database was opened, and an empty list means there were
// none.
std::vector<UINT> MachineConfigTestReopen(fileoptest::FileOpDatabase& db, bool readOnly) {
  MachineConfigTestPanics panics;
  EXPECT_EQ(db.Engine().Close(nullptr, 0), 10001u);
  EXPECT_EQ(db.Engine().Open(db.Path(), &MachineConfigTestPanics::Record, reinterpret_cast<DWORD_PTR>(&panics),
                             readOnly, true, false),
            10001u);
  return panics.codes;
}

// Asks the catalogue for the folder's present location, which shows whether a relocation took
// effect.
std::string MachineConfigTestPath(fileoptest::FileOpDatabase& db, UINT folder) {
  CRKFolder5 record;
  EXPECT_EQ(db.Engine().GetFolder(folder, &record), 10001u);
  return fileoptest::U8(CString(record.URI().WindowsPath().c_str()));
}

// The search resumes one character after each hit, so overlapping finds count too: "aa" occurs
// twice in "aaa".
size_t MachineConfigTestCount(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A folder entry and a drive entry (D: and E: mapped to folders of the test)
// applied by a writable opening, with a failing entry of each kind; then a
// read-only opening that moves nothing.
TEST(MachineConfigOpen, RelocatesFolderAndDriveEntriesAndListsWhatFailed) {
  // The checks run only where InFreshProcess() gives true; elsewhere the test returns at once.
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  const testsupport::TestFolder& dir = db.Folder();
  // The folders on disk decide which entries can succeed. There is an e/shots/2019 for the D:
  // entry to land on, but no e/shots/trip, and the failure of the G: entry depends on that.
  for (const char* folder : {"d/shots/2019", "e/shots/2019", "f/trip", "new/pics"})
    std::filesystem::create_directories(dir.Posix(folder));
  // Q: is left out of the table on purpose of the third entry below, whose target must not be
  // reachable.
  const std::string table = "D:=" + dir.Posix("d") + ";E:=" + dir.Posix("e") + ";G:=" + dir.Posix("f");
  ASSERT_TRUE(plat::SetDriveTableForTesting(plat::FromUtf8(table)));
  const UINT pics = db.AddFolder("old/pics");
  const UINT shots = db.AddFolderAt(u"D:\\shots");
  // Added as a child of shots, so drive D: has a single top-level folder, which is the count the
  // log line below expects.
  const UINT year = db.AddFolderAt(u"D:\\shots\\2019", shots);
  const UINT trip = db.AddFolderAt(u"G:\\trip");

  MachineConfigTestsConfig config(&db.Engine());
  // The key is stored in lower case to show that the computer's entries are found regardless of
  // the case of its name.
  CString lower = MachineConfigTestComputer();
  lower.MakeLower();
  // The first and fourth entries succeed. The second names a source the catalogue lacks, which is
  // only logged; the third and fifth fail on their targets and are also listed as errors.
  config.Machines()[lower] = {
      {MachineConfigTestsConfig::eEntryFolder, db.Win("old\\pics\\"), db.Win("new\\pics\\")},
      {MachineConfigTestsConfig::eEntryFolder, db.Win("not\\catalogued\\"), db.Win("new\\pics\\")},
      {MachineConfigTestsConfig::eEntryFolder, db.Win("old\\pics\\"), u"Q:\\nowhere\\"},
      {MachineConfigTestsConfig::eEntryDrive, u"D:", u"E:\\"},
      // G:'s trip has no counterpart under E:\elsewhere: that entry stops at once.
      {MachineConfigTestsConfig::eEntryDrive, u"G:", u"E:\\shots"},
  };
  config.Machines()[u"SOMEONE-ELSE"] = {{MachineConfigTestsConfig::eEntryDrive, u"D:", u"G:\\"}};
  db.Engine().SetPortableConfig(&config);

  // One panic 200 covers the whole run, even though some of the entries failed.
  EXPECT_EQ(MachineConfigTestReopen(db, false), std::vector<UINT>{200});
  EXPECT_EQ(MachineConfigTestPath(db, pics), fileoptest::U8(db.Win("new\\pics\\")));
  EXPECT_EQ(MachineConfigTestPath(db, shots), "E:\\shots\\");
  // Only the top-level folder is matched by the drive entry; the subfolder has to follow its
  // parent.
  EXPECT_EQ(MachineConfigTestPath(db, year), "E:\\shots\\2019\\");
  // G:\trip would become E:\shots\trip, which does not exist, so the folder keeps its old place.
  EXPECT_EQ(MachineConfigTestPath(db, trip), "G:\\trip\\");
  const std::vector<CString> expected = {
      CString(u"Not relocating to Q:\\nowhere\\. Could not read volume info. Disk/Folder does not exist or is "
              u"inaccessible."),
      CString(u"E:\\shots\\trip\\ target folder not found or accessible. Relocation aborted."),
  };
  // The whole list is compared, so the order counts and the uncatalogued source must not appear in
  // it.
  EXPECT_EQ(db.Engine().PortabilityErrors(), expected);
  const std::string log = db.LogText();
  // Five is the length of this computer's list, failing entries included; the other computer's
  // entry is not counted.
  EXPECT_NE(log.find("    DB-PORTA: Processing 5 auto-relocation entries."), std::string::npos);
  // The log shows paths in their POSIX form.
  EXPECT_NE(log.find("    DB-PORTA: Relocation source " + dir.Posix("not/catalogued/") + " not found in database."),
            std::string::npos);
  EXPECT_NE(log.find("    DB-PORTA: 1 top-level folders found for drive D:"), std::string::npos);
  EXPECT_NE(log.find("    DB-PORTA: " + dir.Posix("e") + "/shots/trip/ target folder not found or accessible. Relocation "
                     "aborted."),
            std::string::npos);
  // The moves reached the file.
  EXPECT_EQ(db.CatalogueAsStored(), db.Catalogue());

  // Read-only: panic 201 alone, nothing moved back or forth, no error listed.
  MachineConfigTestsConfig back(&db.Engine());  // the engine of the fresh opening
  back.Machines()[lower] = {{MachineConfigTestsConfig::eEntryFolder, db.Win("new\\pics\\"), db.Win("old\\pics\\")}};
  // With the target present, the read-only opening is the one thing left that can keep this entry
  // from moving the folder back.
  std::filesystem::create_directories(dir.Posix("old/pics"));
  db.Engine().SetPortableConfig(&back);
  EXPECT_EQ(MachineConfigTestReopen(db, true), std::vector<UINT>{201});
  EXPECT_EQ(MachineConfigTestPath(db, pics), fileoptest::U8(db.Win("new\\pics\\")));
  EXPECT_TRUE(db.Engine().PortabilityErrors().empty());
  EXPECT_EQ(MachineConfigTestCount(db.LogText(), "DB-PORTA: Cannot process portability options. Database is read-only."),
            1u);
  ASSERT_TRUE(plat::SetDriveTableForTesting(u""));
}

TEST(MachineConfigOpen, WithoutEntriesForThisComputerNothingMovesAndAnOldKeyMovesOnAWritableOpening) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  const UINT pics = db.AddFolder("old/pics");
  // The target exists from the beginning, so a folder that stays put below does so because of the
  // configuration or the opening mode.
  std::filesystem::create_directories(db.Folder().Posix("new/pics"));

  // No configuration: no line, no panic.
  EXPECT_TRUE(MachineConfigTestReopen(db, false).empty());
  EXPECT_EQ(db.LogText().find("DB-PORTA"), std::string::npos);

  // Only other computers.
  MachineConfigTestsConfig config(&db.Engine());
  config.Machines()[u"SOMEONE-ELSE"] = {{MachineConfigTestsConfig::eEntryFolder, db.Win("old\\pics\\"), db.Win("new\\pics\\")}};
  db.Engine().SetPortableConfig(&config);
  EXPECT_TRUE(MachineConfigTestReopen(db, false).empty());
  // A configuration that lacks this computer leaves a log line but raises no panic, unlike having
  // no configuration at all, which leaves no trace.
  EXPECT_NE(db.LogText().find("    DB-PORTA: Nothing to do."), std::string::npos);

  // The configuration under the computer-qualified key: read, but moved only when writable.
  config.Machines()[MachineConfigTestComputer()] = {
      {MachineConfigTestsConfig::eEntryFolder, db.Win("old\\pics\\"), db.Win("new\\pics\\")}};
  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(config.Store(&file));
  file.Rewind();
  VXSettingsStore& settings = *db.Engine().Settings();
  // SetPortableConfig above left a configuration under the plain key. It has to go, or the
  // openings below could read that one and the checks on the plain key would mean nothing.
  ASSERT_TRUE(settings.Delete(u"config.portable"));
  // The settings key takes the name as the system gives it, whereas the map inside the
  // configuration uses the upper-cased form.
  const CString machine = VXSettingsStore::GetMachineName();
  ASSERT_TRUE(settings.SetFile(u"config.portable", &file, machine));

  // Panic 201 shows that the configuration was found under the qualified key. Both keys and the
  // folder must stay untouched, as a read-only opening may not write.
  EXPECT_EQ(MachineConfigTestReopen(db, true), std::vector<UINT>{201});
  EXPECT_TRUE(db.Engine().Settings()->Has(u"config.portable", machine));
  EXPECT_FALSE(db.Engine().Settings()->Has(u"config.portable"));
  EXPECT_EQ(MachineConfigTestPath(db, pics), fileoptest::U8(db.Win("old\\pics\\")));

  // (A read-only opening leaves the log files behind, which the next writable one reports as panic 2.)
  for (UINT code : MachineConfigTestReopen(db, false)) EXPECT_TRUE(code != 200 && code != 201) << code;
  // A writable opening moves the configuration from the qualified key to the plain one and then
  // applies it, so the folder changes place in the same opening.
  EXPECT_FALSE(db.Engine().Settings()->Has(u"config.portable", machine));
  EXPECT_TRUE(db.Engine().Settings()->Has(u"config.portable"));
  EXPECT_EQ(MachineConfigTestPath(db, pics), fileoptest::U8(db.Win("new\\pics\\")));
  EXPECT_TRUE(db.Engine().PortabilityErrors().empty());
  MachineConfigTestsConfig read(&db.Engine());
  ASSERT_TRUE(db.Engine().GetPortableConfig(&read));
  // The map must come back whole, including the entry for the other computer, which this opening
  // had no use for.
  EXPECT_EQ(read.Machines(), config.Machines());
}

}  // namespace
