#pragma once

// Builds the XML answers. List answers get no text at all between their records, because the
// client takes every child node of the root, text nodes included, as a record.

#include <string>
#include <string_view>

namespace korvana::service {

class XmlWriter {
 public:
  explicit XmlWriter(std::string_view root);
  // Room for `capacity` bytes from the start, for a document whose size is known roughly.
  XmlWriter(std::string_view root, std::size_t capacity);

  void BeginRecord(std::string_view name);
  void EndRecord();
  void Field(std::string_view name, std::string_view text);
  // Closes the root and hands over the document.
  std::string Finish();

  // A document whose root holds only this text.
  static std::string RootText(std::string_view root, std::string_view text);

  // True when the text is valid UTF-8 made only of characters XML 1.0 allows.
  static bool CanHold(std::string_view text);

 private:
  void AppendEscaped(std::string_view text);

  std::string root_;
  std::string document_;
  std::string openRecord_;
};

}  // namespace korvana::service
