// Reading metadata with the real tool, on JPEGs the tests write and tag:
// batches, the forms of values, companions (sidecars, the file's XMP view,
// ".thm" files), names the tool cannot be given, and the temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using SFileDef = VXETWrapper::SFileDef;
using SETFileData = VXETWrapper::SETFileData;
using STagData = VXETWrapper::STagData;
using SOptions = SVXPIMetadataInfo::SOptions;

// Narrows text so that it compares with plain string literals and prints readably in failure
// messages.
std::string ReadTestUtf8(const std::u16string& s) { return plat::ToUtf8(s); }

// The format options of a JPEG as the plug-in configuration gives them.
SOptions ReadTestJpegOptions(DWORD user = 0) {
  SOptions options;
  options.IPTC = options.EXIF = options.XMP = 0xB;
  // The tests vary only this field: 0x20 makes a sidecar replace the file's own XMP, 0x100 puts
  // the extension on the list used for ".thm" files.
  options.User = user;
  return options;
}

// Tags the file in place with the tool.
void ReadTestTag(const std::u16string& file, std::vector<std::string> arguments) {
  // -overwrite_original keeps the tool from leaving a backup copy beside the picture in the test
  // folder.
  std::vector<std::string> command{"exiftool", "-q", "-overwrite_original"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The file name goes last, after the tags to write. A name without a POSIX form becomes an empty
  // argument, and the tool's output is dropped, so a failed tagging shows up only in the
  // expectations that follow.
  command.push_back(plat::ToPosixPath(file).value_or(""));
  testsupport::ToolOutput(command);
}

// Returns the first match as a pointer into result.tags, or null. It goes stale when the result
// does, so a tag found before another Read must not be used after it. The default language is the
// empty one: looking up XMP-dc:Title does not return its "de" entry.
const STagData* ReadTestFind(const SETFileData& result, const char16_t* elementName, const char16_t* language = u"") {
  for (const STagData& tag : result.tags)
    if (tag.elementName == elementName && tag.language == language) return &tag;
  return nullptr;
}

// A null tag gives an empty list, so a tag that was not found fails the comparison instead of
// crashing the test. The raw halves of the value pairs are dropped.
std::vector<std::string> ReadTestPrinted(const STagData* tag) {
  std::vector<std::string> values;
  if (tag)
    for (const auto& [printed, raw] : tag->values) values.push_back(ReadTestUtf8(printed));
  return values;
}

// A name that has no POSIX form counts as not existing, by way of a path that is expected not to
// exist.
bool ReadTestExists(const std::u16string& windows) {
  return std::filesystem::exists(plat::ToPosixPath(windows).value_or("/none"));
}

// A store on a database of its own with the JPEG options, and a driver.
class ETRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // Create() returns a reference and the fixture keeps its address without deleting it. The
    // engine used on the next lines belongs to the same db_.
    store_ = &db_.Create();
    ASSERT_TRUE(Engine().Settings()->Attach(&Engine().DB(), u"dbset"));
    // A later call replaces these options, which is how single tests switch the sidecar and
    // thumbnail settings.
    Engine().SetMDOptionsForTesting({{u".JPG", ReadTestJpegOptions()}});
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  std::u16string Jpeg(const std::string& name, const std::string& comment = {}) {
    return ettest::MakeJpeg(folder_, name, comment);
  }
  // Reads the files (ids 1, 2, ...), each result by the name it was given.
  bool Read(const std::vector<std::u16string>& names, UINT flags = 0) {
    // ExtractInfo takes this list as input and output: it fills in extraFiles and may append
    // companion entries. It must start empty or entries of the previous read would be read again.
    files_.clear();
    for (size_t k = 0; k < names.size(); ++k) {
      SFileDef file;
      file.fileName = names[k];
      file.fileId = static_cast<UINT>(k + 1);
      file.kindFlags = 0x20;
      files_.push_back(file);
    }
    const bool ok = driver_.ExtractInfo(store_, files_, results_, flags, nullptr, 0);
    byName_.clear();
    // The map points into results_, so it is rebuilt after each extraction. Had two results the
    // same name, the later one would win.
    for (const SETFileData& r : results_) byName_[r.fileName] = &r;
    return ok;
  }
  // An unknown name records a failure and yields an empty result, so the checks chained onto it go
  // on without a null pointer. The lookup uses find because operator[] would insert a null entry
  // and change what byName_.count reports.
  const SETFileData& Result(const std::u16string& name) {
    static const SETFileData none;
    const auto found = byName_.find(name);
    EXPECT_NE(found, byName_.end()) << ReadTestUtf8(name);
    return found == byName_.end() ? none : *found->second;
  }

  // Members are destroyed in reverse order: the driver goes first, then the folder its files are
  // in, and the database last.
  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder folder_;
  VXETWrapper driver_{nullptr, ettest::ToolPath().c_str()};
  std::vector<SFileDef> files_;
  std::vector<SETFileData> results_;
  // Valid until the next Read, which refills results_.
  std::map<std::u16string, const SETFileData*> byName_;
};

