// Any bytes as a settings file, with one edit: parsing never fails, a rewrite is stable (what we
// write parses and rewrites to the same bytes), and a value we store reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "settings/ini_file.h"

using vantrelo::TIniFile;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "property violated: %s\n", what);
    abort();
  }
}

bool ValidUtf8(const std::string& s) { return vantrelo::Utf16ToUtf8(vantrelo::Utf8ToUtf16(s)) == s; }

// What a stored value reads back as once the file has been parsed again.
std::string ExpectedRead(const std::string& value) {
  std::string v = vantrelo::Trim(value);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  // A few bytes choose an edit; the rest is the file.
  const int op = fdp.ConsumeIntegralInRange(0, 2);
  const std::string section = fdp.ConsumeRandomLengthString(16);
  const std::string key = fdp.ConsumeRandomLengthString(16);
  const std::string value = fdp.ConsumeRandomLengthString(32);
  const std::string file = fdp.ConsumeRemainingBytesAsString();

  TIniFile ini = TIniFile::Parse(file);
  Check(ValidUtf8(ini.ReadString(section, key)), "read value is valid UTF-8");
  const std::string first = ini.Serialize();
  Check(TIniFile::Parse(first).Serialize() == first, "rewrite is stable");

  bool wrote = false;
  if (op == 1) wrote = ini.WriteString(section, key, value);
  if (op == 2) ini.DeleteKey(section, key);
  // A stored value keeps blanks around it in the file, so only the next rewrite is fixed.
  TIniFile reread = TIniFile::Parse(ini.Serialize());
  const std::string second = reread.Serialize();
  Check(TIniFile::Parse(second).Serialize() == second, "rewrite after an edit is stable");
  Check(reread.Encoding() == ini.Encoding(), "encoding kept");
  if (wrote) Check(reread.ReadString(section, key) == ExpectedRead(value), "stored value reads back");
  return 0;
}
