// The header export on generated resource files: the six sub-headers, the
// main header and the RC menu with their lines; which files a second run
// rewrites after no change, one changed number or a forced run (a file
// rewritten is written aside, so it comes back as a new file); hand-edited
// sub-headers that still match; failures that leave the older file whole;
// and HeaderToXML's stock_id file read back by a load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXRMLoader.h"
#include "resources/VXResManager.h"
#include "testsupport/FileFaults.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// The six sub-headers, then the two files built on them. The forced case below expects this whole
// list to be rewritten, so an additional output file belongs here as well.
const char* const kHeadersFiles[] = {"res_obj.h", "res_cmd.h", "res_mnu.h", "res_bmp.h",
                                     "res_ico.h", "res_ctx.h", "res.h",     "res.rc"};

// Each output file's identity: a file written aside is a new file.
std::map<std::string, ino_t> HeadersInodes(const testsupport::TestFolder& folder) {
  std::map<std::string, ino_t> out;
  for (const char* name : kHeadersFiles) {
    struct stat st {};
    out[name] = ::stat(folder.Posix(name).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  return out;
}

// Both maps must come from HeadersInodes, which enters the same names each time; at() would throw
// on a name missing from the second.
std::set<std::string> HeadersRewritten(const std::map<std::string, ino_t>& before,
                                       const std::map<std::string, ino_t>& after) {
  std::set<std::string> out;
  for (const auto& [name, inode] : before)
    if (after.at(name) != inode) out.insert(name);
  return out;
}

std::string HeadersUpper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values. The id
  // "op.size" would become "OP_SIZE".
  for (char& c : text) c = c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The lines of the ids in their string ids' order, each under its symbol.
std::string HeadersDefines(std::vector<std::pair<std::string, long long>> ids) {
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (const auto& [id, number] : ids) out += "#define " + HeadersUpper(id) + " " + std::to_string(number) + "\r\n";
  return out;
}

// The text after a UTF-16 file's byte-order mark, which must be there.
std::string HeadersUtf16Text(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "no byte-order mark";
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  return plat::ToUtf8(text);
}

// One folder and one manager for several exports, so a second Run meets both the files and the
// manager state of the first.
struct HeadersRun {
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  // Writes the resource file anew before each export, so a test can change its ResourceFile and
  // just call this again. The outputs take their names from res.h, not from the resource file:
  // res.h leads to res_obj.h, res_cmd.h and so on.
  bool Run(const testsupport::ResourceFile& file, bool force) {
    const std::u16string resource = file.WriteTo(folder, "orvida5res.xml");
    return manager.CreateHeaderFile(resource.c_str(), folder.Win(u"res.h").c_str(), folder.Win(u"res.rc").c_str(),
                                    force, error);
  }
};

TEST(ResManagerHeaders, ExportWritesEverySubHeaderTheMainHeaderAndTheRCMenu) {
  // Two seeds give two sets of generated ids, so the expectations are built from the contents c
  // and not from fixed names.
  for (unsigned seed : {2u, 7u}) {
    HeadersRun run;
    testsupport::ResourceFileContents c;
    ASSERT_TRUE(run.Run(testsupport::CompleteResourceFile(3, seed, &c), false)) << resourcetest::Utf8(run.error);
    EXPECT_TRUE(run.error.IsEmpty());
    // Numbered from the tables' bases in document order; the stock id
    // ID_APP_EXIT gets no line, "." becomes "_" in upper case.
    const std::string cmd = HeadersDefines({{"ID_FILE_OPEN", c.globalIDs[0].second},
                                            {c.commandIDs[0], 32000},
                                            {c.commandIDs[1], 32001}});
    // The properties count from 7000, so the second one gets 7001. Menu, bitmap and icon tables
    // have no base in this fixture and begin at 1.
    const std::map<std::string, std::string> expected = {
        {"res_obj.h", HeadersDefines({{"VXR_OP_SIZE", 7000}, {c.choiceProperty, 7001}})},
        {"res_cmd.h", cmd},
        {"res_mnu.h", "#define IDR_MAINFRAME 1\r\n"},
        {"res_bmp.h", "#define IDB_TOOLBAR 1\r\n"},
        {"res_ico.h", "#define IDI_APP 1\r\n"},
        {"res_ctx.h", HeadersDefines({{c.contextIDs[0].first, c.contextIDs[0].second},
                                      {c.contextIDs[1].first, c.contextIDs[1].second}})}};
    for (const auto& [name, lines] : expected) EXPECT_EQ(run.folder.Read(name), lines) << seed << " " << name;

    const std::string header = run.folder.Read("res.h");
    const std::string comment = "//\r\n// www.orvida.org XML resource header file - created ";
    ASSERT_EQ(header.compare(0, comment.size(), comment), 0) << header;
    // The stamp changes from run to run, so the test checks that it is not empty and then compares
    // everything after its line exactly.
    const size_t stampEnd = header.find("\r\n", comment.size());
    ASSERT_NE(stampEnd, std::string::npos);
    EXPECT_GT(stampEnd, comment.size()) << "a time stamp";
    // The includes carry bare file names without the folder, in the same order in which the
    // sub-headers are listed at the top.
    EXPECT_EQ(header.substr(stampEnd + 2),
              "//\r\n#include \"res_obj.h\"\r\n#include \"res_cmd.h\"\r\n#include \"res_mnu.h\"\r\n"
              "#include \"res_bmp.h\"\r\n#include \"res_ico.h\"\r\n#include \"res_ctx.h\"\r\n");

    const std::string rc = run.folder.Read("res.rc");
    const std::string rcComment = "//\r\n// www.orvida.org XML resource file - created ";
    ASSERT_EQ(rc.compare(0, rcComment.size(), rcComment), 0) << rc;
    // The expected text starts after the stamp line. The RC file includes the main header, which
    // supplies the numbers for the symbols used in its menu.
    std::string menu = "//\r\n#include \"afxres.h\"\r\n#include \"res.h\"\r\n\r\nIDR_VXRESOURCE_H MENU\r\nBEGIN\r\n"
                       "\tPOPUP \"VXMENU\"\r\nBEGIN\r\n";
    // The commands in file order (a stock command too), then the menus.
    for (const std::string& id : {std::string("ID_FILE_OPEN"), std::string("ID_APP_EXIT"), c.commandIDs[0],
                                  c.commandIDs[1], std::string("IDR_MAINFRAME")})
      menu += "\t\tMENUITEM \"" + HeadersUpper(id) + "\",\t\t\t" + HeadersUpper(id) + "\r\n";
    menu += "\tEND\r\nEND\r\n\r\n";
    EXPECT_EQ(rc.substr(rc.find("\r\n", rcComment.size()) + 2), menu) << seed;
    // The manager holds the file's resources afterwards.
    EXPECT_EQ(run.manager.Commands().size(), 4u);
  }
}

TEST(ResManagerHeaders, ASecondRunOnAnUnchangedFileRewritesNothingAndSaysSo) {
  HeadersRun run;
  CTZLLogfile log;
  // Opened before the first export, so the text read at the end holds the lines of both runs.
  ASSERT_TRUE(log.Open(run.folder.Win(u"res.log"), 2));
  run.manager.SetLogfile(&log);
  const testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 5);
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  // Taken between the runs: the first one creates the files, and only what the second does to them
  // counts.
  const auto before = HeadersInodes(run.folder);
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  EXPECT_EQ(HeadersRewritten(before, HeadersInodes(run.folder)), std::set<std::string>{});
  const std::string logged = resourcetest::LogText(log, run.folder, "res.log");
  for (const char* name : {"res_obj.h", "res_cmd.h", "res_mnu.h", "res_bmp.h", "res_ico.h", "res_ctx.h"}) {
    // The log shows the path in its POSIX form.
    const std::string path = run.folder.Posix(name);
    // A header is announced as being updated even when the comparison then finds nothing to do, so
    // this line alone does not mean that a file was written.
    EXPECT_NE(logged.find("WriteMap: Updating header " + path), std::string::npos) << name;
    EXPECT_NE(logged.find("WriteMap: No update needed for header " + path), std::string::npos) << name;
  }
  EXPECT_NE(logged.find("CreateHeaderFile: Main header file not updated because no sub-header file was changed."),
            std::string::npos);
  EXPECT_NE(logged.find("CreateHeaderFile: RC file not updated because no relevant resource was modified."),
            std::string::npos);
}

TEST(ResManagerHeaders, AChangeRewritesItsSubHeaderAndTheFilesThatIncludeIt) {
  // The change is applied to the resource file after a first export; rewritten is the exact set of
  // outputs replaced by the second, so a file too many fails as well as one too few.
  struct Case {
    const char* what;
    void (*change)(testsupport::ResourceFile&);
    bool force;
    std::set<std::string> rewritten;
  };
  // The new base moves IDB_TOOLBAR from 1 to 40. Bitmaps and context ids have no entry in the RC
  // menu, so res.rc stays as it is in those cases; commands and menus do, and there it is expected
  // in the set.
  const Case cases[] = {
      {"a bitmap number", [](testsupport::ResourceFile& f) { f.Set("bitmap_table", "<base_id>40</base_id>" + f.Section("bitmap_table")); },
       false, {"res_bmp.h", "res.h"}},
      {"a command number",
       [](testsupport::ResourceFile& f) {
         // The section already begins with a base_id, which is cut off by its length before the
         // new one goes in front. The generated commands move from 32000 and 32001 to 33000 and
         // 33001. The RC file is rewritten too, although it holds symbols and no numbers.
         f.Set("command_table", "<base_id>33000</base_id>" + f.Section("command_table").substr(std::strlen("<base_id>32000</base_id>")));
       },
       false, {"res_cmd.h", "res.h", "res.rc"}},
      {"a menu number", [](testsupport::ResourceFile& f) { f.Set("menu_table", "<base_id>9</base_id>" + f.Section("menu_table")); },
       false, {"res_mnu.h", "res.h", "res.rc"}},
      {"a new context id",
       [](testsupport::ResourceFile& f) { f.Set("context_table", f.Section("context_table") + "<rid resid=\"HIDD_NEW\">7</rid>"); },
       false, {"res_ctx.h", "res.h"}},
      {"nothing, forced", [](testsupport::ResourceFile&) {}, true,
       {std::begin(kHeadersFiles), std::end(kHeadersFiles)}},
  };
  for (const Case& c : cases) {
    // A new folder and manager for each case, so the changes do not add up.
    HeadersRun run;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 8);
    ASSERT_TRUE(run.Run(file, false)) << c.what << ": " << resourcetest::Utf8(run.error);
    const auto before = HeadersInodes(run.folder);
    c.change(file);
    ASSERT_TRUE(run.Run(file, c.force)) << c.what << ": " << resourcetest::Utf8(run.error);
    EXPECT_EQ(HeadersRewritten(before, HeadersInodes(run.folder)), c.rewritten) << c.what;
  }
}

