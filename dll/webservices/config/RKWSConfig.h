#pragma once
// The web services' configuration file: Load reads the XML file into a
// settings record and checks it element by element, logging the reason of
// every rejection; Save writes a record back. Save writes the new file
// beside the old one and only then renames it over it, so a failed write
// leaves the old file (and its mode) as it was. A value still in the form
// Load put in use from the old file's text (a clamped time-out, the default
// user an empty element stands for) is written back as that text, so a load
// and a save change nothing nobody touched. The class also owns the
// stored form of a user's password and the derived image-size names
// "SMALL", "MEDIUM" and "LARGE".
//
// A stored password is the text "pbkdf2-sha256$ITERATIONS$SALT$DIGEST":
// PBKDF2-HMAC-SHA-256 over the password's UTF-8 bytes with 16 random salt
// bytes, salt and 32-byte digest in lower-case hexadecimal. The iteration
// count is read from the text, so a count raised later still checks the
// texts stored before. No other form is accepted: a user whose stored text
// is anything else cannot log in until the password is set again.
//
// Error rule: nothing throws. Load and Save answer with bool and log the
// reason of a failure through the log given (nothing without one); a
// password text that cannot be read fails the check.
//
// Instances hold only the log pointer and may be used on any thread; one
// record is loaded or saved by one thread at a time.
#include <vector>

#include "webservices/RKWSExport.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"
#include "xml/XmlDom.h"

class CTZLLogfile;

class RKWS_API CRKWSConfig {
 public:
  // The count of new texts: slow enough to make a search of stolen texts dear.
  static constexpr unsigned int kPasswordIterations = 600000;

  explicit CRKWSConfig(CTZLLogfile* log = nullptr) : m_log(log) {}
  virtual ~CRKWSConfig();
  CRKWSConfig(const CRKWSConfig&) = default;
  CRKWSConfig& operator=(const CRKWSConfig&) = default;

  CTZLLogfile* LogFile() const { return m_log; }

  using SSettings = COrvidaWebServices::SSettings;

  // Resets the record and fills it from the file; true when every check
  // passed. After false the record must not be used.
  bool Load(const CString& path, SSettings& settings);
  // Writes the record; false (the old file untouched) when the file could
  // not be written whole.
  bool Save(const CString& path, const SSettings& settings) const;

  // "user", "admin", or empty for any other value.
  static CString RoleName(SSettings::SUser::ERole role);
  // Replaces the list by "SMALL", "MEDIUM", "LARGE".
  static void GetStandardCacheSizes(std::vector<CString>& names);
  static bool IsStandardCacheSizes(const CString& name);
  static void RemoveStandardCacheSizes(SSettings& settings);
  // Adds the three derived names from the named sizes, each only when the
  // name is not there yet.
  static void InsertStandardCacheSizes(SSettings& settings);

  // A new stored text of the password, with a salt of its own. The user id
  // takes no part: the random salt already makes every text different. An
  // empty text only when the kernel gives no random bytes.
  static CString HashPassword(const CString& userId, const CString& password);
  // Whether the password is the one the stored text was made from; compares
  // the digests in constant time.
  static bool CheckPassword(const CString& password, const CString& stored);
  // Whether the text has the form of a stored password (its digest unchecked).
  static bool IsPasswordHash(const CString& stored);
  // The iteration count of a stored text; 0 when it has not the form.
  static unsigned int PasswordIterations(const CString& stored);
  // A text of the stored form that costs a check of the given count and
  // that no password is known to match: its digest was derived from none.
  static CString UnmatchablePasswordHash(unsigned int iterations);
  // The same text with a small count, so that tests make users quickly.
  static CString HashPasswordForTesting(const CString& password, unsigned int iterations) {
    return HashPasswordWithIterations(password, iterations);
  }

 protected:
  // The steps of Load; each takes the root element and answers whether its
  // section passed its checks.
  bool ReadCacheOptions(IXMLDOMElement* root, SSettings& settings);
  bool ReadCredentials(IXMLDOMElement* root, SSettings& settings);
  bool ReadDB(IXMLDOMElement* root, SSettings& settings);
  bool ReadSettingsDB(IXMLDOMElement* root, SSettings& settings);
  // The four entry lists of an acl element, folders first; false at the
  // first list with an invalid op (the entries read so far stay).
  bool ReadACLs(IXMLDOMElement* acl, std::vector<CRKWSACL::SACL>& list);
  // A warning for each kind of the group's access list that includes without excluding anything.
  void WarnOfIncludesAlone(const SSettings::SGroup& group) const;
  bool ReadACL(IXMLDOMNodeList* nodes, CRKWSACL::SACL::EType type, std::vector<CRKWSACL::SACL>& list);
  // Logs "Error while processing: " and the element when ok is false.
  bool CheckAndLog(bool ok, const CString& element);

 private:
  bool LoadDocument(const CString& path, SSettings& settings);
  bool ReadServerOptions(IXMLDOMElement* root, SSettings& settings);
  bool ReadLimits(IXMLDOMElement* root, SSettings& settings);
  bool ReadGroups(IXMLDOMElement* auth, SSettings& settings);
  bool ReadUsers(IXMLDOMElement* auth, SSettings& settings);
  void ReadCacheSizes(IXMLDOMElement* cache, SSettings& settings);
  void LogError(const CString& text, int line) const;
  static CString HashPasswordWithIterations(const CString& password, unsigned int iterations);

  CTZLLogfile* m_log;  // not owned; may be null
};
