/*
 * Turns a WireMessage into bytes and back. A message is a 4-byte length, then kind, operation,
 * call, chain and the number of values, then each value behind a 2-byte type tag. WireWriter and
 * WireReader mirror each other field by field, so a change of layout must be made in both. Objects
 * do not travel themselves: the WireObjects passed in swaps them for a home and a number when
 * writing and back when reading. Both directions limit nesting to kMaxWireDepth and the message,
 * without its length field, to kMaxWireMessage.
 */
#include "remote/Wire.h"

#include <cstring>


namespace plat::com::remote {
namespace {

// Its methods only append. When one returns false, `bytes` holds a partial message that must be
// thrown away, as EncodeWireMessage does.
class WireWriter {
 public:
  explicit WireWriter(WireObjects& objects) : m_objects(objects) {}
  std::string bytes;

  // The type T decides how many bytes are written, so callers name it explicitly; another T
  // changes the format. The bytes keep the machine's own order.
  template <typename T>
  void Put(T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
  }
  void Text(const OLECHAR* text, uint32_t length) {
    // The length counts characters, not bytes: "abc" takes 4 bytes of length and 6 of text.
    Put<uint32_t>(length);
    bytes.append(reinterpret_cast<const char*>(text), size_t(length) * sizeof(OLECHAR));
  }
  void Object(IUnknown* object) {
    WireHome home = WireHome::kNull;
    uint64_t id = 0;
    if (object) m_objects.Export(object, &home, &id);
    Put<uint8_t>(static_cast<uint8_t>(home));
    // A null object is one byte; any other takes nine, the home and its number.
    if (home != WireHome::kNull) Put<uint64_t>(id);
  }
  bool Element(VARTYPE kind, const void* at, int depth);
  bool Value(const VARIANT& v, VARTYPE refKind, int depth);
  bool Array(VARTYPE kind, SAFEARRAY* array, int depth);

 private:
  WireObjects& m_objects;
};

// The bytes of a plain kind's value (0: not a plain kind).
size_t WirePlainSize(VARTYPE kind) {
  // Writer and reader both take their sizes from here, so a kind added here travels in both
  // directions.
  switch (kind) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    default: return 0;
  }
}

bool WireWriter::Element(VARTYPE kind, const void* at, int depth) {
  // No type tag is written for an element, as the array's tag already names it; only VT_VARIANT
  // elements carry their own, through Value.
  if (const size_t size = WirePlainSize(kind)) {
    bytes.append(static_cast<const char*>(at), size);
    return true;
  }
  switch (kind) {
    case VT_BSTR: {
      BSTR text = *static_cast<const BSTR*>(at);
      if (!text) {
        // Keeps a null string apart from an empty one, which has length 0. Only array elements use
        // this mark; Value writes a plain length.
        Put<uint32_t>(0xFFFFFFFFu);
        return true;
      }
      Text(text, SysStringLen(text));
      return true;
    }
    // An array keeps its objects as IUnknown pointers, of either kind.
    case VT_DISPATCH: case VT_UNKNOWN: Object(*static_cast<IUnknown* const*>(at)); return true;
    case VT_VARIANT: return Value(*static_cast<const VARIANT*>(at), 0, depth + 1);
    default: return false;
  }
}

bool WireWriter::Array(VARTYPE kind, SAFEARRAY* array, int depth) {
  // Only arrays of one dimension travel between processes.
  if (depth >= kMaxWireDepth || SafeArrayGetDim(array) != 1) return false;
  // The number of dimensions, checked by the reader. A VT_I4 array of two elements takes 2 + 4 + 4
  // bytes here and 8 for its elements, 18 in all.
  Put<uint16_t>(1);
  const SAFEARRAYBOUND& bound = array->rgsabound[0];
  Put<uint32_t>(bound.cElements);
  Put<int32_t>(bound.lLbound);
  const ULONG count = bound.cElements;
  const auto* data = static_cast<const BYTE*>(array->pvData);
  for (ULONG i = 0; i < count; ++i)
    if (!Element(kind, data + size_t(i) * array->cbElements, depth)) return false;
  return true;
}

bool WireWriter::Value(const VARIANT& v, VARTYPE refKind, int depth) {
  // References must be resolved before they get here: the value itself is in v, and refKind tells
  // what kind of reference it came from.
  if (depth > kMaxWireDepth || (v.vt & VT_BYREF)) return false;
  // Two tags are written, the reference's and the value's own, because a referenced VARIANT may
  // hold another type. Holding a VT_I4 it takes 2 + 2 + 4 bytes.
  if (refKind == VT_VARIANT) {
    Put<uint16_t>(static_cast<uint16_t>(VT_VARIANT | VT_BYREF));
    return Value(v, 0, depth + 1);
  }
  // A typed reference has one tag for both reference and value, so the two types must agree.
  if (refKind != 0 && refKind != v.vt) return false;
  const VARTYPE kind = v.vt;
  Put<uint16_t>(static_cast<uint16_t>(refKind ? (kind | VT_BYREF) : kind));
  if (kind & VT_ARRAY) {
    const VARTYPE element = static_cast<VARTYPE>(kind & VT_TYPEMASK);
    // One byte tells a null array from one that follows, so a typed variant without an array keeps
    // its type.
    Put<uint8_t>(v.parray ? 1 : 0);
    return v.parray ? Array(element, v.parray, depth) : true;
  }
  switch (kind) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_BSTR: Text(v.Text().GetString(), static_cast<uint32_t>(v.Text().GetLength())); return true;
    case VT_DISPATCH: Object(v.pdispVal ? static_cast<IUnknown*>(v.pdispVal) : nullptr); return true;
    case VT_UNKNOWN: Object(v.punkVal); return true;
    default: {
      const size_t size = WirePlainSize(kind);
      if (!size) return false;
      bytes.append(reinterpret_cast<const char*>(&v.llVal), size);
      return true;
    }
  }
}

