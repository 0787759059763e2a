// The whole program over the photographer's library (PhotographerLibrary.h)
// on a test X server: a file's tile dropped onto the image export card of
// the import/export panel opens the image export sheet on the preset
// "Print"; set there to TIFF with LZW, 300 dots per inch and 10 x 15 cm,
// with a QR code as its first image overlay, it is stored with OK (the
// export runs and its results are closed), and the sheet opened again by
// the next drop shows those settings; its effects page shows the dropped
// file, and switching the vignette on and moving its slider changes the
// preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/tests/ImportExportDesk.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;
using testsupport::MappedPart;
using testsupport::MappedWindow;

constexpr const char* kSheetTile = "IMG_4001.jpg";
constexpr const char* kSheetCaption = "Image export: 'Print'";
constexpr const char* kSheetQrText = "https://gallery.example/tour";
constexpr const char16_t* kSheetCardItem = u"0C7D51A2-4E83-4B9F-A6D0-93E2F1B87C45";

class OrvidaImageExportSheet : public ImportExportDesk {
 protected:
  // The preset "Print" as first stored, and the image export's own card.
  void SeedSettings() {
    CRKIEImageExport::SMyPreset preset;
    preset.Reset();
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = u"Print";
    SeedModule(CRKIEImageExport::kModuleId, {&preset}, kSheetCardItem, CString());
  }
  // The tile dropped until the sheet shows: a drag made while the file
  // window still lays its tiles out can miss, and is made again.
  std::optional<MappedWindow> OpenSheet(const MappedPart& card) {
    testsupport::DesktopProgram desktop = Desktop();
    std::optional<MappedWindow> sheet;
    for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
      if (!DragTileOnto(kSheetTile, card)) continue;
      testsupport::Eventually(
          [&] { return (sheet = testsupport::MappedWindowOf(desktop.Map(), "#32770", kSheetCaption)).has_value(); },
          std::chrono::seconds(20));
    }
    return sheet;
  }
  static bool Within(const MappedWindow& w, const MappedWindow& in) {
    return w.x >= in.x && w.y >= in.y && w.x + w.width <= in.x + in.width && w.y + w.height <= in.y + in.height;
  }
  // The control of the class on the row of the label, nearest right of it.
  std::optional<MappedWindow> RightOf(const MappedWindow& sheet, const std::string& label,
                                      const std::string& className) const {
    const std::vector<MappedWindow> map = Desktop().Map();
    std::optional<MappedWindow> found, text;
    for (const MappedWindow& w : map)
      if (w.className == "STATIC" && w.text == label && Within(w, sheet)) text = w;
    if (!text) return std::nullopt;
    for (const MappedWindow& w : map)
      if (w.className == className && Within(w, sheet) && w.x > text->x && std::abs(w.CentreY() - text->CentreY()) < 10 &&
          (!found || w.x < found->x))
        found = w;
    return found;
  }
  std::optional<MappedWindow> Await(const MappedWindow& sheet, const std::string& label, const std::string& className) {
    std::optional<MappedWindow> found;
    testsupport::Eventually([&] { return (found = RightOf(sheet, label, className)).has_value(); });
    return found;
  }
  // The navigator's entry of the page clicked, once the page's label shows.
  bool ShowPage(const MappedWindow& sheet, const std::string& page, const std::string& label) {
    testsupport::DesktopProgram desktop = Desktop();
    const std::optional<MappedPart> entry = desktop.AwaitPart("listitem", page);
    return entry && desktop.Click(*entry) &&
           testsupport::Eventually([&] { return RightOf(sheet, label, "COMBOBOX") || RightOf(sheet, label, "EDIT"); });
  }
  // The keys from the edit clicked (shift+Tab or Tab to a closed list),
  // then Down a step at a time, each awaited in the list of the label: an
  // open list's Return would also be the sheet's OK.
  bool ChooseByKeys(const MappedWindow& sheet, const MappedWindow& from, const std::string& toList, int steps,
                    const std::string& label) {
    testsupport::DesktopProgram desktop = Desktop();
    if (!desktop.Click(from)) return false;
    if (!desktop.Key(toList == "shift+Tab" ? std::vector<std::string>{toList} : std::vector<std::string>{toList, toList}))
      return false;
    for (int i = 0; i < steps; ++i) {
      const std::optional<MappedWindow> before = RightOf(sheet, label, "COMBOBOX");
      if (!before || !desktop.Key({"Down"})) return false;
      if (!testsupport::Eventually([&] {
            const std::optional<MappedWindow> now = RightOf(sheet, label, "COMBOBOX");
            return now && now->text != before->text;
          }))
        return false;
    }
    return true;
  }
  bool TypeInto(const MappedWindow& edit, const std::string& text) {
    testsupport::DesktopProgram desktop = Desktop();
    return desktop.Click(edit) && desktop.Key({"End", "shift+Home"}) && desktop.Type(text);
  }
  bool Shows(const MappedWindow& sheet, const std::string& label, const std::string& className,
             const std::string& text) {
    return testsupport::Eventually([&] {
      const std::optional<MappedWindow> w = RightOf(sheet, label, className);
      return w && w->text == text;
    });
  }
  std::optional<MappedWindow> ButtonOf(const std::string& text) const {
    for (const MappedWindow& w : Desktop().Map())
      if (w.className == "BUTTON" && (w.text == text || w.text == "&" + text)) return w;
    return std::nullopt;
  }
  // The effect window's switches: its headers' check boxes, the only
  // check boxes of the effects page without a text, top to bottom.
  std::vector<MappedWindow> EffectSwitches(const MappedWindow& sheet) const {
    const std::vector<MappedWindow> map = Desktop().Map();
    std::optional<MappedWindow> page;
    for (const MappedWindow& w : map)
      if (w.className == "#32770" && w.text == "Effects" && Within(w, sheet)) page = w;
    std::vector<MappedWindow> switches;
    for (const MappedWindow& w : map)
      if (page && w.className == "BUTTON" && w.text.empty() && w.checked >= 0 && Within(w, *page))
        switches.push_back(w);
    std::sort(switches.begin(), switches.end(), [](const MappedWindow& a, const MappedWindow& b) { return a.y < b.y; });
    return switches;
  }
  std::optional<MappedWindow> WindowOfClass(const MappedWindow& sheet, const std::string& className) const {
    for (const MappedWindow& w : Desktop().Map())
      if (w.className == className && Within(w, sheet)) return w;
    return std::nullopt;
  }
  bool Press(const std::string& text) {
    std::optional<MappedWindow> button;
    return testsupport::Eventually([&] { return (button = ButtonOf(text)).has_value(); }) && Desktop().Click(*button);
  }
};

}  // namespace

