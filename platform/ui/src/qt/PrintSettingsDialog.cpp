// The printer settings dialog behind DocumentPropertiesW's DM_IN_PROMPT (the
// drawing layer's, gdi/WinSpool.h): the paper from the printer's papers,
// the orientation, copies, colour and two-sided printing, written back into
// the DEVMODE on OK. Registered with the drawing layer when the GUI starts.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gdi/WinSpool.h"
#include "qt/GuiQt.h"
#include "ui/WidgetTesting.h"
#include "user/GuiHost.h"

namespace {

// Lets the user edit a DEVMODE in a modal dialog and changes the record only when the dialog is
// accepted. The constructor loads the controls from the choice, and PrintSettingsDialogRun calls
// Store after the prompt ends. InstallPrintSettingsDialog hands that run function to the drawing
// layer as a plain pointer. The test hooks work on the same controls, finding the dialog as the
// last of the running prompts.
class PrintSettingsDialogView final : public QDialog {
 public:
  explicit PrintSettingsDialogView(const plat::gdi::PrintSettingsChoice& choice) {
    setWindowTitle(QStringLiteral("Printer Settings: ") + QString::fromStdU16String(choice.printer));
    setObjectName(QStringLiteral("PrintSettingsDialog"));
    const DEVMODEW& mode = choice.devMode;
    auto* form = new QFormLayout;
    paper = new QComboBox(this);
    for (const auto& p : choice.papers) {
      // The paper's code sits in Qt::UserRole, addItem's default, with width and length in the
      // next two roles; Store reads them back by the same roles.
      paper->addItem(QString::fromStdU16String(p.name), QVariant::fromValue(static_cast<int>(p.paper)));
      paper->setItemData(paper->count() - 1, QVariant::fromValue(static_cast<int>(p.width)), Qt::UserRole + 1);
      paper->setItemData(paper->count() - 1, QVariant::fromValue(static_cast<int>(p.length)), Qt::UserRole + 2);
      // The code alone decides, except for DMPAPER_USER, which also needs its size to match. The
      // mode's sides are sorted first, so 2970 by 2100 matches a paper of width 2100 and length
      // 2970. With no match the combo box stays on its first paper.
      const bool same = p.paper == mode.dmPaperSize &&
                        (p.paper != DMPAPER_USER || (p.width == std::min(mode.dmPaperWidth, mode.dmPaperLength) &&
                                                     p.length == std::max(mode.dmPaperWidth, mode.dmPaperLength)));
      if (same) paper->setCurrentIndex(paper->count() - 1);
    }
    form->addRow(QStringLiteral("&Paper:"), paper);
    // Both buttons share the dialog as parent, so Qt keeps them exclusive: checking one unchecks
    // the other.
    portrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    landscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    auto* turns = new QHBoxLayout;
    turns->addWidget(portrait);
    turns->addWidget(landscape);
    (mode.dmOrientation == DMORIENT_LANDSCAPE ? landscape : portrait)->setChecked(true);
    form->addRow(QStringLiteral("Orientation:"), turns);
    copies = new QSpinBox(this);
    // The range must come before the value: the spin box's default maximum of 99 would cut 500
    // copies down.
    copies->setRange(1, 999);
    copies->setValue(std::max<int>(1, mode.dmCopies));
    form->addRow(QStringLiteral("&Copies:"), copies);
    color = new QCheckBox(QStringLiteral("Print in c&olour"), this);
    // Without colour on offer the box is unchecked as well as disabled, so Store writes
    // DMCOLOR_MONOCHROME whatever the mode held.
    color->setChecked(choice.colorOffered && mode.dmColor == DMCOLOR_COLOR);
    color->setEnabled(choice.colorOffered);
    form->addRow(QString(), color);
    duplex = new QComboBox(this);
    duplex->addItem(QStringLiteral("One-sided"), QVariant::fromValue(static_cast<int>(DMDUP_SIMPLEX)));
    duplex->addItem(QStringLiteral("Two-sided, long edge"), QVariant::fromValue(static_cast<int>(DMDUP_VERTICAL)));
    duplex->addItem(QStringLiteral("Two-sided, short edge"), QVariant::fromValue(static_cast<int>(DMDUP_HORIZONTAL)));
    // findData gives -1 for a value not listed, which the maximum turns into index 0, one-sided.
    duplex->setCurrentIndex(std::max(0, duplex->findData(QVariant::fromValue(static_cast<int>(mode.dmDuplex)))));
    duplex->setEnabled(choice.duplexOffered);
    form->addRow(QStringLiteral("&Two-sided:"), duplex);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
  }