// Reads forward through the bytes and checks each read against what is left, so m_at never passes
// m_end. After a false return the position is of no further use.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size, WireObjects& objects) : m_at(data), m_end(data + size), m_objects(objects) {}

  template <typename T>
  bool Get(T* value) {
    if (size_t(m_end - m_at) < sizeof(T)) return false;
    std::memcpy(value, m_at, sizeof(T));
    m_at += sizeof(T);
    return true;
  }
  bool Raw(void* out, size_t size) {
    if (size_t(m_end - m_at) < size) return false;
    std::memcpy(out, m_at, size);
    m_at += size;
    return true;
  }
  size_t Left() const { return size_t(m_end - m_at); }
  // A string; null for the mark of none (only where allowed).
  bool Text(BSTR* out, bool nullAllowed) {
    uint32_t length = 0;
    if (!Get(&length)) return false;
    // The mark must be tested before the length check, which would refuse it as too long.
    if (length == 0xFFFFFFFFu) {
      *out = nullptr;
      return nullAllowed;
    }
    // Dividing what is left avoids an overflow when multiplying the length. With 8 bytes left, a
    // length of 5 is refused, as only 4 characters fit.
    if (length > Left() / sizeof(OLECHAR)) return false;
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(m_at), length);
    m_at += size_t(length) * sizeof(OLECHAR);
    return *out != nullptr || length == 0;
  }
  bool Object(IUnknown** out) {
    uint8_t home = 0;
    if (!Get(&home)) return false;
    *out = nullptr;
    if (home == uint8_t(WireHome::kNull)) return true;
    if (home != uint8_t(WireHome::kSender) && home != uint8_t(WireHome::kReceiver)) return false;
    uint64_t id = 0;
    if (!Get(&id)) return false;
    *out = m_objects.Import(static_cast<WireHome>(home), id);
    // A number that Import cannot resolve fails the whole message. A pointer handed out carries a
    // reference that the caller must release or pass on.
    return *out != nullptr;
  }
  bool Element(VARTYPE kind, void* at, int depth);
  bool Value(VARIANT* out, VARTYPE* refKind, int depth);
  bool Array(VARTYPE kind, SAFEARRAY** out, int depth);

 private:
  const uint8_t* m_at;
  const uint8_t* m_end;
  WireObjects& m_objects;
};

