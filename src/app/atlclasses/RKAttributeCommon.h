#pragma once
// What the attribute classes (RKAttributeSets ... RKAttributeValue) share:
// the open database's attribute store, texts in and out, the Item index of
// their collections, and the stored text of a real number.
#include <cstddef>
#include <vector>

#include "com/Variant.h"
#include "engine/attributes/VXSimpleDB.h"
#include "win32/WinString.h"

// The attribute store of the open database; null while none is open.
VXSimpleDB* RKAttributeStore();

// A text argument (null is empty) and a text handed out.
CString RKAttributeText(BSTR text);
BSTR RKAttributeBstr(const CString& text);

// An Item index: a text (also by reference) is a name, taken exactly as
// given when names are allowed; any other value is a position from 1 to
// the count. E_INVALIDARG for a position outside or a value that is no number.
struct SRKAttributeIndex {
  bool byName = false;
  CString name;
  size_t position = 0;  // from 0
};
HRESULT RKAttributeReadIndex(const VARIANT& index, size_t count, bool names, SRKAttributeIndex& read);

// The stored text of a real (and currency) value: six decimals when they
// carry the number exactly, as "2.500000"; else the shortest text that
// reads back as the same double ("1e-07"), so that no digit is lost.
// Both read back through VXLI::StringToDouble, as every reader does.
CString RKAttributeRealText(double number);

