// Covers through the multimedia plug-in: for each of 1,000 MP3 files (an
// ID3v2 front cover) and 1,000 EPUB books (a cover found through the
// package document), GetPlugInForFile and LoadFile into a 256-pixel box,
// against the anchor: the same picture bytes read with the audio tag layer
// (TagLib) or the ZIP kit alone, at the entry's known name, and loaded with
// VXPIP::LoadData. The covers are 200 x 200 JPEGs, so no side is reduced.
// Compare ms_per_file of each pair; ORVIDA_MM_BENCH_FILES sets the number
// of files (1000). Each pair runs warm (the files in the page cache, as
// after writing them) and once cold (…/cold:1: the page cache dropped before
// the pass; left out where it cannot be dropped). The files live in a
// temporary folder of the run's own, removed when it ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PageCache.h"
#include "audiotag/Mp3Pictures.h"
#include "base/VXBlob.h"
#include "base/VXZip.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/MpegFrames.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

testsupport::TestFolder& MultiMediaBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

struct MultiMediaBenchFiles {
  std::string folder;
  std::vector<std::string> mp3s, epubs;
};

CString MultiMediaBenchWindows(const std::string& posix) {
  const std::optional<std::u16string> path = plat::ToWindowsPath(posix);
  return CString(path ? path->c_str() : u"");
}

