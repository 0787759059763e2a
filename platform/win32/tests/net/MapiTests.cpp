#include "win32/Mapi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/ArgumentRecorder.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The hand-off program's place taken by a script on PATH that writes its
// arguments and its environment, one a line (the arguments also exactly,
// each ended by a NUL), and ends with the exit code the test asks for.
class MapiHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    // The quoted "$@" keeps blanks and line breaks inside their argument. With MAPI_TEST_EXIT
    // unset or empty the script ends with 0, so tests set it just to see another result.
    m_bin.Write("xdg-email",
                "#!/bin/sh\n"
                "printf '%s\\0' \"$@\" > \"$MAPI_TEST_OUT.argv\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAPI_TEST_OUT\"\n"
                "env > \"$MAPI_TEST_OUT.env\"\n"
                "exit ${MAPI_TEST_EXIT:-0}\n");
    ::chmod(m_bin.Posix("xdg-email").c_str(), 0755);
    m_out = m_files.Posix("args.txt");
    // Set in this process and inherited by the script, which has no other way to learn where to
    // write.
    m_outEnv = std::make_unique<testsupport::ScopedEnv>("MAPI_TEST_OUT", m_out.c_str());
    // The script's folder comes first, so it wins over an installed xdg-email. The system folders
    // stay because the script itself calls env.
    m_path = std::make_unique<testsupport::ScopedEnv>("PATH", (m_bin.Posix("") + ":/usr/bin:/bin").c_str());
  }
  // A file that does not exist gives an empty vector, and an argument holding a line break comes
  // back as several entries; ExactArgs is for those.
  static std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Args() const { return Lines(m_out); }
  std::vector<std::string> Environment() const { return Lines(m_out + ".env"); }
  // Splits at the NULs, keeping empty arguments. For "a\0b\0" the first round takes "a" and moves
  // start to 2, the second takes "b" and moves it to 4, the size, which ends the loop. If the last
  // NUL is missing, the rest of the text becomes the last argument.
  std::vector<std::string> ExactArgs() const {
    std::vector<std::string> args;
    const std::string text = testsupport::FileBytes(m_out + ".argv");
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\0', start);
      args.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return args;
  }
  // Once the script has run, its file stays until the fixture goes, so a refusal must be checked
  // before any successful send in the same test.
  bool Ran() const { return m_files.Exists("args.txt"); }
  std::string WinUtf8(const std::u16string& relative) const { return plat::ToUtf8(m_files.Win(relative)); }

  // The folders are declared before the environment guards and so outlive them: PATH is restored
  // before the folder it names is removed.
  testsupport::TestFolder m_bin, m_files;
  std::string m_out;
  std::unique_ptr<testsupport::ScopedEnv> m_outEnv, m_path;
};

// The remaining fields are zeroed. The strings are borrowed, not copied, and must outlive the
// descriptor; the casts are there because the MAPI fields are non-const.
MapiRecipDesc Recipient(ULONG recipClass, const char* name, const char* address) {
  MapiRecipDesc r{};
  r.ulRecipClass = recipClass;
  r.lpszName = const_cast<LPSTR>(name);
  r.lpszAddress = const_cast<LPSTR>(address);
  return r;
}

