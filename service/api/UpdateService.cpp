#include "service/api/UpdateService.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "service/api/XmlWriter.h"
#include "service/http/OpenFile.h"

namespace korvana::service {
namespace {

constexpr const char* kProgramType = "application/octet-stream";

HttpAnswer StatusAnswer(int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = XmlWriter::RootText("Error", std::to_string(status));
  return answer;
}

// Nothing when the file is absent; throws when it is there but cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return std::move(contents).str();
}

}  // namespace

UpdateService::UpdateService(std::filesystem::path releaseFolder, StoreAccess store)
    : releaseFolder_(std::move(releaseFolder)), store_(std::move(store)) {}

std::string UpdateService::DefaultVersionDocument() {
  return "<version>" KORVANA_PUBLISHED_VERSION "</version>";
}

HttpAnswer UpdateService::Handle(const HttpRequest& request, int worker) {
  const std::string_view target = request.target;
  const std::string_view path = target.substr(0, target.find('?'));
  const bool version = path == "/version.xml";
  const bool program = path == "/files/main.exe";
  if (!version && !program) return StatusAnswer(404);
  // HEAD is answered as GET, without the body: download tools ask for the length first.
  if (request.method != HttpRequest::Method::Get && request.method != HttpRequest::Method::Head) {
    return StatusAnswer(405);
  }
  if (releaseFolder_.empty()) return Published(version, worker);
  try {
    return version ? FolderVersion() : FolderProgram();
  } catch (const std::exception&) {
    return StatusAnswer(500);
  }
}

HttpAnswer UpdateService::Published(bool version, int worker) {
  return store_(worker, [this, version](StoreConnection& store) {
    // Version and program are one stored release, read fresh: after this node announced a
    // version, any node's next program answer is that release's program or a newer one's.
    const std::shared_ptr<const ServedRelease> current = releases_.Current(store.Releases());
    HttpAnswer answer;
    if (version) {
      if (current) {
        answer.sharedBody = current->versionDocument;
      } else {
        answer.body = DefaultVersionDocument();
      }
      return answer;
    }
    if (!current) return StatusAnswer(404);
    answer.contentType = kProgramType;
    answer.sharedBody = current->program;
    return answer;
  });
}

HttpAnswer UpdateService::FolderVersion() const {
  HttpAnswer answer;
  std::optional<std::string> published = ReadWholeFile(releaseFolder_ / "version.xml");
  answer.body = published ? std::move(*published) : DefaultVersionDocument();
  return answer;
}

HttpAnswer UpdateService::FolderProgram() const {
  // Sent from disk piece by piece: many clients updating at once must not each hold a copy.
  auto program = OpenFile::Open(releaseFolder_ / "files" / "main.exe");
  if (!program) return StatusAnswer(404);
  HttpAnswer answer;
  answer.contentType = kProgramType;
  answer.file = std::move(program);
  return answer;
}

}  // namespace korvana::service
