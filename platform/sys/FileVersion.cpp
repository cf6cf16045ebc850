#include "platform/sys/FileVersion.h"

#include <cstdio>

namespace sys {

std::string FormatFileVersion(const FileVersion& version) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", version.major, version.minor, version.build,
                version.revision);
  return text;
}

}  // namespace sys
