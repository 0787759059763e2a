// How long the desktop program makes a user wait, as whole processes on an
// X server with its window manager (Xvfb 1600 x 1000 and openbox, started
// by the bench): ORVIDA5 from the release build over generated catalogues
// of 1,000 and 100,000 files (DesktopBenchCatalogue.h: 100 folders, a
// stored thumbnail and a rating for every file), driven through the
// server's test extension. Each figure is the time from the input's
// sending to the first frame the server shows with its result
// (DesktopBenchX.h: the damage extension reports every drawing, the
// pixels watched are read after each), median and 95th percentile of
// ORVIDA_DESKTOP_BENCH_ROUNDS (50) rounds:
//   (1) a click on an unselected tile until its selection shows;
//   (2) an arrow key until the next tile shows selected;
//   (3) a click on a folder of the tree until every tile of the file
//       window's first screen shows its thumbnail;
//   (4) a rating filter switched on over the whole catalogue shown (off
//       again and the catalogue shown between rounds, untimed) until the
//       tiles and the count line show its result;
//   (5) a rating set with its key (3, on and off in turn) until the tile shows it;
//   (6) Page Down and Page Up in turn in a folder until the window shows the page;
//   (7) the start with the catalogue until the database view is painted,
//       the first after install (a new user) and a later one (median of 5),
//       as the program logs its age then (FirstStartUser.h).
// The anchor of (1)-(6), in the same run on the same display, timed the
// same way: a bare Qt program of ours (bench/anchors/desktop_latency_anchor:
// QTreeView, QListView in icon mode, QSortFilterProxyModel) over the same
// names, folders, ratings and thumbnails, its icon list laid out as the
// program's file window measures (its size, its cells a row, its rows'
// pitch), so that each input does the same work in both; of (7), the bare Qt program's
// first paint (bench/anchors/first_paint_anchor). The physical bound of
// (1)-(6) is one frame, 16.7 ms, after the input's arrival.
//
// The two programs meet the same load on the shared machine: both stay up
// on the display for (1)-(6), and each figure is timed in blocks of five
// rounds, ORVIDA5's and the anchor's in turn (A B B A A B ...); between
// blocks the window manager brings the program timed next to the front
// (raised and focused, as a click on it would), untimed, and its window is
// let settle before its block. Each round is timed as it would be alone.
//
// Before each round the pointer rests where the round needs it and the
// pixels watched are let settle (the hover look drawn), so a round times
// only its input. A round whose result the window map does not confirm
// counts as failed and is said.
//
// ORVIDA_DESKTOP_BENCH_FILES (1000,100000) lists the catalogue sizes,
// ORVIDA_DESKTOP_BENCH_ROUNDS the rounds of each figure,
// ORVIDA_DESKTOP_BENCH_FIGURES the figures of (1)-(6) timed (all; "1,2"
// for a profile of those two; the keys of (2), (5) and (6) go where the
// clicks of (1) leave them, so those come with (1)); with
// ORVIDA_DESKTOP_BENCH_LOG set the program's log of the timed session goes
// to standard error; ORVIDA_DESKTOP_BENCH_TRACE names a file for a line a
// round (the input's and the frame's moments, and what the wait between
// them saw, to lay beside a scheduler's trace); ORVIDA_DESKTOP_BENCH_SHOTS names a folder for
// pictures of the screen after each figure; with
// ORVIDA_DESKTOP_BENCH_HOLD naming a file the bench writes the program's
// process id and display there once ORVIDA5 is ready over the largest
// catalogue, and waits until the file is removed, so a profiler can be
// attached or the program tried by hand.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopBenchCatalogue.h"
#include "DesktopBenchX.h"
#include "FirstStartUser.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WindowMap.h"
#include "testsupport/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using desktopbench::BenchClock;
using desktopbench::DesktopBenchX;
using desktopbench::ScreenPixels;
using desktopbench::ScreenRect;
using testsupport::MappedPart;

constexpr int kLatencyScreenWidth = 1600;
constexpr int kLatencyScreenHeight = 1000;
constexpr double kLatencyFrameMs = 1000.0 / 60.0;
constexpr auto kLatencyRoundLimit = std::chrono::seconds(20);
constexpr auto kLatencySettle = std::chrono::milliseconds(150);

bool LatencyFail(const std::string& text) {
  std::fprintf(stderr, "desktop_latency_bench: %s\n", text.c_str());
  return false;
}

// One figure's times in milliseconds, and its failed rounds.
struct LatencyFigure {
  std::vector<double> ms;
  int failed = 0;
  bool givenUp = false;
  double Quantile(double q) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(q * sorted.size())) - (q > 0 ? 1 : 0));
    return sorted[at];
  }
};

// A pixel that shows a thumbnail's colour rather than a window's greys.
bool LatencyColourful(unsigned long p) {
  const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b}) > 80;
}

// How many pixels of two reads differ.
size_t LatencyChanged(const ScreenPixels& a, const ScreenPixels& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
  return changed;
}

ScreenRect LatencyRect(const MappedPart& p) { return {p.x, p.y, p.width, p.height}; }

// One program on the display, read through its window map and driven
// through the bench's X connection: the figures' rounds.
class LatencyDriver {
 public:
  LatencyDriver(DesktopBenchX& x, std::string name, std::string mapPath, int rounds)
      : x_(x), name_(std::move(name)), mapPath_(std::move(mapPath)), rounds_(rounds) {}

