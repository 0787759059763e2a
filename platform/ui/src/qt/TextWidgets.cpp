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

#include <algorithm>
#include <string>
#include <vector>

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

// The document's text of a Windows text: a CR LF pair is one line break.
QString TextWidgetsDocumentText(const std::u16string& text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) shown += text[i];
  return ControlString(shown);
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

// The multi-line view keeps the control's text and the places of its CR LF
// pairs (each the document's one line break) so that a replacement, the
// usual change of a long output, reaches the document as that replacement
// and positions map both ways by a binary search: the whole text is read
// and set again only for the other changes.
class TextWidgetsLines final : public QPlainTextEdit, public ControlView {
 public:
  TextWidgetsLines(HWND hwnd, QWidget* parent) : QPlainTextEdit(parent), m_hwnd(hwnd) {
    setContextMenuPolicy(Qt::NoContextMenu);
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange change, int) override {
    switch (change) {
      case controls::ControlChange::TextEdited:
        if (!ShowEdit()) ShowAll();
        break;
      case controls::ControlChange::Selection:
        if (!ShowCaret()) ShowAll();
        break;
      default: ShowAll(); break;
    }
  }
  bool CharPosition(size_t index, POINT* at) override {
    QTextCursor cursor(document());
    cursor.setPosition(DocumentPosition(index));
    const QRect caret = cursorRect(cursor).translated(viewport()->pos());
    *at = POINT{caret.left(), caret.top()};
    return true;
  }
  bool CharAtPoint(POINT at, size_t* index) override {
    const QTextCursor cursor = cursorForPosition(QPoint(at.x, at.y) - viewport()->pos());
    *index = WindowsIndex(cursor.position());
    return true;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    PaintControlColors(viewport(), m_hwnd, TextWidgetsColorMessage(m_hwnd));
    QPlainTextEdit::paintEvent(e);
  }

 private:
  void ShowAll() {
    controls::EditView view;
    if (!controls::GetEditView(m_hwnd, &view)) return;
    const bool moved = view.selStart != m_selStart || view.selEnd != m_selEnd || view.text != m_text;
    m_text = std::move(view.text);
    FindPairs();
    const QString text = TextWidgetsDocumentText(m_text);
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
    ShowSelection(view.selStart, view.selEnd);
    // The caret stays in sight as it moves; EM_LINESCROLL scrolls otherwise.
    if (moved) ensureCursorVisible();
    else verticalScrollBar()->setValue(static_cast<int>(view.firstVisibleLine));
    viewport()->update();
  }
  // The replacement alone; false when the view cannot follow it so (it
  // would split or join a CR LF pair, or the view missed a change).
  bool ShowEdit() {
    controls::EditChange change;
    if (!controls::GetEditChange(m_hwnd, &change)) return false;
    const size_t end = change.start + change.removed;
    if (end > m_text.size() || m_text.size() - change.removed + change.inserted.size() != change.length) return false;
    if ((change.start > 0 && m_text[change.start - 1] == u'\r') || (end < m_text.size() && m_text[end] == u'\n'))
      return false;
    QTextCursor cursor(document());
    cursor.setPosition(DocumentPosition(change.start));
    cursor.setPosition(DocumentPosition(end), QTextCursor::KeepAnchor);
    if (change.inserted.empty()) cursor.removeSelectedText();
    else cursor.insertText(TextWidgetsDocumentText(change.inserted));
    ReplacePairs(change.start, change.removed, change.inserted);
    m_text.replace(change.start, change.removed, change.inserted);
    ShowSelection(change.selStart, change.selEnd);
    ensureCursorVisible();
    viewport()->update();
    return true;
  }
  bool ShowCaret() {
    controls::EditChange change;
    if (!controls::GetEditChange(m_hwnd, &change) || change.length != m_text.size()) return false;
    ShowSelection(change.selStart, change.selEnd);
    ensureCursorVisible();
    viewport()->update();
    return true;
  }
  void ShowSelection(size_t selStart, size_t selEnd) {
    m_selStart = selStart;
    m_selEnd = selEnd;
    QTextCursor cursor(document());
    cursor.setPosition(DocumentPosition(selStart));
    cursor.setPosition(DocumentPosition(selEnd), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
  }
  // ---- the CR LF pairs: the index of each pair's CR, ascending
  void FindPairs() {
    m_pairs.clear();
    for (size_t i = 0; i + 1 < m_text.size(); ++i)
      if (m_text[i] == u'\r' && m_text[i + 1] == u'\n') m_pairs.push_back(i);
  }
  void ReplacePairs(size_t start, size_t removed, const std::u16string& inserted) {
    const auto first = std::lower_bound(m_pairs.begin(), m_pairs.end(), start);
    const auto last = std::lower_bound(first, m_pairs.end(), start + removed);
    const size_t at = static_cast<size_t>(first - m_pairs.begin());
    m_pairs.erase(first, last);
    for (auto it = m_pairs.begin() + static_cast<std::ptrdiff_t>(at); it != m_pairs.end(); ++it)
      *it = *it - removed + inserted.size();
    std::vector<size_t> added;
    for (size_t i = 0; i + 1 < inserted.size(); ++i)
      if (inserted[i] == u'\r' && inserted[i + 1] == u'\n') added.push_back(start + i);
    m_pairs.insert(m_pairs.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  }
  // A Windows index counts both characters of a pair; the document one.
  int DocumentPosition(size_t index) const {
    index = std::min(index, m_text.size());
    const size_t before = static_cast<size_t>(std::lower_bound(m_pairs.begin(), m_pairs.end(), index) - m_pairs.begin());
    return static_cast<int>(index - before);
  }
  size_t WindowsIndex(int position) const {
    // Pair j's line break stands at document position m_pairs[j] - j.
    size_t low = 0, high = m_pairs.size();
    while (low < high) {
      const size_t mid = (low + high) / 2;
      if (m_pairs[mid] - mid < static_cast<size_t>(std::max(position, 0))) low = mid + 1;
      else high = mid;
    }
    return std::min(static_cast<size_t>(std::max(position, 0)) + low, m_text.size());
  }
  // ----
  HWND m_hwnd;
  std::u16string m_text;
  std::vector<size_t> m_pairs;
  size_t m_selStart = 0, m_selEnd = 0;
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
