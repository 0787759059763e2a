// The clipboard joined to the desktop's while the GUI runs: closing the
// clipboard after placing data offers it to other programs through Qt's
// clipboard; what another program places becomes the clipboard's contents.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

#include "qt/GuiQt.h"
#include "user/GuiHost.h"

namespace plat::ui::qt {

namespace {

// starting: an empty desktop clipboard leaves what the program placed
// before its GUI ran.
void TakeDesktopClipboard(bool starting) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
  // Our own offer: the clipboard holds it already.
  if (!mime || IsOwnMimeData(mime)) return;
  const DragFormats formats = FormatsOfMimeData(mime);
  if (starting && formats.empty()) return;
  detail::ReplaceClipboardContents(formats);
}

}  // namespace

void JoinDesktopClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { TakeDesktopClipboard(false); });
  // What the desktop held when the GUI started.
  TakeDesktopClipboard(true);
}

void OfferClipboardToDesktop(const DragFormats& formats) {
  QGuiApplication::clipboard()->setMimeData(MimeDataOfFormats(formats), QClipboard::Clipboard);
}

}  // namespace plat::ui::qt
