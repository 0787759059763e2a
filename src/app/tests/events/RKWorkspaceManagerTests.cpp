// The workspace manager against a real settings database: activating an
// unknown name, the live name kept out of the named ones, the order of the
// names, copies in both parts, names with "%" and "_" kept apart from their
// look-alikes, names with "." refused, and every change as a whole or not
// at all (a held write lock, a write that fails half-way).
#include "src/app/workspaces/RKWorkspaceManager.h"

#include <gtest/gtest.h>

#include "src/app/tests/events/WorkspacesTestSupport.h"
#include "win32/TextConv.h"

namespace {


// Returns the names in the order the manager gives them, so comparing the whole vector catches a
// missing, an extra and a misplaced name alike.
std::vector<CString> WorkspaceManagerNamesOf(CRKWorkspaceManager& manager) {
  std::vector<CString> names;
  manager.GetWorkspaces(names);
  return names;
}

TEST(RKWorkspaceManager, ConstructionNamesTheDefaultWorkspaceAsSourceOnlyWhenNoneIsStored) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager first;
  EXPECT_EQ(first.GetSourceWorkspace(), CString(workspacetest::kDefaultName));
  // The key name stays the live root whatever the source is; the source only records which named
  // workspace the live arrangement goes back to.
  EXPECT_EQ(first.GetKeyName(), CString(workspacetest::kLive));
  // Written straight to the store, under the key the manager uses for its source. The manager
  // built next must take this value over and not put the default name in its place.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringU(CRKWorkspaceManager::kKeySource, u"Culling"));
  CRKWorkspaceManager second;
  EXPECT_EQ(second.GetSourceWorkspace(), CString(u"Culling"));
}

TEST(RKWorkspaceManager, ActivatingAnUnknownNameCreatesItEmptyAndEmptiesTheLiveArrangement) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  // Live keys go into both the user's and the database's part, so that emptying only one of them
  // would be noticed.
  workspacetest::Write(workspacetest::kLive, {{u".panel.1", u"open"}, {u".tabs", u"3"}});
  workspacetest::Write(workspacetest::kLive, {{u".dbview", u"wide"}}, VXSettingsStore::DBIDInstance());

  ASSERT_TRUE(manager.ActivateWorkspace(u"Printing"));
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), std::vector<CString>{u"Printing"});
  // WithRoot({}) describes a workspace that exists with nothing but its root. An empty Keys, as
  // expected elsewhere, means that there is no such workspace at all.
  EXPECT_EQ(workspacetest::UserKeys(u"Printing"), workspacetest::WithRoot({}));
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({}));
  EXPECT_EQ(workspacetest::DatabaseKeys(workspacetest::kLive), workspacetest::WithRoot({}));
  EXPECT_EQ(manager.GetSourceWorkspace(), CString(u"Printing"));
  EXPECT_EQ(manager.GetKeyName(), CString(workspacetest::kLive));
}

TEST(RKWorkspaceManager, ActivatingANamedWorkspaceCopiesItOverTheLiveOneInBothParts) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  workspacetest::Write(u"Culling", {{u".panel.1", u"left"}, {u".grid", u"small"}});
  workspacetest::Write(u"Culling", {{u".dbview", u"narrow"}}, VXSettingsStore::DBIDInstance());
  // The live arrangement shares .panel.1 with Culling under another value and has .stale on its
  // own. The copy must therefore overwrite the first and remove the second; merging the keys would
  // leave .stale behind.
  workspacetest::Write(workspacetest::kLive, {{u".panel.1", u"right"}, {u".stale", u"old"}});
  // Culling was written directly to the store after the manager was built, so the names are read
  // again before it is activated.
  ASSERT_TRUE(manager.LoadWorkspaces());

  ASSERT_TRUE(manager.ActivateWorkspace(u"Culling"));
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::UserKeys(u"Culling"));
  // The comparison with Culling alone would also hold if both had been changed or emptied; the
  // literal values rule that out.
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel.1", u"left"}, {u".grid", u"small"}}));
  EXPECT_EQ(workspacetest::DatabaseKeys(workspacetest::kLive), workspacetest::WithRoot({{u".dbview", u"narrow"}}));
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), std::vector<CString>{u"Culling"});
}

