#pragma once
// A photographer's library for the whole program's tests: 150 files in
// folders of the test binary's own, their metadata written by the real
// ExifTool built beside the tests, catalogued by the real orvida-web into
// a catalogue file beside them, and ORVIDA5 started over that catalogue on
// a test X server with its window manager.
//
// Rules:
//  - The library is made and catalogued once per test process, at the first
//    PhotographerLibrary::Shared() (about 15 s under the sanitizers on two
//    processors, nearly all of it orvida-web's metadata and thumbnails), in a
//    folder kept until the process ends. Its work folder is what the tests
//    use; a snapshot of it as catalogued stays beside it, and each test's
//    Restore() (PhotographerSession's SetUp) puts the work folder back as the
//    snapshot has it, times of change included, so that the program finds
//    nothing changed on disk. The work folder's path never changes, so the
//    catalogue's paths stay right; the tests of one process run one after
//    another, so none sees another's changes. A sharded run makes the
//    library once in each shard that runs one of these tests.
//  - The 120 camera JPEGs are 4000 x 3000 pixels, as the photographer's
//    camera makes them, of one colour: such a file stays small (some 190 KB).
//  - What the tests expect comes from the constants and the file list below,
//    never from the catalogue. The catalogue is read only for what the
//    program shows nowhere else: the values it keeps of a file's tags
//    (md_tag_data, CatalogueValue) and the values waiting to be written back
//    to the file (md_tag_data_wb, PendingWriteBacks).
//  - One ExifTool run writes all metadata (an argument file of one group of
//    arguments per file), one run reads the tags back for any number of files.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "imgsdk/ImagingSdk.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/ImagingPictures.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/WebHostChild.h"
#include "testsupport/XvfbServer.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace apptest {