  std::vector<MappedPart> Parts() const { return testsupport::ReadWindowParts(mapPath_); }
  std::vector<MappedPart> Tiles() const { return Kind("tile"); }
  std::vector<MappedPart> Kind(const std::string& kind) const {
    std::vector<MappedPart> parts;
    for (const MappedPart& p : Parts())
      if (p.kind == kind) parts.push_back(p);
    return parts;
  }
  static bool IsRow(const MappedPart& p, const std::string& name) {
    return p.kind == "treeitem" && (p.text == name || p.text.rfind(name + " (", 0) == 0);
  }
  std::optional<MappedPart> Row(const std::string& name) const {
    for (const MappedPart& p : Parts())
      if (IsRow(p, name)) return p;
    return std::nullopt;
  }
  std::optional<MappedPart> AwaitRow(const std::string& name, const std::function<bool(const MappedPart&)>& condition = {}) const {
    std::optional<MappedPart> row;
    testsupport::Eventually([&] { return (row = Row(name)) && (!condition || condition(*row)); }, kLatencyRoundLimit);
    return row && (!condition || condition(*row)) ? row : std::nullopt;
  }
  std::optional<MappedPart> Tile(const std::string& name) const {
    for (const MappedPart& p : Tiles())
      if (p.text == name) return p;
    return std::nullopt;
  }
  // The tiles that show whole, in the map's order (row by row).
  std::vector<MappedPart> WholeTiles() const {
    std::vector<MappedPart> tiles = Tiles();
    int full = 0;
    for (const MappedPart& p : tiles) full = std::max(full, p.height);
    std::erase_if(tiles, [&](const MappedPart& p) { return p.height < full; });
    return tiles;
  }
  bool FirstTileIs(const std::string& name) const {
    const std::vector<MappedPart> tiles = Tiles();
    return !tiles.empty() && tiles.front().text == name;
  }
  bool AwaitFirstTile(const std::string& name) const {
    return testsupport::Eventually([&] { return FirstTileIs(name); }, kLatencyRoundLimit);
  }

  // ---- preparing: a tree row opened (chosen, then Right) when its children
  // do not show yet, a row chosen
  bool OpenRow(const std::string& name, const std::string& child) {
    if (Row(child)) return true;
    if (!Choose(name)) return LatencyFail("the row " + name + " was not chosen");
    x_.Key("Right");
    return AwaitRow(child).has_value() || LatencyFail("the row " + name + " did not open on " + child);
  }
  bool Choose(const std::string& name) {
    const std::optional<MappedPart> row = AwaitRow(name);
    if (!row) return LatencyFail("no tree row " + name);
    x_.Click(row->x + 6, row->CentreY());
    return AwaitRow(name, [](const MappedPart& p) { return p.Has("selected"); }).has_value();
  }
  // The program pauses the display of a set larger than a screen until it
  // is resumed (its tool bar's pause button, command 45674, checked):
  // resumed, as a user who wants to see the files does.
  bool ShowPaused() {
    std::optional<MappedPart> pause;
    testsupport::Eventually([&] {
      for (const MappedPart& p : Kind("toolbutton"))
        if (p.value == "45674" && p.Has("checked")) pause = p;
      return pause.has_value() || !Tiles().empty();
    }, std::chrono::seconds(10));
    if (pause) x_.Click(pause->CentreX(), pause->CentreY());
    return true;
  }
  void Park() {
    x_.MoveTo(kLatencyScreenWidth - 2, kLatencyScreenHeight - 2);
  }

  // ---- the rounds: prepare says where the pointer rests and returns the
  // watched rectangles; act sends the input; shown decides on the
  // rectangles' reads before and now; confirm asks the map afterwards.
  struct Round {
    std::function<std::vector<ScreenRect>()> prepare;
    std::function<BenchClock::time_point()> act;
    std::function<bool(const std::vector<ScreenPixels>& before, const std::vector<ScreenPixels>& now)> shown;
    std::function<bool()> confirm;
  };
  using RoundMaker = std::function<Round(int)>;
  // Rounds first to first + count - 1 of a figure, into it. Three failures
  // before any success give the figure up: the rest would fail alike, each
  // after the round's limit; they are counted failed without waiting.
  void Run(const RoundMaker& roundOf, int first, int count, LatencyFigure& figure, const char* key) {
    const auto failed = [&] {
      if (++figure.failed >= 3 && figure.ms.empty()) {
        figure.failed = rounds_;
        figure.givenUp = true;
      }
    };
    for (int i = first; i < first + count && !figure.givenUp; ++i) {
      const Round round = roundOf(i);
      const std::vector<ScreenRect> watched = round.prepare();
      if (watched.empty()) {
        failed();
        continue;
      }
      for (const ScreenRect& r : watched) x_.AwaitQuiet(r, kLatencySettle, std::chrono::seconds(3));
      const std::vector<ScreenPixels> before = ReadAll(watched);
      x_.Drain();
      const BenchClock::time_point sent = round.act();
      const std::optional<BenchClock::time_point> seen =
          x_.AwaitFrame(watched, [&] { return round.shown(before, ReadAll(watched)); }, kLatencyRoundLimit);
      TraceRound(key, i, sent, seen);
      if (!seen || (round.confirm && !round.confirm())) {
        failed();
        continue;
      }
      figure.ms.push_back(std::chrono::duration<double, std::milli>(*seen - sent).count());
    }
  }

  DesktopBenchX& X() { return x_; }