TEST(RKWorkspaceManager, TheLiveNameIsNeverCreatedAsANamedWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  workspacetest::Write(workspacetest::kLive, {{u".panel.1", u"open"}});
  // A null source asks for an empty workspace. Were the live name accepted here, the call would
  // wipe the arrangement in use, which the key check below would show.
  EXPECT_FALSE(manager.CreateWorkspace(workspacetest::kLive, nullptr));
  EXPECT_FALSE(manager.ActivateWorkspace(workspacetest::kLive));
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel.1", u"open"}}));
  // Activating writes the live root as well, so the live name now has the same kind of root key as
  // Keywording and must still be left out of the list.
  ASSERT_TRUE(manager.ActivateWorkspace(u"Keywording"));
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), std::vector<CString>{u"Keywording"}) << "the live root is no workspace";
}

TEST(RKWorkspaceManager, NamesSortByExactComparison) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  // Ordering goes by character code, not by language rules: A is 0x41, Z 0x5A, a 0x61, b 0x62 and
  // the umlaut 0xC4. Hence Zeta comes before alpha, the umlaut comes last, and Alpha and alpha are
  // two separate workspaces.
  for (const char16_t* name : {u"alpha", u"Zeta", u"beta", u"Alpha", u"\x00c4rger"})
    ASSERT_TRUE(manager.CreateWorkspace(name, nullptr)) << plat::ToUtf8(name);
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), (std::vector<CString>{u"Alpha", u"Zeta", u"alpha", u"beta", u"\x00c4rger"}));
}

TEST(RKWorkspaceManager, ANewWorkspaceFromAnotherCopiesEveryKeyInBothParts) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  const workspacetest::Keys user{{u".panel.1", u"left"}, {u".panel.2", u"bottom"}, {u".tree.expanded", u"yes"}};
  const workspacetest::Keys database{{u".dbview", u"narrow"}, {u".dbview.fm", u"flat"}};
  workspacetest::Write(u"A", user);
  workspacetest::Write(u"A", database, VXSettingsStore::DBIDInstance());
  // A value kept per machine is copied too.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringUM(u"workspace.A.placement", u"here"));
  // B already exists with a key that A lacks; creating it from A must replace its content, so
  // .gone may not survive.
  workspacetest::Write(u"B", {{u".gone", u"x"}});

  ASSERT_TRUE(manager.CreateWorkspace(u"B", u"A"));
  workspacetest::Keys expected = workspacetest::WithRoot(user);
  expected[u".placement"] = u"";  // a per-machine value reads as missing without the machine
  EXPECT_EQ(workspacetest::UserKeys(u"B"), expected);
  // Read with the per-machine call, the copied value is there. The default is empty, so a copy
  // that lost the value or dropped its machine would fail here.
  EXPECT_EQ(VXSettingsStore::Instance()->GetStringUM(u"workspace.B.placement", u""), CString(u"here"));
  EXPECT_EQ(workspacetest::DatabaseKeys(u"B"), workspacetest::WithRoot(database));
  EXPECT_EQ(workspacetest::UserKeys(u"A"), expected) << "the source stays as it was";
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), (std::vector<CString>{u"A", u"B"}));

  // A workspace made from itself keeps its keys.
  ASSERT_TRUE(manager.CreateWorkspace(u"A", u"A"));
  // Clearing the target before copying is right for two different names, but with source and
  // target the same it would destroy the very keys to be copied.
  EXPECT_EQ(workspacetest::UserKeys(u"A"), expected);
}

