// The code-edit view on the screen (ui/CodeEdit.h): Qt's plain-text edit
// with a margin of line numbers and line marks (a red disc for a
// breakpoint, a yellow bar for the paused statement, a red bar for the line
// of an error), colours as the owner's spans, tab stops, and the person's
// typing, selecting and margin clicks handed back to the owner. The owner's
// text counts a line break as "\r\n", Qt's document as one character:
// positions are mapped both ways.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <map>

#include "qt/GuiQt.h"
#include "ui/CodeEdit.h"
#include "ui/CommDlg.h"
#include "ui/Keyboard.h"
#include "ui/WidgetTesting.h"

namespace plat::ui::qt {
namespace {

// The virtual-key code of the toolkit's key; 0 for one the owner never takes.
UINT CodeEditVirtualKey(int key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + static_cast<UINT>(key - Qt::Key_A);
  if (key == Qt::Key_Space) return VK_SPACE;
  // Two toolkit keys share VK_CANCEL; CodeEditToolkitKey turns it back into Key_Cancel only.
  if (key == Qt::Key_Cancel || key == Qt::Key_Pause) return VK_CANCEL;
  return 0;
}

// The way back, for the key test hook, which sends nothing when this gives 0.
int CodeEditToolkitKey(UINT key) {
  if (key >= VK_F1 && key <= VK_F12) return Qt::Key_F1 + static_cast<int>(key - VK_F1);
  if (key >= 'A' && key <= 'Z') return Qt::Key_A + static_cast<int>(key - 'A');
  if (key == VK_SPACE) return Qt::Key_Space;
  if (key == VK_CANCEL) return Qt::Key_Cancel;
  return 0;
}

// A COLORREF holds red in its lowest byte: 0x0000FF gives QColor(255, 0, 0).
QColor CodeEditQColor(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

class CodeEditWidget;

// The margin only passes its events on: the block geometry it needs is protected in
// QPlainTextEdit, so the edit does the painting and the hit testing.
class CodeEditMargin final : public QWidget {
 public:
  explicit CodeEditMargin(CodeEditWidget* edit);
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  CodeEditWidget* m_edit;
};

// The text lives here twice: Qt's document with "\n", and m_shown with the owner's "\r\n". The
// Show methods bring the owner's state in, and the signals and event handlers carry the person's
// actions out through m_input. Positions crossing that border go through QtPosition or
// OwnersPosition, both of which count in m_shown, so it must match the document first.
class CodeEditWidget final : public QPlainTextEdit {
 public:
  CodeEditWidget(CodeEditInput* input) : m_input(input) {
    setUndoRedoEnabled(false);  // the owner keeps the history
    // Without wrapping a block is one row, which the margin relies on: it draws one number and one
    // line height of marks per block.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_margin = new CodeEditMargin(this);
    setViewportMargins(MarginWidth(), 0, 0, 0);
    // A dy other than zero means the text scrolled, so the margin's pixels move with it; otherwise
    // just the strip beside the changed text is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
      if (dy)
        m_margin->scroll(0, dy);
      else
        m_margin->update(0, r.y(), m_margin->width(), r.height());
    });
    // Turns Qt's text into the owner's form: "a\nb" goes out as "a\r\nb". Changes made by ShowText
    // are not typing and are held back by m_showing.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
      if (m_showing || !m_input) return;
      GuiHandlerScope scope;
      std::u16string text = toPlainText().toStdU16String();
      std::u16string owners;
      for (char16_t c : text) {
        if (c == u'\n') owners += u'\r';
        owners += c;
      }
      // Stored before the owner is told: if it answers with ShowText of the same text, the
      // comparison there finds nothing new and the caret stays where it is.
      m_shown = owners;
      m_input->Typed(owners);
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
      if (m_showing || !m_input) return;
      GuiHandlerScope scope;
      const QTextCursor c = textCursor();
      // The lower position goes first, so the owner does not learn in which direction the person
      // selected.
      m_input->Selected(OwnersPosition(c.selectionStart()), OwnersPosition(c.selectionEnd()));
    });
  }

  // The owner is gone: nothing goes back to it any more.
  void Orphan() { m_input = nullptr; }

  void ShowText(const std::u16string& text, const std::vector<CodeEditColour>& colours) {
    m_showing = true;
    // setPlainText puts the caret back at the start, so it runs only for text that differs.
    // Colours are applied either way, and after m_shown is set, because their positions are mapped
    // through it.
    if (text != m_shown) {
      m_shown = text;
      std::u16string plain;
      for (char16_t c : text)
        if (c != u'\r') plain += c;
      setPlainText(QString::fromStdU16String(plain));
    }
    ApplyColours(colours);
    m_showing = false;
  }

  // The list replaces all earlier marks. Should a line appear twice, its last entry counts.
  void ShowMarks(const std::vector<CodeEditLineMarks>& marks) {
    m_marks.clear();
    for (const CodeEditLineMarks& m : marks) m_marks[m.line] = m.marks;
    m_margin->update();
  }

  void ShowSelection(LONG start, LONG end) {
    m_showing = true;
    QTextCursor c = textCursor();
    // start becomes the anchor and end the caret, so an end before start selects backwards.
    // m_showing keeps the move from being reported as the person's.
    c.setPosition(QtPosition(start));
    c.setPosition(QtPosition(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
    m_showing = false;
  }

  void ShowLayout(int tabChars, COLORREF text, COLORREF marginBackground) {
    // The stop is measured in the present font's spaces, so a change of font needs another call.
    // Less than one character counts as one.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * std::max(1, tabChars));
    QPalette colours = palette();
    if (colours.color(QPalette::Text) != CodeEditQColor(text)) {
      colours.setColor(QPalette::Text, CodeEditQColor(text));
      setPalette(colours);
    }
    m_marginBackground = CodeEditQColor(marginBackground);
    m_margin->update();
  }

  // 1234 lines take four digits, and up to 999 lines take the minimum of three, so the width holds
  // still in short texts. The 22 pixels are the 18 left of the numbers, where the marks go, and 4
  // to their right, as PaintMargin lays them out.
  int MarginWidth() const {
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 22 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
  }

  void PaintMargin(QPaintEvent* e) {
    QPainter p(m_margin);
    p.fillRect(e->rect(), m_marginBackground);
    const int lineHeight = fontMetrics().height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      // contentOffset turns document coordinates into the viewport's, whose top is also the
      // margin's.
      const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
      if (box.top() > e->rect().bottom()) break;
      const int line = block.blockNumber() + 1;
      const int top = static_cast<int>(box.top());
      const auto found = m_marks.find(line);
      const unsigned marks = found == m_marks.end() ? 0 : found->second;
      // The order matters: the full-width error bar comes first, then the narrower yellow bar, the
      // disc and the number, so a line with several marks shows them all.
      if (marks & CodeEditLineMarks::kError) p.fillRect(QRect(0, top, m_margin->width(), lineHeight), QColor(255, 200, 200));
      if (marks & CodeEditLineMarks::kCurrent) p.fillRect(QRect(0, top, 16, lineHeight), QColor(255, 255, 0));
      if (marks & CodeEditLineMarks::kBreakpoint) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        const int d = std::min(12, lineHeight - 2);
        p.drawEllipse(QRect(2, top + (lineHeight - d) / 2, d, d));
        p.setRenderHint(QPainter::Antialiasing, false);
      }
      // Set for each line, because a breakpoint's disc leaves the painter with no pen and the
      // number would not show.
      p.setPen(QColor(110, 110, 110));
      p.drawText(QRect(18, top, m_margin->width() - 22, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(line));
    }
  }

  // The margin's middle of the line, in the margin's coordinates; -1 when not shown.
  int MarginMiddleOf(LONG line) const {
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(line) - 1);
    if (!block.isValid()) return -1;
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    return static_cast<int>(box.center().y());
  }

  // Walks the same geometry as PaintMargin, so a press hits the line drawn there. A line from 32
  // to 48 takes y 32 up to 47, and 48 belongs to the next. A press below the last line reports
  // nothing.
  void MarginPressed(int y) {
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
      if (y < box.top()) break;
      if (y < box.bottom() && m_input) {
        GuiHandlerScope scope;
        m_input->MarginClicked(block.blockNumber() + 1);
        // The owner may have changed the text in its handler, so the walk must not go on with this
        // block.
        return;
      }
    }
  }

 protected:
  // The owner is asked first about the keys CodeEditVirtualKey knows, plain letters included; what
  // it refuses goes on to Qt's editing. The handler may end the view, yet this widget outlives the
  // event because ~CodeEditHosted uses deleteLater.
  void keyPressEvent(QKeyEvent* e) override {
    const UINT key = CodeEditVirtualKey(e->key());
    if (key && m_input) {
      GuiHandlerScope scope;
      const bool ctrl = e->modifiers() & Qt::ControlModifier;
      const bool shift = e->modifiers() & Qt::ShiftModifier;
      if (m_input->KeyPressed(key, ctrl, shift)) {
        e->accept();
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(e);
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    // Accepted even without an owner, and not passed to the base class, so Qt's own edit menu does
    // not appear.
    e->accept();
    if (!m_input) return;
    GuiHandlerScope scope;
    m_input->ContextMenu();
  }

  void resizeEvent(QResizeEvent* e) override {
    QPlainTextEdit::resizeEvent(e);
    const QRect r = contentsRect();
    // The viewport gives up a strip at its left and the margin widget is laid over it, so both
    // must take their width from MarginWidth().
    setViewportMargins(MarginWidth(), 0, 0, 0);
    m_margin->setGeometry(QRect(r.left(), r.top(), MarginWidth(), r.height()));
  }

 private:
  // Qt's position of the owner's: the carriage returns before it left out.
  int QtPosition(LONG owners) const {
    // A position outside the text is brought to its nearest end. In "a\r\nb" the owner's 3, before
    // the b, has one carriage return ahead of it and gives 2.
    const LONG end = std::clamp<LONG>(owners, 0, static_cast<LONG>(m_shown.size()));
    return static_cast<int>(end - std::count(m_shown.begin(), m_shown.begin() + end, u'\r'));
  }
  // The reverse walk counts all but the carriage returns: in "a\r\nb" Qt's 2 gives 3. A position
  // at or past the end gives the whole length.
  LONG OwnersPosition(int qtPosition) const {
    int seen = 0;
    for (size_t i = 0; i < m_shown.size(); ++i) {
      if (m_shown[i] == u'\r') continue;
      if (seen == qtPosition) return static_cast<LONG>(i);
      ++seen;
    }
    return static_cast<LONG>(m_shown.size());
  }

  // Each block gets the spans that fall in it as its layout's formats.
  void ApplyColours(const std::vector<CodeEditColour>& colours) {
    // Gathered by block first, because setFormats replaces a block's whole list.
    std::map<int, QList<QTextLayout::FormatRange>> perBlock;
    for (const CodeEditColour& c : colours) {
      const int start = QtPosition(c.start);
      const int end = QtPosition(c.start + c.length);
      const QTextBlock block = document()->findBlock(start);
      if (!block.isValid()) continue;
      QTextLayout::FormatRange range;
      range.start = start - block.position();
      // A span belongs to the block it starts in and is cut at that block's end: with a block at
      // 10 of length 6, a span from 12 to 20 gets start 2 and length 4.
      range.length = std::min(end, block.position() + block.length()) - start;
      range.format.setForeground(CodeEditQColor(c.colour));
      perBlock[block.blockNumber()].append(range);
    }
    // Blocks without spans are visited too, to drop their old colours. Formats set on the layout
    // leave the document's own content alone, and the viewport is asked to repaint afterwards.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const auto found = perBlock.find(block.blockNumber());
      block.layout()->setFormats(found == perBlock.end() ? QList<QTextLayout::FormatRange>() : found->second);
    }
    viewport()->update();
  }

  // Not owned; null once Orphan has run, so each use tests it first.
  CodeEditInput* m_input;
  CodeEditMargin* m_margin = nullptr;
  // The text in the owner's form, as last shown or typed; the base for both position mappings.
  std::u16string m_shown;
  std::map<LONG, unsigned> m_marks;
  QColor m_marginBackground{240, 240, 240};
  // True while a Show method changes the text or the selection, so that the signals this raises
  // are not sent back to the owner.
  bool m_showing = false;
};

