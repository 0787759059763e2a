#pragma once
// The desktop latency bench's catalogue: a new catalogue made as the
// program makes one (appbench::Engine with the install's metadata tool),
// its files and folders written by the catalogue fixture writer in the
// program's own layout (the root folder "Fixture" and 99 below it, the
// files spread over them in turn), a stored thumbnail for every file (so
// the file window draws from the thumbnail cache and never from a file) and
// an XMP rating for every file. The folders and files are real: each file a
// hard link to one of kDesktopBenchHues camera-sized JPEGs (4000 x 3000, the
// thumbnail's picture), its record holding the link's size and time and
// each folder's last update after the links were made, so the program finds
// nothing changed on disk and its preview has a camera's picture to load. Beside it, the same names, folders, ratings and thumbnail
// pictures as plain files for the bare anchor program:
//   anchor/folders.tsv  id, name, parent id (0: none)
//   anchor/files.tsv    id, folder id, name, rating, thumbnail number
//   anchor/thumb-N.jpg  the thumbnail pictures, the very bytes stored
// Thumbnails are solid colours of one of kDesktopBenchHues hues with a
// diagonal band, so that a thumbnail drawn shows as a saturated colour, and
// two files' thumbnails side by side, or the same place in two folders,
// differ.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppBenchCatalogue.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKThumb.h"
#include "imaging/VXPIP.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace desktopbench {

inline constexpr UINT kDesktopBenchFolders = 100;
inline constexpr UINT kDesktopBenchHues = 12;
inline constexpr int kDesktopBenchThumbWidth = 320;
inline constexpr int kDesktopBenchThumbHeight = 240;

// The rating of a file: 0 to 4 in turn, and 5 for one file in 120 (the
// fifth of each 120), as a photographer keeps few picks: the filter of 5
// over the whole catalogue keeps a set the file window shows without
// pausing (under its pause count of 1,000) at 100,000 files too.
inline constexpr UINT kDesktopBenchPickEvery = 120, kDesktopBenchPickAt = 5;
inline int FileRating(UINT id) {
  return id % kDesktopBenchPickEvery == kDesktopBenchPickAt ? 5 : static_cast<int>(id % 5);
}
// The thumbnail of a file: its place in its folder and its folder move it
// along the hues, so neighbours and the same place in neighbouring folders differ.
inline UINT FileThumb(UINT id) {
  const UINT folder = (id - 1) % kDesktopBenchFolders + 1, place = (id - 1) / kDesktopBenchFolders;
  return (place + folder * 5) % kDesktopBenchHues;
}
// Appended, not joined to the literal: GCC 12 at -O3 warns (-Wrestrict) on that, falsely.
inline std::string FolderName(UINT id) {
  if (id == 1) return "Fixture";
  std::string name = "F";
  name += std::to_string(id);
  return name;
}

// Hue h of kDesktopBenchHues, fully saturated, as red, green and blue.
inline void DesktopBenchHue(UINT h, BYTE rgb[3]) {
  const double hue = 6.0 * h / kDesktopBenchHues;
  const int sector = static_cast<int>(hue);
  const BYTE rise = static_cast<BYTE>(255 * (hue - sector)), fall = static_cast<BYTE>(255 - rise);
  const BYTE table[6][3] = {{255, rise, 0}, {fall, 255, 0}, {0, 255, rise},
                            {0, fall, 255}, {rise, 0, 255}, {255, 0, fall}};
  std::copy(table[sector % 6], table[sector % 6] + 3, rgb);
}

