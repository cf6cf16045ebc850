#pragma once

// A release folder as the update server serves it (korvana-service --release DIR):
//   DIR/files/main.exe   the main program with its signature trailer
//   DIR/version.xml      the version that the client's check compares with its own

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/sys/SignatureCheck.h"

namespace korvana::tools {

// True for "a.b.c.d", each part a number up to 65535: the only form a file version takes.
bool IsFileVersion(std::string_view version);

std::string VersionDocument(std::string_view version);

// Signs the program and writes both files; false with `problem` saying why. The program goes in
// before the version is published, so a client that sees the new version can always download it.
bool WriteReleaseFolder(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        std::string_view version, const std::filesystem::path& folder,
                        std::string& problem);

// The program's bytes followed by their trailer; false when the program cannot be read or the
// signed file cannot be written.
bool WriteSignedProgram(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        const std::filesystem::path& signedPath, std::string& problem);

}  // namespace korvana::tools
