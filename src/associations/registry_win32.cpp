/*
 * Implements the registry accessor over HKEY_CURRENT_USER, with one open key as the state its
 * methods share. A caller opens a key by path, then reads, writes or lists through it; without an
 * open key those calls report failure. Paths and text become wide characters on the way in and are
 * converted back on the way out. Both listings run through one enumeration loop, while deleting a
 * key goes by path and leaves the open key alone.
 */
#include <windows.h>

#include <algorithm>

#include "associations/registry.h"
#include "base/handles_win32.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {

class Win32Registry final : public Registry {
 public:
  bool OpenKey(const std::string& path, bool canCreate) override {
    // The earlier key goes first, so a failed open leaves none and later calls fail instead of
    // touching the wrong key.
    CloseKey();
    HKEY key = nullptr;
    LSTATUS status;
    if (canCreate) {
      status = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
    } else {
      status = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_ALL_ACCESS, &key);
    }
    if (status != ERROR_SUCCESS) return false;
    key_.Reset(key);
    return true;
  }

  bool OpenKeyReadOnly(const std::string& path) override {
    CloseKey();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    key_.Reset(key);
    return true;
  }

  void CloseKey() override { key_.Reset(); }

  bool WriteDefaultValue(const std::string& text) override {
    if (!key_.Get()) return false;
    std::wstring wide = Wide(text);
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);  // with its terminating null
    // The size goes to Windows as a DWORD, so longer text is refused rather than written cut
    // short.
    if (bytes > 0xFFFFFFFFu) return false;
    return RegSetValueExW(key_.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
  }

  std::optional<std::string> ReadDefaultValue() override {
    if (!key_.Get()) return std::nullopt;
    std::wstring data;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The value may grow between the size query and the read; ask again then.
    for (int attempt = 0; attempt < 8; ++attempt) {
      LSTATUS status = RegQueryValueExW(key_.Get(), nullptr, nullptr, &type, nullptr, &size);
      if (status == ERROR_FILE_NOT_FOUND) return std::string();
      if (status != ERROR_SUCCESS) return std::nullopt;
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        if (size == 0) return std::string();
        return std::nullopt;
      }
      // One character more than reported, so the buffer is never empty. A value of 10 bytes gets 6
      // characters, or 12 bytes; a read that returns 10 is cut to 5 characters, and dropping the
      // stored null leaves 4.
      data.assign(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
      status = RegQueryValueExW(key_.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
      if (status == ERROR_MORE_DATA) continue;
      if (status == ERROR_FILE_NOT_FOUND) return std::string();
      if (status != ERROR_SUCCESS) return std::nullopt;
      // Checked again, because the value may have been replaced by one of another type since the
      // size query.
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        if (got == 0) return std::string();
        return std::nullopt;
      }
      data.resize(got / sizeof(wchar_t));  // an odd last byte is no character
      while (!data.empty() && data.back() == L'\0') data.pop_back();
      return Narrow(data);
    }
    // Eight reads in a row found the value larger than its buffer.
    return std::nullopt;
  }

  std::optional<std::vector<std::string>> GetKeyNames() override {
    return ListNames([](HKEY key, DWORD index, wchar_t* name, DWORD* length) {
      return RegEnumKeyExW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  }

  std::optional<std::vector<std::string>> GetValueNames() override {
    return ListNames([](HKEY key, DWORD index, wchar_t* name, DWORD* length) {
      return RegEnumValueW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  }

  std::optional<bool> HasSubKeys() override {
    if (!key_.Get()) return std::nullopt;
    DWORD subKeys = 0;
    if (RegQueryInfoKeyW(key_.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return std::nullopt;
    return subKeys > 0;
  }

  bool DeleteDefaultValue() override {
    if (!key_.Get()) return false;
    // A null name means the default value; when the key has none, the deletion fails and this
    // returns false.
    return RegDeleteValueW(key_.Get(), nullptr) == ERROR_SUCCESS;
  }

  bool DeleteKey(const std::string& path) override {
    // RegDeleteKeyW itself refuses a key that has subkeys.
    return RegDeleteKeyW(HKEY_CURRENT_USER, Wide(path).c_str()) == ERROR_SUCCESS;
  }

 private:
  // Enumerates names with `enumerate` until the registry says there are no more. The longest
  // name is asked for first; a name that grew in the meantime gets a larger buffer.
  template <typename Enumerate>
  std::optional<std::vector<std::string>> ListNames(Enumerate enumerate) {
    if (!key_.Get()) return std::nullopt;
    DWORD maxKeyName = 0;
    DWORD maxValueName = 0;
    if (RegQueryInfoKeyW(key_.Get(), nullptr, nullptr, nullptr, nullptr, &maxKeyName, nullptr, nullptr,
                         &maxValueName, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return std::nullopt;
    // The reported lengths leave out the terminating null, hence the one added; the least size is
    // 256.
    std::wstring buffer(std::max<DWORD>(std::max(maxKeyName, maxValueName), 255) + 1, L'\0');
    std::vector<std::string> names;
    for (DWORD index = 0;;) {
      // Set anew for each call: it goes in as the buffer's room with the null and comes back as
      // the name's length without it.
      DWORD length = static_cast<DWORD>(buffer.size());
      LSTATUS status = enumerate(key_.Get(), index, buffer.data(), &length);
      if (status == ERROR_NO_MORE_ITEMS) return names;
      if (status == ERROR_MORE_DATA) {
        if (buffer.size() >= 32768) return std::nullopt;  // longer than any registry name
        // The index stays, so the same name is asked for again. From 256 the buffer doubles up to
        // 32768, and a name that still does not fit ends the listing with nothing.
        buffer.assign(buffer.size() * 2, L'\0');
        continue;
      }
      if (status != ERROR_SUCCESS) return std::nullopt;
      names.push_back(Narrow(std::wstring_view(buffer.data(), length)));
      ++index;
    }
  }

  TKeyHandle key_;  // the open key, closed on every path
};

}  // namespace

std::unique_ptr<Registry> MakeWin32Registry() { return std::make_unique<Win32Registry>(); }

}  // namespace vantrelo
