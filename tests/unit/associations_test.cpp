/*
 * Runs RegisterAssociations and UnregisterAssociations against a fake registry and checks the
 * keys, the remembered setting and the change notifications they leave behind. The fixture hands
 * both routines one platform made of the registry, an executable path and two recording callbacks.
 * Tests prepare keys or faults, call the Register or Unregister helper, then read the registry and
 * the recorded calls. Tests that loop over cases share one fixture object, so each round has to
 * replace the registry and reset the records it checks before it plants faults.
 */
#include "associations/associations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fake_registry.h"

namespace vantrelo {
namespace {

using Type = FakeRegistry::Type;

const std::string kClasses = "Software\\Classes";
const std::string kClass = kClasses + "\\Vantrelo.RawFile";
const std::string kIcon = kClass + "\\DefaultIcon";
const std::string kShell = kClass + "\\shell";
const std::string kOpen = kShell + "\\open";
const std::string kCommand = kOpen + "\\command";
// The blank in the path makes the quotes in the icon and command values matter, and the two UTF-8
// bytes cover a non-ASCII path. The hex escape ends at the "t"; a following letter from a to f
// would be read as part of it.
const std::string kExe = "C:\\Program Files\\\xC3\x89tiquettes\\vantrelo.exe";  // "Étiquettes"

// The name carries its own dot, so the same helper also builds keys that are not extensions, such
// as "zpl_auto_file", and paths below an extension key.
std::string Ext(const std::string& name) { return kClasses + "\\" + name; }

class AssociationsTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so a platform must not outlive the test that asked for it.
  AssociationPlatform Platform() {
    return {registry, kExe,
            [this](const std::string& section, const std::string& key, const std::string& value) {
              // Recorded before the result is returned, so a refused write still counts as an
              // attempt.
              settingWrites.emplace_back(section, key, value);
              return settingsWritable;
            },
            [this] { ++notifications; }};
  }

  // Both routines must leave no key open and open one key at a time.
  bool Register(const std::string& list) {
    bool result = RegisterAssociations(list, Platform());
    EXPECT_FALSE(registry.IsOpen());
    EXPECT_EQ(registry.openWhileOpen, 0);
    return result;
  }
  // Returns the removed extensions as one comma-separated string, without their dots and in the
  // order the keys were listed.
  std::string Unregister() {
    std::string result = UnregisterAssociations(Platform());
    EXPECT_FALSE(registry.IsOpen());
    EXPECT_EQ(registry.openWhileOpen, 0);
    return result;
  }

  // The class keys as registration leaves them.
  void AddClassKeys() {
    registry.SetDefault(kClass, "Raw Printer File");
    registry.SetDefault(kIcon, "\"" + kExe + "\",0");
    registry.SetDefault(kCommand, "\"" + kExe + "\" \"%1\"");
  }
  // The open and command keys are not asked for by name because they lie below the shell key.
  bool AnyClassKey() const {
    return registry.Exists(kClass) || registry.Exists(kIcon) || registry.Exists(kShell);
  }

