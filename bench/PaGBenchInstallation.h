/*
 * Builds its test data in a constructor, then times three packers over the same dbs, config and
 * cacheroot folders. PackBench() constructs the object on its first call, and the benchmarks then
 * share it. The database step must run before the preview step, because it stores the engine id
 * that names the preview folder. Each packing method replaces its own earlier output, returns wall
 * seconds and leaves the resulting size in a member to be read afterwards.
 */
#pragma once
// The installation the pack-and-go benchmarks work on, made once per run:
// a database of PAG_BENCH_FILES catalogued files made through the engine,
// its preview cache folder of as many cached JPEG previews, and an
// application folder of 2,000 small text and XML files; with the three ways
// of packing it (the packaging engine, `zip -r -q`, `tar -cf - | zstd -q`)
// into the folder "out" and the two archives beside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "JpegBenchFiles.h"
#include "base/RKFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "src/packandgo/RKPaG.h"
#include "testsupport/TestFolder.h"

namespace pagbench {

namespace fs = std::filesystem;

constexpr int kPackBenchAppFiles = 2000;
constexpr int kPackBenchPreviewSources = 16;

// The text completes "cannot ...". Aborting keeps a half-made installation or a failed pack from
// yielding a figure; abort also runs no destructors.
[[noreturn]] inline void PackBenchFail(const char* what) {
  std::fprintf(stderr, "pack bench: cannot %s\n", what);
  std::abort();
}

// The installation, made once for every benchmark of the run.
struct PackBenchInstallation {
  PackBenchInstallation() {
    // Read first, since both the database and the preview step loop up to this count.
    files = bench_tools::CountFromEnv("PAG_BENCH_FILES", 10000);
    for (const char* folder : {"dbs", "config", "cacheroot", "out"}) fs::create_directories(root.Posix(folder));
    MakeDatabase();
    MakePreviews();
    MakeAppFiles();
  }

  void MakeDatabase() {
    VXFileSystem fileSystem;
    CRKEngine5 engine(nullptr, nullptr, &fileSystem);
    engine.VXPGetProperty(CRKEngine5::eOptCacheFolder)->SetString(CString(root.Win(u"cacheroot\\").c_str()));
    engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(root.Win(u"no-tool").c_str()));
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path(root.Win(u"dbs\\Photos.rkd5").c_str());
    CRKEngine5::SCreateInfo info;
    if (engine.Create(path, nullptr, 0, info) != 10001u || engine.Open(path, nullptr, 0, false, true, false) != 10001u)
      PackBenchFail("make the database");
    engine.SetEventQueue(nullptr);
    std::vector<UINT> folders;
    for (int i = 0; i < 10; ++i) {
      CString location;
      location.Format(u"C:\\Photos\\%04d\\", 2010 + i);
      CRKFolder5 folder(CRKURI(location.GetString(), true), 0, 0);
      if (engine.AddFolder(&folder) != 10001u) PackBenchFail("add a folder");
      folders.push_back(folder.Oid());
    }
    {
      // One outer transaction surrounds all the inserts, as SQLite is slow when every insert
      // commits by itself. The enclosing braces end this object before the id is read and the
      // engine closed.
      CSQLiteTransaction outer(&engine.DB(), true, u"bench", __LINE__);
      outer.BeginTrans(false, false);
      for (int i = 0; i < files; ++i) {
        CString name;
        name.Format(u"IMG_%06d.jpg", i);
        // Files go round the folders in turn: file 23 becomes IMG_000023.jpg in the 2013 folder,
        // with size 1000023.
        CRKCatFile5 file(name, 0, folders[static_cast<size_t>(i) % folders.size()]);
        file.Properties().Size = 1000000 + i;
        if (engine.AddFile(&file) != 10001u) PackBenchFail("add a file");
      }
    }
    // Must be taken while the engine is still open.
    id = engine.GetUniqueIDString().GetString();
    engine.Close(nullptr, 0);
  }

  // Copies of a few generated previews (JPEG compresses no further, as the real cache does not).
  void MakePreviews() {
    const jpegbench::Files sources = jpegbench::MakeJpegs("pag-bench", 240, 180, kPackBenchPreviewSources);
    if (sources.files.empty()) PackBenchFail("make the previews");
    // Narrows the id one UTF-16 unit at a time, which keeps the name intact only for ASCII
    // characters.
    const std::string cache = root.Posix("cacheroot/" + std::string(id.begin(), id.end()));
    fs::create_directories(cache);
    // With all 16 sources made, preview 35 is a copy of source 3.
    for (int i = 0; i < files; ++i)
      fs::copy_file(sources.files[static_cast<size_t>(i) % sources.files.size()],
                    cache + "/" + std::to_string(i) + ".jpg");
  }