TEST_F(ETRead, ReadsOneFileAndBatchesOfFiftyInOneRequest) {
  // Copies of one picture, each given its own name as its comment in one run of the tool.
  const std::u16string seed = Jpeg("seed/seed.jpg");
  std::vector<std::u16string> names;
  // The "<" form makes the tool expand $FileName for each file, so f7.jpg gets the comment "file
  // f7.jpg". A result attached to the wrong file then shows by its value.
  std::vector<std::string> tagging{"exiftool", "-q", "-overwrite_original", "-Comment<file $FileName"};
  for (int k = 0; k < 50; ++k) {
    const std::string name = "f" + std::to_string(k) + ".jpg";
    std::filesystem::copy_file(folder_.Posix("seed/seed.jpg"), folder_.Posix(name));
    names.push_back(folder_.Win(plat::FromUtf8(name)));
    tagging.push_back(folder_.Posix(name));
  }
  testsupport::ToolOutput(tagging);
  ASSERT_TRUE(Read(names));
  ASSERT_EQ(results_.size(), 50u);
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(k);
    const SETFileData& result = Result(names[k]);
    // Read numbers the files from 1, so f0.jpg has id 1 and f49.jpg has id 50.
    EXPECT_EQ(result.fileId, k + 1);
    EXPECT_EQ(result.toolFlags, 0x40u);
    EXPECT_EQ(result.kindFlags, 0x20u);
    EXPECT_EQ(ReadTestPrinted(ReadTestFind(result, u"File:Comment")),
              std::vector<std::string>{"file f" + std::to_string(k) + ".jpg"});
    // The file's XMP view was its first extra file, gone after the read.
    ASSERT_FALSE(files_[k].extraFiles.empty());
    // "rkt" is the part of the name by which these tests recognise the driver's temporary files.
    EXPECT_NE(files_[k].extraFiles.front().find(u"rkt"), std::u16string::npos);
    EXPECT_FALSE(ReadTestExists(files_[k].extraFiles.front()));
  }
  // One request: a conversion per file and one read command naming each file once.
  const std::u16string& request = driver_.Args();
  size_t reads = 0, conversions = 0;
  // The line end belongs to the search text: without it any longer option beginning with -X would
  // be counted as a read command.
  for (size_t at = request.find(u"-X\r\n"); at != std::u16string::npos; at = request.find(u"-X\r\n", at + 1)) ++reads;
  for (size_t at = request.find(u"-tagsfromfile\r\n"); at != std::u16string::npos; at = request.find(u"-tagsfromfile\r\n", at + 1))
    ++conversions;
  EXPECT_EQ(reads, 1u);
  EXPECT_EQ(conversions, 50u);
  // Each name: in its conversion and once in the read command.
  for (const std::u16string& name : names) {
    // Matching from line break to line break counts whole arguments, not a path inside a longer
    // one. Two neighbouring matches share a line feed, which is why the search goes on at at + 1
    // and not behind the match.
    const std::u16string line = u"\n" + name + u"\r\n";
    size_t count = 0;
    for (size_t at = request.find(line); at != std::u16string::npos; at = request.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << ReadTestUtf8(name);
  }

  SFileDef one;
  one.fileName = names[7];
  // An id far from any position in a batch shows that the result carries the caller's id and not a
  // running number.
  one.fileId = 70;
  SETFileData result;
  std::vector<std::pair<int, UINT>> calls;
  // The lambda captures nothing, so that it converts to a plain function pointer; the vector it
  // records into travels as the user value. That vector must outlive the call.
  auto callback = [](VXETWrapper::ECallbackMsg msg, UINT a, UINT, LPCWSTR, DWORD_PTR user) {
    reinterpret_cast<std::vector<std::pair<int, UINT>>*>(user)->emplace_back(msg, a);
    return true;
  };
  ASSERT_TRUE(driver_.ExtractInfo(store_, one, result, 0, callback, reinterpret_cast<DWORD_PTR>(&calls)));
  EXPECT_EQ(result.fileName, names[7]);
  EXPECT_EQ(result.fileId, 70u);
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(result, u"File:Comment")), std::vector<std::string>{"file f7.jpg"});
  EXPECT_EQ(calls, (std::vector<std::pair<int, UINT>>{{0, 1}, {1, 1}}));
}

