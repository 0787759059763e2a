#pragma once
// The program's resource file, as installed beside the test, loaded into
// the program's resource manager in a language (English unless told), and
// the manager's language put back when the guard goes. A test of a dialog
// or a window reads the program's own texts through it.
#include <string>

#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace apptest {

// The installed resource file's path in Windows form; empty when it has none.
inline CString ProgramResourceFile() {
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  return CString(plat::ToWindowsPath(resources).value_or(u"").c_str());
}

class EnglishResources {
 public:
  // file: another resource file in place of the program's; one written
  // elsewhere keeps the pictures loaded before (keepBitmaps), since its
  // folder has none.
  explicit EnglishResources(const char16_t* language = u"en", const CString& file = ProgramResourceFile(),
                            bool keepBitmaps = false)
      : previous_(CRKResManager::Instance()->GetLanguage()) {
    CRKResManager::Instance()->SetLanguage(language);
    loaded_ = CRKResManager::Instance()->Load(file, error_, keepBitmaps);
  }
  ~EnglishResources() { CRKResManager::Instance()->SetLanguage(previous_); }
  EnglishResources(const EnglishResources&) = delete;
  EnglishResources& operator=(const EnglishResources&) = delete;

  bool Loaded() const { return loaded_; }
  std::string Error() const { return plat::ToUtf8(error_.view()); }

 private:
  CString previous_;
  CString error_;
  bool loaded_ = false;
};

}  // namespace apptest
