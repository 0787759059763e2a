// The whole program over the photographer's library (PhotographerLibrary.h)
// with its viewer, driven as a person drives it: Enter on the family
// folder's chosen first tile opens the viewer at that picture and Escape
// closes it; a double click on the tile opens it over the folder's files at
// that picture, over the whole screen; Right and Left show the next and the
// previous picture; the strip below the picture lists the folder's files
// with the shown one selected, and a click on a thumbnail shows that file;
// F11 takes the viewer to a window of its own, over the
// screen again and back to the same place; Escape goes back to the file
// window with the last shown picture focused; Enter opens it again in its
// window, where the View menu's Viewer Full Screen and the picture's context
// menu take it over the screen with the keyboard (F11 brings it back,
// Escape closes it), and the View menu's Viewer closes it. Once the program
// has ended, the settings store holds the viewer's two placements under
// their own keys.
// A picture with two faces stored before the program starts: in the viewer
// a click selects the first, F2 opens its name editor under it, the typed
// name and Enter name it; a click on the second and Delete take it off the
// picture. The next picture stores what is left, one named face, and
// coming back shows it so; the catalogue's rows hold it after the end.
// The Show menu's keys there show and hide the histogram over the picture
// and the annotation panel beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/PhotographerDesk.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbPixels.h"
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
  // The annotation objects the shown picture's window lists, left to right,
  // once there are that many.
  std::vector<testsupport::MappedPart> Annotations(size_t count) const {
    std::vector<testsupport::MappedPart> shown;
    testsupport::Eventually([&] {
      shown.clear();
      for (const testsupport::MappedPart& p : Desktop().Parts())
        if (p.kind == "viewerannotation") shown.push_back(p);
      return shown.size() == count;
    });
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    return shown;
  }
  // How many pixels of the part's rectangle (grown by a few pixels for the
  // handles a selected object draws around it) the screen shows other than
  // the picture's colour.
  int Drawn(const testsupport::MappedPart& part, unsigned long picture) const {
    constexpr int kAround = 6;
    const std::vector<unsigned long> pixels = testsupport::XvfbPixels(
        display_, part.x - kAround, part.y - kAround, part.width + 2 * kAround, part.height + 2 * kAround);
    if (pixels.empty()) return -1;
    return int(std::count_if(pixels.begin(), pixels.end(), [&](unsigned long p) { return !Near(p, picture); }));
  }
  // Two screen pixels of about the same colour (a JPEG's one colour varies a little).
  static bool Near(unsigned long a, unsigned long b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 24) return false;
    return true;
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
  const std::string tileWindow = desktop.WindowAt(first->CentreX(), first->CentreY());
  ASSERT_FALSE(tileWindow.empty());
  ASSERT_TRUE(desktop.Key({"Return"}));
  EXPECT_TRUE(Showing("IMG_4001.jpg")) << "Enter on the focused tile\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ViewerGone()) << desk.Map();

  // The viewer gone from the screen too, not only from the program's map:
  // a double click the server still gave to its window would open nothing.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return desktop.WindowAt(first->CentreX(), first->CentreY()) == tileWindow; }))
      << "the viewer's window still covers the tile\n" << desk.Map();
  ASSERT_TRUE(desktop.DoubleClick(*first));
  std::optional<testsupport::MappedPart> shown = Showing("IMG_4001.jpg");
  ASSERT_TRUE(shown) << desk.Map();
  EXPECT_EQ(shown->value, "1/" + std::to_string(lib::kFamily.files)) << "the folder's files";
  EXPECT_EQ(shown->state, "mode 1");
  // The picture spans the screen above the strip and the viewer's status bar.
  EXPECT_TRUE(testsupport::Eventually([&] {
    const std::optional<testsupport::MappedWindow> w = WindowOf(shown->window);
    return w && w->x == 0 && w->y == 0 && w->width == 1280 && w->height > 800 && w->height < 1024 - 100;
  })) << desk.Map();

  struct Step {
    const char* key;
    const char* shows;
  };
  for (const Step& step : {Step{"Right", "IMG_4002.jpg"}, Step{"Right", "IMG_4003.jpg"}, Step{"Left", "IMG_4002.jpg"}}) {
    ASSERT_TRUE(desktop.Key({step.key}));
    EXPECT_TRUE(Showing(step.shows)) << step.key << "\n" << desk.Map();
  }
  // The strip lists the folder's files, the shown one selected; a click on
  // a thumbnail shows its file, and the keys go on from there.
  EXPECT_TRUE(desktop.AwaitPart("viewerthumb", "IMG_4002.jpg", [](const testsupport::MappedPart& p) {
    return p.Has("selected");
  })) << desk.Map();
  const std::optional<testsupport::MappedPart> thumb = desktop.AwaitPart("viewerthumb", "IMG_4001.jpg");
  ASSERT_TRUE(thumb && desktop.Click(*thumb)) << desk.Map();
  EXPECT_TRUE(Showing("IMG_4001.jpg")) << "a click on its thumbnail\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"Right"}));
  EXPECT_TRUE(Showing("IMG_4002.jpg")) << "Right after the click\n" << desk.Map();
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
    return r && r->TopLeft() == CPoint(0, 0) && r->Width() == 1280 && r->bottom > 800;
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