TEST(ResManagerHeaders, HandEditedSubHeadersThatStillNameEveryIdAreKept) {
  HeadersRun run;
  testsupport::ResourceFileContents c;
  const testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 3, &c);
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  // Other letter case and "." where "_" stood; a stock id's name and number
  // in place of one line (the count still matches).
  std::string lowered = c.choiceProperty;
  std::replace(lowered.begin(), lowered.end(), '.', '_');
  // Additional blanks and a trailing comment are there to show that the header is compared by its
  // ids and numbers and not byte by byte.
  const std::string obj = "#define vxr_op_size   7000 // size\r\n#define " + lowered + " 7001\r\n";
  // The export itself writes three lines here. The line for the second generated command, 32001,
  // gives way to ID_APP_EXIT, so three defines still stand against three.
  const std::string cmd = "#define ID_FILE_OPEN " + std::to_string(c.globalIDs[0].second) + "\r\n#define " +
                          HeadersUpper(c.commandIDs[0]) + " 32000\r\n#define ID_APP_EXIT 57665\r\n";
  run.folder.Write("res_obj.h", obj);
  run.folder.Write("res_cmd.h", cmd);
  const auto before = HeadersInodes(run.folder);
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  // Inodes show that nothing was replaced, and the two reads below that nothing was edited in
  // place.
  EXPECT_EQ(HeadersRewritten(before, HeadersInodes(run.folder)), std::set<std::string>{});
  EXPECT_EQ(run.folder.Read("res_obj.h"), obj);
  EXPECT_EQ(run.folder.Read("res_cmd.h"), cmd);
  // A wrong number is a change.
  run.folder.Write("res_obj.h", "#define VXR_OP_SIZE 7002\r\n#define " + c.choiceProperty + " 7001\r\n");
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  // The number 7002 for the first property does not match 7000, so the file is written anew in
  // full and the hand-made spelling is gone.
  EXPECT_EQ(run.folder.Read("res_obj.h"),
            HeadersDefines({{"VXR_OP_SIZE", 7000}, {c.choiceProperty, 7001}}));
}

