// The view host of the standard controls on the screen (ControlWidgets.h):
// a control of the GUI thread gets its widget inside its window's widget,
// which then shows the widget instead of the window's surface.
#include "qt/ControlWidgets.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <vector>

#include "gdi/CommCtrl.h"
#include "qt/GuiQt.h"
#include "ui/Gui.h"
#include "win32/Shell.h"

namespace plat::ui::qt {

namespace {
// Keeps an entry for each control window of the GUI thread: its kind, its view, the view's widget
// and the variant that was made. Notices of creation and change come in through the view host's
// interface; MakeView makes or replaces the view, and Refresh has it read the control again.
// Questions about positions go through ViewOf and are answered false where there is no live view.
// The rest is what views share: colours and fonts for painting, and conversions of images and
// strings to Qt.
ControlWidgets* g_controlWidgets = nullptr;

// A COLORREF has red in its lowest byte, the reverse of Qt's order: 0x00CC6633 gives red 0x33,
// green 0x66, blue 0xCC.
QColor ControlColor(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}
}  // namespace

ControlWidgets* GuiControlWidgets() { return g_controlWidgets; }

QWidget* ControlWidgetOf(HWND hwnd) {
  ControlView* view = g_controlWidgets ? g_controlWidgets->ViewOf(hwnd) : nullptr;
  return view ? view->Widget() : nullptr;
}

namespace {
// A kind without a view gets two null pointers, which MakeView takes as variant -1: no widget.
ControlViewMaker ControlViewMakerOf(controls::ControlKind kind) {
  switch (kind) {
    case controls::ControlKind::Button: return {&ButtonViewVariant, &MakeButtonView};
    case controls::ControlKind::Static: return {&StaticViewVariant, &MakeStaticView};
    case controls::ControlKind::ListBox: return {&ListBoxViewVariant, &MakeListBoxView};
    case controls::ControlKind::ComboBox: return {&ComboBoxViewVariant, &MakeComboBoxView};
    case controls::ControlKind::Edit:
    case controls::ControlKind::RichEdit: return {&EditViewVariant, &MakeEditView};
    case controls::ControlKind::Progress:
    case controls::ControlKind::Trackbar:
    case controls::ControlKind::UpDown:
    case controls::ControlKind::Tab: return {&CommonViewVariant, &MakeCommonView};
    // ---- date and time pickers and month calendars
    case controls::ControlKind::DateTime:
    case controls::ControlKind::MonthCal: return {&DateViewVariant, &MakeDateView};
    // ----
    // ---- the property sheet's tree of pages
    case controls::ControlKind::PageTree: return {&PageTreeViewVariant, &MakePageTreeView};
    // ----
    // ---- tree views and header controls
    case controls::ControlKind::Tree: return {&TreeViewVariant, &MakeTreeView};
    case controls::ControlKind::Header: return {&HeaderViewVariant, &MakeHeaderView};
    // ----
    default: return {};
  }
}
}  // namespace

ControlWidgets::ControlWidgets() {
  g_controlWidgets = this;
  controls::InstallControlViewHost(this);
}

ControlWidgets::~ControlWidgets() {
  // The reverse of the constructor's order: the controls lose the host before the pointer to it is
  // cleared.
  controls::InstallControlViewHost(nullptr);
  g_controlWidgets = nullptr;
}

// Brings the entry in line with the variant the control needs now. It may delete the widget and
// replace the view, so a view pointer got earlier must not be used after it.
void ControlWidgets::MakeView(HWND hwnd, Entry& entry) {
  ScreenWindows* windows = GuiScreenWindows();
  QWidget* host = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!host) return;
  const ControlViewMaker maker = ControlViewMakerOf(entry.kind);
  const int variant = maker.variant ? maker.variant(hwnd) : -1;
  // The same variant with a live widget is kept, and so is -1 with none. If the widget was deleted
  // from outside, the QPointer is null and the view is made again even for the same variant.
  if (variant == entry.variant && (entry.widget || variant < 0)) return;
  ControlView* view = variant >= 0 ? maker.make(hwnd, host, variant) : nullptr;
  // Only the widget is deleted and the old view pointer is merely overwritten, so a view's life
  // has to be bound to its widget's.
  if (entry.widget) delete entry.widget.data();
  entry.variant = variant;
  entry.view = view;
  entry.widget = view ? view->Widget() : nullptr;
  // Also told when the widget is null: a control whose variant became -1 is drawn through its
  // window's surface again.
  windows->HostControl(hwnd, entry.widget);
}

