/*
 * Keeps account of numbered chat messages for each direction between two members and tells which
 * were lost, repeated or altered. Sending, Refused and Received fill the sets of numbers under one
 * lock, and the totals are worked out from those sets on demand. A sender must be registered, and
 * a number recorded by Sending, before the message reaches Received, or it counts as garbled.
 */
#include "ChatLedger.h"

#include <cstdio>

#include "net/TextHelpers.h"

namespace korvana::soak {
namespace {

struct Label {
  int from = -1, to = -1, number = -1;
};

// The sender, receiver and number from a message text, or -1s when it is not a soak message.
Label ReadLabel(const std::u16string& text) {
  Label label;
  const std::string bytes = WideToUtf8(text);
  // sscanf ignores whatever follows the number, so a match proves only the head; Received compares
  // the whole text. A partial match may have filled some fields, hence the fresh label.
  if (std::sscanf(bytes.c_str(), "soak %d->%d #%d", &label.from, &label.to, &label.number) != 3) {
    return {};
  }
  return label;
}

std::string MemberName(int member) { return "m" + std::to_string(member); }

}  // namespace

std::u16string ChatLedger::Text(int from, int to, int number) {
  const std::string head =
      "soak " + std::to_string(from) + "->" + std::to_string(to) + " #" + std::to_string(number);
  // The tail mixes Chinese, a line break and characters special in URLs and forms, so an encoding
  // slip on the way changes the text and shows up as garbled.
  return Utf8ToWide(head) + u" 样品今天寄出，a=b&c 100% ?#1+1\n请查收";
}

void ChatLedger::RegisterMember(int member, const std::u16string& id) {
  std::lock_guard<std::mutex> guard(lock_);
  ids_[member] = id;
}

void ChatLedger::Sending(int from, int to, int number) {
  std::lock_guard<std::mutex> guard(lock_);
  PairOf(from, to).sent.insert(number);
}

void ChatLedger::Refused(int from, int to, int number) {
  std::lock_guard<std::mutex> guard(lock_);
  PairOf(from, to).refused.insert(number);
}

void ChatLedger::Received(int receiver, const ChatMessageRecord& message) {
  const Label label = ReadLabel(message.content);
  std::lock_guard<std::mutex> guard(lock_);
  const auto sender = ids_.find(label.from);
  // The text is rebuilt from its own label and must match exactly, and the sender id must be the
  // one registered for that member.
  const bool intact = label.number >= 0 && label.to == receiver &&
                      message.content == Text(label.from, label.to, label.number) &&
                      sender != ids_.end() && sender->second == message.senderId;
  if (!intact) {
    ++garbled_;
    return;
  }
  Pair& pair = PairOf(label.from, label.to);
  // Only sent numbers enter arrived. Three arrivals of one number leave one entry there and two
  // duplicates.
  if (!pair.sent.contains(label.number)) {
    ++garbled_;  // a message nobody sent
  } else if (!pair.arrived.insert(label.number).second) {
    ++pair.duplicates;
  }
}

// Takes no lock, like the two counts after it: the callers hold lock_ already, and a std::mutex
// must not be locked twice by one thread.
std::size_t ChatLedger::Lost() const {
  std::size_t lost = 0;
  for (const auto& [key, pair] : pairs_) {
    for (const int number : pair.sent) {
      // With 1, 2 and 3 sent, 1 arrived and 2 refused, only 3 is lost.
      lost += pair.arrived.contains(number) || pair.refused.contains(number) ? 0 : 1;
    }
  }
  return lost;
}

std::size_t ChatLedger::Duplicates() const {
  std::size_t duplicates = 0;
  for (const auto& [key, pair] : pairs_) duplicates += pair.duplicates;
  return duplicates;
}

std::size_t ChatLedger::ArrivedAfterRefusal() const {
  std::size_t arrived = 0;
  for (const auto& [key, pair] : pairs_) {
    for (const int number : pair.refused) arrived += pair.arrived.contains(number) ? 1 : 0;
  }
  return arrived;
}

// Messages still on their way count here too, as they have not arrived yet.
std::size_t ChatLedger::Outstanding() const {
  std::lock_guard<std::mutex> guard(lock_);
  return Lost();
}

bool ChatLedger::AllDeliveredOnce() const {
  std::lock_guard<std::mutex> guard(lock_);
  return Lost() == 0 && Duplicates() == 0 && garbled_ == 0;
}

void ChatLedger::Print(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::size_t accepted = 0, refused = 0, arrived = 0;
  for (const auto& [key, pair] : pairs_) {
    // Relies on every refused number having been recorded by Sending; otherwise the unsigned
    // difference could wrap.
    accepted += pair.sent.size() - pair.refused.size();
    refused += pair.refused.size();
    arrived += pair.arrived.size();
  }
  out << "  " << pairs_.size() << " directions between pairs of members; " << accepted
      << " messages sent (answered 200), " << arrived << " arrived\n"
      << "  lost: " << Lost() << ", duplicated: " << Duplicates()
      << ", garbled or stray: " << garbled_ << "\n"
      << "  sends that failed: " << refused
      << ", of them arrived all the same: " << ArrivedAfterRefusal() << "\n"
      << "  per direction, sent/arrived (duplicates after a +):\n";
  int column = 0;
  for (const auto& [key, pair] : pairs_) {
    const std::string duplicates =
        pair.duplicates > 0 ? "+" + std::to_string(pair.duplicates) : std::string();
    char cell[64];
    std::snprintf(cell, sizeof cell, "%6s->%-6s %4zu/%-4zu%s", MemberName(key.first).c_str(),
                  MemberName(key.second).c_str(), pair.sent.size() - pair.refused.size(),
                  pair.arrived.size(), duplicates.c_str());
    out << (column == 0 ? "   " : "") << cell;
    column = (column + 1) % 4;
    out << (column == 0 ? "\n" : "  ");
  }
  // Ends a row left partly filled: six directions make one row of four and one of two.
  if (column != 0) out << "\n";
}

}  // namespace korvana::soak