TEST(ResManagerHeaders, AnIdOfTwoKindsIsDefinedOnceAndSettlesAfterOneMoreRun) {
  HeadersRun run;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 6);
  // The menu's string id is a command's too.
  file.Set("menu_table", "<menu resid=\"ID_FILE_OPEN\"><name><n xml:lang=\"x-default\">File</n></name>"
                         "<item>ID_FILE_OPEN</item></menu>");
  // Forced, so that the command sub-header is written in this run and records ID_FILE_OPEN before
  // the menus are handled.
  ASSERT_TRUE(run.Run(file, true)) << resourcetest::Utf8(run.error);
  // The id was already defined in res_cmd.h during the same run, so the menu sub-header is left
  // with no line at all.
  EXPECT_EQ(run.folder.Read("res_mnu.h"), "");
  const std::string rc = run.folder.Read("res.rc");
  // The id belongs to a command and to a menu, but may stand in the RC menu once only.
  size_t count = 0;
  for (size_t at = rc.find("MENUITEM \"ID_FILE_OPEN\""); at != std::string::npos; at = rc.find("MENUITEM \"ID_FILE_OPEN\"", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << rc;
  // The unchanged command sub-header records nothing, so the menu's gets it now.
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  // Leaves the number open, as the point is that the define arrives at all.
  EXPECT_NE(run.folder.Read("res_mnu.h").find("#define ID_FILE_OPEN "), std::string::npos);
  const auto before = HeadersInodes(run.folder);
  // Now both sub-headers name the id and match, so a third run has nothing left to replace.
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  EXPECT_EQ(HeadersRewritten(before, HeadersInodes(run.folder)), std::set<std::string>{});
}

TEST(ResManagerHeaders, WithoutCommandsTheRCFileEndsAfterItsIncludes) {
  HeadersRun run;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 4);
  // Empties the table. The menu set below remains, which shows that menus alone do not bring the
  // RC menu block about.
  file.Set("command_table", "");
  file.Set("menu_table", "<menu resid=\"IDR_POPUP\"><name><n xml:lang=\"x-default\">P</n></name></menu>");
  ASSERT_TRUE(run.Run(file, false)) << resourcetest::Utf8(run.error);
  const std::string rc = run.folder.Read("res.rc");
  const std::string tail = "//\r\n#include \"afxres.h\"\r\n#include \"res.h\"\r\n\r\n";
  ASSERT_GE(rc.size(), tail.size());
  // Compares the end of the file, so a menu block after the includes would fail the test.
  EXPECT_EQ(rc.substr(rc.size() - tail.size()), tail) << rc;
}