TEST_F(ETRead, ValuesComeInTheirForms) {
  const std::u16string file = Jpeg("forms.jpg");
  // 0xE9 on its own is not valid UTF-8. The tool takes the comment from this file ("-Comment<="),
  // so the byte need not pass through the command line.
  folder_.Write("latin1.txt", "caf\xe9");
  // Repeating an assignment builds a list, the "-de" suffix writes another language, and "#" takes
  // the raw number, here 6 for "Rotate 90 CW". The flash, derived-from and history structures are
  // written so that their absence from the result is the doing of the read.
  ReadTestTag(file, {"-XMP-dc:Title=Hello", "-XMP-dc:Title-de=Hallo", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b",
                     "-XMP-plus:ImageAlterationConstraints=No Cropping",
                     "-XMP-plus:ImageAlterationConstraints=No Flipping", "-Comment<=" + folder_.Posix("latin1.txt"),
                     "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=8,H=8,Unit=pixel},RegionList=[{Area={X=0.5,Y="
                     "0.5,W=0.1,H=0.1,Unit=normalized},Name=Ann,Type=Face}]}",
                     "-XMP-exif:Flash={Fired=True}", "-XMP-xmpMM:DerivedFrom={DocumentID=abc,InstanceID=def}",
                     "-XMP-xmpMM:History={Action=saved,InstanceID=x1}", "-IFD0:Orientation#=6"});
  ASSERT_TRUE(Read({file}));
  const SETFileData& result = Result(file);

  // A list with its raw values in the same positions.
  const STagData* plus = ReadTestFind(result, u"XMP-plus:ImageAlterationConstraints");
  ASSERT_TRUE(plus);
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  // Each pair is the printed form and then the raw one. They must stay paired by position: "No
  // Cropping" belongs to AL-CRP, "No Flipping" to AL-FLP.
  EXPECT_EQ(plus->values, (Pairs{{u"No Cropping", u"AL-CRP"}, {u"No Flipping", u"AL-FLP"}}));
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(result, u"XMP-dc:Subject")), (std::vector<std::string>{"a", "b"}));

  // Two languages of one tag: one name, one id, the language apart.
  const STagData* title = ReadTestFind(result, u"XMP-dc:Title");
  const STagData* titleDe = ReadTestFind(result, u"XMP-dc:Title", u"de");
  ASSERT_TRUE(title && titleDe);
  EXPECT_EQ(ReadTestPrinted(title), std::vector<std::string>{"Hello"});
  EXPECT_EQ(ReadTestPrinted(titleDe), std::vector<std::string>{"Hallo"});
  // Name and id carry no language suffix, so both entries share them and differ in the language
  // field alone.
  EXPECT_EQ(titleDe->name, u"Title");
  EXPECT_EQ(titleDe->id, u"title");
  EXPECT_EQ(titleDe->group, u"XMP::dc");
  // The key is group, id, name and index joined by backslashes, with the language directly behind
  // the index: index 0 and "de" give "0de". The backslash is escaped, so the 0 is a digit and not
  // a terminator.
  EXPECT_EQ(titleDe->Key(), u"XMP::dc\\title\\Title\\0de");
  EXPECT_EQ(title->Key(), u"XMP::dc\\title\\Title\\0");

  // A structure as the XML of its printed form, which parses again.
  const STagData* regions = ReadTestFind(result, u"XMP-mwg-rs:RegionInfo");
  ASSERT_TRUE(regions);
  // Both bits must be set; the mask leaves the other flags out of the check.
  EXPECT_EQ(regions->flags & 0x18u, 0x18u);
  // The whole structure is one value, however many fields and list items it holds.
  ASSERT_EQ(regions->values.size(), 1u);
  IXMLDOMDocumentPtr document;
  ASSERT_EQ(IXMLDOMDocument::CreateInstance(&document), S_OK);
  ASSERT_TRUE(document->loadXML(_bstr_t(regions->values[0].first.c_str()))) << ReadTestUtf8(regions->values[0].first);
  // "Ann" is the name of a region inside RegionList, so finding it in the root's text shows that
  // the nested levels came along.
  EXPECT_NE(ReadTestUtf8(CString(document->GetdocumentElement()->Gettext()).GetString()).find("Ann"), std::string::npos);

  // Left out: the flash, derived-from and history structures.
  EXPECT_FALSE(ReadTestFind(result, u"XMP-exif:Flash"));
  EXPECT_FALSE(ReadTestFind(result, u"XMP-xmpMM:DerivedFrom"));
  EXPECT_FALSE(ReadTestFind(result, u"XMP-xmpMM:History"));

  // Bytes that are not UTF-8 come as base64.
  const STagData* comment = ReadTestFind(result, u"File:Comment");
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->flags & 0x1u, 0x1u);
  // The four bytes 63 61 66 E9 encode as "Y2Fm" for the first three and "6Q==" for the last.
  EXPECT_EQ(ReadTestPrinted(comment), std::vector<std::string>{"Y2Fm6Q=="});

  const STagData* orientation = ReadTestFind(result, u"IFD0:Orientation");
  ASSERT_TRUE(orientation);
  EXPECT_EQ(orientation->values, (Pairs{{u"Rotate 90 CW", u"6"}}));
  // With both forms present the numeric mark must be clear; it is set further down, where the raw
  // value stands alone.
  EXPECT_EQ(orientation->flags & 0x2u, 0u);

  // Numbers asked for: the raw value alone, marked.
  ASSERT_TRUE(Read({file}, VXETWrapper::eReadNumeric));
  // The second Read replaced results_, so the result reference and the tag pointers from above are
  // dead and everything is looked up again.
  const STagData* numeric = ReadTestFind(Result(file), u"IFD0:Orientation");
  ASSERT_TRUE(numeric);
  // The raw value moves to the first slot, where the printed form otherwise stands, and the second
  // slot is empty.
  EXPECT_EQ(numeric->values, (Pairs{{u"6", u""}}));
  EXPECT_EQ(numeric->flags & 0x2u, 0x2u);
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-plus:ImageAlterationConstraints")),
            (std::vector<std::string>{"AL-CRP", "AL-FLP"}));
}

