/*
 * Stores program releases in one table, where the highest seq is the current release. Publish adds
 * a row under a table lock and deletes older ones, while Find reads a row back in pieces without
 * opening a transaction, relying on rows never being updated. An empty result means no such
 * release from Find, and a refusal by the callback from Publish.
 */
#include "service/store/postgres/ReleaseStore.h"

namespace korvana::service::postgres {
namespace {

// Bytes of the program per round trip when a node loads a release.
constexpr std::int64_t kPieceBytes = 4 << 20;

}  // namespace

std::optional<std::int64_t> ReleaseStore::CurrentSequence() {
  const Result current = db_.Run("SELECT seq FROM releases ORDER BY seq DESC LIMIT 1");
  if (current.Rows() == 0) return std::nullopt;
  return current.Integer(0, 0);
}

std::optional<StoredRelease> ReleaseStore::Find(std::int64_t sequence) {
  const Result head = db_.Run(
      "SELECT version, version_document, program_digest, published_at, octet_length(program) "
      "FROM releases WHERE seq = $1::bigint",
      {sequence});
  if (head.Rows() == 0) return std::nullopt;
  StoredRelease release;
  release.sequence = sequence;
  release.version = head.Text(0, 0);
  release.versionDocument = head.Bytes(0, 1);
  release.programDigest = head.Bytes(0, 2);
  release.publishedAt = static_cast<std::time_t>(head.Integer(0, 3));
  const std::int64_t size = head.Integer(0, 4);
  release.program.reserve(static_cast<std::size_t>(size));
  // A release is never changed, only deleted: its pieces fit together without a snapshot.
  for (std::int64_t from = 0; from < size; from += kPieceBytes) {
    // substring counts from 1, hence from + 1. A program of 9000000 bytes takes three reads,
    // starting at 1, 4194305 and 8388609, the last returning 611392 bytes.
    const Result piece = db_.Run(
        "SELECT substring(program FROM $2::integer FOR $3::integer) FROM releases "
        "WHERE seq = $1::bigint",
        {sequence, from + 1, kPieceBytes});
    // The release was deleted between two pieces, so the part already read is dropped.
    if (piece.Rows() == 0) return std::nullopt;
    release.program += piece.Bytes(0, 0);
  }
  if (static_cast<std::int64_t>(release.program.size()) != size) {
    throw StoreError(StoreError::Kind::Failed, "a release's program changed while it was read");
  }
  return release;
}

std::optional<std::int64_t> ReleaseStore::Publish(
    const StoredRelease& release, std::time_t now,
    const std::function<bool(const StoredRelease& current)>& accept) {
  BasicTransaction<Connection> transaction(db_);
  // Plain reads go on; another publisher waits here until this one has committed, and then
  // sees what it published.
  db_.Execute("LOCK TABLE releases IN EXCLUSIVE MODE");
  const Result current = db_.Run(
      "SELECT seq, version, version_document, program_digest, published_at FROM releases "
      "ORDER BY seq DESC LIMIT 1");
  std::optional<std::int64_t> previous;
  if (current.Rows() > 0) {
    StoredRelease head;
    head.sequence = current.Integer(0, 0);
    head.version = current.Text(0, 1);
    head.versionDocument = current.Bytes(0, 2);
    head.programDigest = current.Bytes(0, 3);
    head.publishedAt = static_cast<std::time_t>(current.Integer(0, 4));
    // The callback runs with the lock held, so a slow one holds up other publishers. The head it
    // gets has no program, which was not selected, and on an empty table it is not asked at all.
    if (!accept(head)) return std::nullopt;
    previous = head.sequence;
  }
  const Result inserted = db_.Run(
      "INSERT INTO releases (version, version_document, program, program_digest, published_at) "
      "VALUES ($1, $2, $3, $4, $5::bigint) RETURNING seq",
      {release.version, release.versionDocument, release.program, release.programDigest,
       std::int64_t{now}});
  const std::int64_t sequence = inserted.Integer(0, 0);
  // The release that was current until now stays, so a node still loading it in pieces is not cut
  // off: with 5 and 6 stored, publishing 7 deletes only 5.
  if (previous) db_.Run("DELETE FROM releases WHERE seq < $1::bigint", {*previous});
  transaction.Commit();
  return sequence;
}

}  // namespace korvana::service::postgres
