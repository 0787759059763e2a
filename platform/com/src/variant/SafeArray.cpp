// SAFEARRAY (com/Variant.h): arrays of one kind of value in one or more
// dimensions, and the variant's ownership of the array it holds.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "com/Dispatch.h"
#include "com/Variant.h"

namespace {

// The size of one element; 0 for a kind no array holds.
ULONG SafeArrayElementSize(VARTYPE vt) {
  // A kind that gets 0 here is refused by SafeArrayCreate. A new kind that owns memory or a
  // reference also needs its own case in the switches that free, copy, put and get elements, or it
  // falls to their plain byte handling.
  switch (vt) {
    case VT_VARIANT: return sizeof(_variant_t);
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH: case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: return 8;
    default: return 0;
  }
}

// An array as it is made: the bounds of the dimensions after the first
// beside the head (which keeps the first, as one-dimensional readers expect).
struct SafeArrayBlock {
  SAFEARRAY head;
  // Holds cDims - 1 entries, with dimension 2 at index 0; null for a one-dimensional array.
  SAFEARRAYBOUND* later;
};

// The cast works because head is the first member of the block. It therefore holds only for arrays
// made by SafeArrayCreate: a SAFEARRAY built any other way has no later pointer behind it.
SafeArrayBlock* SafeArrayBlockOf(SAFEARRAY* psa) { return reinterpret_cast<SafeArrayBlock*>(psa); }

// The bounds of dimension d + 1.
const SAFEARRAYBOUND& SafeArrayBoundOf(SAFEARRAY* psa, UINT d) {
  return d == 0 ? psa->rgsabound[0] : SafeArrayBlockOf(psa)->later[d - 1];
}

// The product cannot wrap, because SafeArrayCreate refuses bounds whose total size in bytes
// exceeds a ULONG. One empty dimension makes the whole count 0.
ULONG SafeArrayCount(SAFEARRAY* psa) {
  ULONG n = 1;
  for (UINT d = 0; d < psa->cDims; ++d) n *= SafeArrayBoundOf(psa, d).cElements;
  return n;
}

// Gives back the storage alone; the elements must have been released by SafeArrayFreeElements
// first. It also takes a half-made block from SafeArrayCreate, since freeing a null pvData or
// later does nothing.
void SafeArrayFree(SAFEARRAY* psa) {
  SafeArrayBlock* block = SafeArrayBlockOf(psa);
  std::free(psa->pvData);
  delete[] block->later;
  delete block;
}

_variant_t* SafeArrayVariants(SAFEARRAY* psa) { return static_cast<_variant_t*>(psa->pvData); }
BSTR* SafeArrayTexts(SAFEARRAY* psa) { return static_cast<BSTR*>(psa->pvData); }
IUnknown** SafeArrayObjects(SAFEARRAY* psa) { return static_cast<IUnknown**>(psa->pvData); }

// The element's place, or null outside the bounds. The first dimension runs fastest.
void* SafeArrayElement(SAFEARRAY* psa, const LONG* rgIndices) {
  if (psa == nullptr || rgIndices == nullptr) return nullptr;
  // With 3 elements from 0 and then 2 elements from 1, the indices {2, 2} give 2 * 1 + 1 * 3 = 5,
  // the last of the six places.
  LONGLONG offset = 0, scale = 1;
  for (UINT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& bound = SafeArrayBoundOf(psa, d);
    // Widened before the subtraction, since an index and a lower bound at opposite ends of LONG
    // would overflow 32 bits.
    const LONGLONG at = LONGLONG(rgIndices[d]) - bound.lLbound;
    if (at < 0 || at >= LONGLONG(bound.cElements)) return nullptr;
    offset += at * scale;
    scale *= bound.cElements;
  }
  return static_cast<BYTE*>(psa->pvData) + offset * psa->cbElements;
}

BSTR SafeArrayCopyText(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr; }

// Leaves the freed pointers in place, so the storage must not be read again afterwards and has to
// go straight to SafeArrayFree.
void SafeArrayFreeElements(SAFEARRAY* psa) {
  const ULONG n = SafeArrayCount(psa);
  switch (psa->vt) {
    case VT_VARIANT:
      // The variants were built by placement new in calloc'ed storage, so their destructors have
      // to be called by hand; free would not run them.
      for (ULONG i = 0; i < n; ++i) SafeArrayVariants(psa)[i].~_variant_t();
      break;
    case VT_BSTR:
      for (ULONG i = 0; i < n; ++i) SysFreeString(SafeArrayTexts(psa)[i]);
      break;
    case VT_DISPATCH: case VT_UNKNOWN:
      for (ULONG i = 0; i < n; ++i)
        if (IUnknown* object = SafeArrayObjects(psa)[i]) object->Release();
      break;
    default:
      break;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound) {
  const ULONG size = SafeArrayElementSize(vt);
  // cDims is kept in a USHORT, hence the limit of 0xFFFF.
  if (size == 0 || cDims == 0 || cDims > 0xFFFF || rgsabound == nullptr) return nullptr;
  ULONG total = 1;
  for (UINT d = 0; d < cDims; ++d) {
    const ULONG n = rgsabound[d].cElements;
    // Tests total * n * size by division, so the test itself cannot wrap. For 8-byte elements,
    // 8192 by 65536 is refused: 4294967295 / 8 / 65536 is 8191, and the true size would be exactly
    // 2^32 bytes.
    if (n != 0 && total > std::numeric_limits<ULONG>::max() / size / n) return nullptr;
    total *= n;
  }
  // The braces zero the block, so the failure paths below see null pointers and a new array starts
  // with no locks.
  auto* block = new (std::nothrow) SafeArrayBlock{};
  if (block == nullptr) return nullptr;
  SAFEARRAY* psa = &block->head;
  if (cDims > 1) {
    block->later = new (std::nothrow) SAFEARRAYBOUND[cDims - 1];
    if (block->later == nullptr) {
      delete block;
      return nullptr;
    }
    for (UINT d = 1; d < cDims; ++d) block->later[d - 1] = rgsabound[d];
  }
  // Never a null data pointer, also for no elements.
  psa->pvData = std::calloc(total ? total : 1, size);
  if (psa->pvData == nullptr) {
    SafeArrayFree(psa);
    return nullptr;
  }
  psa->cDims = static_cast<USHORT>(cDims);
  psa->cbElements = size;
  psa->rgsabound[0] = rgsabound[0];
  psa->vt = vt;
  // Only variants need constructing. For the other kinds the zeroed memory already is the starting
  // value: null strings, null objects or the number 0.
  if (vt == VT_VARIANT)
    for (ULONG i = 0; i < total; ++i) new (SafeArrayVariants(psa) + i) _variant_t();
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  const SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  // Checked before anything is released, so a refused call leaves the array whole for whoever
  // still holds its data pointer.
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  SafeArrayFreeElements(psa);
  SafeArrayFree(psa);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (ppsaOut == nullptr) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (psa == nullptr) return S_OK;
  // Joins the first bound and the later ones into the single list that SafeArrayCreate takes.
  std::vector<SAFEARRAYBOUND> bounds;
  for (UINT d = 0; d < psa->cDims; ++d) bounds.push_back(SafeArrayBoundOf(psa, d));
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, bounds.data());
  if (copy == nullptr) return E_OUTOFMEMORY;
  const ULONG n = SafeArrayCount(psa);
  switch (psa->vt) {
    case VT_VARIANT:
      // Assignment is right here because SafeArrayCreate has already constructed the variants of
      // the copy.
      for (ULONG i = 0; i < n; ++i) SafeArrayVariants(copy)[i] = SafeArrayVariants(psa)[i];
      break;
    case VT_BSTR:
      for (ULONG i = 0; i < n; ++i) SafeArrayTexts(copy)[i] = SafeArrayCopyText(SafeArrayTexts(psa)[i]);
      break;
    case VT_DISPATCH: case VT_UNKNOWN:
      // Objects are shared, not cloned: both arrays point at the same object, and the copy holds a
      // reference of its own.
      for (ULONG i = 0; i < n; ++i)
        if ((SafeArrayObjects(copy)[i] = SafeArrayObjects(psa)[i])) SafeArrayObjects(copy)[i]->AddRef();
      break;
    default:
      std::memcpy(copy->pvData, psa->pvData, size_t(n) * psa->cbElements);
      break;
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
  *pvt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = SafeArrayBoundOf(psa, nDim - 1).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // An empty dimension ends one below its lower bound: 0 elements from 0 give -1, while 5 elements
  // from 1 give 5.
  const SAFEARRAYBOUND& bound = SafeArrayBoundOf(psa, nDim - 1);
  *plUbound = LONG(LONGLONG(bound.lLbound) + bound.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
  void* place = SafeArrayElement(psa, rgIndices);
  if (place == nullptr) return DISP_E_BADINDEX;
  // For strings and objects pv is the BSTR or interface pointer itself; for variants and plain
  // values it points at the value.
  switch (psa->vt) {
    case VT_VARIANT:
      if (pv == nullptr) return E_INVALIDARG;
      *static_cast<_variant_t*>(place) = *static_cast<const _variant_t*>(pv);
      break;
    case VT_BSTR: {
      // Copied before the old text is freed, so a failed allocation keeps the old element and an
      // element may be given its own text.
      BSTR copy = SafeArrayCopyText(static_cast<BSTR>(pv));
      if (pv != nullptr && copy == nullptr) return E_OUTOFMEMORY;
      SysFreeString(*static_cast<BSTR*>(place));
      *static_cast<BSTR*>(place) = copy;
      break;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      // The elements are kept as IUnknown; an IDispatch handed in is another
      // subobject of its object (the interfaces derive IUnknown virtually).
      IUnknown* object = psa->vt == VT_DISPATCH ? static_cast<IUnknown*>(static_cast<IDispatch*>(pv))
                                                : static_cast<IUnknown*>(pv);
      // The new reference is taken before the old one is dropped; otherwise putting back the same
      // object could destroy it in between.
      if (object) object->AddRef();
      if (IUnknown* old = *static_cast<IUnknown**>(place)) old->Release();
      *static_cast<IUnknown**>(place) = object;
      break;
    }
    default:
      if (pv == nullptr) return E_INVALIDARG;
      std::memcpy(place, pv, psa->cbElements);
      break;
  }
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr || pv == nullptr) return E_INVALIDARG;
  void* place = SafeArrayElement(psa, rgIndices);
  if (place == nullptr) return DISP_E_BADINDEX;
  // Here pv is the address of a slot for every kind, unlike in SafeArrayPutElement. A variant slot
  // must already be constructed, while a string or object slot is overwritten without releasing
  // what it held.
  switch (psa->vt) {
    case VT_VARIANT:
      *static_cast<_variant_t*>(pv) = *static_cast<const _variant_t*>(place);
      break;
    case VT_BSTR: {
      BSTR text = *static_cast<BSTR*>(place);
      BSTR copy = SafeArrayCopyText(text);
      if (text != nullptr && copy == nullptr) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(pv) = copy;
      break;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* object = *static_cast<IUnknown**>(place);
      // The reference passes to the caller, who has to release it.
      if (object) object->AddRef();
      // The way back from IUnknown needs dynamic_cast, because a static_cast cannot go down from a
      // virtual base.
      if (psa->vt == VT_DISPATCH)
        *static_cast<IDispatch**>(pv) = object ? dynamic_cast<IDispatch*>(object) : nullptr;
      else
        *static_cast<IUnknown**>(pv) = object;
      break;
    }
    default:
      std::memcpy(pv, place, psa->cbElements);
      break;
  }
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  // The count makes SafeArrayDestroy refuse while the pointer is in use, so each successful call
  // needs one SafeArrayUnaccessData.
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  // An unmatched call is refused here, as the decrement must not go below zero.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// ---- the variant's array
void _variant_t::AttachArray(SAFEARRAY* array) {
  // Takes over the array without copying it, so the caller must not destroy it afterwards. A null
  // array just leaves the variant cleared.
  Clear();
  if (array == nullptr) return;
  vt = static_cast<VARTYPE>(VT_ARRAY | array->vt);
  parray = array;
}

void _variant_t::CopyArray() {
  // On entry parray is still the array of the variant copied from. That is why it is replaced
  // without being destroyed, and why a failure must forget it before throwing: this variant must
  // not free an array it does not own.
  SAFEARRAY* copy = nullptr;
  if (FAILED(SafeArrayCopy(parray, &copy))) {
    vt = VT_EMPTY;
    parray = nullptr;
    throw std::bad_alloc();
  }
  parray = copy;
}

void _variant_t::DestroyArray() {
  // A locked array would outlive its variant: the lock is the accessor's
  // fault, so the array goes all the same.
  parray->cLocks = 0;
  SafeArrayDestroy(parray);
}
