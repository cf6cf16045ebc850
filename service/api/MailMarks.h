#pragma once

// Which members may have chat messages waiting, so that a poll of a member who has none is
// answered without asking the database. Every member may have mail until a poll of his read the
// database and found nothing; a message sent to him (heard from the store's events, of this
// process or another) raises his mark again.
//
// The order makes it safe: a poll lowers the mark BEFORE it reads, and a message is told only
// after its commit. A message committed before the read is seen by the read; one committed
// after it raises the mark after the poll lowered it. A poll whose read found messages raises
// the mark again (they may stay undelivered: the poll is cut off, unacknowledged, or another
// process holds them), so only a read that finds nothing leaves a mark lowered.
//
// While the store's events do not reach this process (at start-up, and from the loss of the
// connection that hears them until it listens again) no mark is lowered, and every mark is
// raised when hearing stops: what was sent meanwhile is found by the next read.
//
// One bit per member id below the capacity (2 MiB for 16 million ids); members beyond it
// always may have mail.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvana::service {

class MailMarks {
 public:
  static constexpr std::int64_t kDefaultCapacity = std::int64_t{1} << 24;

  explicit MailMarks(std::int64_t capacity = kDefaultCapacity);

  bool MayHaveMail(std::int64_t member) const;
  // Before the poll reads the database. Nothing while not hearing.
  void Lower(std::int64_t member);
  void Raise(std::int64_t member);
  // Whether the store's events of every process reach this one; a change raises every mark.
  void Hearing(bool hearing);

 private:
  bool Covers(std::int64_t member) const { return member >= 0 && member < capacity_; }

  const std::int64_t capacity_;
  // Bit set: the member's last read found nothing and nothing was heard since.
  std::unique_ptr<std::atomic<std::uint64_t>[]> quiet_;
  // Odd while not hearing. Counts every change, so that a Lower that raced with one undoes
  // itself.
  std::atomic<std::uint64_t> epoch_{1};
};

}  // namespace korvana::service
