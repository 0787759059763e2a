// The type-library compiler of the build: reads a library's text
// description (TypeLibraries.md beside this file) and writes
//  - <header>: the library id, the enums, the interface ids and the dual
//    interfaces as classes of pure virtual members in declaration order,
//    the coclasses' class ids;
//  - <source>: the binary library registered as the module's resource
//    "TYPELIB" 1 when the module loads, and each dual interface's dispatch
//    table, whose entries unpack the arguments and call the member.
//
//   orvida_typelib_compiler <description> <header> <source> library|program
//
// Errors go to standard error as "file:line: message", and the exit code is
// 1; nothing is written then.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "typelib/TypeLibModel.h"
#include "win32/TextConv.h"

namespace {

using plat::com::tlb::Func;
using plat::com::tlb::Library;
using plat::com::tlb::Param;
using plat::com::tlb::Type;
using plat::com::tlb::TypeDesc;

std::string CompilerUtf8(const std::u16string& s) { return plat::ToUtf8(s); }

// Gives the braced initializer of a GUID constant. The longest text is 78 characters, well inside
// the buffer.
std::string CompilerGuid(const GUID& g) {
  char text[128];
  std::snprintf(text, sizeof text, "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return text;
}

// Makes a UTF-16 C++ literal, so that a"b becomes u"a\"b". Escaping byte by byte works on UTF-8
// because the bytes of a longer sequence are all 0x80 or above and cannot be taken for a quote or
// a backslash.
std::string CompilerQuoted(const std::u16string& s) {
  std::string out = "u\"";
  for (char c : CompilerUtf8(s)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Spells one library type in the three ways the generated code needs. An enum Color, for example,
// is "Color" in a signature, "VT_I4" when fetched and "lVal" when read from the variant. It keeps
// a reference to the library, which must outlive it.
struct CompilerTypes {
  const Library& lib;

  // A user-defined type counts as an object unless it is an enum. The ref is an index into
  // lib.types and is not range-checked here.
  bool IsObject(const Type& t) const {
    return t.vt == VT_DISPATCH || t.vt == VT_UNKNOWN ||
           (t.vt == VT_USERDEFINED && lib.types[t.ref].kind != TKIND_ENUM);
  }
  // The C++ spelling of the type with its pointer levels.
  std::string Cpp(const Type& t) const {
    // The lookup uses at(), which throws for a kind not listed. A new number kind needs an entry
    // here, in kKinds and in kFields alike.
    static const std::map<VARTYPE, std::string> kNames = {
        {VT_I2, "SHORT"},  {VT_UI2, "USHORT"}, {VT_I4, "LONG"}, {VT_UI4, "ULONG"},       {VT_I8, "LONGLONG"}, {VT_UI8, "ULONGLONG"}, {VT_UI1, "BYTE"},
        {VT_R4, "FLOAT"},  {VT_R8, "DOUBLE"},     {VT_BOOL, "VARIANT_BOOL"}, {VT_BSTR, "BSTR"},
        {VT_VARIANT, "VARIANT"}, {VT_DATE, "DATE"}, {VT_CY, "CY"}, {VT_DISPATCH, "IDispatch"},
        {VT_UNKNOWN, "IUnknown"}, {VT_HRESULT, "HRESULT"}, {VT_VOID, "void"}, {VT_INT, "INT"}};
    std::string name = t.vt == VT_USERDEFINED ? CompilerUtf8(lib.types[t.ref].name) : kNames.at(t.vt);
    // One star is added per level, so VT_DISPATCH with two indirections gives "IDispatch**".
    return name + std::string(t.indirections, '*');
  }
  // The variant kind a value of the type travels as.
  std::string Kind(const Type& t) const {
    static const std::map<VARTYPE, std::string> kKinds = {
        {VT_I2, "VT_I2"}, {VT_UI2, "VT_UI2"}, {VT_I4, "VT_I4"}, {VT_UI4, "VT_UI4"}, {VT_I8, "VT_I8"}, {VT_UI8, "VT_UI8"}, {VT_UI1, "VT_UI1"},
        {VT_R4, "VT_R4"}, {VT_R8, "VT_R8"}, {VT_BOOL, "VT_BOOL"}, {VT_BSTR, "VT_BSTR"}, {VT_VARIANT, "VT_VARIANT"},
        {VT_DATE, "VT_DATE"}, {VT_CY, "VT_CY"}, {VT_DISPATCH, "VT_DISPATCH"}, {VT_UNKNOWN, "VT_UNKNOWN"},
        {VT_INT, "VT_INT"}};
    if (t.vt == VT_USERDEFINED) return IsObject(t) ? "VT_DISPATCH" : "VT_I4";
    return kKinds.at(t.vt);
  }
  // The member of the variant's union that holds it.
  std::string Field(const Type& t) const {
    // Texts, objects and whole VARIANTs have no entry because CompilerThunk passes them by other
    // routes and does not ask for their field.
    static const std::map<VARTYPE, std::string> kFields = {
        {VT_I2, "iVal"}, {VT_UI2, "uiVal"}, {VT_I4, "lVal"}, {VT_UI4, "ulVal"}, {VT_I8, "llVal"}, {VT_UI8, "ullVal"}, {VT_UI1, "bVal"},
        {VT_R4, "fltVal"}, {VT_R8, "dblVal"}, {VT_BOOL, "boolVal"}, {VT_DATE, "date"}, {VT_CY, "cyVal"}};
    if (t.vt == VT_USERDEFINED) return "lVal";
    if (t.vt == VT_INT) return "intVal";
    return kFields.at(t.vt);
  }
};

// The prefix keeps the getter and the setters of one property apart as C++ members. The header and
// the dispatch thunks both take the name from here, so declaration and call agree.
std::string CompilerMemberName(const Func& f) {
  const std::string name = CompilerUtf8(f.name);
  switch (f.kind) {
    case INVOKE_PROPERTYGET: return "get_" + name;
    case INVOKE_PROPERTYPUT: return "put_" + name;
    case INVOKE_PROPERTYPUTREF: return "putref_" + name;
    default: return name;
  }
}

// Returns the C++ expression of a default value. An empty answer tells CompilerThunk that there is
// none. A default that is empty text still yields _variant_t(u""), so the two cases stay distinct.
std::string CompilerDefault(const VARIANT& v) {
  std::ostringstream out;
  switch (v.vt) {
    case VT_I4: out << "_variant_t(LONG(" << v.lVal << "))"; break;
    // Seventeen significant digits are enough for a double to read back as the same value.
    case VT_R8: out.precision(17); out << "_variant_t(" << v.dblVal << ")"; break;
    case VT_BOOL: out << "_variant_t(" << (v.boolVal ? "true" : "false") << ")"; break;
    case VT_BSTR: out << "_variant_t(" << CompilerQuoted(std::u16string(v.Text().view())) << ")"; break;
    default: return "";
  }
  return out.str();
}

// Checks what the dispatch tables can carry; false with a message.
bool CompilerCheck(const Library& lib, std::string* error) {
  const CompilerTypes types{lib};
  for (const TypeDesc& t : lib.types) {
    // Only dual interfaces get thunks, so the limits below do not concern other types.
    if (!(t.flags & TYPEFLAG_FDUAL)) continue;
    for (const Func& f : t.funcs)
      for (const Param& p : f.params) {
        const bool out = p.flags & PARAMFLAG_FOUT;
        // In-out values are a VARIANT or a number; texts and objects go one way only.
        if (out && (p.flags & PARAMFLAG_FIN) &&
            (p.type.vt == VT_BSTR || types.IsObject(p.type) || (p.flags & PARAMFLAG_FRETVAL))) {
          *error = CompilerUtf8(t.name) + "." + CompilerUtf8(f.name) + ": parameter " + CompilerUtf8(p.name) +
                   " is in-out and no VARIANT or number";
          return false;
        }
        // Counts the pointer levels left after removing the one an out parameter needs and the one
        // an object always has. An out IDispatch** gives 2 - 1 - 1 = 0 and passes. An in LONG*
        // gives 1 and is refused, since a thunk has no variable to point it at.
        const int level = p.type.indirections - (out ? 1 : 0) - (types.IsObject(p.type) ? 1 : 0);
        if (level != 0 || p.type.vt == VT_VOID || p.type.vt == VT_HRESULT) {
          *error = CompilerUtf8(t.name) + "." + CompilerUtf8(f.name) + ": parameter " + CompilerUtf8(p.name) +
                   " has a type the dispatch table cannot carry";
          return false;
        }
      }
  }
  return true;
}

// Builds the header in three passes: enums, interface ids and forward declarations first, then the
// interface classes, then the class ids. The first pass lets an interface name another that is
// declared further down.
std::string CompilerHeader(const Library& lib, const std::string& input) {
  const CompilerTypes types{lib};
  const std::string libName = CompilerUtf8(lib.name);
  std::ostringstream out;
  out << "#pragma once\n// Made by the type-library compiler from " << input << ".\n"
      << "#include \"com/DispatchImpl.h\"\n\n"
      << "inline constexpr GUID LIBID_" << libName << " = " << CompilerGuid(lib.guid) << ";\n\n";
  for (const TypeDesc& t : lib.types) {
    const std::string name = CompilerUtf8(t.name);
    if (t.kind == TKIND_ENUM) {
      // The underlying type is fixed as LONG, in step with enum values travelling as VT_I4 in
      // lVal.
      out << "enum " << name << " : LONG {\n";
      for (const auto& c : t.consts) out << "  " << CompilerUtf8(c.name) << " = " << c.value << ",\n";
      out << "};\n\n";
    } else if (t.kind == TKIND_DISPATCH) {
      // An interface that is not dual gets only its id, under the DIID_ prefix, and no class.
      out << "inline constexpr IID " << ((t.flags & TYPEFLAG_FDUAL) ? "IID_" : "DIID_") << name << " = "
          << CompilerGuid(t.guid) << ";\n";
      if (t.flags & TYPEFLAG_FDUAL) out << "class " << name << ";\n";
    }
  }
  out << "\n";
  for (const TypeDesc& t : lib.types) {
    if (t.kind != TKIND_DISPATCH || !(t.flags & TYPEFLAG_FDUAL)) continue;
    const std::string name = CompilerUtf8(t.name);
    out << "// " << CompilerUtf8(t.help) << "\nclass " << name << " : public IDispatch {\n public:\n"
        << "  static constexpr const IID& kIID = IID_" << name << ";\n"
        << "  static constexpr const GUID& kLibId = LIBID_" << libName << ";\n"
        << "  static constexpr WORD kMajor = " << lib.major << ", kMinor = " << lib.minor << ";\n"
        << "  static const plat::com::DispatchTable& DispatchTableOf();\n\n";
    // Declaration order decides the order of the virtual members, so the functions must be written
    // out as they stand in the library.
    for (const Func& f : t.funcs) {
      out << "  virtual HRESULT " << CompilerMemberName(f) << "(";
      for (size_t i = 0; i < f.params.size(); ++i)
        out << (i ? ", " : "") << types.Cpp(f.params[i].type) << " " << CompilerUtf8(f.params[i].name);
      out << ") = 0;\n";
    }
    // The protected destructor keeps callers from deleting an object through the interface
    // pointer.
    out << "\n protected:\n  ~" << name << "() override = default;\n};\n\n";
  }
  for (const TypeDesc& t : lib.types)
    if (t.kind == TKIND_COCLASS)
      out << "inline constexpr CLSID CLSID_" << CompilerUtf8(t.name) << " = " << CompilerGuid(t.guid) << ";\n";
  return out.str();
}

// Writes the function behind one dispatch entry. Argument fetching goes straight to the output,
// the call's arguments gather in args, and the steps that hand results back gather in after. These
// are written last, behind the FAILED check, so a failing member returns nothing but its HRESULT.
// Each parameter must add exactly one entry to args, in order, or the generated call no longer
// matches the signature.
void CompilerThunk(std::ostream& out, const CompilerTypes& types, const std::string& iface, const Func& f,
                   const std::string& fname) {
  out << "HRESULT " << fname << "(void* self, plat::com::DispatchCall& c) {\n";
  // A member without parameters reads no argument.
  if (f.params.empty()) out << "  (void)c;\n";
  std::vector<std::string> args;
  std::ostringstream after;
  for (size_t i = 0; i < f.params.size(); ++i) {
    const Param& p = f.params[i];
    const std::string n = std::to_string(i);
    const bool out_ = p.flags & PARAMFLAG_FOUT;
    Type base = p.type;
    // An out parameter is a pointer to the value, so the local variable has one level less: LONG*
    // gives a local LONG whose address is passed.
    if (out_) --base.indirections;
    const std::string cpp = types.Cpp(base);
    const std::string dflt = CompilerDefault(p.defaultValue);
    std::string dfltArg;
    if (!dflt.empty()) {
      // The default is a static of the generated function, built once, and its address stays good
      // for every call. The parameter's number keeps the names apart.
      out << "  static const VARIANT d" << n << " = " << dflt << ";\n";
      dfltArg = ", &d" + n;
    }
    if (out_ && (p.flags & PARAMFLAG_FIN)) {
      if (base.vt == VT_VARIANT) {
        // The caller's own VARIANT (a missing one: a missing-argument value).
        out << "  VARIANT m" << n << " = _variant_t::Error(DISP_E_PARAMNOTFOUND);\n  VARIANT* a" << n
            << " = c.ArgInOutVariant(" << n << ", &m" << n << ");\n";
        // The member gets the address of the variant directly, so no step for writing it back is
        // added to after.
        args.push_back("a" + n);
      } else {
        // For an in-out LONG* as parameter 1 this fetches v1 as VT_I4, copies v1.lVal into o1 and
        // passes &o1. After a successful call PutBack stores o1 in the caller's argument.
        out << "  VARIANT v" << n << ";\n  if (!c.Arg(" << n << ", " << types.Kind(base) << ", &v" << n << dfltArg
            << ")) return c.Result();\n  " << cpp << " o" << n << " = static_cast<" << cpp << ">(v" << n << "."
            << types.Field(base) << ");\n";
        args.push_back("&o" + n);
        after << "  c.PutBack(" << n << ", _variant_t::Of(" << types.Kind(base) << ", o" << n << "));\n";
      }
      continue;
    }
    if (!out_) {
      if (base.vt == VT_VARIANT) {
        out << "  VARIANT a" << n << ";\n  if (!c.ArgVariant(" << n << ", &a" << n << dfltArg << ")) return c.Result();\n";
        args.push_back("a" + n);
      } else if (types.IsObject(base)) {
        out << "  " << cpp << " a" << n << " = nullptr;\n  if (!c.ArgObject(" << n << ", &a" << n << ")) return c.Result();\n";
        args.push_back("a" + n);
      } else if (base.vt == VT_BSTR) {
        // The DispatchText is a named local of the thunk, so it lives until after the member has
        // returned.
        out << "  VARIANT v" << n << ";\n  if (!c.Arg(" << n << ", VT_BSTR, &v" << n << dfltArg
            << ")) return c.Result();\n  const plat::com::DispatchText a" << n << "(v" << n << ");\n";
        args.push_back("a" + n);
      } else {
        out << "  VARIANT v" << n << ";\n  if (!c.Arg(" << n << ", " << types.Kind(base) << ", &v" << n << dfltArg
            << ")) return c.Result();\n";
        // The cast matters for enums: the field is a LONG, and C++ does not turn an integer into
        // an enum by itself.
        args.push_back("static_cast<" + cpp + ">(v" + n + "." + types.Field(base) + ")");
      }
      continue;
    }
    const bool retval = p.flags & PARAMFLAG_FRETVAL;
    // The check runs before the member is called, so a refused out argument stops the call before
    // it has any effect. A return value goes back through c.Return or c.ReturnText instead and
    // needs no such check.
    if (!retval) out << "  if (!c.CheckOut(" << n << ", " << types.Kind(base) << ")) return c.Result();\n";
    // The braces set numbers to zero and pointers to null, so a member that succeeds without
    // writing its result still leaves a defined value.
    out << "  " << cpp << " o" << n << "{};\n";
    args.push_back("&o" + n);
    // What the value becomes once the call succeeded.
    std::string value;
    if (base.vt == VT_VARIANT) {
      value = "std::move(o" + n + ")";
    } else if (base.vt == VT_BSTR) {
      if (retval) {
        after << "  c.ReturnText(o" << n << ");\n";
        continue;
      }
      // The text is built from its counted length, so zeros inside it survive. A null BSTR becomes
      // empty text, as SysStringLen gives 0 for it. The member's string is freed once it has been
      // copied into the CString.
      after << "  { VARIANT t; t.SetText(CString(std::u16string_view(o" << n << " ? o" << n << " : u\"\", SysStringLen(o"
            << n << ")))); SysFreeString(o" << n << "); c.PutOut(" << n << ", t); }\n";
      continue;
    } else if (types.IsObject(base)) {
      // The variant takes over the pointer the member returned. VT_UNKNOWN alone goes in as
      // IUnknown; library interfaces go in as IDispatch, in line with Kind.
      after << "  { VARIANT t; t." << (base.vt == VT_UNKNOWN ? "AttachUnknown" : "AttachDispatch") << "(o" << n << ");";
      after << (retval ? " c.Return(std::move(t)); }\n" : " c.PutOut(" + n + ", t); }\n");
      continue;
    } else if (base.vt == VT_CY) {
      after << "  { VARIANT t; t.vt = VT_CY; t.cyVal = o" << n << ";";
      after << (retval ? " c.Return(std::move(t)); }\n" : " c.PutOut(" + n + ", t); }\n");
      continue;
    } else {
      value = "_variant_t::Of(" + types.Kind(base) + ", o" + n + ")";
    }
    after << (retval ? "  c.Return(" + value + ");\n" : "  c.PutOut(" + n + ", " + value + ");\n");
  }
  // The pointer arrives as void*, so it must have been made from exactly this interface type. A
  // pointer to the implementing class or to another base would not be adjusted by the cast.
  out << "  const HRESULT hr = static_cast<" << iface << "*>(self)->" << CompilerMemberName(f) << "(";
  for (size_t i = 0; i < args.size(); ++i) out << (i ? ", " : "") << args[i];
  // The member's own HRESULT is returned on success as well, so a code such as S_FALSE reaches the
  // caller.
  out << ");\n  if (FAILED(hr)) return hr;\n" << after.str() << "  return hr;\n}\n";
}

void CompilerWriteBytes(std::ostream& out, const std::vector<BYTE>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
    // Starts a new line before every sixteenth byte, at i = 0, 16, 32 and so on.
    out << (i % 16 ? " " : "\n    ") << hex;
  }
}

// Builds the source in the order C++ needs: library bytes, the object that registers them, then
// for each dual interface its thunks and the table that points to them. The DispatchTableOf
// members come last, outside the unnamed namespace, because their classes are declared at global
// scope.
std::string CompilerSource(const Library& lib, const std::string& input, const std::string& header, bool library) {
  const CompilerTypes types{lib};
  const std::string libName = CompilerUtf8(lib.name);
  std::ostringstream out;
  out << "// Made by the type-library compiler from " << input << ": the library as the\n"
      << "// module's resource \"TYPELIB\" 1 and the dual interfaces' dispatch tables.\n"
      << "#include <iterator>\n#include <string_view>\n#include <vector>\n\n#include \"" << header
      << "\"\n#include \"win32/Resource.h\"\n\n";
  // The linker defines this symbol at the start of the ELF image. Hidden visibility binds it to
  // the module that contains this source, so each library registers under its own address, while a
  // program registers under a null handle.
  if (library) out << "extern \"C\" const char __ehdr_start[] __attribute__((visibility(\"hidden\")));\n\n";
  out << "namespace {\n\nconst unsigned char kTypeLib_" << libName << "[] = {";
  CompilerWriteBytes(out, plat::com::tlb::WriteBinary(lib));
  // Registration happens in the constructor of a namespace-scope object, so it runs while the
  // module is loaded, before main in a program.
  out << "\n};\n\nstruct TypeLibRegistration_" << libName << " {\n  TypeLibRegistration_" << libName << "() {\n"
      << "    plat::RegisterResource("
      << (library ? "reinterpret_cast<HINSTANCE>(const_cast<char*>(__ehdr_start))" : "nullptr")
      << ", 1, u\"TYPELIB\", std::vector<BYTE>(std::begin(kTypeLib_" << libName << "), std::end(kTypeLib_" << libName
      << ")));\n  }\n};\nconst TypeLibRegistration_" << libName << " kTypeLibRegisteredAtLoad_" << libName << ";\n\n";
  for (const TypeDesc& t : lib.types) {
    if (t.kind != TKIND_DISPATCH || !(t.flags & TYPEFLAG_FDUAL)) continue;
    const std::string name = CompilerUtf8(t.name);
    // The index is part of the thunk's name because names alone may repeat, as with a property's
    // get and put. The table loop below must number the functions the same way.
    for (size_t i = 0; i < t.funcs.size(); ++i)
      CompilerThunk(out, types, name, t.funcs[i], "Dispatch_" + name + "_" + std::to_string(i));
    out << "\nconst plat::com::DispatchMember kDispatchMembers_" << name << "[] = {\n";
    for (size_t i = 0; i < t.funcs.size(); ++i) {
      const Func& f = t.funcs[i];
      // The required count is one past the last in parameter that is neither optional nor the
      // return value. For (in, in optional, out retval) it is 1. For (in optional, in) it is 2,
      // since the later one cannot be given by place without the earlier.
      size_t required = 0;
      bool retval = false;
      for (size_t p = 0; p < f.params.size(); ++p) {
        if (f.params[p].flags & PARAMFLAG_FRETVAL) retval = true;
        else if ((f.params[p].flags & PARAMFLAG_FIN) && !(f.params[p].flags & PARAMFLAG_FOPT)) required = p + 1;
      }
      // The values follow the field order of DispatchMember: id, invoke kind, parameter count,
      // required count, whether there is a return value, and the thunk.
      out << "    {" << f.id << ", " << int(f.kind) << ", " << f.params.size() << ", " << required << ", "
          << (retval ? "true" : "false") << ", &Dispatch_" << name << "_" << i << "},\n";
    }
    // C++ allows no array of size zero, so an interface without functions gets a filler entry. The
    // table is still given t.funcs.size(), which is 0, so the filler is not counted.
    if (t.funcs.empty()) out << "    {0, 0, 0, 0, false, nullptr},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  for (const TypeDesc& t : lib.types) {
    if (t.kind != TKIND_DISPATCH || !(t.flags & TYPEFLAG_FDUAL)) continue;
    const std::string name = CompilerUtf8(t.name);
    out << "const plat::com::DispatchTable& " << name << "::DispatchTableOf() {\n"
        << "  static const plat::com::DispatchTable table{kDispatchMembers_" << name << ", " << t.funcs.size()
        << "};\n  return table;\n}\n\n";
  }
  return out.str();
}

// Replaces an existing file, and writes in binary mode so that line ends stay as generated on
// every platform.
bool CompilerWrite(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  // The program name and four arguments make five. Wrong usage exits with 2, which sets it apart
  // from the 1 of a bad description or a file error.
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <description> <header> <source> library|program\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1], header = argv[2], source = argv[3], kind = argv[4];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
    return 1;
  }
  std::ostringstream all;
  all << in.rdbuf();
  Library lib;
  std::vector<plat::com::tlb::TextError> errors;
  // Parsing and checking both finish before an output is opened, so a faulty description leaves
  // earlier outputs untouched.
  if (!plat::com::tlb::ParseText(all.str(), &lib, &errors)) {
    for (const auto& e : errors) std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), e.line, e.message.c_str());
    return 1;
  }
  std::string error;
  if (!CompilerCheck(lib, &error)) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  // The source includes the header by its bare name: "gen/lib.h" becomes "lib.h", and a path
  // without a slash is used whole. The two files must therefore share a directory, or the header's
  // directory must be on the include path.
  const size_t slash = header.find_last_of('/');
  const std::string headerName = slash == std::string::npos ? header : header.substr(slash + 1);
  if (!CompilerWrite(header, CompilerHeader(lib, input)) ||
      !CompilerWrite(source, CompilerSource(lib, input, headerName, kind == "library"))) {
    std::fprintf(stderr, "%s: the output cannot be written\n", input.c_str());
    return 1;
  }
  return 0;
}
