#pragma once
// CRKHTMLDialog: the HTML dialog object of scripts (coclass RKHTMLDialog).
// Open shows the script's page or HTML text in a script dialog
// (CDlgScriptHTML) and returns only when the dialog ends, telling whether
// it ended with OK; meanwhile the page calls the script object given to
// Open as window.external, and the script, from those calls, loads other
// content, runs the page's functions, resizes the dialog or closes it.
// Every running dialog is registered with the program's script dialog
// manager, so that stopping its script ends it with Cancel.
//
// The page reaches the script object (or the browser window's own external
// object) only while it shows the dialog's own content: the HTML text, a
// file, or an address the script gave; a page of another site, loaded or
// reached by a link, finds no external object. A call into the page fails
// with E_FAIL after the browser's time limit.
//
// Threads: the object lives in its script's apartment. On the GUI thread
// the dialog's loop runs in Open; a script of a worker thread has the
// dialog made and run on the GUI thread while its own thread waits and
// runs the page's calls of its script object, in their order.
//
// Error rule: the method pattern (RKScriptHelper.h), source
// "atlclasses/RKHTMLDialog"; a window that cannot be made makes Open
// answer false; an exception inside the dialog's loop counts as Cancel.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CDlgScriptHTML;

class CRKHTMLDialog : public CRKComClass<CRKHTMLDialog, IRKHTMLDialog, CLSID_RKHTMLDialog> {
 public:
  static constexpr LONG kMinSide = 20;
  // AdjustSize takes client sizes beyond this.
  static constexpr LONG kAdjustSizeFloor = 50;

  CRKHTMLDialog();
  ~CRKHTMLDialog() override;

  // Enters the class in the program's object map (the program's start
  // calls it: the class lives with the browser, above the program's core).
  static void AddToObjectMap();

  HRESULT get_DocType(BSTR* DocTypeString) override;
  HRESULT Open(IDispatch* Script, BSTR Title, LONG Width, LONG Height, VARIANT X, VARIANT Y,
               RKHTMLDialogButtons Buttons, VARIANT AllowResize, VARIANT URLOrString, VARIANT OKButtonText,
               VARIANT CancelButtonText, VARIANT HideBorder, VARIANT_BOOL* OK) override;
  HRESULT GetSizeAndPosition(LONG* Width, LONG* Height, LONG* X, LONG* Y) override;
  HRESULT Close(VARIANT_BOOL Result) override;
  HRESULT LoadString(BSTR HTML) override;
  HRESULT LoadURL(BSTR URL) override;
  HRESULT ExecScript(BSTR Name, VARIANT Params, VARIANT* Result) override;
  HRESULT AdjustSize(LONG ClientWidth, LONG ClientHeight) override;

  CDlgScriptHTML* GetDialogForTesting() const { return m_dialog.get(); }

 private:
  // The dialog while it has its window, else null.
  CDlgScriptHTML* LiveDialog() const;

  std::shared_ptr<CDlgScriptHTML> m_dialog;
  _com_ptr_t<IDispatch> m_script;
};
