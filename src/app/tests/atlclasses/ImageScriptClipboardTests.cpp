// The image object and the clipboard while the GUI runs on the offscreen
// platform: a picture copied comes back pixel for pixel, text is no
// picture, and a script's worker thread reaches the clipboard through the
// GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/tests/atlclasses/ImageScriptSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Clipboard.h"
#include "ui/Gui.h"

namespace {

class ImageScriptClipboard : public imagescripttest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
    ASSERT_TRUE(CRKGuiThreadRoad::Open());
  }
  // A picture of four fields, so that a turned or mirrored paste shows.
  static _com_ptr_t<IRKImage> Quartered() {
    _com_ptr_t<IRKImage> image = Filled(30, 20, RGB(250, 10, 10));
    EXPECT_EQ(image->CopyRect(Filled(15, 10, RGB(10, 250, 10)), 0, 0, 15, 10), S_OK);
    _com_ptr_t<IRKImage> corner = Filled(30, 20, RGB(10, 10, 250));
    EXPECT_EQ(corner->CopyRect(image, 0, 0, 30, 10), S_OK);
    return corner;
  }
  static void ExpectSamePixels(IRKImage* a, IRKImage* b) {
    ASSERT_EQ(SizeOf(a), SizeOf(b));
    const auto [width, height] = SizeOf(a);
    for (ULONG y = 0; y < height; ++y)
      for (ULONG x = 0; x < width; ++x) ASSERT_EQ(PixelOf(a, x, y), PixelOf(b, x, y)) << x << ", " << y;
  }
};

TEST_F(ImageScriptClipboard, ACopiedPictureComesBackAndTextIsNoPicture) {
  _com_ptr_t<IRKImage> original = Quartered();
  ASSERT_EQ(original->CopyToClipboard(), S_OK) << ErrorText();
  _com_ptr_t<IRKImage> pasted = NewImage();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(pasted->PasteFromClipboard(&result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  ExpectSamePixels(original, pasted);

  // Text on the clipboard: False, no error information, the picture kept.
  ASSERT_TRUE(plat::ui::SetClipboardText(nullptr, u"not a picture"));
  SetErrorInfo(0, nullptr);
  ASSERT_EQ(pasted->PasteFromClipboard(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  ExpectSamePixels(original, pasted);

  // An object without a picture has nothing to copy.
  EXPECT_EQ(NewImage()->CopyToClipboard(), E_FAIL);
  EXPECT_EQ(ErrorText(), "the image holds no picture");
}

// From a worker thread the clipboard work crosses to the GUI thread, which
// handles its messages meanwhile.
TEST_F(ImageScriptClipboard, AWorkersCopyAndPasteGoThroughTheGuiThread) {
  _com_ptr_t<IRKImage> original = Quartered();
  _com_ptr_t<IRKImage> pasted = NewImage();
  HRESULT copied = S_FALSE, pasting = S_FALSE;
  VARIANT_BOOL result = VARIANT_FALSE;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    copied = original->CopyToClipboard();
    pasting = pasted->PasteFromClipboard(&result);
    done = true;
  });
  const bool finished = testsupport::PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(copied, S_OK);
  EXPECT_EQ(pasting, S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  ExpectSamePixels(original, pasted);
}

}  // namespace
