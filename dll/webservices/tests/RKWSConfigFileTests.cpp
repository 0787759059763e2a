// The configuration file, read and written as real files:
// - Load over one table of files: every check with its message and the
//   element it names, the clamps, the size list, the access lists, users and
//   groups with their order;
// - Save then Load gives the same record but for the fields Save leaves out;
// - a Load then a Save writes back the texts Load clamped or completed into
//   the values in use, and the next Load puts the same values in use;
// - a Save that cannot finish (a folder made read-only, a write that fails
//   on its way to the disk, a full disk) leaves the old file byte for byte,
//   and a rewrite keeps the file's mode;
// - the derived size names and the role texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/FileFaults.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/FileApi.h"

namespace {

using wstest::Settings;
using wstest::Utf8;

// A file's parts by element; a case replaces or removes (empty text) parts
// and adds its own.
struct ConfigFileParts {
  // Keyed by the names MinimalParts uses, so a case replaces a part by giving the same key. The
  // key is no more than a label: the text under "port" may hold an <ssl-port> instead, or both
  // elements. A key MinimalParts lacks would add a part.
  std::map<std::string, std::string> parts;
  // Goes in after all the parts, just before the root's closing tag. The initializer lets a case
  // give its parts and nothing else.
  std::string extra = {};
};

// gtest builds a new fixture for each TEST_F, so the folder and the log are not shared between
// tests. Within one test they are: the cases of a table write the same file one after the other
// and add to the same log.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.Posix("root"));
    dir_.Write("cert.pem", "certificate");
  }

  // The Windows form of a path as UTF-8, ready to be put into XML text or compared with a loaded
  // value. The tests reach the same files themselves through Posix.
  std::string Win(const char16_t* name) const { return plat::ToUtf8(dir_.Win(name)); }

  // The smallest file that loads: a port, a document root, a cache folder, a
  // database with its user and a storage database.
  std::map<std::string, std::string> MinimalParts() const {
    // Taking out one of "port", "cache", "db" or "storage-db" makes the load fail, which the table
    // of failures relies on. Without "document-root" the file still loads, with a message in the
    // log.
    return {{"port", "<port>8080</port>"},
            {"document-root", "<document-root>" + Win(u"root") + "</document-root>"},
            {"cache", "<cache><folder>" + Win(u"cache") + "</folder></cache>"},
            {"db", "<db><filename>" + Win(u"main.rkd5") + "</filename><db-user>ann</db-user></db>"},
            {"storage-db", "<storage-db><filename>" + Win(u"rkws5.pts") + "</filename></storage-db>"}};
  }

  // Lays the case's parts over the minimal ones and joins them into a file. The map sorts by key,
  // so the elements come as cache, db, document-root, port, storage-db, which is not the order
  // Save writes; Load has to take both.
  std::string FileText(const ConfigFileParts& change) const {
    std::map<std::string, std::string> parts = MinimalParts();
    // An empty text stays in the map and leaves a blank line in the file. With {"port", ""} the
    // file has four elements and no port, and Load fails at "ports".
    for (const auto& [name, text] : change.parts) parts[name] = text;
    std::string body;
    for (const auto& [name, text] : parts) body += text + "\n";
    // The three bytes are the UTF-8 byte-order mark. The last hex escape ends by itself because
    // '<' is no hex digit; a letter from a to f in that place would be read as part of it.
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rkws_config version=\"1.0\">\n" + body +
           change.extra + "</rkws_config>\n";
  }

  // Overwrites rkws_config.xml and reads it with a new CRKWSConfig, so nothing held in that object
  // passes from one case to the next. The record is the caller's: what it held before can still be
  // there afterwards, as the default user shows.
  bool Load(const std::string& text, Settings& settings) {
    dir_.Write("rkws_config.xml", text);
    CRKWSConfig config(log_.Log());
    return config.Load(dir_.Win(u"rkws_config.xml"), settings);
  }

  // Must stay above log_, which is built from it. Members are made in the order of declaration and
  // destroyed in reverse, so the log is gone before the folder it was given.
  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
};

// Writes "name=value " with a blank after the last entry too, so expected texts end in a blank.
// The order is the map's, by character code: N12 and N16 come before N4, and capitals before small
// letters, as in "SMALL=100 c=0".
std::string ConfigSizes(const Settings& s) {
  std::string text;
  for (const auto& [name, value] : s.CacheSizes) text += Utf8(name) + "=" + std::to_string(value) + " ";
  return text;
}

// Gives op:type:value per entry in list order, so a changed order shows as a difference. An <acl>
// entry <folder op="include">a.*</folder> reads "1:0:a.* ", and op="exclude" gives 0 in the first
// place.
std::string ConfigAcl(const std::vector<CRKWSACL::SACL>& list) {
  std::string text;
  for (const CRKWSACL::SACL& e : list)
    text += std::to_string(e.Op) + ":" + std::to_string(e.Type) + ":" + Utf8(e.Value) + " ";
  return text;
}