  // With ORVIDA_DESKTOP_BENCH_TRACE naming a file, a line a round there:
  // the program, the figure and round, the input's moment and the frame's
  // (monotonic nanoseconds, as perf's clock) and the wait's steps, each
  // milliseconds after the input (DesktopBenchX::FrameStep).
  static FILE* TraceFile() {
    static FILE* const file = [] {
      const char* path = std::getenv("ORVIDA_DESKTOP_BENCH_TRACE");
      return path ? std::fopen(path, "w") : nullptr;
    }();
    return file;
  }
  void TraceRound(const char* key, int i, BenchClock::time_point sent, std::optional<BenchClock::time_point> seen) {
    FILE* out = TraceFile();
    if (!out) return;
    const auto ns = [](BenchClock::time_point t) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    std::fprintf(out, "%s %s %d %lld %lld %.3f |", name_.c_str(), key, i, ns(sent), seen ? ns(*seen) : 0LL,
                 seen ? std::chrono::duration<double, std::milli>(*seen - sent).count() : -1.0);
    for (const DesktopBenchX::FrameStep& step : x_.Steps()) {
      std::fprintf(out, " %c%d", step.kind, step.value);
      if (step.kind == 'D')
        std::fprintf(out, "[%d,%d %dx%d]", step.rect.x, step.rect.y, step.rect.width, step.rect.height);
      std::fprintf(out, "@%.3f", std::chrono::duration<double, std::milli>(step.at - sent).count());
    }
    std::fprintf(out, "\n");
    std::fflush(out);
  }

  // With ORVIDA_DESKTOP_BENCH_SHOTS naming a folder, the screen as a PPM
  // picture there, for a person to see what a figure timed.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("ORVIDA_DESKTOP_BENCH_SHOTS");
    if (!folder) return;
    const ScreenPixels screen = x_.Read({0, 0, kLatencyScreenWidth, kLatencyScreenHeight});
    std::string bytes = "P6\n" + std::to_string(kLatencyScreenWidth) + " " + std::to_string(kLatencyScreenHeight) + "\n255\n";
    for (unsigned long p : screen) bytes += {static_cast<char>(p >> 16 & 0xFF), static_cast<char>(p >> 8 & 0xFF), static_cast<char>(p & 0xFF)};
    FILE* out = std::fopen((std::string(folder) + "/" + name_ + "-" + std::to_string(++shots_) + "-" + name + ".ppm").c_str(), "wb");
    if (!out) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }

 private:
  std::vector<ScreenPixels> ReadAll(const std::vector<ScreenRect>& rects) {
    std::vector<ScreenPixels> reads;
    for (const ScreenRect& r : rects) reads.push_back(x_.Read(r));
    return reads;
  }

  DesktopBenchX& x_;
  std::string name_;
  std::string mapPath_;
  int rounds_;
  int shots_ = 0;
};

// Every read differs from its own before in at least a few pixels.
bool LatencyAllChanged(const std::vector<ScreenPixels>& before, const std::vector<ScreenPixels>& now) {
  for (size_t i = 0; i < before.size(); ++i)
    if (LatencyChanged(before[i], now[i]) < 4) return false;
  return true;
}

// A small square in the thumbnail of a tile: the middle of its upper part.
ScreenRect LatencyThumbProbe(const MappedPart& tile) {
  return {tile.CentreX() - 3, tile.y + tile.height * 2 / 5 - 3, 6, 6};
}

// The figures of one program over one catalogue, by name.
using LatencyFigures = std::map<std::string, LatencyFigure>;

// (3): folders F2 and F3 chosen in turn; every whole tile's thumbnail
// shows a colour, another than before.
LatencyDriver::RoundMaker LatencyFolders(LatencyDriver& d) {
  auto layout = std::make_shared<std::vector<MappedPart>>();
  return [&d, layout](int i) {
    const std::string folder = i % 2 ? "F2" : "F3";
    const std::string first = i % 2 ? "IMG_2.jpg" : "IMG_3.jpg";
    LatencyDriver::Round round;
    round.prepare = [&d, layout, folder] {
      *layout = d.WholeTiles();
      std::vector<ScreenRect> probes;
      const std::optional<MappedPart> row = d.Row(folder);
      if (!row) return probes;
      d.X().MoveTo(row->x + 6, row->CentreY());
      for (const MappedPart& tile : *layout) probes.push_back(LatencyThumbProbe(tile));
      return probes;
    };
    round.act = [&d, folder] {
      const std::optional<MappedPart> row = d.Row(folder);
      return d.X().Click(row->x + 6, row->CentreY());
    };
    round.shown = [](const std::vector<ScreenPixels>& before, const std::vector<ScreenPixels>& now) {
      for (size_t k = 0; k < now.size(); ++k) {
        size_t colourful = 0;
        for (unsigned long p : now[k]) colourful += LatencyColourful(p);
        if (colourful < now[k].size() * 3 / 4 || LatencyChanged(before[k], now[k]) < now[k].size() / 2) return false;
      }
      return true;
    };
    round.confirm = [&d, first] { return d.AwaitFirstTile(first); };
    return round;
  };
}

// (1): the tiles of the first row clicked in turn, each unselected before.
LatencyDriver::RoundMaker LatencyTileClicks(LatencyDriver& d) {
  return [&d](int i) {
    auto target = std::make_shared<std::optional<MappedPart>>();
    LatencyDriver::Round round;
    round.prepare = [&d, target, i] {
      const std::vector<MappedPart> tiles = d.WholeTiles();
      std::vector<ScreenRect> watched;
      if (tiles.size() < 2) return watched;
      const size_t count = std::min<size_t>(tiles.size(), 4);
      *target = tiles[static_cast<size_t>(i) % count];
      if ((*target)->Has("selected")) *target = tiles[(static_cast<size_t>(i) + 1) % count];
      d.X().MoveTo((*target)->CentreX(), (*target)->CentreY());
      watched.push_back(LatencyRect(**target));
      return watched;
    };
    round.act = [&d, target] { return d.X().Click((*target)->CentreX(), (*target)->CentreY()); };
    round.shown = LatencyAllChanged;
    round.confirm = [&d, target] {
      return testsupport::Eventually([&] {
        const std::optional<MappedPart> now = d.Tile((*target)->text);
        return now && now->Has("selected");
      }, kLatencyRoundLimit);
    };
    return round;
  };
}

