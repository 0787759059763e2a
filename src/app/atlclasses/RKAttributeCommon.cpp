// The attribute classes' shared helpers (RKAttributeCommon.h).
#include "src/app/atlclasses/RKAttributeCommon.h"

#include <charconv>
#include <string>
#include <string_view>

#include "base/VXLI.h"
#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/RKScriptHelper.h"

// Serves the attribute classes with the open store, text conversion, index reading and number
// texts. The store belongs to the engine, so callers fetch the pointer anew in each call and do
// not keep it.
VXSimpleDB* RKAttributeStore() {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->IsOpen() ? &engine->SimpleDB() : nullptr;
}

CString RKAttributeText(BSTR text) {
  return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString();
}

BSTR RKAttributeBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

HRESULT RKAttributeReadIndex(const VARIANT& index, size_t count, bool names, SRKAttributeIndex& read) {
  VARIANT copy;
  // Follows a by-reference variant to its value, so that the one VT_BSTR test covers both forms.
  if (FAILED(VariantCopyInd(&copy, &index))) return E_INVALIDARG;
  if (names && copy.vt == VT_BSTR) {
    read.byName = true;
    read.name = copy.Text();
    return S_OK;
  }
  SRKItemIndex item;
  const HRESULT hr = RKReadItemIndex(copy, count, false, item);
  if (FAILED(hr)) return hr;
  read.position = item.position;
  return S_OK;
}

CString RKAttributeRealText(double number) {
  CString fixed = VXLI::Format(u"%f", number);
  // 0.0000001 prints as "0.000000", which reads back as 0, so the shortest form is used instead.
  if (VXLI::StringToDouble(fixed) == number) return fixed;
  char digits[40];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return CString(std::u16string(digits, end).c_str());
}
