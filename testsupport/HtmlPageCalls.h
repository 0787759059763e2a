#pragma once
// The calls a test makes into the page of an HTML view, as the program makes
// them: the page's global functions through the document's script object,
// and their values as text to compare.
#include <string>
#include <vector>

#include "ui/AfxHtml.h"
#include "win32/Nls.h"
#include "win32/TextConv.h"

namespace testsupport {

// The page's function called as the program calls it: its id by name, the
// arguments in reverse order, DISPATCH_METHOD.
inline HRESULT ScriptCall(CHtmlView& view, const char16_t* name, std::vector<VARIANT> arguments, VARIANT* result,
                          EXCEPINFO* exception = nullptr) {
  _com_ptr_t<IDispatch> document;
  document.Attach(view.GetHtmlDocument());
  _com_ptr_t<IHTMLDocument2> html = document;
  if (!html) return E_NOINTERFACE;
  _com_ptr_t<IDispatch> script;
  if (html->get_Script(&script) != S_OK || !script) return E_FAIL;
  std::u16string text = name;
  LPOLESTR names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  if (const HRESULT hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, exception, nullptr);
}

// The kind and the value, to compare.
inline std::string ScriptValueText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "empty";
    case VT_NULL:
      return "null";
    case VT_BSTR:
      return "string " + plat::ToUtf8(v.ToString().GetString());
    case VT_I4:
      return "int " + std::to_string(v.lVal);
    case VT_R8:
      return "double " + plat::ToUtf8(v.ToString().GetString());
    case VT_BOOL:
      return std::string("bool ") + (v.boolVal ? "true" : "false");
    default:
      return "vt " + std::to_string(v.vt);
  }
}

// A script for a test's page: choose(id) selects the words of the element
// of that id, as a user would with the mouse, and answers them.
inline constexpr char kPageChooseScript[] =
    "<script>function choose(id) {"
    "var range = document.createRange(); range.selectNodeContents(document.getElementById(id));"
    "window.getSelection().removeAllRanges(); window.getSelection().addRange(range);"
    "return window.getSelection().toString(); }</script>";

}  // namespace testsupport
