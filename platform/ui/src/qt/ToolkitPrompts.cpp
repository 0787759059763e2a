// The toolkit's own dialogs behind the common dialogs: their modal run over
// an owner of ours, and the colour and font dialogs over QColorDialog and
// QFontDialog (ui/ColorFontDialogs.h). The file and folder dialogs are in
// FileDialogs.cpp.
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>

#include <algorithm>
#include <cmath>
#include <string>

#include "qt/GuiQt.h"
#include "qt/GuiTesting.h"
#include "ui/ColorFontDialogs.h"
#include "user/GuiHost.h"
#include "win32/ScopeExit.h"

namespace plat::ui::qt {

// Hands out a reference, so callers both read and set the error through it; each thread has its
// own, starting at 0.
DWORD& CommonDialogError() {
  thread_local DWORD error = 0;
  return error;
}

// Clears the last error before checking, so a dialog the user cancels returns FALSE with error 0,
// while a refused one leaves a code. The record is tested for null but never read here: its size
// comes from the caller.
bool CommonDialogCanRun(const void* record, DWORD givenSize, size_t recordSize) {
  CommonDialogError() = 0;
  if (!record || givenSize != recordSize) {
    CommonDialogError() = CDERR_STRUCTSIZE;
    return false;
  }
  if (!detail::GuiThreadHost()) {
    CommonDialogError() = CDERR_DIALOGFAILURE;
    return false;
  }
  return true;
}

// A stack with the innermost prompt last. The pointers own nothing: each dialog belongs to the
// caller of ExecToolkitPrompt, which removes its entry before returning.
std::vector<QDialog*>& RunningToolkitPrompts() {
  static std::vector<QDialog*> running;
  return running;
}

// Blocks until the dialog closes and returns its result code. An owner that is null or has no
// widget leaves the dialog without a parent.
int ExecToolkitPrompt(QDialog& dialog, HWND owner) {
  ScreenWindows* windows = GuiScreenWindows();
  if (QWidget* parent = windows && owner ? windows->WidgetOf(owner) : nullptr)
    dialog.setParent(parent, dialog.windowFlags() | Qt::Dialog);
  // Only an owner that was enabled is disabled, and only then enabled again: a second prompt over
  // the same owner must not enable it while the first still runs.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  // Qt disables a widget's child windows with it; Windows leaves a disabled
  // owner's dialog taking the input.
  dialog.setEnabled(true);
  RunningToolkitPrompts().push_back(&dialog);
  // Runs on every way out, after the handler scope declared below it has ended. Taking the last
  // entry is right because prompts nest: an inner one finishes before the outer one's exec
  // returns.
  const auto restore = plat::MakeScopeExit([&] {
    RunningToolkitPrompts().pop_back();
    if (disableOwner) EnableWindow(owner, TRUE);
  });
  // Our queue is pumped while the toolkit's loop runs.
  GuiHandlerScope scope;
  return dialog.exec();
}

}  // namespace plat::ui::qt

namespace {

QColor ToolkitPromptsColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// The alpha is dropped, as a COLORREF has no place for it.
COLORREF ToolkitPromptsColorRef(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// A null record passes size 0 instead of being read, and the check then refuses it.
template <typename Record>
bool ToolkitPromptsCanRun(const Record* record) {
  return plat::ui::qt::CommonDialogCanRun(record, record ? record->lStructSize : 0, sizeof(Record));
}

// Font heights: LOGFONTW's are pixels at 96 dpi, negative for the
// character height; the toolkit's are points.
double ToolkitPromptsPoints(LONG height) { return std::abs(height) * 72.0 / 96.0; }
LONG ToolkitPromptsHeight(double points) { return -static_cast<LONG>(std::lround(points * 96.0 / 72.0)); }

// A height or weight of 0 means no preference, so the toolkit's default stays.
QFont ToolkitPromptsFontOf(const LOGFONTW& lf) {
  QFont font(QString::fromUtf16(lf.lfFaceName));
  if (lf.lfHeight != 0) font.setPointSizeF(ToolkitPromptsPoints(lf.lfHeight));
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 100, 900)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  // The dialog picks a style by its name: the family's own style of this
  // weight and slant, since fontconfig may list another face's styles
  // (a condensed oblique, say) under the family too.
  const QString family = font.family();
  for (const QString& style : QFontDatabase::styles(family)) {
    // The size 12 only serves to make a sample of the style; weight, slant and stretch are what is
    // compared.
    const QFont face = QFontDatabase::font(family, style, 12);
    const bool slanted = face.style() != QFont::StyleNormal;
    const bool unstretched = face.stretch() == 0 || face.stretch() == QFont::Unstretched;
    // The first style that fits wins. If none does, no style name is set and the font keeps just
    // its weight and slant.
    if (slanted == font.italic() && face.weight() == font.weight() && unstretched) {
      font.setStyleName(style);
      break;
    }
  }
  return font;
}

// Without effects, underline and strikeout are written as 0 even if the dialog's font has them.
void ToolkitPromptsLogFont(const QFont& font, bool effects, LOGFONTW* lf) {
  const std::u16string face = font.family().toStdU16String();
  std::fill(std::begin(lf->lfFaceName), std::end(lf->lfFaceName), u'\0');
  // At most LF_FACESIZE - 1 units are copied over the zeroed array, so a long name is cut and
  // still ends in a null.
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf->lfFaceName);
  lf->lfHeight = ToolkitPromptsHeight(font.pointSizeF());
  lf->lfWidth = 0;
  lf->lfWeight = static_cast<LONG>(font.weight());
  lf->lfItalic = font.style() != QFont::StyleNormal ? 1 : 0;
  lf->lfUnderline = effects && font.underline() ? 1 : 0;
  lf->lfStrikeOut = effects && font.strikeOut() ? 1 : 0;
}