// Every field Save writes, as one text, so that a difference shows itself.
std::string ConfigDescribe(const Settings& s) {
  std::ostringstream out;
  // The lowest bit of Flags is masked because the round-trip test sets the directory listing flag,
  // which does not come back from a file; unmasked, the two texts would differ. AuthType,
  // AuthDomain and MaxSessions are left out for the same reason. A new field that Save writes has
  // to be added here, or its loss goes unnoticed.
  out << "debug " << s.DebugLevel << " log " << s.LogLevel << " flags " << (s.Flags & ~DWORD(1)) << " listen "
      << Utf8(s.ListenAddress) << " port " << s.Port << " ssl " << s.SSLPort << " cert " << Utf8(s.SSLCertFileName)
      << " root " << Utf8(s.DocumentRoot) << " access " << Utf8(s.AccessLogFileName) << " cors "
      << Utf8(s.CorsAllowOrigin) << " rewrite " << Utf8(s.UrlRewritePatterns) << " hide "
      << Utf8(s.HideFilesPatterns) << " conns " << s.MaxConnections << " request " << s.RequestTimeout
      << " session " << s.SessionTimeout << " ipacl " << Utf8(s.IpAcl) << " db " << Utf8(s.DBFileName) << " ro "
      << s.DBReadOnly << " dbuser " << Utf8(s.DBUser) << " default " << Utf8(s.DefaultUser) << " cflags "
      << s.CacheFlags << " sizes " << ConfigSizes(s) << " cacl " << ConfigAcl(s.CacheAcl) << " threads "
      << s.CacheThreads << " purge " << s.CachePurgeInterval << " cfolder " << Utf8(s.CacheFolder) << " ignore "
      << Utf8(s.CacheIgnoreExts) << " max " << s.CacheMaxSize << " storage " << Utf8(s.StorageDBFileName)
      << " limit " << s.StorageUserLimit << " update " << Utf8(s.UpdateCheckUrl) << "\n";
  // Groups and users are written in list order. Load sorts both, so a record made by hand must
  // hold them sorted already to compare equal with a loaded one.
  for (const Settings::SGroup& g : s.Groups)
    out << "group " << Utf8(g.Name) << " '" << Utf8(g.Description) << "' " << g.Flags << " " << ConfigAcl(g.ACL)
        << "\n";
  for (const Settings::SUser& u : s.Users) {
    // The stored password text is compared as it stands, so a save that hashed it again would show
    // up here.
    out << "user " << Utf8(u.UserId) << " " << Utf8(u.PasswordHash) << " " << Utf8(u.AppId) << " " << u.Role;
    for (const CString& g : u.GroupNames) out << " " << Utf8(g);
    out << "\n";
  }
  return out.str();
}

std::string ConfigUserIds(const Settings& s) {
  std::string ids;
  for (const Settings::SUser& u : s.Users) ids += Utf8(u.UserId) + " ";
  return ids;
}