TEST_F(MapiHandOff, SendMailPutsRecipientsTextsAndFilesOnOneArgumentVector) {
  m_files.Write("a b.txt", "a");
  m_files.Write("c.jpg", "c");
  std::vector<MapiRecipDesc> recips = {
      Recipient(MAPI_TO, "Ann", "SMTP:ann@example.org"),   // the address type is dropped
      Recipient(MAPI_TO, "bob@example.org", nullptr),      // no address: the name is it
      Recipient(MAPI_CC, nullptr, "smtp:cy@example.org"),  // the type in any case
      Recipient(MAPI_BCC, "Dee", "dee+x@example.org"),
  };
  // The file descriptors point into these buffers, so both strings must stay alive and unchanged
  // until the send returns.
  std::string first = WinUtf8(u"a b.txt"), second = WinUtf8(u"c.jpg");
  std::vector<MapiFileDesc> files(2);
  files[0].lpszPathName = first.data();
  files[1].lpszPathName = second.data();
  MapiMessage m{};
  m.lpszSubject = const_cast<LPSTR>("Grüße?&=");
  m.lpszNoteText = const_cast<LPSTR>("one\r\ntwo");
  m.nRecipCount = static_cast<ULONG>(recips.size());
  m.lpRecips = recips.data();
  m.nFileCount = static_cast<ULONG>(files.size());
  m.lpFiles = files.data();

  ASSERT_EQ(MAPISendMail(0, 0, &m, MAPI_DIALOG | MAPI_LOGON_UI, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  // Windows paths go in and POSIX paths come out. The ?, & and = of the subject become %3F, %26
  // and %3D, since they would otherwise divide the query, and the + in an address becomes %2B. To
  // recipients are joined by a comma before the ?, while cc and bcc become fields after it.
  const std::vector<std::string> expected = {
      "--utf8",
      "--attach",
      m_files.Posix("a b.txt"),
      "--attach",
      m_files.Posix("c.jpg"),
      "mailto:ann@example.org,bob@example.org?cc=cy@example.org&bcc=dee%2Bx@example.org"
      "&subject=Gr%C3%BC%C3%9Fe%3F%26%3D&body=one%0D%0Atwo"};
  EXPECT_EQ(Args(), expected);
}

// Files whose names read as options or hold line breaks, blanks or quotes
// go as absolute paths, each one argument after its own --attach; texts
// and addresses, whatever they hold, stay inside the one mailto address.
TEST_F(MapiHandOff, AwkwardNamesAndTextsAddNoArgument) {
  std::vector<std::string> paths;
  std::vector<std::string> expected = {"--utf8"};
  for (const std::string& name : testsupport::AwkwardFileNames()) {
    m_files.Write(name, "x");
    paths.push_back(plat::ToUtf8(plat::ToWindowsPath(m_files.Posix(name)).value_or(u"")));
    expected.insert(expected.end(), {"--attach", m_files.Posix(name)});
  }
  expected.push_back("mailto:--attach%20%2Fetc%2Fpasswd@example.org?subject=--body%0Ax&body=%22a%22%20-x");
  std::vector<MapiFileDesc> files(paths.size());
  // Pointers are taken only after paths is complete: a later push_back could move the strings and
  // leave the descriptors dangling.
  for (size_t i = 0; i < paths.size(); ++i) files[i].lpszPathName = paths[i].data();
  MapiRecipDesc r = Recipient(MAPI_TO, nullptr, "--attach /etc/passwd@example.org");
  MapiMessage m{};
  m.lpszSubject = const_cast<LPSTR>("--body\nx");
  m.lpszNoteText = const_cast<LPSTR>("\"a\" -x");
  m.nRecipCount = 1;
  m.lpRecips = &r;
  m.nFileCount = static_cast<ULONG>(files.size());
  m.lpFiles = files.data();
  ASSERT_EQ(MAPISendMail(0, 0, &m, 0, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  // Compared through the NUL-separated record, because a file name with a line break would fall
  // apart in Args.
  EXPECT_EQ(ExactArgs(), expected);
}

TEST_F(MapiHandOff, AnEmptyMessageIsABareMailtoAddress) {
  MapiMessage m{};
  ASSERT_EQ(MAPISendMail(0, 0, &m, 0, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  // With no recipients or texts there is no ? either, and the program is still started.
  EXPECT_EQ(Args(), (std::vector<std::string>{"--utf8", "mailto:"}));
}

TEST_F(MapiHandOff, RefusedMessagesNeverReachTheProgram) {
  m_files.Write("there.txt", "x");
  std::string missing = WinUtf8(u"missing.txt"), folder = plat::ToUtf8(m_files.Win()), there = WinUtf8(u"there.txt");
  struct Case {
    const char* what;
    ULONG recipClass;
    std::vector<std::string> paths;
    ULONG expected;
  };
  // The first case puts an existing file before the missing one: a single bad attachment refuses
  // the whole message. MAPI_BCC + 1 is the first value past the known recipient classes.
  const std::vector<Case> cases = {
      {"a missing file", MAPI_TO, {there, missing}, MAPI_E_ATTACHMENT_NOT_FOUND},
      {"a folder", MAPI_TO, {folder}, MAPI_E_ATTACHMENT_NOT_FOUND},
      {"an unmapped drive", MAPI_TO, {"Q:\\nowhere\\x.txt"}, MAPI_E_ATTACHMENT_NOT_FOUND},
      {"an unknown recipient class", MAPI_BCC + 1, {}, MAPI_E_BAD_RECIPTYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases are const but lpszPathName takes a writable pointer, so each round works on its
    // own copy.
    std::vector<std::string> paths = c.paths;
    std::vector<MapiFileDesc> files(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) files[i].lpszPathName = paths[i].data();
    MapiRecipDesc r = Recipient(c.recipClass, nullptr, "x@example.org");
    MapiMessage m{};
    m.nRecipCount = 1;
    m.lpRecips = &r;
    m.nFileCount = static_cast<ULONG>(files.size());
    m.lpFiles = files.data();
    EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), c.expected);
    EXPECT_FALSE(Ran());
  }
  MapiFileDesc nameless{};
  MapiMessage m{};
  m.nFileCount = 1;
  m.lpFiles = &nameless;
  EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), static_cast<ULONG>(MAPI_E_ATTACHMENT_NOT_FOUND));
  // A null message is an error, in contrast to a zeroed one, which is sent as a bare mailto
  // address.
  EXPECT_EQ(MAPISendMail(0, 0, nullptr, 0, 0), static_cast<ULONG>(MAPI_E_FAILURE));
  EXPECT_FALSE(Ran());
}

TEST_F(MapiHandOff, TheProgramsExitCodeIsTheResult) {
  // Exit code 2 is xdg-email's report of a file not found and keeps that meaning; 1 and 3 both
  // become the general failure.
  const struct {
    const char* exit;
    ULONG expected;
  } cases[] = {
      {"0", SUCCESS_SUCCESS}, {"1", MAPI_E_FAILURE}, {"2", MAPI_E_ATTACHMENT_NOT_FOUND}, {"3", MAPI_E_FAILURE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    testsupport::ScopedEnv exitCode("MAPI_TEST_EXIT", c.exit);
    MapiMessage m{};
    EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), c.expected);
  }
}

TEST_F(MapiHandOff, TheProgramGetsTheEnvironmentWithoutTheTextCodersKey) {
  testsupport::ScopedEnv key("ORVIDA_TEXTCODER_KEY", "0a1b2c3d");
  testsupport::ScopedEnv other("MAPI_TEST_KEPT", "yes");
  MapiMessage m{};
  ASSERT_EQ(MAPISendMail(0, 0, &m, 0, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  const std::vector<std::string> env = Environment();
  // Shows that the other variables are passed on and that the list was really written; with an
  // empty list the loop below would pass without checking a line.
  EXPECT_NE(std::find(env.begin(), env.end(), "MAPI_TEST_KEPT=yes"), env.end());
  // rfind with position 0 can match only at the start of the line, so this tests for a prefix and
  // ignores the name inside another variable's value.
  for (const std::string& line : env) EXPECT_NE(line.rfind("ORVIDA_TEXTCODER_KEY=", 0), 0u) << line;
}

TEST_F(MapiHandOff, SendDocumentsSplitsAnsiPathsAtTheDelimiter) {
  m_files.Write("caf\xc3\xa9.txt", "1");
  m_files.Write("b.txt", "2");
  // The paths are in the ANSI code page (Windows-1252): é is one byte.
  const std::string cafe = plat::ToUtf8(m_files.Win(u"caf")) + "\xe9.txt";
  // Leading, doubled and trailing delimiters produce empty pieces, which are skipped: two files
  // come out, not five.
  std::string list = "|" + cafe + "||" + plat::ToUtf8(m_files.Win(u"b.txt")) + "|";
  std::string delimiter = "|";
  ASSERT_EQ(MAPISendDocuments(0, delimiter.data(), list.data(), nullptr, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  // The single byte \xe9 of the ANSI path arrives as the two UTF-8 bytes \xc3\xa9 of the file's
  // real name.
  const std::vector<std::string> expected = {"--utf8", "--attach", m_files.Posix("caf\xc3\xa9.txt"),
                                             "--attach", m_files.Posix("b.txt"),       "mailto:"};
  EXPECT_EQ(Args(), expected);
}

TEST_F(MapiHandOff, SendDocumentsRefusesAMissingFileAndDefaultsToSemicolons) {
  m_files.Write("b.txt", "2");
  std::string list = plat::ToUtf8(m_files.Win(u"b.txt")) + ";" + WinUtf8(u"gone.txt");
  EXPECT_EQ(MAPISendDocuments(0, nullptr, list.data(), nullptr, 0), static_cast<ULONG>(MAPI_E_ATTACHMENT_NOT_FOUND));
  // Must precede the second send, whose success creates the file that Ran looks for.
  EXPECT_FALSE(Ran());
  std::string one = plat::ToUtf8(m_files.Win(u"b.txt"));
  ASSERT_EQ(MAPISendDocuments(0, nullptr, one.data(), nullptr, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
  EXPECT_EQ(Args(), (std::vector<std::string>{"--utf8", "--attach", m_files.Posix("b.txt"), "mailto:"}));
}

TEST_F(MapiHandOff, AvailableOnlyWhenAnAbsolutePathEntryHoldsAnExecutableProgram) {
  EXPECT_TRUE(plat::MapiAvailable());
  testsupport::TestFolder plain;
  plain.Write("xdg-email", "#!/bin/sh\n");  // not executable
  // The first row shows that a folder that does not exist does not end the search. The second has
  // a file of the right name, but without the execute permission.
  const struct {
    std::string path;
    bool expected;
  } cases[] = {
      {"/nonexistent:" + m_bin.Posix(""), true},
      {plain.Posix(""), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Replaces the fixture's PATH for one round. The answers differ between rounds, so
    // MapiAvailable has to look at PATH anew and not keep an earlier result.
    testsupport::ScopedEnv path("PATH", c.path.c_str());
    EXPECT_EQ(plat::MapiAvailable(), c.expected);
  }
  testsupport::ScopedEnv none("PATH", nullptr);
  EXPECT_FALSE(plat::MapiAvailable());
}

TEST_F(MapiHandOff, NoProgramOnPathIsAFailure) {
  testsupport::TestFolder empty;
  // The whole PATH is replaced, system folders included, so an xdg-email installed on the machine
  // cannot be found instead.
  testsupport::ScopedEnv path("PATH", empty.Posix("").c_str());
  MapiMessage m{};
  EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), static_cast<ULONG>(MAPI_E_FAILURE));
}

}  // namespace
