// The binary form of a type library (TypeLibModel.h gives the layout).
#include <cstring>
#include <map>

#include "typelib/TypeLibModel.h"
#include "win32/TextConv.h"

namespace plat::com::tlb {
namespace {

// Appends values to a byte list it does not own. Numbers are copied as they lie in memory, so the
// little-endian layout depends on running on a little-endian machine.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::vector<BYTE>* out) : m_out(out) {}
  void U8(BYTE v) { m_out->push_back(v); }
  void U16(WORD v) { Raw(&v, 2); }
  void U32(DWORD v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    m_out->insert(m_out->end(), b, b + n);
  }

 private:
  std::vector<BYTE>* m_out;
};

// Gives each distinct text one number, in order of first use. The map finds a text already seen,
// and the list keeps the order in which the table is written, so a text's number is its position
// there.
class StringTable {
 public:
  DWORD Index(const std::u16string& text) {
    // The current list size is the next free number. If the text is already known, emplace leaves
    // the old entry alone and its earlier number is returned.
    auto [it, added] = m_index.emplace(text, DWORD(m_texts.size()));
    if (added) m_texts.push_back(text);
    return it->second;
  }
  const std::vector<std::u16string>& Texts() const { return m_texts; }

 private:
  std::map<std::u16string, DWORD> m_index;
  std::vector<std::u16string> m_texts;
};

// Takes 7 bytes: 2 for the kind, 1 for the pointer levels and 4 for the index. The smallest record
// sizes in ReadBinary count on this.
void BinaryWriteType(BinaryWriter& w, const Type& t) {
  w.U16(t.vt);
  w.U8(t.indirections);
  w.U32(t.ref);
}

// The order and width of these fields must match ReadBinary exactly, as nothing in the stream
// marks where a field begins. Texts are numbered along the way, so the string table is complete
// only when this returns.
void BinaryWriteBody(BinaryWriter& w, StringTable& s, const Library& lib) {
  w.Raw(&lib.guid, 16);
  w.U16(lib.major);
  w.U16(lib.minor);
  w.U32(lib.lcid);
  w.U32(s.Index(lib.name));
  w.U32(s.Index(lib.help));
  w.U32(DWORD(lib.types.size()));
  for (const TypeDesc& t : lib.types) {
    w.U8(BYTE(t.kind));
    w.U16(t.flags);
    w.Raw(&t.guid, 16);
    w.U32(s.Index(t.name));
    w.U32(s.Index(t.help));
    w.U32(DWORD(t.consts.size()));
    for (const Const& c : t.consts) {
      w.U32(s.Index(c.name));
      w.U32(DWORD(c.value));
      w.U32(s.Index(c.help));
    }
    w.U32(DWORD(t.funcs.size()));
    for (const Func& f : t.funcs) {
      w.U32(DWORD(f.id));
      w.U8(BYTE(f.kind));
      w.U16(f.flags);
      w.U32(s.Index(f.name));
      w.U32(s.Index(f.help));
      w.U16(f.slot);
      BinaryWriteType(w, f.result);
      w.U16(WORD(f.params.size()));
      for (const Param& p : f.params) {
        w.U32(s.Index(p.name));
        w.U16(p.flags);
        BinaryWriteType(w, p.type);
        const VARIANT& d = p.defaultValue;
        // The kind byte tells the reader how many bytes follow: a VT_I4 default takes 1 + 4 bytes,
        // no default just the one. A kind added here needs a matching case in ReadBinary, which
        // refuses kinds it does not know.
        w.U8(BYTE(d.vt));
        switch (d.vt) {
          case VT_I4: w.U32(DWORD(d.lVal)); break;
          case VT_R8: w.F64(d.dblVal); break;
          case VT_BSTR: w.U32(s.Index(std::u16string(d.Text().view()))); break;
          case VT_BOOL: w.U16(WORD(d.boolVal)); break;
          default: break;
        }
      }
    }
    w.U32(DWORD(t.impls.size()));
    for (const Impl& i : t.impls) {
      w.U32(i.type);
      w.U16(i.flags);
    }
  }
}

// A cursor over the block that never reads past its end.
class BinaryReader {
 public:
  BinaryReader(const BYTE* bytes, size_t size) : m_p(bytes), m_left(size) {}
  bool Ok() const { return m_ok; }
  size_t Left() const { return m_left; }
  void Fail() { m_ok = false; }
  bool Raw(void* out, size_t n) {
    // A failure sticks: from then on each read gives zeros and does not move. Callers can
    // therefore read a run of fields and test Ok once, without working on uninitialised values.
    if (!m_ok || n > m_left) {
      m_ok = false;
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, m_p, n);
    m_p += n;
    m_left -= n;
    return true;
  }
  BYTE U8() {
    BYTE v = 0;
    Raw(&v, 1);
    return v;
  }
  WORD U16() {
    WORD v = 0;
    Raw(&v, 2);
    return v;
  }
  DWORD U32() {
    DWORD v = 0;
    Raw(&v, 4);
    return v;
  }
  double F64() {
    double v = 0;
    Raw(&v, 8);
    return v;
  }
  // A count of records of at least minSize bytes each: more than the bytes left could hold fails.
  DWORD Count(size_t minSize) {
    // With 100 bytes left and records of at least 12, a count of 8 passes (96) and 9 fails (108).
    // A failed count comes back as 0, so the loop or reservation that uses it does nothing.
    const DWORD n = U32();
    if (m_ok && size_t(n) * minSize > m_left) m_ok = false;
    return m_ok ? n : 0;
  }

