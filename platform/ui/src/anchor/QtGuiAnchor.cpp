// Bare Qt for the GUI benchmarks (ui/QtGuiAnchor.h).
#include "ui/QtGuiAnchor.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QAbstractItemView>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QHash>
#include <QScrollBar>
#include <QSplitter>
#include <QStringList>
#include <QStringListModel>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
// ---- the report control's anchor
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <utility>
// ----

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::ui {

namespace {

using AnchorClock = std::chrono::steady_clock;

// A frameless window that paints by copying the matching part of one image, so a repaint costs
// little more than getting pixels to the screen.
class AnchorImageWidget final : public QWidget {
 public:
  explicit AnchorImageWidget(const QImage& image) : m_image(image) {
    // paintEvent covers the whole exposed rectangle, so Qt may skip erasing the background first;
    // without this each frame would also pay for a fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter painter(this);
    // Source mode overwrites the destination instead of blending with it. The event's rectangle is
    // used both as the target position and as the source rectangle, so widget and image
    // coordinates have to match one to one.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(e->rect().topLeft(), m_image, e->rect());
  }

 private:
  // Held by reference: the image has to outlive the widget. AnchorWidgetPaintsPerSecond declares
  // the image first, so it is destroyed last.
  const QImage& m_image;
};

}  // namespace

// Counts synchronous repaints until the time is up and divides by the time that really passed. It
// needs a running QApplication and has to be called on its thread.
double AnchorWidgetPaintsPerSecond(int width, int height, double seconds) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  AnchorImageWidget widget(image);
  widget.setGeometry(0, 0, width, height);
  widget.show();
  // Lets the show and its first paint events run before the clock starts, so opening the window is
  // not part of the rate.
  QCoreApplication::processEvents();
  const auto start = AnchorClock::now();
  const auto end = start + std::chrono::duration_cast<AnchorClock::duration>(std::chrono::duration<double>(seconds));
  long frames = 0;
  while (AnchorClock::now() < end) {
    // repaint() paints before it returns. update() would only post a request, and several requests
    // could merge into one paint, so frames would no longer count paints.
    widget.repaint();
    ++frames;
  }
  // The last frame may end after the deadline, so the elapsed time is read again: 100 frames in
  // 1.01 seconds give about 99 a second, not 100.
  const double elapsed = std::chrono::duration<double>(AnchorClock::now() - start).count();
  return frames / elapsed;
}

