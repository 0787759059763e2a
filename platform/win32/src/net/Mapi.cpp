#include "win32/Mapi.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "posix/ChildProcess.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

const char kProgram[] = "xdg-email";

std::string PercentEncode(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string RecipientAddress(const MapiRecipDesc& r) {
  std::string address = r.lpszAddress ? r.lpszAddress : (r.lpszName ? r.lpszName : "");
  if (address.size() >= 5 && strncasecmp(address.c_str(), "SMTP:", 5) == 0) address.erase(0, 5);
  return address;
}

// A Windows path in UTF-8 as the POSIX path of an existing file, or nothing.
bool AttachmentPath(const std::u16string& windowsPath, std::string& posix) {
  const auto mapped = plat::ToPosixPath(windowsPath);
  struct stat st {};
  if (!mapped || ::stat(mapped->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  posix = *mapped;
  return true;
}

ULONG RunMailClient(const std::vector<std::string>& files, const std::string& mailto) {
  std::vector<std::string> args = {kProgram, "--utf8"};
  for (const std::string& f : files) {
    args.push_back("--attach");
    args.push_back(f);
  }
  args.push_back(mailto);
  pid_t pid = 0;
  if (posix::ProgramStart().Start(kProgram, true, args, pid) != 0) return MAPI_E_FAILURE;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return MAPI_E_FAILURE;
  if (!WIFEXITED(status)) return MAPI_E_FAILURE;
  switch (WEXITSTATUS(status)) {
    case 0: return SUCCESS_SUCCESS;
    case 2: return MAPI_E_ATTACHMENT_NOT_FOUND;
    default: return MAPI_E_FAILURE;
  }
}

}  // namespace

namespace plat {
bool MapiAvailable() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string list = path;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/" + kProgram;
      if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    start = end + 1;
  }
  return false;
}
}  // namespace plat

ULONG MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage lpMessage, FLAGS, ULONG) {
  if (!lpMessage) return MAPI_E_FAILURE;
  const MapiMessage& m = *lpMessage;
  std::string to, cc, bcc;
  for (ULONG i = 0; i < m.nRecipCount && m.lpRecips; ++i) {
    const MapiRecipDesc& r = m.lpRecips[i];
    std::string* list = r.ulRecipClass == MAPI_CC ? &cc : r.ulRecipClass == MAPI_BCC ? &bcc : &to;
    if (r.ulRecipClass > MAPI_BCC) return MAPI_E_BAD_RECIPTYPE;
    if (!list->empty()) *list += ',';
    *list += PercentEncode(RecipientAddress(r));
  }
  std::string mailto = "mailto:" + to;
  std::string query;
  auto add = [&query](const char* key, const std::string& value) {
    if (value.empty()) return;
    query += query.empty() ? '?' : '&';
    query += key;
    query += '=';
    query += value;
  };
  add("cc", cc);
  add("bcc", bcc);
  add("subject", m.lpszSubject ? PercentEncode(m.lpszSubject) : "");
  add("body", m.lpszNoteText ? PercentEncode(m.lpszNoteText) : "");
  mailto += query;
  std::vector<std::string> files;
  for (ULONG i = 0; i < m.nFileCount && m.lpFiles; ++i) {
    std::string posix;
    if (!m.lpFiles[i].lpszPathName || !AttachmentPath(plat::FromUtf8(m.lpFiles[i].lpszPathName), posix))
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    files.push_back(posix);
  }
  return RunMailClient(files, mailto);
}

ULONG MAPISendDocuments(ULONG_PTR, LPSTR lpszDelimChar, LPSTR lpszFilePaths, LPSTR, ULONG) {
  const char delimiter = lpszDelimChar && *lpszDelimChar ? *lpszDelimChar : ';';
  std::vector<std::string> files;
  const std::string paths = lpszFilePaths ? lpszFilePaths : "";
  size_t start = 0;
  while (start < paths.size()) {
    size_t end = paths.find(delimiter, start);
    if (end == std::string::npos) end = paths.size();
    if (end > start) {
      std::string posix;
      if (!AttachmentPath(plat::FromCodePage(paths.substr(start, end - start)), posix))
        return MAPI_E_ATTACHMENT_NOT_FOUND;
      files.push_back(posix);
    }
    start = end + 1;
  }
  return RunMailClient(files, "mailto:");
}