TEST_F(OrvidaImageExportSheet, APresetSetInTheSheetIsStoredAndShownAgain) {
  SeedSettings();
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  std::optional<MappedPart> card;
  ASSERT_TRUE(ShowFamilyAndPanel(*child, kSheetTile, "Image export", card));

  // The first opening: the dimensions and the format set.
  std::optional<MappedWindow> sheet = OpenSheet(*card);
  ASSERT_TRUE(sheet) << Map() << child->Err() << Log();
  ASSERT_TRUE(ShowPage(*sheet, "Dimensions", "Unit:")) << Map();
  std::optional<MappedWindow> resolution = Await(*sheet, "Resolution:", "EDIT");
  ASSERT_TRUE(resolution && ChooseByKeys(*sheet, *resolution, "shift+Tab", 1, "Unit:")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Unit:", "COMBOBOX", "centimetres")) << Map();
  ASSERT_TRUE(TypeInto(*resolution, "300")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Resolution:", "EDIT", "300")) << Map();
  // Leaving the page asks whether to convert the lengths: they are typed anew.
  const std::optional<MappedPart> formatEntry = desktop.AwaitPart("listitem", "Format");
  ASSERT_TRUE(formatEntry && desktop.Click(*formatEntry)) << Map();
  ASSERT_TRUE(Press("No")) << Map();
  // The resize mode first, while the quality (the edit the keys start
  // from) takes input: long and short edge; then TIFF with LZW.
  std::optional<MappedWindow> quality = Await(*sheet, "Quality:", "EDIT");
  ASSERT_TRUE(quality && ChooseByKeys(*sheet, *quality, "Tab", 3, "Resize:")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Resize:", "COMBOBOX", "Long and short edge")) << Map();
  ASSERT_TRUE(ChooseByKeys(*sheet, *quality, "shift+Tab", 2, "Format:")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Format:", "COMBOBOX", "TIFF (LZW)")) << Map();
  std::optional<MappedWindow> width = Await(*sheet, "Long edge:", "EDIT");
  ASSERT_TRUE(width && TypeInto(*width, "10")) << Map();
  std::optional<MappedWindow> height = Await(*sheet, "Short edge:", "EDIT");
  ASSERT_TRUE(height && TypeInto(*height, "15")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Short edge:", "EDIT", "15")) << Map();
  // The first overlay a QR code: its kind chosen from the file name above
  // it, then its text typed once the kind lets the text take input.
  ASSERT_TRUE(ShowPage(*sheet, "Image Overlays", "Overlay:")) << Map();
  std::optional<MappedWindow> overlayFile = Await(*sheet, "Picture file:", "EDIT");
  ASSERT_TRUE(overlayFile && ChooseByKeys(*sheet, *overlayFile, "shift+Tab", 1, "Kind:")) << Map();
  ASSERT_TRUE(Shows(*sheet, "Kind:", "COMBOBOX", "QR code")) << Map();
  std::optional<MappedWindow> qrText = Await(*sheet, "QR code text:", "EDIT");
  ASSERT_TRUE(qrText && TypeInto(*qrText, kSheetQrText)) << Map();
  ASSERT_TRUE(Shows(*sheet, "QR code text:", "EDIT", kSheetQrText)) << Map();
  ASSERT_TRUE(Press("OK")) << Map();
  // The export runs on the dropped file; its results are closed.
  ASSERT_TRUE(desktop.AwaitWindow("#32770", "Image Export Results")) << Map() << child->Err();
  ASSERT_TRUE(Press("Close")) << Map();
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const MappedWindow& w : desktop.Map())
      if (w.topLevel && (w.text == "Image Export Results" || w.text == kSheetCaption)) return false;
    return true;
  })) << Map();

  // The second opening shows what was stored.
  sheet = OpenSheet(*card);
  ASSERT_TRUE(sheet) << Map() << child->Err();
  ASSERT_TRUE(ShowPage(*sheet, "Format", "Format:")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Format:", "COMBOBOX", "TIFF (LZW)")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Long edge:", "EDIT", "10.00")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Short edge:", "EDIT", "15.00")) << Map();
  ASSERT_TRUE(ShowPage(*sheet, "Dimensions", "Unit:")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Unit:", "COMBOBOX", "centimetres")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Resolution:", "EDIT", "300")) << Map();
  ASSERT_TRUE(ShowPage(*sheet, "Image Overlays", "Overlay:")) << Map();
  EXPECT_TRUE(Shows(*sheet, "Kind:", "COMBOBOX", "QR code")) << Map();
  EXPECT_TRUE(Shows(*sheet, "QR code text:", "EDIT", kSheetQrText)) << Map();

  // The effects page: the preview (above "Show the original") shows the
  // dropped file; the vignette switched on, then its amount slider moved
  // to its end, each changes what the preview shows.
  const std::optional<MappedPart> effectsEntry = desktop.AwaitPart("listitem", "Effects");
  ASSERT_TRUE(effectsEntry && desktop.Click(*effectsEntry)) << Map();
  std::optional<MappedWindow> original;
  ASSERT_TRUE(testsupport::Eventually([&] { return (original = ButtonOf("Show the original")).has_value(); })) << Map();
  const auto preview = [&] {
    return testsupport::XvfbPixels(server.Display(), original->x, original->y - 120, original->width, 100);
  };
  constexpr unsigned long kDarkGrey = 0x303030;
  ASSERT_TRUE(testsupport::Eventually([&] {
    const std::vector<unsigned long> shown = preview();
    return std::any_of(shown.begin(), shown.end(), [](unsigned long p) { return (p & 0xFFFFFF) != kDarkGrey; });
  })) << Map();
  const auto changes = [&](const std::vector<unsigned long>& before) {
    return testsupport::Eventually([&] {
      const std::vector<unsigned long> now = preview();
      return !now.empty() && now != before;
    });
  };
  std::vector<MappedWindow> switches;
  ASSERT_TRUE(testsupport::Eventually([&] { return (switches = EffectSwitches(*sheet)).size() == 7; })) << Map();
  const std::vector<unsigned long> plain = preview();
  ASSERT_TRUE(desktop.Click(switches[1])) << Map();
  EXPECT_TRUE(changes(plain)) << Map();
  std::optional<MappedWindow> slider;
  ASSERT_TRUE(testsupport::Eventually([&] { return (slider = WindowOfClass(*sheet, "msctls_trackbar32")).has_value(); }))
      << Map();
  const std::vector<unsigned long> vignetted = preview();
  ASSERT_TRUE(desktop.Click(*slider) && desktop.Key({"End"})) << Map();
  EXPECT_TRUE(changes(vignetted)) << Map();
  ASSERT_TRUE(Press("Cancel")) << Map();

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