TEST(ResManagerHeaders, AFailedWriteFailsWithItsFileAndLeavesTheOlderFileWhole) {
  // One kind of failure on one output file, with the change and the force flag chosen so that the
  // export gets as far as writing that file.
  struct Case {
    const char* what;
    const char* file;     // the file whose write fails
    const char* message;  // its error text, the file's path after it
    void (*change)(testsupport::ResourceFile&);
    bool force;
    int fault;  // 0 a failing flush, 1 a read-only target, 2 a full disk
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer in
  // Case.
  auto commands = [](testsupport::ResourceFile& f) {
    f.Set("command_table", "<base_id>33000</base_id>" + f.Section("command_table").substr(std::strlen("<base_id>32000</base_id>")));
  };
  auto bitmaps = [](testsupport::ResourceFile& f) { f.Set("bitmap_table", "<base_id>40</base_id>" + f.Section("bitmap_table")); };
  const char* header = "Failed to create header file '";
  // res_obj.h does not depend on the commands, so its two cases need force to be written at all. A
  // bitmap change reaches res.h through res_bmp.h without touching the RC file, and a command
  // change reaches res.rc. In the first case res_obj.h is unchanged and skipped, so res_cmd.h is
  // the first sub-header to be written.
  const Case cases[] = {
      {"a sub-header whose flush fails", "res_cmd.h", header, commands, false, 0},
      {"a read-only sub-header", "res_obj.h", header, commands, true, 1},
      {"a read-only main header", "res.h", header, bitmaps, false, 1},
      {"a read-only RC file", "res.rc", "Failed to create RC file '", commands, false, 1},
      {"a disk that fills half-way", "res_obj.h", header, commands, true, 2},
  };
  for (const Case& c : cases) {
    HeadersRun run;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 12);
    ASSERT_TRUE(run.Run(file, false)) << c.what << ": " << resourcetest::Utf8(run.error);
    // The content after the successful first run, which must survive the failure; its size also
    // sets the limit for the full-disk case.
    const std::string old = run.folder.Read(c.file);
    c.change(file);
    const std::u16string target = run.folder.Win(std::u16string(c.file, c.file + std::strlen(c.file)));
    // Written here, before a fault is in force, because the size limit below would otherwise hit
    // the resource file itself.
    file.WriteTo(run.folder, "orvida5res.xml");
    const std::vector<std::string> entries = run.folder.Entries();
    // Starts as true so that the check below depends on the export really reporting a failure.
    bool result = true;
    if (c.fault == 0) {
      plat::FileFlushFaultForTesting fault;
      result = run.Run(file, c.force);
    } else if (c.fault == 1) {
      // Replacing a file by renaming needs write permission on the folder and not on the file, so
      // the export has to notice the read-only target itself.
      ASSERT_EQ(::chmod(run.folder.Posix(c.file).c_str(), 0444), 0);
      result = run.Run(file, c.force);
    } else {
      // Half the old size lets the write begin and then stop part of the way. The limit ends with
      // this block, before the files are read back.
      testsupport::ScopedFileSizeLimit limit(old.size() / 2);
      ASSERT_TRUE(limit.ok());
      // Calls the manager directly, since Run would first write the resource file again under the
      // limit.
      result = run.manager.CreateHeaderFile(run.folder.Win(u"orvida5res.xml").c_str(), run.folder.Win(u"res.h").c_str(),
                                            run.folder.Win(u"res.rc").c_str(), c.force, run.error);
    }
    EXPECT_FALSE(result) << c.what;
    // Compares the whole message, so it must name exactly the file that failed and not one written
    // before it.
    EXPECT_EQ(resourcetest::Utf8(run.error), c.message + resourcetest::Utf8(target.c_str()) + "'. Make sure the file is not write-protected.")
        << c.what;
    EXPECT_EQ(run.folder.Read(c.file), old) << c.what;
    // The listing is from before the failing run, so a temporary file left in the folder would
    // show up as an additional entry.
    EXPECT_EQ(run.folder.Entries(), entries) << c.what << ": no file left aside";
  }
}