bool WireReader::Element(VARTYPE kind, void* at, int depth) {
  if (const size_t size = WirePlainSize(kind)) return Raw(at, size);
  switch (kind) {
    case VT_BSTR: return Text(static_cast<BSTR*>(at), true);
    // An array keeps its objects as IUnknown pointers; VT_DISPATCH ones must be dispatch objects.
    case VT_DISPATCH: {
      IUnknown* object = nullptr;
      if (!Object(&object)) return false;
      if (object && !dynamic_cast<IDispatch*>(object)) {
        // The reference from Import has no owner yet, so it is given back before failing.
        object->Release();
        return false;
      }
      *static_cast<IUnknown**>(at) = object;
      return true;
    }
    case VT_UNKNOWN: return Object(static_cast<IUnknown**>(at));
    case VT_VARIANT: {
      VARTYPE refKind = 0;
      // An element of an array cannot itself be a reference.
      return Value(static_cast<VARIANT*>(at), &refKind, depth + 1) && refKind == 0;
    }
    default: return false;
  }
}

bool WireReader::Array(VARTYPE kind, SAFEARRAY** out, int depth) {
  *out = nullptr;
  if (depth >= kMaxWireDepth) return false;
  uint16_t dims = 0;
  uint32_t count = 0;
  int32_t lower = 0;
  if (!Get(&dims) || dims != 1 || !Get(&count) || !Get(&lower)) return false;
  // Every element takes at least one byte of what is left.
  if (count > Left()) return false;
  SAFEARRAY* array = SafeArrayCreateVector(kind, lower, count);
  if (!array) return false;
  auto* data = static_cast<BYTE*>(array->pvData);
  for (unsigned long long i = 0; i < count; ++i)
    if (!Element(kind, data + size_t(i) * array->cbElements, depth)) {
      // Also frees the elements read so far; those not yet read are still zero from the array's
      // creation.
      SafeArrayDestroy(array);
      return false;
    }
  *out = array;
  return true;
}

bool WireReader::Value(VARIANT* out, VARTYPE* refKind, int depth) {
  if (depth > kMaxWireDepth) return false;
  uint16_t vt = 0;
  if (!Get(&vt)) return false;
  const VARTYPE kind = static_cast<VARTYPE>(vt & ~VT_BYREF);
  *refKind = (vt & VT_BYREF) ? kind : 0;
  // The tag is valid only together with VT_BYREF, as the writer puts it, and the value inside must
  // not be a reference again.
  if (kind == VT_VARIANT) {
    VARTYPE inner = 0;
    return *refKind == VT_VARIANT && Value(out, &inner, depth + 1) && inner == 0;
  }
  // Collects the value first, so that `out` changes only on success and an early return frees what
  // was read.
  _variant_t v;
  if (kind & VT_ARRAY) {
    const VARTYPE element = static_cast<VARTYPE>(kind & VT_TYPEMASK);
    // No flags besides VT_ARRAY are accepted. Elements of VT_EMPTY or VT_NULL are refused here,
    // since an array of length 0 would never reach the check in Element.
    if ((kind & ~(VT_ARRAY | VT_TYPEMASK)) != 0 || element == VT_EMPTY || element == VT_NULL) return false;
    uint8_t present = 0;
    if (!Get(&present) || present > 1) return false;
    SAFEARRAY* array = nullptr;
    if (present && !Array(element, &array, depth)) return false;
    if (array) {
      v.AttachArray(array);
    } else {
      v.vt = kind;
      v.parray = nullptr;
    }
    *out = std::move(v);
    return true;
  }
  switch (kind) {
    case VT_EMPTY: break;
    case VT_NULL: v = _variant_t::Null(); break;
    case VT_BSTR: {
      BSTR text = nullptr;
      if (!Text(&text, false)) return false;
      // The length is passed along so that zero characters inside the text survive. The text is
      // then freed here, so SetText must have its own copy.
      v.SetText(CString(std::u16string_view(text ? text : u"", SysStringLen(text))));
      SysFreeString(text);
      break;
    }
    case VT_DISPATCH: {
      IUnknown* object = nullptr;
      if (!Object(&object)) return false;
      IDispatch* dispatch = object ? dynamic_cast<IDispatch*>(object) : nullptr;
      if (object && !dispatch) {
        object->Release();
        return false;
      }
      v.AttachDispatch(dispatch);
      break;
    }
    case VT_UNKNOWN: {
      IUnknown* object = nullptr;
      if (!Object(&object)) return false;
      v.AttachUnknown(object);
      break;
    }
    default: {
      const size_t size = WirePlainSize(kind);
      if (!size) return false;
      v.vt = kind;
      if (!Raw(&v.llVal, size)) return false;
      break;
    }
  }
  *out = std::move(v);
  return true;
}

}  // namespace

