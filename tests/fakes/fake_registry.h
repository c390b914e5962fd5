// An in-memory registry below HKEY_CURRENT_USER with faults that tests switch on by key path.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "associations/registry.h"
#include "base/text.h"

namespace vantrelo {

// Holds the keys as a tree of nodes under an unnamed root, with at most one key open at a time.
// The set-up and inspection methods work by path and pass over both the faults and the open key;
// the Registry methods test the matching fault before they touch the tree. Names match without
// regard to the case of A-Z, and listings keep the order of creation.
class FakeRegistry final : public Registry {
 public:
  // Only ReadDefaultValue looks at the type; the other methods treat all values alike.
  enum class Type { Sz, ExpandSz, Dword, Binary };
  struct Value {
    Type type = Type::Sz;
    std::string data;
  };

  // Faults, each a set of full key paths (letter case of A-Z ignored).
  struct Faults {
    std::set<std::string> create;        // OpenKey with creation fails
    std::set<std::string> openRead;      // OpenKeyReadOnly fails
    std::set<std::string> openWrite;     // OpenKey without creation fails
    std::set<std::string> write;         // WriteDefaultValue fails
    std::set<std::string> listKeys;      // GetKeyNames fails
    std::set<std::string> listValues;    // GetValueNames fails
    std::set<std::string> subKeyCount;   // HasSubKeys cannot tell
    std::set<std::string> deleteKey;     // DeleteKey fails
    std::set<std::string> deleteValue;   // DeleteDefaultValue fails
  };
  // Consulted at each call, so a fault switched on after a key was opened still takes effect.
  // Calls on the open key are matched by the path it was opened with.
  Faults faults;

  // What happened, for the tests to look at.
  std::vector<std::string> deleteAttempts;  // every DeleteKey path, in call order
  int openWhileOpen = 0;                    // a key opened or deleted while another was open

  // ---- set-up and inspection ----
  void AddKey(const std::string& path) { Make(path); }
  // Creates the key and its missing parents. An existing value is replaced in place and keeps its
  // first spelling and position: setting "Path" and then "PATH" leaves one value, named "Path".
  void SetValue(const std::string& path, const std::string& name, const std::string& data, Type type = Type::Sz) {
    Node* node = Make(path);
    for (auto& v : node->values)
      if (SameTextAscii(v.first, name)) {
        v.second = {type, data};
        return;
      }
    node->values.emplace_back(name, Value{type, data});
  }
  void SetDefault(const std::string& path, const std::string& data, Type type = Type::Sz) {
    SetValue(path, "", data, type);
  }
  bool Exists(const std::string& path) const { return Find(path) != nullptr; }
  // The value's text, or nothing when the key or value is absent.
  std::optional<std::string> Get(const std::string& path, const std::string& name = "") const {
    const Node* node = Find(path);
    if (!node) return std::nullopt;
    for (const auto& v : node->values)
      if (SameTextAscii(v.first, name)) return v.second.data;
    return std::nullopt;
  }
  // An absent key gives an empty list, just as a key without subkeys does; Exists tells them
  // apart.
  std::vector<std::string> SubKeys(const std::string& path) const {
    std::vector<std::string> names;
    if (const Node* node = Find(path))
      for (const auto& child : node->children) names.push_back(child->name);
    return names;
  }
  bool IsOpen() const { return open_ != nullptr; }

  // ---- Registry ----
  bool OpenKey(const std::string& path, bool canCreate) override {
    // The previous key is let go before the faults are tested, so a failed open leaves no key
    // open.
    BeforeOpen();
    if (canCreate) {
      // Applies even when the key already exists, and comes before Make so that a refused call
      // adds nothing to the tree.
      if (Has(faults.create, path)) return false;
      open_ = Make(path);
    } else {
      if (Has(faults.openWrite, path)) return false;
      open_ = Find(path);
    }
    // Also set when no key was found; the methods that use the path check open_ first.
    openPath_ = path;
    return open_ != nullptr;
  }
  bool OpenKeyReadOnly(const std::string& path) override {
    BeforeOpen();
    if (Has(faults.openRead, path)) return false;
    open_ = Find(path);
    openPath_ = path;
    return open_ != nullptr;
  }
  void CloseKey() override { open_ = nullptr; }

