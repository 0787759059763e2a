#pragma once
// A desktop of the test's own whose default application for text files (or
// the content types given) is the argument recorder (ArgumentRecorder.h): its desktop entry and
// mimeapps.list in a test folder, and only the system's MIME database
// beside them, so that no installed program answers. The environment names
// these folders for the rest of the process; GIO reads them once, so the
// test makes the desktop before anything looks (InFreshProcess).
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/ArgumentRecorder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace testsupport {

class DesktopTextHandler {
 public:
  // `field` is the entry's field code for what it opens: %f a file, %u an
  // address (a web page's).
  explicit DesktopTextHandler(const TestFolder& dir, const std::vector<std::string>& types = {"text/plain"},
                              const std::string& field = "%f")
      : dir_(dir),
        dataHome_("XDG_DATA_HOME", Made(dir, "desktop/data").c_str()),
        configHome_("XDG_CONFIG_HOME", Made(dir, "desktop/config").c_str()),
        dataDirs_("XDG_DATA_DIRS", Made(dir, "desktop/system").c_str()),
        configDirs_("XDG_CONFIG_DIRS", dir.Posix("desktop/config").c_str()) {
    std::filesystem::create_directories(dir.Posix("desktop/data/applications"));
    std::filesystem::create_directory_symlink("/usr/share/mime", dir.Posix("desktop/system/mime"));
    WriteArgumentRecorder(dir);
    std::string mimeTypes, defaults;
    for (const std::string& type : types) {
      mimeTypes += type + ";";
      defaults += type + "=orvida-recorder.desktop\n";
    }
    dir.Write("desktop/data/applications/orvida-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + dir.Posix("recorder") +
                  " " + field + "\nMimeType=" + mimeTypes + "\n");
    dir.Write("desktop/config/mimeapps.list", "[Default Applications]\n" + defaults);
  }

  // One more default application: the argument recorder of another folder
  // (its own "args" and "runs"), the default for the types given, as the
  // entry id ("orvida-mail"), with the field code as above.
  void AddHandler(const TestFolder& recorderDir, const std::string& id, const std::vector<std::string>& types,
                  const std::string& field) const {
    WriteArgumentRecorder(recorderDir);
    std::string mimeTypes, defaults;
    for (const std::string& type : types) {
      mimeTypes += type + ";";
      defaults += type + "=" + id + ".desktop\n";
    }
    dir_.Write("desktop/data/applications/" + id + ".desktop",
               "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + recorderDir.Posix("recorder") + " " +
                   field + "\nMimeType=" + mimeTypes + "\n");
    dir_.Write("desktop/config/mimeapps.list", dir_.Read("desktop/config/mimeapps.list") + defaults);
  }

  // Whether the recorder has run (it writes "args" whole once it has).
  bool Opened() const { return dir_.Exists("args"); }
  // The file it was started with.
  std::string OpenedFile() const {
    const std::vector<std::string> args = RecordedArguments(dir_);
    return args.empty() ? std::string() : args.front();
  }
  // Forgets the last start, for the next one.
  void Forget() const { std::filesystem::remove(dir_.Posix("args")); }

 private:
  static std::string Made(const TestFolder& dir, const std::string& relative) {
    std::filesystem::create_directories(dir.Posix(relative));
    return dir.Posix(relative);
  }

  const TestFolder& dir_;
  ScopedEnv dataHome_, configHome_, dataDirs_, configDirs_;
};

}  // namespace testsupport
