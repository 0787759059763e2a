// Importing files: read results stored file by file in transaction slices,
// a failed store or a failed batch making the import fail while the other
// files stay imported, and the whole road with the real tool over files the
// tests write and tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/metabase/MetabaseImportTestSupport.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {


std::u16string ImportFilesNumber(UINT n) { return plat::FromUtf8(std::to_string(n)); }

// A read result of one file: its title and one keyword.
VXETWrapper::SETFileData ImportFilesResult(UINT file, const std::u16string& title) {
  VXETWrapper::SETFileData result;
  result.fileId = file;
  result.toolFlags = 0x40;
  result.kindFlags = 0x20;
  result.tags.push_back(importtest::Reported(u"XMP::dc", u"title", u"Title", u"XMP-dc:Title", {{title.c_str(), u""}}));
  return result;
}

class ImportFiles : public ::testing::Test {
 protected:
  void SetUp() override { store_ = &db_.Make(); }
  CRKEngine5& Engine() { return db_.Engine(); }
  std::vector<std::u16string> Column(const std::u16string& sql) { return metabasetest::Column(db_.Path(), sql.c_str()); }
  // The stored texts of the tag for the file, in row order.
  std::vector<std::u16string> Stored(UINT file, UINT tag) {
    return Column(u"SELECT tdata || IFNULL('@' || lang, '') FROM md_tag_data WHERE oid = " + ImportFilesNumber(file) +
                  u" AND tag_oid = " + ImportFilesNumber(tag) + u" ORDER BY rowid");
  }
  std::vector<std::u16string> Names(UINT count, const char16_t* prefix) {
    std::vector<std::u16string> names;
    for (UINT k = 1; k <= count; ++k) names.push_back(prefix + ImportFilesNumber(k) + u".jpg");
    return names;
  }

  importtest::ImportStore db_;
  VXMetabase* store_ = nullptr;
};