TEST_F(OrvidaViewer, AFaceNamedInItsEditorAndOneDeletedWithTheKeyAreStoredWithThePicture) {
  const std::string picture = std::string(lib::kFamily.name) + "/IMG_4001.jpg";
  ASSERT_TRUE(library_.StoreFaces(picture, u"Persons",
                                  {Gdiplus::RectF(0.1f, 0.15f, 0.15f, 0.2f), Gdiplus::RectF(0.6f, 0.15f, 0.15f, 0.2f)}));
  ASSERT_EQ(library_.StoredAnnotationTags(picture), (std::vector<std::string>{"", ""}));
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();
  ASSERT_TRUE(desk.ChooseLibraryFolder(lib::kFamily.name));
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", "IMG_4001.jpg");
  ASSERT_TRUE(tile && desktop.DoubleClick(*tile)) << desk.Map();
  ASSERT_TRUE(Showing("IMG_4001.jpg")) << desk.Map();

  // Both faces lie over the picture, side by side, each drawn where it lies.
  const std::vector<testsupport::MappedPart> faces = Annotations(2);
  ASSERT_EQ(faces.size(), 2u) << desk.Map();
  for (const testsupport::MappedPart& face : faces) {
    EXPECT_EQ(face.text, "") << "untagged";
    EXPECT_GT(face.width, 100) << "0.15 of the picture's width";
  }
  ASSERT_LT(faces[0].x + faces[0].width, faces[1].x);
  // The picture's colour as the screen shows it, once the picture is drawn
  // (the viewer's background shows first): the camera pictures' colour
  // (testsupport/ImagingPictures.h) left of each face and below them.
  constexpr unsigned long kCameraColour = 0xC06030;
  unsigned long colour = 0;
  const auto pixel = [&](int x, int y) {
    const std::vector<unsigned long> one = testsupport::XvfbPixels(display_, x, y, 1, 1);
    return one.size() == 1 ? one[0] : ~0ul;
  };
  ASSERT_TRUE(testsupport::Eventually([&] {
    colour = pixel(faces[0].x - 30, faces[0].CentreY());
    return Near(colour, kCameraColour) && Near(pixel(faces[1].x - 30, faces[1].CentreY()), kCameraColour) &&
           Near(pixel(faces[1].x - 30, faces[1].y + faces[1].height + 60), kCameraColour);
  })) << std::hex << colour << std::dec << "\n" << desk.Map();
  for (const testsupport::MappedPart& face : faces)
    EXPECT_TRUE(testsupport::Eventually([&] { return Drawn(face, colour) > face.width; })) << Drawn(face, colour);

  // A click selects the first, F2 opens the name's editor just under it,
  // and the name typed with Enter is the face's.
  const auto selected = [&](const testsupport::MappedPart& face) {
    return testsupport::Eventually([&] {
      const std::vector<testsupport::MappedPart> now = Annotations(faces.size());
      return std::any_of(now.begin(), now.end(), [&](const auto& p) { return p.x == face.x && p.Has("selected"); });
    });
  };
  ASSERT_TRUE(desktop.Click(faces[0]));
  ASSERT_TRUE(selected(faces[0])) << desk.Map();
  ASSERT_TRUE(desktop.Key({"F2"}));
  const std::optional<testsupport::MappedWindow> edit = desktop.AwaitWindow("EDIT", nullptr, [&](const auto& w) {
    return w.y >= faces[0].y + faces[0].height - 2 && w.x < faces[0].CentreX() && w.x + w.width > faces[0].CentreX();
  });
  ASSERT_TRUE(edit) << "F2 on the selected face\n" << desk.Map();
  ASSERT_TRUE(desktop.Type("Anna Lee"));
  EXPECT_TRUE(desktop.AwaitWindow("EDIT", "Anna Lee")) << desk.Map();
  ASSERT_TRUE(desktop.Key({"Return"}));
  EXPECT_TRUE(desktop.AwaitPart("viewerannotation", "Anna Lee", [&](const auto& p) { return p.x == faces[0].x; }))
      << "Enter in the editor\n" << desk.Map();
  EXPECT_TRUE(testsupport::Eventually([&] { return !WindowOf(edit->handle).has_value(); })) << "the editor closed\n"
                                                                                         << desk.Map();

  // A click on the second and Delete: it is gone from the picture, the
  // named one stays.
  ASSERT_TRUE(desktop.Click(faces[1]));
  ASSERT_TRUE(selected(faces[1])) << desk.Map();
  ASSERT_TRUE(desktop.Key({"Delete"}));
  const std::vector<testsupport::MappedPart> left = Annotations(1);
  ASSERT_EQ(left.size(), 1u) << "Delete on the selected face\n" << desk.Map();
  EXPECT_EQ(left[0].text, "Anna Lee");
  EXPECT_EQ(left[0].x, faces[0].x);
  EXPECT_TRUE(testsupport::Eventually([&] { return Drawn(faces[1], colour) == 0; }))
      << Drawn(faces[1], colour) << " pixels other than " << std::hex << colour << std::dec
      << " where the deleted face was\n" << desk.Map();
  EXPECT_GT(Drawn(faces[0], colour), faces[0].width);

  // The next picture stores what is left; back at the first, it shows so.
  ASSERT_TRUE(desktop.Key({"Right"}));
  ASSERT_TRUE(Showing("IMG_4002.jpg")) << desk.Map();
  EXPECT_TRUE(testsupport::Eventually([&] {
    return library_.StoredAnnotationTags(picture) == std::vector<std::string>{"Anna Lee"};
  })) << "stored when the viewer moved on";
  ASSERT_TRUE(desktop.Key({"Left"}));
  ASSERT_TRUE(Showing("IMG_4001.jpg")) << desk.Map();
  const std::vector<testsupport::MappedPart> again = Annotations(1);
  ASSERT_EQ(again.size(), 1u) << desk.Map();
  EXPECT_EQ(again[0].text, "Anna Lee");
  EXPECT_EQ(again[0].x, faces[0].x);

  // The Show menu's keys: Ctrl+Shift+H draws the histogram over the
  // picture and takes it away again; Ctrl+Shift+A opens the annotation
  // panel beside the picture, its tool bar's Add Layer button shown, and
  // closes it.
  const auto gadget = [&](const char* name) -> std::optional<testsupport::MappedPart> {
    std::optional<testsupport::MappedPart> found;
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "viewergadget" && p.text == name) found = p;
    return found;
  };
  ASSERT_TRUE(desktop.Key({"ctrl+shift+h"}));
  std::optional<testsupport::MappedPart> histogram;
  ASSERT_TRUE(testsupport::Eventually([&] { return (histogram = gadget("histogram")) && histogram->width > 20; }))
      << "Ctrl+Shift+H\n" << desk.Map();
  const auto drawnInside = [&](const testsupport::MappedPart& part) {
    const std::vector<unsigned long> pixels = testsupport::XvfbPixels(display_, part.x, part.y, part.width, part.height);
    return int(std::count_if(pixels.begin(), pixels.end(), [&](unsigned long p) { return !Near(p, colour); }));
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return drawnInside(*histogram) > histogram->width; }))
      << drawnInside(*histogram) << " pixels of the histogram drawn at " << histogram->x << "," << histogram->y << " "
      << histogram->width << "x" << histogram->height;
  ASSERT_TRUE(desktop.Key({"ctrl+shift+h"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return !gadget("histogram"); })) << "Ctrl+Shift+H again\n" << desk.Map();
  const auto addLayer = [&] {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "toolbutton" && p.value == "46040") return true;
    return false;
  };
  ASSERT_FALSE(addLayer()) << desk.Map();
  ASSERT_TRUE(desktop.Key({"ctrl+shift+a"}));
  EXPECT_TRUE(testsupport::Eventually(addLayer)) << "Ctrl+Shift+A\n" << desk.Map();
  // Its property grid shows the active layer, the picture's one, no mark having the focus.
  const auto gridShows = [&](const char* caption, const char* value) {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "gridrow" && p.text == caption && p.value == value) return true;
    return false;
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return gridShows("Name", "Layer"); })) << "the layer's name\n" << desk.Map();
  ASSERT_TRUE(desktop.Key({"ctrl+shift+a"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return !addLayer(); })) << "Ctrl+Shift+A again\n" << desk.Map();

  ASSERT_TRUE(desktop.Key({"Escape"}));
  ASSERT_TRUE(ViewerGone()) << desk.Map();
  ASSERT_TRUE(ExitThroughDatabaseMenu(*child));
  EXPECT_EQ(library_.StoredAnnotationTags(picture), (std::vector<std::string>{"Anna Lee"}));
}
