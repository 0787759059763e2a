// The text description of a type library (tools/typelib/TypeLibraries.md).
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "typelib/TypeLibModel.h"
#include "win32/TextConv.h"

namespace plat::com::tlb {
namespace {

// The kind keeps a quoted text apart from a bare word or mark with the same characters: "help" in
// quotes is a text, not the keyword.
struct TextToken {
  enum Kind { kWord, kText, kPunct } kind;
  std::string text;
};

// Words, numbers, quoted texts ("\"" and "\\" inside) and the marks ( ) , = *.
bool TextTokens(const std::string& line, std::vector<TextToken>* out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Starts a comment that runs to the end of the line. Inside quotes a # is ordinary text,
    // because the branch for quotes consumes it first.
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash takes the next character as it is, so \" gives a quote and \n gives the
        // letter n. As the last character of the line it is kept as text, and the line then fails
        // for want of a closing quote.
        if (line[i] == '\\' && i + 1 < line.size()) {
          text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          text += line[i++];
        }
      }
      if (!closed) {
        *error = "a text without its closing quote";
        return false;
      }
      out->push_back({TextToken::kText, text});
    } else if (std::string("(),=*").find(c) != std::string::npos) {
      out->push_back({TextToken::kPunct, std::string(1, c)});
      ++i;
    } else {
      const size_t start = i;
      // Dots, braces and minus signs do not end a word, so 1.0, -5 and a guid in braces each
      // arrive as one token.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
             std::string("(),=*\"#").find(line[i]) == std::string::npos)
        ++i;
      out->push_back({TextToken::kWord, line.substr(start, i - start)});
    }
  }
  return true;
}

bool TextGuid(const std::string& text, GUID* guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  std::string hex;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    // With the opening brace at position 0, the groups of 8, 4, 4 and 4 digits put the hyphens at
    // 9, 14, 19 and 24.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    } else {
      hex += c;
    }
  }
  // The 32 digits are cut by position: 0 to 7, 8 to 11 and 12 to 15 for the first three fields,
  // then one pair for each byte of Data4. For b = 1 the pair starts at 16 + 2 = 18.
  auto field = [&](size_t at, size_t n) { return std::strtoull(hex.substr(at, n).c_str(), nullptr, 16); };
  guid->Data1 = DWORD(field(0, 8));
  guid->Data2 = WORD(field(8, 4));
  guid->Data3 = WORD(field(12, 4));
  for (int b = 0; b < 8; ++b) guid->Data4[b] = BYTE(field(16 + 2 * b, 2));
  return true;
}

bool TextInteger(const std::string& text, LONG* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // Characters after the number make it invalid. The range joins signed and unsigned 32-bit
  // values, so that flags such as 0xFFFFFFFF can be written; that one is stored as -1.
  if (*end != 0 || v < -2147483648LL || v > 4294967295LL) return false;
  *value = LONG(v);
  return true;
}

std::u16string TextU16(const std::string& s) { return plat::FromUtf8(s); }

// Holds the state kept between lines. While open is null a line must be the library line or start
// a type; otherwise it is a member of the open type, until an end line. Errors are collected and
// reading goes on, so one run can report several. The methods return Error(...) to record a
// message and give up the line.
struct TextParser {
  Library* lib = nullptr;
  std::vector<TextError>* errors = nullptr;
  int line = 0;
  // Names of types to resolve once all are read: (type index or -1 for a
  // coclass's impl, where) -> name.
  // A named type holds its index here until all types are read.
  std::vector<std::pair<std::string, int>> pending;
  // Points into lib->types, so that list must not reallocate while lines are read. ParseText
  // ensures this by reserving room and stopping at a limit.
  TypeDesc* open = nullptr;
  bool haveLibrary = false;

  void Error(const std::string& message) { errors->push_back({line, message}); }