TEST_F(ConfigFile, LoadChecksEveryElementAndNamesTheOneThatFailed) {
  // Left open on purpose: a case that uses it adds its groups or users and the closing
  // </authentication> itself.
  const std::string auth = "<authentication><enabled>yes</enabled>";
  // Made by the class itself, so Load accepts it as a stored password. With any odd text in its
  // place the log would get the password-hash message that the user 'al' is there to cause.
  const std::string hash = Utf8(CRKWSConfig::HashPasswordForTesting(u"pw", 2));
  struct Case {
    const char* what;
    ConfigFileParts file;
    bool loads;
    // Matched as parts of the log text, in no order. Further messages do not fail a case, so a
    // list left empty does not prove that the log stayed quiet.
    std::vector<std::string> logged;  // each must be in the log
    // Empty for cases where the result and the log say enough.
    std::function<void(const Settings&)> check = {};
  };
  const Case cases[] = {
      {"the minimal file",
       {},
       true,
       {},
       [](const Settings& s) {
         // With no <authentication> section at all, the load succeeds and authentication is off.
         EXPECT_FALSE(s.RequiresAuthentication());
         // The loop sets "kept" before the load. A file without an authentication section does not
         // touch it, whereas a section that names no user puts RKWS_DEFAULT_USER there.
         EXPECT_EQ(Utf8(s.DefaultUser), "kept");
         EXPECT_EQ(Utf8(s.CorsAllowOrigin), "");
         EXPECT_EQ(s.Port, 8080);
         EXPECT_EQ(s.SessionTimeout, 600);
         // The value for a missing element is 30, below the 60 that a written value is raised to.
         // The range is applied to what the file says, not to the default.
         EXPECT_EQ(s.RequestTimeout, 30);
         EXPECT_EQ(s.StorageUserLimit, 1u);
         EXPECT_EQ(s.MaxConnections, 50u);
         // 0 stands for a missing element here, yet <max-sessions>0</max-sessions> is refused
         // further down.
         EXPECT_EQ(s.MaxSessions, 0);
         EXPECT_TRUE(s.DBReadOnly);
         EXPECT_EQ(Utf8(s.DBUser), "ann");
         EXPECT_TRUE(s.ListenAddress.IsEmpty());
         // SMALL and LARGE are the smallest and largest of the N sizes, 400 and 1920, and MEDIUM
         // takes 1200, a value from between them.
         EXPECT_EQ(ConfigSizes(s), "LARGE=1920 MEDIUM=1200 N12=1200 N16=1600 N4=400 N8=800 NHD=1920 SMALL=400 ");
         EXPECT_EQ(ConfigAcl(s.CacheAcl), "");
       }},
      {"no port at all", {{{"port", ""}}}, false, {"At least one of <port> or <ssl-port>", "processing: ports"}},
      {"both ports 0",
       {{{"port", "<port>0</port><ssl-port>0</ssl-port>"}}},
       false,
       {"At least one of <port> or <ssl-port>", "processing: ports"}},
      {"an empty port", {{{"port", "<port></port>"}}}, false, {"processing: ports"}},
      {"ssl-port without a certificate",
       {{{"port", "<ssl-port>443</ssl-port>"}}},
       false,
       {"<ssl-cert-filenamwe> not specified or empty.", "processing: ssl-cert-filenamwe"}},
      {"ssl-port with a certificate that is not there",
       {{{"port", "<ssl-port>443</ssl-port><ssl-cert-filename>" + Win(u"none.pem") + "</ssl-cert-filename>"}}},
       false,
       {"<ssl-cert-filenamwe> : file " + dir_.Posix("none.pem") + " does not exist"}},
      {"ssl-port with its certificate",
       {{{"port", "<ssl-port>443</ssl-port><ssl-cert-filename>" + Win(u"cert.pem") + "</ssl-cert-filename>"}}},
       true,
       {},
       [this](const Settings& s) {
         // One of the two ports is enough; the other stays 0.
         EXPECT_EQ(s.Port, 0);
         EXPECT_EQ(s.SSLPort, 443);
         EXPECT_EQ(Utf8(s.SSLCertFileName), Win(u"cert.pem"));
       }},
      {"digest without a domain",
       {{}, "<auth-type>digest</auth-type><auth-domain></auth-domain>"},
       false,
       {"<auth-domain> must not be empty.", "processing: auth-domain"}},
      {"digest with a domain",
       {{}, "<auth-type>digest</auth-type><auth-domain>home</auth-domain>"},
       true,
       {},
       [](const Settings& s) {
         EXPECT_EQ(s.AuthType, 20);
         EXPECT_EQ(Utf8(s.AuthDomain), "home");
       }},
      {"an auth-type in other case", {{}, "<auth-type>Digest</auth-type>"}, true, {}, [](const Settings& s) {
         // The name is matched with its case. "Digest" is not taken for digest, and unlike a wrong
         // number it does not fail the load: AuthType stays at the value of a missing element.
         EXPECT_EQ(s.AuthType, 0);
       }},
      {"max-connections 49", {{}, "<max-connections>49</max-connections>"}, false,
       {"<max-connections> Invalid number", "processing: max-connections"}},
      {"max-connections 1000", {{}, "<max-connections>1000</max-connections>"}, false,
       {"processing: max-connections"}},
      {"max-connections not a number", {{}, "<max-connections>many</max-connections>"}, false,
       {"processing: max-connections"}},
      {"max-connections 50", {{}, "<max-connections>50</max-connections>"}, true, {}, [](const Settings& s) {
         // 50 and 999 are the ends of the accepted range and both belong to it; 49 and 1000 above
         // are refused, not clamped.
         EXPECT_EQ(s.MaxConnections, 50u);
       }},
      {"max-connections 999", {{}, "<max-connections>999</max-connections>"}, true, {}, [](const Settings& s) {
         EXPECT_EQ(s.MaxConnections, 999u);
       }},
      {"max-sessions 0", {{}, "<max-sessions>0</max-sessions>"}, false,
       {"<max-sessions> Invalid number", "processing: max-sessions"}},
      {"max-sessions 9999", {{}, "<max-sessions>9999</max-sessions>"}, true, {}, [](const Settings& s) {
         EXPECT_EQ(s.MaxSessions, 9999);
       }},
      {"time-outs below their ranges",
       {{}, "<request-timeout>10</request-timeout><session-timeout>-5</session-timeout>"},
       true,
       {},
       [](const Settings& s) {
         // Time-outs are clamped where connection counts are refused: 10 becomes 60, and -5
         // becomes 0.
         EXPECT_EQ(s.RequestTimeout, 60);
         EXPECT_EQ(s.SessionTimeout, 0);
       }},
      {"time-outs above their ranges",
       {{}, "<request-timeout>4000</request-timeout><session-timeout>100000</session-timeout>"},
       true,
       {},
       [](const Settings& s) {
         // The upper ends: 4000 becomes 3600 and 100000 becomes 90000. A text that is no number,
         // in the next case, falls back to the default of 600 instead.
         EXPECT_EQ(s.RequestTimeout, 3600);
         EXPECT_EQ(s.SessionTimeout, 90000);
       }},
      {"a session time-out that is no number", {{}, "<session-timeout>soon</session-timeout>"}, true, {},
       [](const Settings& s) { EXPECT_EQ(s.SessionTimeout, 600); }},
      {"cache numbers above and below their ranges",
       {{{"cache", "<cache><folder>" + Win(u"cache") +
                       "</folder><purge-interval>1000000</purge-interval><max-size>-7</max-size>"
                       "<threads>-3</threads><auto-update>1</auto-update><auto-purge>yes</auto-purge></cache>"}}},
       true,
       {},
       [](const Settings& s) {
         // Each number is brought to the nearer end of its range: 1000000 to 999999, and the
         // negative size and thread count to 0.
         EXPECT_EQ(s.CachePurgeInterval, 999999);
         EXPECT_EQ(s.CacheMaxSize, 0);
         EXPECT_EQ(s.CacheThreads, 0);
         EXPECT_EQ(s.CacheFlags, 4u);  // purging clears updating; favour-embedded cleared when missing
       }},
      {"a negative purge interval",
       {{{"cache", "<cache><folder>" + Win(u"cache") + "</folder><purge-interval>-1</purge-interval></cache>"}}},
       true,
       {},
       [](const Settings& s) { EXPECT_EQ(s.CachePurgeInterval, 0); }},
      {"sizes at and past their limits, and a name twice",
       {{{"cache", "<cache><folder>" + Win(u"cache") +
                       "</folder><sizes><size name=\"a\">99</size><size name=\"b\">32738</size>"
                       "<size name=\"c\">0</size><size name=\"d\">100</size><size name=\"e\">32737</size>"
                       "<size name=\"d\">700</size><size>500</size><size name=\"f\"></size></sizes></cache>"}}},
       true,
       {},
       [](const Settings& s) {
         // a (99) and b (32738) lie just outside the range and are dropped, as are the size
         // without a name and f without a value. d keeps its first value, 100, not 700. c stays
         // with 0, a valid size, but SMALL passes over it and takes 100. Of the two sizes left,
         // 100 and 32737, MEDIUM takes the larger.
         EXPECT_EQ(ConfigSizes(s), "LARGE=32737 MEDIUM=32737 SMALL=100 c=0 d=100 e=32737 ");
       }},
      {"sizes that are all invalid",
       {{{"cache", "<cache><folder>" + Win(u"cache") +
                       "</folder><sizes><size name=\"a\">99</size><size name=\"b\">x</size></sizes></cache>"}}},
       true,
       {},
       [](const Settings& s) { EXPECT_EQ(ConfigSizes(s), "LARGE=0 MEDIUM=0 SMALL=999999 "); }},
      {"ignored extensions with blanks",
       {{{"cache", "<cache><folder>" + Win(u"cache") + "</folder><ignore-exts>  .raw, .tif  .psd  </ignore-exts></cache>"}}},
       true,
       {},
       [](const Settings& s) { EXPECT_EQ(Utf8(s.CacheIgnoreExts), ".raw,.tif.psd"); }},
      {"cache entries without op and with a wrong op",
       {{{"cache", "<cache><folder>" + Win(u"cache") +
                       "</folder><acl><folder op=\"include\">a.*</folder><folder>skipped</folder>"
                       "<folder op=\"exclude\">b</folder><category op=\"include\">Holidays</category>"
                       "<collection op=\"Include\">ends</collection><collection op=\"include\">lost</collection>"
                       "<timeline op=\"include\">never</timeline></acl></cache>"}}},
       true,
       {"<acl/*> : Invalid op attribute."},
       [](const Settings& s) { EXPECT_EQ(ConfigAcl(s.CacheAcl), "1:0:a.* 0:0:b 1:1:Holidays "); }},
      {"no cache folder", {{{"cache", "<cache></cache>"}}}, false, {"<cache/folder> not specified.", "processing: cache"}},
      {"no cache", {{{"cache", ""}}}, false, {"<cache> section not found.", "processing: cache"}},
      {"a document root that is not there",
       {{{"document-root", "<document-root>" + Win(u"gone") + "</document-root>"}}},
       false,
       {"<document-root> does not exist or is not accessible.", "processing: document-root"}},
      {"an empty document root", {{{"document-root", ""}}}, true, {"<document-root> is empty."}},
      {"no db", {{{"db", ""}}}, false, {"<db> : missing.", "processing: db"}},
      {"a db without user",
       {{{"db", "<db><filename>" + Win(u"main.rkd5") + "</filename></db>"}}},
       false,
       {"<db/db-user> : Missing or invalid.", "processing: db"}},
      {"a db with a wrong read-only",
       {{{"db", "<db><filename>x</filename><read-only>maybe</read-only><db-user>a</db-user></db>"}}},
       false,
       {"<db/read-only> : invalid boolean value"}},
      {"a writable db", {{{"db", "<db><filename>x</filename><read-only>false</read-only><db-user>a</db-user></db>"}}},
       true, {}, [](const Settings& s) { EXPECT_FALSE(s.DBReadOnly); }},
      {"no storage db", {{{"storage-db", ""}}}, false, {"<storage-db> : missing.", "processing: storage-db"}},
      {"a storage limit out of range",
       {{{"storage-db", "<storage-db><filename>s</filename><user-limit>10000</user-limit></storage-db>"}}},
       false,
       {"<storage-db/user-limit> : invalid or out of range."}},
      {"a wrong enabled", {{}, "<authentication><enabled>perhaps</enabled></authentication>"}, false,
       {"Invalid boolean for <credentials/enabled>.", "processing: authentication"}},
      {"a group without name",
       {{}, auth + "<groups><group><description>x</description></group></groups></authentication>"},
       false,
       {"<authentication/groups/group/name> missing or empty."}},
      {"a group whose folder list only includes restricts nothing, and is warned of",
       {{},
        auth + "<groups><group><name>pick</name><acl><folder op=\"include\">2024</folder>"
               "<category op=\"exclude\">.*</category><category op=\"include\">Family</category></acl></group>"
               "</groups></authentication>"},
       true,
       {"group pick: its folder list includes without excluding anything, so it restricts nothing; "
        "start it with <folder op=\"exclude\">.*</folder>"},
       [](const Settings& s) {
         // The load succeeds and all three entries stay in the list; the message is a warning. The
         // category entries do exclude, but the folder entries are judged by themselves.
         ASSERT_EQ(s.Groups.size(), 1u);
         EXPECT_EQ(s.Groups[0].ACL.size(), 3u);
       }},
      {"a user without id",
       {{}, auth + "<users><user><password-hash>" + hash + "</password-hash></user></users></authentication>"},
       false,
       {"<users/user/userid> missing or empty."}},
      {"users with unknown groups, groups and users out of order",
       {{},
        auth + "<groups><group><name>staff</name><access-protected-files>1</access-protected-files></group>"
               "<group><name>family</name><access-original-files>no</access-original-files></group></groups>"
               "<users><user><userid>zoe</userid><password-hash>" + hash +
            "</password-hash><role>admin</role><groups><group>staff</group><group>Staff</group>"
            "<group>guests</group><group>family</group></groups></user>"
            "<user><userid>Bob</userid><password-hash>" + hash + "</password-hash><role>Admin</role></user>"
            "<user><userid>al</userid><password-hash>plain</password-hash></user></users></authentication>"},
       true,
       {"Authentication enabled.", "group does not exist: Staff", "group does not exist: guests",
        "<users/user/password-hash> of user 'al'"},
       [](const Settings& s) {
         EXPECT_TRUE(s.RequiresAuthentication());
         // "kept" is replaced, since this file has an authentication section and names no default
         // user in it.
         EXPECT_EQ(Utf8(s.DefaultUser), "RKWS_DEFAULT_USER");
         ASSERT_EQ(s.Groups.size(), 2u);
         // The file has staff first; Load sorts the groups by name.
         EXPECT_EQ(Utf8(s.Groups[0].Name), "family");
         EXPECT_EQ(s.Groups[0].Flags, 0u);
         EXPECT_EQ(Utf8(s.Groups[1].Name), "staff");
         // Both bits are set though the file gives staff no more than access-protected-files.
         // family, which says no to access-original-files, has neither.
         EXPECT_EQ(s.Groups[1].Flags, 3u);
         // Sorted by character code, so the capital B comes before the small a. The checks below
         // rest on it: Users[0] is Bob, [1] is al and [2] is zoe.
         EXPECT_EQ(ConfigUserIds(s), "Bob al zoe ");
         // Bob's role is written "Admin". Role texts are matched with their case, and one that
         // does not match gives the ordinary role without failing the load.
         EXPECT_EQ(s.Users[0].Role, rkws::RoleUser);
         EXPECT_EQ(s.Users[2].Role, rkws::RoleAdmin);
         // "Staff" and "guests" name no group and are dropped with a message; the user still
         // loads. The names left keep the order of the file, staff before family, though the
         // groups themselves were sorted.
         ASSERT_EQ(s.Users[2].GroupNames.size(), 2u);
         EXPECT_EQ(Utf8(s.Users[2].GroupNames[0]), "staff");
         EXPECT_EQ(Utf8(s.Users[2].GroupNames[1]), "family");
         // The text that is no stored password stays, and opens nothing.
         EXPECT_FALSE(CRKWSConfig::CheckPassword(u"plain", s.Users[1].PasswordHash));
       }},
      {"a listening address", {{}, "<listen-address>127.0.0.1</listen-address>"}, true, {},
       [](const Settings& s) { EXPECT_EQ(Utf8(s.ListenAddress), "127.0.0.1"); }},
      {"no update check address", {}, true, {}, [](const Settings& s) { EXPECT_TRUE(s.UpdateCheckUrl.IsEmpty()); }},
      {"an https update check address, blanks around it",
       {{}, "<update-check-url> https://versions.example.org </update-check-url>"},
       true,
       {},
       [](const Settings& s) { EXPECT_EQ(Utf8(s.UpdateCheckUrl), "https://versions.example.org"); }},
      {"an update check address without TLS",
       {{}, "<update-check-url>http://versions.example.org</update-check-url>"},
       false,
       {"<update-check-url> must be empty or an https address.", "processing: update-check-url"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    settings.DefaultUser = u"kept";
    // Takes what earlier cases logged out of the way. Without it a case could find its message in
    // the text of the case before.
    log_.New();
    EXPECT_EQ(Load(FileText(c.file), settings), c.loads);
    const std::string logged = log_.New();
    for (const std::string& text : c.logged) EXPECT_NE(logged.find(text), std::string::npos) << text << "\n" << logged;
    // A refused file must also say which element was being read; the cases give that element's
    // name in their own texts where it matters.
    if (!c.loads) {
      EXPECT_NE(logged.find("Error while processing: "), std::string::npos) << logged;
    }
    // Calling an empty std::function throws, so a case without a check has to be passed over.
    if (c.check) c.check(settings);
  }
}

TEST_F(ConfigFile, AFileThatCannotBeReadIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  // These files fail at the text or at the root, before there is any setting to check, so the
  // table has its own messages rather than the element names of the test above.
  const Case cases[] = {
      {"not well-formed", "<rkws_config><port>8080</rkws_config>", "at line 1"},
      {"another root", "<config/>", "rkws_config not found."},
      {"a document type", "<!DOCTYPE rkws_config [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><rkws_config/>", "Error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    log_.New();
    EXPECT_FALSE(Load(c.text, settings));
    const std::string logged = log_.New();
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  }
  Settings settings;
  // Goes to CRKWSConfig directly, because the fixture's Load writes a file before it reads one.
  // Here nothing exists under the name, and the answer is a plain false.
  CRKWSConfig config(log_.Log());
  EXPECT_FALSE(config.Load(dir_.Win(u"missing.xml"), settings));
}

// A record with every field away from its default.
Settings ConfigRichRecord(const testsupport::TestFolder& dir) {
  Settings s;
  s.DebugLevel = 2;
  s.LogLevel = 50;
  s.Flags = Settings::eFlagAuthentication;
  s.ListenAddress = u"127.0.0.1";
  s.Port = 8090;
  s.SSLPort = 8443;
  s.SSLCertFileName = wstest::Win(dir.Win(u"cert.pem"));
  s.DocumentRoot = wstest::Win(dir.Win(u"root"));
  s.AccessLogFileName = wstest::Win(dir.Win(u"access.log"));
  s.CorsAllowOrigin = u"https://example.org";
  s.UrlRewritePatterns = u"/a=/b";
  // The characters <, > and & have to be escaped on the way out and restored on the way in; a save
  // that wrote them raw would leave a file that is not well-formed.
  s.HideFilesPatterns = u"**.ini|<x>&y";
  // The numbers of this record lie inside Load's ranges, such as 123 within 50 to 999 and 90
  // within 60 to 3600. One outside would be clamped or refused and the round trip would no longer
  // compare equal.
  s.MaxConnections = 123;
  s.RequestTimeout = 90;
  s.SessionTimeout = 1200;
  s.IpAcl = u"-0.0.0.0/0,+127.0.0.1";
  s.DBFileName = wstest::Win(dir.Win(u"main.rkd5"));
  s.DBReadOnly = false;
  s.DBUser = u"ann";
  s.DefaultUser = u"guest";
  s.CacheFlags = 1 | 4 | 1024;
  // Zero has the value 0 to show that such a size survives the file.
  s.CacheSizes = {{u"N4", 400}, {u"Thumb", 160}, {u"Zero", 0}};
  // Must follow the line that fills CacheSizes, as the three names are worked out from the sizes
  // there. Save leaves them out and Load works them out again, so without this call the saved
  // record would lack names the loaded one has.
  CRKWSConfig::InsertStandardCacheSizes(s);
  s.CacheAcl = {{1, CRKWSACL::SACL::ACLFolder, u"C:\\photos\\.*"}, {0, CRKWSACL::SACL::ACLCategory, u"Private"},
                {1, CRKWSACL::SACL::ACLTimeline, u"2024"}};
  s.CacheThreads = 3;
  s.CachePurgeInterval = 30;
  s.CacheFolder = wstest::Win(dir.Win(u"cache"));
  s.CacheIgnoreExts = u".raw,.tif";
  s.CacheMaxSize = 500;
  s.StorageDBFileName = wstest::Win(dir.Win(u"rkws5.pts"));
  s.StorageUserLimit = 20;
  s.UpdateCheckUrl = u"https://versions.example.org:8443/";
  Settings::SGroup family;
  family.Name = u"family";
  family.Description = u"The family & friends";
  family.Flags = 2;
  family.ACL = {{1, CRKWSACL::SACL::ACLCollection, u"Best of"}};
  Settings::SGroup admins;
  admins.Name = u"admins";
  admins.Flags = 3;
  // Already in the order Load sorts into, as are the users below; {family, admins} would come back
  // turned round and the descriptions would differ.
  s.Groups = {admins, family};
  Settings::SUser ann(u"ann", CRKWSConfig::HashPasswordForTesting(u"pw", 2), u"app");
  ann.Role = rkws::RoleAdmin;
  ann.GroupNames = {u"admins", u"family"};
  // Has no application id and keeps the role a new user starts with, so the round trip covers a
  // user with those left out as well.
  Settings::SUser zoe(u"zoe", CRKWSConfig::HashPasswordForTesting(u"pw2", 2));
  zoe.GroupNames = {u"family"};
  s.Users = {ann, zoe};
  return s;
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameRecordButTheFieldsSaveLeavesOut) {
  Settings saved = ConfigRichRecord(dir_);
  // Not written: they come back as Load's defaults.
  saved.AuthType = 20;
  saved.AuthDomain = u"home";
  saved.MaxSessions = 7;
  // Added with |= so that the authentication flag of the record stays, which the saved file has to
  // show as enabled.
  saved.Flags |= Settings::eFlagDirectoryListing;
  CRKWSConfig config(log_.Log());
  ASSERT_TRUE(config.Save(dir_.Win(u"saved.xml"), saved)) << log_.Text();
  Settings loaded;
  // The record starts new, so everything in it that matches has come through the file.
  ASSERT_TRUE(config.Load(dir_.Win(u"saved.xml"), loaded)) << log_.Text();
  EXPECT_EQ(ConfigDescribe(loaded), ConfigDescribe(saved));
  EXPECT_EQ(loaded.AuthType, 0);
  EXPECT_TRUE(loaded.AuthDomain.IsEmpty());
  EXPECT_EQ(loaded.MaxSessions, 0);
  EXPECT_EQ(loaded.Flags & Settings::eFlagDirectoryListing, 0u);

  // The file's own form: a byte-order mark, the declaration, the comment,
  // the root with its attributes, and the elements in their order.
  const std::string text = dir_.Read("saved.xml");
  // rfind with position 0 can match at the start and nowhere else. Save ends its lines with \r\n
  // while FileText uses \n, so Load is run on both.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<!-- Orvida Web Services", 0), 0u);
  // Marks where the last element was found. Each search starts there, so an element that is
  // present but too early counts as missing. After a miss the mark stays put, and one missing
  // element does not make the later ones fail.
  size_t at = 0;
  for (const char* element : {"<rkws_config xmlns:rkmc=", "<debug-level>verbose<", "<log-level>verbose<",
                              "<report-offline-resources>false<", "<port>8090<", "<ssl-port>8443<",
                              "<document-root>", "<max-connections>123<", "<ip-acl>",
                              "<update-check-url>https://versions.example.org:8443/<", "<storage-db>",
                              "<cache>", "<sizes>", "<size name=\"N4\">400<", "<auto-purge>true<", "<acl>",
                              "<threads>3<", "<authentication>", "<enabled>true<", "<groups>", "<name>admins<",
                              "<users>", "<userid>ann<", "<role>admin<", "<db>", "<read-only>false<"}) {
    const size_t found = text.find(element, at);
    EXPECT_NE(found, std::string::npos) << element << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  // The quotes tie the three names to a name attribute. The last two are not derived values but
  // settings that Save does not write.
  for (const char* derived : {"\"SMALL\"", "\"MEDIUM\"", "\"LARGE\"", "auth-type", "max-sessions"})
    EXPECT_EQ(text.find(derived), std::string::npos) << derived;
}

TEST_F(ConfigFile, ALoadThenSaveWritesBackWhatWasReadWhileTheValueInUseIsClamped) {
  const std::string cacheFolder = "<folder>" + Win(u"cache") + "</folder>";
  struct Case {
    const char* what;
    ConfigFileParts file;
    // Run on the record right after the load, before the save, to show that the clamped value is
    // the one in use.
    std::function<void(const Settings&)> inUse;
    std::vector<std::string> saved;   // each in the file the save wrote
    // Mostly the clamped or completed value as text: were it in the file, the save would have
    // replaced what the user wrote.
    std::vector<std::string> absent;  // none of them in it
  };
  // The texts are picked so that a raw value cannot be mistaken for a clamped one: "100000" does
  // not contain "90000", nor "1000000" the six nines. "<default-user" has no closing bracket, so
  // an empty element matches in either way of writing it.
  const Case cases[] = {
      {"time-outs outside their ranges",
       {{}, "<request-timeout>30</request-timeout><session-timeout>100000</session-timeout>"},
       [](const Settings& s) {
         // 30 is also the default for a missing element, but written out it is raised to 60, while
         // the file keeps its 30.
         EXPECT_EQ(s.RequestTimeout, 60);
         EXPECT_EQ(s.SessionTimeout, 90000);
       },
       {"<request-timeout>30<", "<session-timeout>100000<"},
       {"<request-timeout>60<", "90000"}},
      {"an empty default user",
       {{}, "<authentication><enabled>false</enabled><default-user></default-user></authentication>"},
       [](const Settings& s) { EXPECT_EQ(Utf8(s.DefaultUser), "RKWS_DEFAULT_USER"); },
       {"<default-user"},
       {"RKWS_DEFAULT_USER"}},
      {"cache numbers outside their ranges, blanks among the extensions",
       {{{"cache", "<cache>" + cacheFolder +
                       "<purge-interval>1000000</purge-interval><max-size>-7</max-size><threads>-3</threads>"
                       "<ignore-exts> jpg, png </ignore-exts></cache>"}}},
       [](const Settings& s) {
         EXPECT_EQ(s.CachePurgeInterval, 999999);
         EXPECT_EQ(s.CacheMaxSize, 0);
         EXPECT_EQ(s.CacheThreads, 0);
         // The blanks go from the value in use and stay in the file, where "> jpg, png <" is
         // looked for with the blank at either end.
         EXPECT_EQ(Utf8(s.CacheIgnoreExts), "jpg,png");
       },
       {"<purge-interval>1000000<", "<max-size>-7<", "<threads>-3<", "> jpg, png <"},
       {"999999", "jpg,png"}},
      {"the temporary folder in the access log's name",
       {{}, "<access-log-filename>%TEMP%\\access.log</access-log-filename>"},
       [](const Settings& s) { EXPECT_EQ(Utf8(s.AccessLogFileName).find("%TEMP%"), std::string::npos); },
       {"<access-log-filename>%TEMP%\\access.log<"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file without authentication leaves the user the record had.
    Settings loaded;
    loaded.DefaultUser = u"kept";
    ASSERT_TRUE(Load(FileText(c.file), loaded)) << log_.Text();
    c.inUse(loaded);
    // Not the object that loaded the file, so the texts as read have to reach Save by some other
    // way than its members.
    CRKWSConfig config(log_.Log());
    ASSERT_TRUE(config.Save(dir_.Win(u"rkws_config.xml"), loaded)) << log_.Text();
    const std::string text = dir_.Read("rkws_config.xml");
    for (const std::string& part : c.saved) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    // The next load puts the same values in use.
    Settings again;
    ASSERT_TRUE(config.Load(dir_.Win(u"rkws_config.xml"), again)) << log_.Text();
    // The new record was not given "kept", so in the cases without an authentication section the
    // two texts agree only if the save put the user into the file.
    EXPECT_EQ(ConfigDescribe(again), ConfigDescribe(loaded));
  }
  // A value changed after the load is written as it is.
  Settings changed;
  ASSERT_TRUE(Load(FileText({{}, "<request-timeout>30</request-timeout>"}), changed)) << log_.Text();
  // The file said 30 and 60 was in use. Once the record holds 120, the text that was read no
  // longer stands for the value, and writing it back would lose the change.
  changed.RequestTimeout = 120;
  changed.DefaultUser = u"guest";
  ASSERT_TRUE(CRKWSConfig(log_.Log()).Save(dir_.Win(u"rkws_config.xml"), changed)) << log_.Text();
  const std::string text = dir_.Read("rkws_config.xml");
  EXPECT_NE(text.find("<request-timeout>120<"), std::string::npos) << text;
  EXPECT_NE(text.find("guest"), std::string::npos) << text;
}

TEST_F(ConfigFile, ASaveThatCannotFinishLeavesTheOldFileByteForByte) {
  const Settings first = ConfigRichRecord(dir_);
  // Differs from the first in its port and its users, so the file's bytes tell which of the two
  // saves they come from.
  Settings second = first;
  second.Users.clear();
  second.Port = 9999;
  // A folder of its own, so that the change of mode touches nothing else and the count of files
  // below is that of the save alone.
  std::filesystem::create_directories(dir_.Posix("conf"));
  const std::u16string path = dir_.Win(u"conf\\rkws_config.xml");
  CRKWSConfig config(log_.Log());
  ASSERT_TRUE(config.Save(path, first));
  // Set by hand after the first save, so that the check at the end can tell a mode that was kept
  // from one given to a new file.
  ASSERT_EQ(::chmod(dir_.Posix("conf/rkws_config.xml").c_str(), 0600), 0);
  const std::string before = dir_.Read("conf/rkws_config.xml");
  struct Case {
    const char* what;
    std::function<bool()> save;
  };
  const Case cases[] = {
      {"the folder made read-only",
       [&] {
         // Mode bits do not stop a process that runs as root, so on their own they would let the
         // save through there.
         testsupport::ScopedPermissionChecks asAnyUser;
         ::chmod(dir_.Posix("conf").c_str(), 0500);
         // The result is held back so that the folder gets its write permission again before the
         // lambda returns; otherwise the last save of this test, which must succeed, would fail
         // too.
         const bool saved = config.Save(path, second);
         ::chmod(dir_.Posix("conf").c_str(), 0700);
         return saved;
       }},
      {"the data lost on its way to the disk",
       [&] {
         // Lasts until the lambda returns, so the fault meets this one save and not the one after
         // the loop.
         plat::FileFlushFaultForTesting fault;
         return config.Save(path, second);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.save());
    EXPECT_EQ(dir_.Read("conf/rkws_config.xml"), before);
    // The configuration file must be the one entry in the folder; a partly written file left
    // beside it would make the count 2.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Posix("conf"))) ++files;
    EXPECT_EQ(files, 1u);
  }
  // A rewrite that succeeds keeps the private mode.
  ASSERT_TRUE(config.Save(path, second));
  struct stat st {};
  ASSERT_EQ(::stat(dir_.Posix("conf/rkws_config.xml").c_str(), &st), 0);
  // The mask takes off the bits for the file type, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Settings loaded;
  ASSERT_TRUE(config.Load(path, loaded)) << log_.Text();
  // Shows that the second record did reach the file, so the unchanged bytes above came from the
  // faults and not from a save that never writes.
  EXPECT_EQ(loaded.Port, 9999);
  EXPECT_TRUE(loaded.Users.empty());
}

TEST(RKWSConfigNames, DerivedSizesAndRoleTexts) {
  // Starts with an entry to show that the call replaces the list and does not add to it: three
  // names come back, not four.
  std::vector<CString> names = {u"old"};
  CRKWSConfig::GetStandardCacheSizes(names);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(Utf8(names[0]) + Utf8(names[1]) + Utf8(names[2]), "SMALLMEDIUMLARGE");
  for (const char16_t* name : {u"SMALL", u"MEDIUM", u"LARGE"}) EXPECT_TRUE(CRKWSConfig::IsStandardCacheSizes(name));
  // The match is exact, so a size a user calls "small" or "Large" is not taken for a derived one.
  for (const char16_t* name : {u"small", u"Large", u"N4", u""}) EXPECT_FALSE(CRKWSConfig::IsStandardCacheSizes(name));

  Settings s;
  s.CacheSizes[u"MEDIUM"] = 5;  // a name already there is kept, and counts as any size
  CRKWSConfig::InsertStandardCacheSizes(s);
  // The 5 put in as MEDIUM is not worked out anew, and being the smallest size it also becomes
  // SMALL, where 400 would have stood.
  EXPECT_EQ(ConfigSizes(s), "LARGE=1920 MEDIUM=5 N12=1200 N16=1600 N4=400 N8=800 NHD=1920 SMALL=5 ");
  CRKWSConfig::RemoveStandardCacheSizes(s);
  // Removal goes by name, so the MEDIUM set by hand is taken out along with the derived two.
  EXPECT_EQ(ConfigSizes(s), "N12=1200 N16=1600 N4=400 N8=800 NHD=1920 ");

  EXPECT_EQ(Utf8(CRKWSConfig::RoleName(rkws::RoleUser)), "user");
  EXPECT_EQ(Utf8(CRKWSConfig::RoleName(rkws::RoleAdmin)), "admin");
  // A number that is no role gives an empty text.
  EXPECT_EQ(Utf8(CRKWSConfig::RoleName(static_cast<rkws::ERole>(50))), "");
}

}  // namespace
