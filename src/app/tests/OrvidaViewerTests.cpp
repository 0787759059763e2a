// The whole program over the photographer's library (PhotographerLibrary.h)
// with its viewer, driven as a person drives it: Enter on the family
// folder's chosen first tile opens the viewer at that picture and Escape
// closes it; a double click on the tile opens it over the folder's files at
// that picture, over the whole screen; Right and Left show the next and the
// previous picture; F11 takes the viewer to a window of its own, over the
// screen again and back to the same place; Escape goes back to the file
// window with the last shown picture focused; Enter opens it again in its
// window, where the View menu's Viewer Full Screen and the picture's context
// menu take it over the screen with the keyboard (F11 brings it back,
// Escape closes it), and the View menu's Viewer closes it. Once the program
// has ended, the settings store holds the viewer's two placements under
// their own keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbServer.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

class OrvidaViewer : public PhotographerSession {
 protected:
  // The picture the viewer shows, once it is this one.
  std::optional<testsupport::MappedPart> Showing(const std::string& name) const {
    return Desktop().AwaitPart("viewerfile", name);
  }
  bool ViewerGone() const {
    return testsupport::Eventually([&] {
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "viewerfile") return false;
      return true;
    });
  }
  // A menu's entry chosen by its keys with the main window focused, the
  // entry's key once the menu shows (the viewer is a shown window too).
  bool Choose(testsupport::ProgramChild& child, const char* menuKey, const char* itemKey) {
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child.Pid());
    return DesktopTestsPress(*this, display_, child.Pid(), frame.id, {{menuKey, true}, {itemKey, false}}).has_value();
  }
  std::optional<testsupport::MappedWindow> WindowOf(const std::string& handle) const {
    for (const testsupport::MappedWindow& w : Desktop().Map())
      if (w.handle == handle) return w;
    return std::nullopt;
  }
};

}  // namespace