void ControlWidgets::ControlCreated(HWND hwnd, controls::ControlKind kind) {
  // Controls of other threads have no widgets (and the widgets' tables are
  // the GUI thread's alone).
  if (!IsGuiThread() || !GuiScreenWindows() || !GuiScreenWindows()->WidgetOf(hwnd)) return;
  // The entry stays even when no widget is made, so that a later change of everything can still
  // give the control one.
  Entry& entry = m_entries[hwnd];
  entry.kind = kind;
  MakeView(hwnd, entry);
  if (entry.view) entry.view->Refresh(controls::ControlChange::All, -1);
}

void ControlWidgets::ControlChanged(HWND hwnd, controls::ControlChange change, int index) {
  if (!IsGuiThread()) return;
  auto it = m_entries.find(hwnd);
  if (it == m_entries.end()) return;
  // Entries of windows that are gone are dropped here, at the next notice for the handle. Erasing
  // deletes no widget, as a QPointer owns nothing.
  if (!::IsWindow(hwnd) || !GuiScreenWindows() || !GuiScreenWindows()->WidgetOf(hwnd)) {
    m_entries.erase(it);
    return;
  }
  // The reference stays valid if other controls are added to the map during the calls below, but
  // not if this entry is erased.
  Entry& entry = it->second;
  // Only a change of everything can bring another variant; a change of one item keeps the view and
  // its widget.
  if (change == controls::ControlChange::All) MakeView(hwnd, entry);
  if (entry.view && entry.widget) entry.view->Refresh(change, index);
}

bool ControlWidgets::CharPosition(HWND hwnd, size_t index, POINT* at) {
  ControlView* view = ViewOf(hwnd);
  return view && view->CharPosition(index, at);
}

bool ControlWidgets::CharAtPoint(HWND hwnd, POINT at, size_t* index) {
  ControlView* view = ViewOf(hwnd);
  return view && view->CharAtPoint(at, index);
}

bool ControlWidgets::ItemsArea(HWND hwnd, RECT* area) {
  ControlView* view = ViewOf(hwnd);
  return view && view->ItemsArea(area);
}

bool ControlWidgets::ItemRect(HWND hwnd, int index, RECT* rect) {
  ControlView* view = ViewOf(hwnd);
  return view && view->ItemRect(index, rect);
}

void ControlWidgets::TakeTyped(HWND hwnd) {
  if (ControlView* view = ViewOf(hwnd)) view->TakeTyped();
}

// The thread is checked before the map is touched, as the map has no lock. A null widget hides the
// view too, since the stored pointer may outlive what it points to.
ControlView* ControlWidgets::ViewOf(HWND hwnd) const {
  if (!IsGuiThread()) return nullptr;
  auto it = m_entries.find(hwnd);
  return it != m_entries.end() && it->second.widget ? it->second.view : nullptr;
}

