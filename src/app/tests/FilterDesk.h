#pragma once
// The filter pane and the file window of the whole program as a test on
// its X server finds them in the window map (testsupport/WindowMap.h): a
// filter panel's caption bar, its switch and the controls of its form, the
// file window's count line and tiles, the folder tree's rows.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/WindowMap.h"

namespace apptest {

inline bool FilterDeskInside(const testsupport::MappedWindow& w, const testsupport::MappedWindow& in) {
  return w.x >= in.x && w.y >= in.y && w.x + w.width <= in.x + in.width && w.y + w.height <= in.y + in.height;
}

// The program's filter panel and file window as the map shows them.
class FilterDesk {
 public:
  explicit FilterDesk(testsupport::DesktopProgram desktop) : desktop_(std::move(desktop)) {}
  testsupport::DesktopProgram& Desktop() { return desktop_; }
  std::string Map() const { return testsupport::FileBytes(desktop_.MapPath()); }

  // A filter panel's caption bar (its text the panel's name) while shown.
  // A panel of a chosen tag names it after its own name ("Metadata Values:
  // 'Keywords'").
  std::optional<testsupport::MappedWindow> Caption(const char* panel) const {
    std::optional<testsupport::MappedWindow> bar;
    const std::string named = std::string(panel) + ": ";
    testsupport::Eventually([&] {
      bar.reset();
      for (const testsupport::MappedWindow& w : desktop_.Map())
        if (w.className == "AfxWnd" && w.height > 0 && (w.text == panel || w.text.rfind(named, 0) == 0)) bar = w;
      return bar.has_value();
    });
    return bar;
  }
  // The panel's switch: the check box in its caption bar.
  std::optional<testsupport::MappedWindow> Switch(const char* panel) const {
    const std::optional<testsupport::MappedWindow> bar = Caption(panel);
    if (!bar) return std::nullopt;
    for (const testsupport::MappedWindow& w : desktop_.Map())
      if (w.className == "BUTTON" && w.checked >= 0 && FilterDeskInside(w, *bar)) return w;
    return std::nullopt;
  }
  // A window of the class inside the panel's form (the dialog named as the panel).
  std::optional<testsupport::MappedWindow> InForm(const char* panel, const std::string& className,
                                                  const char* text = nullptr) const {
    std::optional<testsupport::MappedWindow> found;
    testsupport::Eventually([&] {
      const std::vector<testsupport::MappedWindow> map = desktop_.Map();
      const std::optional<testsupport::MappedWindow> form = testsupport::MappedWindowOf(map, "#32770", panel);
      found.reset();
      if (!form || form->height == 0) return false;
      // A collapsed panel's form above has no height, but its controls keep
      // theirs and may reach into this form from its top: of two, the lower.
      for (const testsupport::MappedWindow& w : map)
        if (w.className == className && (!text || w.text == text) && FilterDeskInside(w, *form) &&
            (!found || w.y > found->y))
          found = w;
      return found.has_value();
    });
    return found;
  }
  // The parts of the window of the handle.
  std::vector<testsupport::MappedPart> PartsOf(const std::string& handle, const std::string& kind) const {
    std::vector<testsupport::MappedPart> parts;
    for (const testsupport::MappedPart& p : desktop_.Parts())
      if (p.window == handle && p.kind == kind) parts.push_back(p);
    return parts;
  }
  // The file window's count line once it begins with the text, or as last shown.
  std::string AwaitCount(const std::string& begins, const std::function<bool()>& also = {}) const {
    std::string line = "(no count shown)";
    testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> caption = Part("caption");
      if (caption) line = caption->text;
      return caption && caption->text.rfind(begins, 0) == 0 && (!also || also());
    });
    return line;
  }
  std::optional<testsupport::MappedPart> Part(const std::string& kind) const {
    for (const testsupport::MappedPart& p : desktop_.Parts())
      if (p.kind == kind) return p;
    return std::nullopt;
  }
  // The folder tree's row of the name, its counts after it ("library (0 /
  // 141)"); the condition as AwaitPart has it.
  static bool IsRow(const testsupport::MappedPart& p, const std::string& name) {
    return p.kind == "treeitem" && (p.text == name || p.text.rfind(name + " (", 0) == 0);
  }
  std::optional<testsupport::MappedPart> Row(const std::string& name,
                                             const std::function<bool(const testsupport::MappedPart&)>& condition = {},
                                             std::chrono::milliseconds limit = testsupport::kHangLimit) const {
    std::optional<testsupport::MappedPart> row, last;
    testsupport::Eventually(
        [&] {
          row.reset();
          for (const testsupport::MappedPart& p : desktop_.Parts())
            if (IsRow(p, name)) row = last = p;
          return row && (!condition || condition(*row));
        },
        limit);
    return last;
  }
  bool HasRow(const std::string& name) const {
    const std::vector<testsupport::MappedPart> parts = desktop_.Parts();
    return std::any_of(parts.begin(), parts.end(), [&](const testsupport::MappedPart& p) { return IsRow(p, name); });
  }
  // The names of the file window's tiles that show.
  std::set<std::string> Tiles() const {
    std::set<std::string> names;
    for (const testsupport::MappedPart& p : desktop_.Parts())
      if (p.kind == "tile") names.insert(p.text);
    return names;
  }

 private:
  testsupport::DesktopProgram desktop_;
};

// "N of M files" as the file window's caption counts a filtered view.
inline std::string Counted(int shown, int of) { return std::to_string(shown) + " of " + std::to_string(of) + " files"; }

}  // namespace apptest