// ---- what the library holds, as the tests expect it
namespace photographer {

inline constexpr int kPictureWidth = 4000;
inline constexpr int kPictureHeight = 3000;
inline constexpr int kCameraFiles = 120;
// The camera files, 2 PNG, 1 TIFF, 10 JPEGs with names only Linux gives,
// 6 whose names show characters Windows refuses and an underscore, a
// truncated JPEG and an empty one, and 9 JPEGs whose names (and a
// folder's) Windows refuses or would change.
inline constexpr int kFiles = 150;

// A folder of camera files and how many it holds.
struct LibraryFolder {
  const char* name;
  int files;
};

// A summer's pictures: 40 of the beach, dated in the first half of 2024
// (two on the 1st of June), and two sunsets, one on each side of it.
inline constexpr LibraryFolder kSummer{"2024-summer", 42};
inline constexpr const char* kBeach = "beach";
inline constexpr int kSummerBeachFiles = 40;
inline constexpr int kSummerWeddingFiles = 0;
// The date range, as ExifTool writes dates; every file of the library dated
// in it is a beach picture of the summer folder.
inline constexpr const char* kRangeFrom = "2024:01:01 00:00:00";
inline constexpr const char* kRangeTo = "2024:06:30 23:59:59";
inline constexpr int kFilesInRange = 40;
inline constexpr const char* kTwoPicturesDay = "2024:06:01";
inline constexpr int kFilesOnTwoPicturesDay = 2;
// A wedding, all its files with the keyword.
inline constexpr LibraryFolder kWedding{"2023-wedding", 41};
inline constexpr const char* kWeddingKeyword = "wedding";
// The one file of the library rated 5 stars; every other is rated 0 to 4.
inline constexpr const char* kFiveStarFile = "2023-wedding/IMG_2017.jpg";
// The rest of the camera files.
inline constexpr LibraryFolder kTravel{"2022-travel/rome", 20};
inline constexpr LibraryFolder kFamily{"2021-family", 17};
inline constexpr const char* kOtherFolder = "other";
inline constexpr const char* kNamesFolder = "names";
// Names that hold what a Windows name cannot, and an underscore, each as
// the file system has it: the program shows every one with these characters.
inline constexpr const char* kShownNamesFolder = "shown names";
inline constexpr const char* kShownNames[] = {"12:30:45 sunset.jpg", "back\\slash.jpg",         "what is this?.jpg",
                                              "star*burst.jpg",      "quote's \"double\".jpg", "DSC_2001.JPG"};
inline constexpr const char* kDamagedFolder = "damaged";
// Names a person sees as they are only in their POSIX form: a colon, a
// backslash, a question mark, a star, quotes, a space, letters beyond
// ASCII, a leading dash and an emoji in the files' names, and a trailing
// dot in the name of the folder below, which holds the one file with a
// colon. None has a date, a keyword or a rating.
inline constexpr const char* kPosixNamesFolder = "posix names";
inline constexpr const char* kTrailingDotFolder = "ends with a dot.";
inline constexpr const char* kPosixNames[] = {
    "back\\slash.jpg",     "what is this?.jpg", "star*burst.jpg",  "quote's \"double\".jpg",
    "two words.jpg",       "Grüße aus Köln.jpg", "-leading dash.jpg", "sunrise \U0001F305.jpg"};
inline constexpr const char* kColonName = "12:30:45 sunset.jpg";

// One file of the library, as it was written.
struct LibraryFile {
  std::string path;                    // relative to the library's folder
  std::string date;                    // EXIF:DateTimeOriginal; empty: none
  std::vector<std::string> keywords;   // XMP:Subject and IPTC:Keywords alike
  int rating = -1;                     // XMP:Rating; -1: none
  std::string label;                   // XMP:Label; empty: none
  double latitude = 0, longitude = 0;  // GPS (north, east); both 0: none
  bool camera = false;                 // one of the 120 camera JPEGs
};

// A file that is no camera's, without a rating.
inline LibraryFile LibraryFileAt(const std::string& path, const std::string& date = {},
                                 const std::vector<std::string>& keywords = {}) {
  LibraryFile file;
  file.path = path;
  file.date = date;
  file.keywords = keywords;
  return file;
}

// "YYYY:MM:DD HH:MM:SS" of a day counted from the year's 1st of January (0).
inline std::string LibraryDate(int year, int dayOfYear, int hour, int minute) {
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int month = 0;
  for (; month < 11 && dayOfYear >= kMonthDays[month] + (month == 1 && leap); ++month)
    dayOfYear -= kMonthDays[month] + (month == 1 && leap);
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:00", year, month + 1, dayOfYear + 1, hour, minute);
  return text;
}

// The camera files of one folder: names IMG_<first>.jpg on, each dated and
// described by the function of its index in the folder.
template <typename Describe>
void LibraryCameraFolder(std::vector<LibraryFile>& files, const LibraryFolder& folder, int first, Describe describe) {
  for (int i = 0; i < folder.files; ++i) {
    LibraryFile file;
    file.path = std::string(folder.name) + "/IMG_" + std::to_string(first + i) + ".jpg";
    file.camera = true;
    file.rating = static_cast<int>(files.size() % 5);
    // A few colour labels, spread over the folders.
    static constexpr const char* kLabels[] = {"Red", "Green", "Blue", "Yellow"};
    if (files.size() % 15 == 7) file.label = kLabels[files.size() / 15 % 4];
    describe(i, file);
    files.push_back(file);
  }
}

// The library's 150 files.
inline std::vector<LibraryFile> LibraryFiles() {
  std::vector<LibraryFile> files;
  LibraryCameraFolder(files, kSummer, 1001, [](int i, LibraryFile& f) {
    f.latitude = 43.55 + i * 0.001;
    f.longitude = 7.01 + i * 0.001;
    if (i < 38) {
      f.date = LibraryDate(2024, i * 4, 10 + i % 8, i);
    } else if (i < kSummerBeachFiles) {
      f.date = LibraryDate(2024, 152, i == 38 ? 9 : 17, i == 38 ? 15 : 40);  // the 1st of June
    } else {
      f.date = i == 40 ? "2023:12:31 18:05:00" : "2024:07:01 08:30:00";
      f.keywords = {"sunset", "sea"};
      return;
    }
    f.keywords = {kBeach, "sea"};
  });
  LibraryCameraFolder(files, kWedding, 2001, [](int i, LibraryFile& f) {
    f.date = LibraryDate(2023, 139, 11 + i / 12, i * 5 % 60);
    f.keywords = {kWeddingKeyword, "family"};
    f.latitude = 48.137;
    f.longitude = 11.575;
    if (f.path == kFiveStarFile) f.rating = 5;
  });
  LibraryCameraFolder(files, kTravel, 3001, [](int i, LibraryFile& f) {
    f.date = LibraryDate(2022, 245 + i / 4, 9 + i % 4 * 2, 10);
    f.keywords = {"travel", "rome"};
    f.latitude = 41.89 + i * 0.002;
    f.longitude = 12.49;
  });
  LibraryCameraFolder(files, kFamily, 4001, [](int i, LibraryFile& f) {
    f.date = LibraryDate(2021, i % 12 * 30 + 3, 15, i);
    f.keywords = {"family"};
    f.latitude = 52.52;
    f.longitude = 13.40 + i * 0.01;
  });
  for (const char* name : {"map.png", "scan.png", "negative.tif"})
    files.push_back(LibraryFileAt(std::string(kOtherFolder) + "/" + name));
  // Names no Windows file could have, and names that a command line or a
  // list of arguments would split or take for an option.
  const char* names[] = {"two words.jpg",      "it's mine.jpg",         "say \"cheese\".jpg", "-leading dash.jpg",
                         "Grüße aus Köln.jpg", "back\\slash.jpg",       " leading blank.jpg", "Ärger über Öl.jpg",
                         "star*and?mark.jpg",  "dollar $HOME; semi.jpg"};
  for (int i = 0; i < 10; ++i)
    files.push_back(
        LibraryFileAt(std::string(kNamesFolder) + "/" + names[i], LibraryDate(2020, 213, 8 + i, 0), {"names"}));
  for (int i = 0; i < 6; ++i)
    files.push_back(LibraryFileAt(std::string(kShownNamesFolder) + "/" + kShownNames[i], LibraryDate(2020, 214, 8 + i, 0),
                                  {"names"}));
  for (const char* name : {"truncated.jpg", "empty.jpg"})
    files.push_back(LibraryFileAt(std::string(kDamagedFolder) + "/" + name));
  for (const char* name : kPosixNames) files.push_back(LibraryFileAt(std::string(kPosixNamesFolder) + "/" + name));
  files.push_back(
      LibraryFileAt(std::string(kPosixNamesFolder) + "/" + kTrailingDotFolder + "/" + kColonName));
  return files;
}

}  // namespace photographer

