/*
 * Picks a command by its first argument, parses the rest against that command's table entry and
 * runs it. RunSignTool finds the entry in Commands(), RunCommand answers help requests and checks
 * the line, and only a line that passes reaches the command's function. That is why those
 * functions index operands and dereference required options without testing them. They do their
 * work through the key and release helpers, report failures on `err` and return the exit status.
 */
#include "tools/SignCommands.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/sys/FileVersion.h"
#include "tools/KeyFiles.h"
#include "tools/ReleaseFolder.h"

namespace korvana::tools {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kToolHelp =
    "Usage: korvana-sign COMMAND [options] ...\n"
    "\n"
    "Signs the Korvana main program for the update server. The Updater installs a download\n"
    "only when its signature verifies with the release public key it trusts (korvana.conf:\n"
    "update/public_key, default set when the Updater is built).\n"
    "\n"
    "Commands:\n"
    "  keygen    make a release key pair\n"
    "  sign      append a signature to a program\n"
    "  verify    check a signed program\n"
    "  release   write a release folder for korvana-service --publish-release\n"
    "\n"
    "korvana-sign COMMAND --help tells more.\n";

constexpr const char* kKeygenHelp =
    "Usage: korvana-sign keygen [--force] KEYFILE\n"
    "\n"
    "Writes a new Ed25519 key pair: the secret key to KEYFILE (128 hex digits, mode 0600) and\n"
    "the public key to KEYFILE.pub (64 hex digits), and prints the public key. An existing\n"
    "KEYFILE is kept unless --force is given: Updaters in the field trust the old public key.\n";

constexpr const char* kSignHelp =
    "Usage: korvana-sign sign --key KEYFILE PROGRAM SIGNED\n"
    "\n"
    "Writes SIGNED: the bytes of PROGRAM followed by a 72-byte trailer (the Ed25519 signature\n"
    "of those bytes, then \"KVSIGN01\"). The Updater cuts the trailer off before it installs.\n";

constexpr const char* kVerifyHelp =
    "Usage: korvana-sign verify --public-key PUBFILE|HEX SIGNED\n"
    "\n"
    "Checks the trailer of SIGNED against the public key (a .pub file or 64 hex digits).\n"
    "Exit status 0 when the signature is good, 1 when it is not.\n";

constexpr const char* kReleaseHelp =
    "Usage: korvana-sign release --key KEYFILE --version A.B.C.D PROGRAM FOLDER\n"
    "\n"
    "Writes the release folder that korvana-service --publish-release FOLDER publishes:\n"
    "FOLDER/files/main.exe (PROGRAM, signed) and FOLDER/version.xml (the version).\n"
    "A.B.C.D is four numbers up to 65535 without leading zeros, and must be PROGRAM's own\n"
    "file version: the Updater installs a release only when the version signed inside the\n"
    "program is newer than the installed client's. To roll back, release the old code as a\n"
    "higher version.\n";

// "--name value" options and the remaining operands of one command.
struct CommandLine {
  // Kept in the order given, names with their leading dashes, as in ("--key", "release.key").
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;
  std::vector<std::string> operands;
  std::string problem;

