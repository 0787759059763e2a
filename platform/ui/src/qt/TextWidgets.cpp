// The views of edit and rich-edit controls: a single-line edit is Qt's line
// edit, a multi-line one Qt's plain-text edit, a rich edit Qt's rich-text
// view; each shows the control's text, selection, cue banner and styles.
// The edit control types and selects itself (EditControl.cpp): its widget
// gets no key or mouse event. Windows counts a line break as two
// characters ("\r\n"), Qt's documents as one: positions are mapped both ways.
#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "controls/TextControlState.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"

namespace plat::ui::qt {
namespace {

enum TextWidgetsVariant { kTextSingleLine, kTextMultiLine, kTextRich };

UINT TextWidgetsColorMessage(HWND hwnd) {
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  return (style & ES_READONLY) || (style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
}

// The document's text and position of a Windows text and index.
QString TextWidgetsDocumentText(const std::u16string& text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) shown += text[i];
  return ControlString(shown);
}
int TextWidgetsDocumentPosition(const std::u16string& text, size_t index) {
  int position = 0;
  for (size_t i = 0; i < std::min(index, text.size()); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++position;
  return position;
}
size_t TextWidgetsWindowsIndex(const std::u16string& text, int position) {
  size_t i = 0;
  for (int at = 0; i < text.size() && at < position; ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++at;
  return i;
}

class TextWidgetsLine final : public QLineEdit, public ControlView {
 public:
  TextWidgetsLine(HWND hwnd, QWidget* parent) : QLineEdit(parent), m_hwnd(hwnd) {
    setContextMenuPolicy(Qt::NoContextMenu);
  }
  ~TextWidgetsLine() override { delete m_suggestions; }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::EditView view;
    if (!controls::GetEditView(m_hwnd, &view)) return;
    m_view = view;
    const QString text = ControlString(view.text);
    if (this->text() != text) setText(text);
    setEchoMode((view.style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    setReadOnly((view.style & ES_READONLY) != 0);
    setPlaceholderText(ControlString(view.cueBanner));
    setAlignment((view.style & ES_RIGHT) ? Qt::AlignRight : (view.style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
    setFrame((view.style & WS_BORDER) != 0);
    ShowSelection();
    ApplyControlFont(this, view.font);
    ShowSuggestions();
    update();
  }
  bool CharPosition(size_t index, POINT* at) override {
    // The caret's rectangle at the character, the selection shown again after.
    setCursorPosition(static_cast<int>(index));
    const QRect caret = cursorRect();
    ShowSelection();
    *at = POINT{caret.center().x() - caret.width() / 2, caret.top()};
    return true;
  }
  bool CharAtPoint(POINT at, size_t* index) override {
    *index = static_cast<size_t>(cursorPositionAt(QPoint(at.x, at.y)));
    return true;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    PaintControlColors(this, m_hwnd, TextWidgetsColorMessage(m_hwnd));
    QLineEdit::paintEvent(e);
  }

 private:
  // The auto-completion's suggestions in a list under the edit that takes
  // no focus; the edit moves through them itself.
  void ShowSuggestions() {
    if (m_view.suggestions.empty()) {
      if (m_suggestions) m_suggestions->hide();
      return;
    }
    if (!m_suggestions) {
      m_suggestions = new QListWidget;
      m_suggestions->setObjectName(QStringLiteral("OrvidaAutoComplete"));
      m_suggestions->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
      m_suggestions->setAttribute(Qt::WA_ShowWithoutActivating);
      m_suggestions->setFocusPolicy(Qt::NoFocus);
    }
    m_suggestions->clear();
    for (const std::u16string& entry : m_view.suggestions) m_suggestions->addItem(ControlString(entry));
    m_suggestions->setCurrentRow(m_view.suggestion);
    const int rows = std::min(static_cast<int>(m_view.suggestions.size()), 8);
    m_suggestions->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(width(), rows * fontMetrics().height() + 6)));
    m_suggestions->show();
  }
  void ShowSelection() {
    const int start = static_cast<int>(m_view.selStart), end = static_cast<int>(m_view.selEnd);
    if (start == end) setCursorPosition(end);
    else setSelection(start, end - start);
  }
  HWND m_hwnd;
  controls::EditView m_view;
  QListWidget* m_suggestions = nullptr;
};

class TextWidgetsLines final : public QPlainTextEdit, public ControlView {
 public:
  TextWidgetsLines(HWND hwnd, QWidget* parent) : QPlainTextEdit(parent), m_hwnd(hwnd) {
    setContextMenuPolicy(Qt::NoContextMenu);
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::EditView view;
    if (!controls::GetEditView(m_hwnd, &view)) return;
    const bool moved = view.selStart != m_view.selStart || view.selEnd != m_view.selEnd || view.text != m_view.text;
    m_view = view;
    const QString text = TextWidgetsDocumentText(view.text);
    if (toPlainText() != text) setPlainText(text);
    setReadOnly((view.style & ES_READONLY) != 0);
    setPlaceholderText(ControlString(view.cueBanner));
    // Without horizontal scrolling Windows wraps words at the edge.
    setLineWrapMode((view.style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                  : QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy((view.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((view.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (!(view.style & WS_BORDER)) setFrameShape(QFrame::NoFrame);
    ApplyControlFont(this, view.font);
    QTextCursor cursor(document());
    cursor.setPosition(TextWidgetsDocumentPosition(view.text, view.selStart));
    cursor.setPosition(TextWidgetsDocumentPosition(view.text, view.selEnd), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // The caret stays in sight as it moves; EM_LINESCROLL scrolls otherwise.
    if (moved) ensureCursorVisible();
    else verticalScrollBar()->setValue(static_cast<int>(view.firstVisibleLine));
    viewport()->update();
  }
  bool CharPosition(size_t index, POINT* at) override {
    QTextCursor cursor(document());
    cursor.setPosition(TextWidgetsDocumentPosition(m_view.text, index));
    const QRect caret = cursorRect(cursor).translated(viewport()->pos());
    *at = POINT{caret.left(), caret.top()};
    return true;
  }
  bool CharAtPoint(POINT at, size_t* index) override {
    const QTextCursor cursor = cursorForPosition(QPoint(at.x, at.y) - viewport()->pos());
    *index = TextWidgetsWindowsIndex(m_view.text, cursor.position());
    return true;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    PaintControlColors(viewport(), m_hwnd, TextWidgetsColorMessage(m_hwnd));
    QPlainTextEdit::paintEvent(e);
  }

 private:
  HWND m_hwnd;
  controls::EditView m_view;
};

// The rich edit shows what its stream-in read; the user reads and selects it.
class TextWidgetsRich final : public QTextEdit, public ControlView {
 public:
  TextWidgetsRich(HWND hwnd, QWidget* parent) : QTextEdit(parent), m_hwnd(hwnd) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::EditView view;
    if (!controls::GetEditView(m_hwnd, &view)) return;
    const QString text = TextWidgetsDocumentText(view.text);
    if (toPlainText() != text) setPlainText(text);
    ApplyControlFont(this, view.font);
  }

 private:
  HWND m_hwnd;
};

}  // namespace

int EditViewVariant(HWND hwnd) {
  controls::EditView view;
  if (!controls::GetEditView(hwnd, &view)) return -1;
  if (view.rich) return kTextRich;
  return (view.style & ES_MULTILINE) ? kTextMultiLine : kTextSingleLine;
}

ControlView* MakeEditView(HWND hwnd, QWidget* parent, int variant) {
  switch (variant) {
    case kTextRich: return new TextWidgetsRich(hwnd, parent);
    case kTextMultiLine: return new TextWidgetsLines(hwnd, parent);
    default: return new TextWidgetsLine(hwnd, parent);
  }
}

}  // namespace plat::ui::qt
