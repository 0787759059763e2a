// Script descriptors: the committed fixtures read under German, French and
// English interfaces (localized names and menu lists, menus checked and
// lower-cased, plug-in types with their lists); a record written and read
// back, its file checked by xmllint against the element order and for its
// byte-order mark; the older ".bai" key lines converted once beside their
// source; and, in a folder mounted read-only, a failed update and a failed
// conversion that leave the files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/ToolOutput.h"

namespace {


// Flattens a list to one string for a single comparison, in list order: tools and search become
// "tools|search", and an empty list becomes the empty string. Order and letter case therefore
// count in each check that uses it.
std::string DescriptorJoined(const std::vector<CString>& texts) {
  std::string joined;
  for (const CString& t : texts) joined += (joined.empty() ? "" : "|") + scriptlib::Utf8(t);
  return joined;
}

}  // namespace

// Runs a table of fixtures and interface languages through one library. A fixture that appears
// under several languages is written again for each row, so the rows differ only in the language
// passed to the load.
TEST(ScriptDescriptor, FixturesReadInEachLanguageAsTheirElementsSay) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library;
  ASSERT_TRUE(library.Ready());
  const struct Case {
    const char* fixture;
    const char16_t* language;
    bool loads;
    const char* name;
    DWORD flags;
    const char* menus;
    const char* rest;     // category, hot key, plug-in version, icon, work items, drop objects, drop extensions
    const char* warning;  // a line the log must hold after the read; empty for none
  } cases[] = {
      {"names.baix", u"de", true, "B", 0, "", "Tools and more/q/////", ""},
      {"names.baix", u"fr", true, "A", 0, "", "Tools and more/q/////", ""},
      {"names.baix", u"en", true, "A", 0, "", "Tools and more/q/////", ""},
      // The root's language is every element's that has none; sub-languages count.
      {"root-language.baix", u"de", true, "Root German", 0, "tools", "//////", ""},
      {"root-language.baix", u"en", true, "English", 0, "search", "//////", ""},
      {"root-language.baix", u"fr", true, "Root German", 0, "tools|search", "//////", ""},
      {"menus.baix", u"en", true, "  Menus  ", 0, "tools|search|database", "//////", "Invalid menu name: 'Toolbox'"},
      {"menus.baix", u"fr", true, "  Menus  ", 0, "database", "//////", ""},
      {"invalid-menus.baix", u"en", true, "Invalid menus", 0, "", "//////",
       "Invalid menu name: 'filewindow.everything'"},
      {"plugin-importexport.baix", u"en", true, "Both ways", 0x30, "", "//2.1/both.png/files/hdrop|folders/.JPG",
       "Invalid drop_object: 'pictures'"},
      {"plugin-import.baix", u"de", true, "Import only", 0x10, "", "////metadata//", ""},
      {"plugin-export.baix", u"de", true, "Export only", 0x20, "", "/////collections/", ""},
      {"plugin-without-type.baix", u"en", true, "No type", 0, "tools", "//////", "Missing plug-in type"},
      {"plugin-unknown-type.baix", u"en", true, "Odd type", 0, "", "//////", "Invalid plug-in type: 'Sideways'"},
      {"other-root.baix", u"en", false, "", 0, "", "//////", "    Invalid format"},
      {"broken.baix", u"en", false, "", 0, "", "//////", "Error "},
  };
  // The library and its log live through all the rows, so what one row leaves behind is still
  // there for the next.
  for (const Case& c : cases) {
    const std::string base = std::string("user/") + c.fixture;
    library.Write(base, scriptlib::FixtureText(c.fixture));
    // Dropping five characters removes ".baix": "user/names.baix" has 15, the first 10 give
    // "user/names", and the source becomes "user/names.bas". It is written for the failing rows
    // too, so that their load fails over the descriptor's content and not over an absent source.
    library.Write(base.substr(0, base.size() - 5) + ".bas", "Sub Main\r\nEnd Sub\r\n");
    // The log only grows, so its length is noted before the load and the search starts there.
    // Without this, a message from an earlier row with the same fixture could satisfy a later one.
    const size_t logged = library.LogText().size();
    CRKScriptManager::SScriptInfo info;
    // No row expects this text, so a load that succeeds without setting the name shows up in the
    // name check.
    info.Name = u"left from before";
    EXPECT_EQ(CRKScriptManager::LoadXMLFile(library.Win(base), info, c.language), c.loads) << c.fixture;
    const std::string said = library.LogText().substr(logged);
    EXPECT_NE(said.find("    Parsing XML file " + library.Posix(base)), std::string::npos) << said;
    // Only the presence of the expected line is tested; a row with an empty warning does not claim
    // that the load logged nothing.
    if (*c.warning) {
      EXPECT_NE(said.find(c.warning), std::string::npos) << c.fixture << "\n" << said;
    }
    // For a failed load the return value and the log are all that is checked. The name, flags,
    // menus and rest columns of those rows are fillers, and the record's contents are left
    // unexamined.
    if (!c.loads) continue;
    const std::string where = std::string(c.fixture) + " in " + plat::ToUtf8(c.language);
    EXPECT_EQ(scriptlib::Utf8(info.Name), c.name) << where;
    // The plug-in types show here as bits: 0x10 for the import fixture, 0x20 for the export one
    // and 0x30, both together, for the one that goes both ways.
    EXPECT_EQ(info.Flags, c.flags) << where;
    EXPECT_EQ(DescriptorJoined(info.Menus), c.menus) << where;
    // Seven fields with six slashes between them, so "//////" means all are empty and "Tools and
    // more/q/////" a category and a hot key with five empty fields after them. Entries inside a
    // list are parted by "|" instead. A new field needs its slash in every row.
    const std::string rest = scriptlib::Utf8(info.Category) + "/" + scriptlib::Utf8(info.HotKey) + "/" + scriptlib::Utf8(info.PlugInVersion) + "/" +
                             scriptlib::Utf8(info.IconFileName) + "/" + DescriptorJoined(info.WorkItems) + "/" +
                             DescriptorJoined(info.DropObjects) + "/" + DescriptorJoined(info.DropExtensions);
    EXPECT_EQ(rest, c.rest) << where;
    EXPECT_EQ(info.DescriptorFile, library.Win(base)) << where;
    EXPECT_EQ(scriptlib::Utf8(info.SourceFile), scriptlib::Utf8(library.Win(base.substr(0, base.size() - 5) + ".bas"))) << where;
  }

  // A descriptor whose source is missing is no script.
  library.Write("user/lonely.baix", scriptlib::FixtureText("names.baix"));
  // The same fixture loads in the table above, where a source lies beside it, so the missing
  // source is the only thing that can make this load fail.
  CRKScriptManager::SScriptInfo lonely;
  EXPECT_FALSE(CRKScriptManager::LoadXMLFile(library.Win("user/lonely.baix"), lonely, u"en"));
  EXPECT_NE(library.LogText().find("Invalid or missing source file: '" + library.Posix("user/lonely.bas") + "'"),
            std::string::npos);
}