TEST_F(ETRead, ASidecarTheFormatPrefersReplacesTheFilesOwnXMP) {
  const std::u16string file = Jpeg("side.jpg");
  ReadTestTag(file, {"-XMP-dc:Title=embedded", "-XMP-dc:Description=only embedded", "-IFD0:Make=Maker"});
  const std::u16string sidecar = folder_.Win(u"side.xmp");
  // With -o and no source file the tool creates a new XMP file from the assigned tags alone.
  testsupport::ToolOutput({"exiftool", "-q", "-XMP-dc:Title=from sidecar", "-o", folder_.Posix("side.xmp")});
  ASSERT_TRUE(ReadTestExists(sidecar));
  Engine().SetMDOptionsForTesting({{u".JPG", ReadTestJpegOptions(0x20)}});
  ASSERT_TRUE(Read({file}));
  const SETFileData& result = Result(file);
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(result, u"XMP-dc:Title")), std::vector<std::string>{"from sidecar"});
  // The description exists only inside the JPEG. Its absence proves that the sidecar replaces the
  // embedded XMP as a whole instead of overriding tag by tag.
  EXPECT_FALSE(ReadTestFind(result, u"XMP-dc:Description"));
  // Tags outside XMP still come from the JPEG itself.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(result, u"IFD0:Make")), std::vector<std::string>{"Maker"});

  // Without the preference the file's XMP stands and the sidecar is not read.
  Engine().SetMDOptionsForTesting({{u".JPG", ReadTestJpegOptions()}});
  ASSERT_TRUE(Read({file}));
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-dc:Title")), std::vector<std::string>{"embedded"});
}

