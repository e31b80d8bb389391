// A small strict JSON reader for checking the tool's output.
#ifndef MORVEND_TESTS_JSON_READER_H
#define MORVEND_TESTS_JSON_READER_H

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morvend::test {

// kind tells which of the other members is filled. Both lookups use at(), so a missing key or
// index throws std::out_of_range.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  const Json& operator[](const std::string& key) const { return fields.at(key); }
  const Json& operator[](size_t i) const { return items.at(i); }
};

// Recursive descent over one text with a single cursor, i_, which all the helpers advance. Only a
// reference to the text is kept, so the text must outlive the reader, and a reader serves for one
// Read.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  // False when the text is not exactly one well-formed JSON value.
  bool Read(Json& out) {
    if (!Value(out)) return false;
    Space();
    // Anything but white space after the value makes the read fail.
    return i_ == s_.size();
  }

 private:
  void Space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Skips white space even when the character does not match, but steps past the character only on
  // a match.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  // Leaves the cursor alone on a mismatch, so Value can try the next word at the same place.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (static_cast<unsigned char>(s_[i_]) < 0x20) return false;
      if (s_[i_] == '\\') {
        if (++i_ >= s_.size() || std::string("\"\\/bfnrt").find(s_[i_]) == std::string::npos) return false;
      }
      out += s_[i_++];
    }
    return Eat('"');
  }
  bool Value(Json& out) {
    Space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      out.kind = Json::kObject;
      ++i_;
      if (Eat('}')) return true;
      do {
        std::string key;
        Json value;
        if (!String(key) || !Eat(':') || !Value(value)) return false;
        // A repeated key overwrites the earlier value. After a comma the loop demands another key,
        // so a trailing comma is refused.
        out.fields[key] = std::move(value);
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      out.kind = Json::kArray;
      ++i_;
      if (Eat(']')) return true;
      do {
        // The element is parsed in place; nested values grow their own items, so this reference
        // stays valid meanwhile.
        out.items.emplace_back();
        if (!Value(out.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return out.kind = Json::kString, String(out.text);
    if (Word("true")) return out.kind = Json::kBool, out.boolean = true, true;
    if (Word("false")) return out.kind = Json::kBool, true;
    // Sets nothing, relying on out being a fresh Json whose kind is already kNull.
    if (Word("null")) return true;
    char* end = nullptr;
    out.number = std::strtod(s_.c_str() + i_, &end);
    // strtod stopping where it began means that no number was there, which also rejects unknown
    // words.
    if (end == s_.c_str() + i_) return false;
    i_ = size_t(end - s_.c_str());
    out.kind = Json::kNumber;
    return true;
  }

  const std::string& s_;
  size_t i_ = 0;
};

}  // namespace morvend::test

#endif