bool EncodeWireMessage(const WireMessage& message, WireObjects& objects, std::string* bytes) {
  WireWriter writer(objects);
  // Room for the length, which is known only after the values are written and is filled in at the
  // end.
  writer.Put<uint32_t>(0);
  writer.Put<uint8_t>(static_cast<uint8_t>(message.kind));
  writer.Put<uint8_t>(static_cast<uint8_t>(message.op));
  writer.Put<uint64_t>(message.call);
  writer.Put<uint64_t>(message.chain);
  writer.Put<uint32_t>(static_cast<uint32_t>(message.values.size()));
  for (size_t i = 0; i < message.values.size(); ++i) {
    // refKinds may be shorter than values or empty; what it lacks counts as no reference.
    const VARTYPE refKind = i < message.refKinds.size() ? message.refKinds[i] : 0;
    if (!writer.Value(message.values[i], refKind, 0)) return false;
  }
  if (writer.bytes.size() - 4 > kMaxWireMessage) return false;
  // The length does not count its own 4 bytes: a message without values has length 22 and takes 26
  // bytes.
  const uint32_t length = static_cast<uint32_t>(writer.bytes.size() - 4);
  std::memcpy(writer.bytes.data(), &length, 4);
  *bytes = std::move(writer.bytes);
  return true;
}

bool DecodeWireMessage(const uint8_t* data, size_t size, WireObjects& objects, WireMessage* message) {
  // `data` starts at the kind, after the length field, so the size compares directly with the
  // limit used for encoding.
  if (size > kMaxWireMessage) return false;
  WireReader reader(data, size, objects);
  uint8_t kind = 0, op = 0;
  uint32_t count = 0;
  if (!reader.Get(&kind) || !reader.Get(&op) || !reader.Get(&message->call) || !reader.Get(&message->chain) ||
      !reader.Get(&count))
    return false;
  // Checked before the casts below, so the message never holds a kind or operation outside the
  // known range.
  if (kind < uint8_t(WireKind::kRequest) || kind > uint8_t(WireKind::kNotice)) return false;
  if (op < uint8_t(WireOp::kHello) || op > uint8_t(WireOp::kUnadvise)) return false;
  // Every value takes at least its two bytes of kind.
  if (count > reader.Left() / 2) return false;
  message->kind = static_cast<WireKind>(kind);
  message->op = static_cast<WireOp>(op);
  message->values.clear();
  message->refKinds.clear();
  // The check above bounds this to half the bytes left, so a wrong count cannot ask for far more
  // memory than the message justifies.
  message->values.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    VARIANT v;
    VARTYPE refKind = 0;
    // On failure the message keeps the fields and values read so far, so the caller must not use
    // it as a whole one.
    if (!reader.Value(&v, &refKind, 0)) return false;
    message->values.push_back(std::move(v));
    message->refKinds.push_back(refKind);
  }
  // Bytes left over mean that the count and the contents disagree, so the message is refused
  // although each value could be read.
  return reader.Left() == 0;
}

}  // namespace plat::com::remote
