#pragma once

// Builds the XML answers. List answers get no text at all between their records, because the
// client takes every child node of the root, text nodes included, as a record. The hall answer
// built from the database passes every byte of every task through here, so the document is
// written through a cursor into room made ahead, rather than appended to piece by piece.

#include <cstring>
#include <string>
#include <string_view>

namespace korvana::service {

class XmlWriter {
 public:
  explicit XmlWriter(std::string_view root);
  // Room for `capacity` bytes from the start, for a document whose size is known roughly.
  XmlWriter(std::string_view root, std::size_t capacity);

  // The writing calls are inline: their names are literals, and copies of known length are
  // made in place rather than through calls to the library.
  void BeginRecord(std::string_view name) {
    openRecord_ = name;
    Reserve(name.size() + 2);
    PutOpening(name);
  }
  void EndRecord() {
    Reserve(openRecord_.size() + 3);
    PutClosing(openRecord_);
  }
  void Field(std::string_view name, std::string_view text) {
    Reserve(2 * name.size() + kTagsAround + text.size() * kLongestEscape);
    PutOpening(name);
    PutEscaped(text);
    PutClosing(name);
  }
  // A field whose text the service formats itself from a number or a time: nothing in it needs
  // escaping, and it is written without looking.
  void NumberField(std::string_view name, std::string_view text) {
    Reserve(2 * name.size() + kTagsAround + text.size());
    PutOpening(name);
    Put(text);
    PutClosing(name);
  }
  // Fields made by FieldText, written as they are.
  void Raw(std::string_view fields) {
    Reserve(fields.size());
    Put(fields);
  }
  // Closes the root and hands over the document.
  std::string Finish();

  // The size the document will have once finished.
  std::size_t FinishedSize() const { return used_ + root_.size() + 3; }
  // Where the document ends now; Rewind takes back everything written since.
  std::size_t Mark() const { return used_; }
  void Rewind(std::size_t mark) { used_ = mark; }
  // Writes what `write` writes, unless the finished document would then be longer than
  // `budget`: then it is taken back and the answer is false.
  template <typename Write>
  bool WriteWithin(std::size_t budget, Write&& write) {
    const std::size_t mark = Mark();
    write();
    if (FinishedSize() <= budget) return true;
    Rewind(mark);
    return false;
  }

  // One field on its own, for fields that many records of a list repeat word for word.
  static std::string FieldText(std::string_view name, std::string_view text);
  // A document whose root holds only this text.
  static std::string RootText(std::string_view root, std::string_view text);

  // True when the text is valid UTF-8 made only of characters XML 1.0 allows.
  static bool CanHold(std::string_view text);

 private:
  // Neither declaration nor root: a piece of a document.
  XmlWriter() = default;

  // The longest escape ("&#13;" for one byte).
  static constexpr std::size_t kLongestEscape = 5;
  // "<" name ">" and "</" name ">".
  static constexpr std::size_t kTagsAround = 5;

  // Makes room for `bytes` more after the cursor; the Put functions write into that room.
  void Reserve(std::size_t bytes) {
    if (document_.size() - used_ < bytes) Grow(bytes);
  }
  void Grow(std::size_t bytes);
  void Put(std::string_view text) {
    std::memcpy(document_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void PutOpening(std::string_view name) {
    char* out = document_.data() + used_;
    out[0] = '<';
    std::memcpy(out + 1, name.data(), name.size());
    out[name.size() + 1] = '>';
    used_ += name.size() + 2;
  }
  void PutClosing(std::string_view name) {
    char* out = document_.data() + used_;
    out[0] = '<';
    out[1] = '/';
    std::memcpy(out + 2, name.data(), name.size());
    out[name.size() + 2] = '>';
    used_ += name.size() + 3;
  }
  // Needs room for the text at its longest escaped.
  void PutEscaped(std::string_view text);

  std::string root_;
  std::string openRecord_;
  // Bytes [0, used_) are the document; the rest is room already made.
  std::string document_;
  std::size_t used_ = 0;
};

}  // namespace korvana::service