// With res.h the suffix goes in front of the dot, giving res_obj.h. A name without a dot has no
// such place, so resids becomes _objresids.
TEST(ResManagerHeaders, AMainHeaderWithoutADotGetsTheSuffixInFrontOfItsName) {
  HeadersRun run;
  const std::u16string resource = testsupport::CompleteResourceFile(2, 2).WriteTo(run.folder, "orvida5res.xml");
  // A name without folder, relative to the current folder, which comes back afterwards.
  char16_t previous[1024] = {};
  // The current folder belongs to the whole process, so it is saved here and has to be restored
  // for the tests that follow.
  ASSERT_GT(GetCurrentDirectoryW(1024, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(run.folder.Win().c_str()));
  const bool written = run.manager.CreateHeaderFile(resource.c_str(), u"resids", run.folder.Win(u"res.rc").c_str(),
                                                    false, run.error);
  // Comes before the check of the result, because a failing ASSERT leaves the test at once and
  // would skip the way back.
  EXPECT_TRUE(SetCurrentDirectoryW(previous));
  ASSERT_TRUE(written) << resourcetest::Utf8(run.error);
  for (const char* name : {"_objresids", "_cmdresids", "_mnuresids", "_bmpresids", "_icoresids", "_ctxresids", "resids"})
    EXPECT_TRUE(run.folder.Exists(name)) << name;
  // The includes must follow the same naming as the files, or the main header would point at files
  // that do not exist.
  EXPECT_NE(run.folder.Read("resids").find("#include \"_cmdresids\"\r\n"), std::string::npos);
  EXPECT_NE(run.folder.Read("res.rc").find("#include \"resids\"\r\n"), std::string::npos);
}

TEST(ResManagerHeaders, AFailedLoadWritesNothing) {
  HeadersRun run;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 1);
  // An entry with neither a number of its own nor a base to count from makes the load fail.
  file.Set("stock_id", "<rid resid=\"A\"/>");
  // Even a forced run must stop at the failed load and not go on to write headers without ids.
  EXPECT_FALSE(run.Run(file, true));
  EXPECT_EQ(resourcetest::Utf8(run.error), "Missing value and no base_id set in <stock_id>");
  EXPECT_FALSE(run.folder.Exists("res.h"));
  EXPECT_FALSE(run.folder.Exists("res_obj.h"));
}