// The selected tile and its neighbour on the right (or left), or nothing.
std::optional<std::pair<MappedPart, MappedPart>> LatencyNeighbours(LatencyDriver& d, bool right) {
  const std::vector<MappedPart> tiles = d.WholeTiles();
  for (size_t k = 0; k < tiles.size(); ++k) {
    if (!tiles[k].Has("selected")) continue;
    if (right && k + 1 < tiles.size() && tiles[k + 1].y == tiles[k].y) return std::pair(tiles[k], tiles[k + 1]);
    if (!right && k > 0 && tiles[k - 1].y == tiles[k].y) return std::pair(tiles[k], tiles[k - 1]);
  }
  return std::nullopt;
}

// (2): Right, then Left, and so on, the pointer away from the tiles.
LatencyDriver::RoundMaker LatencyArrows(LatencyDriver& d) {
  return [&d](int i) {
    auto pair = std::make_shared<std::optional<std::pair<MappedPart, MappedPart>>>();
    const bool right = i % 2 == 0;
    LatencyDriver::Round round;
    round.prepare = [&d, pair, right] {
      d.Park();
      *pair = LatencyNeighbours(d, right);
      if (!*pair) *pair = LatencyNeighbours(d, !right);
      std::vector<ScreenRect> watched;
      if (*pair) watched.push_back(LatencyRect((*pair)->second));
      return watched;
    };
    round.act = [&d, pair] {
      return d.X().Key((*pair)->second.x > (*pair)->first.x ? "Right" : "Left");
    };
    round.shown = LatencyAllChanged;
    round.confirm = [&d, pair] {
      return testsupport::Eventually([&] {
        const std::optional<MappedPart> now = d.Tile((*pair)->second.text);
        return now && now->Has("selected");
      }, kLatencyRoundLimit);
    };
    return round;
  };
}

// (5): the key 3 on the selected tile, the pointer away.
LatencyDriver::RoundMaker LatencyRatingKeys(LatencyDriver& d) {
  return [&d](int) {
    LatencyDriver::Round round;
    round.prepare = [&d] {
      d.Park();
      std::vector<ScreenRect> watched;
      for (const MappedPart& tile : d.WholeTiles())
        if (tile.Has("selected")) watched.push_back(LatencyRect(tile));
      return watched;
    };
    round.act = [&d] { return d.X().Key("3"); };
    round.shown = LatencyAllChanged;
    return round;
  };
}

// A line through the middle of each row of whole tiles, across them.
std::vector<ScreenRect> LatencyRowLines(const std::vector<MappedPart>& tiles) {
  std::vector<ScreenRect> lines;
  if (tiles.empty()) return lines;
  int left = tiles.front().x, right = tiles.front().x + tiles.front().width;
  for (const MappedPart& t : tiles) {
    left = std::min(left, t.x);
    right = std::max(right, t.x + t.width);
  }
  int lastY = -1;
  for (const MappedPart& t : tiles)
    if (t.y != lastY) {
      lastY = t.y;
      lines.push_back({left, t.CentreY(), right - left, 1});
    }
  return lines;
}

// (6): Page Down, then Page Up; the rows of tiles show the page.
LatencyDriver::RoundMaker LatencyPages(LatencyDriver& d) {
  return [&d](int i) {
    LatencyDriver::Round round;
    round.prepare = [&d] {
      d.Park();
      return LatencyRowLines(d.WholeTiles());
    };
    round.act = [&d, i] { return d.X().Key(i % 2 == 0 ? "Next" : "Prior"); };
    round.shown = [](const std::vector<ScreenPixels>& before, const std::vector<ScreenPixels>& now) {
      size_t changed = 0;
      for (size_t k = 0; k < now.size(); ++k) changed += LatencyChanged(before[k], now[k]);
      return changed >= 16;
    };
    return round;
  };
}

// The filter panel's mark of the text ("5"), if it shows.
std::optional<MappedPart> LatencyMark(LatencyDriver& d, const std::string& text) {
  for (const MappedPart& p : d.Kind("mark"))
    if (p.text == text) return p;
  return std::nullopt;
}

// The switch of a filter panel, where it is and whether it is on.
struct LatencySwitch {
  int x = 0, y = 0;
  bool on = false;
};
using LatencySwitchFinder = std::function<std::optional<LatencySwitch>()>;