TEST(ScriptDescriptor, ARecordWrittenReadsBackAndItsFileHasTheListedFormInUtf8WithItsMark) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library;
  ASSERT_TRUE(library.Ready());
  CRKScriptManager::SScriptInfo written;
  // The name mixes a letter outside ASCII with characters that XML reserves, so it comes back
  // equal only if both the encoding and the escaping work.
  written.Name = u"Grüße & <more>";
  written.Description = u"Line one\nline two";
  written.Author = u"Ann";
  written.Copyright = u"(c) 2027";
  written.Category = u"Export";
  // 0x31 is 0x30, the two plug-in bits, plus 0x01. The low bit is there to be lost: the record
  // read back must have 0x30.
  written.Flags = 0x31;
  // Both names are in lower case already, because a load lower-cases menus and the lists are
  // compared exactly further down.
  written.Menus = {u"tools", u"filewindow.result"};
  written.HotKey = u"Q";
  written.PlugInVersion = u"1.2";
  written.IconFileName = u"icon.png";
  written.WorkItems = {u"files", u"metadata"};
  written.DropObjects = {u"hdrop"};
  written.DropExtensions = {u".jpg", u".TIF"};
  // The load below refuses a descriptor without this source.
  library.Write("user/round.bas", "Sub Main\r\nEnd Sub\r\n");
  ASSERT_TRUE(CRKScriptManager::StoreXMLFile(library.Win("user/round.baix"), written));

  const std::string bytes = testsupport::FileBytes(library.Posix("user/round.baix"));
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with its byte-order mark";
  EXPECT_NE(bytes.find("encoding=\"utf-8\""), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("xml:lang"), std::string::npos) << bytes;
  // Success is judged by output that is not empty. xmllint prints the document it has parsed
  // unless told not to, so adding its --noout option would make this check fail for a valid file
  // as well.
  EXPECT_FALSE(
      testsupport::ToolOutputOnce({"xmllint", "--dtdvalid", scriptlib::FixturePath("descriptor.dtd"), library.Posix("user/round.baix")})
          .empty())
      << "the elements in the listed order\n"
      << bytes;

  CRKScriptManager::SScriptInfo read;
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(library.Win("user/round.baix"), read, u"en"));
  EXPECT_EQ(read.Flags, 0x30u) << "the kind of a record is not the descriptor's";
  // Walks the text fields by member pointer; a text field added to the record is compared only
  // once it is listed here.
  for (auto field : {&CRKScriptManager::SScriptInfo::Name, &CRKScriptManager::SScriptInfo::Description, &CRKScriptManager::SScriptInfo::Author, &CRKScriptManager::SScriptInfo::Copyright, &CRKScriptManager::SScriptInfo::Category, &CRKScriptManager::SScriptInfo::HotKey,
                     &CRKScriptManager::SScriptInfo::PlugInVersion, &CRKScriptManager::SScriptInfo::IconFileName})
    EXPECT_EQ(scriptlib::Utf8(read.*field), scriptlib::Utf8(written.*field));
  for (auto list : {&CRKScriptManager::SScriptInfo::Menus, &CRKScriptManager::SScriptInfo::WorkItems, &CRKScriptManager::SScriptInfo::DropObjects, &CRKScriptManager::SScriptInfo::DropExtensions})
    EXPECT_EQ(DescriptorJoined(read.*list), DescriptorJoined(written.*list));

  // An empty name is written, an empty hot key and an ordinary script's plug-in part are not.
  CRKScriptManager::SScriptInfo plain;
  // A category of blanks only goes through the same validity check as the full record. The file is
  // stored over the one from before, so the absence of hot key and plug-in elements also shows
  // that nothing of the old content remains.
  plain.Category = u"  ";
  ASSERT_TRUE(CRKScriptManager::StoreXMLFile(library.Win("user/round.baix"), plain));
  const std::string plainBytes = testsupport::FileBytes(library.Posix("user/round.baix"));
  // The search leaves out the closing bracket so that it matches an empty element in its short
  // form as well as a start tag.
  EXPECT_NE(plainBytes.find("<name"), std::string::npos) << plainBytes;
  EXPECT_EQ(plainBytes.find("<hotkey"), std::string::npos) << plainBytes;
  EXPECT_EQ(plainBytes.find("<plugin"), std::string::npos) << plainBytes;
  EXPECT_FALSE(
      testsupport::ToolOutputOnce({"xmllint", "--dtdvalid", scriptlib::FixturePath("descriptor.dtd"), library.Posix("user/round.baix")})
          .empty())
      << plainBytes;
  // The record still holds the name and the 0x30 flags of the first load, so an empty name and
  // zero flags prove that a load resets both.
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(library.Win("user/round.baix"), read, u"en"));
  EXPECT_TRUE(read.Name.IsEmpty());
  EXPECT_EQ(read.Flags, 0u);
}

