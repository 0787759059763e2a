// The settings record: its defaults when made and after Reset (which keeps
// the default user), what a move takes from its source, copies, and the
// authentication bit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "webservices/service/OrvidaWebServices.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/TextConv.h"

namespace {


std::string SettingsTestUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// Every field away from its default.
wstest::Settings SettingsTestChanged() {
  wstest::Settings s;
  s.DebugLevel = 2;
  s.LogLevel = 50;
  s.Flags = 3;
  s.Port = 1;
  s.SSLPort = 443;
  s.DocumentRoot = u"C:\\www";
  s.SSLCertFileName = u"C:\\cert.pem";
  s.AuthType = 20;
  s.AuthDomain = u"example.org";
  s.AccessLogFileName = u"C:\\access.log";
  s.CorsAllowOrigin = u"https://example.org";
  s.UrlRewritePatterns = u"/a=/b";
  s.HideFilesPatterns = u"**.bak";
  s.MaxConnections = 100;
  s.RequestTimeout = 5;
  s.SessionTimeout = 60;
  s.IpAcl = u"-0.0.0.0/0";
  s.MaxSessions = 9;
  s.DBFileName = u"C:\\db.rkd5";
  s.DBReadOnly = false;
  s.DBUser = u"web";
  s.Groups.resize(2);
  s.Users.emplace_back(u"ann", u"hash", u"app");
  s.DefaultUser = u"guest";
  s.CacheFlags = 7;
  s.CacheSizes = {{u"T", 10}};
  s.CacheAcl.clear();
  s.CacheAcl.resize(3);
  s.CacheThreads = 4;
  s.CachePurgeInterval = 1;
  s.CacheFolder = u"C:\\cache";
  s.CacheIgnoreExts = u".raw";
  s.CacheMaxSize = 5;
  s.StorageDBFileName = u"C:\\store.rkws";
  s.StorageUserLimit = 0;
  s.UpdateCheckUrl = u"https://versions.example.org";
  return s;
}

// The defaults as text, field by field, so that a failure names the field.
std::vector<std::string> SettingsTestFields(const wstest::Settings& s) {
  std::vector<std::string> f;
  auto add = [&](const char* name, const std::string& value) { f.push_back(std::string(name) + "=" + value); };
  auto text = [&](const char* name, const CString& value) { add(name, SettingsTestUtf8(value)); };
  add("DebugLevel", std::to_string(s.DebugLevel));
  add("LogLevel", std::to_string(s.LogLevel));
  add("Flags", std::to_string(s.Flags));
  add("Port", std::to_string(s.Port));
  add("SSLPort", std::to_string(s.SSLPort));
  text("DocumentRoot", s.DocumentRoot);
  text("SSLCertFileName", s.SSLCertFileName);
  add("AuthType", std::to_string(s.AuthType));
  text("AuthDomain", s.AuthDomain);
  text("AccessLogFileName", s.AccessLogFileName);
  text("CorsAllowOrigin", s.CorsAllowOrigin);
  text("UrlRewritePatterns", s.UrlRewritePatterns);
  text("HideFilesPatterns", s.HideFilesPatterns);
  add("MaxConnections", std::to_string(s.MaxConnections));
  add("RequestTimeout", std::to_string(s.RequestTimeout));
  add("SessionTimeout", std::to_string(s.SessionTimeout));
  text("IpAcl", s.IpAcl);
  add("MaxSessions", std::to_string(s.MaxSessions));
  text("DBFileName", s.DBFileName);
  add("DBReadOnly", std::to_string(s.DBReadOnly));
  text("DBUser", s.DBUser);
  add("Groups", std::to_string(s.Groups.size()));
  add("Users", std::to_string(s.Users.size()));
  add("CacheFlags", std::to_string(s.CacheFlags));
  std::string sizes;
  for (const auto& [name, pixels] : s.CacheSizes) sizes += SettingsTestUtf8(name) + ":" + std::to_string(pixels) + " ";
  add("CacheSizes", sizes);
  std::string acl;
  for (const auto& entry : s.CacheAcl)
    acl += std::to_string(entry.Op) + "/" + std::to_string(entry.Type) + "/" + SettingsTestUtf8(entry.Value) + " ";
  add("CacheAcl", acl);
  add("CacheThreads", std::to_string(s.CacheThreads));
  add("CachePurgeInterval", std::to_string(s.CachePurgeInterval));
  text("CacheFolder", s.CacheFolder);
  text("CacheIgnoreExts", s.CacheIgnoreExts);
  add("CacheMaxSize", std::to_string(s.CacheMaxSize));
  text("StorageDBFileName", s.StorageDBFileName);
  add("StorageUserLimit", std::to_string(s.StorageUserLimit));
  text("UpdateCheckUrl", s.UpdateCheckUrl);
  return f;
}

const std::vector<std::string> kSettingsTestDefaults = {
    "DebugLevel=0",
    "LogLevel=2",
    "Flags=1024",
    "Port=8081",
    "SSLPort=0",
    "DocumentRoot=",
    "SSLCertFileName=",
    "AuthType=0",
    "AuthDomain=",
    "AccessLogFileName=",
    "CorsAllowOrigin=*",
    "UrlRewritePatterns=",
    "HideFilesPatterns=",
    "MaxConnections=50",
    "RequestTimeout=30",
    "SessionTimeout=600",
    "IpAcl=",
    "MaxSessions=0",
    "DBFileName=",
    "DBReadOnly=1",
    "DBUser=",
    "Groups=0",
    "Users=0",
    "CacheFlags=1024",
    "CacheSizes=N12:1200 N16:1600 N4:400 N8:800 NHD:1920 ",
    "CacheAcl=1/0/.* ",
    "CacheThreads=0",
    "CachePurgeInterval=90",
    "CacheFolder=",
    "CacheIgnoreExts=",
    "CacheMaxSize=200",
    "StorageDBFileName=",
    "StorageUserLimit=1",
    "UpdateCheckUrl=",
};

TEST(ServiceSettings, NewAndResetRecordsHoldTheDefaults) {
  const wstest::Settings fresh;
  EXPECT_EQ(SettingsTestFields(fresh), kSettingsTestDefaults);
  EXPECT_TRUE(fresh.DefaultUser.IsEmpty());
  EXPECT_FALSE(fresh.RequiresAuthentication());

  wstest::Settings changed = SettingsTestChanged();
  ASSERT_NE(SettingsTestFields(changed), kSettingsTestDefaults);
  changed.Reset();
  EXPECT_EQ(SettingsTestFields(changed), kSettingsTestDefaults);
  EXPECT_EQ(SettingsTestUtf8(changed.DefaultUser), "guest");  // Reset keeps it
}

TEST(ServiceSettings, TheNestedRecordsStartAsTheirConstructorsSay) {
  const wstest::Settings::SUser user(u"ann", u"hash", u"app");
  EXPECT_EQ(SettingsTestUtf8(user.UserId), "ann");
  EXPECT_EQ(SettingsTestUtf8(user.PasswordHash), "hash");
  EXPECT_EQ(SettingsTestUtf8(user.AppId), "app");
  EXPECT_EQ(user.Role, wstest::Settings::SUser::RoleUser);
  EXPECT_EQ(static_cast<LONG>(wstest::Settings::SUser::RoleAdmin), 100);
  EXPECT_EQ(user.Reserved, 0u);
  const wstest::Settings::SGroup group;
  EXPECT_EQ(group.Flags, 1u);
  EXPECT_TRUE(group.Name.IsEmpty() && group.Description.IsEmpty() && group.ACL.empty());
  EXPECT_EQ(static_cast<LONG>(CRKWSACL::SACL::ACLTimeline), 3);
}

TEST(ServiceSettings, AMoveTakesTheFourListsAndCopiesTheRest) {
  for (bool assign : {false, true}) {
    wstest::Settings source = SettingsTestChanged();
    const std::vector<std::string> before = SettingsTestFields(source);
    const wstest::Settings target = [&] {
      if (!assign) return wstest::Settings(std::move(source));
      wstest::Settings assigned;
      assigned = std::move(source);
      return assigned;
    }();
    EXPECT_EQ(SettingsTestFields(target), before) << assign;
    EXPECT_TRUE(source.Groups.empty() && source.Users.empty() && source.CacheAcl.empty() && source.CacheSizes.empty())
        << assign;
    // Everything else stays in the source.
    std::vector<std::string> rest = SettingsTestFields(source), expected = before;
    for (auto* fields : {&rest, &expected})
      std::erase_if(*fields, [](const std::string& f) {
        return f.rfind("Groups=", 0) == 0 || f.rfind("Users=", 0) == 0 || f.rfind("CacheAcl=", 0) == 0 ||
               f.rfind("CacheSizes=", 0) == 0;
      });
    EXPECT_EQ(rest, expected) << assign;
    EXPECT_EQ(SettingsTestUtf8(source.DefaultUser), "guest");
  }
  wstest::Settings self = SettingsTestChanged();
  wstest::Settings& alias = self;
  self = std::move(alias);
  EXPECT_EQ(SettingsTestFields(self), SettingsTestFields(SettingsTestChanged()));
}

TEST(ServiceSettings, CopiesAreWholeAndSelfAssignmentKeepsTheSizes) {
  const wstest::Settings original = SettingsTestChanged();
  wstest::Settings copy(original);
  EXPECT_EQ(SettingsTestFields(copy), SettingsTestFields(original));
  wstest::Settings assigned;
  assigned = original;
  EXPECT_EQ(SettingsTestFields(assigned), SettingsTestFields(original));

  wstest::Settings self;
  const wstest::Settings& alias = self;
  self = alias;
  EXPECT_EQ(self.CacheSizes.size(), 5u);
  EXPECT_EQ(SettingsTestFields(self), kSettingsTestDefaults);
}

TEST(ServiceSettings, AuthenticationFollowsBitOneAlone) {
  struct Case {
    DWORD flags;
    bool required;
  };
  const Case cases[] = {{0, false}, {1, false}, {1024, false}, {2, true}, {3, true}, {0xFFFFFFFD, false}, {0xFFFFFFFF, true}};
  for (const Case& c : cases) {
    wstest::Settings s;
    s.Flags = c.flags;
    EXPECT_EQ(s.RequiresAuthentication(), c.required) << c.flags;
  }
}

}  // namespace