// (4): the rating filter's 5 switched on over the whole catalogue shown;
// the count line and the first tile both show the result. The program's
// ratings panel narrows to nothing while it is on with no mark chosen, as
// its filter of no entries keeps no file: there the 5 stays marked and the
// timed input is the panel's switch, and between rounds, untimed, the
// panel is switched off again. The anchor's 5 is its filter's switch
// itself. Either way the whole catalogue shows between rounds: the program
// pauses a set of 1,000 files or more (its pause count) until its display
// is resumed, which the bench does as a user would.
LatencyDriver::RoundMaker LatencyFilter(LatencyDriver& d, const LatencySwitchFinder& panelSwitch) {
  return [&d, panelSwitch](int) {
    LatencyDriver::Round round;
    round.prepare = [&d, panelSwitch] {
      std::vector<ScreenRect> watched;
      std::optional<MappedPart> mark = LatencyMark(d, "5");
      if (!mark) return watched;
      int restX = mark->CentreX(), restY = mark->CentreY();
      if (panelSwitch) {
        if (!mark->Has("checked")) {
          d.X().Click(mark->CentreX(), mark->CentreY());
          testsupport::Eventually([&] {
            mark = LatencyMark(d, "5");
            return mark && mark->Has("checked");
          }, kLatencyRoundLimit);
        }
        std::optional<LatencySwitch> box = panelSwitch();
        if (!box) return watched;
        if (box->on) {
          // The panels take no input under a run that lasts (the mark's
          // own): a click they dropped is given again a second later.
          BenchClock::time_point clicked = d.X().Click(box->x, box->y);
          testsupport::Eventually([&] {
            box = panelSwitch();
            if (box && box->on && BenchClock::now() - clicked > std::chrono::seconds(1))
              clicked = d.X().Click(box->x, box->y);
            return box && !box->on && !d.FirstTileIs("IMG_5.jpg");
          }, kLatencyRoundLimit);
        }
        if (!box || box->on) return watched;
        restX = box->x;
        restY = box->y;
      } else if (mark->Has("checked")) {
        d.X().Click(mark->CentreX(), mark->CentreY());
        testsupport::Eventually([&] {
          mark = LatencyMark(d, "5");
          return mark && !mark->Has("checked") && !d.FirstTileIs("IMG_5.jpg");
        }, kLatencyRoundLimit);
        if (!mark || mark->Has("checked")) return watched;
      }
      if (!d.ShowPaused() || !d.AwaitFirstTile("IMG_1.jpg")) return watched;
      const std::vector<MappedPart> captions = d.Kind("caption"), tiles = d.WholeTiles();
      if (captions.empty() || tiles.empty()) return watched;
      d.X().MoveTo(restX, restY);
      watched.push_back(LatencyRect(captions.front()));
      watched.push_back(LatencyThumbProbe(tiles.front()));
      return watched;
    };
    round.act = [&d, panelSwitch] {
      if (panelSwitch) {
        const std::optional<LatencySwitch> box = panelSwitch();
        return d.X().Click(box->x, box->y);
      }
      const std::optional<MappedPart> mark = LatencyMark(d, "5");
      return d.X().Click(mark->CentreX(), mark->CentreY());
    };
    round.shown = LatencyAllChanged;
    round.confirm = [&d] { return d.AwaitFirstTile("IMG_5.jpg") && !d.Kind("caption").empty(); };
    return round;
  };
}

// Opens the tree to the folders, then times every figure; the database
// view's row (shows every file) and a folder's are named as the program
// names them.
bool LatencyPrepareTree(LatencyDriver& d) {
  if (d.Row("/") && !d.OpenRow("/", "Fixture")) return false;
  if (!d.OpenRow("Fixture", "F2")) return false;
  if (!d.Choose("F2") || !d.ShowPaused() || !d.AwaitFirstTile("IMG_2.jpg"))
    return LatencyFail("the folder F2 did not show its files");
  return true;
}

// One program on the display as the interleaved figures see it: its
// driver, its top-level window, how its rating filter is readied and
// switched, and its figures so far.
struct LatencySide {
  LatencyDriver& d;
  unsigned long window = 0;
  std::function<bool()> filterReady;
  LatencySwitchFinder panelSwitch;
  LatencyFigures figures;
  bool ready = true;
};

// A figure: what a program does, untimed, before its first round (false:
// the figure cannot be timed there), and its rounds.
struct LatencyStage {
  const char* key;
  std::function<bool(LatencySide&)> setup;
  std::function<LatencyDriver::RoundMaker(LatencySide&)> rounds;
};

const std::vector<LatencyStage>& LatencyStages() {
  static const std::vector<LatencyStage> kStages = {
      {"3",
       [](LatencySide& s) {
         s.ready = LatencyPrepareTree(s.d);
         s.d.Shot("tree");
         return s.ready;
       },
       [](LatencySide& s) { return LatencyFolders(s.d); }},
      {"1",
       [](LatencySide& s) {
         if (!s.d.AwaitFirstTile("IMG_2.jpg")) s.d.Choose("F2");
         s.d.Shot("folder");
         return true;
       },
       [](LatencySide& s) { return LatencyTileClicks(s.d); }},
      {"2", [](LatencySide&) { return true; }, [](LatencySide& s) { return LatencyArrows(s.d); }},
      {"5", [](LatencySide&) { return true; }, [](LatencySide& s) { return LatencyRatingKeys(s.d); }},
      {"6", [](LatencySide&) { return true; }, [](LatencySide& s) { return LatencyPages(s.d); }},
      {"4",
       [](LatencySide& s) {
         const bool database = s.d.Choose("Database") && s.d.ShowPaused() && s.d.AwaitFirstTile("IMG_1.jpg");
         s.d.Shot("database");
         if (database && s.filterReady()) return true;
         return LatencyFail("the database row did not show every file, or the rating filter did not show");
       },
       [](LatencySide& s) { return LatencyFilter(s.d, s.panelSwitch); }},
  };
  return kStages;
}

// The rounds of a block: each figure's rounds go in blocks of this many,
// the two programs' blocks in turn.
constexpr int kLatencyBlock = 5;