TEST_F(ImportFiles, AFileWhoseValuesWereNotStoredKeepsItsImportTimeAndFailsTheImport) {
  importtest::PutCatalog(Engine(), u"C:\\Pictures\\", Names(3, u"p"));
  std::vector<VXETWrapper::SETFileData> first;
  for (UINT file = 1; file <= 3; ++file) first.push_back(ImportFilesResult(file, u"old " + ImportFilesNumber(file)));
  ASSERT_TRUE(store_->ImportFiles(first, 0));
  // An earlier import time than any import can give now (the stored time counts whole seconds).
  constexpr DATE imported = 40001.25;
  for (UINT file = 1; file <= 3; ++file) {
    CRKCatFile5 record;
    ASSERT_EQ(Engine().Catalog().LookupFile(file, record), 10001u);
    record.Properties().LastMDImport = imported;
    ASSERT_EQ(Engine().Catalog().UpdateFile(record), 10001u);
  }

  // Storing file 2 fails at its first row.
  ASSERT_EQ(Engine().DB().Execute(u"CREATE TRIGGER import_refuse BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                                  u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  std::vector<VXETWrapper::SETFileData> second;
  for (UINT file = 1; file <= 3; ++file) second.push_back(ImportFilesResult(file, u"new " + ImportFilesNumber(file)));
  EXPECT_FALSE(store_->ImportFiles(second, 0));
  EXPECT_EQ(importtest::LastImport(Engine(), 2), imported);
  EXPECT_EQ(Stored(2, importtest::kTitle), std::vector<std::u16string>{u"old 2"});
  for (UINT file : {1u, 3u}) {
    SCOPED_TRACE(file);
    EXPECT_GT(importtest::LastImport(Engine(), file), imported);
    EXPECT_EQ(Stored(file, importtest::kTitle), std::vector<std::u16string>{u"new " + ImportFilesNumber(file)});
  }
}

// A writer on a connection of its own that takes its turn as soon as the
// import lets it: polls for the write lock until it has written its row (or
// the hang limit has passed).
class ImportSliceWriter {
 public:
  explicit ImportSliceWriter(const std::u16string& path) : path_(path) {}
  ~ImportSliceWriter() {
    if (thread_.joinable()) thread_.join();
  }
  void Start() {
    thread_ = std::thread([this] {
      CRKSQLite db;
      if (db.Open(path_.c_str(), 1, false, true, true, 1) != 0) return;
      testsupport::Eventually([&] {
        CSQLiteTransaction transaction(&db, false, u"ImportSliceWriter", __LINE__);
        if (transaction.TryBeginTrans(5) && db.Execute(u"INSERT INTO slice_writer VALUES (1);") == 0 &&
            transaction.Commit())
          done_.store(true);
        return done_.load();
      });
      db.Close();
    });
  }
  bool Done() const { return done_.load(); }

 private:
  std::u16string path_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

TEST(ImportSliceThreads, AnotherWriterGetsItsTurnBetweenTheSlices) {
  importtest::ImportStore db;
  VXMetabase& store = db.Make();
  constexpr UINT kFiles = 40;
  std::vector<std::u16string> names;
  for (UINT k = 1; k <= kFiles; ++k) names.push_back(u"s" + ImportFilesNumber(k) + u".jpg");
  importtest::PutCatalog(db.Engine(), u"C:\\Pictures\\", names);
  ASSERT_EQ(db.Engine().DB().Execute(u"CREATE TABLE slice_writer (n INTEGER);"), 0);

  std::vector<VXETWrapper::SETFileData> results;
  for (UINT file = 1; file <= kFiles; ++file) results.push_back(ImportFilesResult(file, u"t" + ImportFilesNumber(file)));
  // Every file ends a slice, so the writer has a turn after each.
  store.SetImportSliceForTesting(0);
  ImportSliceWriter writer(db.Path());
  bool writtenBeforeTheLastFile = false;
  bool writtenInTheFirstPause = false;
  store.SetImportFileHookForTesting([&](UINT file) {
    // The import holds its transaction from here on.
    if (file == 1) writer.Start();
    if (file == kFiles) writtenBeforeTheLastFile = writer.Done();
  });
  {
    // The first pause between slices lasts until the writer, which may start
    // late on a busy machine, is through: the import holds no lock there.
    int pauses = 0;
    VXMetabase::ImportPauseHookForTesting pause(store, [&] {
      if (++pauses == 1) writtenInTheFirstPause = testsupport::Eventually([&] { return writer.Done(); });
    });
    ASSERT_TRUE(store.ImportFiles(results, 0));
  }
  store.SetImportFileHookForTesting(nullptr);
  EXPECT_TRUE(writtenInTheFirstPause);
  EXPECT_TRUE(writtenBeforeTheLastFile);
  EXPECT_EQ(metabasetest::Column(db.Path(), u"SELECT COUNT(*) FROM slice_writer"), std::vector<std::u16string>{u"1"});
  EXPECT_EQ(metabasetest::Column(db.Path(), u"SELECT COUNT(DISTINCT oid) FROM md_tag_data WHERE tag_oid = 22"),
            std::vector<std::u16string>{ImportFilesNumber(kFiles)});
}

// The real tool, counting the files of each read request; it can be told to
// fail its next read request as a tool that died would.
class ImportCountingDriver : public VXETWrapper {
 public:
  ImportCountingDriver() : VXETWrapper(nullptr, ettest::ToolPath().c_str()) {}
  void OnExtractBegin(const std::u16string& args) override {
    size_t files = 0;
    for (size_t at = args.find(u"-tagsfromfile\r\n"); at != std::u16string::npos;
         at = args.find(u"-tagsfromfile\r\n", at + 1))
      ++files;
    runs.push_back(files);
    VXETWrapper::OnExtractBegin(args);
  }
  bool ProcessRun(const std::u16string& args, std::u16string& reply, std::u16string& errors, bool forward) override {
    // Only a read request fails; the tool's listings go through.
    if (failNext && args.find(u"-tagsfromfile\r\n") != std::u16string::npos) {
      failNext = false;
      reply.clear();
      return false;
    }
    return VXETWrapper::ProcessRun(args, reply, errors, forward);
  }
  std::vector<size_t> runs;
  bool failNext = false;
};

// Copies of one small JPEG in the folder, tagged in one run of the tool:
// titles in two languages, keywords in IPTC and XMP, an orientation, a
// maker (excluded from import) and a software tag the store does not know.
std::vector<std::u16string> ImportFilesTagged(const testsupport::TestFolder& folder, const std::vector<std::u16string>& names) {
  ettest::MakeJpeg(folder, "seed/seed.jpg");
  std::vector<std::string> command{"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title<Title ${FileName}",
                                   "-XMP-dc:Title-de<Titel ${FileName}", "-XMP-dc:Subject=shared",
                                   "-IPTC:Keywords<kw ${FileName;s/\\.jpg$//}", "-IFD0:Orientation#=3",
                                   "-IFD0:Make<Maker ${FileName}", "-IFD0:Software=Tagger"};
  std::vector<std::u16string> paths;
  for (const std::u16string& name : names) {
    const std::string posix = folder.Posix(plat::ToUtf8(name));
    std::filesystem::copy_file(folder.Posix("seed/seed.jpg"), posix);
    command.push_back(posix);
    paths.push_back(folder.Win(name));
  }
  testsupport::ToolOutput(command);
  return paths;
}

TEST_F(ImportFiles, TheWholeRoadWithTheTool) {
  testsupport::TestFolder folder;
  Engine().SetMDOptionsForTesting({{u".JPG", [] {
                                      SVXPIMetadataInfo::SOptions options;
                                      options.IPTC = options.EXIF = options.XMP = 0xB;
                                      return options;
                                    }()}});
  VXMetabaseTagManager::CDataMap excluded;
  excluded[importtest::kMake].flags = VXMetabaseTagManager::SData::eExclude;
  store_->TagManager()->Update({}, excluded);
  store_->TagManager()->Store();

  // Ids 1 to 117 and 120 tagged alike, 118 a main image with a thumbnail
  // directory, 119 random bytes, 121 catalogued but not on disk, 500 unknown.
  constexpr UINT kMain = 118, kRandom = 119, kMissing = 121, kUnknown = 500;
  std::vector<std::u16string> names;
  for (UINT id = 1; id <= kMissing; ++id)
    names.push_back(id == kMain ? u"main.jpg" : id == kRandom ? u"random.jpg" : id == kMissing ? u"missing.jpg"
                                                                  : u"f" + ImportFilesNumber(id) + u".jpg");
  std::vector<std::u16string> tagged;
  for (UINT id = 1; id <= 120; ++id)
    if (id != kMain && id != kRandom) tagged.push_back(names[id - 1]);
  ImportFilesTagged(folder, tagged);
  {
    const std::string main = folder.Posix("main.jpg");
    std::filesystem::copy_file(folder.Posix("seed/seed.jpg"), main);
    const std::string thumb = folder.Posix("thumb.jpg");
    std::filesystem::copy_file(folder.Posix("seed/seed.jpg"), thumb);
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb,
                             "-IFD0:SubfileType#=0", "-IFD0:Orientation#=6", "-IFD0:XResolution=300",
                             "-IFD1:Orientation#=1", "-IFD1:XResolution=72", main});
    std::mt19937 random(7);
    std::string bytes(4000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::ofstream(folder.Posix("random.jpg"), std::ios::binary) << bytes;
  }
  importtest::PutCatalog(Engine(), folder.Win() + u"\\", names);

  std::vector<VXMetabase::SFileDef> files;
  for (UINT id = 1; id <= kMissing; ++id) files.push_back({id, VXMetabase::SFileDef::eImportNew, 9});
  files.push_back({kUnknown, 0, 9});
  ImportCountingDriver driver;
  ASSERT_TRUE(store_->ImportFiles(files, 0, &driver, nullptr));
  EXPECT_EQ(driver.runs, (std::vector<size_t>{50, 50, 20}));
  for (const VXMetabase::SFileDef& file : files) {
    SCOPED_TRACE(file.fileId);
    EXPECT_EQ(file.status, file.fileId == kUnknown ? 0u : file.fileId == kMissing ? 4u : 1u);
  }

  // What the tool itself reports for each tagged file.
  std::vector<std::string> report{"exiftool", "-q", "-f", "-p", "$FileName|$XMP-dc:Title|$XMP-dc:Title-de|$IFD0:Orientation"};
  for (const std::u16string& name : tagged) report.push_back(folder.Posix(plat::ToUtf8(name)));
  std::vector<std::string> lines;
  {
    const std::string text = testsupport::ToolOutput(report);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  ASSERT_EQ(lines.size(), tagged.size());
  for (const std::string& line : lines) {
    const size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
    const std::u16string name = plat::FromUtf8(line.substr(0, a));
    const UINT id = static_cast<UINT>(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
    SCOPED_TRACE(line);
    EXPECT_EQ(Stored(id, importtest::kTitle), (std::vector<std::u16string>{plat::FromUtf8(line.substr(a + 1, b - a - 1)),
                                                                          plat::FromUtf8(line.substr(b + 1, c - b - 1)) + u"@de"}));
    EXPECT_EQ(Stored(id, importtest::kOrientation), std::vector<std::u16string>{plat::FromUtf8(line.substr(c + 1))});
    EXPECT_GT(importtest::LastImport(Engine(), id), 40000.5);
  }

  // Three reads and one store timed; the program's own tags written with the values.
  EXPECT_EQ(Engine().Stats().Snapshot(u"meta.etx.avg").Value1, 3u);
  EXPECT_EQ(Engine().Stats().Snapshot(u"meta.importfiles.avg").Value1, 1u);
  EXPECT_EQ(Stored(1, importtest::kOwnName), std::vector<std::u16string>{u"f1.jpg"});
  EXPECT_EQ(Stored(1, importtest::kOwnExt), std::vector<std::u16string>{u"jpg"});

  // The main image's directory wins over the thumbnail's.
  EXPECT_EQ(Stored(kMain, importtest::kOrientation), std::vector<std::u16string>{u"Rotate 90 CW"});
  EXPECT_EQ(Stored(kMain, importtest::kXResolution), std::vector<std::u16string>{u"300"});
  // The excluded maker never arrives; the unknown software tag is added and stored.
  EXPECT_EQ(Column(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = " + ImportFilesNumber(importtest::kMake)),
            std::vector<std::u16string>{u"0"});
  const UINT software = store_->GetOid(u"Exif::Main\\305\\Software\\0");
  ASSERT_NE(software, 0u);
  EXPECT_EQ(Column(u"SELECT flags FROM md_tag WHERE oid = " + ImportFilesNumber(software)), std::vector<std::u16string>{u"4"});
  EXPECT_EQ(Stored(1, software), std::vector<std::u16string>{u"Tagger"});
  EXPECT_EQ(Column(u"SELECT COUNT(DISTINCT oid) FROM md_tag_data WHERE tdata = 'Tagger' AND tag_oid = " +
                   ImportFilesNumber(software)),
            std::vector<std::u16string>{ImportFilesNumber(static_cast<UINT>(tagged.size()))});
  // The keywords of both kinds merged, the merged ones waiting for write-back.
  EXPECT_EQ(Stored(1, importtest::kKeywords), std::vector<std::u16string>{u"kw f1"});
  EXPECT_EQ(Stored(1, importtest::kSubject), (std::vector<std::u16string>{u"shared", u"kw f1"}));
  EXPECT_EQ(Column(u"SELECT tag_oid FROM md_tag_data_wb WHERE oid = 1 ORDER BY tag_oid"),
            std::vector<std::u16string>{u"21"});

  // The tool's error for the random bytes, in the tool's words.
  CString error;
  ASSERT_TRUE(store_->GetExtraError(kRandom, error));
  EXPECT_EQ(error, u"File format error");
  EXPECT_EQ(importtest::LastImport(Engine(), kMissing), 40000.5);
}

TEST_F(ImportFiles, AFailedBatchFailsTheImportWhileTheOtherBatchesAreImported) {
  testsupport::TestFolder folder;
  const std::vector<std::u16string> names = Names(51, u"b");
  ImportFilesTagged(folder, names);
  importtest::PutCatalog(Engine(), folder.Win() + u"\\", names);
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id = 1; id <= 51; ++id) files.push_back({id, 0, 0});
  ImportCountingDriver driver;
  driver.failNext = true;
  EXPECT_FALSE(store_->ImportFiles(files, 0, &driver, nullptr));
  EXPECT_EQ(driver.runs, (std::vector<size_t>{50, 1}));
  // The first batch was not read: nothing stored, not counted as imported.
  for (UINT id : {1u, 50u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Stored(id, importtest::kTitle).empty());
    EXPECT_EQ(importtest::LastImport(Engine(), id), 40000.5);
  }
  EXPECT_EQ(Stored(51, importtest::kTitle), (std::vector<std::u16string>{u"Title b51.jpg", u"Titel b51.jpg@de"}));
  EXPECT_GT(importtest::LastImport(Engine(), 51), 40000.5);

  // Extract only: the results, nothing stored.
  std::vector<VXETWrapper::SETFileData> results{ImportFilesResult(99, u"dropped")};
  std::vector<VXMetabase::SFileDef> one{{1, 0, 0}};
  ASSERT_TRUE(store_->ImportFiles(one, VXMetabase::eImportExtractOnly, &driver, &results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].fileId, 1u);
  EXPECT_FALSE(results[0].tags.empty());
  EXPECT_TRUE(Stored(1, importtest::kTitle).empty());
  // Nothing to do: true without a request.
  std::vector<VXMetabase::SFileDef> none;
  EXPECT_TRUE(store_->ImportFiles(none, 0, &driver, nullptr));
  EXPECT_EQ(driver.runs.size(), 3u);
}

}  // namespace
