#pragma once
// The kinds of an automation variant and its boolean, shared by the COM
// layer's variant and MFC's COleVariant.

typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef unsigned short VARTYPE;
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_I8 = 20,
  // The other automation kinds (the COM layer's variant and type information).
  VT_I2 = 2,
  VT_R4 = 4,
  VT_CY = 6,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_USERDEFINED = 29,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
  // Kinds of property values (PROPVARIANT) the imaging component reads.
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_UI8 = 21,
  VT_LPSTR = 30,
  VT_BLOB = 65,
  VT_VECTOR = 0x1000,
};