// Both programs stay up on the display and meet the same load: each figure
// is timed in blocks of rounds, the two programs' blocks in turn (the first
// program's block first in even blocks, the second's in odd ones: A B B A
// A B ...), the one timed brought to the front between blocks, untimed and
// settled before its block. A round times exactly what it timed alone.
void LatencyInterleave(DesktopBenchX& x, std::vector<LatencySide*> sides, int rounds,
                       const std::function<bool(const std::string&)>& chosen) {
  const auto front = [&](LatencySide& s) {
    return x.BringToFront(s.window, kLatencySettle, std::chrono::seconds(10)) ||
           LatencyFail("a program's window did not come to the front");
  };
  for (const LatencyStage& stage : LatencyStages()) {
    std::vector<LatencyDriver::RoundMaker> makers(sides.size());
    for (size_t k = 0; k < sides.size(); ++k) {
      LatencySide& s = *sides[k];
      // The tree is opened for every figure; a figure left out is not timed.
      if (!s.ready || (!chosen(stage.key) && std::string(stage.key) != "3")) continue;
      if (front(s) && stage.setup(s) && chosen(stage.key)) makers[k] = stage.rounds(s);
    }
    for (int block = 0, first = 0; first < rounds; ++block, first += kLatencyBlock) {
      for (size_t n = 0; n < sides.size(); ++n) {
        const size_t k = block % 2 ? sides.size() - 1 - n : n;
        LatencySide& s = *sides[k];
        if (!makers[k]) continue;
        LatencyFigure& figure = s.figures[stage.key];
        if (figure.givenUp) continue;
        if (!front(s)) {
          figure.failed += std::min(kLatencyBlock, rounds - first);
          continue;
        }
        s.d.Run(makers[k], first, std::min(kLatencyBlock, rounds - first), figure, stage.key);
      }
    }
    for (size_t k = 0; k < sides.size(); ++k)
      if (makers[k] && front(*sides[k])) sides[k]->d.Shot(std::string("figure-") + stage.key);
  }
}

// ---- the two programs
struct LatencyRunResult {
  LatencyFigures orvida, anchor;
  unsigned long long firstStart = 0, laterStart = 0, anchorFirst = 0, anchorLater = 0;
};

// The program's file window as the anchor's icon list copies it: the outer
// size of the window its tiles are in, its whole tiles a row and the pitch
// of their rows, read while a folder shows two whole rows or more. Without
// it the two would not do the same work: the anchor's own grid shows a
// folder of ten files whole where the program's shows a part, and a page
// key only moved the anchor's focus where the program scrolls a page.
struct LatencyListLayout {
  int width = 0, height = 0, columns = 0, rowPitch = 0;
};

std::optional<LatencyListLayout> LatencyMeasureList(const LatencyDriver& d, const std::string& mapPath) {
  const std::vector<MappedPart> tiles = d.WholeTiles();
  if (tiles.empty()) return std::nullopt;
  LatencyListLayout layout;
  for (const MappedPart& t : tiles) {
    if (t.y == tiles.front().y) ++layout.columns;
    else if (t.y > tiles.front().y && (layout.rowPitch == 0 || t.y - tiles.front().y < layout.rowPitch))
      layout.rowPitch = t.y - tiles.front().y;
  }
  const std::vector<testsupport::MappedWindow> windows = testsupport::ReadWindowMap(mapPath);
  for (const testsupport::MappedWindow& w : windows)
    if (w.handle == tiles.front().window) {
      layout.width = w.width;
      // Less the bars laid over its top across its width (its tool bar, its heading).
      int top = w.y;
      for (bool found = true; found;) {
        found = false;
        for (const testsupport::MappedWindow& bar : windows)
          if (bar.handle != w.handle && bar.x == w.x && bar.width == w.width && bar.y == top && bar.height > 0 &&
              bar.height < w.y + w.height - top) {
            top += bar.height;
            found = true;
            break;
          }
      }
      layout.height = w.y + w.height - top;
    }
  if (layout.width <= 0 || layout.height <= 0 || layout.rowPitch <= 0) return std::nullopt;
  return layout;
}

// The anchor over the catalogue's copy, on the display beside the program,
// in the user's environment, its list laid out as measured (its own grid without).
std::unique_ptr<testsupport::ProgramChild> LatencyAnchorStart(firststart::FirstStartUser& user, const std::string& data,
                                                              int width, int height,
                                                              const std::optional<LatencyListLayout>& list) {
  apptest::OrvidaInstall& install = user.Install();
  fs::remove(install.Desktop().MapPath());
  std::vector<std::string> argv{testsupport::OwnProgramFolder() + "/desktop_latency_anchor", data,
                                std::to_string(width), std::to_string(height)};
  if (list)
    for (int value : {list->width, list->height, list->columns, list->rowPitch}) argv.push_back(std::to_string(value));
  return std::make_unique<testsupport::ProgramChild>(argv, install.Environment(""),
                                                     install.dir_.Posix("anchor-browser.txt"));
}

// A program's top-level window on the display, awaited.
unsigned long LatencyWindowOf(DesktopBenchX& x, pid_t pid) {
  unsigned long window = 0;
  testsupport::Eventually([&] { return (window = x.WindowOf(pid)) != 0; }, std::chrono::seconds(20));
  return window;
}

// The docked panes' tab of the title on the frame's right, where the
// metadata panel docks (a pane of the same title may dock on the left
// too), clicked and awaited chosen.
bool LatencyChooseSidePane(DesktopBenchX& x, LatencyDriver& d, const std::string& title) {
  std::optional<MappedPart> tab;
  testsupport::Eventually([&] {
    const std::vector<MappedPart> parts = d.Parts();
    tab.reset();
    for (const MappedPart& metadata : parts)
      if (metadata.kind == "panetab" && metadata.text == "Metadata")
        for (const MappedPart& p : parts)
          if (p.kind == "panetab" && p.text == title && p.window == metadata.window) tab = p;
    return tab.has_value();
  }, std::chrono::seconds(10));
  if (!tab) return LatencyFail("no side pane " + title);
  if (tab->Has("selected")) return true;
  x.Click(tab->CentreX(), tab->CentreY());
  return testsupport::Eventually([&] {
    for (const MappedPart& p : d.Parts())
      if (p.kind == "panetab" && p.text == title && p.window == tab->window && p.Has("selected")) return true;
    return false;
  }, std::chrono::seconds(10)) || LatencyFail("the side pane " + title + " was not chosen");
}