controls::ControlColors PaintControlColors(QWidget* widget, HWND hwnd, UINT message) {
  controls::ControlColors colors;
  {
    GuiHandlerScope scope;
    colors = controls::AskControlColors(hwnd, message);
  }
  QPalette palette = widget->palette();
  const bool listLike = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  const QColor text = ControlColor(colors.parentAnswered ? colors.text : GetSysColor(COLOR_WINDOWTEXT));
  // With a null brush the palette still needs some background colour, so it gets the system's,
  // though nothing is filled below.
  const QColor back = ControlColor(colors.parentAnswered && !colors.nullBrush
                                       ? colors.brush
                                       : GetSysColor(listLike ? COLOR_WINDOW : COLOR_BTNFACE));
  // The disabled group is left out, so disabled text keeps the palette's own colour.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, role, text);
  palette.setColor(QPalette::Base, back);
  palette.setColor(QPalette::Window, back);
  // Setting a palette asks for another paint; without the comparison each paint would bring on the
  // next.
  if (widget->palette() != palette) widget->setPalette(palette);
  // Windows fills the background with the brush as the control paints; the
  // null brush fills nothing and the parent shows through.
  if (widget->autoFillBackground()) widget->setAutoFillBackground(false);
  if (colors.nullBrush) return colors;
  // The painter ends with this function, so the view can open its own on the widget afterwards; Qt
  // allows one at a time.
  QPainter painter(widget);
  painter.fillRect(widget->rect(), back);
  return colors;
}

void ApplyControlFont(QWidget* widget, HFONT font) { widget->setFont(ControlFontOf(font)); }

QFont ControlFontOf(HFONT font) {
  // GetObjectW returns the bytes it wrote, so a handle that is no font fails the size check and
  // gives the default font.
  LOGFONTW lf{};
  if (!font || GetObjectW(font, sizeof lf, &lf) != sizeof lf) return QFont();
  QFont qfont(ControlString(std::u16string(lf.lfFaceName)));
  // A negative height is the em in pixels, a positive one the cell's.
  if (lf.lfHeight != 0) qfont.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight * 4 / 5);
  // Zero means any weight and is left to Qt. Others are rounded down to tens and kept in 100 to
  // 900: 455 gives 450, 950 gives 900.
  if (lf.lfWeight > 0) qfont.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight / 10 * 10, 100, 900)));
  qfont.setItalic(lf.lfItalic != 0);
  qfont.setUnderline(lf.lfUnderline != 0);
  return qfont;
}

void ApplyControlDcFont(QWidget* widget, HWND hwnd, const controls::ControlColors& colors) {
  HFONT font = colors.font;
  if (!font) {
    GuiHandlerScope scope;
    font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  }
  const QFont wanted = ControlFontOf(font);
  if (widget->font() != wanted) widget->setFont(wanted);
}

QImage ControlImageOf(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  const int width = bm.bmWidth, height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  BITMAPINFO bmi{};
  // The negative height asks for the top row first, as QImage expects; at 32 bits a row is width *
  // 4 bytes with no padding.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows != height) return {};
  // Drawing leaves the alpha byte alone: a bitmap without any alpha is opaque.
  bool anyAlpha = false;
  // Pixels that are all like 0x00FF0000 would be invisible as ARGB, so they are read as opaque; a
  // single non-zero alpha byte makes the whole image ARGB.
  for (uint32_t p : pixels) anyAlpha = anyAlpha || (p >> 24) != 0;
  QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4,
               anyAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // The image only borrows the vector's memory, so a deep copy has to leave the function.
  return image.copy();
}

QImage ControlImageOf(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  // GetIconInfo hands over both bitmaps, which are deleted below. The mask is not read:
  // transparency comes from the colour bitmap's alpha, and a monochrome icon, having no colour
  // bitmap, gives a null image.
  QImage image = ControlImageOf(info.hbmColor);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return image;
}

QIcon ControlIconOf(HIMAGELIST images, int index) {
  if (!images || index < 0 || index >= ImageList_GetImageCount(images)) return {};
  // The list makes a new icon for the caller, so it is destroyed once its pixels are copied.
  HICON icon = ImageList_GetIcon(images, index, ILD_TRANSPARENT);
  const QImage image = ControlImageOf(icon);
  if (icon) DestroyIcon(icon);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QString ControlString(const std::u16string& text) {
  // The length is passed, so characters after an embedded null are kept.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ControlUtf16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace plat::ui::qt
