#pragma once
// The type library as data: what the text description says, what the
// binary form holds and what ITypeLib reads. The compiler parses the text
// into it and writes the binary form; the runtime reads the binary form
// back into it, bounds-checked.
//
// The binary form (little-endian):
//   "OTLB", u16 format 1, u16 0
//   u32 string count, then each string: u32 byte length, UTF-8 bytes
//   library: guid(16), u16 major, u16 minor, u32 lcid, u32 name, u32 help
//   u32 type count, then each type:
//     u8 kind (TYPEKIND), u16 flags, guid(16), u32 name, u32 help
//     u32 constant count, each: u32 name, i32 value, u32 help
//     u32 function count, each: i32 memid, u8 invoke kind, u16 flags,
//       u32 name, u32 help, u16 vtable slot, type (result), u16 parameter count,
//       each parameter: u32 name, u16 flags, type, u8 default kind, default value
//     u32 implemented count, each: u32 type index, u16 flags
//   a type: u16 kind (VARTYPE), u8 pointer levels, u32 referenced type index
//   a default value: kind 0 none, 3 (VT_I4) i32, 5 (VT_R8) f64,
//     8 (VT_BSTR) u32 string, 11 (VT_BOOL) i16
// Strings are named by their index in the table.
#include <cstdint>
#include <string>
#include <vector>

#include "com/Export.h"
#include "com/TypeInfo.h"

namespace plat::com::tlb {

struct Type {
  VARTYPE vt = VT_EMPTY;
  BYTE indirections = 0;
  DWORD ref = 0xFFFFFFFF;  // the type's index for VT_USERDEFINED
};

struct Param {
  std::u16string name;
  USHORT flags = 0;
  Type type;
  VARIANT defaultValue;  // VT_EMPTY when none
};

struct Func {
  MEMBERID id = 0;
  INVOKEKIND kind = INVOKE_FUNC;
  USHORT flags = 0;
  std::u16string name, help;
  USHORT slot = 0;
  Type result;
  std::vector<Param> params;
};

struct Const {
  std::u16string name, help;
  LONG value = 0;
};

struct Impl {
  DWORD type = 0;
  USHORT flags = 0;
};

struct TypeDesc {
  TYPEKIND kind = TKIND_ENUM;
  WORD flags = 0;
  GUID guid = GUID_NULL;
  std::u16string name, help;
  std::vector<Const> consts;
  std::vector<Func> funcs;
  std::vector<Impl> impls;
};

struct Library {
  GUID guid = GUID_NULL;
  WORD major = 0, minor = 0;
  LCID lcid = 0;
  std::u16string name, help;
  std::vector<TypeDesc> types;
};

// The binary form of a library.
COMP_API std::vector<BYTE> WriteBinary(const Library& library);
// Reads a block of the binary form: S_OK, TYPE_E_UNSUPFORMAT (not this form
// or another format number) or TYPE_E_INVDATAREAD (short, a count or index
// out of bounds, a type index that names no type, bytes after the end).
COMP_API HRESULT ReadBinary(const BYTE* bytes, size_t size, Library* library);

// An error of the text description: its line and what is wrong.
struct TextError {
  int line = 0;
  std::string message;
};
// Parses the text description (tools/typelib/TypeLibraries.md); false with
// the errors when it is not one.
COMP_API bool ParseText(const std::string& text, Library* library, std::vector<TextError>* errors);

}  // namespace plat::com::tlb