 private:
  const BYTE* m_p;
  size_t m_left;
  bool m_ok = true;
};

// A bad index gives an empty text and clears ok instead of stopping the reader, since the position
// in the block is still right. ReadBinary tests this flag at the end, beside the reader's own.
struct BinaryStrings {
  std::vector<std::u16string> texts;
  bool ok = true;
  std::u16string At(DWORD index) {
    if (index >= texts.size()) {
      ok = false;
      return {};
    }
    return texts[index];
  }
};

Type BinaryReadType(BinaryReader& r) {
  Type t;
  t.vt = r.U16();
  t.indirections = r.U8();
  t.ref = r.U32();
  return t;
}

}  // namespace

std::vector<BYTE> WriteBinary(const Library& library) {
  // The body first, so that the string table it fills can go before it.
  StringTable strings;
  std::vector<BYTE> body;
  BinaryWriter bw(&body);
  BinaryWriteBody(bw, strings, library);
  std::vector<BYTE> out;
  BinaryWriter w(&out);
  w.Raw("OTLB", 4);
  // The format number, then a zero word that the reader skips. A change to the layout needs a new
  // number here and in ReadBinary, which accepts 1.
  w.U16(1);
  w.U16(0);
  w.U32(DWORD(strings.Texts().size()));
  for (const auto& text : strings.Texts()) {
    const std::string utf8 = plat::ToUtf8(text);
    w.U32(DWORD(utf8.size()));
    w.Raw(utf8.data(), utf8.size());
  }
  w.Raw(body.data(), body.size());
  return out;
}