  // The first match wins: after `--key a --key b` this returns a.
  std::optional<std::string> Option(std::string_view name) const {
    for (const auto& [key, value] : options) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  bool Flag(std::string_view name) const {
    for (const std::string& flag : flags) {
      if (flag == name) return true;
    }
    return false;
  }
};

CommandLine Parse(const std::vector<std::string>& arguments, std::vector<std::string_view> valued,
                  std::vector<std::string_view> flags) {
  CommandLine line;
  // Index 0 is the command's name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto is = [&](std::string_view name) { return argument == name; };
    if (std::find_if(valued.begin(), valued.end(), is) != valued.end()) {
      if (i + 1 == arguments.size()) {
        line.problem = argument + " needs a value";
        return line;
      }
      // Takes the next argument as it is, even one that begins with dashes; ++i keeps the loop
      // from sorting it again.
      line.options.emplace_back(argument, arguments[++i]);
    } else if (std::find_if(flags.begin(), flags.end(), is) != flags.end()) {
      line.flags.push_back(argument);
    } else if (argument.starts_with("--")) {
      line.problem = "unknown option " + argument;
      return line;
    } else {
      line.operands.push_back(argument);
    }
  }
  return line;
}

// One row of the command table. The `valued` options are all required, the `flags` may be left
// out, and `operands` is an exact count, not a minimum.
struct Command {
  std::string_view name;
  const char* help;
  std::vector<std::string_view> valued;
  std::vector<std::string_view> flags;
  std::size_t operands;
  std::function<int(const CommandLine&, std::ostream&, std::ostream&)> run;
};

int Failed(std::ostream& err, const std::string& problem) {
  err << "korvana-sign: " << problem << "\n";
  return kFailed;
}

int Keygen(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string problem;
  auto key = WriteNewKeyPair(line.operands[0], line.Flag("--force"), problem);
  if (!key) return Failed(err, problem);
  out << sys::SignKeyHex(*key) << "\n";
  return kDone;
}

int Sign(const CommandLine& line, std::ostream&, std::ostream& err) {
  std::string problem;
  auto key = ReadSecretKey(*line.Option("--key"), problem);
  // The || keeps *key from being read when there is no key; whichever call failed has filled
  // `problem`.
  if (!key || !WriteSignedProgram(line.operands[0], *key, line.operands[1], problem)) {
    return Failed(err, problem);
  }
  return kDone;
}

int Verify(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string problem;
  auto key = ReadPublicKey(*line.Option("--public-key"), problem);
  if (!key) return Failed(err, problem);
  const std::string& path = line.operands[0];
  std::optional<std::string> bytes = ReadProgram(path);
  if (!bytes) return Failed(err, "cannot read " + path);
  // The payload is the length of the program without its trailer, or nothing when the signature
  // does not verify.
  std::optional<std::size_t> payload = sys::VerifySigned(*bytes, *key);
  if (!payload) return Failed(err, path + ": no good signature for this key");
  // Only the signed bytes are searched, so the trailer cannot supply a version. A missing version
  // changes the printed line, not the exit status.
  std::optional<sys::FileVersion> version =
      sys::FindVersionMarker(std::string_view(*bytes).substr(0, *payload));
  out << path << ": good signature, program of " << *payload << " bytes, "
      << (version ? "file version " + sys::FormatFileVersion(*version)
                  : std::string("no file version (the Updater refuses it)"))
      << "\n";
  return kDone;
}

int Release(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string problem;
  auto key = ReadSecretKey(*line.Option("--key"), problem);
  if (!key || !WriteReleaseFolder(line.operands[0], *key, *line.Option("--version"),
                                  line.operands[1], problem)) {
    return Failed(err, problem);
  }
  out << "release " << *line.Option("--version") << " written to " << line.operands[1] << "\n";
  return kDone;
}

// Built on the first call and kept for the whole run, so the reference stays valid. A new command
// needs a row here, and the names its function passes to Option() and dereferences must stand in
// `valued`.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"keygen", kKeygenHelp, {}, {"--force"}, 1, Keygen},
      {"sign", kSignHelp, {"--key"}, {}, 2, Sign},
      {"verify", kVerifyHelp, {"--public-key"}, {}, 1, Verify},
      {"release", kReleaseHelp, {"--key", "--version"}, {}, 2, Release},
  };
  return commands;
}

// Looks at every argument, even one that would be an option's value: `sign --key --help` prints
// the help.
bool AsksForHelp(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

int RunCommand(const Command& command, const std::vector<std::string>& arguments, std::ostream& out,
               std::ostream& err) {
  // Done before parsing, so that asking for help needs no complete line.
  if (AsksForHelp(arguments)) {
    out << command.help;
    return kDone;
  }
  CommandLine line = Parse(arguments, command.valued, command.flags);
  if (line.problem.empty() && line.operands.size() != command.operands) {
    line.problem = "wrong number of operands";
  }
  // An earlier problem is kept, so a line with several faults reports one: `sign app.exe` lacks an
  // operand and the key, and reports the wrong number of operands.
  for (std::string_view name : command.valued) {
    if (line.problem.empty() && !line.Option(name)) line.problem = std::string(name) + " is needed";
  }
  if (!line.problem.empty()) {
    err << "korvana-sign " << command.name << ": " << line.problem << "\n\n" << command.help;
    return kUsage;
  }
  return command.run(line, out, err);
}

}  // namespace

int RunSignTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // No arguments at all is a usage error, with the help on `err` and status 2; a request for help
  // goes to `out` with status 0.
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
    (arguments.empty() ? err : out) << kToolHelp;
    return arguments.empty() ? kUsage : kDone;
  }
  for (const Command& command : Commands()) {
    if (arguments[0] == command.name) return RunCommand(command, arguments, out, err);
  }
  err << "korvana-sign: unknown command " << arguments[0] << "\n\n" << kToolHelp;
  return kUsage;
}

}  // namespace korvana::tools