  // Reads `help "text"` and flags after the fixed fields; false on a word it does not know.
  bool Trailer(const std::vector<TextToken>& t, size_t i, std::u16string* help,
               const std::map<std::string, WORD>& known, WORD* flags) {
    // The help text and the flag words may come in any order. If help is given twice, the later
    // text stays.
    for (; i < t.size(); ++i) {
      if (t[i].kind == TextToken::kWord && t[i].text == "help" && i + 1 < t.size() &&
          t[i + 1].kind == TextToken::kText) {
        *help = TextU16(t[++i].text);
        continue;
      }
      // A quoted text or a mark is sent straight to the error, even if its characters spell a
      // known flag.
      const auto it = t[i].kind == TextToken::kWord ? known.find(t[i].text) : known.end();
      if (it == known.end()) {
        Error("unknown word \"" + t[i].text + "\"");
        return false;
      }
      *flags |= it->second;
    }
    return true;
  }

  // On success i is left on the first token after the type and its stars, where the caller goes on
  // reading.
  bool ParseType(const std::vector<TextToken>& t, size_t* i, Type* type) {
    if (*i >= t.size() || t[*i].kind != TextToken::kWord) {
      Error("a type is missing");
      return false;
    }
    static const std::map<std::string, VARTYPE> kBuiltIn = {
        {"short", VT_I2},  {"ushort", VT_UI2}, {"long", VT_I4},       {"int64", VT_I8},       {"uint64", VT_UI8},
        {"ulong", VT_UI4}, {"OLE_COLOR", VT_UI4},
        {"byte", VT_UI1},  {"float", VT_R4},      {"double", VT_R8},      {"bool", VT_BOOL},
        {"BSTR", VT_BSTR}, {"VARIANT", VT_VARIANT}, {"DATE", VT_DATE},    {"CY", VT_CY},
        {"int", VT_INT},
        {"IDispatch", VT_DISPATCH}, {"IUnknown", VT_UNKNOWN}, {"void", VT_VOID}, {"HRESULT", VT_HRESULT}};
    const std::string name = t[(*i)++].text;
    const auto it = kBuiltIn.find(name);
    if (it != kBuiltIn.end()) {
      type->vt = it->second;
    } else {
      type->vt = VT_USERDEFINED;
      // The named type may come later in the text, so its place in pending is stored for now and
      // ParseText replaces it with the type index. Each use adds an entry with its own line, so an
      // unknown name is reported wherever it is used.
      type->ref = DWORD(pending.size());
      pending.push_back({name, line});
    }
    // Each star adds a pointer level: BSTR** has two.
    while (*i < t.size() && t[*i].kind == TextToken::kPunct && t[*i].text == "*") {
      ++type->indirections;
      ++*i;
    }
    return true;
  }

  bool ParseDefault(const TextToken& token, VARIANT* value) {
    if (token.kind == TextToken::kText) {
      *value = _variant_t(CString(TextU16(token.text).c_str()));
      return true;
    }
    if (token.text == "true" || token.text == "false") {
      *value = _variant_t(token.text == "true");
      return true;
    }
    LONG n = 0;
    // Whole numbers are tried before fractions, so 1 becomes VT_I4 and 1.5 VT_R8. A whole number
    // outside the 32-bit range, such as 5000000000, also ends up as VT_R8.
    if (TextInteger(token.text, &n)) {
      *value = _variant_t(n);
      return true;
    }
    char* end = nullptr;
    const double r = std::strtod(token.text.c_str(), &end);
    if (!token.text.empty() && *end == 0) {
      *value = _variant_t(r);
      return true;
    }
    Error("a default value that is no number, text or boolean: " + token.text);
    return false;
  }