// ---- the ids of a header read back

const char kHeadersSample[] =
    "// ids\r\n#define ID_A 100\r\n#define\tID_B\t0x10 // hex\r\n#define ID_C\r\n#define ID_D (ID_A+1)\r\n"
    "  #define ID_INDENTED 5\r\n#define ID_A 7\r\n#define ID_&<\"Q 0x2a\r\n#define ID_X zz\r\n";

TEST(ResManagerHeaders, HeaderToXMLWritesTheDefinesAsAStockIdSection) {
  testsupport::TestFolder folder;
  // The sample has decimal and hexadecimal numbers, a tab as separator, a define without a value,
  // an expression, a repeated name and characters that XML must escape.
  folder.Write("ids.h", kHeadersSample);
  folder.Write("stock.xml", "older");
  VXResManager manager;
  // Starts with old text to show that a successful call clears it.
  CString error(u"old");
  ASSERT_TRUE(manager.HeaderToXML(folder.Win(u"stock.xml").c_str(), folder.Win(u"ids.h").c_str(), error))
      << resourcetest::Utf8(error);
  EXPECT_TRUE(error.IsEmpty());
  // Ordinal order; ID_C and ID_D take the automatic numbers 1 and 2; the
  // indented line is not read, a repeated name keeps its first number and
  // "zz" is no number.
  EXPECT_EQ(HeadersUtf16Text(folder.Read("stock.xml")),
            "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<stock_id>\n"
            "\t<rid resid=\"ID_&amp;&lt;&quot;Q\">42</rid>\n\t<rid resid=\"ID_A\">100</rid>\n"
            "\t<rid resid=\"ID_B\">16</rid>\n\t<rid resid=\"ID_C\">1</rid>\n\t<rid resid=\"ID_D\">2</rid>\n"
            "</stock_id>\n");
}

