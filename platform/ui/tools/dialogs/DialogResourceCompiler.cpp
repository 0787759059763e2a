// The dialog resource compiler of the build: reads a module's dialog
// resource file (DialogResources.md beside this file describes the form)
// and writes a C++ source that registers each dialog's extended template as
// an RT_DIALOG resource of the module when the module loads.
//
//   orvida_dialog_compiler <resource file> <output .cpp> <name> library|program [<depfile>]
//
// A library's resources are its own (its module handle is its ELF header's
// address); a program's are the main module's. Errors go to standard error
// as "file:line: message", and the exit code is 1; nothing is written then.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/DialogResourceText.h"

namespace {

bool CompilerReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

std::string CompilerFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void CompilerWriteBytes(std::ostream& out, const std::vector<unsigned char>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
    out << (i % 16 ? " " : "\n    ") << hex;
  }
}

std::string CompilerSource(const std::string& input, const std::string& name, bool library,
                           const std::vector<plat::ui::detail::DialogResource>& dialogs) {
  std::ostringstream out;
  out << "// Made by the dialog resource compiler from " << input << ": the dialogs of this\n"
      << "// module, registered as its RT_DIALOG resources when it loads.\n"
      << "#include <iterator>\n#include <vector>\n\n#include \"win32/Resource.h\"\n\n";
  if (library) out << "extern \"C\" const char __ehdr_start[] __attribute__((visibility(\"hidden\")));\n\n";
  out << "namespace {\n\n";
  for (const auto& d : dialogs) {
    out << "const unsigned char kDialogs_" << name << "_" << d.id << "[] = {";
    CompilerWriteBytes(out, d.bytes);
    out << "\n};\n";
  }
  out << "\nstruct DialogsRegistration_" << name << " {\n  DialogsRegistration_" << name << "() {\n"
      << "    HINSTANCE module = "
      << (library ? "reinterpret_cast<HINSTANCE>(const_cast<char*>(__ehdr_start))" : "nullptr") << ";\n";
  for (const auto& d : dialogs)
    out << "    plat::RegisterResource(module, " << d.id << ", MAKEINTRESOURCEW(5), std::vector<BYTE>(std::begin(kDialogs_"
        << name << "_" << d.id << "), std::end(kDialogs_" << name << "_" << d.id << ")));\n";
  out << "  }\n};\nconst DialogsRegistration_" << name << " kDialogsRegisteredAtLoad_" << name << ";\n\n"
      << "}  // namespace\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: %s <resource file> <output .cpp> <name> library|program [<depfile>]\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1], output = argv[2], name = argv[3], kind = argv[4];
  std::string text;
  if (!CompilerReadFile(input, &text)) {
    std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
    return 1;
  }
  std::vector<std::string> included;
  const std::string folder = CompilerFolderOf(input);
  const auto include = [&](const std::string& path, std::string* contents) {
    const std::string full = !path.empty() && path[0] == '/' ? path : folder + path;
    included.push_back(full);
    return CompilerReadFile(full, contents);
  };
  std::vector<plat::ui::detail::DialogResource> dialogs;
  std::vector<plat::ui::detail::DialogResourceError> errors;
  if (!plat::ui::detail::CompileDialogResources(text, input, include, &dialogs, &errors)) {
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.Text().c_str());
    return 1;
  }
  std::ofstream(output, std::ios::binary) << CompilerSource(input, name, kind == "library", dialogs);
  if (argc == 6) {
    std::ofstream dep(argv[5], std::ios::binary);
    // The resource file itself heads the list: a rule with no inputs would
    // leave the build without a dependency file, and the step forever due.
    dep << output << ": " << input;
    for (const auto& file : included) dep << " " << file;
    dep << "\n";
  }
  return 0;
}