  // <dispid> method|get|put|putref <Name>(<params>) [hidden] [restricted] [help "..."]
  void ParseFunc(const std::vector<TextToken>& t) {
    Func f;
    LONG id = 0;
    if (!TextInteger(t[0].text, &id)) return Error("a member must start with its dispatch id");
    f.id = id;
    static const std::map<std::string, INVOKEKIND> kKinds = {
        {"method", INVOKE_FUNC}, {"get", INVOKE_PROPERTYGET}, {"put", INVOKE_PROPERTYPUT},
        {"putref", INVOKE_PROPERTYPUTREF}};
    // The shortest member, such as 1 get Count(), has five tokens: the id, the kind, the name and
    // the two parentheses. The test also makes the fixed positions up to t[4] valid.
    if (t.size() < 5 || !kKinds.count(t[1].text)) return Error("a member needs method, get, put or putref");
    f.kind = kKinds.at(t[1].text);
    if (t[2].kind != TextToken::kWord || t[3].text != "(") return Error("a member needs its name and (");
    f.name = TextU16(t[2].text);
    size_t i = 4;
    // Decides whether a retval parameter is allowed and what the member's result type is.
    const bool dual = open->flags & TYPEFLAG_FDUAL;
    while (i < t.size() && t[i].text != ")") {
      Param p;
      static const std::map<std::string, USHORT> kDirections = {
          {"in", PARAMFLAG_FIN}, {"out", PARAMFLAG_FOUT}, {"optional", PARAMFLAG_FOPT}, {"retval", PARAMFLAG_FRETVAL}};
      // Direction words come before the type, in any order and number. With neither in nor out,
      // the parameter counts as in, so optional alone means an optional input.
      while (i < t.size() && t[i].kind == TextToken::kWord && kDirections.count(t[i].text))
        p.flags |= kDirections.at(t[i++].text);
      if (!(p.flags & (PARAMFLAG_FIN | PARAMFLAG_FOUT))) p.flags |= PARAMFLAG_FIN;
      if (!ParseType(t, &i, &p.type)) return;
      if (i >= t.size() || t[i].kind != TextToken::kWord) return Error("a parameter needs a name");
      p.name = TextU16(t[i++].text);
      if (i < t.size() && t[i].text == "=") {
        if (++i >= t.size() || !ParseDefault(t[i++], &p.defaultValue)) return;
        // A parameter with a default may be left out, so it is marked optional even if the text
        // does not say so.
        p.flags |= PARAMFLAG_FHASDEFAULT | PARAMFLAG_FOPT;
      }
      // An out value is written through the caller's pointer, so the type needs at least one star.
      if ((p.flags & PARAMFLAG_FOUT) && p.type.indirections == 0) return Error("an out parameter must be a pointer");
      if (p.flags & PARAMFLAG_FRETVAL) {
        if (!(p.flags & PARAMFLAG_FOUT)) return Error("a retval parameter must be out");
        if (!dual) return Error("only a dual member has a retval parameter");
      }
      // Runs when a further parameter is about to be added: a retval already in the list can then
      // no longer be the last.
      for (const Param& other : f.params)
        if (other.flags & PARAMFLAG_FRETVAL) return Error("the retval parameter must be the last");
      f.params.push_back(std::move(p));
      if (i < t.size() && t[i].text == ",") ++i;
      else if (i < t.size() && t[i].text != ")") return Error("parameters are separated by commas");
    }
    if (i >= t.size()) return Error("a member's parameters end with )");
    ++i;
    WORD flags = 0;
    if (!Trailer(t, i, &f.help, {{"hidden", FUNCFLAG_FHIDDEN}, {"restricted", FUNCFLAG_FRESTRICTED}}, &flags)) return;
    f.flags = flags;
    // The new value of a property is the last parameter of its put, so an empty list or a last
    // parameter that is out leaves no place for it.
    if ((f.kind == INVOKE_PROPERTYPUT || f.kind == INVOKE_PROPERTYPUTREF) &&
        (f.params.empty() || (f.params.back().flags & PARAMFLAG_FOUT)))
      return Error("a property put takes its value as its last in parameter");
    // A get and a put of one property share their id, so a clash needs the same id and the same
    // kind.
    for (const Func& other : open->funcs)
      if (other.id == f.id && other.kind == f.kind) return Error("dispatch id " + t[0].text + " is used twice");
    // The text gives no result type. A dual member returns an HRESULT and hands its result back
    // through the retval parameter; a dispinterface member has none.
    f.result.vt = dual ? VT_HRESULT : VT_VOID;
    // Slots follow the order of the lines, after the seven of IUnknown and IDispatch: the first
    // member gets 7, the third 9. Inserting or moving a line therefore changes the table layout of
    // a dual interface.
    f.slot = USHORT(7 + open->funcs.size());
    open->funcs.push_back(std::move(f));
  }