TEST(ResManagerHeaders, TheStockIdSectionOfAHeaderLoadsWithItsNumbers) {
  testsupport::TestFolder folder;
  folder.Write("ids.h", kHeadersSample);
  VXRMLoader writer(nullptr);
  CString error;
  ASSERT_TRUE(writer.HeaderToXML(folder.Win(u"stock.xml").c_str(), folder.Win(u"ids.h").c_str(), error)) << resourcetest::Utf8(error);
  // The file parses as it stands, and its section loads as the resource file's stock_id.
  const std::string xml = HeadersUtf16Text(folder.Read("stock.xml"));
  // Moves past the opening tag, as the section is passed on without its own element, which the
  // resource file puts around it again.
  const size_t open = xml.find("<stock_id>") + std::strlen("<stock_id>");
  const std::string section = xml.substr(open, xml.find("</stock_id>") - open);
  resourcetest::LoaderRun run;
  VXRMLoader loader(nullptr);
  // The escaped characters go through as they stand and are decoded by this load, so the last id
  // is looked up in its plain form.
  ASSERT_TRUE(run.Load(loader, resourcetest::SmallResourceFile({{"stock_id", section}})
                                   .WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  const std::pair<const char16_t*, LONG> expected[] = {
      {u"ID_A", 100}, {u"ID_B", 16}, {u"ID_C", 1}, {u"ID_D", 2}, {u"ID_&<\"Q", 42}};
  for (const auto& [id, number] : expected) {
    // Set to a different kind first, so the check below passes only if the lookup fills it in.
    VXRMIDMap::SME::EType type = VXRMIDMap::SME::eResourceID;
    EXPECT_EQ(loader.GlobalIDs().MapStrID(id, &type), number) << resourcetest::Utf8(id);
    EXPECT_EQ(type, VXRMIDMap::SME::eStockID) << resourcetest::Utf8(id);
  }
  // The lookups above would not notice additional ids; five shows that ID_INDENTED, ID_X and the
  // repeated ID_A added none.
  EXPECT_EQ(loader.GlobalIDs().Items().size(), 5u);
}

TEST(ResManagerHeaders, HeaderToXMLFailuresKeepTheOlderFile) {
  testsupport::TestFolder folder;
  folder.Write("stock.xml", "older");
  VXResManager manager;
  CString error;
  // The header is missing, so the call must fail before it touches the older XML file, whose
  // content is checked at the end for both failures.
  EXPECT_FALSE(manager.HeaderToXML(folder.Win(u"stock.xml").c_str(), folder.Win(u"none.h").c_str(), error));
  EXPECT_EQ(resourcetest::Utf8(error), "Failed to open header file '" + resourcetest::Utf8(folder.Win(u"none.h").c_str()) + "'.");
  folder.Write("ids.h", kHeadersSample);
  {
    // Here the header can be read and the failure comes while the XML file is written.
    plat::FileFlushFaultForTesting fault;
    EXPECT_FALSE(manager.HeaderToXML(folder.Win(u"stock.xml").c_str(), folder.Win(u"ids.h").c_str(), error));
  }
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(folder.Read("stock.xml"), "older");
  // Neither failure may leave a temporary file behind, and the missing none.h must not have been
  // created by the attempt to open it.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"ids.h", "stock.xml"}));
}

}  // namespace