// ---- reading back what the files hold, and what the catalogue keeps

// The tags' values of each file, by the file's path as given, through one
// run of the real ExifTool (tags as "GROUP:Tag", e.g. "XMP:Rating"; a list
// as its items joined by ", "). A tag the file lacks is left out; a file
// the tool cannot read has no entry.
inline std::map<std::string, std::map<std::string, std::string>> LibraryTagValues(
    const std::vector<std::string>& paths, const std::vector<std::string>& tags) {
  // Tab-separated rows, in the order of the files: the path, then the tags.
  std::vector<std::string> argv{testsupport::OwnProgramFolder() + "/exiftool/exiftool",
                                "-q",
                                "-q",
                                "-m",
                                "-T",
                                "-sep",
                                ", ",
                                "-Directory",
                                "-FileName"};
  for (const std::string& tag : tags) argv.push_back("-" + tag);
  argv.insert(argv.end(), paths.begin(), paths.end());
  std::map<std::string, std::map<std::string, std::string>> values;
  std::istringstream rows(testsupport::ToolOutput(argv));
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> columns;
    for (size_t at = 0;; ++at) {
      const size_t tab = row.find('\t', at);
      columns.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab;
    }
    if (columns.size() != tags.size() + 2) continue;
    std::map<std::string, std::string>& file = values[columns[0] + "/" + columns[1]];
    for (size_t k = 0; k < tags.size(); ++k)
      if (columns[k + 2] != "-") file[tags[k]] = columns[k + 2];
  }
  return values;
}

// ---- the library, made and catalogued once per process
class PhotographerLibrary {
 public:
  // The process's library, made and catalogued at the first call; see
  // Ready() and Failure().
  static PhotographerLibrary& Shared() {
    static PhotographerLibrary library;
    return library;
  }
  ~PhotographerLibrary() {
    // A forked copy of the process leaves the folder to its parent.
    if (owner_ != ::getpid()) (void)dir_.release();
  }
  PhotographerLibrary(const PhotographerLibrary&) = delete;
  PhotographerLibrary& operator=(const PhotographerLibrary&) = delete;