  // The line must have at least one token; ParseText skips empty ones before calling.
  void ParseLine(const std::vector<TextToken>& t) {
    const std::string& head = t[0].text;
    if (open) {
      // Tested before the kind of the open type, so the word closes any type and cannot be the
      // name of an enum member.
      if (head == "end") {
        open = nullptr;
        return;
      }
      if (open->kind == TKIND_ENUM) {
        // <Member> = <value> [help "..."]
        LONG value = 0;
        if (t.size() < 3 || t[1].text != "=" || !TextInteger(t[2].text, &value))
          return Error("an enum member is written Name = value");
        Const c;
        c.name = TextU16(head);
        c.value = value;
        WORD none = 0;
        if (!Trailer(t, 3, &c.help, {}, &none)) return;
        for (const Const& other : open->consts)
          if (other.name == c.name) return Error("enum member " + head + " is there twice");
        open->consts.push_back(std::move(c));
        return;
      }
      if (open->kind == TKIND_COCLASS) {
        if ((head != "default" && head != "source" && head != "interface") || t.size() != 2)
          return Error("a coclass lists default, source or interface followed by an interface");
        Impl i;
        if (head == "default") i.flags = IMPLTYPEFLAG_FDEFAULT;
        // A source interface is marked as default as well, so default and source each name a
        // default interface, one incoming and one outgoing.
        if (head == "source") i.flags = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        // The entry has no type index yet. ParseText sees that the list has grown, notes the name
        // and fills in the index once all types are known.
        open->impls.push_back(i);
        return;
      }
      return ParseFunc(t);
    }
    if (head == "library") {
      // library <Name> {guid} <major>.<minor> lcid <n> [help "..."]
      if (haveLibrary) return Error("a second library line");
      LONG lcid = 0;
      if (t.size() < 6 || !TextGuid(t[2].text, &lib->guid) || t[4].text != "lcid" || !TextInteger(t[5].text, &lcid))
        return Error("library <Name> {guid} <major>.<minor> lcid <n> help \"text\"");
      // The two halves are separate whole numbers, so 1.10 means major 1 and minor 10, not a
      // decimal fraction.
      const size_t dot = t[3].text.find('.');
      LONG major = 0, minor = 0;
      if (dot == std::string::npos || !TextInteger(t[3].text.substr(0, dot), &major) ||
          !TextInteger(t[3].text.substr(dot + 1), &minor))
        return Error("a version is written major.minor");
      lib->name = TextU16(t[1].text);
      lib->major = WORD(major);
      lib->minor = WORD(minor);
      lib->lcid = LCID(lcid);
      WORD none = 0;
      // The result can be ignored because Trailer has already recorded its error, which makes
      // ParseText fail. The line still counts as the library line, so no second message says that
      // it is missing.
      Trailer(t, 6, &lib->help, {}, &none);
      haveLibrary = true;
      return;
    }
    static const std::map<std::string, TYPEKIND> kKinds = {
        {"enum", TKIND_ENUM}, {"interface", TKIND_DISPATCH}, {"dispinterface", TKIND_DISPATCH},
        {"coclass", TKIND_COCLASS}};
    const auto kind = kKinds.find(head);
    if (kind == kKinds.end()) return Error("unknown line \"" + head + "\"");
    // Built aside and added only when the whole line is right. After a wrong type line no type is
    // open, so the lines of its body are read as top-level lines and may bring further errors.
    TypeDesc type;
    type.kind = kind->second;
    if (t.size() < 3 || t[1].kind != TextToken::kWord || !TextGuid(t[2].text, &type.guid))
      return Error(head + " <Name> {guid} ...");
    type.name = TextU16(t[1].text);
    WORD flags = 0;
    // Both words give TKIND_DISPATCH; the dual flag is what later tells an interface from a
    // dispinterface, for instance when results and table offsets are set.
    if (head == "interface") flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    if (head == "dispinterface") flags = TYPEFLAG_FDISPATCHABLE;
    if (!Trailer(t, 3, &type.help,
                 {{"hidden", TYPEFLAG_FHIDDEN}, {"nonextensible", TYPEFLAG_FNONEXTENSIBLE},
                  {"creatable", TYPEFLAG_FCANCREATE}, {"appobject", TYPEFLAG_FAPPOBJECT},
                  {"predeclid", TYPEFLAG_FPREDECLID}, {"restricted", TYPEFLAG_FRESTRICTED}},
                 &flags))
      return;
    type.flags = flags;
    // References are resolved by name, so a name must stand for one type.
    for (const TypeDesc& other : lib->types)
      if (other.name == type.name) return Error("type " + t[1].text + " is there twice");
    lib->types.push_back(std::move(type));
    open = &lib->types.back();
  }
};

}  // namespace