// The program's filter pane chosen and its ratings panel switched on by
// the check box in the panel's caption bar (the bar's text is the panel's
// title, with what it filters after a colon when set).
constexpr const char* kLatencyRatingsPanel = "Ratings and Labels";

// The check box in the ratings panel's caption bar (the bar's text is the
// panel's title, with what it filters after a colon when set).
std::optional<LatencySwitch> LatencyRatingsSwitch(apptest::OrvidaInstall& install) {
  const std::string named = std::string(kLatencyRatingsPanel) + ": ";
  std::optional<testsupport::MappedWindow> bar, box;
  testsupport::Eventually([&] {
    const std::vector<testsupport::MappedWindow> map = install.WindowMap();
    bar.reset();
    box.reset();
    for (const testsupport::MappedWindow& w : map)
      if (w.className == "AfxWnd" && w.height > 0 && (w.text == kLatencyRatingsPanel || w.text.rfind(named, 0) == 0))
        bar = w;
    if (bar)
      for (const testsupport::MappedWindow& w : map)
        if (w.className == "BUTTON" && w.checked >= 0 && w.x >= bar->x && w.y >= bar->y &&
            w.x + w.width <= bar->x + bar->width && w.y + w.height <= bar->y + bar->height)
          box = w;
    return box.has_value();
  }, std::chrono::seconds(10));
  if (!bar) return LatencyFail("no filter panel of ratings shows"), std::nullopt;
  if (!box) return LatencyFail("the ratings panel has no switch"), std::nullopt;
  return LatencySwitch{box->CentreX(), box->CentreY(), box->checked == 1};
}

// The program's filter pane chosen and its ratings panel switched on.
bool LatencyRatingsOn(apptest::OrvidaInstall& install, DesktopBenchX& x, LatencyDriver& d) {
  const auto shown = [&] {
    for (const MappedPart& p : d.Kind("mark"))
      if (p.text == "5") return true;
    return false;
  };
  if (shown()) return true;
  if (!LatencyChooseSidePane(x, d, "Filter")) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::optional<LatencySwitch> box = LatencyRatingsSwitch(install);
    if (!box) return false;
    if (!box->on) x.Click(box->x, box->y);
    if (testsupport::Eventually(shown, std::chrono::seconds(10))) return true;
  }
  return LatencyFail("the ratings panel shows no marks");
}

// Whether ORVIDA_DESKTOP_BENCH_FIGURES (a comma-separated list of the
// figures' numbers; every figure when unset) names the figure.
bool LatencyChosen(const std::string& key) {
  const char* text = std::getenv("ORVIDA_DESKTOP_BENCH_FIGURES");
  if (!text) return true;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');)
    if (item == key) return true;
  return false;
}

LatencyRunResult LatencyOverCatalogue(const std::string& display, UINT files, int rounds, bool hold) {
  LatencyRunResult result;
  testsupport::TestFolder work;
  const std::string catalogue = work.Posix("catalogue.rkd5"), data = work.Posix("anchor");
  if (!desktopbench::WriteDesktopBenchCatalogue(testsupport::OwnProgramFolder(), work.Posix("writer"), catalogue,
                                                work.Posix("Fixture"), data, files))
    return result;
  DesktopBenchX x(display);
  if (!x.Ready()) return LatencyFail("no connection to the display"), result;

  // (7): the first start of a new user, and later ones; the program stays
  // up after the last for the rest.
  firststart::FirstStartUser user(display, catalogue);
  user.RemoveFontCache();
  firststart::FirstStartUser anchorUser(display, catalogue);
  anchorUser.RemoveFontCache();
  result.anchorFirst = anchorUser.Anchor();
  std::string log;
  result.firstStart = user.Start(log);
  std::vector<unsigned long long> laters, anchors;
  for (int i = 0; i < 4; ++i) {
    laters.push_back(user.Start(log));
    anchors.push_back(anchorUser.Anchor());
  }
  std::optional<unsigned long long> age;
  std::unique_ptr<testsupport::ProgramChild> child = user.StartRunning(age);
  laters.push_back(age.value_or(0));
  anchors.push_back(anchorUser.Anchor());
  std::sort(laters.begin(), laters.end());
  std::sort(anchors.begin(), anchors.end());
  result.laterStart = laters[laters.size() / 2];
  result.anchorLater = anchors[anchors.size() / 2];

  apptest::OrvidaInstall& install = user.Install();
  int width = 1280, height = 800;
  if (const std::optional<testsupport::MappedWindow> frame = install.MappedWindowOf("XTPMainFrame")) {
    width = frame->width;
    height = frame->height;
  }
  x.Trace(LatencyDriver::TraceFile() != nullptr);
  LatencyDriver d(x, "orvida", install.Desktop().MapPath(), rounds);
  if (hold) {
    // The file names the program's process; the bench goes on once it is removed.
    const char* path = std::getenv("ORVIDA_DESKTOP_BENCH_HOLD");
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%d %s\n", child->Pid(), display.c_str());
      std::fclose(out);
    }
    testsupport::Eventually([&] { return !fs::exists(path); }, std::chrono::hours(1));
  }
  // The program's folder shown first, for the anchor to lay its list out alike.
  std::optional<LatencyListLayout> list;
  if (age && LatencyPrepareTree(d)) list = LatencyMeasureList(d, install.Desktop().MapPath());
  if (list)
    std::printf("the anchor's icon list laid out as the program's file window: %d x %d, %d cells a row, rows %d apart\n",
                list->width, list->height, list->columns, list->rowPitch);
  else
    std::fprintf(stderr, "the program's file window was not measured: the anchor keeps its own grid\n");
  std::unique_ptr<testsupport::ProgramChild> anchorChild = LatencyAnchorStart(anchorUser, data, width, height, list);
  LatencyDriver anchor(x, "anchor", anchorUser.Install().Desktop().MapPath(), rounds);
  LatencySide orvidaSide{d, LatencyWindowOf(x, child->Pid()), [&] { return LatencyRatingsOn(install, x, d); },
                         [&] { return LatencyRatingsSwitch(install); }, {}, true};
  LatencySide anchorSide{anchor, LatencyWindowOf(x, anchorChild->Pid()), [] { return true; }, {}, {}, true};
  std::vector<LatencySide*> sides;
  if (age && orvidaSide.window) sides.push_back(&orvidaSide);
  else LatencyFail("the program did not start or showed no window");
  if (anchor.AwaitRow("F2") && anchorSide.window) sides.push_back(&anchorSide);
  else LatencyFail("the anchor showed no folders\n" + anchorChild->Err());
  LatencyInterleave(x, sides, rounds, LatencyChosen);
  result.orvida = std::move(orvidaSide.figures);
  result.anchor = std::move(anchorSide.figures);
  anchorChild->Signal(SIGTERM);
  anchorChild->Wait();
  child->Signal(SIGTERM);
  child->Wait();
  if (std::getenv("ORVIDA_DESKTOP_BENCH_LOG")) std::fprintf(stderr, "%s\n", install.Log().c_str());
  return result;
}