// These bodies stand here because they need the whole of CodeEditWidget, which is only declared
// ahead of the margin.
CodeEditMargin::CodeEditMargin(CodeEditWidget* edit) : QWidget(edit), m_edit(edit) {}
void CodeEditMargin::paintEvent(QPaintEvent* e) { m_edit->PaintMargin(e); }
void CodeEditMargin::mousePressEvent(QMouseEvent* e) { m_edit->MarginPressed(static_cast<int>(e->position().y())); }

// The view owns its widget: the window's widget holds it until the view goes.
// The find dialog: the text to find, its replacement, whether case counts.
class CodeEditFindDialog final : public QDialog {
 public:
  CodeEditFindDialog(bool replacing, const std::u16string& findText, const std::u16string& withText, bool matchCase)
      : replace(replacing) {
    setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout;
    find = new QLineEdit(QString::fromStdU16String(findText), this);
    form->addRow(QStringLiteral("Fi&nd what:"), find);
    // Made in both modes and hidden when only finding, so AskFind and the test hook can use it
    // without asking which mode it is.
    with = new QLineEdit(QString::fromStdU16String(withText), this);
    if (replacing)
      form->addRow(QStringLiteral("Re&place with:"), with);
    else
      with->hide();
    caseBox = new QCheckBox(QStringLiteral("Match &case"), this);
    caseBox->setChecked(matchCase);
    form->addRow(caseBox);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
  }
  bool replace;
  QLineEdit* find = nullptr;
  QLineEdit* with = nullptr;
  QCheckBox* caseBox = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

// Only the prompt opened last counts: null when none is running or when the last one is another
// kind of dialog.
CodeEditFindDialog* CodeEditFindInnermost() {
  auto& running = RunningToolkitPrompts();
  return running.empty() ? nullptr : dynamic_cast<CodeEditFindDialog*>(running.back());
}

// The views by their windows, for the test hooks.
std::map<HWND, CodeEditWidget*>& CodeEditViews() {
  static std::map<HWND, CodeEditWidget*> views;
  return views;
}

// Stands between the owner's CodeEditView and the widget. The widget may be destroyed first, so
// the Show methods do nothing once the QPointer is null.
class CodeEditHosted final : public CodeEditView {
 public:
  CodeEditHosted(HWND hwnd, CodeEditWidget* widget) : m_hwnd(hwnd), m_widget(widget) { CodeEditViews()[hwnd] = widget; }
  // The view may go from inside one of its widget's own events (a key that
  // ended the window): the widget goes once that event is over.
  ~CodeEditHosted() override {
    CodeEditViews().erase(m_hwnd);
    HostWidgetInWindow(m_hwnd, nullptr);
    if (m_widget) {
      // The widget lives on until deleteLater takes effect, and the owner may be gone by then, so
      // the link is cut first.
      m_widget->Orphan();
      m_widget->hide();
      m_widget->deleteLater();
    }
  }
  void ShowText(const std::u16string& t, const std::vector<CodeEditColour>& c) override {
    if (m_widget) m_widget->ShowText(t, c);
  }
  void ShowMarks(const std::vector<CodeEditLineMarks>& m) override {
    if (m_widget) m_widget->ShowMarks(m);
  }
  void ShowSelection(LONG s, LONG e) override {
    if (m_widget) m_widget->ShowSelection(s, e);
  }
  void ShowLayout(int tab, COLORREF text, COLORREF margin) override {
    if (m_widget) m_widget->ShowLayout(tab, text, margin);
  }
  // The three values are both the dialog's start and its answer, and a cancel leaves them alone.
  // Accepting an empty search text stores them but still returns false.
  bool AskFind(bool replace, std::u16string* find, std::u16string* with, bool* matchCase) override {
    CodeEditFindDialog dialog(replace, *find, *with, *matchCase);
    if (ExecToolkitPrompt(dialog, m_hwnd) != QDialog::Accepted) return false;
    *find = dialog.find->text().toStdU16String();
    *with = dialog.with->text().toStdU16String();
    *matchCase = dialog.caseBox->isChecked();
    return !find->empty();
  }
  bool AskFile(bool save, const std::u16string& folder, const std::u16string& description,
               const std::u16string& extension, std::u16string* chosen) override {
    // Windows' filter form: the name, NUL, the patterns, NUL, and a final NUL.
    const std::u16string pattern = u"*." + (extension.empty() ? std::u16string(u"*") : extension);
    // "Text" and "txt" give "Text\0*.txt\0\0"; with both empty it is "*.*\0*.*\0\0". The NULs are
    // added as single characters because a literal would end at the first one.
    std::u16string filter = (description.empty() ? pattern : description) + u'\0' + pattern + u'\0' + u'\0';
    // Zeroed, so the dialog opens with no name suggested.
    std::u16string file(4096, u'\0');
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hwnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return false;
    *chosen = file.c_str();
    return true;
  }

