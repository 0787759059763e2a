#pragma once
// Owner-drawn rows of lists and combo boxes on the screen: a memory DC over
// a DIB section of the view's size, into which the owner draws an item at
// its rectangle (WM_DRAWITEM, in the view's coordinates as Windows gives a
// list's client coordinates), shown then at that rectangle; and a delegate
// that hands each row's painting and height to its view.
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>

#include <functional>

#include "controls/ListControls.h"

namespace plat::ui::qt {

class OwnerDrawSurface {
 public:
  OwnerDrawSurface() = default;
  ~OwnerDrawSurface();
  OwnerDrawSurface(const OwnerDrawSurface&) = delete;
  OwnerDrawSurface& operator=(const OwnerDrawSurface&) = delete;
  // The surface is that large (made anew when the size changes).
  bool Fit(int width, int height);
  // The owner of the control draws the item (itemId, its data, its state)
  // into the surface at rect, which the painter then shows at rect.
  void DrawItem(QPainter* painter, HWND control, UINT ctlType, int itemId, ULONG_PTR itemData, UINT state,
                const QRect& rect);
  // ---- drawing over a part Qt painted: base paints the part into the
  // surface, draw then draws on it with the surface's DC (the control's
  // owner, through custom draw), and the painter shows the result at rect.
  void DrawOver(QPainter* painter, const QRect& rect, const std::function<void(QPainter*)>& base,
                const std::function<void(HDC)>& draw);
  // ----

 private:
  void Show(QPainter* painter, const QRect& rect);
  void Free();
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
  int m_width = 0, m_height = 0;
};

class OwnerDrawDelegate final : public QStyledItemDelegate {
 public:
  using Paint = std::function<void(QPainter*, const QRect&, int row)>;
  using Height = std::function<int(int row)>;
  OwnerDrawDelegate(Paint paint, Height height, QObject* parent)
      : QStyledItemDelegate(parent), m_paint(std::move(paint)), m_height(std::move(height)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_paint(painter, option.rect, index.row());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(option.rect.width(), m_height(index.row()));
  }

 private:
  Paint m_paint;
  Height m_height;
};

}  // namespace plat::ui::qt
