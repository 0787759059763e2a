#pragma once
// The tests' object of the dual interface IWidget, which records its calls.
#include <string>

#include "TestLibrary.h"

class CTestWidget : public plat::com::IDispatchImpl<IWidget> {
 public:
  HRESULT get_Name(BSTR* pName) override {
    *pName = m_name.copy();
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    m_name = _bstr_t(name);
    return S_OK;
  }
  HRESULT get_Count(LONG* pCount) override {
    *pCount = m_count;
    return S_OK;
  }
  // Describes what came: the kinds of the three, "-" for an omitted one.
  HRESULT Describe(VARIANT first, VARIANT second, VARIANT third, BSTR* pText) override {
    std::u16string text;
    for (const VARIANT* v : {&first, &second, &third}) {
      if (!text.empty()) text += u",";
      if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) text += u"-";
      else text += std::u16string(v->ToString().view());
    }
    *pText = SysAllocString(text.c_str());
    return S_OK;
  }
  HRESULT Resize(LONG width, LONG height, Shade shade, LONG* pArea) override {
    m_lastShade = shade;
    *pArea = width * height;
    return S_OK;
  }
  HRESULT Split(BSTR text, BSTR* head, LONG* rest) override {
    const std::u16string all(text, SysStringLen(text));
    const size_t space = all.find(u' ');
    *head = SysAllocString(all.substr(0, space).c_str());
    *rest = space == std::u16string::npos ? 0 : LONG(all.size() - space - 1);
    return S_OK;
  }
  HRESULT get_Item(LONG index, IWidget** pItem) override {
    if (index < 0) return E_INVALIDARG;
    *pItem = this;
    AddRef();
    return S_OK;
  }
  HRESULT get_Shade(Shade* pShade) override {
    *pShade = m_lastShade;
    return S_OK;
  }
  HRESULT put_Shade(Shade shade) override {
    m_lastShade = shade;
    return S_OK;
  }
  HRESULT Flag(VARIANT_BOOL on, DOUBLE scale, VARIANT_BOOL* pDone) override {
    *pDone = (on == VARIANT_TRUE && scale > 1) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // The other widget's count, plus 100 when a second object came.
  HRESULT Adopt(IWidget* other, IUnknown* any, LONG* pCount) override {
    if (other == nullptr) return E_POINTER;
    other->get_Count(pCount);
    if (any) *pCount += 100;
    return S_OK;
  }

  // The colour moves by the step; a mark that came as a boolean (or a
  // reference to one) turns over, any other is described in place.
  HRESULT Tint(ULONG* colour, INT step, VARIANT* mark, ULONG* pBefore) override {
    *pBefore = *colour;
    *colour += static_cast<ULONG>(step);
    if (mark->vt == VT_BOOL) mark->boolVal = mark->boolVal ? VARIANT_FALSE : VARIANT_TRUE;
    else if (mark->vt == (VT_BYREF | VT_BOOL)) *mark->pboolVal = *mark->pboolVal ? VARIANT_FALSE : VARIANT_TRUE;
    else if (mark->vt == VT_ERROR) m_lastMark = u"missing";
    else m_lastMark = u"other";
    return S_OK;
  }

  std::u16string m_lastMark;

  HRESULT get_Checksum(ULONG* pValue) override {
    *pValue = m_checksum;
    return S_OK;
  }
  HRESULT put_Checksum(ULONG value) override {
    m_checksum = value;
    return S_OK;
  }
  HRESULT get_Depth(USHORT* pDepth) override {
    *pDepth = 65535;
    return S_OK;
  }

  HRESULT Reset() override {
    m_checksum = 0;
    return S_OK;
  }

  _bstr_t m_name = u"first";
  ULONG m_checksum = 0;
  LONG m_count = 3;
  Shade m_lastShade = shadeLight;
};
