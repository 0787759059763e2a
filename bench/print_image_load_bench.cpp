// The print engine's asynchronous image loads: 400 requests over 24-megapixel
// JPEG files, each loaded and cut to a preview-sized container (400 x 300
// pixels, fill mode, preview quality) by the engine's loader threads, beside
// the anchor: a bare pool of as many threads taking the same files from a
// shared counter and doing VXPIP::Load and VXPIP::Resize to the same size.
// Both in the same run, each figure the median of the rounds as loads per
// second; the run fails when a load failed. Goal: at least 0.8 of the
// anchor's throughput.
//
// Run it on few processors (taskset -c 2,3): the pool and the loaders take
// as many threads as the process may use, less one.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchRounds.h"
#include "bench/JpegBenchFiles.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

constexpr int kImageLoadBenchLoads = 400;
constexpr int kImageLoadBenchFiles = 8;
constexpr int kImageLoadBenchRounds = 3;
constexpr int kImageLoadBenchBoxWidth = 400, kImageLoadBenchBoxHeight = 300;

// An engine that counts what its loaders report and wakes the bench at the last.
class ImageLoadBenchEngine : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  ~ImageLoadBenchEngine() override { StopLoaders(); }
  void OnImageLoaded(UINT, const CString&, UINT) override {
    if (++m_reported == m_expected) SetEvent(m_done);
  }
  void Expect(int count) {
    m_reported = 0;
    m_expected = count;
    ResetEvent(m_done);
  }
  bool Wait() { return WaitForSingleObject(m_done, 600000) == WAIT_OBJECT_0; }

 private:
  std::atomic<int> m_reported{0};
  int m_expected = 0;
  HANDLE m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// The size a fill of the box gives before it is cut: the picture's side that
// reaches the box's, the other beyond it.
void ImageLoadBenchFillSize(int width, int height, int& w, int& h) {
  w = kImageLoadBenchBoxWidth;
  h = static_cast<int>(static_cast<float>(w) / width * height + 0.5f);
  if (h < kImageLoadBenchBoxHeight) {
    h = kImageLoadBenchBoxHeight;
    w = static_cast<int>(static_cast<float>(h) / height * width + 0.5f);
  }
}

double ImageLoadBenchAnchor(const std::vector<CString>& files, UINT threads, std::atomic<int>& failed) {
  std::atomic<int> next{0};
  return bench_tools::TimeMs([&] {
    std::vector<std::thread> pool;
    for (UINT t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        for (int i = next++; i < kImageLoadBenchLoads; i = next++) {
          VXPIP image;
          int w = 0, h = 0;
          const bool ok = image.Load(files[i % files.size()]);
          if (ok) ImageLoadBenchFillSize(image.Width(), image.Height(), w, h);
          if (!ok || !image.Resize(w, h, VXPIP::eResampleNearest, true)) ++failed;
        }
      });
    for (auto& thread : pool) thread.join();
  });
}

double ImageLoadBenchEngineRun(ImageLoadBenchEngine& engine, const std::vector<CString>& files, int round,
                               std::atomic<int>& failed) {
  engine.Expect(kImageLoadBenchLoads);
  return bench_tools::TimeMs([&] {
    for (int i = 0; i < kImageLoadBenchLoads; ++i) {
      VXPrintEngine::SImageRequest request;
      request.Key.Format(u"r%d-%d", round, i);
      request.Path = files[i % files.size()];
      request.Flags = VXPrintEngine::SImageRequest::eFlagCache | VXPrintEngine::SImageRequest::eFlagPreCrop |
                      VXPrintEngine::SImageRequest::eFlagPreview;
      request.FitMode = 20;
      request.BoxWidth = kImageLoadBenchBoxWidth;
      request.BoxHeight = kImageLoadBenchBoxHeight;
      VXPIP unused;
      if (!engine.LoadImage(request, unused, true, i)) ++failed;
    }
    if (!engine.Wait()) ++failed;
  });
}

}  // namespace

int main() {
  const jpegbench::Files made = jpegbench::MakeJpegs("print-image-load", 6000, 4000, kImageLoadBenchFiles);
  if (made.files.size() != size_t(kImageLoadBenchFiles)) return 2;
  std::vector<CString> files;
  for (const std::string& file : made.files) files.push_back(plat::ToWindowsPath(file).value_or(u"").c_str());
  COrvidaApp app;
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.Unit = ePrintUnitPixel;
  ImageLoadBenchEngine engine(nullptr, document);
  const UINT threads = VXPrintEngine::LoaderCount();

  std::atomic<int> failed{0};
  std::vector<double> anchor, run;
  // The two take turns at going first, so that neither always finds the files cached.
  for (int round = 0; round < kImageLoadBenchRounds; ++round) {
    if (round % 2) run.push_back(ImageLoadBenchEngineRun(engine, files, round, failed));
    anchor.push_back(ImageLoadBenchAnchor(files, threads, failed));
    if (round % 2 == 0) run.push_back(ImageLoadBenchEngineRun(engine, files, round, failed));
    // The next round loads afresh.
    engine.ImageCacheClear();
  }
  const double a = kImageLoadBenchLoads / (bench_tools::MedianOf(anchor) / 1000.0);
  const double r = kImageLoadBenchLoads / (bench_tools::MedianOf(run) / 1000.0);
  std::printf("print image loads: %d loads of 6000 x 4000 JPEGs to %d x %d, %u threads (median of %d rounds)%s\n",
              kImageLoadBenchLoads, kImageLoadBenchBoxWidth, kImageLoadBenchBoxHeight, threads, kImageLoadBenchRounds,
              failed ? "  FAILED: a load failed" : "");
  std::printf("  anchor: a bare pool doing VXPIP::Load and VXPIP::Resize: %8.2f loads/s\n", a);
  std::printf("  VXPrintEngine's loaders:                                %8.2f loads/s  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at least 0.8\n");
  return failed ? 7 : 0;
}