 private:
  HWND m_hwnd;
  QPointer<CodeEditWidget> m_widget;  // gone with the window's widget, should that go first
};

// The widget has no parent yet, so it is deleted here when the window cannot host it. After that
// the returned view sees to its end.
std::unique_ptr<CodeEditView> CodeEditMake(HWND window, CodeEditInput* input) {
  auto* widget = new CodeEditWidget(input);
  if (!HostWidgetInWindow(window, widget)) {
    delete widget;
    return nullptr;
  }
  return std::make_unique<CodeEditHosted>(window, widget);
}

}  // namespace

void InstallCodeEdit(bool installed) { SetCodeEditMaker(installed ? &CodeEditMake : nullptr); }

}  // namespace plat::ui::qt

// ---- test hooks

namespace plat::ui {

namespace {
// Null for a window without a code edit, which the hooks report as false or empty text.
qt::CodeEditWidget* CodeEditOf(HWND hwnd) {
  const auto found = qt::CodeEditViews().find(hwnd);
  return found == qt::CodeEditViews().end() ? nullptr : found->second;
}
}  // namespace

// The insertion changes the document, so the owner hears of it through contentsChanged as with
// typing, but its key handler is not asked. textCursor() returns a copy, hence the step that sets
// it back.
bool TypeIntoCodeEditForTesting(HWND hwnd, const std::u16string& text) {
  qt::CodeEditWidget* edit = CodeEditOf(hwnd);
  if (!edit) return false;
  QTextCursor cursor = edit->textCursor();
  cursor.insertText(QString::fromStdU16String(text));
  edit->setTextCursor(cursor);
  return true;
}

bool ClickCodeEditMarginForTesting(HWND hwnd, LONG line) {
  qt::CodeEditWidget* edit = CodeEditOf(hwnd);
  if (!edit) return false;
  const int y = edit->MarginMiddleOf(line);
  if (y < 0) return false;
  // Takes the path of a real press from here on, owner's handler included.
  edit->MarginPressed(y);
  return true;
}

bool PressKeyInCodeEditForTesting(HWND hwnd, UINT key, bool ctrl, bool shift) {
  qt::CodeEditWidget* edit = CodeEditOf(hwnd);
  const int toolkitKey = qt::CodeEditToolkitKey(key);
  if (!edit || !toolkitKey) return false;
  Qt::KeyboardModifiers modifiers;
  if (ctrl) modifiers |= Qt::ControlModifier;
  if (shift) modifiers |= Qt::ShiftModifier;
  // The event carries no text, so a letter the owner refuses is not inserted. sendEvent returns
  // after the handling is over; true means the key was sent, not that the owner took it.
  QKeyEvent press(QEvent::KeyPress, toolkitKey, modifiers);
  QCoreApplication::sendEvent(edit, &press);
  return true;
}

// This is Qt's form of the text, with "\n" alone at line breaks.
std::u16string CodeEditTextForTesting(HWND hwnd) {
  qt::CodeEditWidget* edit = CodeEditOf(hwnd);
  return edit ? edit->toPlainText().toStdU16String() : std::u16string();
}

bool CodeEditFindShownForTesting(bool* replace, std::u16string* find) {
  qt::CodeEditFindDialog* d = qt::CodeEditFindInnermost();
  if (!d || !d->isVisible()) return false;
  *replace = d->replace;
  *find = d->find->text().toStdU16String();
  return true;
}

bool AnswerCodeEditFindForTesting(const std::u16string& find, const std::u16string& with, bool matchCase, bool accept) {
  qt::CodeEditFindDialog* d = qt::CodeEditFindInnermost();
  if (!d) return false;
  // When cancelling, the fields keep what they held. The click ends the dialog through its button
  // signals, and AskFind then reads the fields.
  if (accept) {
    d->find->setText(QString::fromStdU16String(find));
    d->with->setText(QString::fromStdU16String(with));
    d->caseBox->setChecked(matchCase);
  }
  // As the person's click on the button does.
  d->buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
  return true;
}

}  // namespace plat::ui
