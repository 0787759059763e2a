// CProgressDialog (ProgressDialog.h): the members of the scripts' progress
// dialog over the shell's progress window.
#include "src/app/atlclasses/ProgressDialog.h"

#include <algorithm>

#include "src/app/feedback/RKProgressDialog.h"

namespace {

// Carries a script's calls to the progress window through m_holder, the helper that Create makes
// and Close or the destructor drops. Position, headline, text and steps are set through the
// helper; reading the position, the footer and the bar's reset need the window itself and ask
// LiveDialog for it. Apart from Close, the script's calls run in RKGuarded under this source name,
// and out values are set to false or 0 beforehand, so a failure leaves them defined.
constexpr const char16_t* kProgressDialogSource = u"atlclasses/ProgressDialog";

}  // namespace

// Defaulted here and not in the header, which only forward-declares CRKProgressDialogHelper:
// unique_ptr needs the complete type to delete it.
CProgressDialog::CProgressDialog() = default;

CProgressDialog::~CProgressDialog() {
  // A destructor is noexcept by default, so an exception let out of the window's teardown would
  // end the program.
  try {
    m_holder.reset();
  } catch (...) {
  }
}

// A holder can exist without a window, so both are tested; callers get null in either case and
// skip their work.
CRKProgressDialog* CProgressDialog::LiveDialog() const {
  CRKProgressDialog* dialog = m_holder ? m_holder->GetDialog() : nullptr;
  return dialog && dialog->GetSafeHwnd() ? dialog : nullptr;
}

HRESULT CProgressDialog::get_Canceled(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (m_holder && m_holder->IsCancelled()) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CProgressDialog::get_Pos(LONG* Pos) {
  const CRKModuleState moduleState;
  if (Pos == nullptr) return ReportInvalidArgument();
  *Pos = 0;
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (CRKProgressDialog* dialog = LiveDialog()) *Pos = dialog->GetPos();
    return S_OK;
  });
}

HRESULT CProgressDialog::put_Pos(LONG Pos) {
  const CRKModuleState moduleState;
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (m_holder) m_holder->SetPos(Pos);
    return S_OK;
  });
}

HRESULT CProgressDialog::put_Headline(BSTR Text) {
  const CRKModuleState moduleState;
  if (Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (m_holder) m_holder->SetMainInstruction(CString(Text));
    return S_OK;
  });
}

HRESULT CProgressDialog::put_Text(BSTR Text) {
  const CRKModuleState moduleState;
  if (Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (m_holder) m_holder->SetContent(CString(Text));
    return S_OK;
  });
}

HRESULT CProgressDialog::put_Footer(BSTR Text) {
  const CRKModuleState moduleState;
  if (Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (CRKProgressDialog* dialog = LiveDialog()) dialog->SetFooter(CString(Text));
    return S_OK;
  });
}

HRESULT CProgressDialog::Create(BSTR Headline, BSTR Text, LONG Min, LONG Max, VARIANT_BOOL ShowCancelButton,
                                SHORT Width) {
  const CRKModuleState moduleState;
  if (Headline == nullptr || Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    // One dialog at a time: a second Create leaves the first as it is.
    if (m_holder) return S_OK;
    // A Width of 50 becomes 200 and one of 1500 becomes 1000.
    const int width = std::clamp<int>(Width, kMinWidth, kMaxWidth);
    // Equal limits, such as 0 and 0, leave nothing to measure, so the bar runs as a marquee.
    const bool marquee = Min == Max;
    // Only VARIANT_TRUE, which is -1, asks for the cancel button; a raw 1 does not.
    m_holder = std::make_unique<CRKProgressDialogHelper>(true, marquee, width, ShowCancelButton == VARIANT_TRUE,
                                                         nullptr);
    m_holder->SetMainInstruction(CString(Headline));
    m_holder->SetContent(CString(Text));
    m_holder->SetRange(Min, Max);
    return S_OK;
  });
}

HRESULT CProgressDialog::Close() {
  const CRKModuleState moduleState;
  try {
    m_holder.reset();
  } catch (...) {
    // The window's own teardown failing leaves nothing for the script to do.
  }
  return S_OK;
}

HRESULT CProgressDialog::Step() {
  const CRKModuleState moduleState;
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (m_holder) m_holder->StepIt();
    return S_OK;
  });
}

HRESULT CProgressDialog::SetRange(LONG Min, LONG Max) {
  const CRKModuleState moduleState;
  return RKGuarded(kProgressDialogSource, __LINE__, [&] {
    if (!m_holder) return S_OK;
    m_holder->SetRange(Min, Max);
    // After the new range, so that Min lies inside it: SetRange(10, 50) puts the bar at 10.
    m_holder->SetPos(Min);
    if (CRKProgressDialog* dialog = LiveDialog()) {
      dialog->m_nLastEstimate = 0;
      // The bar's kind is chosen again by the rule of Create: 0 to 0 gives a marquee, 0 to 100 a
      // measured bar.
      dialog->ShowProgressBar(true, Min == Max);
    }
    return S_OK;
  });
}