// Reads all lines first, then resolves the names of types, since a type may be used before it is
// described. The result is built in a local library and moved out only if no error was found;
// otherwise library is left alone and errors, if given, receives the list.
bool ParseText(const std::string& text, Library* library, std::vector<TextError>* errors) {
  Library lib;
  std::vector<TextError> found;
  TextParser parser;
  parser.lib = &lib;
  parser.errors = &found;
  // The coclasses' interfaces by name, resolved at the end.
  std::vector<std::pair<std::pair<size_t, size_t>, std::pair<std::string, int>>> implNames;
  std::istringstream lines(text);
  std::string line;
  lib.types.reserve(4096);  // pointers into the list stay valid while it is read
  while (std::getline(lines, line)) {
    ++parser.line;
    std::vector<TextToken> tokens;
    std::string error;
    if (!TextTokens(line, &tokens, &error)) {
      parser.Error(error);
      continue;
    }
    if (tokens.empty()) continue;
    // The size before the line is read shows afterwards whether the line added an interface; a
    // rejected line adds none.
    const size_t implsBefore = parser.open && parser.open->kind == TKIND_COCLASS ? parser.open->impls.size() : 0;
    TypeDesc* before = parser.open;
    parser.ParseLine(tokens);
    // The open type must be the same before and after, which leaves out the end line. An added
    // entry means the line had exactly two tokens, so tokens[1] exists and is the interface's
    // name.
    if (before && before == parser.open && before->kind == TKIND_COCLASS && before->impls.size() > implsBefore)
      implNames.push_back({{size_t(before - lib.types.data()), before->impls.size() - 1}, {tokens[1].text, parser.line}});
    // Stops when the reserved room is full, before another type could move the list and leave open
    // pointing at freed memory. As reaching the limit is itself an error, a library can have at
    // most 4095 types.
    if (lib.types.size() >= 4096) {
      parser.Error("too many types");
      break;
    }
  }
  if (parser.open) parser.Error("the last type has no end line");
  if (!parser.haveLibrary) parser.Error("no library line");
  auto indexOf = [&lib](const std::string& name) -> long {
    const std::u16string wanted = TextU16(name);
    for (size_t i = 0; i < lib.types.size(); ++i)
      if (lib.types[i].name == wanted) return long(i);
    return -1;
  };
  // Runs parallel to pending: entry k is the type index for pending name k, or -1 when no type has
  // that name.
  std::vector<long> resolved;
  for (const auto& [name, where] : parser.pending) {
    resolved.push_back(indexOf(name));
    if (resolved.back() < 0) found.push_back({where, "unknown type \"" + name + "\""});
  }
  // Turns a place in pending into a type index: with ref 2 and resolved[2] equal to 0, ref becomes
  // 0. It must run once for each type, as a second pass would take the new index for a place in
  // pending.
  auto resolve = [&resolved](Type& t) {
    if (t.vt == VT_USERDEFINED && t.ref < resolved.size() && resolved[t.ref] >= 0) t.ref = DWORD(resolved[t.ref]);
  };
  for (TypeDesc& type : lib.types)
    for (Func& f : type.funcs) {
      resolve(f.result);
      for (Param& p : f.params) resolve(p.type);
    }
  for (const auto& [where, name] : implNames) {
    const long index = indexOf(name.first);
    // A coclass can list interfaces and dispinterfaces of this library, but not an enum or another
    // coclass.
    if (index < 0 || lib.types[size_t(index)].kind != TKIND_DISPATCH)
      found.push_back({name.second, "\"" + name.first + "\" is no interface of the library"});
    else lib.types[where.first].impls[where.second].type = DWORD(index);
  }
  // Unresolved names were added after the errors of the line pass, so the list is not sorted by
  // line.
  if (!found.empty()) {
    if (errors) *errors = std::move(found);
    return false;
  }
  *library = std::move(lib);
  return true;
}

}  // namespace plat::com::tlb