// Median time from posting a queued call on a worker thread to its start on the application's
// thread. The worker posts one call, waits until it has run and only then posts the next, so the
// calls never queue behind each other. Call it on the application's thread, since the event loop
// run here is what delivers them.
double AnchorQueuedCallMicros(int calls) {
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(calls));
  std::mutex lock;
  std::condition_variable changed;
  int done = 0;
  QEventLoop loop;
  std::thread worker([&] {
    for (int i = 0; i < calls; ++i) {
      const auto sent = AnchorClock::now();
      // The send time is captured by value, as each call needs its own; the rest is captured by
      // reference and stays alive because this function joins the worker before it returns.
      QMetaObject::invokeMethod(
          qApp,
          [&, sent] {
            // The time is taken before the lock, so waiting for the mutex is not measured. Only
            // the application's thread touches micros once the worker runs, so the vector needs no
            // lock of its own.
            micros.push_back(std::chrono::duration<double, std::micro>(AnchorClock::now() - sent).count());
            std::lock_guard<std::mutex> guard(lock);
            ++done;
            changed.notify_all();
          },
          Qt::QueuedConnection);
      std::unique_lock<std::mutex> lk(lock);
      // The condition is checked against the counter, so a call that finished before the wait
      // began is not missed: call 0 waits for done to reach 1, call 1 for 2.
      changed.wait(lk, [&] { return done > i; });
    }
    // The quit is posted to the loop rather than called directly. With zero calls the worker could
    // get here before exec() starts, and a direct quit would then be lost, while a posted one
    // waits for the loop.
    QMetaObject::invokeMethod(&loop, [&] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  // The join comes before the sort and before the locals go out of scope, because the worker uses
  // them by reference.
  worker.join();
  std::sort(micros.begin(), micros.end());
  // The middle element of the sorted times; with an even count it is the upper of the two middle
  // ones, so 4 samples give the third smallest. No samples give 0.
  return micros.empty() ? 0.0 : micros[micros.size() / 2];
}

// ---- dialogs
double AnchorDialogOpenCloseMicros(const std::vector<AnchorRect>& controls, int width, int height, int rounds) {
  std::vector<double> micros;
  for (int round = 0; round < rounds; ++round) {
    // The clock covers the whole life of one dialog: construction, its controls, showing, painting
    // and destruction. Nothing is reused between rounds.
    const auto start = AnchorClock::now();
    auto* dialog = new QDialog;
    dialog->resize(width, height);
    for (const AnchorRect& r : controls) {
      // The dialog is the parent and owns the control, so deleting the dialog below deletes all of
      // its controls too.
      auto* control = new QWidget(dialog);
      control->setGeometry(r.x, r.y, r.width, r.height);
      control->setFocusPolicy(Qt::StrongFocus);
      // Each paints its own area, as a control does.
      control->setAutoFillBackground(true);
    }
    dialog->show();
    QCoreApplication::processEvents();
    delete dialog;
    // Events left over from closing the window are handled inside the same round, so they don't
    // add to the time of the next one.
    QCoreApplication::processEvents();
    micros.push_back(std::chrono::duration<double, std::micro>(AnchorClock::now() - start).count());
  }
  // Sorted for the median, which a few slow rounds, such as the first one, hardly move.
  std::sort(micros.begin(), micros.end());
  return micros.empty() ? 0.0 : micros[micros.size() / 2];
}
// ----

// ---- the list box's anchor
namespace {
// The milliseconds to scroll a view from its first row to its last a page
// at a time, repainting each page.
double AnchorScrollEndToEnd(QAbstractItemView& view) {
  const auto start = AnchorClock::now();
  QScrollBar* bar = view.verticalScrollBar();
  // The maximum is read on each pass, since the view may adjust its range while it lays out. With
  // a maximum of 100 and a page of 20 the values are 0, 20, 40, 60, 80 and 100, six repaints. A
  // list that fits has maximum 0 and is painted once. The lower limit of 1 keeps the loop moving
  // if the page step is 0.
  for (int value = 0; value <= bar->maximum(); value += std::max(bar->pageStep(), 1)) {
    bar->setValue(value);
    view.repaint();
  }
  return std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
}
}  // namespace

// Times two things on one list view: filling its model up to the first paint, and then paging
// through it with AnchorScrollEndToEnd.
AnchorListTimes AnchorListViewFillAndScroll(const std::vector<std::u16string>& strings, int width, int height) {
  AnchorListTimes times;
  QListView view;
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Tells the view that all rows have the same size, so it need not ask for the size of each
  // string.
  view.setUniformItemSizes(true);
  view.setGeometry(0, 0, width, height);
  QStringListModel model;
  view.setModel(&model);
  view.show();
  QCoreApplication::processEvents();
  // The window is already shown and empty here. The conversion to QString lies inside the timed
  // part, so it counts as part of the fill.
  auto start = AnchorClock::now();
  QStringList list;
  list.reserve(static_cast<qsizetype>(strings.size()));
  for (const std::u16string& s : strings) list.append(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
  // Setting the whole list resets the model once, instead of notifying the view for each row.
  model.setStringList(list);
  view.repaint();
  times.fillMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  times.scrollMillis = AnchorScrollEndToEnd(view);
  return times;
}
// ----

// ---- the annotation panel's anchor
double AnchorCheckListFillMillis(const std::vector<std::u16string>& rows, int rounds, int width, int height) {
  // Fills a list of checkable rows again and again and returns the total for all rounds, not the
  // time of one.
  QListWidget list;
  list.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  list.setGeometry(0, 0, width, height);
  list.show();
  QCoreApplication::processEvents();
  const auto start = AnchorClock::now();
  for (int round = 0; round < rounds; ++round) {
    // clear() deletes the items of the round before, so from the second round on the time includes
    // their destruction.
    list.clear();
    for (const std::u16string& row : rows) {
      // Passing the list as the parent appends the item and hands it over to the list, so nothing
      // here deletes it. The flags and the check state are set afterwards, on an item the view
      // already knows.
      auto* item = new QListWidgetItem(QString::fromUtf16(row.data(), static_cast<qsizetype>(row.size())), &list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    }
    list.repaint();
  }
  return std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
}
// ----

// ---- the output pane's anchor
double AnchorPlainTextAppendMillis(const std::vector<std::u16string>& lines, int bound, int keep, int width,
                                   int height, const std::u16string& fontFamily, int fontPixels) {
  QPlainTextEdit edit;
  // An empty family keeps the widget's default font, and then fontPixels is not used either.
  if (!fontFamily.empty()) {
    QFont font(QString::fromUtf16(fontFamily.data(), static_cast<qsizetype>(fontFamily.size())));
    // Qt accepts only pixel sizes above 0; for others the font keeps its default size.
    if (fontPixels > 0) font.setPixelSize(fontPixels);
    edit.setFont(font);
  }
  edit.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setGeometry(0, 0, width, height);
  edit.show();
  QCoreApplication::processEvents();
  // The texts are converted before the clock starts, so only the work of the document and the view
  // is timed.
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::u16string& line : lines) {
    QString text = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
    // A line end becomes one character, so the text's length agrees with the document's count:
    // "a\r\nb" goes from 4 characters to 3.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texts.append(text);
  }
  const auto start = AnchorClock::now();
  QTextCursor cursor(edit.document());
  for (const QString& text : texts) {
    // The document counts one more character than it shows.
    const int held = edit.document()->characterCount() - 1;
    // The oldest text is dropped before the new text is added. With bound 1000 and keep 600, a
    // document of 1100 characters loses the first 500 and keeps 600. The check comes before the
    // insertion, so the document may exceed the bound until the next text arrives. keep must not
    // be larger than bound, or the position could become negative.
    if (held > bound) {
      cursor.setPosition(0);
      cursor.setPosition(held - keep, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
    // After a removal the cursor stands at the start of the document, so it has to go to the end
    // before each insertion.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Moving the visible cursor and scrolling to it is done for each text, as a pane that follows
    // its output does, and is part of the measured time.
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
  }
  edit.repaint();
  return std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
}
// ----

// ---- the file window's anchor
AnchorIconListTimes AnchorIconListScroll(const std::vector<std::u16string>& strings, int width, int height,
                                         int cellWidth, int cellHeight, int pages, int newWidth) {
  AnchorIconListTimes times;
  // Icon cells in a fixed grid. The model is filled and the view shown and painted before any
  // clock starts, so the times hold only paging and the new layout.
  QListView view;
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  view.setViewMode(QListView::IconMode);
  view.setMovement(QListView::Static);
  // With Fixed the view doesn't lay its items out again when it is resized, which is why
  // doItemsLayout() is called below.
  view.setResizeMode(QListView::Fixed);
  view.setUniformItemSizes(true);
  view.setGridSize(QSize(cellWidth, cellHeight));
  view.setGeometry(0, 0, width, height);
  QStringListModel model;
  QStringList list;
  list.reserve(static_cast<qsizetype>(strings.size()));
  for (const std::u16string& s : strings) list.append(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
  model.setStringList(list);
  view.setModel(&model);
  view.show();
  QCoreApplication::processEvents();
  view.repaint();
  QScrollBar* bar = view.verticalScrollBar();
  // Ends after the given number of pages or at the end of the list, whichever comes first, so
  // pageMillis may hold fewer entries than pages, and none if everything fits.
  for (int step = 0; step < pages && bar->value() < bar->maximum(); ++step) {
    const auto start = AnchorClock::now();
    bar->setValue(bar->value() + std::max(bar->pageStep(), 1));
    view.repaint();
    times.pageMillis.push_back(std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count());
  }
  const auto start = AnchorClock::now();
  // A new width changes how many cells fit in a row: at a cell width of 100, going from about 800
  // to 500 means going from 8 columns to 5, so the items have to move.
  view.resize(newWidth, height);
  view.doItemsLayout();
  view.repaint();
  times.relayoutMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  return times;
}
// ----

// ---- the tree view's anchor
AnchorTreeTimes AnchorTreeViewExpandAndScroll(const std::vector<std::u16string>& folders,
                                              const std::vector<std::u16string>& children, int width, int height) {
  AnchorTreeTimes times;
  QTreeView view;
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  view.setHeaderHidden(true);
  // All rows have the same height, so the view can turn a scroll position into a row without
  // measuring those above it.
  view.setUniformRowHeights(true);
  view.setGeometry(0, 0, width, height);
  QStandardItemModel model;
  view.setModel(&model);
  view.show();
  QCoreApplication::processEvents();
  const auto text = [](const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); };
  auto start = AnchorClock::now();
  for (const std::u16string& folder : folders) model.appendRow(new QStandardItem(text(folder)));
  // Children are added to a folder already in the model, and the folder is expanded before the
  // next one is filled, so the view follows the growth step by step. 50 folders with 20 children
  // each end as 1050 visible rows. The model owns the items.
  for (int row = 0; row < model.rowCount(); ++row) {
    QStandardItem* folder = model.item(row);
    for (const std::u16string& child : children) folder->appendRow(new QStandardItem(text(child)));
    view.expand(folder->index());
  }
  view.repaint();
  times.expandMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  times.scrollMillis = AnchorScrollEndToEnd(view);
  return times;
}
// ----

// ---- the folder tree's anchor
AnchorTreeWidgetTimes AnchorTreeWidgetFillAndUpdate(const std::vector<std::u16string>& names,
                                                    const std::vector<int>& parents, const std::vector<int>& expanded,
                                                    const std::vector<int>& updates, int width, int height) {
  AnchorTreeWidgetTimes times;
  QTreeWidget tree;
  tree.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  tree.setHeaderHidden(true);
  tree.setUniformRowHeights(true);
  tree.setGeometry(0, 0, width, height);
  tree.show();
  QCoreApplication::processEvents();
  // Finds an item by its position in names; parents, expanded and updates all refer to items by
  // that number.
  QHash<int, QTreeWidgetItem*> items;
  auto start = AnchorClock::now();
  items.reserve(static_cast<qsizetype>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    const std::u16string& name = names[i];
    // A negative parent, or none given because parents is shorter than names, puts the item at the
    // top level. The parents -1, 0, 0 make one root with two children.
    const int parent = i < parents.size() ? parents[i] : -1;
    // Only items already made can be found here, so a parent has to come before its children in
    // names.
    QTreeWidgetItem* item = parent < 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(items.value(parent));
    item->setText(0, QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    items.insert(static_cast<int>(i), item);
  }
  // Expanded only after the whole tree exists. value() returns null for an unknown index, and such
  // an index is skipped.
  for (int index : expanded)
    if (QTreeWidgetItem* item = items.value(index)) item->setExpanded(true);
  tree.repaint();
  times.fillMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  start = AnchorClock::now();
  int round = 0;
  // Each update stores a new number, even when an index repeats. An unchanged value would be
  // ignored by the item, and no change would reach the view.
  for (int index : updates)
    if (QTreeWidgetItem* item = items.value(index)) item->setData(0, Qt::UserRole, ++round);
  tree.repaint();
  times.updateMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  return times;
}
// ----

// ---- the docking panes' anchor
namespace {

// A splitter of that orientation in the parent with n plain panes.
QSplitter* AnchorSplitterOfPanes(Qt::Orientation orientation, int n, QWidget* parent) {
  // The splitter takes ownership of the panes as they are added. With a null parent the caller has
  // to place the splitter in another widget, which then owns it.
  auto* splitter = new QSplitter(orientation, parent);
  for (int i = 0; i < n; ++i) {
    auto* pane = new QWidget;
    pane->setAutoFillBackground(true);
    splitter->addWidget(pane);
  }
  return splitter;
}

}  // namespace

// Builds three rows: two panes on top, two below, and between them a client area with a stack of
// four panes on either side. It then times the resizing of this nest through the given sizes. The
// return value is the total for all of them.
double AnchorSplittersResizeMillis(const std::vector<std::pair<int, int>>& sizes) {
  QWidget window;
  window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  auto* rows = new QSplitter(Qt::Vertical, &window);
  rows->addWidget(AnchorSplitterOfPanes(Qt::Horizontal, 2, nullptr));
  auto* middle = new QSplitter(Qt::Horizontal);
  middle->addWidget(AnchorSplitterOfPanes(Qt::Vertical, 4, nullptr));
  auto* client = new QWidget;
  client->setAutoFillBackground(true);
  middle->addWidget(client);
  middle->addWidget(AnchorSplitterOfPanes(Qt::Vertical, 4, nullptr));
  rows->addWidget(middle);
  rows->addWidget(AnchorSplitterOfPanes(Qt::Horizontal, 2, nullptr));
  // Starts at the first size, or at 800 by 600 if there are none, in which case the loop below
  // does nothing.
  window.setGeometry(0, 0, sizes.empty() ? 800 : sizes.front().first, sizes.empty() ? 600 : sizes.front().second);
  window.show();
  QCoreApplication::processEvents();
  const auto start = AnchorClock::now();
  for (const auto& [width, height] : sizes) {
    window.resize(width, height);
    // The window has no layout, so the outer splitter doesn't follow its size and is resized by
    // hand; the inner splitters follow from it.
    rows->setGeometry(0, 0, width, height);
    window.repaint();
  }
  return std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
}
// ----

// ---- the report control's anchor
namespace {

// The cells as a table, the text of each shown as it is.
class AnchorTableModel final : public QAbstractTableModel {
 public:
  // columns must not be 0, since rowCount divides by it.
  explicit AnchorTableModel(int columns) : m_columns(columns) {}
  void SetCells(std::vector<QString> cells) {
    // Between the begin and end calls the view drops what it knows of the old cells. The swap must
    // lie between them, or the view could ask for rows that are gone.
    beginResetModel();
    m_cells = std::move(cells);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    // A valid parent has no rows, because a table's cells have no children. Only full rows count:
    // 9 cells in 3 columns are 3 rows.
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size()) / m_columns;
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_columns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
    // The cells lie row after row: with 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7.
    return m_cells[static_cast<size_t>(index.row()) * static_cast<size_t>(m_columns) + static_cast<size_t>(index.column())];
  }

 private:
  int m_columns;
  std::vector<QString> m_cells;
};

}  // namespace

AnchorTableTimes AnchorTableViewFillAndScroll(const std::vector<std::u16string>& cells, int columns, int width,
                                              int height, int rowHeight) {
  AnchorTableTimes times;
  QTableView view;
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The header doesn't make rows smaller than its minimum section size, so that is lowered before
  // a small rowHeight is set.
  view.verticalHeader()->setMinimumSectionSize(1);
  view.verticalHeader()->setDefaultSectionSize(rowHeight);
  view.verticalHeader()->hide();
  view.setGeometry(0, 0, width, height);
  AnchorTableModel model(columns);
  view.setModel(&model);
  view.show();
  QCoreApplication::processEvents();
  const auto start = AnchorClock::now();
  std::vector<QString> texts;
  texts.reserve(cells.size());
  for (const std::u16string& s : cells) texts.push_back(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
  // The texts are moved into the model, so the fill is timed with one conversion of each cell and
  // no second copy.
  model.SetCells(std::move(texts));
  view.repaint();
  times.fillMillis = std::chrono::duration<double, std::milli>(AnchorClock::now() - start).count();
  QScrollBar* bar = view.verticalScrollBar();
  for (int value = 0; value <= bar->maximum(); value += std::max(bar->pageStep(), 1)) {
    // Each page has its own clock here, so a single slow page shows up in stepMillis instead of
    // vanishing in a total.
    const auto step = AnchorClock::now();
    bar->setValue(value);
    view.repaint();
    times.stepMillis.push_back(std::chrono::duration<double, std::milli>(AnchorClock::now() - step).count());
  }
  return times;
}
// ----

// ---- the first start's anchor
namespace {

// A window that remembers whether it has been painted at least once, which is how
// AnchorRunUntilFirstPaint knows when to stop.
class AnchorFirstPaintWindow final : public QWidget {
 public:
  explicit AnchorFirstPaintWindow(const QString& title) { setWindowTitle(title); }
  bool Painted() const { return m_painted; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawText(rect(), Qt::AlignCenter, windowTitle());
    // Set after the drawing calls, so Painted() becomes true only once the content has been drawn.
    m_painted = true;
  }

 private:
  bool m_painted = false;
};

}  // namespace

// Creates the application itself, so no other QApplication may exist when it is called.
// QApplication keeps a reference to argc, which is this function's own copy and outlives it.
bool AnchorRunUntilFirstPaint(int argc, char** argv, int width, int height, const char* title, void (*painted)()) {
  QApplication app(argc, argv);
  AnchorFirstPaintWindow window(QString::fromUtf8(title));
  window.resize(width, height);
  window.show();
  // Until the first paint, bounded: a display that never maps the window.
  const auto end = AnchorClock::now() + std::chrono::seconds(60);
  while (!window.Painted() && AnchorClock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  // When the time limit runs out unpainted, the callback is not called and the result is false;
  // otherwise it is called exactly once, while the window still exists.
  if (!window.Painted()) return false;
  painted();
  return true;
}
// ----

}  // namespace plat::ui