// The JPEG bytes of picture number h at that size; empty on failure.
inline std::vector<BYTE> DesktopBenchPictureBytes(UINT h, int width, int height) {
  BYTE colour[3], band[3];
  DesktopBenchHue(h, colour);
  DesktopBenchHue((h + kDesktopBenchHues / 2) % kDesktopBenchHues, band);
  std::vector<BYTE> samples;
  samples.reserve(size_t(width) * height * 3);
  const int bandWidth = std::max(2, width / 25);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE* c = std::abs(x - y * 4 / 3) < bandWidth ? band : colour;
      // The image layer's samples are blue, green, red.
      samples.insert(samples.end(), {c[2], c[1], c[0]});
    }
  VXBlob blob, bytes;
  blob.Create(static_cast<UINT>(samples.size()), samples.data());
  VXPIP image;
  if (!image.SetImage16(blob, width, height, 24) || !image.SaveToMemory(bytes, VXPIP::eFormatJPG, 0, 85, 0, false))
    return {};
  return std::vector<BYTE>(bytes.Buffer(), bytes.Buffer() + bytes.Size());
}

// A file's time as the catalogue stores it (UTC days since 1899-12-30).
inline DATE DesktopBenchDate(std::time_t t) { return 25569.0 + static_cast<double>(t) / 86400.0; }

// The library's folders and files on disk below root (root itself the
// catalogue's first folder), each file a hard link to its picture.
inline bool DesktopBenchWriteLibrary(const std::string& root, const std::string& sources, UINT fileCount,
                                     std::vector<struct stat>& pictures) {
  namespace fs = std::filesystem;
  fs::create_directories(sources);
  for (UINT h = 0; h < kDesktopBenchHues; ++h) {
    const std::vector<BYTE> bytes = DesktopBenchPictureBytes(h, 4000, 3000);
    const std::string path = sources + "/camera-" + std::to_string(h) + ".jpg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    struct stat st {};
    if (bytes.empty() || ::stat(path.c_str(), &st) != 0) return false;
    pictures.push_back(st);
  }
  for (UINT id = 1; id <= kDesktopBenchFolders; ++id)
    fs::create_directories(id == 1 ? root : root + "/" + FolderName(id));
  std::error_code ec;
  for (UINT id = 1; id <= fileCount && !ec; ++id) {
    const UINT folder = (id - 1) % kDesktopBenchFolders + 1;
    fs::create_hard_link(sources + "/camera-" + std::to_string(FileThumb(id)) + ".jpg",
                         (folder == 1 ? root : root + "/" + FolderName(folder)) + "/IMG_" + std::to_string(id) + ".jpg",
                         ec);
  }
  return !ec;
}

// Every file's thumbnail record and rating, in one transaction.
inline bool DesktopBenchFillCatalogue(CRKSQLite& db, UINT fileCount, const std::vector<std::vector<BYTE>>& thumbs) {
  CSQLiteTransaction transaction(&db, true, u"DesktopBenchFillCatalogue", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CRKBlobStore store;
  store.Attach(u"b4trkt3", true, &db);
  for (UINT id = 1; id <= fileCount; ++id) {
    const std::vector<BYTE>& bytes = thumbs[FileThumb(id)];
    CRKThumb thumb(id);
    thumb.Create(kDesktopBenchThumbWidth, kDesktopBenchThumbHeight, CRKThumb::eFormatJPEG,
                 static_cast<UINT>(bytes.size()), bytes.data());
    CRKMemFile file(false, 65536, 4096);
    file << thumb;
    if (store.Set(id, file, true) != 0) return false;
  }
  // The XMP rating, as a metadata import stores it.
  CString sql;
  sql.Format(
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %u) "
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
      u"SELECT i, (SELECT t.oid FROM md_tag t JOIN md_tag_group g ON t.group_oid = g.oid "
      u"WHERE g.id = 'XMP::xmp' AND t.id = 'Rating'), CAST(r AS TEXT), CAST(r AS TEXT), NULL, 0 "
      u"FROM (SELECT i, CASE WHEN i %% %u = %u THEN 5 ELSE i %% 5 END AS r FROM n)",
      fileCount, kDesktopBenchPickEvery, kDesktopBenchPickAt);
  if (db.Execute(sql.GetString()) != 0) {
    std::fprintf(stderr, "desktop bench: ratings not written: %s\n",
                 plat::ToUtf8(db.GetLastErrorMsg().GetString()).c_str());
    return false;
  }
  return transaction.Commit();
}

