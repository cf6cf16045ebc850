/*
 * Writes a version as dotted text and wraps it in the marker that FindVersionMarker looks for.
 */
#include "platform/sys/FileVersion.h"

#include <cstdio>

namespace sys {

std::string FormatFileVersion(const FileVersion& version) {
  // The longest version takes 23 characters plus the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", version.major, version.minor, version.build,
                version.revision);
  return text;
}

std::string VersionMarker(const FileVersion& version) {
  return std::string(kVersionMarkerPrefix) + FormatFileVersion(version) + kVersionMarkerEnd;
}

}  // namespace sys
