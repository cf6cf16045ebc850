#include "service/api/MailMarks.h"

namespace korvana::service {
namespace {

constexpr std::int64_t kBitsPerWord = 64;

std::uint64_t Bit(std::int64_t member) {
  return std::uint64_t{1} << static_cast<unsigned>(member % kBitsPerWord);
}

}  // namespace

MailMarks::MailMarks(std::int64_t capacity)
    : capacity_(capacity < 0 ? 0 : capacity),
      quiet_(new std::atomic<std::uint64_t>[static_cast<std::size_t>(
          (capacity_ + kBitsPerWord - 1) / kBitsPerWord)]()) {}

bool MailMarks::MayHaveMail(std::int64_t member) const {
  if (!Covers(member) || epoch_.load() % 2 == 1) return true;
  return (quiet_[static_cast<std::size_t>(member / kBitsPerWord)].load() & Bit(member)) == 0;
}

void MailMarks::Lower(std::int64_t member) {
  if (!Covers(member)) return;
  const std::uint64_t epoch = epoch_.load();
  if (epoch % 2 == 1) return;
  std::atomic<std::uint64_t>& word = quiet_[static_cast<std::size_t>(member / kBitsPerWord)];
  word.fetch_or(Bit(member));
  // Hearing stopped (or stopped and started again) meanwhile: the wipe may have come before
  // this bit was set.
  if (epoch_.load() != epoch) word.fetch_and(~Bit(member));
}

void MailMarks::Raise(std::int64_t member) {
  if (!Covers(member)) return;
  quiet_[static_cast<std::size_t>(member / kBitsPerWord)].fetch_and(~Bit(member));
}

void MailMarks::Hearing(bool hearing) {
  std::uint64_t epoch = epoch_.load();
  // Into the new state first, then wipe: a Lower that set its bit after the wipe sees the new
  // epoch and undoes it.
  while (!epoch_.compare_exchange_weak(epoch,
                                       epoch % 2 == (hearing ? 1u : 0u) ? epoch + 1 : epoch + 2)) {
  }
  const std::size_t words = static_cast<std::size_t>((capacity_ + kBitsPerWord - 1) / kBitsPerWord);
  for (std::size_t i = 0; i < words; ++i) quiet_[i].store(0);
}

}  // namespace korvana::service
