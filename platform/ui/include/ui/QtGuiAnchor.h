#pragma once
// The GUI benchmarks' anchors: bare Qt doing the same work with nothing of
// ours in between, so a benchmark can show what the window layer costs in
// the same run. Only the benchmarks link them (platform_ui_qt_anchor); they
// run on the GUI thread of a started GUI (ui/Gui.h). No Qt type appears here.
#include <vector>

#include <string>
#include <utility>
#include <vector>

namespace plat::ui {

// Full paints per second of a bare visible QWidget of that size painting a
// ready QImage of the same size (repaint, so each paint is done when the
// call returns), over about the given seconds.
double AnchorWidgetPaintsPerSecond(int width, int height, double seconds);

// The median time in microseconds from a worker's queued call
// (QMetaObject::invokeMethod, Qt::QueuedConnection) to its run on the GUI
// thread in Qt's own event loop, over that many calls one after another.
double AnchorQueuedCallMicros(int calls);

// ---- dialogs
// A rectangle in pixels (x, y, width, height).
struct AnchorRect {
  int x;
  int y;
  int width;
  int height;
};
// The median time in microseconds to build a top-level QDialog of that size
// with a plain child QWidget at each rectangle (each filling its own area,
// as a control paints itself), show it, let Qt handle the
// events that brings, and delete it again, over that many rounds.
double AnchorDialogOpenCloseMicros(const std::vector<AnchorRect>& controls, int width, int height, int rounds);
// ----

// ---- the list box's anchor
// A bare visible QListView of that size over a QStringListModel: the
// milliseconds to fill the model with the strings, and to scroll the view
// from its first row to its last a page at a time, repainting each page.
struct AnchorListTimes {
  double fillMillis = 0;
  double scrollMillis = 0;
};
AnchorListTimes AnchorListViewFillAndScroll(const std::vector<std::u16string>& strings, int width, int height);
// ----

// ---- the annotation panel's anchor
// A bare visible QListWidget of that size: the milliseconds to empty it and
// fill it with the rows as checked check-box items, repainted, that many
// times over.
double AnchorCheckListFillMillis(const std::vector<std::u16string>& rows, int rounds, int width, int height);
// ----

// ---- the file window's anchor
// A bare visible QListView in icon mode (a fixed grid of cellWidth x
// cellHeight, uniform items, static layout) over a QStringListModel of the
// strings: the milliseconds of each page step from the first row on (the
// scroll bar moved a page, the view repainted), at most that many steps,
// and of laying the items out again after the view was made newWidth wide
// (resized, laid out, repainted).
struct AnchorIconListTimes {
  std::vector<double> pageMillis;
  double relayoutMillis = 0;
};
AnchorIconListTimes AnchorIconListScroll(const std::vector<std::u16string>& strings, int width, int height,
                                         int cellWidth, int cellHeight, int pages, int newWidth);
// ----

// ---- the docking panes' anchor
// A bare top-level QWidget of 12 plain child widgets (each filling its own
// area) and a client widget in nested QSplitters: two panes across the
// top, four one above the other at the left, the client, four at the
// right, and two across the bottom. The milliseconds to resize it to each
// of the sizes (width, height) in turn, repainting it whole at each.
double AnchorSplittersResizeMillis(const std::vector<std::pair<int, int>>& sizes);
// ----

// ---- the report control's anchor
// A bare visible QTableView of that size over a QAbstractTableModel of the
// cells (row by row, that many columns), its rows that many pixels high:
// the milliseconds to fill the model and show it, and the paint and layout
// time of each scroll step from the first row to the last, a page a step.
struct AnchorTableTimes {
  double fillMillis = 0;
  std::vector<double> stepMillis;
};
AnchorTableTimes AnchorTableViewFillAndScroll(const std::vector<std::u16string>& cells, int columns, int width,
                                              int height, int rowHeight);
// ----

// ---- the tree view's anchor
// A bare visible QTreeView of that size over a QStandardItemModel: the
// milliseconds to add the top items (folders), then for each in turn to
// append its children's rows and expand it (as a tree fills a folder when
// it opens), repainting once at the end; and to scroll the view from its
// first row to its last a page at a time, repainting each page.
struct AnchorTreeTimes {
  double expandMillis = 0;
  double scrollMillis = 0;
};
AnchorTreeTimes AnchorTreeViewExpandAndScroll(const std::vector<std::u16string>& folders,
                                              const std::vector<std::u16string>& children, int width, int height);
// ----

// ---- the folder tree's anchor
// A bare visible QTreeWidget of that size: the milliseconds to fill it with
// one item per name (parents[i] the index of item i's parent, -1 for a top
// item; parents come before their children), keeping each item in a hash
// by its index, open the items named in expanded and repaint once; and to
// make the updates, each a look-up of the item through the hash and a
// change of its data, repainting once at the end.
struct AnchorTreeWidgetTimes {
  double fillMillis = 0;
  double updateMillis = 0;
};
AnchorTreeWidgetTimes AnchorTreeWidgetFillAndUpdate(const std::vector<std::u16string>& names,
                                                    const std::vector<int>& parents, const std::vector<int>& expanded,
                                                    const std::vector<int>& updates, int width, int height);
// ----

// ---- the output pane's anchor
// A bare visible QPlainTextEdit of that size (no wrapping) taking the lines
// one after another as a log view does: when its document holds more than
// bound characters the oldest go so that keep stay, then the line goes at
// the end through a text cursor, the caret after it and kept in view. The
// milliseconds for all the lines, a repaint at the end included. A CR LF
// at a line's end is the document's one line break. The font is the family
// at that many pixels (the toolkit's default font for an empty family).
double AnchorPlainTextAppendMillis(const std::vector<std::u16string>& lines, int bound, int keep, int width,
                                   int height, const std::u16string& fontFamily, int fontPixels);
// ----

// ---- the first start's anchor
// A bare Qt program's start up to its first paint: makes the toolkit's
// application from the program's arguments, shows a top-level window of
// that size and title that fills itself and draws the title in the
// application's font, calls painted once the window manager has mapped it
// and its first paint is done, and returns with the window and the
// application gone again. False when no window painted (no display).
bool AnchorRunUntilFirstPaint(int argc, char** argv, int width, int height, const char* title, void (*painted)());

// The desktop latency bench's bare program: a top-level window of that
// size with a QTreeView of the folders ("Database", every file, over the
// folders of dataFolder's folders.tsv), a QListView in icon mode of the
// files of files.tsv (their thumbnails decoded from thumb-N.jpg as they
// first show) through a QSortFilterProxyModel on the chosen folder and on a
// rating chosen by a row of buttons "1" to "5", a count line, and the keys 1
// to 5 rating the selected files. With mapPath it writes a window map of
// the program's form there after each turn that painted (treeitem, tile,
// mark, caption). With a list layout, the icon list takes the measured
// program's file window's place: its outer size, as many cells a row and
// their rows as far apart (so that a page key scrolls the same page there
// as in the program). Runs until the process is ended; the loop's exit code.
struct AnchorListLayout {
  int width = 0, height = 0;  // the list's outer size; 0: the layout's
  int columns = 0;            // cells a row; 0: as the icons' default grid gives
  int rowPitch = 0;           // from a row's top to the next's; 0: the default grid's
};
int AnchorRunFileBrowser(int argc, char** argv, const char* dataFolder, const char* mapPath, int width, int height,
                         const AnchorListLayout& list = {});
// ----

}  // namespace plat::ui