void LatencyPrint(UINT files, const LatencyRunResult& r, int rounds) {
  struct Row {
    const char* key;
    const char* path;
  };
  static const Row kRows[] = {{"1", "(1) click on a tile to its selection"},
                              {"2", "(2) arrow key to the next tile selected"},
                              {"3", "(3) folder click to its first screen of thumbnails"},
                              {"4", "(4) rating filter to its result and count"},
                              {"5", "(5) rating key to the stars shown"},
                              {"6", "(6) Page Down / Up to the page shown"}};
  std::printf("\n%u files in 100 folders, %d rounds a figure; ms from the input to the first frame showing it\n"
              "(physical bound: one frame, %.1f ms)\n",
              files, rounds, kLatencyFrameMs);
  std::printf("%-52s | ORVIDA5 median    p95 | anchor median    p95 | p95 ratio | failed\n", "path");
  for (const Row& row : kRows) {
    const auto o = r.orvida.find(row.key), a = r.anchor.find(row.key);
    const LatencyFigure none;
    const LatencyFigure& of = o == r.orvida.end() ? none : o->second;
    const LatencyFigure& af = a == r.anchor.end() ? none : a->second;
    const double ratio = af.Quantile(0.95) > 0 ? of.Quantile(0.95) / af.Quantile(0.95) : 0;
    std::printf("%-52s | %13.1f %6.1f | %12.1f %6.1f | %9.2f | %d / %d\n", row.path, of.Quantile(0.5),
                of.Quantile(0.95), af.Quantile(0.5), af.Quantile(0.95), ratio, of.failed, af.failed);
  }
  std::printf("%-52s | first %8llu ms, later %8llu ms (first / later %.2f) | anchor first %llu ms, later %llu ms\n",
              "(7) start to the database view painted", r.firstStart, r.laterStart,
              r.laterStart ? static_cast<double>(r.firstStart) / static_cast<double>(r.laterStart) : 0.0, r.anchorFirst,
              r.anchorLater);
  std::fflush(stdout);
}

std::vector<UINT> LatencySizes() {
  std::vector<UINT> sizes;
  const char* text = std::getenv("ORVIDA_DESKTOP_BENCH_FILES");
  std::stringstream list(text ? text : "1000,100000");
  for (std::string item; std::getline(list, item, ',');)
    if (const unsigned long n = std::strtoul(item.c_str(), nullptr, 10); n >= 100) sizes.push_back(static_cast<UINT>(n));
  return sizes;
}

}  // namespace

int main() {
  const char* roundsText = std::getenv("ORVIDA_DESKTOP_BENCH_ROUNDS");
  const int rounds = roundsText ? std::max(2, std::atoi(roundsText)) : 50;
  const bool hold = std::getenv("ORVIDA_DESKTOP_BENCH_HOLD") != nullptr;
  const std::string screen =
      std::to_string(kLatencyScreenWidth) + "x" + std::to_string(kLatencyScreenHeight) + "x24";
  testsupport::XvfbServer server(screen.c_str());
  if (server.Display().empty()) return LatencyFail("Xvfb or openbox did not start"), 1;
  bool complete = true;
  const std::vector<UINT> sizes = LatencySizes();
  for (UINT files : sizes) {
    const LatencyRunResult result = LatencyOverCatalogue(server.Display(), files, rounds, hold && files == sizes.back());
    LatencyPrint(files, result, rounds);
    size_t figures = 0;
    for (const char* key : {"1", "2", "3", "4", "5", "6"}) figures += LatencyChosen(key);
    complete = complete && result.orvida.size() == figures && result.anchor.size() == figures && result.firstStart > 0;
  }
  return complete ? 0 : 1;
}
