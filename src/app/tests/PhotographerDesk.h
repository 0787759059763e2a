#pragma once
// What a photographer uses of the whole program over the library of
// PhotographerLibrary.h, found where the window map shows it and clicked
// and typed through XTest as a hand does it: the tabs and docked panes,
// the trees' rows, the file window's tiles and count line, open menus, the
// metadata panel's rating, label and keywords, the filter pane's panels,
// the category tree's label editor and the program's questions. The
// whole-program tests over the library share it.
//
// Rules:
//  - Every wait is for what the map or the screen shows (Eventually, up to
//    the hang limit); nothing sleeps.
//  - A call that does something for the user answers whether it was done
//    (bool, or an AssertionResult that says what showed instead); a call
//    that looks answers the part or window as shown, nothing when it never
//    met the condition.
//  - The desk holds one DesktopProgram of the test's install: it stays
//    right over a restart of the program on the same server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/WindowMap.h"
#include "testsupport/XvfbPixels.h"

namespace apptest {

class PhotographerDesk {
 public:
  using Part = testsupport::MappedPart;
  using Window = testsupport::MappedWindow;
  using PartCondition = std::function<bool(const Part&)>;

  explicit PhotographerDesk(testsupport::DesktopProgram desktop) : desktop_(std::move(desktop)) {}
  testsupport::DesktopProgram& Desktop() { return desktop_; }
  // The window map as last written, for a failure's message.
  std::string Map() const { return testsupport::FileBytes(desktop_.MapPath()); }

  static bool Selected(const Part& p) { return p.Has("selected"); }
  static bool Checked(const Part& p) { return p.Has("checked"); }
  // "N of M files", as the file window's count line counts a filtered view.
  static std::string Counted(int shown, int of) {
    return std::to_string(shown) + " of " + std::to_string(of) + " files";
  }

  // ---- tabs and docked panes

  // The part of the kind (a database view's "tab", a docked pane's
  // "panetab") clicked, and awaited chosen.
  bool Choose(const std::string& kind, const std::string& text) {
    const std::optional<Part> part = desktop_.AwaitPart(kind, text);
    return part && desktop_.Click(*part) && desktop_.AwaitPart(kind, text, Selected).value_or(*part).Has("selected");
  }

  // The docked panes' tab of the title ("Filter", "Metadata") on the
  // frame's right, where the metadata panel docks: a pane of the same
  // title may dock on the left too.
  bool ChooseSidePane(const std::string& title) {
    std::optional<Part> tab;
    testsupport::Eventually([&] {
      const std::vector<Part> parts = desktop_.Parts();
      const std::optional<Part> metadata = testsupport::PartOf(parts, "panetab", "Metadata");
      tab.reset();
      for (const Part& p : parts)
        if (metadata && p.kind == "panetab" && p.text == title && p.window == metadata->window) tab = p;
      return tab.has_value();
    });
    const auto chosen = [&](const Part& p) { return p.kind == "panetab" && p.window == tab->window && p.text == title && p.Has("selected"); };
    return tab && desktop_.Click(*tab) && testsupport::Eventually([&] {
             const std::vector<Part> parts = desktop_.Parts();
             return std::any_of(parts.begin(), parts.end(), chosen);
           });
  }

  // ---- tree rows: a folder, a timeline node, a category; their counts
  // may follow the name ("library (0 / 150)")