  bool Ready() const { return failure_.empty(); }
  // Why the library or its catalogue could not be made.
  const std::string& Failure() const { return failure_; }
  // Seconds taken to write the files, and to catalogue them.
  double WriteSeconds() const { return writeSeconds_; }
  double CatalogueSeconds() const { return catalogueSeconds_; }
  // What orvida-web said while it catalogued the library.
  const std::string& CataloguingOutput() const { return webErr_; }

  // The library's folder and a file in it by its path relative to it.
  std::string Root() const { return Work("library"); }
  std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
  // The catalogue file.
  std::string Catalogue() const { return Work(kCatalogueName); }
  static constexpr const char* kCatalogueName = "library.rkd5";
  const std::vector<photographer::LibraryFile>& Files() const { return files_; }
  // The full paths of the files the predicate takes.
  template <typename Take>
  std::vector<std::string> PathsOf(Take take) const {
    std::vector<std::string> paths;
    for (const photographer::LibraryFile& f : files_)
      if (take(f)) paths.push_back(Path(f.path));
    return paths;
  }
  // The file's id in the catalogue, 0 for a file it does not hold.
  UINT CatalogueId(const std::string& relative) const {
    const auto found = ids_.find(relative);
    return found == ids_.end() ? 0 : found->second;
  }
  size_t CataloguedFiles() const { return ids_.size(); }
  // The value the catalogue keeps of the file's tag (its name without the
  // group, e.g. "DateTimeOriginal"), "<none>" when it keeps none; read on
  // a connection of its own, also while the program has the catalogue open.
  std::string CatalogueValue(const std::string& relative, const std::string& tag) const {
    return testsupport::StoredTagText(Win(Catalogue()), CatalogueId(relative), plat::FromUtf8(tag));
  }
  // The value the catalogue keeps of the tag of the id (the metadata tool's
  // own, e.g. "Rating" for the XMP rating the program sets); "<none>" when none.
  std::string CatalogueValueOfId(const std::string& relative, const std::string& id) const {
    return testsupport::StoredTagTextOfId(Win(Catalogue()), CatalogueId(relative), plat::FromUtf8(id));
  }
  // Every value the catalogue keeps of the file's tag of the id (a list's
  // items, "MWG-Keywords" for the keywords the metadata panel shows), read
  // on a connection of its own; empty when none or unreadable.
  std::set<std::string> CatalogueValuesOfId(const std::string& relative, const std::string& id) const {
    std::set<std::string> values;
    CRKSQLite db;
    if (db.Open(Win(Catalogue()).c_str(), 1, true, true, true, 10) != 0) return values;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(u"SELECT d.tdata FROM md_tag_data d JOIN md_tag t ON t.oid = d.tag_oid "
                            u"WHERE d.oid = ?1 AND t.id = ?2") == 0 &&
          statement.BindInt(1, CatalogueId(relative)) == 0 && statement.BindString(2, plat::FromUtf8(id).c_str()) == 0)
        for (int step = statement.Step(); step == 100; step = statement.Step())
          values.insert(plat::ToUtf8(statement.GetString(0).view()));
      statement.Finalize();
    }
    db.Close();
    return values;
  }
  // The rating and the colour label the program keeps of the file.
  std::string CatalogueRating(const std::string& relative) const { return CatalogueValueOfId(relative, "Rating"); }
  std::string CatalogueLabel(const std::string& relative) const { return CatalogueValue(relative, "Label"); }
  // The full names of the catalogue's categories ("Events > 2020"), read
  // through an engine of the test's: only while no program has it open.
  std::set<std::string> CatalogueCategories() const {
    std::set<std::string> names;
    WithEngine("categories.log", [&](CRKEngine5& engine) {
      std::vector<UINT> groups;
      engine.GetTopLevelGroups(groups);
      for (const UINT top : std::vector<UINT>(groups)) engine.GetGroupChildrenRecursive(top, groups);
      for (const UINT group : groups) {
        CString name;
        if (engine.GetFullGroupName(group, name, u" > ") == 10001u) names.insert(plat::ToUtf8(name.GetString()));
      }
    });
    return names;
  }
  // The file's values waiting to be written back to it, as the collection
  // of files pending write-back counts them: marked values, and the rows of
  // removed values still to be written; -1 when unreadable.
  int PendingWriteBacks(const std::string& relative) const {
    CRKSQLite db;
    if (db.Open(Win(Catalogue()).c_str(), 1, true, true, true, 10) != 0) return -1;
    int count = -1;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(u"SELECT (SELECT COUNT(*) FROM md_tag_data WHERE oid = ?1 AND (flags & (1|2|4)) <> 0) + "
                            u"(SELECT COUNT(*) FROM md_tag_data_wb WHERE oid = ?1)") == 0 &&
          statement.BindInt(1, CatalogueId(relative)) == 0 && statement.Step() == 100)
        count = statement.GetInt(0);
      statement.Finalize();
    }
    db.Close();
    return count;
  }

  // Face regions stored for the file in one layer of the name, each at its
  // place relative to the picture, as the annotation manager stores them
  // (neither written back to the file nor made keywords: the file and its
  // values stay as catalogued); through an engine of the test's, so only
  // while no program has the catalogue open. False when not stored.
  bool StoreFaces(const std::string& relative, const char16_t* layerName,
                  const std::vector<Gdiplus::RectF>& places) const {
    const UINT file = CatalogueId(relative);
    bool stored = false;
    const bool opened = WithEngine("faces.log", [&](CRKEngine5& engine) {
      VXAnnoContainer container(nullptr);
      container.FileOid() = file;
      VXAnnoLayer* layer = container.AddLayer(layerName, nullptr, false);
      stored = layer != nullptr;
      for (const Gdiplus::RectF& place : places) {
        auto* face = new VXAnnoRegion(layer);
        stored = stored && face->CreateFace(CRKAnnoManager::kPersonRegionClassData, place);
        layer->AddObject(face, nullptr, true);
      }
      stored = stored && engine.AnnoManager().SetContainer(
                             file, container, CRKAnnoManager::eUpdateNone, 0,
                             CRKAnnoManager::eNoRegionWriteBack | CRKAnnoManager::eNoKeywordUpdate);
    }, false);
    return file != 0 && opened && stored;
  }
  // The tags of the annotation objects the catalogue keeps of the file, one
  // per object's row in the order stored ("" for an untagged one); read on
  // a connection of its own, also while the program has the catalogue open.
  // Nothing when unreadable.
  std::optional<std::vector<std::string>> StoredAnnotationTags(const std::string& relative) const {
    CRKSQLite db;
    if (db.Open(Win(Catalogue()).c_str(), 1, true, true, true, 10) != 0) return std::nullopt;
    std::optional<std::vector<std::string>> tags;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(u"SELECT tag FROM annoo WHERE coid = ?1 ORDER BY oid") == 0 &&
          statement.BindInt(1, CatalogueId(relative)) == 0) {
        int step = statement.Step();
        for (tags.emplace(); step == 100; step = statement.Step())
          tags->push_back(plat::ToUtf8(statement.GetString(0).view()));
        if (step != 101) tags.reset();
      }
      statement.Finalize();
    }
    db.Close();
    return tags;
  }

  // The library and its catalogue put back as they were catalogued: what an
  // earlier test of the process changed is gone. False when that failed.
  bool Restore() const {
    if (!Ready()) return false;
    std::error_code error;
    std::filesystem::remove_all(Work(""), error);
    return !error && CopyKeepingTimes(Snapshot(), Work(""));
  }

 private:
  PhotographerLibrary() : dir_(std::make_unique<testsupport::TestFolder>()), files_(photographer::LibraryFiles()) {
    const auto began = std::chrono::steady_clock::now();
    const auto seconds = [](auto since) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    if (!WriteLibrary()) {
      Fail("the library could not be written");
      return;
    }
    writeSeconds_ = seconds(began);
    const auto cataloguing = std::chrono::steady_clock::now();
    if (!MakeCatalogue() || !ReadIds()) return;
    catalogueSeconds_ = seconds(cataloguing);
    testsupport::RecordFixtureTime(testsupport::fixturekind::kCatalogue, seconds(began));
    if (!CopyKeepingTimes(Work(""), Snapshot())) Fail("the catalogued library could not be kept");
  }
  // False, the first reason kept.
  bool Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    return false;
  }

  std::string Work(const std::string& relative) const {
    return dir_->Posix("work") + (relative.empty() ? "" : "/" + relative);
  }
  std::string Snapshot() const { return dir_->Posix("snapshot"); }
  static std::u16string Win(const std::string& posix) { return plat::ToWindowsPath(posix).value_or(u""); }

  // ---- the files
  bool WriteLibrary() {
    namespace fs = std::filesystem;
    for (const photographer::LibraryFile& f : files_) fs::create_directories(fs::path(Path(f.path)).parent_path());
    // One camera picture, copied: its metadata makes each file its own.
    const std::string camera = dir_->Posix("camera.jpg");
    const std::string tiff = Path(std::string(photographer::kOtherFolder) + "/negative.tif");
    if (!testsupport::SavePicture(CString(Win(camera).c_str()), plat::img::kFormatJPEG, photographer::kPictureWidth,
                                  photographer::kPictureHeight) ||
        !testsupport::SavePicture(CString(Win(tiff).c_str()), plat::img::kFormatTIFF, 64, 48))
      return false;
    const std::string cameraBytes = testsupport::FileBytes(camera);
    const std::vector<uint8_t> png = testsupport::PngBytes(testsupport::Picture::Filled(64, 48, 0xFF40A060));
    for (const photographer::LibraryFile& f : files_) {
      const std::string path = Path(f.path);
      if (f.path.ends_with(".png")) {
        if (!testsupport::WriteBytes(path, png)) return false;
      } else if (f.path == std::string(photographer::kDamagedFolder) + "/truncated.jpg") {
        std::ofstream(path, std::ios::binary) << cameraBytes.substr(0, cameraBytes.size() / 3);
      } else if (f.path.ends_with(".jpg") || f.path.ends_with(".JPG")) {
        std::ofstream(path, std::ios::binary) << cameraBytes;
      }
      if (!fs::exists(path)) return false;
    }
    return WriteMetadata();
  }

  // One ExifTool run: an argument file of one group per file, each group
  // ended by -execute, the common arguments after it.
  bool WriteMetadata() const {
    std::ofstream args(dir_->Posix("metadata.args"), std::ios::binary);
    bool first = true;
    for (const photographer::LibraryFile& f : files_) {
      if (f.date.empty() && f.keywords.empty() && f.rating < 0) continue;
      if (!first) args << "-execute\n";
      first = false;
      if (!f.date.empty()) args << "-EXIF:DateTimeOriginal=" << f.date << "\n";
      for (const std::string& keyword : f.keywords)
        args << "-XMP-dc:Subject=" << keyword << "\n-IPTC:Keywords=" << keyword << "\n";
      if (f.rating >= 0) args << "-XMP-xmp:Rating=" << f.rating << "\n";
      if (!f.label.empty()) args << "-XMP-xmp:Label=" << f.label << "\n";
      if (f.latitude != 0 || f.longitude != 0)
        args << "-GPSLatitude=" << f.latitude << "\n-GPSLatitudeRef=N\n-GPSLongitude=" << f.longitude
             << "\n-GPSLongitudeRef=E\n";
      args << Path(f.path) << "\n";
    }
    args.close();
    testsupport::ToolOutput({testsupport::OwnProgramFolder() + "/exiftool/exiftool", "-@", dir_->Posix("metadata.args"),
                             "-common_args", "-q", "-overwrite_original", "-charset", "iptc=UTF8"});
    // What the tool wrote, read back: every dated file has its date.
    const std::vector<std::string> dated = PathsOf([](const photographer::LibraryFile& f) { return !f.date.empty(); });
    const auto read = LibraryTagValues(dated, {"EXIF:DateTimeOriginal"});
    return std::all_of(dated.begin(), dated.end(), [&](const std::string& path) {
      const auto found = read.find(path);
      return found != read.end() && found->second.contains("EXIF:DateTimeOriginal");
    });
  }

  // ---- the catalogue: orvida-web scans the library, waits until its
  // metadata and thumbnails are done, serves, and is ended.
  bool MakeCatalogue() {
    testsupport::WebHostChild web(
        *dir_, {"--port", std::to_string(testsupport::FreeLoopbackPort()), "--database", Catalogue(), Root()});
    if (!web.Started()) return Fail("orvida-web did not start");
    // Under the sanitizers on two busy processors the thumbnails take their
    // time: the limit only bounds a hang.
    if (!testsupport::Eventually([&] { return web.Err().find(testsupport::kWebHostServing) != std::string::npos; },
                                 std::chrono::minutes(10)))
      return Fail("orvida-web did not finish:\n" + web.Err());
    web.Signal(SIGTERM);
    if (const int code = web.Wait(); code != 0)
      return Fail("orvida-web ended with " + std::to_string(code) + ":\n" + web.Err());
    webErr_ = web.Err();
    return true;
  }

  // The catalogue opened by an engine of the test's (read-only unless
  // asked), logging into the file of the name beside the library, handed
  // to the function and closed; false when it cannot be opened.
  template <typename Read>
  bool WithEngine(const char* logName, Read read, bool readOnly = true) const {
    CTZLLogfile log;
    log.Open(dir_->Win(plat::FromUtf8(logName)), 1);
    VXFileSystem fileSystem;
    CRKEngine5 engine(&log, nullptr, &fileSystem);
    if (engine.Open(CString(Win(Catalogue()).c_str()), nullptr, 0, readOnly, true, false) != 10001u) return false;
    read(engine);
    engine.Close(nullptr, 0);
    return true;
  }
  // The files' ids, read once orvida-web has let the catalogue go.
  bool ReadIds() {
    std::string unthumbed;
    const bool opened = WithEngine("ids.log", [&](CRKEngine5& engine) {
      for (const photographer::LibraryFile& f : files_) {
        const UINT id = engine.GetFile(CString(Win(Path(f.path)).c_str()), 0);
        if (id != 0) ids_[f.path] = id;
        if (f.camera && (id == 0 || !engine.HasThumb(id))) unthumbed += " " + f.path;
      }
    });
    if (!opened) return Fail("the catalogue cannot be opened");
    // The program's tests take the thumbnails for made, as a user's catalogue has them.
    return unthumbed.empty() || Fail("camera files without a thumbnail:" + unthumbed + "\n" + webErr_);
  }

  // A copy of the folder with each entry's time of change (a folder's once
  // its entries are in).
  static bool CopyKeepingTimes(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive, error);
    if (error) return false;
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      entries.push_back(it->path());
    entries.push_back(from);
    // Deepest first: a folder's time is set after its entries'.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
    for (const fs::path& entry : entries) {
      const fs::path copy = fs::path(to) / fs::relative(entry, from);
      fs::last_write_time(copy, fs::last_write_time(entry, error), error);
      if (error) return false;
    }
    return true;
  }

  std::unique_ptr<testsupport::TestFolder> dir_;
  pid_t owner_ = ::getpid();
  std::vector<photographer::LibraryFile> files_;
  std::map<std::string, UINT> ids_;
  std::string failure_;
  std::string webErr_;
  double writeSeconds_ = 0;
  double catalogueSeconds_ = 0;
};