TEST_F(ETRead, CompanionValuesOfATagTheFileHasAreMergedOnlyWhenAsked) {
  const std::u16string file = Jpeg("merge.jpg");
  // One date has no zone and the other has -05:00, to tell apart where the default zone of the
  // second read applies.
  ReadTestTag(file, {"-XMP-dc:Title=one", "-XMP-xmp:CreateDate=2020:01:02 03:04:05",
                     "-XMP-photoshop:DateCreated=2020:01:02 03:04:05-05:00"});
  // By default the file's own tag wins over its XMP view.
  ASSERT_TRUE(Read({file}));
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-dc:Title")), std::vector<std::string>{"one"});
  // Option 182 at 0: the view's values join the file's, and the default
  // zone of option 187 reaches the view's dates that have none.
  Engine().VXPGetProperty(182)->SetInt(0);
  Engine().VXPGetProperty(187)->SetString(u"+01:00");
  ASSERT_TRUE(Read({file}));
  // Equal values are not folded together: the file's "one" and the view's "one" both stay.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-dc:Title")), (std::vector<std::string>{"one", "one"}));
  // The file's own value comes first and stays without a zone; the view's copy gets +01:00.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-xmp:CreateDate")),
            (std::vector<std::string>{"2020:01:02 03:04:05", "2020:01:02 03:04:05+01:00"}));
  // A date with a zone keeps it: -05:00 is not replaced by the default.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-photoshop:DateCreated")),
            (std::vector<std::string>{"2020:01:02 03:04:05-05:00", "2020:01:02 03:04:05-05:00"}));
}

TEST_F(ETRead, AThumbnailFileBringsItsMainFile) {
  const std::u16string main = Jpeg("clip.jpg");
  Jpeg("clip-thm.jpg", "from the thumbnail");
  std::filesystem::rename(folder_.Posix("clip-thm.jpg"), folder_.Posix("clip.thm"));
  const std::u16string thm = folder_.Win(u"clip.thm");
  // The thumbnail has no maker and the main file has no comment, so each value found below tells
  // which file it came from.
  ReadTestTag(main, {"-IFD0:Make=Main maker"});
  // The catalogue holds both, in the test's folder on its volume.
  {
    // The inner block closes this access to the tables before the catalogue is opened on them.
    testsupport::CatalogTables tables(Engine().DB());
    ASSERT_EQ(tables.PutHeader(1, 8, 3), 0);
    testsupport::PutSpecialGroups(tables);
    ASSERT_TRUE(metabasetest::PutFolderOnItsVolume(tables, folder_.Win(), {7, 8}));
    tables.Put(CRKCatFile5(u"clip.jpg", 7, 1));
    tables.Put(CRKCatFile5(u"clip.thm", 8, 1));
  }
  Engine().Catalog().Open();
  // Checks the setup: the read below can name the main file's id only if its path leads to file 7.
  EXPECT_EQ(Engine().GetFile(CString(main.c_str()), 0), 7u);
  SOptions withThumbnail = ReadTestJpegOptions(0x100);
  Engine().SetMDOptionsForTesting({{u".JPG", withThumbnail}});
  ASSERT_EQ(Engine().GetMDTHMExtensions(), std::vector<CString>{u".JPG"});

  // Only the thumbnail is asked for; the main file has to be added by the driver.
  ASSERT_TRUE(Read({thm}));
  ASSERT_EQ(files_.size(), 2u);
  // Named with the listed extension; the file system finds it in any case.
  EXPECT_EQ(files_[1].fileName, folder_.Win(u"clip.JPG"));
  // The id comes from the catalogue. Numbering by position would have given 2.
  EXPECT_EQ(files_[1].fileId, 7u);
  // The main file's conversion took the thumbnail file as a further source.
  ASSERT_EQ(files_[1].extraFiles.size(), 2u);
  EXPECT_EQ(files_[1].extraFiles[1], thm);
  ASSERT_EQ(results_.size(), 2u);
  const SETFileData& mainResult = Result(files_[1].fileName);
  EXPECT_EQ(mainResult.fileId, 7u);
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(mainResult, u"IFD0:Make")), std::vector<std::string>{"Main maker"});
  // The main JPEG was made without a comment, so this one can only have come through the thumbnail
  // as a further source.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(mainResult, u"File:Comment")), std::vector<std::string>{"from the thumbnail"});
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(thm), u"File:Comment")), std::vector<std::string>{"from the thumbnail"});
}

