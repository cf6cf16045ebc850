#include "net/AnswerReaders.h"

#include <utility>

#include "net/AnswerStream.h"
#include "net/RecordFields.h"
#include "net/TextHelpers.h"

namespace korvana {
namespace {

// Where a field's text goes. Each is converted once, when its element has ended; a later
// element of the same name overwrites an earlier one.
TextTarget Wide(std::u16string& text) {
  return {&text, [](void* target, std::string_view bytes) {
            *static_cast<std::u16string*>(target) = Utf8ToWide(bytes);
          }};
}

TextTarget Wide(std::optional<std::u16string>& text) {
  return {&text, [](void* target, std::string_view bytes) {
            *static_cast<std::optional<std::u16string>*>(target) = Utf8ToWide(bytes);
          }};
}

// The token goes back into URLs byte for byte, so it is kept as it came, up to a zero byte.
TextTarget Bytes(std::string& text) {
  return {&text, [](void* target, std::string_view bytes) {
            *static_cast<std::string*>(target) = bytes.substr(0, bytes.find('\0'));
          }};
}

template <class Record, std::size_t N>
TextTarget FieldOf(Record& record, const Field<Record> (&fields)[N], std::string_view name) {
  for (const Field<Record>& field : fields) {
    if (name == field.name) return Wide(record.*field.member);
  }
  return {};
}

// Every child node of the root is a record; the child elements of an element record are its
// fields.
template <class Record, std::size_t N>
class ListReader final : public AnswerListener {
 public:
  explicit ListReader(const Field<Record> (&fields)[N]) : fields_(fields) {}

  void OnRootChild(bool /*element*/) override { records.emplace_back(); }
  TextTarget OnElement(int level, std::string_view name) override {
    if (level != 2 || records.empty()) return {};
    return FieldOf(records.back(), fields_, name);
  }

  std::vector<Record> records;

 private:
  const Field<Record> (&fields_)[N];
};

// The child elements of the root are the fields.
template <class Record, std::size_t N>
class SingleReader final : public AnswerListener {
 public:
  explicit SingleReader(const Field<Record> (&fields)[N]) : fields_(fields) {}

  void OnRootChild(bool /*element*/) override {}
  TextTarget OnElement(int level, std::string_view name) override {
    return level == 1 ? FieldOf(record, fields_, name) : TextTarget{};
  }

  Record record{};

 private:
  const Field<Record> (&fields_)[N];
};

class LoginReader final : public AnswerListener {
 public:
  void OnRootChild(bool /*element*/) override {}
  TextTarget OnElement(int level, std::string_view name) override {
    if (level != 1) return {};
    if (name == "View_Token") return Bytes(answer.token);
    if (name == "Id") return Wide(answer.id);
    return {};
  }

  LoginAnswer answer;
};

class ProfileReader final : public AnswerListener {
 public:
  void OnRootChild(bool /*element*/) override { answer.anyChild = true; }
  TextTarget OnElement(int level, std::string_view name) override {
    if (level != 1) return {};
    if (name == "Username") return Wide(answer.username);
    if (name == "ShopUrl") return Wide(answer.shopUrl);
    if (name == "QQAccount") return Wide(answer.qqAccount);
    return {};
  }

  ProfileAnswer answer;
};

class RootTextReader final : public AnswerListener {
 public:
  void OnRootChild(bool /*element*/) override {}
  TextTarget OnElement(int level, std::string_view /*name*/) override {
    return level == 0 ? Wide(text) : TextTarget{};
  }

  std::u16string text;
};

// The reader's result when the answer had a root, else nothing.
template <class Reader, class Result>
std::optional<Result> Read(std::string_view xml, Reader& reader, Result Reader::*result) {
  if (!StreamAnswer(xml, reader)) return std::nullopt;
  return std::move(reader.*result);
}

template <class Record, std::size_t N>
std::optional<Record> ReadSingle(std::string_view xml, const Field<Record> (&fields)[N]) {
  SingleReader<Record, N> reader(fields);
  return Read(xml, reader, &SingleReader<Record, N>::record);
}

template <class Record, std::size_t N>
std::optional<std::vector<Record>> ReadList(std::string_view xml,
                                            const Field<Record> (&fields)[N]) {
  ListReader<Record, N> reader(fields);
  return Read(xml, reader, &ListReader<Record, N>::records);
}

}  // namespace

std::optional<LoginAnswer> ReadLoginAnswer(std::string_view xml) {
  LoginReader reader;
  return Read(xml, reader, &LoginReader::answer);
}

std::optional<MemberRecord> ReadMember(std::string_view xml) {
  return ReadSingle(xml, kMemberFields);
}

std::optional<ProfileAnswer> ReadProfileAnswer(std::string_view xml) {
  ProfileReader reader;
  return Read(xml, reader, &ProfileReader::answer);
}

std::optional<TaskRecord> ReadTask(std::string_view xml) { return ReadSingle(xml, kTaskFields); }

std::optional<std::vector<TaskRecord>> ReadTaskList(std::string_view xml) {
  return ReadList(xml, kTaskFields);
}

std::optional<std::vector<TaskItemRecord>> ReadTaskItemList(std::string_view xml) {
  return ReadList(xml, kTaskItemFields);
}

std::optional<std::vector<ChatMessageRecord>> ReadChatMessageList(std::string_view xml) {
  return ReadList(xml, kChatMessageFields);
}

std::optional<std::u16string> ReadRootText(std::string_view xml) {
  RootTextReader reader;
  return Read(xml, reader, &RootTextReader::text);
}

}  // namespace korvana