// Looks at the last prompt alone: a colour dialog with another prompt open over it gives null, as
// does an empty list.
template <typename Dialog>
Dialog* ToolkitPromptsInnermost() {
  auto& running = plat::ui::qt::RunningToolkitPrompts();
  return running.empty() ? nullptr : dynamic_cast<Dialog*>(running.back());
}

}  // namespace

// The record is written only after OK; a cancel leaves the caller's colour and custom colours as
// they were.
BOOL ChooseColorW(LPCHOOSECOLORW lpcc) {
  if (!ToolkitPromptsCanRun(lpcc)) return FALSE;
  QColorDialog dialog;
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setCurrentColor(ToolkitPromptsColour((lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : RGB(0, 0, 0)));
  // The toolkit keeps 16 custom colours of its own, as Windows' dialog does.
  const int customSlots = std::min(16, QColorDialog::customCount());
  // These slots are static in the toolkit, shared by its colour dialogs, so they are loaded before
  // the run. Without an array they keep what an earlier dialog left.
  if (lpcc->lpCustColors)
    for (int k = 0; k < customSlots; ++k) QColorDialog::setCustomColor(k, ToolkitPromptsColour(lpcc->lpCustColors[k]));
  if (plat::ui::qt::ExecToolkitPrompt(dialog, lpcc->hwndOwner) != QDialog::Accepted) return FALSE;
  lpcc->rgbResult = ToolkitPromptsColorRef(dialog.currentColor());
  if (lpcc->lpCustColors)
    for (int k = 0; k < customSlots; ++k) lpcc->lpCustColors[k] = ToolkitPromptsColorRef(QColorDialog::customColor(k));
  return TRUE;
}

BOOL ChooseFontW(LPCHOOSEFONTW lpcf) {
  if (!ToolkitPromptsCanRun(lpcf) || !lpcf->lpLogFont) {
    // An error of 0 here means the record itself passed and only its lpLogFont is null; a code
    // already set by the check is kept.
    if (plat::ui::qt::CommonDialogError() == 0) plat::ui::qt::CommonDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  QFontDialog dialog;
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  if (lpcf->Flags & CF_INITTOLOGFONTSTRUCT) dialog.setCurrentFont(ToolkitPromptsFontOf(*lpcf->lpLogFont));
  if (plat::ui::qt::ExecToolkitPrompt(dialog, lpcf->hwndOwner) != QDialog::Accepted) return FALSE;
  const QFont chosen = dialog.selectedFont();
  ToolkitPromptsLogFont(chosen, (lpcf->Flags & CF_EFFECTS) != 0, lpcf->lpLogFont);
  // Tenths of a point, rounded: 10.5 points are stored as 105.
  lpcf->iPointSize = static_cast<INT>(std::lround(chosen.pointSizeF() * 10));
  return TRUE;
}

// ---- test hooks

namespace plat::ui {

// A prompt joins the list before exec shows it, hence the test for visible. On false, the output
// is untouched.
bool ColorDialogShownForTesting(COLORREF* current) {
  QColorDialog* d = ToolkitPromptsInnermost<QColorDialog>();
  if (!d || !d->isVisible()) return false;
  *current = ToolkitPromptsColorRef(d->currentColor());
  return true;
}

// Closing only tells the dialog's loop to end: ChooseColorW fills its record after this has
// returned and the loop has unwound.
bool AnswerColorDialogForTesting(COLORREF colour, bool accept) {
  QColorDialog* d = ToolkitPromptsInnermost<QColorDialog>();
  if (!d) return false;
  if (!accept) {
    d->reject();
    return true;
  }
  d->setCurrentColor(ToolkitPromptsColour(colour));
  static_cast<QDialog*>(d)->accept();  // what its OK button does
  return true;
}

bool FontDialogShownForTesting(std::u16string* face, double* points, int* weight, bool* italic) {
  QFontDialog* d = ToolkitPromptsInnermost<QFontDialog>();
  if (!d || !d->isVisible()) return false;
  const QFont f = d->currentFont();
  *face = f.family().toStdU16String();
  *points = f.pointSizeF();
  *weight = static_cast<int>(f.weight());
  *italic = f.style() != QFont::StyleNormal;
  return true;
}

// The font goes in as the dialog's current one and accepting makes it the selected font, which
// ChooseFontW reads. A rejected dialog ignores the other arguments.
bool AnswerFontDialogForTesting(const std::u16string& face, double points, int weight, bool italic, bool underline,
                                bool accept) {
  QFontDialog* d = ToolkitPromptsInnermost<QFontDialog>();
  if (!d) return false;
  if (!accept) {
    d->reject();
    return true;
  }
  QFont f(QString::fromStdU16String(face));
  f.setPointSizeF(points);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(italic);
  f.setUnderline(underline);
  d->setCurrentFont(f);
  static_cast<QDialog*>(d)->accept();  // what its OK button does
  return true;
}

}  // namespace plat::ui