TEST_F(ETRead, NamesAndFormatsTheToolCannotTakeFailAlone) {
  const std::u16string plain = Jpeg("plain.jpg", "plain");
  // The bytes are the UTF-8 of a name with an accented letter and two Japanese characters, which
  // no single-byte Western code page holds together.
  const std::u16string wide = Jpeg("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.jpg", "wide");
  folder_.Write("notes.xyz", "not a picture");
  const std::u16string unreadable = folder_.Win(u"notes.xyz");
  // The request carries one argument per line, so a line break would split this name into two
  // arguments.
  const std::u16string broken = folder_.Win(u"bro\nken.jpg");
  // The name with the line break stands in the middle, so the files after it show that leaving it
  // out does not shift or stop the rest. The read as a whole still succeeds.
  ASSERT_TRUE(Read({plain, broken, wide, unreadable}));
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(plain), u"File:Comment")), std::vector<std::string>{"plain"});
  // The name as it was given.
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(wide), u"File:Comment")), std::vector<std::string>{"wide"});
  // A format the tool does not read: a result without tags.
  EXPECT_TRUE(Result(unreadable).tags.empty());
  // A name the request cannot carry: no result at all, which leaves the
  // file's stored values alone.
  EXPECT_EQ(byName_.count(broken), 0u);
  // Four names give three results: the unreadable format has an empty one, the broken name none.
  EXPECT_EQ(results_.size(), 3u);
  EXPECT_EQ(driver_.Args().find(u"bro"), std::u16string::npos);
  // Extra files can also be real files, such as a thumbnail, so only those with the temporary mark
  // must be gone.
  for (const SFileDef& file : files_)
    for (const std::u16string& extra : file.extraFiles) EXPECT_FALSE(extra.find(u"rkt") != std::u16string::npos && ReadTestExists(extra));
}

// A driver whose replies are replaced once the tool has done the request.
class ReplyReplacingDriver : public VXETWrapper {
 public:
  // The request is a piece of text that selects which runs are changed; an empty one selects every
  // run.
  ReplyReplacingDriver(std::u16string reply, std::u16string request)
      : VXETWrapper(nullptr, ettest::ToolPath().c_str()), reply_(std::move(reply)), request_(std::move(request)) {}
  bool ProcessRun(const std::u16string& args, std::u16string& reply, std::u16string& errors, bool forward) override {
    // The real tool runs first, so its work on the temporary files is done and the returned
    // success is the real one. Only the text handed back is changed.
    const bool ok = VXETWrapper::ProcessRun(args, reply, errors, forward);
    if (request_.empty() || args.find(request_) != std::u16string::npos) {
      // What the temporary files are while the reply is in.
      for (size_t at = args.find(u"rkt"); at != std::u16string::npos; at = args.find(u"rkt", at + 1)) {
        // Goes back to the start of the argument's line. On the first line rfind finds nothing and
        // returns npos, and adding 1 wraps to 0, the start of the request.
        const size_t start = args.rfind(u'\n', at) + 1;
        // A file can appear in several arguments, or the mark twice in one path; the set keeps it
        // once.
        temporaries_.insert(args.substr(start, args.find(u'\r', at) - start));
      }
      // "keep" and "append" are instructions, not replies: the first passes the real reply on, the
      // second adds text behind it. Anything else, the empty string included, becomes the reply
      // itself.
      reply = reply_ == u"keep" ? reply : reply_ == u"append" ? reply + u"\n<junk/>trailing" : reply_;
    }
    return ok;
  }
  // Public, like the reply below, because the tests read and reset them between runs of the same
  // driver.
  std::set<std::u16string> temporaries_;
  std::u16string reply_;

 private:
  std::u16string request_;
};

TEST_F(ETRead, NoTemporaryFileOutlivesARead) {
  const std::u16string file = Jpeg("temp.jpg");
  ReadTestTag(file, {"-XMP-dc:Title=t"});
  const struct {
    const char* what;
    const char16_t* reply;
    bool ok;
  } cases[] = {
      {"a good reply", u"keep", true},
      {"an empty reply", u"", false},
      {"a reply that does not parse", u"<?xml version='1.0' encoding='UTF-8'?>\n<rdf:RDF><rdf:Description", false},
  };
  // Matches the read command alone, so other requests the driver makes keep their real replies.
  // The "keep" given here is overwritten by each case.
  ReplyReplacingDriver driver(u"keep", u"-X\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.reply_ = c.reply;
    // Emptied for each case, so that the count of one below is about this read and not the sum of
    // all so far.
    driver.temporaries_.clear();
    std::vector<SFileDef> files(1);
    files[0].fileName = file;
    std::vector<SETFileData> results;
    EXPECT_EQ(driver.ExtractInfo(store_, files, results, 0, nullptr, 0), c.ok);
    ASSERT_EQ(driver.temporaries_.size(), 1u);
    const std::u16string temporary = *driver.temporaries_.begin();
    EXPECT_EQ(files[0].extraFiles.front(), temporary);
    // Holds for the failing replies too: the file is removed whether or not the reply could be
    // used.
    EXPECT_FALSE(ReadTestExists(temporary)) << ReadTestUtf8(temporary);
  }
}