  bool WriteDefaultValue(const std::string& text) override {
    if (!open_ || Has(faults.write, openPath_)) return false;
    // Stores the text as Sz, whatever type the default value had before.
    SetDefault(openPath_, text);
    return true;
  }
  // Nothing means that no key is open or that the default value holds data that is not text: a
  // Dword with data "1" gives nothing. An absent default value, or one of any type with empty
  // data, reads as an empty string.
  std::optional<std::string> ReadDefaultValue() override {
    if (!open_) return std::nullopt;
    for (const auto& v : open_->values) {
      if (!v.first.empty()) continue;
      if (v.second.type == Type::Sz || v.second.type == Type::ExpandSz) return v.second.data;
      if (v.second.data.empty()) return std::string();
      return std::nullopt;
    }
    return std::string();
  }
  std::optional<std::vector<std::string>> GetKeyNames() override {
    if (!open_ || Has(faults.listKeys, openPath_)) return std::nullopt;
    return SubKeys(openPath_);
  }
  std::optional<std::vector<std::string>> GetValueNames() override {
    if (!open_ || Has(faults.listValues, openPath_)) return std::nullopt;
    // The default value, if set, is listed too, under its empty name.
    std::vector<std::string> names;
    for (const auto& v : open_->values) names.push_back(v.first);
    return names;
  }
  // Nothing means unknown, which a caller must keep apart from false.
  std::optional<bool> HasSubKeys() override {
    if (!open_ || Has(faults.subKeyCount, openPath_)) return std::nullopt;
    return !open_->children.empty();
  }
  // Fails when there is no default value, so a second deletion in a row returns false.
  bool DeleteDefaultValue() override {
    if (!open_ || Has(faults.deleteValue, openPath_)) return false;
    auto& values = open_->values;
    for (auto it = values.begin(); it != values.end(); ++it)
      if (it->first.empty()) {
        values.erase(it);
        return true;
      }
    return false;
  }
  bool DeleteKey(const std::string& path) override {
    if (open_) ++openWhileOpen;
    // Recorded before any check, so refused and failed deletions are listed as well.
    deleteAttempts.push_back(path);
    if (Has(faults.deleteKey, path)) return false;
    const auto [parent, leaf] = Split(path);
    Node* p = Find(parent);
    if (!p) return false;
    for (auto it = p->children.begin(); it != p->children.end(); ++it)
      if (SameTextAscii((*it)->name, leaf)) {
        // A key with subkeys is refused, so a tree has to be deleted from its leaves upwards.
        if (!(*it)->children.empty()) return false;
        p->children.erase(it);
        return true;
      }
    return false;
  }

 private:
  struct Node {
    std::string name;
    std::vector<std::pair<std::string, Value>> values;  // in the order they were first written
    // Held by pointer so that a node keeps its address when the list grows; open_ relies on this
    // while other keys are added.
    std::vector<std::unique_ptr<Node>> children;        // listed in the order they were created
  };

  static bool Has(const std::set<std::string>& paths, const std::string& path) {
    for (const std::string& p : paths)
      if (SameTextAscii(p, path)) return true;
    return false;
  }
  // "A\B" gives "A" and "B". The <= also yields an empty last part after a trailing backslash,
  // which would be looked up as a subkey of its own, so paths are given without one.
  static std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('\\', start);
      if (end == std::string::npos) end = path.size();
      parts.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    return parts;
  }
  // "A\B\C" gives "A\B" and "C". A path without a backslash has an empty parent, which Find
  // resolves to the root.
  static std::pair<std::string, std::string> Split(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return {"", path};
    return {path.substr(0, cut), path.substr(cut + 1)};
  }
  void BeforeOpen() {
    if (open_) ++openWhileOpen;
    open_ = nullptr;
  }
  // The cast changes nothing in the tree, since FindOrMake adds nodes only when make is true.
  const Node* Find(const std::string& path) const { return const_cast<FakeRegistry*>(this)->FindOrMake(path, false); }
  Node* Find(const std::string& path) { return FindOrMake(path, false); }
  Node* Make(const std::string& path) { return FindOrMake(path, true); }
  // Walks down from the root one part at a time. When making, each missing part is added at the
  // end of its parent's list with the spelling given here; otherwise the first missing part ends
  // the search with null.
  Node* FindOrMake(const std::string& path, bool make) {
    if (path.empty()) return &root_;
    Node* node = &root_;
    for (const std::string& part : Parts(path)) {
      Node* next = nullptr;
      for (auto& child : node->children)
        if (SameTextAscii(child->name, part)) next = child.get();
      if (!next) {
        if (!make) return nullptr;
        node->children.push_back(std::make_unique<Node>());
        next = node->children.back().get();
        next->name = part;
      }
      node = next;
    }
    return node;
  }

  Node root_;
  // Points into the tree that root_ owns, and is null when no key is open.
  Node* open_ = nullptr;
  std::string openPath_;
};

}  // namespace vantrelo