  FakeRegistry registry;
  std::vector<std::tuple<std::string, std::string, std::string>> settingWrites;
  bool settingsWritable = true;
  int notifications = 0;
};

// ---- registration ----

TEST_F(AssociationsTest, RegistrationWritesClassAndExtensionKeysAndRemembersTheList) {
  // The pieces are split at blanks and semicolons, lose a leading "*." or ".", and are
  // lower-cased. "ZPL" and ".zpl" thus become the same extension, leaving zpl and prn in order of
  // first appearance.
  ASSERT_TRUE(Register("ZPL; *.prn .zpl"));

  EXPECT_EQ(registry.Get(kClass), "Raw Printer File");
  EXPECT_EQ(registry.Get(kIcon), "\"" + kExe + "\",0");
  EXPECT_EQ(registry.Get(kCommand), "\"" + kExe + "\" \"%1\"");
  EXPECT_EQ(registry.Get(kShell), std::nullopt);  // intermediate keys hold no value
  EXPECT_EQ(registry.Get(kOpen), std::nullopt);
  // Subkeys are listed in order of creation, so this also checks that the class is written before
  // the extensions that point to it.
  EXPECT_EQ(registry.SubKeys(kClasses), (std::vector<std::string>{"Vantrelo.RawFile", ".zpl", ".prn"}));
  EXPECT_EQ(registry.Get(Ext(".zpl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".prn")), "Vantrelo.RawFile");

  using W = std::tuple<std::string, std::string, std::string>;
  EXPECT_EQ(settingWrites, (std::vector<W>{{"Settings", "AssociatedExtensions", "zpl,prn"}}));
  EXPECT_EQ(notifications, 1);
}

TEST_F(AssociationsTest, RegistrationStopsAtTheFirstFailureAndKeepsWhatWasWritten) {
  struct Case {
    const char* what;
    std::function<void(FakeRegistry::Faults&)> fault;
    std::vector<std::string> written;  // keys whose default value is in place afterwards
    std::vector<std::string> absent;   // keys never reached
  };
  // Each case breaks the sequence class, icon, command, extensions at a later point. The odd
  // capitals in the second case still have to hit the command key, as key names ignore case. In
  // the last case .prn stands in neither list: only its value is refused, so the key itself may
  // exist.
  const Case cases[] = {
      {"class key cannot be created", [](auto& f) { f.create.insert(kClass); }, {}, {kClass, kIcon, Ext(".zpl")}},
      {"command key cannot be created",
       [](auto& f) { f.create.insert("software\\classes\\vantrelo.rawfile\\SHELL\\open\\command"); },
       {kClass, kIcon},
       {kCommand, Ext(".zpl"), Ext(".prn"), Ext(".epl")}},
      {"second extension key cannot be created", [](auto& f) { f.create.insert(Ext(".prn")); },
       {kClass, kIcon, kCommand, Ext(".zpl")},
       {Ext(".prn"), Ext(".epl")}},
      {"value of the second extension cannot be written", [](auto& f) { f.write.insert(Ext(".prn")); },
       {kClass, kIcon, kCommand, Ext(".zpl")},
       {Ext(".epl")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry also drops the previous case's faults, so it has to come before the next
    // fault is set.
    registry = FakeRegistry();
    settingWrites.clear();
    notifications = 0;
    c.fault(registry.faults);

    EXPECT_FALSE(Register("zpl,prn,epl"));
    for (const std::string& key : c.written) EXPECT_TRUE(registry.Get(key).has_value()) << key;
    for (const std::string& key : c.absent) EXPECT_FALSE(registry.Exists(key)) << key;
    // Holds in all four cases: .prn is either never reached, not created, or created without its
    // value.
    EXPECT_EQ(registry.Get(Ext(".prn")), std::nullopt);
    // The list is remembered and the change announced only after every key has been written.
    EXPECT_TRUE(settingWrites.empty());
    EXPECT_EQ(notifications, 0);
  }
}

TEST_F(AssociationsTest, RegistrationRefusesAListWithoutAnExtensionOrAnExtensionNoKeyCanBear) {
  // The first three lists hold nothing but separators, stars and dots. The last starts with a
  // valid zpl, but a backslash separates registry keys and cannot be part of a key name. Since zpl
  // must not be written either, the whole list has to be checked before the first key is created.
  for (const char* list : {"", " ,; ;,", "*. * .", "zpl,lbl\\..\\sub"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(Register(list));
    EXPECT_TRUE(registry.SubKeys("").empty());
    EXPECT_TRUE(settingWrites.empty());
    EXPECT_EQ(notifications, 0);
  }
}

TEST_F(AssociationsTest, RegistrationSucceedsWhenTheSettingsFileCannotBeWritten) {
  settingsWritable = false;
  EXPECT_TRUE(Register("zpl"));
  // The write was tried once and refused. Unlike a failed registry write, this changes neither the
  // result nor the notification.
  EXPECT_EQ(settingWrites.size(), 1u);
  EXPECT_EQ(notifications, 1);
}

TEST_F(AssociationsTest, AnExtensionKeyWithOtherContentKeepsItThroughRegistrationAndLosesOnlyItsDefaultValue) {
  registry.SetDefault(Ext(".zpl"), "OtherApp.Label");
  registry.SetValue(Ext(".zpl"), "Content Type", "text/plain");
  // The extra value and this subkey each give the extension key content that must survive, so
  // unregistration may not delete the key whole.
  registry.SetValue(Ext(".zpl\\OpenWithProgids"), "OtherApp.Label", "");

  ASSERT_TRUE(Register("zpl"));
  EXPECT_EQ(registry.Get(Ext(".zpl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".zpl"), "Content Type"), "text/plain");
  EXPECT_EQ(registry.Get(Ext(".zpl\\OpenWithProgids"), "OtherApp.Label"), "");

  EXPECT_EQ(Unregister(), "zpl");
  EXPECT_EQ(registry.Get(Ext(".zpl")), std::nullopt);  // the earlier value is not restored
  EXPECT_EQ(registry.Get(Ext(".zpl"), "Content Type"), "text/plain");
  EXPECT_TRUE(registry.Exists(Ext(".zpl\\OpenWithProgids")));
  EXPECT_FALSE(AnyClassKey());
}

TEST_F(AssociationsTest, RegisterThenUnregisterLeavesNothingAndQuotesAnExtensionWithAQuote) {
  ASSERT_TRUE(Register("zpl a\"b"));
  EXPECT_EQ(registry.Get(Ext(".a\"b")), "Vantrelo.RawFile");
  // An extension containing a quote is put in quotes with the inner quote doubled, so a"b comes
  // back as "a""b" while zpl stays bare.
  EXPECT_EQ(Unregister(), "zpl,\"a\"\"b\"");
  EXPECT_TRUE(registry.SubKeys(kClasses).empty());
  EXPECT_EQ(notifications, 2);
}

// ---- unregistration ----

TEST_F(AssociationsTest, UnregistrationRemovesOnlyKeysThatPointToTheClass) {
  // Each key tests one rule. The class name is compared without regard to case, and expandable
  // text counts as text. The .ipl and .lbl keys hold a further value or a subkey, so they lose
  // only their default value yet are still reported as removed.
  registry.SetDefault(Ext(".ZPL"), "Vantrelo.RawFile");
  registry.SetDefault(Ext(".txt"), "txtfile");
  registry.SetDefault(Ext(".epl"), "vantrelo.rawfile");
  registry.SetDefault(Ext(".prn"), "Vantrelo.RawFile ");  // trailing blank: another class
  registry.SetDefault(Ext(".dpl"), "Vantrelo.RawFile", Type::ExpandSz);
  registry.SetDefault(Ext(".bin"), "", Type::Binary);     // empty, not text: not ours, no error
  registry.AddKey(Ext(".none"));                           // no default value at all
  registry.SetDefault(Ext("zpl_auto_file"), "Vantrelo.RawFile");  // not an extension key
  registry.SetDefault(Ext(".ipl"), "Vantrelo.RawFile");
  registry.SetValue(Ext(".ipl"), "Content Type", "application/octet-stream");
  registry.SetDefault(Ext(".lbl"), "Vantrelo.RawFile");
  registry.AddKey(Ext(".lbl\\OpenWithProgids"));
  registry.SetDefault(Ext("."), "Vantrelo.RawFile");  // removed, but names no extension
  AddClassKeys();

  EXPECT_EQ(Unregister(), "zpl,epl,dpl,ipl,lbl");
  EXPECT_FALSE(registry.Exists(Ext(".")));
  EXPECT_EQ(notifications, 1);

  for (const char* gone : {".ZPL", ".epl", ".dpl"}) EXPECT_FALSE(registry.Exists(Ext(gone))) << gone;
  EXPECT_EQ(registry.Get(Ext(".txt")), "txtfile");
  EXPECT_EQ(registry.Get(Ext(".prn")), "Vantrelo.RawFile ");
  EXPECT_TRUE(registry.Exists(Ext(".bin")));
  EXPECT_TRUE(registry.Exists(Ext(".none")));
  EXPECT_EQ(registry.Get(Ext("zpl_auto_file")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".ipl")), std::nullopt);
  EXPECT_EQ(registry.Get(Ext(".ipl"), "Content Type"), "application/octet-stream");
  EXPECT_EQ(registry.Get(Ext(".lbl")), std::nullopt);
  EXPECT_TRUE(registry.Exists(Ext(".lbl\\OpenWithProgids")));

  // The class keys go deepest first, after every extension key.
  const std::vector<std::string> classOrder = {kCommand, kOpen, kShell, kIcon, kClass};
  // Stops the test if there are fewer than five attempts, because stepping back five from the end
  // would then leave the vector.
  ASSERT_GE(registry.deleteAttempts.size(), classOrder.size());
  EXPECT_EQ(std::vector<std::string>(registry.deleteAttempts.end() - 5, registry.deleteAttempts.end()), classOrder);
  EXPECT_FALSE(AnyClassKey());
}

TEST_F(AssociationsTest, UnregistrationKeepsTheClassKeyAndShellWhenAnotherVerbIsThere) {
  AddClassKeys();
  // The second verb keeps the shell key non-empty, and that in turn keeps the class key. The open
  // key loses its only child and goes, as does the icon key, which lies on another branch.
  registry.SetDefault(kShell + "\\print\\command", "notepad.exe /p \"%1\"");
  registry.SetDefault(Ext(".zpl"), "Vantrelo.RawFile");

  EXPECT_EQ(Unregister(), "zpl");
  EXPECT_FALSE(registry.Exists(kCommand));
  EXPECT_FALSE(registry.Exists(kOpen));
  EXPECT_FALSE(registry.Exists(kIcon));
  EXPECT_EQ(registry.Get(kClass), "Raw Printer File");
  EXPECT_EQ(registry.Get(kShell + "\\print\\command"), "notepad.exe /p \"%1\"");
}

TEST_F(AssociationsTest, UnregistrationStopsAtAFailedListingAndReportsWhatWasRemoved) {
  struct Case {
    const char* what;
    std::function<void(FakeRegistry&)> fault;
    const char* removed;
    std::vector<std::string> kept;
  };
  // A failed listing ends the run, unlike a key that cannot be opened or changed, which is merely
  // skipped. What was removed before the failure is still reported: nothing in the first case, zpl
  // and epl in the others.
  const Case cases[] = {
      {"classes cannot be listed", [](FakeRegistry& r) { r.faults.listKeys.insert(kClasses); }, "",
       {Ext(".zpl"), Ext(".epl"), Ext(".dpl")}},
      {"values of a key of ours cannot be listed",
       [](FakeRegistry& r) {
         r.SetDefault(Ext(".bad"), "Vantrelo.RawFile");
         r.faults.listValues.insert(Ext(".bad"));
       },
       "zpl,epl", {Ext(".bad"), Ext(".dpl")}},
      {"subkeys of a key of ours cannot be counted",
       [](FakeRegistry& r) {
         r.SetDefault(Ext(".bad"), "Vantrelo.RawFile");
         r.faults.subKeyCount.insert(Ext(".bad"));
       },
       "zpl,epl", {Ext(".bad"), Ext(".dpl")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registry = FakeRegistry();
    notifications = 0;
    registry.SetDefault(Ext(".zpl"), "Vantrelo.RawFile");
    registry.SetDefault(Ext(".epl"), "Vantrelo.RawFile");
    // Must run between .epl and .dpl, because listing follows creation order: the keys before the
    // fault are removed and .dpl after it is not.
    c.fault(registry);  // a faulty key comes third in the listing, if any
    registry.SetDefault(Ext(".dpl"), "Vantrelo.RawFile");
    AddClassKeys();

    EXPECT_EQ(Unregister(), c.removed);
    for (const std::string& key : c.kept) EXPECT_TRUE(registry.Exists(key)) << key;
    EXPECT_EQ(registry.Get(Ext(".dpl")), "Vantrelo.RawFile");
    // The class has to stay while extension keys that were never examined may still point to it.
    EXPECT_EQ(registry.Get(kCommand), "\"" + kExe + "\" \"%1\"");  // class keys kept
    EXPECT_EQ(notifications, 1);
  }
}

TEST_F(AssociationsTest, UnregistrationSkipsKeysItCannotOpenOrChangeAndGoesOn) {
  // Another program's key whose default value is a number, listed before ours: not ours, and no
  // reason to leave ours behind.
  registry.SetDefault(Ext(".abc"), "\x01", Type::Dword);
  registry.SetDefault(Ext(".zpl"), "Vantrelo.RawFile");
  registry.faults.openRead.insert(Ext(".zpl"));
  registry.SetDefault(Ext(".epl"), "Vantrelo.RawFile");
  registry.faults.deleteKey.insert(Ext(".epl"));
  registry.SetDefault(Ext(".dpl"), "Vantrelo.RawFile");
  registry.SetDefault(Ext(".ipl"), "Vantrelo.RawFile");
  // With a further value the key cannot be deleted whole, so unregistration must open it for
  // writing and delete the default value. That is the path on which the faults for .ipl and .lbl
  // strike; .prn takes it without a fault.
  registry.SetValue(Ext(".ipl"), "x", "1");
  registry.faults.openWrite.insert(Ext(".ipl"));
  registry.SetDefault(Ext(".lbl"), "Vantrelo.RawFile");
  registry.SetValue(Ext(".lbl"), "x", "1");
  registry.faults.deleteValue.insert(Ext(".lbl"));
  registry.SetDefault(Ext(".prn"), "Vantrelo.RawFile");
  registry.SetValue(Ext(".prn"), "x", "1");
  AddClassKeys();

  // A key still pointing to the class is not reported as removed.
  EXPECT_EQ(Unregister(), "dpl,prn");
  EXPECT_EQ(registry.Get(Ext(".zpl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".epl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".ipl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".lbl")), "Vantrelo.RawFile");
  EXPECT_EQ(registry.Get(Ext(".prn"), "x"), "1");
  EXPECT_TRUE(registry.Exists(Ext(".abc")));
  // The class keys go even though four extension keys still point to the class, since the listing
  // itself ran to its end.
  EXPECT_FALSE(AnyClassKey());
}

TEST_F(AssociationsTest, UnregistrationWithoutExtensionKeysStillRemovesLeftoverClassKeys) {
  for (bool classesReadable : {true, false}) {
    SCOPED_TRACE(classesReadable ? "classes readable" : "classes cannot be opened");
    registry = FakeRegistry();
    notifications = 0;
    // Only the icon key is planted, as a partial leftover, so removal must cope with missing
    // command and class values.
    registry.SetDefault(kIcon, "\"" + kExe + "\",0");
    registry.SetDefault(Ext(".zpl"), "Vantrelo.RawFile");
    if (!classesReadable) registry.faults.openRead.insert(kClasses);

    // When the classes key cannot be opened, no extension is found and .zpl stays, yet the class
    // keys are still deleted. A listing that fails after a successful open keeps them instead.
    EXPECT_EQ(Unregister(), classesReadable ? "zpl" : "");
    EXPECT_FALSE(AnyClassKey());
    EXPECT_EQ(registry.Exists(Ext(".zpl")), !classesReadable);
    EXPECT_EQ(notifications, 1);
  }
  // With no keys at all, unregistration must still return normally and report nothing.
  registry = FakeRegistry();
  EXPECT_EQ(Unregister(), "");
}

}  // namespace
}  // namespace vantrelo