TEST_F(ETRead, ExclusionsReachTheToolOnlyAsTagExclusions) {
  const std::u16string file = Jpeg("excluded.jpg", "secret");
  ReadTestTag(file, {"-XMP-dc:Title=kept"});
  const std::string marker = folder_.Posix("ran");
  VXMetabaseTagManager& manager = *store_->TagManager();
  // Only the last entry is purely a tag exclusion. As lines of the request, -if would have the
  // tool evaluate a Perl expression that creates the marker file, and -o would write a copy; the
  // entry with a line break tries to bring in a second argument.
  manager.Update({{1, {VXMetabaseTagManager::SData::eExclude,
                       {u"-if", CString(u"system('touch ") + plat::FromUtf8(marker).c_str() + u"') || 1",
                        u"--Comment\r\n-o", u"-o", CString(folder_.Win(u"copy.jpg").c_str()), u"--File:Comment"}}}},
                 {});
  // The exclusions have to survive being stored and a load of an empty configuration, since the
  // read below still applies --File:Comment.
  manager.Store();
  ASSERT_TRUE(manager.LoadConfig(metabasetest::XmlRoot(u"<tag_manager/>")));
  ASSERT_TRUE(Read({file}));
  EXPECT_FALSE(ReadTestFind(Result(file), u"File:Comment"));
  EXPECT_EQ(ReadTestPrinted(ReadTestFind(Result(file), u"XMP-dc:Title")), std::vector<std::string>{"kept"});
  EXPECT_NE(driver_.Args().find(u"--File:Comment\r\n"), std::u16string::npos);
  // "-o" with its line end covers both the entry of its own and the tail of the one with the line
  // break.
  for (const char16_t* line : {u"-if\r\n", u"system(", u"-o\r\n"}) EXPECT_EQ(driver_.Args().find(line), std::u16string::npos);
  // The request text alone is not the whole proof: neither the marker nor the copy may have
  // appeared on disk.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(folder_.Exists("copy.jpg"));
}

TEST_F(ETRead, TheTagListIsLoadedIntoTheStore) {
  // Junk is added behind the real tag list, so the load must succeed although text follows the end
  // of the XML document.
  ReplyReplacingDriver driver(u"append", u"-listx");
  // Drops the events of the setup, so that the first one seen below comes from LoadTagInfo.
  db_.Queue().Forget();
  // The opener hears of the list before the tool's run, not only the queue.
  std::vector<std::pair<UINT, UINT>> told;
  db_.Engine().SetOpenerForTesting(&metabasetest::RecordProgress, reinterpret_cast<DWORD_PTR>(&told));
  ASSERT_TRUE(driver.LoadTagInfo(store_));
  const std::vector<catalogtest::SeenEvent> seen = db_.Queue().Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (catalogtest::SeenEvent{104, 100, 0, 0}));
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told[0], (std::pair<UINT, UINT>{100, 0}));
  EXPECT_EQ(told[1], (std::pair<UINT, UINT>{101, 0}));
  // The version of the installed tool; this expectation has to change together with the tool.
  EXPECT_EQ(store_->ETVersion(), u"12.57");
  EXPECT_NE(store_->GetOid(u"XMP::dc", u"title", u"Title", 0), 0u);
}

