#include "fuzz/TreeAnswerReaders.h"

#include <libxml/tree.h>

#include <string_view>

#include "fuzz/TreeDocument.h"
#include "net/RecordFields.h"

namespace korvana::fuzz::tree {
namespace {

bool NameIs(const xmlNode* node, std::string_view name) {
  return node->name != nullptr && reinterpret_cast<const char*>(node->name) == name;
}

// Calls visit for every child element of parent, in document order, so a later duplicate
// overwrites an earlier one.
template <class Visit>
void ForEachChildElement(const xmlNode* parent, Visit visit) {
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) visit(child);
  }
}

// A record from the child elements of node. Only elements have fields: any other node (a text
// node between records, for one) is an empty record.
template <class Record, std::size_t N>
Record ReadRecord(const xmlNode* node, const Field<Record> (&fields)[N]) {
  Record record{};
  if (node->type != XML_ELEMENT_NODE) return record;
  ForEachChildElement(node, [&](const xmlNode* child) {
    for (const Field<Record>& field : fields) {
      if (NameIs(child, field.name)) {
        record.*field.member = TreeDocument::WideTextOf(child);
        return;
      }
    }
  });
  return record;
}

template <class Record, std::size_t N>
std::optional<Record> ReadSingle(std::string_view xml, const Field<Record> (&fields)[N]) {
  const TreeDocument document(xml);
  const xmlNode* root = document.Root();
  if (root == nullptr) return std::nullopt;
  return ReadRecord(root, fields);
}

template <class Record, std::size_t N>
std::optional<std::vector<Record>> ReadList(std::string_view xml,
                                            const Field<Record> (&fields)[N]) {
  TreeDocument document(xml);
  xmlNode* root = document.Root();
  if (root == nullptr) return std::nullopt;
  std::vector<Record> records;
  records.reserve(xmlChildElementCount(root));
  // Each record's nodes are freed as soon as it is read, so the records take the memory the
  // tree gives back instead of adding to it: a long list needs about half the memory at its peak.
  while (xmlNode* node = root->children) {
    records.push_back(ReadRecord(node, fields));
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }
  return records;
}

}  // namespace

std::optional<LoginAnswer> ReadLoginAnswer(std::string_view xml) {
  const TreeDocument document(xml);
  const xmlNode* root = document.Root();
  if (root == nullptr) return std::nullopt;
  LoginAnswer answer;
  ForEachChildElement(root, [&](const xmlNode* child) {
    // The token goes back into URLs byte for byte, so it is kept as it came.
    if (NameIs(child, "View_Token")) answer.token = TreeDocument::TextOf(child);
    if (NameIs(child, "Id")) answer.id = TreeDocument::WideTextOf(child);
  });
  return answer;
}

std::optional<MemberRecord> ReadMember(std::string_view xml) {
  return ReadSingle(xml, kMemberFields);
}

std::optional<ProfileAnswer> ReadProfileAnswer(std::string_view xml) {
  const TreeDocument document(xml);
  const xmlNode* root = document.Root();
  if (root == nullptr) return std::nullopt;
  ProfileAnswer answer;
  answer.anyChild = root->children != nullptr;
  ForEachChildElement(root, [&](const xmlNode* child) {
    if (NameIs(child, "Username")) answer.username = TreeDocument::WideTextOf(child);
    if (NameIs(child, "ShopUrl")) answer.shopUrl = TreeDocument::WideTextOf(child);
    if (NameIs(child, "QQAccount")) answer.qqAccount = TreeDocument::WideTextOf(child);
  });
  return answer;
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
  const TreeDocument document(xml);
  const xmlNode* root = document.Root();
  if (root == nullptr) return std::nullopt;
  return TreeDocument::WideTextOf(root);
}

}  // namespace korvana::fuzz::tree