// ---- the program over the library's catalogue on a test X server
class PhotographerSession : public ::testing::Test, public OrvidaInstall {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Ready()) << library_.Failure();
    ASSERT_TRUE(library_.Restore());
  }
  // Starts the program with the catalogue on its command line and waits
  // until the database view shows: its title names the catalogue, the
  // frame has painted with it open and the view's tab row is mapped. The
  // running program, or null (the test has failed then).
  std::unique_ptr<testsupport::ProgramChild> OpenLibrary(testsupport::XvfbServer& server,
                                                         const std::string& answers = "") {
    if (server.Display().empty()) {
      ADD_FAILURE() << "Xvfb or its window manager did not start";
      return nullptr;
    }
    display_ = server.Display();
    platform_ = "xcb";
    arguments_ = {library_.Catalogue()};
    std::unique_ptr<testsupport::ProgramChild> child = Start(answers);
    const bool shown =
        WaitForLog(kStartupTestsShown) &&
        testsupport::Eventually([&] { return Title(child->Pid()).find(PhotographerLibrary::kCatalogueName) == 0; },
                                OrvidaInstall::kStartLimit) &&
        WaitForLog("  Main frame painted with the database open, ") &&
        testsupport::Eventually([&] { return MappedWindowOf("SysTabControl32").has_value(); },
                                OrvidaInstall::kStartLimit);
    if (!shown) {
      ADD_FAILURE() << "the database view did not show: " << Title(child->Pid()) << "\n" << child->Err() << Log();
      return nullptr;
    }
    return child;
  }
  // Database, Exit chosen by keys, and the program awaited: it ends with 0.
  ::testing::AssertionResult ExitThroughDatabaseMenu(testsupport::ProgramChild& child) {
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child.Pid());
    if (!DesktopTestsChooseByKeys(*this, display_, child.Pid(), frame.id, "alt+d", "x"))
      return ::testing::AssertionFailure() << "Database, Exit not chosen\n" << child.Err();
    if (const int code = child.Wait(); code != 0)
      return ::testing::AssertionFailure() << (code == -1 ? std::string("the program did not end")
                                                          : "the program ended with " + std::to_string(code))
                                           << "\n" << child.Err() << testsupport::FileBytes(Desktop().MapPath());
    return ::testing::AssertionSuccess();
  }
  // The metadata panel's row of the label, once the wheel turned over the
  // panel's rows (a notch at a time, over the value column of a row that
  // shows) has brought it into view; nothing when it never came, the
  // panel scrolling no further or the notches spent.
  std::optional<testsupport::MappedPart> WheelToMetadataRow(const std::string& label, int notches = 80) {
    testsupport::DesktopProgram desktop = Desktop();
    for (int turned = 0;; ++turned) {
      std::optional<testsupport::MappedPart> row, over;
      testsupport::Eventually([&] {
        const std::vector<testsupport::MappedPart> parts = desktop.Parts();
        row = testsupport::PartOf(parts, "mdrow", label);
        over.reset();
        for (const testsupport::MappedPart& p : parts)
          if (p.kind == "mdrow" && (!over || p.height > over->height)) over = p;
        return row.has_value() || over.has_value();
      });
      if (row) return row;
      if (!over || turned == notches) return std::nullopt;
      const auto moved = [&] {
        const std::optional<testsupport::MappedPart> now = testsupport::PartOf(desktop.Parts(), "mdrow", over->text);
        return !now || now->y != over->y;
      };
      if (!desktop.Wheel(over->x + over->width * 3 / 4, over->CentreY(), 1) ||
          !testsupport::Eventually(moved, std::chrono::seconds(10)))
        return std::nullopt;
    }
  }
  // The normal rectangle stored under the key ending so, for this
  // machine's user (or, without perMachine, for the user on any machine);
  // empty when there is none.
  CRect StoredPlacement(const std::u16string& ending, bool perMachine = true) {
    VXSettingsStore store;
    if (!store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false)) return CRect();
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    std::vector<CString> keys;
    if (perMachine)
      store.GetKeys(keys, nullptr, VXSettingsStore::GetMachineName(), store.GetUserName());
    else
      store.GetKeysU(keys);
    CRect rect;
    for (const CString& key : keys) {
      const std::u16string_view k = key.view();
      VXBlob blob;
      if (k.size() < ending.size() || k.substr(k.size() - ending.size()) != ending) continue;
      if (!(perMachine ? store.GetBlobUM(key, blob) : store.GetBlobU(key, blob)) || blob.Size() != sizeof(WINDOWPLACEMENT))
        continue;
      WINDOWPLACEMENT placement;
      std::memcpy(&placement, blob.Buffer(), sizeof placement);
      rect = CRect(placement.rcNormalPosition);
    }
    store.Close();
    return rect;
  }
  // The frame's title as the window manager shows it.
  std::string Title(int pid) {
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, pid);
    return frame.id.empty() ? "(no frame)" : DesktopTestsName(*this, display_, frame.id);
  }

  const PhotographerLibrary& library_ = PhotographerLibrary::Shared();
};

}  // namespace apptest
