#pragma once

// A release folder as the update server publishes it (korvana-service --publish-release DIR):
//   DIR/files/main.exe   the main program with its signature trailer
//   DIR/version.xml      the version that the client's check compares with its own

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/SignatureCheck.h"

namespace korvana::tools {

std::string VersionDocument(std::string_view version);

// The bytes of a regular file; nullopt when there is none or it cannot be read.
std::optional<std::string> ReadProgram(const std::filesystem::path& path);

// Signs the program and writes both files; false with `problem` saying why. The version is
// written the one way a file version is written (1.0.0.6, no leading zeros) and is the one the
// program carries. The program goes in before the version is published, so a client that sees
// the new version can always download it.
bool WriteReleaseFolder(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        std::string_view version, const std::filesystem::path& folder,
                        std::string& problem);

// The program's bytes followed by their trailer; false when the program cannot be read or the
// signed file cannot be written.
bool WriteSignedProgram(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        const std::filesystem::path& signedPath, std::string& problem);

}  // namespace korvana::tools
