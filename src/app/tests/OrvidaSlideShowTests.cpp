// The whole program over the photographer's library (PhotographerLibrary.h)
// with its slide show, driven as a person drives it: twelve pictures of the
// family folder chosen with the pointer, the file's context menu starts the
// show over them; the pointer at the bottom edge brings the control ribbon,
// whose Pause button pauses the show, and goes as the pointer leaves it;
// Right and Left step (pausing the show) and the map's
// slide follows; F11 takes the show to a window and back over the screen,
// Escape closes it. Once the program has ended, the settings store holds
// the show's two placements under their own keys, the user's on every
// machine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"
#include "ui/WinUser.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

constexpr int kSlideShowCount = 12;

class OrvidaSlideShow : public PhotographerSession {
 protected:
  // The show's slide once it satisfies the condition.
  std::optional<testsupport::MappedPart> Slide(const std::function<bool(const testsupport::MappedPart&)>& condition) {
    std::optional<testsupport::MappedPart> found;
    testsupport::Eventually([&] {
      found.reset();
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "slide" && condition(p)) found = p;
      return found.has_value();
    });
    return found;
  }
  // "n/12" as its n.
  static int Place(const testsupport::MappedPart& p) { return std::stoi(p.value.substr(0, p.value.find('/'))); }
  static std::string Of(int n) { return std::to_string(n) + "/" + std::to_string(kSlideShowCount); }
  bool ShowGone() {
    return testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "slide") return false;
      return true;
    });
  }
};

}  // namespace

TEST_F(OrvidaSlideShow, TheContextMenuStartsTheShowOverTheChosenPicturesItsKeysStepSwitchAndCloseIt) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kFamily.name));
  ASSERT_TRUE(desktop.AwaitPart("tile", "IMG_4001.jpg")) << desk.Map();

  // Twelve pictures chosen; the menu of one of them starts the show.
  ASSERT_TRUE(desk.SelectTile("IMG_4001.jpg")) << desk.Map();
  for (int n = 2; n <= kSlideShowCount; ++n) {
    const std::string name = "IMG_40" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".jpg";
    ASSERT_TRUE(desk.AddTile(name)) << name << "\n" << desk.Map();
  }
  const std::optional<testsupport::MappedPart> chosen = desktop.AwaitPart("tile", "IMG_4001.jpg");
  ASSERT_TRUE(chosen && desktop.RightClick(*chosen)) << desk.Map();
  const std::optional<testsupport::MappedPart> entry = desktop.AwaitPart("menuitem", "Slide Show");
  ASSERT_TRUE(entry && desktop.Click(*entry)) << desk.Map();

  // It opens over the screen and plays by itself; a step pauses it.
  const auto started = Slide([](const testsupport::MappedPart& p) {
    return p.value.size() > 3 && p.value.substr(p.value.find('/')) == "/" + std::to_string(kSlideShowCount) &&
           (p.Has("playing") || p.Has("paused"));
  });
  ASSERT_TRUE(started) << "the show over the twelve pictures\n" << desk.Map();
  EXPECT_TRUE(started->Has("fullscreen")) << started->state;
  // The pointer at the bottom edge slides the control ribbon in; its Pause
  // button pauses the playing show.
  const auto playing = Slide([](const testsupport::MappedPart& p) { return p.Has("playing"); });
  ASSERT_TRUE(playing) << "the show plays by itself\n" << desk.Map();
  ASSERT_TRUE(desktop.MoveTo(playing->CentreX(), playing->y + playing->height - 8));
  const std::optional<testsupport::MappedPart> pause = desktop.AwaitPart("ribbonbutton", "Pause");
  ASSERT_TRUE(pause && desktop.Click(*pause)) << "the ribbon at the bottom edge\n" << desk.Map();
  EXPECT_TRUE(Slide([](const testsupport::MappedPart& p) { return p.Has("paused"); }))
      << "the ribbon's Pause\n" << desk.Map();
  // The pointer going up from the ribbon slides it out.
  ASSERT_TRUE(desktop.MoveTo(playing->CentreX(), playing->CentreY()));
  EXPECT_TRUE(testsupport::Eventually([&] {
    for (const testsupport::MappedPart& p : desktop.Parts())
      if (p.kind == "ribbonbutton") return false;
    return true;
  })) << "the ribbon goes as the pointer leaves it\n" << desk.Map();
  // The show is paused, so its slide stays: Right steps it on by one (a
  // map written before the key still shows the slide before it).
  const auto still = Slide([](const testsupport::MappedPart& p) { return p.Has("paused"); });
  ASSERT_TRUE(still) << desk.Map();
  const int at = Place(*still) % kSlideShowCount + 1;
  const int next = at % kSlideShowCount + 1;
  ASSERT_TRUE(desktop.Key({"Right"}));
  EXPECT_TRUE(Slide([&](const testsupport::MappedPart& p) { return p.Has("paused") && p.value == Of(at); }))
      << "Right on the paused show\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Right"}));
  EXPECT_TRUE(Slide([&](const testsupport::MappedPart& p) { return p.value == Of(next); })) << "Right\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Left"}));
  EXPECT_TRUE(Slide([&](const testsupport::MappedPart& p) { return p.value == Of(at); })) << "Left\n" << desk.Map();

  // F11 takes it to a window and back over the screen; the slide stays.
  ASSERT_TRUE(desktop.Key({"F11"}));
  const auto framed = Slide([](const testsupport::MappedPart& p) { return p.Has("framed"); });
  ASSERT_TRUE(framed) << "F11 over the screen\n" << desk.Map();
  EXPECT_EQ(framed->value, Of(at));
  EXPECT_TRUE(framed->width < 1280 || framed->height < 1024) << framed->width << "x" << framed->height;
  ASSERT_TRUE(desktop.Key({"F11"}));
  const auto full = Slide([](const testsupport::MappedPart& p) { return p.Has("fullscreen"); });
  ASSERT_TRUE(full) << "F11 in the window\n" << desk.Map();
  EXPECT_EQ(full->value, Of(at));

  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ShowGone()) << "Escape closes the show\n" << desk.Map();

  ASSERT_TRUE(ExitThroughDatabaseMenu(*child));
  EXPECT_EQ(StoredPlacement(u"slideshow.wp.1", false), CRect(0, 0, 1280, 1024)) << "full screen's placement";
  const CRect window = StoredPlacement(u"slideshow.wp.0", false);
  EXPECT_FALSE(window.IsRectEmpty()) << "the window's placement";
  EXPECT_NE(window, CRect(0, 0, 1280, 1024));
}
