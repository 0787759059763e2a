// ValidateSettings over records built by the test: each check's finding is
// logged and (where it has one) added as a critical administrators' message;
// every check runs after the first failure; an unwritable cache folder is
// reported and still passes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/FileFaults.h"
#include "web/HttpServer.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {


// Runs ValidateSettings on records whose paths lie in a temporary folder and compares its return
// value, system messages and log with what is expected. Each row of the first test starts from a
// record that passes, lets its change function spoil the record or the folder, and names the
// outcome. The order matters: the folder comes first, then the log and service that use it, then
// the record, and the change last, because it may overwrite fields or alter folders the record has
// just been given. The second test looks at the message texts and at the service's own settings,
// which must stay as they were.
struct SValidateCase {
  const char* what;
  std::function<void(wstest::Settings&, const testsupport::TestFolder&)> change;
  bool valid;
  std::vector<std::string> messages;  // ids, in order
  std::vector<std::string> logLines;  // parts of the log, each must be there
  bool serverWithoutTls = false;
};

// Every check passes on this record.
wstest::Settings ValidateTestRecord(const testsupport::TestFolder& dir) {
  // One byte of content is enough for the sound record to pass, so a row that wants a missing file
  // just points the record at a name not written here.
  dir.Write("db.rkd5", "x");
  dir.Write("storage.rkws", "x");
  std::filesystem::create_directories(dir.Posix("root"));
  std::filesystem::create_directories(dir.Posix("cache"));
  wstest::Settings s;
  // The record holds paths in Windows form, while the folders above are made under their POSIX
  // names. Validation therefore has to convert a path before it can find anything on disk.
  s.DBFileName = wstest::Win(dir.Win(u"db.rkd5"));
  s.DBUser = u"web";
  s.DocumentRoot = wstest::Win(dir.Win(u"root"));
  s.CacheFolder = wstest::Win(dir.Win(u"cache"));
  s.StorageDBFileName = wstest::Win(dir.Win(u"storage.rkws"));
  return s;
}