  void MakeAppFiles() {
    for (int i = 0; i < kPackBenchAppFiles; ++i) {
      // Spreads the files over 20 folders, 100 in each. As 20 is even, even-numbered sets hold
      // only XML and odd ones only text.
      const std::string folder = root.Posix("config/set" + std::to_string(i % 20));
      fs::create_directories(folder);
      const bool xml = i % 2 == 0;
      std::string text = xml ? "<?xml version=\"1.0\"?>\n<settings>\n" : "";
      // Gives 20 to 49 entries a file, so sizes vary: file 31 has 21.
      for (int line = 0; line < 20 + i % 30; ++line)
        text += xml ? "  <value name=\"v" + std::to_string(line) + "\">" + std::to_string(i * line) + "</value>\n"
                    : "setting " + std::to_string(line) + " = " + std::to_string(i * 7 + line) + "\n";
      if (xml) text += "</settings>\n";
      // Cuts the root path and its slash off, as Write gets a path relative to the root, such as
      // config/set3/f3.txt.
      root.Write(folder.substr(root.Posix().string().size() + 1) + "/f" + std::to_string(i) + (xml ? ".xml" : ".txt"),
                 text);
    }
  }

  double Pack() {
    // Clearing the last package and filling in the settings stay outside the timed lambda.
    fs::remove_all(root.Posix("out"));
    CRKFile protocol;
    protocol.Create(root.Win(u"protocol.txt"), 0, 0);
    CRKPaG engine(&protocol, nullptr, nullptr);
    CRKPaG::SDatabaseSetup setup;
    setup.m_strCacheFolder = root.Win(u"cacheroot\\").c_str();
    setup.m_strConfigFolder = root.Win(u"config\\").c_str();
    setup.m_strLanguage = u"en";
    setup.m_strExifTool = root.Win(u"no-tool").c_str();
    engine.SetDatabaseSetup(setup);
    auto& settings = engine.GetRunSettings();
    settings.m_dwFlags = pag::eRunIncludeCacheFolders;
    settings.m_strPackageFolder = root.Win(u"out").c_str();
    settings.m_strPackageName = u"Orvida5.rkpag";
    settings.m_ScanItems = {{pag::etFolderConfig, 0, root.Win(u"config").c_str()},
                            {pag::etFileDatabase, 0, root.Win(u"dbs\\Photos.rkd5").c_str()}};
    const double seconds = bench_tools::WallSeconds([&] {
      if (!engine.CreatePackage()) PackBenchFail("pack");
    });
    packageBytes = static_cast<double>(engine.GetRunSummary().m_nPackageSize);
    packageFile = engine.GetRunSummary().m_strPackageFile;
    return seconds;
  }

  double Zip() {
    // zip updates an archive that already exists, so a leftover would change both the work and the
    // time.
    fs::remove(root.Posix("out.zip"));
    const std::string command = "cd '" + root.Posix().string() + "' && zip -r -q out.zip dbs config cacheroot";
    const double seconds = bench_tools::WallSeconds([&] {
      if (std::system(command.c_str()) != 0) PackBenchFail("zip");
    });
    zipBytes = static_cast<double>(fs::file_size(root.Posix("out.zip")));
    return seconds;
  }

  double TarZstd() {
    // Here -f lets zstd overwrite the previous archive, so nothing is removed beforehand.
    const std::string command =
        "cd '" + root.Posix().string() + "' && tar -cf - dbs config cacheroot | zstd -q -f -o out.tar.zst";
    const double seconds = bench_tools::WallSeconds([&] {
      if (std::system(command.c_str()) != 0) PackBenchFail("tar and zstd");
    });
    zstdBytes = static_cast<double>(fs::file_size(root.Posix("out.tar.zst")));
    return seconds;
  }

  testsupport::TestFolder root;
  int files = 0;
  std::u16string id;
  // Each stays 0 until its packer has run, then holds the size from the latest run.
  double packageBytes = 0, zipBytes = 0, zstdBytes = 0;
  // The package the last Pack wrote.
  CString packageFile;
};

inline PackBenchInstallation& PackBench() {
  static PackBenchInstallation installation;
  return installation;
}

}  // namespace pagbench