TEST(RKWorkspaceManager, NamesWithWildcardCharactersStayApartFromTheirLookAlikes) {
  if (!testsupport::InFreshProcess()) return;
  // In an SQL LIKE pattern, % matches any run of characters and _ any single one. Unescaped, a%
  // would reach all six names and a_b would also reach axb. The name a is a prefix of the others,
  // and the backslash is a common escape character that must itself be taken literally.
  const std::vector<CString> names{u"a%", u"a_b", u"ab", u"axb", u"a", u"a\\b"};
  struct Case {
    const char16_t* name;
    const char* operation;  // "copy" (into "copy"), "delete" or "create" (emptied)
  };
  const std::vector<Case> cases{{u"a%", "copy"},   {u"a_b", "copy"},   {u"a", "copy"},      {u"a%", "delete"},
                                {u"a_b", "delete"}, {u"a", "delete"}, {u"a\\b", "delete"}, {u"a_b", "create"},
                                {u"a%", "create"}};
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  for (const Case& c : cases) {
    // Here the % is meant as a wildcard: both parts lose every workspace key, including the live
    // ones and the copy made by an earlier case, so each case starts from the six names alone.
    ASSERT_TRUE(VXSettingsStore::Instance()->DeleteU(u"workspace.%"));
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->DeleteU(u"workspace.%"));
    CRKWorkspaceManager manager;
    for (const CString& name : names) {
      // Each workspace carries its own name as a value, so a key that came from a look-alike gives
      // itself away.
      workspacetest::Write(name, {{u".owner", name}});
      workspacetest::Write(name, {{u".owner", name}}, VXSettingsStore::DBIDInstance());
    }
    const std::string what = plat::ToUtf8(c.name) + " " + c.operation;
    const std::string operation = c.operation;
    if (operation == "copy") {
      ASSERT_TRUE(manager.CreateWorkspace(u"copy", c.name)) << what;
      // Exactly one owner is expected: when copying a_b, a value of axb would mean that the source
      // name had been used as a pattern.
      EXPECT_EQ(workspacetest::UserKeys(u"copy"), workspacetest::WithRoot({{u".owner", c.name}})) << what;
      EXPECT_EQ(workspacetest::DatabaseKeys(u"copy"), workspacetest::WithRoot({{u".owner", c.name}})) << what;
    } else if (operation == "delete") {
      ASSERT_TRUE(manager.DeleteWorkspace(c.name)) << what;
    } else {
      // Creating a name that already exists, without a source, empties it down to its root.
      ASSERT_TRUE(manager.CreateWorkspace(c.name, nullptr)) << what;
    }
    for (const CString& name : names) {
      // A copy only reads its source, so none of the six may change. Otherwise just the named one
      // does: a delete leaves no keys at all, a create leaves the root.
      const bool touched = name == c.name && operation != "copy";
      const workspacetest::Keys expected = operation == "delete" ? workspacetest::Keys{} : workspacetest::WithRoot({});
      EXPECT_EQ(workspacetest::UserKeys(name), touched ? expected : workspacetest::WithRoot({{u".owner", name}})) << what << ": " << plat::ToUtf8(name.GetString());
      EXPECT_EQ(workspacetest::DatabaseKeys(name), touched ? expected : workspacetest::WithRoot({{u".owner", name}}))
          << what << ": " << plat::ToUtf8(name.GetString()) << " in the database's part";
    }
  }
}

TEST(RKWorkspaceManager, NamesWithADotAreRefusedAndChangeNothing) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  // Workspace "a" with a suffix that begins as "a.b"'s keys would.
  workspacetest::Write(u"a", {{u".b.root", u"x"}, {u".b.panel", u"y"}});
  const workspacetest::Keys before = workspacetest::UserKeys(u"a");
  // The full key workspace.a.b.panel could belong to a with suffix .b.panel or to a.b with suffix
  // .panel. Refusing dots keeps that split unique; otherwise deleting a.b would take keys away
  // from a. The dot is tried inside, alone and at the end, and the empty name is refused too.
  for (const char16_t* name : {u"a.b", u".", u"a.", u""}) {
    EXPECT_FALSE(manager.CreateWorkspace(name, nullptr)) << plat::ToUtf8(name);
    EXPECT_FALSE(manager.CreateWorkspace(name, u"a")) << plat::ToUtf8(name);
    EXPECT_FALSE(manager.DeleteWorkspace(name)) << plat::ToUtf8(name);
    EXPECT_FALSE(manager.ActivateWorkspace(name)) << plat::ToUtf8(name);
    EXPECT_EQ(workspacetest::UserKeys(u"a"), before) << plat::ToUtf8(name);
  }
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), std::vector<CString>{u"a"}) << "a window's key ending in .root names no workspace";
  // The refused activations have not even created the live root.
  EXPECT_TRUE(workspacetest::UserKeys(workspacetest::kLive).empty());
}

