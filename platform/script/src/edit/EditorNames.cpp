// The names the editor completes and whose parameters it tells (EditorNames.h).
#include "edit/EditorNames.h"

#include <set>

#include "com/Variant.h"

namespace plat::script {

namespace {

// Collects the names an editor can offer, from a COM type library and from a text, and finds the
// name that ends at a position. Both text scans share two ASCII tests: one for the characters a
// name may contain, one for the letter it must start with. Names keep the case they were written
// in, and only comparison uses the folded form.
bool EditorNamesIsPart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool EditorNamesIsStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string EditorNamesFolded(std::u16string name) {
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return name;
}

// Takes over the BSTR: the text is copied by its stored length and the BSTR is freed, so the
// caller must not use it again. A null one gives an empty string.
std::u16string EditorNamesTake(BSTR text) {
  std::u16string out(text ? text : u"", text ? SysStringLen(text) : 0);
  SysFreeString(text);
  return out;
}

// One type's members, each with its parameters.
void EditorNamesOfType(ITypeInfo* info, std::vector<EditorName>* out) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr)) || !attr) return;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc)) || !desc) continue;
    BSTR names[32] = {};
    UINT count = 0;
    if (SUCCEEDED(info->GetNames(desc->memid, names, 32, &count)) && count > 0) {
      EditorName member{EditorNamesTake(names[0]), {}, true};
      // A result given back through its last parameter is no argument a script writes.
      for (UINT k = 1; k < count; ++k) {
        // names[0] is the member itself, so the description of names[k] is at k - 1: names[1] goes
        // with lprgelemdescParam[0].
        const bool retval = k - 1 < desc->lprgelemdescParam.size() &&
                            (desc->lprgelemdescParam[k - 1].wParamFlags & PARAMFLAG_FRETVAL);
        if (retval)
          SysFreeString(names[k]);
        else
          member.parameters.push_back(EditorNamesTake(names[k]));
      }
      out->push_back(std::move(member));
    }
    info->ReleaseFuncDesc(desc);
  }
  info->ReleaseTypeAttr(attr);
}

}  // namespace

std::u16string FoldedName(const std::u16string& name) { return EditorNamesFolded(name); }

std::vector<EditorName> TypeLibraryNames(ITypeLib* library) {
  std::vector<EditorName> out;
  if (!library) return out;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    BSTR name = nullptr;
    if (SUCCEEDED(library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr)))
      out.push_back({EditorNamesTake(name), {}, false});
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfo(i, &info)) || !info) continue;
    EditorNamesOfType(info, &out);
    info->Release();
  }
  return out;
}

std::vector<std::u16string> NamesInText(const std::u16string& text) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (size_t i = 0; i < text.size();) {
    // A letter starts a name only when no name character stands before it: "9abc" gives none,
    // while "x=abc" gives "x" and "abc".
    if (!EditorNamesIsStart(text[i]) || (i > 0 && EditorNamesIsPart(text[i - 1]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && EditorNamesIsPart(text[end])) ++end;
    std::u16string name = text.substr(i, end - i);
    // The first spelling wins: "Foo foo" gives just "Foo".
    if (seen.insert(EditorNamesFolded(name)).second) out.push_back(std::move(name));
    i = end;
  }
  return out;
}

// Walks back over name characters, then forward past digits and "_" to the first letter: "9ab"
// with at 3 gives "ab", and "12" with at 2 gives an empty name.
std::u16string NameBefore(const std::u16string& text, size_t at) {
  size_t start = std::min(at, text.size());
  while (start > 0 && EditorNamesIsPart(text[start - 1])) --start;
  while (start < at && !EditorNamesIsStart(text[start])) ++start;
  return text.substr(start, at - start);
}

}  // namespace plat::script