TEST(ScriptDescriptor, LegacyDescriptorsBesideTheirSourceAreConvertedOnceAndOthersStay) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library;
  ASSERT_TRUE(library.Ready());
  // The second name line would replace "Old one" if keys were trimmed. The comment, the blank
  // line, the unknown key and the line without an equals sign must be passed over without ending
  // the read, and the blanks around the category value must go. The doubled backslash puts a
  // backslash and an n into the file, not a line break.
  const std::string legacy =
      "; an old descriptor\r\nName=Old one\r\nName =Not a key\r\nAuthor=Bob\r\nDescription=first\\nsecond\r\n"
      "\r\nCategory= Old  \r\nUnknown=x\r\nno equals sign\r\n";
  // Four situations: A has a source and no descriptor and is the one to convert, B has a
  // descriptor already, C has no source and D has no name. A lies in a subfolder, so the check
  // must also look below the top folder.
  library.Write("user/sub/A.bai", legacy);
  library.Write("user/sub/A.bas", "Sub Main\r\nEnd Sub\r\n");
  library.Write("user/B.bai", "Name=Kept aside\r\n");
  library.Write("user/B.bas", "Sub Main\r\nEnd Sub\r\n");
  library.Write("user/B.baix", scriptlib::Descriptor("<name>B as it was</name>"));
  library.Write("system/C.bai", "Name=No source\r\n");
  library.Write("system/D.bai", "Author=Nameless\r\n");
  library.Write("system/D.bas", "Sub Main\r\nEnd Sub\r\n");
  const std::string bBefore = testsupport::FileBytes(library.Posix("user/B.baix"));

  library.Manager().RunBAICheck();
  EXPECT_FALSE(std::filesystem::exists(library.Posix("user/sub/A.bai")));
  CRKScriptManager::SScriptInfo a;
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(library.Win("user/sub/A.baix"), a, u"en"));
  EXPECT_EQ(scriptlib::Utf8(a.Name), "Old one") << "a blank before the equals sign names no key";
  EXPECT_EQ(scriptlib::Utf8(a.Author), "Bob");
  // The key line's "\n" became a line break (XML reads its line ends as LF).
  EXPECT_EQ(scriptlib::Utf8(a.Description), "first\nsecond");
  EXPECT_EQ(scriptlib::Utf8(a.Category), "Old");
  EXPECT_NE(library.LogText().find("ScriptManager: Converted .BAI file to .baix file: " + library.Posix("user/sub/A.bai")),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(library.Posix("user/B.bai"))) << "a descriptor exists already";
  EXPECT_EQ(testsupport::FileBytes(library.Posix("user/B.baix")), bBefore);
  EXPECT_TRUE(std::filesystem::exists(library.Posix("system/C.bai")));
  EXPECT_FALSE(std::filesystem::exists(library.Posix("system/C.baix"))) << "no source, no conversion";
  EXPECT_TRUE(std::filesystem::exists(library.Posix("system/D.bai")));
  EXPECT_FALSE(std::filesystem::exists(library.Posix("system/D.baix"))) << "without a name nothing is made";
}

