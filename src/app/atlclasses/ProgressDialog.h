#pragma once
// CProgressDialog: the progress dialog of scripts (coclass
// RKProgressDialog): one modeless progress window of the shell
// (CRKProgressDialog through its helper) at a time, with a headline, a text,
// a footer, a bar and an optional cancel button, opened by Create and closed
// by Close or with the object.
//
// Pressing cancel only sets Canceled (for good) and disables the button: the
// script decides when to Close. While no dialog is open the members other
// than Create and Close check their arguments and change nothing (the
// getters answer false and 0).
//
// GUI thread of the script that made it. Error rule: the method pattern
// (RKScriptHelper.h): a missing text is the argument error, an exception
// E_FAIL logged under "atlclasses/ProgressDialog"; a window that cannot be
// made leaves a holder without one, so that a second Create waits for Close.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKProgressDialog;
class CRKProgressDialogHelper;

class CProgressDialog : public CRKComClass<CProgressDialog, IRKProgressDialog, CLSID_RKProgressDialog> {
 public:
  static constexpr int kMinWidth = 200, kMaxWidth = 1000;

  CProgressDialog();
  ~CProgressDialog() override;

  HRESULT get_Canceled(VARIANT_BOOL* Result) override;
  HRESULT get_Pos(LONG* Pos) override;
  HRESULT put_Pos(LONG Pos) override;
  HRESULT put_Headline(BSTR Text) override;
  HRESULT put_Text(BSTR Text) override;
  HRESULT put_Footer(BSTR Text) override;
  HRESULT Create(BSTR Headline, BSTR Text, LONG Min, LONG Max, VARIANT_BOOL ShowCancelButton, SHORT Width) override;
  HRESULT Close() override;
  HRESULT Step() override;
  HRESULT SetRange(LONG Min, LONG Max) override;

  // The shown dialog when it has its window, else null (for the tests).
  CRKProgressDialog* GetDialogForTesting() const { return LiveDialog(); }

 private:
  CRKProgressDialog* LiveDialog() const;

  std::unique_ptr<CRKProgressDialogHelper> m_holder;
};
