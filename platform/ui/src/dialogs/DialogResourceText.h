#pragma once
// The text form of our dialog resource files (platform/ui/tools/dialogs/
// DialogResources.md describes it) compiled into extended templates. The
// build's resource compiler runs it over each module's file; every error
// names the file and the line it was found on.
#include <functional>
#include <string>
#include <vector>

#include "ui/DialogTemplate.h"
#include "ui/Export.h"

namespace plat::ui::detail {

struct DialogResource {
  WORD id = 0;
  std::vector<BYTE> bytes;
};

struct UIP_API DialogResourceError {
  std::string file;
  int line = 0;
  std::string message;
  // "file:line: message"
  std::string Text() const;
};

// Reads a file that #include names (a path as written, relative to the
// including file's folder); false when it cannot be read.
using DialogResourceIncluder = std::function<bool(const std::string& path, std::string* text)>;

// The dialogs of the file's text, in file order; false with the errors (all
// of them, each with its line) when any entry is wrong.
UIP_API bool CompileDialogResources(const std::string& text, const std::string& fileName,
                                    const DialogResourceIncluder& include, std::vector<DialogResource>* dialogs,
                                    std::vector<DialogResourceError>* errors);

}  // namespace plat::ui::detail
