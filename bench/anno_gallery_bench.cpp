// The annotation gallery's user tab loading 500 stored user objects (each
// read from its file, drawn into its 32 x 32 cell and taken out again),
// against loading the same 500 files into a bare annotation container
// without any drawing in the same run. Five rounds each, medians. Target:
// at most 3 times the anchor.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "annotations/VXAnnoShape.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/VXAnnoContainerGalleryWnd.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Measures how long a gallery window takes to load its user tab, and sets that beside loading the
// same files with nothing shown. The catalogue is given two folders under a temporary root, filled
// with rectangles and loaded again before any timing. The windows come up next, then all gallery
// rounds run, then all anchor rounds. The exit code tells whether the setup worked, not whether
// the target was met.
constexpr int kAnnoGalleryBenchObjects = 500, kAnnoGalleryBenchRounds = 5;
constexpr const char16_t* kAnnoGalleryBenchRectangle = u"747CFC14-CBCF-4283-8B4D-34B36E482454";

// A path that cannot be converted comes back as an empty string.
CString AnnoGalleryBenchWin(const std::filesystem::path& path) {
  return CString(plat::ToWindowsPath(path.string()).value_or(u"").c_str());
}

// The objects stored as the image window stores them: rectangles of varied sizes.
bool AnnoGalleryBenchStore(VXAnnoRessourceManager& catalogue) {
  VXAnnoContainer scratch(nullptr);
  scratch.Properties().ImageSize = Gdiplus::SizeF(1000, 600);
  VXAnnoLayer* layer = scratch.Layers().front();
  for (int i = 0; i < kAnnoGalleryBenchObjects; ++i) {
    auto* shape = dynamic_cast<VXAnnoShape*>(
        VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, kAnnoGalleryBenchRectangle));
    if (!shape) return false;
    layer->AddObject(shape, nullptr, true);
    // i * 997 reaches 497,503 at i = 499, which fits in the low 24 bits, so every object gets its
    // own colour and the alpha stays at FF.
    shape->SetFillColor(Gdiplus::Color(0xFF000000u | Gdiplus::ARGB(i * 997)));
    // The remainders by 7 and by 5 give 35 different sizes before they repeat; i = 12 gives 5.2 by
    // 2.2.
    shape->SetScale(Gdiplus::SizeF(0.2f + float(i % 7), 0.2f + float(i % 5)));
    VXAnnoRessourceManager::SUserObject record;
    record.Name = CString(plat::FromUtf8("Object " + std::to_string(i)).c_str());
    if (!catalogue.StoreUserObject(record, shape)) return false;
    // Taken out once it is stored, so the scratch layer does not grow with the number of objects.
    layer->DeleteObject(shape);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  COrvidaApp app;
  app.CreateAppSettingsForTesting();
  // The process id keeps two runs at the same time out of each other's folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("anno_gallery_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "cat");
  std::filesystem::create_directories(root / "user");
  VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
  catalogue.Init(nullptr, AnnoGalleryBenchWin(root / "cat"), AnnoGalleryBenchWin(root / "user"), u"en");
  CString ignored;
  catalogue.Load(ignored);
  if (!AnnoGalleryBenchStore(catalogue) || !catalogue.LoadUserObjects()) return 1;
  // Taken after LoadUserObjects, as the anchor finds its files by the FileName of these records.
  const std::vector<VXAnnoRessourceManager::SUserObject> objects = catalogue.GetUserObjects();

  CWnd host;
  if (!host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 400), nullptr, 0)) return 1;
  VXAnnoContainerGalleryWnd gallery(nullptr);
  if (!gallery.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 400), &host, 103)) return 1;
  BenchGuiLetTheWindowShow();

  std::vector<double> galleryRounds, anchorRounds;
  for (int round = 0; round < kAnnoGalleryBenchRounds; ++round)
    galleryRounds.push_back(bench_tools::TimeMs([&] { gallery.LoadUserGallery(); }));
  for (int round = 0; round < kAnnoGalleryBenchRounds; ++round)
    anchorRounds.push_back(bench_tools::TimeMs([&] {
      VXAnnoContainer bare(nullptr);
      VXAnnoLayer* layer = bare.Layers().front();
      for (const VXAnnoRessourceManager::SUserObject& record : objects) {
        VXAnnoObject* object = nullptr;
        // A loaded object leaves through its layer, so bare stays small from file to file. After a
        // failure it is deleted directly; object starts as null, which delete accepts.
        if (catalogue.LoadUserObject(record.FileName, layer, object))
          layer->DeleteObject(object);
        else
          delete object;
      }
    }));
  const double ours = bench_tools::MedianOf(galleryRounds), anchor = bench_tools::MedianOf(anchorRounds);
  std::printf("annotation gallery: user tab of %d stored objects\n", int(objects.size()));
  // Milliseconds times 1000 over 500 objects: 10 ms comes to 20 us an object.
  std::printf("  Orvida: %8.2f ms (%.2f us an object)\n", ours, ours * 1000.0 / kAnnoGalleryBenchObjects);
  std::printf("  anchor: the same files loaded into a bare container: %8.2f ms\n", anchor);
  // An anchor time of 0 prints a ratio of 0.00 instead of dividing by zero.
  std::printf("  ratio %.2f (target 3.00 at most)\n", anchor > 0 ? ours / anchor : 0.0);
  gallery.DestroyWindow();
  host.DestroyWindow();
  std::error_code error;
  // With an error_code remove_all reports a failure there instead of throwing, so a file left
  // behind does not spoil a finished run.
  std::filesystem::remove_all(root, error);
  return 0;
}