void MultiMediaBenchWrite(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

const MultiMediaBenchFiles& TheMultiMediaBenchFiles() {
  static const MultiMediaBenchFiles files = [] {
    MultiMediaBenchFiles made;
    const char* count = std::getenv("ORVIDA_MM_BENCH_FILES");
    const int n = count ? std::max(1, std::atoi(count)) : 1000;
    made.folder = MultiMediaBenchFolder().Posix("");
    VXPIP cover;
    if (!cover.Create(200, 200, 24, RGB(40, 90, 160)) ||
        !cover.Save(MultiMediaBenchWindows(made.folder + "/cover.jpg"), VXPIP::eFormatJPG, false, 90, 0.1, true))
      return made;
    std::ifstream in(made.folder + "/cover.jpg", std::ios::binary);
    const std::vector<BYTE> jpeg((std::istreambuf_iterator<char>(in)), {});
    MultiMediaBenchWrite(made.folder + "/container.xml",
                         "<?xml version=\"1.0\"?><container version=\"1.0\" "
                         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                         "full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
    MultiMediaBenchWrite(made.folder + "/content.opf",
                         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                         "<metadata><meta name=\"cover\" content=\"c\"/></metadata><manifest>"
                         "<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>"
                         "<item id=\"c\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>"
                         "</manifest></package>");
    for (int i = 0; i < n; ++i) {
      const std::string mp3 = made.folder + "/song" + std::to_string(i) + ".mp3";
      testsupport::WriteMpegFrames(mp3, 40);
      if (!plat::audiotag::AddId3PicturesForTesting(MultiMediaBenchWindows(mp3).view(), {{3, "image/jpeg", jpeg}}))
        return MultiMediaBenchFiles();
      made.mp3s.push_back(mp3);
      const std::string epub = made.folder + "/book" + std::to_string(i) + ".epub";
      VXZip zip;
      if (!zip.CreateZIP(MultiMediaBenchWindows(epub)) ||
          !zip.AddFile(MultiMediaBenchWindows(made.folder + "/container.xml"), u"META-INF/container.xml") ||
          !zip.AddFile(MultiMediaBenchWindows(made.folder + "/content.opf"), u"OEBPS/content.opf") ||
          !zip.AddFile(MultiMediaBenchWindows(made.folder + "/cover.jpg"), u"OEBPS/images/cover.jpg") ||
          !zip.CloseZIP())
        return MultiMediaBenchFiles();
      made.epubs.push_back(epub);
    }
    return made;
  }();
  return files;
}

// Runs the load over every file once, timed; ms_per_file is the result.
// Cold, the page cache is dropped first, outside the timed part.
template <typename Load>
void MultiMediaBenchMeasure(benchmark::State& state, const std::vector<std::string>& files, Load&& load) {
  if (files.empty()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (cold && !bench_cache::DropPageCacheOrSkip(state)) break;
    const auto begin = std::chrono::steady_clock::now();
    size_t failed = 0;
    for (const auto& file : files) failed += !load(MultiMediaBenchWindows(file));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(seconds);
    state.counters["ms_per_file"] = seconds * 1000.0 / static_cast<double>(files.size());
    if (failed) {
      state.SkipWithError("a cover did not load");
      break;
    }
  }
}

// Through the plug-in manager and the multimedia plug-in.
void MultiMediaBenchThroughLoadFile(benchmark::State& state, const std::vector<std::string>& files) {
  VXPlugInManager* manager = VXPlugInManager::Instance();
  if (!manager->Startup(nullptr, MultiMediaBenchWindows(testsupport::OwnProgramFolder() + "/plugins"), nullptr)) {
    state.SkipWithError("the plug-in manager did not start");
    return;
  }
  VXPIP image;
  VXPIFileFormat::SLoadInfo box;
  box.BoxWidth = 256;
  box.BoxHeight = 256;
  MultiMediaBenchMeasure(state, files, [&](const CString& path) {
    VXPIFileFormat* plugIn = manager->GetPlugInForFile(path);
    return plugIn && plugIn->LoadFile(path, &image, &box, false) && image.Width() == 200;
  });
  manager->Shutdown();
}

void MultiMediaMp3CoverThroughLoadFile(benchmark::State& state) {
  MultiMediaBenchThroughLoadFile(state, TheMultiMediaBenchFiles().mp3s);
}

void MultiMediaMp3CoverAnchorTagLibAndLoadData(benchmark::State& state) {
  VXPIP image;
  MultiMediaBenchMeasure(state, TheMultiMediaBenchFiles().mp3s, [&](const CString& path) {
    plat::audiotag::Mp3Pictures tag;
    if (tag.Open(path.view()) != plat::audiotag::Mp3Pictures::Result::Pictures || tag.Pictures().empty()) return false;
    const auto& picture = tag.Pictures().front();
    return image.LoadData(picture.data, static_cast<ULONG>(picture.size), 0, 0, 0, VXPIP::eResampleSmooth, nullptr) &&
           image.Width() == 200;
  });
}

void MultiMediaEpubCoverThroughLoadFile(benchmark::State& state) {
  MultiMediaBenchThroughLoadFile(state, TheMultiMediaBenchFiles().epubs);
}

void MultiMediaEpubCoverAnchorZipAndLoadData(benchmark::State& state) {
  VXPIP image;
  MultiMediaBenchMeasure(state, TheMultiMediaBenchFiles().epubs, [&](const CString& path) {
    VXZip zip;
    int index = -1;
    VXZip::ZIPENTRY entry{};
    VXBlob blob;
    return zip.OpenZIP(path, nullptr) && zip.FindZIPEntry(u"OEBPS/images/cover.jpg", true, index, entry) &&
           zip.UnZIPEntry(index, &blob) && blob.Size() > 0 &&
           image.LoadData(blob, 0, 0, 0, VXPIP::eResampleSmooth, nullptr) && image.Width() == 200;
  });
}

using MultiMediaBenchEntry = std::pair<const char*, void (*)(benchmark::State&)>;

// Each pair warm, then cold, our side beside its anchor.
const bool kMultiMediaBenchRegistered = [] {
  for (const auto& [name, run] :
       {MultiMediaBenchEntry{"MultiMediaMp3CoverThroughLoadFile", MultiMediaMp3CoverThroughLoadFile},
        MultiMediaBenchEntry{"MultiMediaMp3CoverAnchorTagLibAndLoadData", MultiMediaMp3CoverAnchorTagLibAndLoadData},
        MultiMediaBenchEntry{"MultiMediaEpubCoverThroughLoadFile", MultiMediaEpubCoverThroughLoadFile},
        MultiMediaBenchEntry{"MultiMediaEpubCoverAnchorZipAndLoadData", MultiMediaEpubCoverAnchorZipAndLoadData}})
    bench_cache::WarmAndCold(benchmark::RegisterBenchmark(name, run))->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
