/*
 * Drives the built plug-in modules through a real plug-in manager, from the delivered
 * configuration down to decoded pixels. The fixture fills a folder with both builds, the
 * configuration and two small pictures, and starts the manager on it before each test. The tests
 * then fetch a plug-in by file or extension and check size, pixels and last error after a load.
 * Two of them share a progress record with a callback, to stop a load by its answer or from a
 * second thread. Such a test takes its callback off again at the end, because the record lives on
 * its stack.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "imaging/VXPIP.h"
#include "win32/TextConv.h"

using vxpimgrtest::PlugInFolder;
using vxpimgrtest::TestManager;

namespace {

// The default plug-in in a folder with the delivered configuration, and a
// PNG and a JPEG of 300 x 200 pixels.
class ImgDef : public ::testing::Test {
 protected:
  // The modules and the configuration must be in the folder before Startup is given it. The sides
  // differ, 300 to 200, so that a swapped width and height would show.
  void SetUp() override {
    folder.Copy("vxpiimgdef5E.rkpi");
    folder.Copy("vxpipip5E.rkpi");
    folder.Copy("vxpiconfig.xml");
    ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
    VXPIP source;
    ASSERT_TRUE(vxpiptest::MakePattern(source, 300, 200));
    ASSERT_TRUE(source.Save(Win("a.png"), VXPIP::eFormatPNG, false, 90, 0.1, true));
    ASSERT_TRUE(source.Save(Win("a.jpg"), VXPIP::eFormatJPG, false, 90, 0.1, true));
  }
  CString Win(const std::string& name) const {
    return CString(folder.root.Win(plat::FromUtf8(name)).c_str());
  }
  // A bigger picture, so that a load reports progress more than once.
  CString BigPng() {
    // Checks here are EXPECT, since ASSERT can't be used in a function that returns a value.
    VXPIP big;
    EXPECT_TRUE(vxpiptest::MakePattern(big, 1600, 1200));
    EXPECT_TRUE(big.Save(Win("big.png"), VXPIP::eFormatPNG, false, 90, 0.1, true));
    return Win("big.png");
  }
  // Declared before the manager and so destroyed after it: the folder outlasts the manager that
  // was started on it.
  PlugInFolder folder;
  TestManager manager;
};

TEST_F(ImgDef, TheDeliveredConfigurationNamesTheImageLayersFormats) {
  EXPECT_FALSE(folder.Logged("Error while parsing"));
  EXPECT_TRUE(manager.IsJPEG(u".JPG"));
  EXPECT_TRUE(manager.IsJPEG(u".THM"));
  EXPECT_FALSE(manager.IsJPEG(u".PNG"));
  EXPECT_TRUE(manager.IsSupportedExtension(u".CMP"));
  std::vector<CString> readable;
  VXPIP::GetSupportedFileExtensions(readable);
  // Copied to a set so that each configured extension can be looked up directly.
  const std::set<CString> layer(readable.begin(), readable.end());
  for (const auto& format : manager.Formats()) {
    // The other classes are the multimedia plug-in's, and so are Affinity
    // Photo pictures, which the image layer cannot read.
    if (format.Class != CString(u"image") || format.Tag == CString(u"AFPHOTO")) {
      // The tag is printed on failure, as the loop alone wouldn't tell which format was wrong.
      EXPECT_EQ(format.PlugIn, CString(u"VXPIMM")) << plat::ToUtf8(format.Tag.view());
      continue;
    }
    EXPECT_EQ(format.PlugIn, CString(u"VXPIIMGDEF")) << plat::ToUtf8(format.Tag.view());
    for (const auto& ext : format.Extensions) {
      // Only the thumbnail kinds are not files of their own for the image layer.
      if (ext != CString(u".THM") && ext != CString(u".CMP")) {
        // An extension configured for this plug-in that the image layer doesn't list fails here.
        EXPECT_TRUE(layer.count(ext)) << plat::ToUtf8(ext.view());
      }
    }
  }
}

TEST_F(ImgDef, LoadsWithAndWithoutABox) {
  for (const char* name : {"a.png", "a.jpg"}) {
    SCOPED_TRACE(name);
    VXPIFileFormat* plugIn = manager.GetPlugInForFile(Win(name));
    ASSERT_NE(plugIn, nullptr);
    EXPECT_EQ(plugIn->GetPlugInInfo()->ShortName, CString(u"VXPIIMGDEF"));
    VXPIP image;
    // LowRes is left at its default, and the thumbnail below shows that the default is on. The
    // scale is 60 / 300 = 0.2, so the height becomes 200 * 0.2 = 40.
    VXPIFileFormat::SLoadInfo box;
    box.BoxWidth = 60;
    box.BoxHeight = 60;
    ASSERT_TRUE(plugIn->LoadFile(Win(name), &image, &box, false));
    EXPECT_EQ(image.Width(), 60);
    EXPECT_EQ(image.Height(), 40);
    EXPECT_TRUE(image.ImageInfo().m_bThumbnail);
    // No box, or a box without LowRes: the whole picture.
    VXPIFileFormat::SLoadInfo full;
    box.LowRes = false;
    // The same image object takes all three loads, so each must replace the picture and the
    // thumbnail mark left by the one before. The box still holds 60 x 60 here; only LowRes is off.
    for (VXPIFileFormat::SLoadInfo* info : {&full, &box, static_cast<VXPIFileFormat::SLoadInfo*>(nullptr)}) {
      ASSERT_TRUE(plugIn->LoadFile(Win(name), &image, info, false));
      EXPECT_EQ(image.Width(), 300);
      EXPECT_EQ(image.Height(), 200);
      EXPECT_FALSE(image.ImageInfo().m_bThumbnail);
    }
    // A direct load is the reference: the plug-in must hand over the very same pixels.
    VXPIP expected;
    ASSERT_TRUE(expected.Load(Win(name)));
    EXPECT_EQ(vxpiptest::MaxDifference(image, expected), 0);
  }
  // User formats of class image go to the same code under its other name.
  SVXPIConfigFormat user;
  user.Tag = u"USR";
  user.Class = u"image";
  user.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::UserFormat;
  user.Extensions = {u".PNGX"};
  manager.AddUserFormats({user});
  // Only the name changes. The bytes are still a PNG, so the load must succeed under an extension
  // that is known only from the user format.
  std::filesystem::copy_file(folder.root.Posix("a.png"), folder.root.Posix("b.pngx"));
  VXPIFileFormat* pip = manager.GetPlugInForFile(Win("b.pngx"));
  ASSERT_NE(pip, nullptr);
  EXPECT_EQ(pip->GetPlugInInfo()->ShortName, CString(u"VXPIPIP"));
  VXPIP image;
  EXPECT_TRUE(pip->LoadFile(Win("b.pngx"), &image, nullptr, false));
  EXPECT_EQ(image.Width(), 300);
}

TEST_F(ImgDef, ThumbnailBlocksDecodeThroughTheCMPFormat) {
  for (const char* name : {"a.png", "a.jpg"}) {
    // A complete picture file serves as the thumbnail block; no box is given, so the full 300 x
    // 200 comes back.
    const std::string bytes = folder.root.Read(name);
    VXPIP image;
    ASSERT_TRUE(manager.ConvertCMPThumbnail(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()), &image))
        << name;
    EXPECT_EQ(image.Width(), 300);
    EXPECT_EQ(image.Height(), 200);
  }
  VXPIP image;
  const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Bytes that are no picture must fail and leave the image empty.
  EXPECT_FALSE(manager.ConvertCMPThumbnail(junk, sizeof junk, &image));
  EXPECT_FALSE(image.HasImage());
}

TEST_F(ImgDef, ADamagedFileFailsWithTheImagesError) {
  const std::string jpeg = folder.root.Read("a.jpg");
  folder.root.Write("short.jpg", jpeg.substr(0, jpeg.size() / 3));
  // The space after the last escape matters: it ends the hex number before the text begins.
  folder.root.Write("damaged.jpg", "\xFF\xD8\xFF\xE0 not a picture at all");
  // 40 bytes hold the PNG signature (8) and the header chunk (25), then 7 bytes of the next chunk,
  // so no pixel data is left.
  folder.root.Write("short.png", folder.root.Read("a.png").substr(0, 40));
  VXPIFileFormat* plugIn = manager.GetPlugInForExtension(u".jpg");
  ASSERT_NE(plugIn, nullptr);
  // One plug-in object takes all four names, the PNG too, so each round also has to set its error
  // anew.
  for (const char* name : {"damaged.jpg", "short.jpg", "short.png", "missing.jpg"}) {
    SCOPED_TRACE(name);
    VXPIP image;
    EXPECT_FALSE(plugIn->LoadFile(Win(name), &image, nullptr, false));
    EXPECT_FALSE(image.HasImage());
    VXPlugInBase::EErrorClass errorClass = VXPlugInBase::ECNone;
    CString text;
    plugIn->GetLastError(errorClass, text);
    // The number is compared because the plug-in's constant is local to its own source.
    EXPECT_EQ(errorClass, 1);
    EXPECT_FALSE(text.IsEmpty());
  }
  // A null image is refused with false before any loading begins.
  EXPECT_FALSE(plugIn->LoadFile(Win("a.jpg"), nullptr, nullptr, false));
}

// What a test and its callback share. waiting and released are also used by the aborting thread
// and must be atomic; answer and wait are changed only between loads.
struct ImgDefProgress {
  std::atomic<int> calls{0};
  bool answer = true;
  std::atomic<bool> waiting{false};
  std::atomic<bool> released{false};
  bool wait = false;
  std::vector<LONG> values;
};

bool ImgDefTestsCallBack(const VXPIFileFormat::SCBIData* data) {
  auto* progress = reinterpret_cast<ImgDefProgress*>(data->UserData);
  EXPECT_EQ(data->Kind, VXPIFileFormat::CBKProgress);
  progress->values.push_back(data->Value);
  ++progress->calls;
  // Holds the load inside its report until the other thread lets go. Once released is set, later
  // reports pass straight through.
  if (progress->wait && !progress->released.load()) {
    progress->waiting = true;
    while (!progress->released.load()) std::this_thread::yield();
  }
  return progress->answer;
}

TEST_F(ImgDef, ProgressReachesTheCallBackWhoseFalseStopsTheLoad) {
  const CString path = BigPng();
  VXPIFileFormat* plugIn = manager.GetPlugInForFile(path);
  ASSERT_NE(plugIn, nullptr);
  ImgDefProgress progress;
  plugIn->SetCallBack(ImgDefTestsCallBack, reinterpret_cast<ULONG_PTR>(&progress));
  VXPIP image;
  ASSERT_TRUE(plugIn->LoadFile(path, &image, nullptr, false));
  EXPECT_GT(progress.calls.load(), 0);
  for (LONG value : progress.values) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
  }
  // Counted afresh, so that exactly 1 below proves the first false ended the load with no further
  // report.
  progress.calls = 0;
  progress.answer = false;
  EXPECT_FALSE(plugIn->LoadFile(path, &image, nullptr, false));
  EXPECT_EQ(progress.calls.load(), 1);
  EXPECT_FALSE(image.HasImage());
  VXPlugInBase::EErrorClass errorClass = VXPlugInBase::ECNone;
  CString text;
  plugIn->GetLastError(errorClass, text);
  // A load stopped by the callback is reported in the same class as a damaged file.
  EXPECT_EQ(errorClass, 1);
  // The image's own callback is back in place afterwards.
  VXPIP::PIPOpCallback callback = nullptr;
  ULONG_PTR user = 0;
  image.GetOpCallback(callback, user);
  // The image was new and had no callback, so null is what must be restored.
  EXPECT_EQ(callback, nullptr);
  // The plug-in outlives this test's progress record and must not keep its address.
  plugIn->SetCallBack(nullptr, 0);
}

TEST_F(ImgDef, AbortLoadFromAnotherThreadStopsTheLoad) {
  const CString path = BigPng();
  VXPIFileFormat* plugIn = manager.GetPlugInForFile(path);
  ASSERT_NE(plugIn, nullptr);
  ImgDefProgress progress;
  progress.wait = true;  // the first report waits for the abort, then says go on
  plugIn->SetCallBack(ImgDefTestsCallBack, reinterpret_cast<ULONG_PTR>(&progress));
  // The order is the point: wait until the load is inside its callback, abort, then release.
  // Released first, the load could go on before the flag was set.
  std::thread aborter([&] {
    while (!progress.waiting.load()) std::this_thread::yield();
    plugIn->AbortLoad();
    progress.released = true;
  });
  VXPIP image;
  // The callback itself answers true, so only the flag test after it in ProgressFromImage can stop
  // the load at this report.
  const bool loaded = plugIn->LoadFile(path, &image, nullptr, false);
  aborter.join();
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(image.HasImage());
  // The next load starts afresh.
  progress.wait = false;
  // Succeeds only because RunLoad clears the abort flag, which is still set from the load before.
  EXPECT_TRUE(plugIn->LoadFile(path, &image, nullptr, false));
  plugIn->SetCallBack(nullptr, 0);
}

}  // namespace
