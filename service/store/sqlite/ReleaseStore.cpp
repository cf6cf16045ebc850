/*
 * Keeps releases as rows numbered by seq, where the highest seq is the current one. Publish reads
 * that head, lets the caller's accept judge it, inserts the new row and prunes old ones inside one
 * write transaction, so a refusal or a failure leaves the table as it was. CurrentSequence and
 * Find are single reads that give nullopt when no row matches.
 */
#include "service/store/sqlite/ReleaseStore.h"

#include "service/store/sqlite/Statement.h"
#include "service/store/sqlite/WriteTransaction.h"

namespace korvana::service::sqlite {

std::optional<std::int64_t> ReleaseStore::CurrentSequence() {
  Statement current(database_, "SELECT seq FROM releases ORDER BY seq DESC LIMIT 1");
  if (!current.Step()) return std::nullopt;
  return current.Integer(0);
}

std::optional<StoredRelease> ReleaseStore::Find(std::int64_t sequence) {
  Statement find(database_,
                 "SELECT version, version_document, program, program_digest, published_at "
                 "FROM releases WHERE seq = ?1");
  find.Bind(1, sequence);
  if (!find.Step()) return std::nullopt;
  StoredRelease release;
  release.sequence = sequence;
  release.version = find.Text(0);
  release.versionDocument = find.BlobView(1);
  release.program = find.BlobView(2);
  release.programDigest = find.BlobView(3);
  release.publishedAt = static_cast<std::time_t>(find.Integer(4));
  return release;
}

std::optional<std::int64_t> ReleaseStore::Publish(
    const StoredRelease& release, std::time_t now,
    const std::function<bool(const StoredRelease& current)>& accept) {
  WriteTransaction transaction(database_);
  std::optional<std::int64_t> previous;
  {
    Statement current(database_,
                      "SELECT seq, version, version_document, program_digest, published_at "
                      "FROM releases ORDER BY seq DESC LIMIT 1");
    // In an empty table accept is not asked, previous stays unset and nothing is pruned.
    if (current.Step()) {
      StoredRelease head;
      head.sequence = current.Integer(0);
      head.version = current.Text(1);
      head.versionDocument = current.BlobView(2);
      head.programDigest = current.BlobView(3);
      head.publishedAt = static_cast<std::time_t>(current.Integer(4));
      // Returning here resets the statement first, then rolls back the uncommitted transaction.
      // The head shown to accept lacks its program, which the query leaves out.
      if (!accept(head)) return std::nullopt;
      previous = head.sequence;
    }
  }
  Statement insert(database_,
                   "INSERT INTO releases "
                   "(version, version_document, program, program_digest, published_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)");
  // The stored time is now; release.publishedAt and release.sequence are not used.
  insert.Bind(1, release.version)
      .BindBlob(2, release.versionDocument)
      .BindBlob(3, release.program)
      .BindBlob(4, release.programDigest)
      .Bind(5, std::int64_t{now})
      .Run();
  const std::int64_t sequence = database_.LastInsertId();
  if (previous) {
    // Keeps the previous head beside the new row: with head 7 the insert gets 8, and rows below 7
    // go.
    Statement prune(database_, "DELETE FROM releases WHERE seq < ?1");
    prune.Bind(1, *previous).Run();
  }
  transaction.Commit();
  return sequence;
}

}  // namespace korvana::service::sqlite