  // The choices into the record's fields.
  void Store(DEVMODEW& mode) const {
    // An empty paper list leaves the index at -1, and then the paper fields and their dmFields
    // bits stay as they were.
    if (paper->currentIndex() >= 0) {
      mode.dmPaperSize = static_cast<short>(paper->currentData().toInt());
      // The sides go in as the paper list gives them, landscape or not; only dmOrientation carries
      // the turn.
      mode.dmPaperWidth = static_cast<short>(paper->currentData(Qt::UserRole + 1).toInt());
      mode.dmPaperLength = static_cast<short>(paper->currentData(Qt::UserRole + 2).toInt());
      mode.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    mode.dmOrientation = landscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.dmCopies = static_cast<short>(copies->value());
    mode.dmColor = color->isChecked() ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    mode.dmDuplex = static_cast<short>(duplex->currentData().toInt());
    mode.dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLOR | DM_DUPLEX;
  }

  // The test hooks read these directly. Qt's parent link owns the widgets, so they go with the
  // dialog.
  QComboBox* paper = nullptr;
  QRadioButton* portrait = nullptr;
  QRadioButton* landscape = nullptr;
  QSpinBox* copies = nullptr;
  QCheckBox* color = nullptr;
  QComboBox* duplex = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

// False means either no GUI host on this thread or a dialog not accepted; in both cases
// choice.devMode is unchanged.
bool PrintSettingsDialogRun(plat::gdi::PrintSettingsChoice& choice) {
  // A dialog runs on the GUI thread only.
  if (!plat::ui::detail::GuiThreadHost()) return false;
  PrintSettingsDialogView dialog(choice);
  if (plat::ui::qt::ExecToolkitPrompt(dialog, choice.owner) != QDialog::Accepted) return false;
  dialog.Store(choice.devMode);
  return true;
}

// Null also when another kind of prompt runs on top of this dialog. The class has no Q_OBJECT, so
// qobject_cast could not tell it apart.
PrintSettingsDialogView* PrintSettingsDialogInnermost() {
  auto& running = plat::ui::qt::RunningToolkitPrompts();
  return running.empty() ? nullptr : dynamic_cast<PrintSettingsDialogView*>(running.back());
}

}  // namespace

void plat::ui::qt::InstallPrintSettingsDialog(bool installed) {
  plat::gdi::SetPrintSettingsDialog(installed ? &PrintSettingsDialogRun : nullptr);
}

// ---- test hooks

namespace plat::ui {

// The state is written only when the result is true; its paper list is emptied first, so one
// object can be reused.
bool PrintSettingsDialogShownForTesting(PrintSettingsStateForTesting* state) {
  PrintSettingsDialogView* d = PrintSettingsDialogInnermost();
  if (!d || !d->isVisible()) return false;
  state->papers.clear();
  for (int i = 0; i < d->paper->count(); ++i) state->papers.push_back(d->paper->itemText(i).toStdU16String());
  state->paper = d->paper->currentText().toStdU16String();
  state->landscape = d->landscape->isChecked();
  state->copies = d->copies->value();
  state->color = d->color->isChecked();
  state->colorEnabled = d->color->isEnabled();
  state->duplexEnabled = d->duplex->isEnabled();
  return true;
}

// When cancelling, the paper, orientation and copies are ignored. When accepting, copies outside 1
// to 999 are clamped by the spin box.
bool AnswerPrintSettingsDialogForTesting(const std::u16string& paper, bool landscape, int copies, bool accept) {
  PrintSettingsDialogView* d = PrintSettingsDialogInnermost();
  if (!d) return false;
  if (accept) {
    const int index = d->paper->findText(QString::fromStdU16String(paper));
    // An unknown paper name ends the call before any control is touched, and the dialog stays
    // open.
    if (index < 0) return false;
    d->paper->setCurrentIndex(index);
    (landscape ? d->landscape : d->portrait)->click();
    d->copies->setValue(copies);
  }
  // As the person's click on the button does.
  d->buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
  return true;
}

}  // namespace plat::ui
