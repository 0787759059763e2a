// The desktop latency bench's bare program (ui/QtGuiAnchor.h,
// AnchorRunFileBrowser): Qt's own views over the bench's names, folders,
// ratings and thumbnails, with nothing of ours in between. A window map in
// the program's form (part lines of kinds treeitem, tile, mark, caption) is
// written once a turn after any paint, as the program writes its own, so
// the bench finds both programs' parts alike.
#include <QAbstractListModel>
#include <QApplication>
#include <QBoxLayout>
#include <QCache>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QStandardItemModel>
#include <QTextStream>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/QtGuiAnchor.h"

namespace plat::ui {

namespace {

// Loads folders, file records and thumbnail bytes from a data folder once, then runs a window
// whose tree and rating buttons feed one filter in front of the file list. A new choice changes
// the filter, and the count label follows the filter's row signals. Keys and paints arrive through
// an event filter on the application: a digit re-rates the selected files in the source model, and
// a paint queues a fresh map. Source rows stay fixed after loading, so a row number can serve as
// the key of a file's picture.
constexpr int kBrowserAnchorIcon = 128;
// Folder items in the tree and files in the list both answer this role, which lets the filter
// compare the two numbers directly.
constexpr int kBrowserAnchorFolderRole = Qt::UserRole + 1;

// One line of files.tsv. A rating of 0 means none, and thumb is a position in the loaded
// thumbnails, so several files may share one picture.
struct BrowserAnchorFile {
  int folder;
  QString name;
  int rating;
  int thumb;
};

// The files with their thumbnails: each file's picture decoded from its
// thumbnail's bytes the first time it shows, at the icon's size, and kept.
class BrowserAnchorFiles final : public QAbstractListModel {
 public:
  BrowserAnchorFiles(std::vector<BrowserAnchorFile> files, std::vector<QByteArray> thumbs)
      : m_files(std::move(files)), m_thumbs(std::move(thumbs)), m_pictures(4000) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(m_files.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const BrowserAnchorFile& file = m_files[static_cast<size_t>(index.row())];
    // The line break separates the name from one star per rating point; WriteMap relies on it to
    // cut the stars off again.
    if (role == Qt::DisplayRole) return file.name + QStringLiteral("\n") + QString(file.rating, QChar(0x2605));
    if (role == Qt::DecorationRole) return Picture(index.row());
    if (role == kBrowserAnchorFolderRole) return file.folder;
    if (role == Qt::UserRole) return file.rating;
    return {};
  }
  // A rating key as the program has it: a file of that rating goes back to none.
  void Rate(int row, int rating) {
    // Pressing 3 on a file rated 3 gives 0, while pressing 3 on a file rated 4 gives 3. The
    // dataChanged signal makes the filter test the row again, so a file can leave a list filtered
    // by rating.
    BrowserAnchorFile& file = m_files[static_cast<size_t>(row)];
    file.rating = file.rating == rating ? 0 : rating;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::UserRole});
  }