TEST(VXETWrapperListings, ListsComeFromTheToolsOwnOutput) {
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  auto has = [](const std::vector<std::u16string>& list, const char16_t* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  // The old entry shows that a listing replaces the caller's vector and does not append to it.
  std::vector<std::u16string> list{u"stale"};
  ASSERT_TRUE(driver.ListExtensions(list, false));
  // "Supported" is a word of the heading in the tool's output, and must not be taken for an
  // extension. AVI is in the list of readable formats but not in that of writable ones, checked
  // next.
  EXPECT_TRUE(has(list, u"JPG") && has(list, u"AVI") && !has(list, u"stale") && !has(list, u"Supported"));
  ASSERT_TRUE(driver.ListExtensions(list, true));
  EXPECT_TRUE(has(list, u"JPG") && !has(list, u"AVI"));
  ASSERT_TRUE(driver.ListGroups(list, 1, false));
  // The number selects the family of groups: 1 gives detailed ones such as IFD0 and XMP-dc, 0 the
  // broad ones such as EXIF and XMP.
  EXPECT_TRUE(has(list, u"IFD0") && has(list, u"XMP-dc") && !has(list, u"Groups"));
  ASSERT_TRUE(driver.ListGroups(list, 0, true));
  EXPECT_TRUE(has(list, u"EXIF") && has(list, u"XMP"));
  ASSERT_TRUE(driver.List(list, nullptr, false));
  EXPECT_TRUE(has(list, u"Comment") && has(list, u"Orientation"));
  ASSERT_TRUE(driver.List(list, nullptr, true));
  // FileSize can be read but not written, so it tells the writable list from the full one.
  EXPECT_TRUE(has(list, u"Comment") && !has(list, u"FileSize"));
  // A group name with a line break would add an argument to the request; the call fails instead.
  EXPECT_FALSE(driver.List(list, u"if\r\n-execute", false));
  ASSERT_TRUE(driver.ListLanguages(list));
  EXPECT_TRUE(has(list, u"de") && has(list, u"en") && has(list, u"en-ca") && has(list, u"zh-cn"));
  EXPECT_EQ(std::count(list.begin(), list.end(), u"en"), 1);

  // The dot, letter case and surrounding spaces make no difference. An empty extension or a lone
  // dot is unsupported, and .avi flips with the writable flag.
  const struct {
    const char16_t* extension;
    bool writable;
    bool supported;
  } cases[] = {{u".jpg", false, true}, {u"JPG", false, true}, {u" jpg ", true, true}, {u".avi", false, true},
               {u".avi", true, false}, {u"", false, false},  {u".", false, false},   {u".xyz", false, false}};
  for (const auto& c : cases)
    EXPECT_EQ(driver.IsSupportedExtension(c.extension, c.writable), c.supported) << ReadTestUtf8(c.extension);
}

TEST(VXETWrapperParse, TheFlatFormReadsAsTheNestedOne) {
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  // Three elements for three rules: the title repeats its language in name and id, the maker has
  // an index and a raw value, and the model has a description but no value.
  const char16_t* flat =
      u"<?xml version='1.0' encoding='UTF-8'?>"
      u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      u"<rdf:Description rdf:about='C:/pics/a.jpg' xmlns:et='http://ns.exiftool.org/1.0/'"
      u" xmlns:IFD0='http://ns.exiftool.org/EXIF/IFD0/1.0/' xmlns:XMP-dc='http://ns.exiftool.org/XMP/XMP-dc/1.0/'>"
      u"<XMP-dc:Title-fr et:id='title-fr' et:table='XMP::dc' xml:lang='fr'><et:prt>Bonjour</et:prt></XMP-dc:Title-fr>"
      u"<IFD0:Make et:id='271' et:table='Exif::Main' et:index='2'><et:prt>Maker</et:prt><et:val>raw</et:val></IFD0:Make>"
      u"<IFD0:Model et:id='272' et:table='Exif::Main'><et:desc>no value</et:desc></IFD0:Model>"
      u"</rdf:Description></rdf:RDF>";
  std::vector<SETFileData> results;
  ASSERT_TRUE(driver.ParseXML(flat, results, 0));
  ASSERT_EQ(results.size(), 1u);
  // The forward slashes of rdf:about come back as backslashes, so that the name compares with the
  // Windows names the callers hold.
  EXPECT_EQ(results[0].fileName, u"C:\\pics\\a.jpg");
  // Two of the three elements remain: the model without a value is dropped.
  ASSERT_EQ(results[0].tags.size(), 2u);
  const STagData& make = results[0].tags[0];
  // An index in the XML takes the place of the 0 in the key. The maker comes before the title
  // although the XML has them the other way round, so the tags do not keep the document's order.
  EXPECT_EQ(make.Key(), u"Exif::Main\\271\\Make\\2");
  EXPECT_EQ(make.values, (std::vector<std::pair<std::u16string, std::u16string>>{{u"Maker", u"raw"}}));
  // "Title-fr" with the id "title-fr" loses the suffix in both places, and "fr" goes behind the
  // index.
  EXPECT_EQ(results[0].tags[1].Key(), u"XMP::dc\\title\\Title\\0fr");
  EXPECT_EQ(results[0].tags[1].elementName, u"XMP-dc:Title");
  EXPECT_FALSE(driver.ParseXML(u"", results, 0));
  // Well-formed XML is not enough: a document with another root element fails like an empty reply.
  EXPECT_FALSE(driver.ParseXML(u"<?xml version='1.0'?><other/>", results, 0));
}

}  // namespace