// The anchor's copy of the names, folders, ratings and thumbnails.
inline bool DesktopBenchWriteAnchorData(const std::string& folder, UINT fileCount,
                                        const std::vector<std::vector<BYTE>>& thumbs) {
  std::filesystem::create_directories(folder);
  std::ofstream folders(folder + "/folders.tsv"), files(folder + "/files.tsv");
  for (UINT id = 1; id <= kDesktopBenchFolders; ++id)
    folders << id << '\t' << FolderName(id) << '\t' << (id == 1 ? 0 : 1) << '\n';
  for (UINT id = 1; id <= fileCount; ++id)
    files << id << '\t' << (id - 1) % kDesktopBenchFolders + 1 << "\tIMG_" << id << ".jpg\t" << FileRating(id) << '\t'
          << FileThumb(id) << '\n';
  for (UINT h = 0; h < thumbs.size(); ++h)
    std::ofstream(folder + "/thumb-" + std::to_string(h) + ".jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(thumbs[h].data()), static_cast<std::streamsize>(thumbs[h].size()));
  return static_cast<bool>(folders) && static_cast<bool>(files);
}

// The catalogue at database (its writer's folders below root) over the
// library in library (the folder Fixture), and the anchor's data in
// anchorFolder; false, said on standard error, on failure.
inline bool WriteDesktopBenchCatalogue(const std::string& install, const std::string& root,
                                       const std::string& database, const std::string& library,
                                       const std::string& anchorFolder, UINT fileCount) {
  std::vector<struct stat> pictures;
  if (!DesktopBenchWriteLibrary(library, root + "/sources", fileCount, pictures))
    return std::fprintf(stderr, "desktop bench: the library's files were not made\n"), false;
  // Every folder written before this moment: none is newer than its record.
  const DATE updated = DesktopBenchDate(std::time(nullptr) + 2);
  std::vector<std::vector<BYTE>> thumbs;
  for (UINT h = 0; h < kDesktopBenchHues; ++h) {
    thumbs.push_back(DesktopBenchPictureBytes(h, kDesktopBenchThumbWidth, kDesktopBenchThumbHeight));
    if (thumbs.back().empty()) return std::fprintf(stderr, "desktop bench: no thumbnail picture\n"), false;
  }
  CTZLLogfile log;
  VXFileSystem files;
  {
    std::unique_ptr<CRKEngine5> engine = appbench::Engine(&log, &files, nullptr, install, root);
    const CString path(appbench::Win(database).c_str());
    if (engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u)
      return std::fprintf(stderr, "desktop bench: the catalogue was not made\n"), false;
    engine->Close(nullptr, 0);
  }
  CRKSQLite db;
  const bool written =
      db.Open(appbench::Win(database).c_str(), 1, false, true, true, 10) == 0 &&
      testsupport::WriteCatalogFixture(
          db, fileCount, kDesktopBenchFolders, 0,
          [&](CRKCatFile5& file) {
            const struct stat& st = pictures[FileThumb(file.Oid())];
            auto& p = file.Properties();
            p.Size = static_cast<ULONGLONG>(st.st_size);
            p.LastUpdated = DesktopBenchDate(st.st_mtime);
            p.Width = 4000;
            p.Height = 3000;
          },
          testsupport::CatalogFixtureRoot{u"file://C:" + plat::FromUtf8(library) + u"/", u"", updated}) &&
      DesktopBenchFillCatalogue(db, fileCount, thumbs);
  db.Close();
  if (!written) return std::fprintf(stderr, "desktop bench: the catalogue's rows were not written\n"), false;
  return DesktopBenchWriteAnchorData(anchorFolder, fileCount, thumbs);
}

}  // namespace desktopbench
