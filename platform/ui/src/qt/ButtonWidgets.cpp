// The views of buttons and statics: Qt's push buttons, check boxes, radio
// buttons and group boxes, labels and an etched line, showing the control's
// state (ControlViews.h). The control takes the input itself: its widget
// gets no key or mouse event (the control's procedure does not pass them
// on), so Qt never checks or clicks it on its own.
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <type_traits>

#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "qt/OwnerDrawSurface.h"
#include "ui/CommonCtrls.h"

namespace plat::ui::qt {
namespace {

// The text without its mnemonic marks: "&&" is an ampersand.
QString ButtonWidgetsPlainText(const std::u16string& text) {
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    plain += text[i];
  }
  return ControlString(plain);
}

enum ButtonWidgetsVariant { kButtonPush, kButtonCheck, kButtonRadio, kButtonGroup };

// A widget of the toolkit as a control's view: it asks the control's
// parent for its colours each time it paints.
template <class Base>
class ButtonWidgetsView : public Base, public ControlView {
 public:
  ButtonWidgetsView(HWND hwnd, UINT colorMessage, QWidget* parent)
      : Base(parent), m_hwnd(hwnd), m_colorMessage(colorMessage) {
    this->setFocusPolicy(Qt::StrongFocus);
  }
  QWidget* Widget() override { return this; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const controls::ControlColors colors = PaintControlColors(this, m_hwnd, m_colorMessage);
    ApplyControlDcFont(this, m_hwnd, colors);
    Base::paintEvent(e);
  }
  HWND m_hwnd;
  UINT m_colorMessage;
};

// The standard drawing of a button (what its widget's own paint draws).
template <class Base>
constexpr QStyle::ControlElement kButtonWidgetsElement = std::is_same_v<Base, QCheckBox>      ? QStyle::CE_CheckBox
                                                         : std::is_same_v<Base, QRadioButton> ? QStyle::CE_RadioButton
                                                                                              : QStyle::CE_PushButton;

// The focused push button's cue, as Windows draws it whichever way the
// focus came (the style draws its own only after Tab in the window): a
// dotted rectangle inside the edge, in the button's text colour.
void ButtonWidgetsFocusRect(QPainter* painter, const QWidget* button) {
  constexpr int kButtonWidgetsFocusInset = 3;
  const QRect inside = button->rect().adjusted(kButtonWidgetsFocusInset, kButtonWidgetsFocusInset,
                                               -kButtonWidgetsFocusInset - 1, -kButtonWidgetsFocusInset - 1);
  if (!button->hasFocus() || inside.width() <= 0 || inside.height() <= 0) return;
  QPen pen(button->palette().color(QPalette::ButtonText), 1, Qt::DotLine);
  pen.setCosmetic(true);
  painter->save();
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(inside);
  painter->restore();
}

// Push buttons, check boxes and radio buttons ask their parent through
// custom draw as they paint: at the start (no DC: nothing is drawn yet;
// CDRF_SKIPDEFAULT leaves only the background), and, when the parent asked
// for it, once the standard drawing is done, on a DC holding it, which the
// widget then shows.
template <class Base>
class ButtonWidgetsButton final : public ButtonWidgetsView<Base> {
 public:
  using ButtonWidgetsView<Base>::ButtonWidgetsView;
  void Refresh(controls::ControlChange, int) override {
    controls::ButtonView view;
    if (!controls::GetButtonView(this->m_hwnd, &view)) return;
    const bool imageOnly = (view.style & (BS_ICON | BS_BITMAP)) != 0;
    const QImage image = view.icon ? ControlImageOf(view.icon) : ControlImageOf(view.bitmap);
    // Qt marks mnemonics with '&' as Windows does.
    this->setText(imageOnly && !image.isNull() ? QString() : ControlString(view.text));
    this->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    if (!image.isNull()) this->setIconSize(image.size());
    if constexpr (std::is_same_v<Base, QCheckBox>) {
      const LONG_PTR type = view.style & BS_TYPEMASK;
      this->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      this->setCheckState(view.check == BST_CHECKED         ? Qt::Checked
                          : view.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    } else if constexpr (std::is_same_v<Base, QRadioButton>) {
      // Each radio button is its own control: the group is the controls'.
      this->setAutoExclusive(false);
      this->setChecked(view.check == BST_CHECKED);
    } else {
      this->setDefault((view.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      this->setFlat((view.style & BS_FLAT) != 0);
    }
    this->setDown(view.pushed);
    ApplyControlFont(this, view.font);
    this->update();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const controls::ControlColors colors = PaintControlColors(this, this->m_hwnd, this->m_colorMessage);
    ApplyControlDcFont(this, this->m_hwnd, colors);
    const RECT all{0, 0, this->width(), this->height()};
    LRESULT answer = CDRF_DODEFAULT;
    {
      GuiHandlerScope scope;
      answer = controls::ButtonCustomDraw(this->m_hwnd, CDDS_PREPAINT, nullptr, all);
    }
    if (answer & CDRF_SKIPDEFAULT) return;
    if (!(answer & CDRF_NOTIFYPOSTPAINT) || !m_surface.Fit(this->width(), this->height())) {
      Base::paintEvent(e);
      if constexpr (std::is_same_v<Base, QPushButton>) {
        QPainter cue(this);
        ButtonWidgetsFocusRect(&cue, this);
      }
      return;
    }
    // Under a null brush the dialog's face stands in for the parent behind.
    const COLORREF back = colors.parentAnswered && !colors.nullBrush ? colors.brush : GetSysColor(COLOR_BTNFACE);
    QPainter painter(this);
    m_surface.DrawOver(
        &painter, this->rect(),
        [&](QPainter* under) {
          under->fillRect(this->rect(), QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
          QStyleOptionButton option;
          this->initStyleOption(&option);
          this->style()->drawControl(kButtonWidgetsElement<Base>, &option, under, this);
          if constexpr (std::is_same_v<Base, QPushButton>) ButtonWidgetsFocusRect(under, this);
        },
        [&](HDC dc) { controls::ButtonCustomDraw(this->m_hwnd, CDDS_POSTPAINT, dc, all); });
  }

 private:
  OwnerDrawSurface m_surface;
};

class ButtonWidgetsGroup final : public ButtonWidgetsView<QGroupBox> {
 public:
  using ButtonWidgetsView<QGroupBox>::ButtonWidgetsView;
  void Refresh(controls::ControlChange, int) override {
    controls::ButtonView view;
    if (!controls::GetButtonView(m_hwnd, &view)) return;
    setTitle(ButtonWidgetsPlainText(view.text));
    ApplyControlFont(this, view.font);
    update();
  }
};

enum StaticWidgetsVariant { kStaticText, kStaticImage, kStaticEtched };

class ButtonWidgetsStatic final : public ButtonWidgetsView<QLabel> {
 public:
  ButtonWidgetsStatic(HWND hwnd, QWidget* parent) : ButtonWidgetsView<QLabel>(hwnd, WM_CTLCOLORSTATIC, parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
  }
  void Refresh(controls::ControlChange, int) override {
    controls::StaticView view;
    if (!controls::GetStaticView(m_hwnd, &view)) return;
    m_view = view;
    const LONG_PTR type = view.style & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP) {
      const QImage image = type == SS_ICON ? ControlImageOf(view.icon) : ControlImageOf(view.bitmap);
      setPixmap(QPixmap::fromImage(image));
      setAlignment((view.style & SS_CENTERIMAGE) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
    } else {
      Qt::Alignment align = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
      align |= (view.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
      setAlignment(align);
      // Windows wraps words unless the text is cut with an ellipsis.
      setWordWrap(!(view.style & SS_ENDELLIPSIS));
      ShowText();
    }
    ApplyControlFont(this, view.font);
    update();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    ShowText();
  }

 private:
  void ShowText() {
    const LONG_PTR type = m_view.style & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP) return;
    QString text = (m_view.style & SS_NOPREFIX) ? ControlString(m_view.text) : ButtonWidgetsPlainText(m_view.text);
    if (m_view.style & SS_ENDELLIPSIS) text = QFontMetrics(font()).elidedText(text, Qt::ElideRight, width());
    if (this->text() != text) setText(text);
  }
  controls::StaticView m_view;
};

class ButtonWidgetsEtched final : public QFrame, public ControlView {
 public:
  explicit ButtonWidgetsEtched(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override { update(); }
};

}  // namespace

int ButtonViewVariant(HWND hwnd) {
  switch (::GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return kButtonCheck;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return kButtonRadio;
    case BS_GROUPBOX: return kButtonGroup;
    case BS_OWNERDRAW: return -1;
    default: return kButtonPush;
  }
}

ControlView* MakeButtonView(HWND hwnd, QWidget* parent, int variant) {
  // Push buttons ask WM_CTLCOLORBTN; the others are drawn as statics are.
  switch (variant) {
    case kButtonCheck: return new ButtonWidgetsButton<QCheckBox>(hwnd, WM_CTLCOLORSTATIC, parent);
    case kButtonRadio: return new ButtonWidgetsButton<QRadioButton>(hwnd, WM_CTLCOLORSTATIC, parent);
    case kButtonGroup: return new ButtonWidgetsGroup(hwnd, WM_CTLCOLORSTATIC, parent);
    default: return new ButtonWidgetsButton<QPushButton>(hwnd, WM_CTLCOLORBTN, parent);
  }
}

int StaticViewVariant(HWND hwnd) {
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  switch (style & SS_TYPEMASK) {
    case SS_OWNERDRAW: return -1;
    case SS_ETCHEDHORZ: return kStaticEtched;
    default: return kStaticText;
  }
}

ControlView* MakeStaticView(HWND hwnd, QWidget* parent, int variant) {
  if (variant == kStaticEtched) return new ButtonWidgetsEtched(parent);
  return new ButtonWidgetsStatic(hwnd, parent);
}

}  // namespace plat::ui::qt
