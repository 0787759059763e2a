#pragma once
// The names the editor offers while a person types: the types and members
// of the type library the application class brought (each member with its
// parameters' names), and the names the sheet itself holds.
#include <string>
#include <vector>

#include "com/TypeInfo.h"

namespace plat::script {

struct EditorName {
  std::u16string name;
  std::vector<std::u16string> parameters;  // members' only
  bool member = false;
};

std::vector<EditorName> TypeLibraryNames(ITypeLib* library);
// The names of the text (letters, digits and "_", from a letter), each once.
std::vector<std::u16string> NamesInText(const std::u16string& text);
// The lower-case form names compare by.
std::u16string FoldedName(const std::u16string& name);
// The name that ends at the position (empty when none does).
std::u16string NameBefore(const std::u16string& text, size_t at);

}  // namespace plat::script