TEST_F(OrvidaViewer, ADoubleClickAndEnterOpenThePictureTheArrowsStepAndEscapeGoesBackToIt) {
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kFamily.name));
  const std::optional<testsupport::MappedPart> first = desktop.AwaitPart("tile", "IMG_4001.jpg");
  ASSERT_TRUE(first) << desk.Map();

  // Enter on the chosen tile opens the viewer at it; Escape closes it.
  ASSERT_TRUE(desk.SelectTile("IMG_4001.jpg")) << desk.Map();
  ASSERT_TRUE(desktop.Key({"Return"}));
  EXPECT_TRUE(Showing("IMG_4001.jpg")) << "Enter on the focused tile\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ViewerGone()) << desk.Map();

  ASSERT_TRUE(desktop.DoubleClick(*first));
  std::optional<testsupport::MappedPart> shown = Showing("IMG_4001.jpg");
  ASSERT_TRUE(shown) << desk.Map();
  EXPECT_EQ(shown->value, "1/" + std::to_string(lib::kFamily.files)) << "the folder's files";
  EXPECT_EQ(shown->state, "mode 1");
  // The picture spans the screen above the viewer's status bar.
  EXPECT_TRUE(testsupport::Eventually([&] {
    const std::optional<testsupport::MappedWindow> w = WindowOf(shown->window);
    return w && w->x == 0 && w->y == 0 && w->width == 1280 && w->height > 960 && w->height < 1024;
  })) << desk.Map();

  struct Step {
    const char* key;
    const char* shows;
  };
  for (const Step& step : {Step{"Right", "IMG_4002.jpg"}, Step{"Right", "IMG_4003.jpg"}, Step{"Left", "IMG_4002.jpg"}}) {
    ASSERT_TRUE(desktop.Key({step.key}));
    EXPECT_TRUE(Showing(step.shows)) << step.key << "\n" << desk.Map();
  }
  // The grid's keys: four pictures side by side, then one again, the
  // current one kept.
  ASSERT_TRUE(desktop.Key({"ctrl+shift+4"}));
  EXPECT_TRUE(desktop.AwaitPart("viewergrid", "4")) << "Ctrl+Shift+4\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"ctrl+shift+1"}));
  EXPECT_TRUE(desktop.AwaitPart("viewergrid", "1")) << "Ctrl+Shift+1\n" << desk.Map();
  EXPECT_TRUE(Showing("IMG_4002.jpg")) << desk.Map();

  // F11 in the viewer takes it to a window of its own and back, and to the
  // window again at the same place.
  const auto picture = [&](const char* name, const char* mode) -> std::optional<CRect> {
    std::optional<CRect> rect;
    testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> p = Showing(name);
      const std::optional<testsupport::MappedWindow> w = p && p->state == mode ? WindowOf(p->window) : std::nullopt;
      if (w) rect = CRect(w->x, w->y, w->x + w->width, w->y + w->height);
      return rect.has_value();
    });
    return rect;
  };
  const auto fullScreen = [](const std::optional<CRect>& r) {
    return r && r->TopLeft() == CPoint(0, 0) && r->Width() == 1280 && r->bottom > 960;
  };
  ASSERT_TRUE(desktop.Key({"F11"}));
  const std::optional<CRect> windowed = picture("IMG_4002.jpg", "mode 0");
  ASSERT_TRUE(windowed) << "F11 in full screen\n" << desk.Map();
  EXPECT_TRUE(CRect(0, 0, 1280, 1024).PtInRect(windowed->TopLeft()) && !fullScreen(windowed) && windowed->Width() > 400)
      << windowed->left << "," << windowed->top << " " << windowed->Width() << "x" << windowed->Height();
  ASSERT_TRUE(desktop.Key({"F11"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return fullScreen(picture("IMG_4002.jpg", "mode 1")); }))
      << "F11 in the window\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"F11"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return picture("IMG_4002.jpg", "mode 0") == windowed; }))
      << "back at its earlier place\n" << desk.Map();

  // Escape still closes it: the switches left the keyboard in the viewer.
  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ViewerGone()) << desk.Map();
  EXPECT_TRUE(desktop.AwaitPart("tile", "IMG_4002.jpg", [](const testsupport::MappedPart& p) { return p.Has("focused"); }))
      << "the last shown picture\n" << desk.Map();

  // Enter opens it again where it was; the View menu's Viewer Full Screen
  // takes it over the screen with the keyboard: F11 brings it back to its
  // window and Escape closes it.
  ASSERT_TRUE(desktop.Key({"Return"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return picture("IMG_4002.jpg", "mode 0") == windowed; }))
      << "Enter after the viewer's session\n" << desk.Map();
  ASSERT_TRUE(Choose(*child, "alt+v", "f")) << "View, Viewer Full Screen";
  EXPECT_TRUE(testsupport::Eventually([&] { return fullScreen(picture("IMG_4002.jpg", "mode 1")); }))
      << "the View menu\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"F11"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return picture("IMG_4002.jpg", "mode 0") == windowed; }))
      << "F11 after the View menu\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ViewerGone()) << "Escape after the View menu\n" << desk.Map();

  // Enter once more; the picture's context menu marks the window mode and
  // takes the viewer over the screen with the keyboard too: F11 brings it
  // back, and the View menu's Viewer closes it.
  ASSERT_TRUE(desktop.Key({"Return"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return picture("IMG_4002.jpg", "mode 0") == windowed; }))
      << "Enter after the View menu's session\n" << desk.Map();
  const std::optional<testsupport::MappedPart> over = Showing("IMG_4002.jpg");
  ASSERT_TRUE(over && desktop.RightClick(*over)) << desk.Map();
  const std::optional<testsupport::MappedPart> display = desktop.AwaitPart("menuitem", "Display");
  ASSERT_TRUE(display && desktop.Click(*display)) << desk.Map();
  EXPECT_TRUE(desktop.AwaitPart("menuitem", "Viewer in a Window", [](const testsupport::MappedPart& p) {
    return p.Has("checked");
  })) << desk.Map();
  const std::optional<testsupport::MappedPart> full = desktop.AwaitPart("menuitem", "Viewer Full Screen");
  ASSERT_TRUE(full && desktop.Click(*full)) << desk.Map();
  EXPECT_TRUE(testsupport::Eventually([&] { return fullScreen(picture("IMG_4002.jpg", "mode 1")); }))
      << "the context menu\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"F11"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return picture("IMG_4002.jpg", "mode 0") == windowed; }))
      << "F11 after the context menu\n" << desk.Map();
  ASSERT_TRUE(Choose(*child, "alt+v", "v")) << "View, Viewer";
  ASSERT_TRUE(ViewerGone()) << "the View menu's Viewer\n" << desk.Map();

  ASSERT_TRUE(ExitThroughDatabaseMenu(*child));
  EXPECT_EQ(StoredPlacement(u"viewer.wp.0.1"), CRect(0, 0, 1280, 1024)) << "full screen's placement";
  const CRect stored = StoredPlacement(u"viewer.wp.0");
  CRect inside;
  EXPECT_TRUE(inside.IntersectRect(stored, *windowed) && inside == *windowed && stored != CRect(0, 0, 1280, 1024))
      << "the window's placement holds its picture: " << stored.left << "," << stored.top << " " << stored.Width() << "x"
      << stored.Height();
}
