// One JSON object per output line, for the test tools (read by tests/e2e/harness.py).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Builds JSON as plain text, with no tree in between. Each value is encoded when it is
// constructed, and JsonLine joins such values under keys into one object, which it prints as a
// line or hands back as a value to nest in another. Wide strings become UTF-8 before quoting.
class JsonValue {
 public:
  JsonValue(std::nullptr_t) : text_("null") {}
  JsonValue(bool b) : text_(b ? "true" : "false") {}
  JsonValue(int v) : text_(std::to_string(v)) {}
  JsonValue(long v) : text_(std::to_string(v)) {}
  JsonValue(unsigned long v) : text_(std::to_string(v)) {}
  JsonValue(unsigned v) : text_(std::to_string(v)) {}
  JsonValue(long long v) : text_(std::to_string(v)) {}
  JsonValue(unsigned long long v) : text_(std::to_string(v)) {}
  // Without this overload a string literal would convert to bool and print as true.
  JsonValue(const char* s) : text_(Quote(s)) {}
  JsonValue(const std::string& s) : text_(Quote(s)) {}
  JsonValue(const wchar_t* s) : text_(Quote(ToUtf8(s))) {}
  JsonValue(const std::wstring& s) : text_(Quote(ToUtf8(s))) {}
  // A list of values: [a,b,...].
  static JsonValue Array(const std::vector<JsonValue>& items) {
    std::string t = "[";
    for (size_t i = 0; i < items.size(); ++i) t += (i ? "," : "") + items[i].text_;
    return Raw(t + "]");
  }
  // The text must already be valid JSON, since nothing here quotes or checks it.
  static JsonValue Raw(std::string text) {
    JsonValue v(nullptr);
    v.text_ = std::move(text);
    return v;
  }
  const std::string& Text() const { return text_; }

  static std::string ToUtf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
  }

 private:
  static std::string Quote(const std::string& s) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and skip the control character
    // branch.
    for (unsigned char c : s) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    return out + "\"";
  }
  std::string text_;
};

class JsonLine {
 public:
  JsonLine& Add(const char* key, const JsonValue& value) {
    // The object stays open between calls: after Add("id", 7) text_ holds {"id":7 and Text()
    // supplies the closing brace. A repeated key is written again, not replaced.
    text_ += (text_.empty() ? "{" : ",") + JsonValue(key).Text() + ":" + value.Text();
    return *this;
  }
  std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }
  JsonValue Value() const { return JsonValue::Raw(Text()); }
  void Print() const {
    std::string line = Text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Without the flush, a reader on a pipe could wait for the line until the buffer fills or the
    // tool exits.
    std::fflush(stdout);
  }

 private:
  std::string text_;
};
