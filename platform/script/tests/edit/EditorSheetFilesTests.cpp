// A sheet's file: read as UTF-8 or UTF-16 by its byte-order mark, as UTF-8
// when valid, else as Windows-1252 without losing a line; saved as UTF-8, or
// as UTF-16 with its mark once an option or extension asks for it, keeping
// the file's permissions; saved aside and renamed, so a save into a read-only folder or onto a full disk
// keeps the old file byte for byte and the sheet modified.
#include <gtest/gtest.h>

#include <filesystem>

#include "edit/EditorProbe.h"
#include "testsupport/FileFaults.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace plat::script;

// One file and the sheet text it must give. The bytes are a std::string because UTF-16 files hold
// zero bytes, which a plain C string would end at.
struct SheetReadCase {
  const char* what;
  std::string bytes;
  std::u16string text;
};

TEST(EditorSheetFiles, AFileIsReadByItsMarkAsUtf8WhenValidElseAsWindows1252) {
  // The UTF-16 entries give their length, 10 bytes for the mark and four units, since a literal
  // would otherwise be cut at its first zero. In the last entry 0xE9 is followed by a line break,
  // which is not valid UTF-8, so the whole file is read as Windows-1252: 0x80 gives U+20AC, 0x93
  // and 0x94 the curly quotes.
  const SheetReadCase cases[] = {
      {"UTF-8", "' caf\xC3\xA9\r\nSub Main\r\n", u"' caf\u00E9\r\nSub Main\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF' \xE2\x82\xAC\r\n", u"' \u20AC\r\n"},
      {"UTF-16 little endian", std::string("\xFF\xFE'\0 \0\xAC\x20\n\0", 10), u"' \u20AC\n"},
      {"UTF-16 big endian", std::string("\xFE\xFF\0'\0 \x20\xAC\0\n", 10), u"' \u20AC\n"},
      {"Windows-1252, every line kept", "' caf\xE9\r\n' \x80 \x93quoted\x94\r\nSub Main\r\n",
       u"' caf\u00E9\r\n' \u20AC \u201Cquoted\u201D\r\nSub Main\r\n"},
  };
  testsupport::TestFolder folder;
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  int n = 0;
  for (const SheetReadCase& c : cases) {
    // A new name for each case makes each open read a file that is not yet in a sheet. The name is
    // plain ASCII, so it can be widened character by character below.
    const std::string name = "read" + std::to_string(++n) + ".bas";
    folder.Write(name, c.bytes);
    const std::u16string file = folder.Win(std::u16string(name.begin(), name.end()));
    // Stops at a failed open, as the text query would otherwise answer for the sheet of the case
    // before.
    ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(file)), 0) << c.what;
    EXPECT_EQ(editor.QueryText(req::kSheetText).str(), c.text) << c.what;
  }
}

TEST(EditorSheetFiles, SavingWritesUtf8OrUtf16WithItsMarkAsTheOptionsSay) {
  testsupport::TestFolder folder;
  folder.Write("a.bas", "' a\r\n");
  folder.Write("b.bas", "' b\r\n");
  folder.Write("c.bas", "' c\r\n");
  folder.Write("d.bas", "' d\r\n");
  // Set before the first save, so that the mode read at the end must have come through it.
  std::filesystem::permissions(folder.Posix("a.bas"), std::filesystem::perms(0600));
  struct Case {
    const char* name;
    std::function<void(edittest::EditorProbe&)> choose;
    std::string saved;
  } cases[] = {
      {"a.bas", [](edittest::EditorProbe&) {}, "\xE2\x82\xAC' a\r\n"},
      {"b.bas", [](edittest::EditorProbe& e) { e.Send(req::kOptions, opt::kStoreUtf16, opt::kStoreUtf16); },
       std::string("\xFF\xFE\xAC\x20'\0 \0b\0\r\0\n\0", 14)},
      {"c.bas", [](edittest::EditorProbe& e) { e.AddExtension(CString(u"StoreUTF-16 True"), nullptr, false); },
       std::string("\xFF\xFE\xAC\x20'\0 \0c\0\r\0\n\0", 14)},
      {"d.bas", [](edittest::EditorProbe& e) { e.Send(req::kOptions, opt::kUnicodeFiles, opt::kUnicodeFiles); },
       std::string("\xFF\xFE\xAC\x20'\0 \0d\0\r\0\n\0", 14)},
  };
  // Each case gets an editor of its own, so an option chosen in one doesn't carry over to the
  // next.
  for (const Case& c : cases) {
    edittest::EditorProbe editor;
    ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
    c.choose(editor);
    const std::string name = c.name;
    ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(std::u16string(name.begin(), name.end())))), 0);
    // The sign goes in at the start of the sheet and is outside ASCII, so the encodings differ in
    // its bytes: E2 82 AC in UTF-8, AC 20 in little-endian UTF-16. With the 2-byte mark and six
    // units a UTF-16 file comes to 14 bytes.
    editor.Send(req::kTypeText, 0, edittest::Text(u"\u20AC"));
    EXPECT_EQ(editor.Send(req::kSheetModified), 1) << c.name;
    editor.Command(cmd::kSave, true);
    EXPECT_EQ(editor.Send(req::kSheetModified), 0) << c.name;
    EXPECT_EQ(folder.Read(c.name), c.saved) << c.name;
    // The four files written at the start; a temporary file left by a save would make five.
    EXPECT_EQ(folder.Entries().size(), 4u) << "nothing is left beside the files";
  }
  EXPECT_EQ(std::filesystem::status(folder.Posix("a.bas")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600))
      << "a saved file keeps who may read it";
}

TEST(EditorSheetFiles, AFailedSaveKeepsTheOldFileByteForByteAndTheSheetModified) {
  testsupport::TestFolder folder;
  const std::string old = "' the old text\r\nSub Main\r\nEnd Sub\r\n";
  std::filesystem::create_directories(folder.Posix("locked"));
  folder.Write("locked/kept.bas", old);
  folder.Write("full.bas", old);
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  // One byte each in UTF-8, so the new text alone is well over the 1024 bytes allowed further
  // down.
  const std::u16string typed(4000, u'x');

  ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(u"locked\\kept.bas"))), 0);
  editor.Send(req::kTypeText, 0, edittest::Text(typed));
  // Locked only after the file was opened and changed. Without write permission on the folder no
  // new file can be made beside the old one, though the old file's own mode is untouched.
  std::filesystem::permissions(folder.Posix("locked"), std::filesystem::perms(0555));
  {
    // A process running as root is not held by permission bits, hence this guard around the save
    // alone.
    testsupport::ScopedPermissionChecks asAnyUser;
    editor.Command(cmd::kSave, true);
  }
  EXPECT_EQ(folder.Read("locked/kept.bas"), old);
  EXPECT_EQ(editor.Send(req::kSheetModified), 1);
  EXPECT_EQ(folder.Entries().size(), 2u);

  ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(u"full.bas"))), 0);
  editor.Send(req::kTypeText, 0, edittest::Text(typed));
  {
    // The limit holds for this block only, so the checks after it read and list files without it.
    testsupport::ScopedFileSizeLimit disk(1024);
    editor.Command(cmd::kSave, true);
  }
  EXPECT_EQ(folder.Read("full.bas"), old);
  EXPECT_EQ(editor.Send(req::kSheetModified), 1);
  // Neither the refused save nor the one cut short leaves a partly written file in the folder.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"full.bas", "locked"}));
}

}  // namespace
