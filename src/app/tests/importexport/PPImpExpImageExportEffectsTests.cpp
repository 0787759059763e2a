// The effects page of the image export sheet on the offscreen platform,
// over a catalogue of JPEG files the test writes: the first file as the
// sample scaled into the preview; a burst of slider steps rendered once,
// only after the quiet interval since the last step, and to what the
// queue gives on the sample; "#l_original" showing the source at once and
// the last processed image when unchecked, rendering nothing; the edited
// effects going into the preset; a reset switching every effect off; and an export without files leaving the
// preview dark grey.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPEffect.h"
#include "src/app/importexport/PPImpExpImageExportEffects.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/VXPIPEffectControl.h"
#include "src/app/importexport/VXPIPEffectControlWnd.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxPropSheet.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "ui/WidgetTesting.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

using EffectsSheet = CPPImpExpImageExportPSheet;
using EffectsPage = CPPImpExpImageExportEffects;

DWORD EffectsPagePixel(const VXPIP& image, int x, int y) {
  COLORREF colour{};
  return image.GetPixelColor(CPoint(x, y), colour) ? static_cast<DWORD>(colour) : 0xFFFFFFFFu;
}

class EffectsPageTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b"}, 320, 240, u"Effects page");
    CRKIEImageExport::SMyPreset preset;
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = u"Web";
    ASSERT_TRUE(manager_->StorePreset(preset));
  }

  // Runs the sheet with the effects page shown once it has rendered; the
  // step runs whole inside the sheet's loop (its waits pump the messages,
  // timers among them), then the sheet is cancelled.
  void RunOnEffectsPage(const std::vector<UINT>* files, const std::function<void(EffectsSheet&, EffectsPage&)>& step) {
    EffectsSheet sheet(manager_.get(), nullptr, files, nullptr);
    testsupport::ModalScript script;
    script.step = [&] {
      if (!sheet.GetSafeHwnd() || !sheet.GetExportPage(EffectsSheet::ePagePresets)->GetSafeHwnd()) return false;
      sheet.SetActivePage(EffectsSheet::ePageEffects);
      auto* page = static_cast<EffectsPage*>(sheet.GetExportPage(EffectsSheet::ePageEffects));
      EXPECT_TRUE(testsupport::PumpUntil([&] { return page->RenderCountForTesting() >= 1; }));
      step(sheet, *page);
      sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
      return true;
    };
    script.Start();
    testsupport::Watchdog watchdog("the effects page", 120);
    sheet.DoModal();
    script.DestroyWindow();
  }

  static CVXPIPEffectControl* Row(EffectsPage& page, VXPIPEffect::EClass id, const char16_t* key) {
    for (const auto& group : page.GetEffectWnd()->GetGroups())
      if (group->pEffect->ID() == id)
        for (CVXPIPEffectControl* row : group->rows)
          if (row->GetParameter()->Template()->Properties().Name == key) return row;
    return nullptr;
  }
  static void Steps(CSliderCtrl& slider, int count) {
    for (int i = 0; i < count; ++i) {
      ::SendMessageW(slider, WM_KEYDOWN, VK_RIGHT, 0);
      ::SendMessageW(slider, WM_KEYUP, VK_RIGHT, 0);
    }
  }
};