  static bool IsRow(const Part& p, const std::string& name) {
    return p.kind == "treeitem" && (p.text == name || p.text.rfind(name + " (", 0) == 0);
  }
  // The last shown row of the name that meets the condition (none: any).
  std::optional<Part> Row(const std::string& name, const PartCondition& condition = {}) const {
    std::optional<Part> row;
    testsupport::Eventually([&] {
      row.reset();
      for (const Part& p : desktop_.Parts())
        if (IsRow(p, name) && (!condition || condition(p))) row = p;
      return row.has_value();
    });
    return row;
  }
  bool HasRow(const std::string& name) const {
    const std::vector<Part> parts = desktop_.Parts();
    return std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return IsRow(p, name); });
  }
  // The row clicked in its middle once it shows.
  bool ClickRow(const std::string& name) {
    const std::optional<Part> row = Row(name);
    return row && desktop_.Click(*row);
  }
  // A timeline's node opened down to the day ({"2024", "June", "01
  // Saturday"}) as the user opens it: each level that is not open yet
  // clicked, awaited chosen and opened with the space bar until the next
  // level shows; the day clicked and awaited chosen. A space that went
  // elsewhere (a file window that shows the node's files may hold the
  // keyboard) is pressed again after another click on the node.
  bool OpenTimelineDay(const std::vector<std::string>& levels) {
    constexpr std::chrono::seconds kOpened{20};
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
      const auto open = [&] { return HasRow(levels[k + 1]); };
      bool opened = open();
      for (int attempt = 0; !opened && attempt < 3; ++attempt)
        opened = ClickRow(levels[k]) && Row(levels[k], Selected) && desktop_.Key({"space"}) &&
                 testsupport::Eventually(open, kOpened);
      if (!opened) return false;
    }
    return !levels.empty() && ClickRow(levels.back()) && Row(levels.back(), Selected);
  }
  // The row's text (or its icon) clicked, not its empty end, and the row
  // awaited chosen.
  ::testing::AssertionResult ChooseRow(const std::string& name) {
    const std::optional<Part> row = Row(name);
    if (!row) return ::testing::AssertionFailure() << "no row " << name << "\n" << Map();
    if (!desktop_.ClickAt(row->x + 6, row->CentreY()) || !Row(name, Selected))
      return ::testing::AssertionFailure() << name << " not chosen\n" << Map();
    return ::testing::AssertionSuccess();
  }
  // The row chosen, then opened by Right.
  ::testing::AssertionResult OpenRow(const std::string& name) {
    ::testing::AssertionResult chosen = ChooseRow(name);
    if (chosen && !desktop_.Key({"Right"})) return ::testing::AssertionFailure() << "Right not pressed";
    return chosen;
  }
  // The folder tree opened down to the library's folders where it is not
  // yet, and the library's folder chosen.
  ::testing::AssertionResult ChooseLibraryFolder(const std::string& folder) {
    const std::string path[] = {"/", "library", folder};
    for (size_t k = 0; k + 1 < std::size(path); ++k)
      if (!HasRow(path[k + 1]))
        if (::testing::AssertionResult opened = OpenRow(path[k]); !opened) return opened;
    return ChooseRow(folder);
  }

  // ---- the file window

  // The names of the tiles that show.
  std::set<std::string> Tiles() const {
    std::set<std::string> names;
    for (const Part& p : desktop_.Parts())
      if (p.kind == "tile") names.insert(p.text);
    return names;
  }
  // Once the tiles that show are these.
  bool TilesAre(const std::set<std::string>& names) const {
    return testsupport::Eventually([&] { return Tiles() == names; });
  }
  // The tile clicked, alone or added to the selection with Ctrl held, and
  // awaited selected.
  bool SelectTile(const std::string& name) { return ClickTile(name, ""); }
  bool AddTile(const std::string& name) { return ClickTile(name, "ctrl"); }
  // Once the count line begins with the text (and the condition holds);
  // the line as last shown when not.
  ::testing::AssertionResult ShowsCount(const std::string& begins, const std::function<bool()>& also = {}) const {
    std::string line = "(no count shown)";
    const bool shown = testsupport::Eventually([&] {
      const std::optional<Part> caption = FirstPart("caption");
      if (caption) line = caption->text;
      return caption && caption->text.rfind(begins, 0) == 0 && (!also || also());
    });
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the count line shows \"" << line << "\" for \"" << begins << "\" with "
                                         << Tiles().size() << " tiles";
  }

  // ---- menus and questions

  // The enabled entry of the open menu (its access key's mark left out)
  // once it stands still: a menu is mapped where the toolkit first puts it
  // and moved to its place after. As last shown when it stays disabled.
  std::optional<Part> MenuEntry(const std::string& text) const {
    std::optional<Part> entry, before;
    testsupport::Eventually([&] {
      before = entry;
      entry.reset();
      for (const Part& p : desktop_.Parts()) {
        std::string shown = p.text;
        std::erase(shown, '&');
        if (p.kind == "menuitem" && shown == text) entry = p;
      }
      return entry && before && entry->x == before->x && entry->y == before->y && !entry->Has("disabled");
    });
    return entry;
  }
  bool MenuClosed() const {
    return testsupport::Eventually([&] {
      const std::vector<Part> parts = desktop_.Parts();
      return std::none_of(parts.begin(), parts.end(), [](const Part& p) { return p.kind == "menuitem"; });
    });
  }
  // The question's button ("&Yes") clicked where it shows; false when it never showed.
  bool Answer(const char* button) {
    std::optional<Window> target;
    return testsupport::Eventually([&] { return (target = WindowOf("BUTTON", button)).has_value(); }) &&
           desktop_.Click(*target);
  }

  // ---- the metadata panel

  // The metadata pane's Edit Layouts button (the left part of its split
  // button) clicked: the layout editor shows its tree, the root "Layouts"
  // and a stored layout under it; its Cancel closes it again.
  ::testing::AssertionResult OpenAndCancelLayoutEditor() {
    std::optional<Part> button;
    if (!testsupport::Eventually([&] {
          for (const Part& p : desktop_.Parts())
            if (p.kind == "toolbutton" && p.value == "45763" && !p.Has("disabled")) button = p;
          return button.has_value();
        }))
      return ::testing::AssertionFailure() << "no Edit Layouts button";
    if (!desktop_.ClickAt(button->x + 8, button->CentreY()))
      return ::testing::AssertionFailure() << "the button could not be clicked";
    const std::optional<Part> root = desktop_.AwaitPart("treeitem", "Layouts");
    const auto layouts = [&] {
      const std::vector<Part> parts = desktop_.Parts();
      return std::count_if(parts.begin(), parts.end(), [&](const Part& p) {
        return p.kind == "treeitem" && p.window == root->window && p.text != "Layouts";
      });
    };
    if (!root || !testsupport::Eventually([&] { return layouts() > 0; }))
      return ::testing::AssertionFailure() << "the editor shows no tree of the layouts";
    if (!Answer("Cancel")) return ::testing::AssertionFailure() << "the editor has no Cancel";
    if (!testsupport::Eventually([&] { return !testsupport::PartOf(desktop_.Parts(), "treeitem", "Layouts"); }))
      return ::testing::AssertionFailure() << "the editor stays";
    return ::testing::AssertionSuccess();
  }

  // The panel's rating and label rows, and the left edge of their values:
  // where the label row's first swatch (a colour of its own) begins, less
  // the grid's margin; nothing before the row is drawn. The rating row is
  // the label's neighbour, not the list of all tags' row of the name.
  struct Marks {
    Part rating, label;
    int column = 0;
  };
  std::optional<Marks> PanelMarks() const {
    const std::optional<Part> label = desktop_.AwaitPart("mdrow", "Label");
    std::optional<Part> rating;
    if (label)
      testsupport::Eventually([&] {
        for (const Part& p : desktop_.Parts())
          if (p.kind == "mdrow" && p.text == "Rating" && p.window == label->window) rating = p;
        return rating.has_value();
      });
    if (!rating) return std::nullopt;
    std::optional<Marks> marks;
    testsupport::Eventually([&] {
      const std::vector<unsigned long> line =
          testsupport::XvfbPixels(desktop_.Display(), label->x, label->y + 8, label->width, 1);
      for (size_t x = 0; x < line.size(); ++x) {
        const int r = line[x] >> 16 & 0xFF, g = line[x] >> 8 & 0xFF, b = line[x] & 0xFF;
        if (std::max({r, g, b}) - std::min({r, g, b}) > 100) {
          marks = Marks{*rating, *label, label->x + static_cast<int>(x) - 2};
          return true;
        }
      }
      return false;
    });
    return marks;
  }
  // The middle of the rating row's star (1 to 5): 16-pixel stars 4 pixels
  // apart, 2 pixels into the value column.
  static int StarX(const Marks& marks, int star) { return marks.column + 2 + (star - 1) * 20 + 8; }
  // Whether the rating row shows its star lit: the gold star at full
  // strength (its middle is a pale gold), not faint over the panel's dark
  // face.
  bool StarLit(const Marks& marks, int star) const {
    const std::vector<unsigned long> p =
        testsupport::XvfbPixels(desktop_.Display(), StarX(marks, star), marks.rating.CentreY(), 1, 1);
    if (p.empty()) return false;
    const int r = p[0] >> 16 & 0xFF, g = p[0] >> 8 & 0xFF, b = p[0] & 0xFF;
    return r >= 180 && g >= 120 && r - b >= 40;
  }
  // The colours of the stars' middles and where the row lies, for a
  // failure's message.
  std::string StarColours(const Marks& marks) const {
    std::string out;
    char text[16];
    for (int star = 1; star <= 5; ++star)
      for (const unsigned long p :
           testsupport::XvfbPixels(desktop_.Display(), StarX(marks, star), marks.rating.CentreY(), 1, 1)) {
        std::snprintf(text, sizeof text, " %06lx", p & 0xFFFFFF);
        out += text;
      }
    const Part& row = marks.rating;
    return out + " (column " + std::to_string(marks.column) + ", row " + std::to_string(row.x) + "," +
           std::to_string(row.y) + " " + std::to_string(row.width) + "x" + std::to_string(row.height) + ")";
  }
  // Once the panel shows the rating (0 to 5) of the file it shows: a click
  // before that would go to the values it replaces; then the star clicked
  // and awaited lit.
  ::testing::AssertionResult RateInPanel(const Marks& marks, int shown, int stars) {
    const auto shows = [&] {
      return (shown == 0 || StarLit(marks, shown)) && (shown == 5 || !StarLit(marks, shown + 1));
    };
    if (!testsupport::Eventually(shows))
      return ::testing::AssertionFailure() << "the panel does not show the rating " << shown << ":" << StarColours(marks);
    if (!desktop_.ClickAt(StarX(marks, stars), marks.rating.CentreY()) ||
        !testsupport::Eventually([&] { return StarLit(marks, stars); }))
      return ::testing::AssertionFailure() << "the star " << stars << " is not lit:" << StarColours(marks);
    return ::testing::AssertionSuccess();
  }
  // The label row's first swatch, the database's first label, clicked.
  bool LabelInPanel(const Marks& marks) { return desktop_.ClickAt(marks.column + 2 + 6, marks.label.y + 2 + 6); }
  // The Keywords row of the panel's list of all tags, in view: the preview
  // below the panel gives up its room, the panels above the row are folded
  // by their captions. Each change is awaited where it shows (the panel
  // taller, the rows moved): a row read before it would be clicked where
  // another row comes to lie.
  std::optional<Part> KeywordsRow() {
    const auto panel = [&] { return WindowOf("AfxWnd", "Metadata"); };
    const auto inView = [&](const Part& row) {
      const std::optional<Window> shown = panel();
      return shown && row.y >= shown->y && row.y + row.height <= shown->y + shown->height - 24;
    };
    const auto row = [&] { return testsupport::PartOf(desktop_.Parts(), "mdrow", "Keywords"); };
    constexpr std::chrono::seconds kMoved{3};
    const std::optional<Window> before = panel();
    const std::optional<Window> preview = WindowOf("AfxWnd", "Preview");
    if (before && preview && preview->y > before->y + before->height &&
        desktop_.Drag(before->CentreX(), (before->y + before->height + preview->y) / 2, before->CentreX(),
                      preview->y + preview->height - 30))
      testsupport::Eventually([&] { return panel().value_or(*before).height > before->height; }, kMoved);
    for (const char* caption : {"Camera", "Histogram"}) {
      const std::optional<Part> shown = row();
      if (shown && inView(*shown)) return shown;
      if (const std::optional<Window> bar = WindowOf("AfxWnd", caption)) desktop_.ClickAt(bar->x + 40, bar->CentreY());
      testsupport::Eventually([&] { return row() && (!shown || row()->y != shown->y); }, kMoved);
    }
    const std::optional<Part> shown = row();
    return shown && inView(*shown) ? shown : std::nullopt;
  }
  // The keywords edited in place: the row double-clicked, its text chosen
  // whole in the editor that opens over it and typed over ("beach;
  // sunset"), Return; once the row shows them.
  bool EditKeywords(const std::string& keywords) {
    const std::optional<Part> row = KeywordsRow();
    const auto editorOver = [&] {
      const std::vector<Window> map = desktop_.Map();
      return std::any_of(map.begin(), map.end(), [&](const Window& w) {
        return w.className == "EDIT" && w.height > 0 && w.y <= row->CentreY() && row->CentreY() < w.y + w.height &&
               w.x >= row->x && w.x < row->x + row->width;
      });
    };
    // On a machine busy enough that the server takes the two clicks for two
    // single ones, the user double-clicks again.
    // The value's end of the row: the label column takes as much of the
    // row as its longest label needs.
    const auto value = [&] {
      Part end = *row;
      end.x = row->x + row->width - 30;
      end.width = 20;
      return end;
    };
    const auto open = [&] { return desktop_.DoubleClick(value()) && testsupport::Eventually(editorOver); };
    return row && (open() || open()) && desktop_.Key({"ctrl+a"}) && desktop_.Type(keywords) &&
           desktop_.Key({"Return"}) && ShowsKeywords(keywords);
  }
  // Once the panel's Keywords row shows them.
  bool ShowsKeywords(const std::string& keywords) const {
    const auto shows = [&](const Part& p) { return p.value == keywords; };
    return shows(desktop_.AwaitPart("mdrow", "Keywords", shows).value_or(Part{}));
  }

  // ---- the filter pane: panels under captions with their switches

  // A panel's caption bar (its text the panel's name) while shown. A
  // panel of a chosen tag names it after its own name ("Metadata Values:
  // 'Keywords'").
  std::optional<Window> Caption(const char* panel) const {
    std::optional<Window> bar;
    const std::string named = std::string(panel) + ": ";
    testsupport::Eventually([&] {
      bar.reset();
      for (const Window& w : desktop_.Map())
        if (w.className == "AfxWnd" && w.height > 0 && (w.text == panel || w.text.rfind(named, 0) == 0)) bar = w;
      return bar.has_value();
    });
    return bar;
  }
  // The panel's switch: the check box in its caption bar.
  std::optional<Window> Switch(const char* panel) const {
    const std::optional<Window> bar = Caption(panel);
    if (!bar) return std::nullopt;
    for (const Window& w : desktop_.Map())
      if (w.className == "BUTTON" && w.checked >= 0 && Inside(w, *bar)) return w;
    return std::nullopt;
  }
  // The panel switched on or off by its check box, and awaited so.
  ::testing::AssertionResult SwitchPanel(const char* panel, bool on) {
    const std::optional<Window> box = Switch(panel);
    if (!box) return ::testing::AssertionFailure() << "no switch on " << panel << "\n" << Map();
    if (box->checked != on && !desktop_.Click(*box)) return ::testing::AssertionFailure() << "not clicked";
    if (!testsupport::Eventually([&] { return Switch(panel).value_or(Window{}).checked == on; }))
      return ::testing::AssertionFailure() << panel << " not switched " << (on ? "on" : "off") << "\n" << Map();
    return ::testing::AssertionSuccess();
  }
  // A window of the class inside the panel's form (the dialog named as the panel).
  std::optional<Window> InForm(const char* panel, const std::string& className, const char* text = nullptr) const {
    std::optional<Window> found;
    testsupport::Eventually([&] {
      const std::vector<Window> map = desktop_.Map();
      const std::optional<Window> form = testsupport::MappedWindowOf(map, "#32770", panel);
      found.reset();
      if (!form || form->height == 0) return false;
      // A collapsed panel's form above has no height, but its controls keep
      // theirs and may reach into this form from its top: of two, the lower.
      for (const Window& w : map)
        if (w.className == className && (!text || w.text == text) && Inside(w, *form) && (!found || w.y > found->y))
          found = w;
      return found.has_value();
    });
    return found;
  }
  // The values panel opened by its caption's arrow and given the tag
  // ("Composite\\Keywords") in its tag dialog: on its Search tab the group
  // and the name typed into the pattern boxes and found, the tag's item
  // double-clicked into the chosen tags, and OK.
  ::testing::AssertionResult ShowValuesOf(const std::string& tag) {
    const std::optional<Window> caption = Caption(kValues);
    if (!caption || !desktop_.ClickAt(caption->x + 5, caption->CentreY()))
      return ::testing::AssertionFailure() << "no values panel\n" << Map();
    const std::optional<Window> browse = InForm(kValues, "BUTTON", "...");
    if (!browse || !desktop_.Click(*browse)) return ::testing::AssertionFailure() << "no tag button\n" << Map();
    const std::optional<Window> tags = desktop_.AwaitWindow("#32770", "Choose Tags", [](const Window& w) { return w.topLevel; });
    if (!tags) return ::testing::AssertionFailure() << "no tag dialog\n" << Map();
    const auto inDialog = [&](const Window& w) {
      return w.x >= tags->x && w.y >= tags->y && w.y < tags->y + tags->height && w.x < tags->x + tags->width;
    };
    // The Search tab shows the group's and the tag's pattern boxes, top to
    // bottom; the tag's group and name typed into them, then Find.
    const std::optional<Part> search = desktop_.AwaitPart("tab", "Search", [&](const Part& p) {
      return p.x >= tags->x && p.y >= tags->y && p.y < tags->y + tags->height;
    });
    if (!search || !desktop_.Click(*search)) return ::testing::AssertionFailure() << "no Search tab\n" << Map();
    // Each box beside its label, as a user finds it: the nearest one right
    // of it in this dialog. The panes behind the dialog have boxes of their
    // own on the same line, which the dialog covers.
    const auto besideLabel = [&](const char* label) -> std::optional<Window> {
      const std::optional<Window> text = desktop_.AwaitWindow("STATIC", label, inDialog);
      if (!text) return std::nullopt;
      std::optional<Window> box;
      testsupport::Eventually([&] {
        box.reset();
        for (const Window& w : desktop_.Map())
          if (w.className == "COMBOBOX" && w.height > 0 && inDialog(w) && w.x > text->x &&
              std::abs(w.CentreY() - text->CentreY()) < 8 && (!box || w.x < box->x))
            box = w;
        return box.has_value();
      });
      return box;
    };
    std::vector<Window> boxes;
    for (const char* label : {"Group:", "Tag:"})
      if (const std::optional<Window> box = besideLabel(label)) boxes.push_back(*box);
    const std::string group = tag.substr(0, tag.find('\\'));
    const std::string name = tag.substr(tag.rfind('\\') + 1);
    // What a box shows, read from the map.
    const auto textOf = [&](const Window& box) {
      for (const Window& w : desktop_.Map())
        if (w.handle == box.handle) return w.text;
      return std::string();
    };
    // The box's text taken back a key at a time from its end, then typed.
    // A click in the field drops the box's list; the second closes it.
    const auto typeInto = [&](const Window& box, const std::string& text) {
      if (!desktop_.ClickAt(box.x + 10, box.CentreY()) || !desktop_.ClickAt(box.x + 10, box.CentreY()) ||
          !desktop_.Key({"End"}))
        return false;
      for (size_t i = textOf(box).size(); i > 0; --i)
        if (!desktop_.Key({"BackSpace"})) return false;
      return desktop_.Type(text);
    };
    if (boxes.size() != 2) return ::testing::AssertionFailure() << "no pattern boxes\n" << Map();
    // Typed again until both show what was typed.
    const auto shows = [&](const Window& box, const std::string& text) {
      return testsupport::Eventually([&] { return textOf(box) == text; }, std::chrono::seconds(3));
    };
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt)
      typed = typeInto(boxes[0], group) && typeInto(boxes[1], name) && shows(boxes[0], group) && shows(boxes[1], name);
    if (!typed) return ::testing::AssertionFailure() << "the patterns were not typed\n" << Map();
    const std::optional<Window> find = desktop_.AwaitWindow("BUTTON", "Find", inDialog);
    if (!find || !desktop_.Click(*find)) return ::testing::AssertionFailure() << "no Find button\n" << Map();
    // The search's tree lists the group with its tags below it, indented;
    // the tag's item double-clicked joins the chosen tags, and OK takes them.
    std::optional<Part> row;
    std::string shown;
    const bool listed = testsupport::Eventually([&] {
      std::optional<Part> groupItem;
      row.reset();
      shown.clear();
      for (const Part& p : desktop_.Parts())
        if (p.kind == "treeitem" && p.x >= tags->x && p.y >= tags->y && p.y < tags->y + tags->height) {
          shown += " [" + p.text + "]";
          if (p.text == group && !groupItem) groupItem = p;
          else if (groupItem && !row && p.window == groupItem->window && p.y > groupItem->y && p.x > groupItem->x &&
                   p.text == name)
            row = p;
        }
      return row.has_value();
    });
    if (!listed) return ::testing::AssertionFailure() << "the tags listed:" << shown << "\n" << Map();
    const auto chosen = [&] {
      for (const Part& p : desktop_.Parts())
        if (p.kind == "listitem" && p.y >= row->y && p.y < tags->y + tags->height && p.x >= tags->x && Holds(p.text, name))
          return true;
      return false;
    };
    // The row reaches the tree's right edge, its name only its left end: a
    // click right of the name selects nothing. Double-clicked on the name.
    Part onName = *row;
    onName.width = std::min(row->width, 24);
    if (!desktop_.DoubleClick(onName) || !testsupport::Eventually(chosen))
      return ::testing::AssertionFailure() << "the tag was not chosen\n" << Map();
    const std::optional<Window> ok = desktop_.AwaitWindow("BUTTON", "OK", inDialog);
    if (!ok || !desktop_.Click(*ok) ||
        !testsupport::Eventually([&] { return !testsupport::MappedWindowOf(desktop_.Map(), "#32770", "Choose Tags"); }))
      return ::testing::AssertionFailure() << "the tag dialog stayed";
    return ::testing::AssertionSuccess();
  }
  // The values panel's row of the value, whole, once it meets the
  // condition. A row the filter pane's end hides is brought into view as
  // a user brings it: the wheel turned over the panel's caption scrolls
  // the pane.
  std::optional<Part> Value(const std::string& text, const PartCondition& condition = {}) {
    const std::optional<Window> list = InForm(kValues, "LISTBOX");
    if (!list) return std::nullopt;
    std::optional<Part> found;
    testsupport::Eventually([&] {
      found.reset();
      // A row cut by the pane's end is lower than the others.
      const std::vector<Part> rows = PartsOf(list->handle, "listitem");
      int full = 0;
      for (const Part& p : rows) full = std::max(full, p.height);
      for (const Part& p : rows)
        if (p.text == text && p.height == full) found = p;
      if (!found && !rows.empty())
        if (const std::optional<Window> bar = Caption(kValues)) desktop_.Wheel(bar->CentreX(), bar->CentreY(), 1);
      return found && (!condition || condition(*found));
    });
    // A row that never came to the condition is not the row asked for.
    return found && (!condition || condition(*found)) ? found : std::nullopt;
  }
  // The value's check box clicked, which turns it in turn (included,
  // excluded, neither), until the row shows the state.
  ::testing::AssertionResult CheckValue(const std::string& text, const PartCondition& state) {
    const std::optional<Part> row = Value(text);
    if (!row) return ::testing::AssertionFailure() << "no value " << text << "\n" << Map();
    if (!desktop_.ClickAt(row->x + row->height / 2, row->CentreY()) || !Value(text, state))
      return ::testing::AssertionFailure() << text << " did not take the state\n" << Map();
    return ::testing::AssertionSuccess();
  }
  // The ratings panel switched on and its mark ("5") chosen.
  ::testing::AssertionResult FilterByMark(const std::string& mark) {
    if (::testing::AssertionResult on = SwitchPanel("Ratings and Labels", true); !on) return on;
    const std::optional<Part> button = desktop_.AwaitPart("mark", mark);
    if (!button || !desktop_.Click(*button) || !desktop_.AwaitPart("mark", mark, Checked).value_or(*button).Has("checked"))
      return ::testing::AssertionFailure() << "the mark " << mark << " not chosen\n" << Map();
    return ::testing::AssertionSuccess();
  }
  static constexpr const char* kValues = "Metadata Values";
  static constexpr const char* kKeywordsTag = "Composite\\Keywords";

  // ---- the category tree's label editor

  // An edit box shown inside the category tree.
  bool Editing() const {
    const std::vector<Window> map = desktop_.Map();
    const auto tree = testsupport::MappedWindowOf(map, "SysTreeView32");
    return tree && std::any_of(map.begin(), map.end(), [&](const Window& w) { return w.className == "EDIT" && Inside(w, *tree); });
  }
  // The label editor a new category opened, given the name and Return.
  bool NameNewCategory(const std::string& name) {
    return Row("New category", Selected) && testsupport::Eventually([&] { return Editing(); }) && desktop_.Type(name) &&
           desktop_.Key({"Return"}) && testsupport::Eventually([&] { return !Editing(); });
  }

 private:
  static bool Inside(const Window& w, const Window& in) {
    return w.x >= in.x && w.y >= in.y && w.x + w.width <= in.x + in.width && w.y + w.height <= in.y + in.height;
  }
  static bool Holds(std::string text, std::string name) {
    const auto lower = [](std::string& s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(text);
    lower(name);
    return text.find(name) != std::string::npos;
  }
  std::optional<Window> WindowOf(const std::string& className, const char* text) const {
    return testsupport::MappedWindowOf(desktop_.Map(), className, text);
  }
  std::optional<Part> FirstPart(const std::string& kind) const {
    for (const Part& p : desktop_.Parts())
      if (p.kind == kind) return p;
    return std::nullopt;
  }
  std::vector<Part> PartsOf(const std::string& handle, const std::string& kind) const {
    std::vector<Part> parts;
    for (const Part& p : desktop_.Parts())
      if (p.window == handle && p.kind == kind) parts.push_back(p);
    return parts;
  }
  bool ClickTile(const std::string& name, const std::string& modifier) {
    const std::optional<Part> tile = desktop_.AwaitPart("tile", name);
    return tile && (modifier.empty() ? desktop_.Click(*tile) : desktop_.ClickWith(modifier, *tile)) &&
           desktop_.AwaitPart("tile", name, Selected).value_or(*tile).Has("selected");
  }

  testsupport::DesktopProgram desktop_;
};

}  // namespace apptest