// A second connection holds the write lock: nothing changes, and the live
// arrangement stays as it was.
TEST(RKWorkspaceManager, ATransactionThatCannotBeginChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  workspacetest::Write(u"A", {{u".panel.1", u"left"}});
  workspacetest::Write(workspacetest::kLive, {{u".panel.1", u"right"}});
  // The source is set to a name that none of the calls below uses, so a source changed by a failed
  // activation would show.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringU(CRKWorkspaceManager::kKeySource, u"B"));
  CRKSQLite other;
  ASSERT_EQ(other.Open(program.Settings().c_str(), 1, false, true, false, 1), 0);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, and holds it
  // until the transaction ends. The manager's own transactions cannot start meanwhile.
  ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);

  // The calls cover a new name, an existing one to be emptied, a deletion, and the activation of a
  // known and of an unknown name. Each must report the failure.
  EXPECT_FALSE(manager.CreateWorkspace(u"C", nullptr));
  EXPECT_FALSE(manager.CreateWorkspace(u"A", nullptr));
  EXPECT_FALSE(manager.DeleteWorkspace(u"A"));
  EXPECT_FALSE(manager.ActivateWorkspace(u"A"));
  EXPECT_FALSE(manager.ActivateWorkspace(u"D"));
  // Ends the lock before the checks, and a rollback adds no change of its own to what they read.
  ASSERT_EQ(other.Execute(u"ROLLBACK"), 0);
  other.Close();

  EXPECT_EQ(workspacetest::UserKeys(u"A"), workspacetest::WithRoot({{u".panel.1", u"left"}}));
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel.1", u"right"}}));
  // No keys at all, not even a root: the refused calls left no half-made workspace.
  EXPECT_TRUE(workspacetest::UserKeys(u"C").empty());
  EXPECT_TRUE(workspacetest::UserKeys(u"D").empty());
  EXPECT_EQ(manager.GetSourceWorkspace(), CString(u"B"));
  EXPECT_EQ(WorkspaceManagerNamesOf(manager), std::vector<CString>{u"A"});
}

// The store refuses one write half-way through the copy: the live
// arrangement deleted before it comes back.
TEST(RKWorkspaceManager, AWriteThatFailsDuringActivationLeavesTheLiveArrangement) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKWorkspaceManager manager;
  // The suffix .poison exists only in A, so the copy to the live root is what first tries to write
  // the key that the trigger refuses.
  workspacetest::Write(u"A", {{u".panel.1", u"left"}, {u".poison", u"x"}});
  workspacetest::Write(workspacetest::kLive, {{u".panel.1", u"right"}, {u".grid", u"big"}});
  // RAISE(ABORT) undoes only the failing statement and leaves the surrounding transaction open
  // with its earlier changes. The live keys already deleted therefore come back only if the whole
  // transaction is rolled back.
  ASSERT_EQ(VXSettingsStore::Instance()->GetConnection()->Execute(
                u"CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.\"key\" = 'workspace.|#ACTIVE#|.poison' "
                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);

  EXPECT_FALSE(manager.ActivateWorkspace(u"A"));
  // .grid is not in A, so its presence shows that the deletion was undone, and the old value of
  // .panel.1 shows that no copied key stayed.
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel.1", u"right"}, {u".grid", u"big"}}));
  // The source belongs to the same all-or-nothing change: it may not name A while the live
  // arrangement is still the old one.
  EXPECT_NE(manager.GetSourceWorkspace(), CString(u"A"));
}

}  // namespace