TEST_F(EffectsPageTest, ABurstOfSliderStepsRendersOnceAfterTheQuietInterval) {
  RunOnEffectsPage(&ids_, [&](EffectsSheet& sheet, EffectsPage& page) {
    // The sample: the first file, fitted into the preview, nothing applied yet.
    const VXPIP& source = page.GetSourceImage();
    ASSERT_TRUE(source.HasImage());
    CRect client;
    page.GetPreviewWnd()->GetClientRect(&client);
    EXPECT_TRUE(source.Width() == client.Width() || source.Height() == client.Height())
        << source.Width() << "x" << source.Height() << " in " << client.Width() << "x" << client.Height();
    EXPECT_DOUBLE_EQ(page.GetScaleX(), source.Width() / 320.0);
    EXPECT_EQ(EffectsPagePixel(page.GetProcessedImage(), 0, 0), EffectsPagePixel(source, 0, 0));

    const int before = page.RenderCountForTesting();
    ::SendMessageW(page.GetEffectWnd()->GetGroups()[1]->pHeader->GetCheckBox(), BM_CLICK, 0, 0);
    CVXPIPEffectControl* amount = Row(page, VXPIPEffect::eVignette, u"imageffects.vignetter.amount");
    ASSERT_NE(amount, nullptr);
    Steps(*amount->GetSlider(), 30);
    const ULONGLONG lastStep = ::GetTickCount64();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return page.RenderCountForTesting() > before; }));
    const ULONGLONG rendered = ::GetTickCount64();
    EXPECT_EQ(page.RenderCountForTesting(), before + 1);
    EXPECT_GE(rendered - lastStep, EffectsPage::kQuietInterval);
    EXPECT_EQ(amount->GetParameter()->GetInt(), 50);

    // What the queue gives on the sample at the preview's scale.
    VXPIP expected;
    ASSERT_TRUE(expected.Copy(source));
    page.GetEffectQueue()->SetScale(page.GetScaleX(), page.GetScaleY());
    page.GetEffectQueue()->Apply(&expected);
    const VXPIP& processed = page.GetProcessedImage();
    EXPECT_NE(EffectsPagePixel(processed, 0, 0), EffectsPagePixel(source, 0, 0));
    for (const CPoint at : {CPoint(0, 0), CPoint(source.Width() / 2, source.Height() / 2)})
      EXPECT_EQ(EffectsPagePixel(processed, at.x, at.y), EffectsPagePixel(expected, at.x, at.y)) << at.x;

    // The original at once, nothing rendered; unchecked, the last processed image.
    const HWND original = ::GetDlgItem(page.m_hWnd, EffectsPage::kIDOriginal);
    ::SendMessageW(original, BM_CLICK, 0, 0);
    const VXPIP& shown = page.GetPreviewWnd()->GetDisplayImage();
    ASSERT_TRUE(shown.HasImage());
    EXPECT_EQ(EffectsPagePixel(shown, 0, 0), EffectsPagePixel(source, 0, 0));
    ::SendMessageW(original, BM_CLICK, 0, 0);
    ASSERT_TRUE(shown.HasImage());
    EXPECT_EQ(EffectsPagePixel(shown, 0, 0), EffectsPagePixel(processed, 0, 0));
    EXPECT_EQ(page.RenderCountForTesting(), before + 1);

    // A second burst renders once more; the preset takes the edited effects.
    Steps(*amount->GetSlider(), 5);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return page.RenderCountForTesting() > before + 1; }));
    EXPECT_EQ(page.RenderCountForTesting(), before + 2);
    std::unique_ptr<CRKIEImageExport::SMyPreset> saved(
        static_cast<CRKIEImageExport::SMyPreset*>(sheet.GetCurrentPreset()->Clone()));
    ASSERT_TRUE(page.SaveToPreset(saved.get()));
    ASSERT_EQ(saved->options.Effects.Effects().size(), 7u);
    EXPECT_TRUE(saved->options.Effects.Effects()[1]->Enabled());
    EXPECT_TRUE(*saved->options.Effects.Effects()[1] == *page.GetEffectQueue()->Effects()[1]);

    // Reset: every effect off at its defaults, shown so, and the sample as it is.
    ::SendMessageW(::GetDlgItem(page.m_hWnd, EffectsPage::kIDReset), BM_CLICK, 0, 0);
    for (const VXPIPEffectPtr& effect : page.GetEffectQueue()->Effects()) EXPECT_FALSE(effect->Enabled());
    amount = Row(page, VXPIPEffect::eVignette, u"imageffects.vignetter.amount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetParameter()->GetInt(), 20);
    EXPECT_FALSE(amount->IsShown());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return page.RenderCountForTesting() > before + 2; }));
    EXPECT_EQ(EffectsPagePixel(page.GetProcessedImage(), 0, 0), EffectsPagePixel(source, 0, 0));
  });
}

TEST_F(EffectsPageTest, AnExportWithoutFilesLeavesThePreviewDarkGrey) {
  const std::vector<UINT> none;
  RunOnEffectsPage(&none, [&](EffectsSheet&, EffectsPage& page) {
    EXPECT_FALSE(page.GetSourceImage().HasImage());
    EXPECT_FALSE(page.GetPreviewWnd()->GetDisplayImage().HasImage());
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(page.GetPreviewWnd()->GetSafeHwnd(), dir_.Posix("preview.png"), &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[static_cast<size_t>(height / 2 * width + width / 2)] & 0xFFFFFFu, 0x303030u);
  });
}

}  // namespace
