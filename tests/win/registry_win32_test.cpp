// The Windows registry accessor against the real registry, in a private key that is removed after
// each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "associations/registry.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

// Runs the registry accessor on keys below one key of the current user, while raw Windows calls
// prepare what it reads and check what it wrote. An error made alike in its reading and writing
// would otherwise cancel out. The accessor works on one current key: an open call comes first, the
// value and listing calls act on the key last opened, and CloseKey ends that. Deletion of a key
// takes a path instead.
const std::string kBase = "Software\\Classes\\Vantrelo.AccessorTest";

class Win32RegistryTest : public ::testing::Test {
 protected:
  // Clears what a test run broken off earlier may have left. The result is ignored, as the key is
  // normally absent.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kBase).c_str()); }
  void TearDown() override {
    registry.reset();  // closes any key still open
    // Windows removes a deleted key only once its last handle is closed, so the accessor goes
    // first.
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kBase).c_str());
  }

  // Writes a value directly, bypassing the accessor.
  static void RawSet(const std::string& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Creates missing parent keys as well. A failed ASSERT leaves just this helper, and the
    // calling test runs on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static bool RawExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static std::wstring RawDefault(const std::string& path) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    // "<absent>" stands for each failure: no key, no default value, a type other than REG_SZ, or
    // text too long for the buffer.
    if (RegGetValueW(HKEY_CURRENT_USER, Wide(path).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
      return L"<absent>";
    return buffer;
  }

  std::unique_ptr<Registry> registry = MakeWin32Registry();
};

TEST_F(Win32RegistryTest, CreatesNestedKeysAndReadsBackNonAsciiText) {
  const std::string command = kBase + "\\shell\\open\\command";
  const std::string text = "\"C:\\Label Tools\\\xC3\x89tiquette \xE2\x82\xAC\\vantrelo.exe\" \"%1\"";  // É, €

  EXPECT_FALSE(registry->OpenKey(command, false));  // opening without creation needs the key
  EXPECT_FALSE(registry->OpenKeyReadOnly(command));
  ASSERT_TRUE(registry->OpenKey(command, true));
  ASSERT_TRUE(registry->WriteDefaultValue(text));
  registry->CloseKey();
  // Writing without an open key reports false and raises nothing.
  EXPECT_FALSE(registry->WriteDefaultValue("no key open"));

  // Read past the accessor as UTF-16, which shows that its UTF-8 text was converted on the way in
  // and not stored byte by byte.
  EXPECT_EQ(RawDefault(command), Wide(text));
  EXPECT_TRUE(RawExists(kBase + "\\shell\\open"));
  ASSERT_TRUE(registry->OpenKeyReadOnly(command));
  EXPECT_EQ(registry->ReadDefaultValue(), text);
  EXPECT_FALSE(registry->WriteDefaultValue("read only"));
  EXPECT_EQ(RawDefault(command), Wide(text));
}

TEST_F(Win32RegistryTest, ReadsTheDefaultValueByItsType) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    std::optional<std::string> expected;
  };
  // Gives the UTF-16 bytes of a text with a chosen number of nulls. "Vantrelo.RawFile" has 16
  // characters, so 32 bytes without a null and 34 with one.
  auto bytes = [](const std::wstring& s, size_t extraNulls) {
    std::vector<BYTE> b(reinterpret_cast<const BYTE*>(s.data()),
                        reinterpret_cast<const BYTE*>(s.data()) + s.size() * sizeof(wchar_t));
    b.resize(b.size() + extraNulls * sizeof(wchar_t), 0);
    return b;
  };
  // Text reads the same with or without its stored null, and %TEMP% stays unexpanded. Numbers and
  // bytes give no value, but an empty value reads as empty text whatever its type.
  const Case cases[] = {
      {"text", REG_SZ, bytes(L"Vantrelo.RawFile", 1), "Vantrelo.RawFile"},
      {"text without its null", REG_SZ, bytes(L"Vantrelo.RawFile", 0), "Vantrelo.RawFile"},
      {"unexpanded text", REG_EXPAND_SZ, bytes(L"%TEMP%\\x", 1), "%TEMP%\\x"},
      {"empty text", REG_SZ, {}, ""},
      {"number", REG_DWORD, {1, 0, 0, 0}, std::nullopt},
      {"bytes", REG_BINARY, {0x56, 0x61}, std::nullopt},
      {"no bytes", REG_BINARY, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same default value, its type included.
    RawSet(kBase, nullptr, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    ASSERT_TRUE(registry->OpenKeyReadOnly(kBase));
    EXPECT_EQ(registry->ReadDefaultValue(), c.expected);
    registry->CloseKey();
  }

  // A key without a default value reads as empty text.
  RawSet(kBase + "\\bare", L"named", REG_SZ, L"x", 4);
  ASSERT_TRUE(registry->OpenKeyReadOnly(kBase + "\\bare"));
  EXPECT_EQ(registry->ReadDefaultValue(), "");
}

TEST_F(Win32RegistryTest, ListsSubkeysAndValuesWithTheDefaultValueUnnamed) {
  ASSERT_TRUE(registry->OpenKey(kBase + "\\.zpl", true));
  registry->CloseKey();
  ASSERT_TRUE(registry->OpenKey(kBase + "\\.\xC3\xA9tq", true));  // ".étq"
  registry->CloseKey();
  // A name far longer than the others shows whether the listing makes room for the longest one.
  const std::string longName(200, 'k');
  ASSERT_TRUE(registry->OpenKey(kBase + "\\" + longName, true));
  registry->CloseKey();
  // The size is in bytes: one character and its null, two bytes each, make 4.
  RawSet(kBase, nullptr, REG_SZ, L"d", 4);
  RawSet(kBase, L"Content Type", REG_SZ, L"t", 4);

  ASSERT_TRUE(registry->OpenKeyReadOnly(kBase));
  auto keys = registry->GetKeyNames();
  ASSERT_TRUE(keys.has_value());
  // The order of the listing is not relied on.
  std::sort(keys->begin(), keys->end());
  // std::string compares bytes as unsigned, so z comes before the byte C3.
  EXPECT_EQ(*keys, (std::vector<std::string>{".zpl", ".\xC3\xA9tq", longName}));
  auto values = registry->GetValueNames();
  ASSERT_TRUE(values.has_value());
  std::sort(values->begin(), values->end());
  EXPECT_EQ(*values, (std::vector<std::string>{"", "Content Type"}));
  EXPECT_EQ(registry->HasSubKeys(), true);

  // Opened without closing the former key; the answers below are about the new one.
  ASSERT_TRUE(registry->OpenKeyReadOnly(kBase + "\\.zpl"));
  EXPECT_EQ(registry->HasSubKeys(), false);
  // A key with nothing in it gives an empty list, which differs from no value at all.
  EXPECT_EQ(registry->GetKeyNames(), std::vector<std::string>{});
  EXPECT_EQ(registry->GetValueNames(), std::vector<std::string>{});
}

TEST_F(Win32RegistryTest, DeletesOnlyKeysWithoutSubkeysAndTheDefaultValueAlone) {
  RawSet(kBase + "\\.zpl", nullptr, REG_SZ, L"v", 4);
  RawSet(kBase + "\\.zpl", L"Content Type", REG_SZ, L"t", 4);
  RawSet(kBase + "\\.zpl\\OpenWithProgids", nullptr, REG_SZ, L"p", 4);

  EXPECT_FALSE(registry->DeleteKey(kBase + "\\.zpl"));  // has a subkey
  EXPECT_TRUE(RawExists(kBase + "\\.zpl\\OpenWithProgids"));
  EXPECT_FALSE(registry->DeleteKey(kBase + "\\.missing"));

  // Deleting a value needs the key open for writing, hence OpenKey; false keeps it from creating
  // the key.
  ASSERT_TRUE(registry->OpenKey(kBase + "\\.zpl", false));
  EXPECT_TRUE(registry->DeleteDefaultValue());
  registry->CloseKey();
  EXPECT_EQ(RawDefault(kBase + "\\.zpl"), L"<absent>");
  ASSERT_TRUE(registry->OpenKeyReadOnly(kBase + "\\.zpl"));
  // The named value has to survive the deletion of the default one.
  EXPECT_EQ(registry->GetValueNames(), std::vector<std::string>{"Content Type"});
  registry->CloseKey();

  // The subkey goes first, since its parent was refused above while it had one.
  EXPECT_TRUE(registry->DeleteKey(kBase + "\\.zpl\\OpenWithProgids"));
  EXPECT_TRUE(registry->DeleteKey(kBase + "\\.ZPL"));  // names are found whatever their case
  EXPECT_FALSE(RawExists(kBase + "\\.zpl"));
}

}  // namespace
}  // namespace vantrelo