// Everything in the user folder has to be written before the mount, since later writes there are
// meant to fail.
TEST(ScriptDescriptor, InAReadOnlyFolderAFailedWriteLeavesTheDescriptorAndTheLegacyFileAsTheyWere) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library;
  ASSERT_TRUE(library.Ready());
  library.WriteScript("user/kept", scriptlib::Descriptor("<name>Kept</name><menu>tools</menu>"));
  library.Write("user/old.bai", "Name=Old\r\n");
  library.Write("user/old.bas", "Sub Main\r\nEnd Sub\r\n");
  const std::string before = testsupport::FileBytes(library.Posix("user/kept.baix"));
  // The checks that follow expect failed writes, so without the mount they would test nothing and
  // the test is skipped.
  if (!testsupport::MountReadOnlyInPlace(library.Posix("user"))) GTEST_SKIP() << "no read-only mount here";

  CRKScriptManager::SScriptInfo changed;
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(library.Win("user/kept.baix"), changed, u"en"));
  // The name must differ from the stored one; otherwise a write that did go through could leave
  // equal bytes and pass unnoticed.
  changed.Name = u"Changed";
  EXPECT_FALSE(CRKScriptManager::StoreXMLFile(library.Win("user/kept.baix"), changed));
  EXPECT_EQ(testsupport::FileBytes(library.Posix("user/kept.baix")), before);

  // Both halves matter: the old file must survive, and no new descriptor may appear beside it.
  library.Manager().RunBAICheck();
  EXPECT_TRUE(std::filesystem::exists(library.Posix("user/old.bai")));
  EXPECT_FALSE(std::filesystem::exists(library.Posix("user/old.baix")));

  // A script whose descriptor cannot go stays in the library, unannounced.
  library.Manager().Load();
  CRKScriptManager::PScriptInfo kept;
  // The path is asked for in capitals while the file is "kept.baix", so the lookup must ignore
  // letter case.
  ASSERT_TRUE(library.Manager().FindScript(library.Win("user/KEPT.baix"), kept));
  // Emptied after the load, so that the check below speaks only of events from the failed
  // deletion.
  library.Events().clear();
  EXPECT_FALSE(library.Manager().DeleteScript(kept));
  EXPECT_TRUE(library.Manager().FindScript(library.Win("user/kept.baix"), kept));
  EXPECT_TRUE(library.Events().empty());
  EXPECT_EQ(testsupport::FileBytes(library.Posix("user/kept.baix")), before);
}