TEST(ServiceValidation, EveryCheckReportsItsFindingAndAllRun) {
  const std::string p = "Validating configuration file: ";
  const std::vector<SValidateCase> cases = {
      {"a sound record", [](wstest::Settings&, const testsupport::TestFolder&) {}, true, {}, {}},
      {"no database file", [](wstest::Settings& s, const testsupport::TestFolder&) { s.DBFileName.Empty(); }, false, {},
       {p + "No database file specified."}},
      {"a missing database file",
       [](wstest::Settings& s, const testsupport::TestFolder& d) { s.DBFileName = wstest::Win(d.Win(u"gone.rkd5")); }, false,
       {"db.filename"}, {p + "Database file '"}},
      {"no database user", [](wstest::Settings& s, const testsupport::TestFolder&) { s.DBUser.Empty(); }, false,
       {"db.user-name"}, {p + "Database user name is empty."}},
      {"a missing document root",
       [](wstest::Settings& s, const testsupport::TestFolder& d) { s.DocumentRoot = wstest::Win(d.Win(u"noroot")); }, false,
       {"system.document-root"}, {p + "Document root '"}},
      {"a cache folder made on the way",
       [](wstest::Settings& s, const testsupport::TestFolder& d) { s.CacheFolder = wstest::Win(d.Win(u"new\\cache")); }, true, {},
       {}},
      {"a cache folder that cannot be made",
       [](wstest::Settings& s, const testsupport::TestFolder& d) {
         // A plain file stands where a parent folder would be needed, so creating "blocker\cache"
         // fails whatever rights the process has.
         d.Write("blocker", "x");
         s.CacheFolder = wstest::Win(d.Win(u"blocker\\cache"));
       },
       false, {"system.cache-folder"}, {"not found and cannot be created."}},
      {"no cache folder", [](wstest::Settings& s, const testsupport::TestFolder&) { s.CacheFolder.Empty(); }, false,
       {"system.cache-folder"}, {p + "Cache folder '' not found and cannot be created."}},
      {"a read-only cache folder",
       [](wstest::Settings&, const testsupport::TestFolder& d) { ::chmod(d.Posix("cache").c_str(), 0500); }, true,
       {"system.cache-folder"}, {p + "Cannot write to cache folder '"}},
      {"a missing certificate",
       [](wstest::Settings& s, const testsupport::TestFolder& d) { s.SSLCertFileName = wstest::Win(d.Win(u"cert.pem")); }, false,
       {"system.ssl-certificate"}, {p + "SSL certificate '"}},
      {"an ssl-port on a server without TLS", [](wstest::Settings& s, const testsupport::TestFolder&) { s.SSLPort = 8443; },
       false, {"system.ssl-certificate"}, {p + "TLS is not available in this build, so ssl-port 8443 cannot be served."},
       true},
      {"an ssl-port on this build's server", [](wstest::Settings& s, const testsupport::TestFolder&) { s.SSLPort = 8443; },
       web::HttpServer::HasTls(), web::HttpServer::HasTls() ? std::vector<std::string>{} : std::vector<std::string>{"system.ssl-certificate"},
       {}},
      {"no storage file",
       [](wstest::Settings& s, const testsupport::TestFolder&) { s.StorageDBFileName.Empty(); }, true, {},
       {p + "No storage database file name defined.", p + "Storage database '' not found. Will be created"}},
      {"a storage file still to make",
       [](wstest::Settings& s, const testsupport::TestFolder& d) { s.StorageDBFileName = wstest::Win(d.Win(u"later.rkws")); }, true,
       {}, {"not found. Will be created automatically."}},
      {"many faults at once",
       [](wstest::Settings& s, const testsupport::TestFolder& d) {
         // Four faults give four log lines but three message ids, because a missing database file
         // name is logged without a message. Finding the certificate line as well shows that the
         // checks went on after the first failure.
         s.DBFileName.Empty();
         s.DBUser.Empty();
         s.DocumentRoot.Empty();
         s.SSLCertFileName = wstest::Win(d.Win(u"cert.pem"));
       },
       false, {"db.user-name", "system.document-root", "system.ssl-certificate"},
       {"No database file specified.", "Database user name is empty.", "Document root '' empry or not found.",
        "SSL certificate '"}},
  };
  for (const SValidateCase& c : cases) {
    // Folder, log and service are new for each case, so messages and log lines of one row cannot
    // satisfy or spoil the next.
    testsupport::TestFolder dir;
    wstest::ServiceLog log(dir);
    wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
    service.SetServerWithoutTls(c.serverWithoutTls);
    wstest::Settings record = ValidateTestRecord(dir);
    c.change(record, dir);
    bool valid = false;
    {
      // The row with mode 0500 needs the permission bits to count, and on POSIX systems a
      // superuser passes over them. The block ends this guard before the results are examined.
      testsupport::ScopedPermissionChecks asAnyUser;
      valid = service.ValidateSettings(record);
    }
    EXPECT_EQ(valid, c.valid) << c.what;
    std::vector<COrvidaWebServices::SSystemMessage> messages;
    service.GetSystemMessages(messages);
    std::vector<std::string> ids;
    for (const auto& m : messages) {
      ids.push_back(wstest::Utf8(m.Id));
      // The flags are the same whichever check added the message, including the unwritable cache
      // folder, which leaves the result true.
      EXPECT_EQ(m.Flags, 9u) << c.what;
    }
    // Comparing whole lists also catches an extra message, a repeated one and a wrong order.
    EXPECT_EQ(ids, c.messages) << c.what;
    const std::string text = log.Text();
    // Lines that quote a path are given only up to the opening quote, since the temporary folder's
    // name is not known to the table.
    for (const std::string& line : c.logLines) EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line;
    // An empty list is a check of its own: validation must then have logged no finding at all.
    if (c.logLines.empty()) {
      EXPECT_EQ(text.find("Validating configuration file:"), std::string::npos) << c.what;
    }
    // The check leaves no file of its own in the cache folder.
    if (std::filesystem::is_directory(dir.Posix("cache"))) {
      EXPECT_TRUE(std::filesystem::is_empty(dir.Posix("cache"))) << c.what;
    }
    ::chmod(dir.Posix("cache").c_str(), 0700);
  }
}

TEST(ServiceValidation, MessagesCarryTheNamesTheRecordGave) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  wstest::Settings record = ValidateTestRecord(dir);
  record.DBFileName = wstest::Win(dir.Win(u"gone.rkd5"));
  record.DocumentRoot = wstest::Win(dir.Win(u"noroot"));
  EXPECT_FALSE(service.ValidateSettings(record));
  std::vector<COrvidaWebServices::SSystemMessage> messages;
  service.GetSystemMessages(messages);
  // This must stop the test on a wrong count, because the next lines index both messages.
  ASSERT_EQ(messages.size(), 2u);
  // The record gave the path in Windows form, but the text quotes the POSIX one, so the message
  // names the path as the disk knows it.
  EXPECT_EQ(wstest::Utf8(messages[0].Text), "The database file '" + dir.Posix("gone.rkd5") + "' does not exist.");
  EXPECT_EQ(wstest::Utf8(messages[1].Text), "The document root folder '" + dir.Posix("noroot") + "' does not exist.");
  // Validation changes nothing of the object.
  EXPECT_FALSE(service.IsRunning());
  // The record passed in had a database name, so an empty one here shows that validation did not
  // adopt the record.
  EXPECT_TRUE(service.Settings().DBFileName.IsEmpty());
}

}  // namespace