// Reads the header, the strings and the records, then checks the type references. All of it goes
// into a local library that is moved out last, so a failure leaves the caller's library as it was.
HRESULT ReadBinary(const BYTE* bytes, size_t size, Library* library) {
  if (bytes == nullptr || library == nullptr) return E_INVALIDARG;
  BinaryReader r(bytes, size);
  char magic[4];
  r.Raw(magic, 4);
  const WORD format = r.U16();
  r.U16();
  // A block too short for this header is reported as an unsupported format; later damage is
  // reported as TYPE_E_INVDATAREAD.
  if (!r.Ok() || std::memcmp(magic, "OTLB", 4) != 0 || format != 1) return TYPE_E_UNSUPFORMAT;
  BinaryStrings s;
  const DWORD stringCount = r.Count(4);
  s.texts.reserve(stringCount);
  for (DWORD i = 0; i < stringCount && r.Ok(); ++i) {
    const DWORD length = r.U32();
    // Tested before the string is allocated, as a damaged length could otherwise ask for up to 4
    // GB.
    if (length > r.Left()) return TYPE_E_INVDATAREAD;
    std::string utf8(length, '\0');
    r.Raw(utf8.data(), length);
    if (!plat::IsValidUtf8(utf8)) return TYPE_E_INVDATAREAD;
    s.texts.push_back(plat::FromUtf8(utf8));
  }
  Library lib;
  r.Raw(&lib.guid, 16);
  lib.major = r.U16();
  lib.minor = r.U16();
  lib.lcid = r.U32();
  lib.name = s.At(r.U32());
  lib.help = s.At(r.U32());
  // The smallest type record: kind, flags, guid, two strings, three counts.
  const DWORD typeCount = r.Count(1 + 2 + 16 + 8 + 12);
  for (DWORD i = 0; i < typeCount && r.Ok(); ++i) {
    TypeDesc t;
    const BYTE kind = r.U8();
    // The range is checked before the cast to TYPEKIND. After Fail the remaining reads of this
    // record give zeros, and the loops end at their next test of Ok.
    if (kind > TKIND_ALIAS) r.Fail();
    else t.kind = TYPEKIND(kind);
    t.flags = r.U16();
    r.Raw(&t.guid, 16);
    t.name = s.At(r.U32());
    t.help = s.At(r.U32());
    const DWORD constCount = r.Count(12);
    for (DWORD c = 0; c < constCount && r.Ok(); ++c) {
      Const k;
      k.name = s.At(r.U32());
      k.value = LONG(r.U32());
      k.help = s.At(r.U32());
      t.consts.push_back(std::move(k));
    }
    // The smallest function is 26 bytes: id, invoke kind, flags, two strings, slot, result type
    // and a parameter count of 0.
    const DWORD funcCount = r.Count(4 + 1 + 2 + 8 + 2 + 7 + 2);
    for (DWORD f = 0; f < funcCount && r.Ok(); ++f) {
      Func fn;
      fn.id = MEMBERID(r.U32());
      const BYTE invoke = r.U8();
      if (invoke != INVOKE_FUNC && invoke != INVOKE_PROPERTYGET && invoke != INVOKE_PROPERTYPUT &&
          invoke != INVOKE_PROPERTYPUTREF)
        r.Fail();
      else fn.kind = INVOKEKIND(invoke);
      fn.flags = r.U16();
      fn.name = s.At(r.U32());
      fn.help = s.At(r.U32());
      fn.slot = r.U16();
      fn.result = BinaryReadType(r);
      const WORD paramCount = r.U16();
      // The parameter count is 16 bits wide, so Count, which reads 32, cannot be used and its test
      // is repeated here. A parameter without a default takes 14 bytes.
      if (size_t(paramCount) * (4 + 2 + 7 + 1) > r.Left()) r.Fail();
      for (WORD p = 0; p < paramCount && r.Ok(); ++p) {
        Param pa;
        pa.name = s.At(r.U32());
        pa.flags = r.U16();
        pa.type = BinaryReadType(r);
        const BYTE defaultKind = r.U8();
        switch (defaultKind) {
          case VT_EMPTY: break;
          case VT_I4: pa.defaultValue = _variant_t(LONG(r.U32())); break;
          case VT_R8: pa.defaultValue = _variant_t(r.F64()); break;
          case VT_BSTR: pa.defaultValue = _variant_t(CString(s.At(r.U32()).c_str())); break;
          // Any value other than 0 is read as true, so -1 and 1 give the same default.
          case VT_BOOL: pa.defaultValue = _variant_t(SHORT(r.U16()) != 0); break;
          default: r.Fail(); break;
        }
        fn.params.push_back(std::move(pa));
      }
      t.funcs.push_back(std::move(fn));
    }
    const DWORD implCount = r.Count(6);
    for (DWORD k = 0; k < implCount && r.Ok(); ++k) {
      Impl im;
      im.type = r.U32();
      im.flags = r.U16();
      t.impls.push_back(im);
    }
    lib.types.push_back(std::move(t));
  }
  // Bytes left over are an error too, because they mean that the records and the block's size
  // disagree.
  if (!r.Ok() || !s.ok || r.Left() != 0) return TYPE_E_INVDATAREAD;
  // Every reference names a type of the library.
  const DWORD count = DWORD(lib.types.size());
  // This has to wait until all types are read, since a reference may point to a later type. For
  // other kinds ref has no meaning and is not tested.
  auto refOk = [count](const Type& t) { return t.vt != VT_USERDEFINED || t.ref < count; };
  for (const TypeDesc& t : lib.types) {
    for (const Impl& i : t.impls)
      if (i.type >= count) return TYPE_E_INVDATAREAD;
    for (const Func& f : t.funcs) {
      if (!refOk(f.result)) return TYPE_E_INVDATAREAD;
      for (const Param& p : f.params)
        if (!refOk(p.type)) return TYPE_E_INVDATAREAD;
    }
  }
  *library = std::move(lib);
  return S_OK;
}

}  // namespace plat::com::tlb