 private:
  // The cache is keyed by source row and each picture costs 1, so at most 4000 stay and the least
  // recently used go first. A thumbnail that does not decode is kept as a null pixmap and is not
  // tried again until it drops out.
  QPixmap Picture(int row) const {
    if (QPixmap* kept = m_pictures.object(row)) return *kept;
    QImage image;
    image.loadFromData(m_thumbs[static_cast<size_t>(m_files[static_cast<size_t>(row)].thumb)], "JPG");
    auto* picture = new QPixmap(QPixmap::fromImage(
        image.scaled(kBrowserAnchorIcon, kBrowserAnchorIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The cache owns the pixmap from here on. Its cost of 1 is far below the limit, so the
    // insertion does not delete it and it can still be copied on the next line.
    m_pictures.insert(row, picture);
    return *picture;
  }

  std::vector<BrowserAnchorFile> m_files;
  std::vector<QByteArray> m_thumbs;
  mutable QCache<int, QPixmap> m_pictures;
};

// The files of the chosen folder (0: every folder) and rating (0: any).
class BrowserAnchorFilter final : public QSortFilterProxyModel {
 public:
  void Choose(int folder, int rating) {
    m_folder = folder;
    m_rating = rating;
    invalidateFilter();
  }
  int Rating() const { return m_rating; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    // Only the folder and rating roles are read here, so filtering decodes no thumbnail.
    const QModelIndex at = sourceModel()->index(row, 0, parent);
    return (m_folder == 0 || at.data(kBrowserAnchorFolderRole).toInt() == m_folder) &&
           (m_rating == 0 || at.data(Qt::UserRole).toInt() == m_rating);
  }

 private:
  // Not 0, which would let every folder through: with -1 the list stays without the files of the
  // numbered folders until one is chosen.
  int m_folder = -1;
  int m_rating = 0;
};

// The map holds one record per line with tabs between fields, so a tab or line break inside a text
// would shift the fields after it.
QString BrowserAnchorFlat(QString text) {
  text.replace(u'\t', u' ').replace(u'\n', u' ');
  return text;
}

class BrowserAnchorWindow final : public QWidget {
 public:
  BrowserAnchorWindow(const QString& data, std::string mapPath, const AnchorListLayout& layout)
      : m_mapPath(std::move(mapPath)) {
    setWindowTitle(QStringLiteral("Orvida desktop anchor"));
    // The folders must be in the model before expandAll below, which opens only the rows that
    // exist when it is called.
    LoadFolders(data + QStringLiteral("/folders.tsv"));
    m_files = new BrowserAnchorFiles(LoadFiles(data + QStringLiteral("/files.tsv")), LoadThumbs(data));
    m_files->setParent(this);
    m_filter.setSourceModel(m_files);
    m_filter.Choose(-1, 0);

    m_tree.setModel(&m_folders);
    m_tree.setHeaderHidden(true);
    m_tree.expandAll();
    m_list.setViewMode(QListView::IconMode);
    QSize grid(kBrowserAnchorIcon + 40, kBrowserAnchorIcon + 56);
    if (layout.width > 0 && layout.height > 0) m_list.setFixedSize(layout.width, layout.height);
    if (layout.width > 0 && layout.columns > 0) {
      // The cells share what the frame and the vertical scroll bar leave
      // (a pixel each to spare: the list wraps a row one pixel short).
      const int inner = layout.width - 2 * m_list.frameWidth() -
                        m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_list);
      // For example, a width of 1000 with a frame of 1, a scroll bar of 14 and 5 columns leaves
      // 984; 984 / 5 is 196, and the spare pixel makes each cell 195 wide.
      grid.setWidth(std::max(1, inner / layout.columns - 1));
    }
    if (layout.rowPitch > 0) grid.setHeight(layout.rowPitch);
    // Keeps the default cell's allowance of 40 by 56 around the icon. A cell of 195 by 120 gives
    // min(155, 64), so the icon is 64; the result stays between 16 and the size the pictures are
    // decoded at.
    const int icon = std::clamp(std::min(grid.width() - 40, grid.height() - 56), 16, kBrowserAnchorIcon);
    m_list.setIconSize(QSize(icon, icon));
    m_list.setGridSize(grid);
    // Lets the view reuse one item's size. Measuring each item would read its picture and so
    // decode thumbnails that are not in view.
    m_list.setUniformItemSizes(true);
    m_list.setMovement(QListView::Static);
    m_list.setResizeMode(QListView::Adjust);
    m_list.setLayoutMode(QListView::Batched);
    m_list.setModel(&m_filter);
    // The selection model exists only once setModel has run on the tree, so this connection has to
    // come after it.
    QObject::connect(m_tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& at) { ChooseFolder(at.data(kBrowserAnchorFolderRole).toInt()); });
    // Both a new choice and a changed rating can alter the rows, so the count hangs on the
    // filter's signals and not on the callers.
    QObject::connect(&m_filter, &QAbstractItemModel::modelReset, this, [this] { Count(); });
    QObject::connect(&m_filter, &QAbstractItemModel::layoutChanged, this, [this] { Count(); });
    QObject::connect(&m_filter, &QAbstractItemModel::rowsRemoved, this, [this] { Count(); });
    QObject::connect(&m_filter, &QAbstractItemModel::rowsInserted, this, [this] { Count(); });

    auto* marks = new QHBoxLayout;
    for (int rating = 1; rating <= 5; ++rating) {
      auto* mark = new QToolButton;
      mark->setText(QString::number(rating));
      mark->setCheckable(true);
      marks->addWidget(mark);
      m_marks.push_back(mark);
      // A click has already toggled the button when this runs, so clicking the checked mark
      // arrives as false and lifts the rating filter.
      QObject::connect(mark, &QToolButton::clicked, this, [this, rating](bool on) { ChooseRating(on ? rating : 0); });
    }
    marks->addWidget(&m_count, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(marks);
    right->addWidget(&m_list, 1);
    auto* rightPane = new QWidget;
    rightPane->setLayout(right);
    auto* splitter = new QSplitter;
    splitter->addWidget(&m_tree);
    splitter->addWidget(rightPane);
    splitter->setSizes({300, 1200});
    auto* all = new QHBoxLayout(this);
    all->addWidget(splitter);
    // Installed on the application because the views paint in their viewports, whose events the
    // window itself would not receive.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == &m_list && e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key >= Qt::Key_1 && key <= Qt::Key_5) {
        // The selected indexes belong to the filter, while Rate counts rows in the source model,
        // hence the mapping.
        for (const QModelIndex& at : m_list.selectionModel()->selectedIndexes())
          m_files->Rate(m_filter.mapToSource(at).row(), key - Qt::Key_0);
        // Taking the key keeps it from the list, which would otherwise use it for its own keyboard
        // search.
        return true;
      }
    }
    if (e->type() == QEvent::Paint && !m_mapDue && !m_mapPath.empty()) {
      m_mapDue = true;
      // The queued call runs once control is back in the event loop, after this paint has been
      // delivered. Further paints before then find m_mapDue set and queue nothing.
      QMetaObject::invokeMethod(this, [this] { WriteMap(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  // Builds a tree two levels deep under Database, whose number 0 selects every folder. The third
  // field is only tested for 0, and other lines go under the latest 0 line, so the order of lines
  // matters: third fields 0, 1, 0, 3 put lines one and three under Database, line two under one
  // and line four under three.
  void LoadFolders(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    auto* database = new QStandardItem(QStringLiteral("Database"));
    database->setData(0, kBrowserAnchorFolderRole);
    m_folders.appendRow(database);
    QStandardItem* root = nullptr;
    QTextStream in(&file);
    for (QString line; in.readLineInto(&line);) {
      const QStringList fields = line.split(u'\t');
      if (fields.size() < 3) continue;
      auto* item = new QStandardItem(fields[1]);
      item->setData(fields[0].toInt(), kBrowserAnchorFolderRole);
      if (fields[2].toInt() == 0) {
        database->appendRow(item);
        root = item;
      } else if (root) {
        root->appendRow(item);
      }
    }
  }
  // Lines with fewer than five fields are skipped and the first field is not used. A file that
  // does not open gives an empty list.
  static std::vector<BrowserAnchorFile> LoadFiles(const QString& path) {
    std::vector<BrowserAnchorFile> files;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return files;
    QTextStream in(&file);
    for (QString line; in.readLineInto(&line);) {
      const QStringList fields = line.split(u'\t');
      if (fields.size() >= 5) files.push_back({fields[1].toInt(), fields[2], fields[3].toInt(), fields[4].toInt()});
    }
    return files;
  }
  // Reads thumb-0.jpg, thumb-1.jpg and so on up to the first that does not open, so a gap ends the
  // loading. Each position therefore equals the number in the file name.
  static std::vector<QByteArray> LoadThumbs(const QString& data) {
    std::vector<QByteArray> thumbs;
    for (int h = 0;; ++h) {
      QFile file(data + QStringLiteral("/thumb-%1.jpg").arg(h));
      if (!file.open(QIODevice::ReadOnly)) return thumbs;
      thumbs.push_back(file.readAll());
    }
  }

  void ChooseFolder(int folder) { m_filter.Choose(folder, m_filter.Rating()); }
  void ChooseRating(int rating) {
    // Leaves at most one mark checked. setChecked does not emit clicked, so this does not call
    // itself again.
    for (QToolButton* mark : m_marks) mark->setChecked(mark->text().toInt() == rating);
    const QModelIndex at = m_tree.currentIndex();
    m_filter.Choose(at.isValid() ? at.data(kBrowserAnchorFolderRole).toInt() : -1, rating);
  }
  void Count() { m_count.setText(QStringLiteral("%1 files").arg(m_filter.rowCount())); }

  void WritePart(FILE* out, const char* kind, const QWidget* widget, const QRect& local, bool selected,
                 bool checked, const QString& text) {
    // Only the part inside the widget is reported: a tile 184 high starting at -50 is written at
    // the widget's top with a height of 134, and one wholly outside is left out.
    const QRect cut = local & widget->rect();
    if (cut.isEmpty()) return;
    const QPoint at = widget->mapToGlobal(cut.topLeft());
    const QString state = selected ? QStringLiteral("selected") : checked ? QStringLiteral("checked") : QString();
    std::fprintf(out, "part\t%p\t%s\t%d\t%d\t%d\t%d\t%s\t%s\t\n", static_cast<const void*>(widget), kind, at.x(),
                 at.y(), cut.width(), cut.height(), state.toUtf8().constData(),
                 BrowserAnchorFlat(text).toUtf8().constData());
  }
  void WriteMap() {
    // Cleared before anything can fail, so the next paint queues another try even when the file
    // does not open.
    m_mapDue = false;
    // Written under a second name and renamed when complete, so a reader does not pick up a
    // half-written map under the real name.
    const std::string written = m_mapPath + ".new";
    FILE* out = std::fopen(written.c_str(), "w");
    if (!out) return;
    const QPoint at = mapToGlobal(QPoint(0, 0));
    std::fprintf(out, "%p\t%d\t%d\t%d\t%d\t1\tAnchorFrame\t-1\t%s\n", static_cast<void*>(this), at.x(), at.y(), width(),
                 height(), windowTitle().toUtf8().constData());
    // indexBelow steps through the expanded rows only, so children of a collapsed folder are not
    // listed.
    for (QModelIndex row = m_folders.index(0, 0); row.isValid(); row = m_tree.indexBelow(row))
      WritePart(out, "treeitem", m_tree.viewport(), m_tree.visualRect(row),
                m_tree.selectionModel()->isSelected(row), false, row.data().toString());
    const QRect shown = m_list.viewport()->rect();
    for (int r = 0; r < m_filter.rowCount(); ++r) {
      const QModelIndex index = m_filter.index(r, 0);
      const QRect cell = m_list.visualRect(index);
      // Skips cells out of view before their text is built, which matters with a long list
      // repainting often.
      if (!cell.intersects(shown)) continue;
      WritePart(out, "tile", m_list.viewport(), cell, m_list.selectionModel()->isSelected(index), false,
                index.data().toString().section(u'\n', 0, 0));
    }
    for (QToolButton* mark : m_marks) WritePart(out, "mark", mark, mark->rect(), false, mark->isChecked(), mark->text());
    WritePart(out, "caption", &m_count, m_count.rect(), false, false, m_count.text());
    std::fclose(out);
    std::rename(written.c_str(), m_mapPath.c_str());
  }

  std::string m_mapPath;
  bool m_mapDue = false;
  // Members are destroyed in reverse order, so the views go before the models they show. The
  // source model is a child of the window and goes last, after the filter that reads it.
  QStandardItemModel m_folders;
  BrowserAnchorFiles* m_files = nullptr;
  BrowserAnchorFilter m_filter;
  QTreeView m_tree;
  QListView m_list;
  // Not owned here: the buttons belong to the widget tree through their layout.
  std::vector<QToolButton*> m_marks;
  QLabel m_count;
};

}  // namespace

int AnchorRunFileBrowser(int argc, char** argv, const char* dataFolder, const char* mapPath, int width, int height,
                         const AnchorListLayout& list) {
  QApplication app(argc, argv);
  // The window needs the application to exist first and is destroyed before it. A null map path
  // becomes an empty one, which turns map writing off.
  BrowserAnchorWindow window(QString::fromUtf8(dataFolder), mapPath ? mapPath : "", list);
  window.resize(width, height);
  window.show();
  return app.exec();
}

}  // namespace plat::ui
