/*
 * Turns the command line into ServiceOptions and writes the help text. ParseCommandLine splits an
 * argument into name and value, handles the flags and the database itself, and sends the names
 * TakesValue knows to ApplyValue, which checks and stores the value; the first error ends the
 * parse. The help text takes most of its numbers from the constants and default-constructed
 * settings, so they follow a change there. A new option with a value needs an entry in TakesValue,
 * a branch in ApplyValue and a paragraph in UsageText.
 */
#include "service/ServiceOptions.h"

#include <sched.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "service/DemoData.h"
#include "service/StoreEngines.h"
#include "service/api/Clock.h"
#include "service/api/LoginThrottle.h"
#include "service/api/ReleaseCheck.h"
#include "service/api/TextLimits.h"

namespace korvana::service {
namespace {

// Accepts one to six digits and nothing else, so std::stoi can neither throw nor overflow: the
// largest input is 999999. Signs, blanks and units are refused, while leading zeros pass ("007" is
// 7). `value` is written before the range is checked: "65" for --threads stores 65 and then
// returns false, so a caller must not use the number after a false.
bool ParseCount(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  value = std::stoi(text);
  return value >= low && value <= high;
}

// "ADDRESS[,ADDRESS...]", added to `addresses`; false when one is not an IP address.
bool ParseAddresses(const std::string& text, std::vector<boost::asio::ip::address>& addresses) {
  std::istringstream list(text);
  std::string item;
  // Collected apart from `addresses`, so a list with one bad entry adds none of its good ones.
  std::vector<boost::asio::ip::address> parsed;
  while (std::getline(list, item, ',')) {
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(item, error);
    if (error) return false;
    parsed.push_back(address);
  }
  // An empty text yields no items at all and ends here, whereas an empty item before a comma
  // already fails in make_address. A single comma at the end is accepted, because getline finds no
  // further item after it.
  if (parsed.empty()) return false;
  // Appends, so a repeated --trusted-proxy adds to the earlier ones; the other options keep the
  // last value given.
  addresses.insert(addresses.end(), parsed.begin(), parsed.end());
  return true;
}

// Applies one option that takes a value; false when the value is not acceptable.
bool ApplyValue(const std::string& name, const std::string& value, ServiceOptions& options) {
  // Addresses and the release folder are stored as written; a bad one shows up only when the
  // service uses it.
  if (name == "--api") {
    options.apiAddress = value;
  } else if (name == "--update") {
    options.updateAddress = value;
  } else if (name == "--release") {
    options.releaseFolder = value;
  } else if (name == "--publish-release") {
    // An empty publishRelease means that the option was not given, which ParseCommandLine relies
    // on when it looks for a clash with --release.
    if (value.empty()) return false;
    options.publishRelease = value;
  } else if (name == "--threads") {
    return ParseCount(value, 1, 64, options.threads);
  } else if (name == "--max-connections") {
    return ParseCount(value, 1, 100000, options.limits.maxConnections);
  } else if (name == "--max-connections-per-peer") {
    return ParseCount(value, 1, 100000, options.limits.maxConnectionsPerPeer);
  } else if (name == "--hall-tasks") {
    return ParseCount(value, 1, 100000, options.api.hallTasks);
  } else if (name == "--session-days") {
    int days = 0;
    if (!ParseCount(value, 1, 3650, days)) return false;
    // Days become seconds: 30 days are 2592000. The local `days` keeps a refused number out of the
    // setting.
    options.api.sessionIdleSeconds = std::int64_t{days} * 24 * 60 * 60;
  } else if (name == "--sessions-per-member") {
    return ParseCount(value, 1, 1000, options.api.sessionsPerMember);
  } else if (name == "--hall-tasks-per-member") {
    return ParseCount(value, 1, 100000, options.api.hallTasksPerMember);
  } else if (name == "--tasks-per-day") {
    return ParseCount(value, 1, 100000, options.api.tasksPerDay);
  } else if (name == "--task-items-per-day") {
    return ParseCount(value, 1, 100000, options.api.taskItemsPerDay);
  } else if (name == "--chats-per-minute") {
    return ParseCount(value, 1, 100000, options.api.chatsPerMinute);
  } else if (name == "--chats-per-receiver") {
    return ParseCount(value, 1, 100000, options.api.chatsPerReceiverPerMinute);
  } else if (name == "--sign-ups-per-address") {
    return ParseCount(value, 1, 100000, options.api.signUpsPerAddressPerHour);
  } else if (name == "--chat-days") {
    int days = 0;
    if (!ParseCount(value, 1, 36500, days)) return false;
    // The widening to 64 bits comes before the multiplication and is needed here: the upper limit
    // of 36500 days is 3153600000 seconds, more than a 32-bit int holds.
    options.api.chatRetentionSeconds = std::int64_t{days} * 24 * 60 * 60;
  } else if (name == "--trusted-proxy") {
    return ParseAddresses(value, options.limits.trustedProxies);
  } else if (name == "--fake-time") {
    std::time_t when = 0;
    // fakeTime is set only from a text that parsed; while it is empty, the service leaves its
    // clock alone.
    if (!Clock::ParseLocal(value, when)) return false;
    options.fakeTime = when;
  } else {
    // Reached only by a name that TakesValue lists and no branch above handles; the user would
    // then read "bad value" for any value given.
    return false;
  }
  return true;
}

// Kept apart from ApplyValue so that the parser can tell an unknown option from a bad value and
// knows whether to take the next argument. The names must match the branches there: one missing
// here is reported as an unknown option. --database is absent because ParseCommandLine handles it
// together with the plain DATABASE argument.
bool TakesValue(const std::string& name) {
  for (const char* option :
       {"--api", "--update", "--release", "--publish-release", "--threads", "--max-connections",
        "--max-connections-per-peer", "--hall-tasks", "--session-days", "--sessions-per-member",
        "--hall-tasks-per-member", "--tasks-per-day", "--task-items-per-day", "--chats-per-minute",
        "--chats-per-receiver", "--sign-ups-per-address", "--chat-days", "--trusted-proxy",
        "--fake-time"}) {
    if (name == option) return true;
  }
  return false;
}

// A number and its unit stay on one line: joined by this until the paragraph is wrapped.
constexpr char kUnbreakable = '\x01';

// The shift drops any remainder, so a limit of one and a half MiB would read "1 MiB"; the same
// goes for KiB below.
std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + kUnbreakable + "MiB"; }

std::string KiB(std::size_t bytes) { return std::to_string(bytes >> 10) + kUnbreakable + "KiB"; }

// Whole seconds only: duration_cast cuts 1500 ms down to 1 s.
std::string Seconds(std::chrono::milliseconds time) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count()) +
         kUnbreakable + "s";
}

// The words of a paragraph in lines of 80 characters at most.
std::string Wrapped(const std::string& paragraph) {
  // Extraction with >> splits at white space and swallows runs of it. kUnbreakable is not white
  // space, so a number and its unit come out as one word.
  std::istringstream words(paragraph);
  std::string text;
  std::string line;
  std::string word;
  while (words >> word) {
    // The 1 stands for the blank before the word. A line of 75 characters still takes a word of 4,
    // which makes exactly 80, but a word of 5 goes to the next line. The test for an empty line
    // keeps a word longer than 80 from pushing out a blank line first; it gets a line to itself,
    // uncut.
    if (!line.empty() && line.size() + 1 + word.size() > 80) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still pending
  // here. An empty paragraph gives a lone newline.
  text += line + "\n";
  // Done last, when the breaks are fixed. One character replaces another, so the line lengths
  // counted above still hold.
  std::replace(text.begin(), text.end(), kUnbreakable, ' ');
  return text;
}

// Describes the defaults, taken from freshly built settings, and not what other options on the
// same command line chose. The 400 MiB total and the 64 MiB per hash are written out in the text,
// so they have to be worked out again by hand when a limit or the cost of a hash changes. Each
// Wrapped call makes a paragraph that starts on a line of its own.
std::string ConnectionBounds() {
  const ServerLimits limits;
  const ApiSettings api;
  return Wrapped("Each connection has " + Seconds(limits.headerTimeout) +
                 " from accepting it (or from its last answer) to the end of a request's "
                 "header, and " +
                 Seconds(limits.readTimeout) + " to the end of its body; a header of more than " +
                 KiB(limits.maxHeaderBytes) + " is refused with status 431, a body of more than " +
                 MiB(limits.maxBodyBytes) +
                 " with 413. Request bodies and answers not yet sent are held for " +
                 MiB(limits.maxHeldBytes) + " at most in all and " +
                 MiB(limits.maxHeldBytesPerPeer) +
                 " for one peer address; beyond, a request is answered 503, so peers that "
                 "never read their answers cannot fill the memory. With these defaults the "
                 "service stays within about 400 MiB of memory whatever its peers do: " +
                 std::to_string(api.hashingThreads) + " password hashes at " + MiB(64u << 20) +
                 " each, the hall cache, the bytes held above, and " +
                 KiB(2 * limits.maxHeaderBytes) + " at most for each open connection.") +
         Wrapped("Passwords are hashed on " + std::to_string(api.hashingThreads) +
                 " threads of their own. Log-ins and sign-ups wait apart (" +
                 std::to_string(api.hashingQueue) +
                 " each at most), sign-ups run on all threads but one, and one peer address "
                 "or account has " +
                 std::to_string(api.hashingPerOwner) +
                 " hashes waiting or running at most; beyond, status 503.");
}

// Also built from the defaults. The limit for a peer address is a product: 10 failures for an
// account and a factor of 5 would print 50. The lockout is divided in whole numbers, so 90 seconds
// would read as 1 minute; a lockout that is not a multiple of 60 needs other wording.
std::string LogInBounds() {
  const ApiSettings api;
  return Wrapped(
      "Log-ins are counted before the password is checked, per account and per peer "
      "address: after " +
      std::to_string(api.failuresBeforeDelay) +
      " failures the answer comes later each time, after " +
      std::to_string(api.failuresBeforeLockout) + " the account is refused with status 429 for " +
      std::to_string(api.lockoutSeconds / 60) + " minutes (a peer address after " +
      std::to_string(api.failuresBeforeLockout * api.peerFactor) +
      "). An address the account logged in from before (one of the last " +
      std::to_string(LoginThrottle::kKnownPeersPerAccount) +
      ") keeps a count of its own, so failures from elsewhere do not lock the member out "
      "there. A log-in name longer than " +
      std::to_string(TextLimits::kAccount) + " bytes or a password longer than " +
      std::to_string(TextLimits::kPassword) + " is refused with 403 unchecked. At most " +
      std::to_string(LoginThrottle::kMaxRecords) + " counts and the addresses of " +
      std::to_string(LoginThrottle::kMaxKnownAccounts) +
      " accounts are kept, in the database: every service process on one database counts the "
      "same log-ins.");
}

// Caps only the default; --threads itself accepts up to 64. The help text prints this number.
constexpr int kMostDefaultThreads = 4;

}  // namespace

// Counts the cores this process may run on, which can be fewer than the machine has when it is
// pinned to some of them. 2 cores give 2 threads, 16 give 4.
int DefaultThreads() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // sched_getaffinity can fail, for example when the kernel's mask is larger than cpu_set_t.
  // hardware_concurrency may then answer 0 for "unknown", which the clamp below raises to 1, so
  // there is at least one worker.
  int count = sched_getaffinity(0, sizeof cores, &cores) == 0
                  ? CPU_COUNT(&cores)
                  : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, kMostDefaultThreads);
}

// `arguments` must come without the program's name, since the first plain word is taken as the
// database. An error is told by a non-empty `error`; the options then hold whatever was read up to
// that point and are not meant for use.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& databaseSetting) {
  CommandLine result;
  ServiceOptions& options = result.options;
  // Gives back a copy of the result as it stands, so a --help seen before the bad argument stays
  // set beside the error.
  const auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h") {
      result.help = true;
    } else if (name == "--demo") {
      options.demo = true;
    } else if (name == "--cheap-password-hashes") {
      options.passwordCost = PasswordCost::Minimal;
    } else if (name == "--log") {
      options.logRequests = true;
    } else if (name == "--no-hall-cache") {
      options.cacheHall = false;
    } else if (name == "--database") {
      if (!value) {
        // Keeps the ++i below within the arguments. The next one is taken as the value whatever it
        // looks like, even with leading dashes.
        if (i + 1 == arguments.size()) return fail(name + " needs a value");
        value = arguments[++i];
      }
      // An empty options.database stands for "not given yet", and the plain argument fills the
      // same field. So a second database is refused whichever way the two were written, and an
      // empty value cannot be let through.
      if (!options.database.empty()) return fail("only one database, please");
      if (value->empty()) return fail("--database needs a value");
      options.database = *value;
    } else if (TakesValue(name)) {
      if (!value) {
        if (i + 1 == arguments.size()) return fail(name + " needs a value");
        value = arguments[++i];
      }
      if (!ApplyValue(name, *value, options)) {
        return fail("bad value for " + name + ": '" + *value + "'");
      }
    } else if (name.rfind("-", 0) == 0) {
      // Catches a lone "-" as well. A database file whose name starts with a dash can still be
      // given through --database, which does not look at the first character.
      return fail("unknown option " + name);
    } else if (options.database.empty()) {
      // An empty argument ends up here too and leaves the field empty, so the setting from the
      // environment still applies.
      options.database = name;
    } else {
      return fail("only one database, please");
    }
  }
  // Anyone on the machine may read a command line: a password has no place in it.
  if (RedactedDatabase(options.database) != options.database) {
    // The redacted form differs from the text only when there was something to hide, so the
    // comparison serves as the test for a password. The message does not repeat the URL.
    return fail(
        "a database URL on the command line carries no password; libpq reads it from "
        "PGPASSWORD or the PGPASSFILE file, or give the URL in " +
        std::string(kDatabaseSetting));
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!options.publishRelease.empty() && !options.releaseFolder.empty()) {
    return fail("--publish-release publishes into the database; --release serves a folder instead");
  }
  // The command line wins over the setting. It is filled in only after the password check above,
  // because a URL from the environment may carry a password.
  if (options.database.empty()) options.database = databaseSetting;
  // --help works without a database, so its absence is no error then.
  if (!result.help && options.database.empty()) result.error = "no database given";
  return result;
}

// Most of the text is wrapped by hand around the inserted numbers, so a value with more digits can
// make its line longer; only the paragraphs of ConnectionBounds and LogInBounds wrap themselves.
// KORVANA_PUBLISHED_VERSION stands between two literals without a plus and therefore has to be a
// string literal itself. The defaults of --api, --update, --hall-tasks, --session-days and
// --sessions-per-member are typed into the text and must be changed here together with the
// settings. The thread count after "here" is worked out on the machine that prints the help.
std::string UsageText() {
  std::string text =
      "Usage: korvana-service [options] DATABASE\n"
      "       korvana-service --publish-release DIR DATABASE\n"
      "\n"
      "The reference Korvana service (members, tasks, task management, chat) and update\n"
      "server, kept in the SQLite file DATABASE, which is created when it does not exist,\n"
      "or in the PostgreSQL database of the URL DATABASE (postgresql://...), which any\n"
      "number of service processes may share.\n"
      "\n"
      "Options:\n"
      "  --database DATABASE    the same as DATABASE. Without either, the environment\n"
      "                         variable " +
      std::string(kDatabaseSetting) +
      " names it. A URL on the command line\n"
      "                         carries no password: libpq reads it from PGPASSWORD or\n"
      "                         the file PGPASSFILE names (~/.pgpass by default)\n"
      "  --api HOST:PORT        address of the service API (default 127.0.0.1:9501)\n"
      "  --update HOST:PORT     address of the update server (default 127.0.0.1:9500)\n"
      "                         Port 0 picks a free port. Once both listen, one line names\n"
      "                         them on standard output:\n"
      "                           korvana-service api=HOST:PORT update=HOST:PORT\n"
      "  --publish-release DIR  publish the release folder DIR (korvana-sign release writes\n"
      "                         it: DIR/version.xml and DIR/files/main.exe, the signed main\n"
      "                         program) into DATABASE and end. Every service on DATABASE\n"
      "                         serves it from its next request: GET /version.xml the\n"
      "                         version, GET /files/main.exe the program. The version must\n"
      "                         be newer than the current release's and the one the program\n"
      "                         carries, the program signed and at most " +
      std::to_string(ReleaseCheck::kMaxProgramBytes >> 20) +
      " MiB. Publishing\n"
      "                         the current release again changes nothing. Before the first\n"
      "                         release the version is <version>" KORVANA_PUBLISHED_VERSION
      "</version>\n"
      "                         and there is no program\n"
      "  --release DIR          serve the folder DIR instead, as its files are at each\n"
      "                         request, and not the releases in DATABASE (one machine;\n"
      "                         without DIR/version.xml the version is the built-in one)\n"
      "  --demo                 fill a new, empty database with demo members, tasks and\n"
      "                         task items (see below); a database with members is left alone\n"
      "  --threads N            worker threads, each with its own database connection\n"
      "                         (default: one per core it may run on, at most " +
      std::to_string(kMostDefaultThreads) + "; here " + std::to_string(DefaultThreads()) +
      ")\n"
      "  --max-connections N    open connections of each port at most (default " +
      std::to_string(ServerLimits{}.maxConnections) +
      ")\n"
      "  --max-connections-per-peer N\n"
      "                         open connections of one peer address (an IPv6 address\n"
      "                         counts with its whole /64) on each port at most (default " +
      std::to_string(ServerLimits{}.maxConnectionsPerPeer) +
      ");\n"
      "                         beyond either cap a connection is answered 503 and closed\n"
      "  --trusted-proxy ADDRESS[,ADDRESS...]\n"
      "                         balancers in front of the service: a request from one of\n"
      "                         them counts, for every per-address cap, throttle and\n"
      "                         quota, as the client the last entry of its\n"
      "                         X-Forwarded-For names, and the balancer's own connections\n"
      "                         are not capped per peer; anyone else's X-Forwarded-For is\n"
      "                         ignored\n"
      "  --hall-tasks N         the task hall (GET /tasks) lists the newest N tasks\n"
      "                         (default 1000)\n"
      "  --hall-tasks-per-member N\n"
      "                         of them at most N from one member (default " +
      std::to_string(ApiSettings{}.hallTasksPerMember) +
      ")\n"
      "  --tasks-per-day N      tasks one member publishes per day (default " +
      std::to_string(ApiSettings{}.tasksPerDay) +
      ")\n"
      "  --task-items-per-day N tasks one member adds to the own task management per day\n"
      "                         (default " +
      std::to_string(ApiSettings{}.taskItemsPerDay) +
      ")\n"
      "  --chats-per-minute N   chat messages one member sends per minute (default " +
      std::to_string(ApiSettings{}.chatsPerMinute) +
      ")\n"
      "  --chats-per-receiver N chat messages one member sends one receiver per minute\n"
      "                         (default " +
      std::to_string(ApiSettings{}.chatsPerReceiverPerMinute) +
      ")\n"
      "  --sign-ups-per-address N\n"
      "                         sign-ups from one peer address per hour (default " +
      std::to_string(ApiSettings{}.signUpsPerAddressPerHour) +
      ")\n"
      "  --chat-days N          delivered chat messages are deleted after N days (default " +
      std::to_string(ApiSettings{}.chatRetentionSeconds / (24 * 60 * 60)) +
      ")\n"
      "  --session-days N       a session ends after N days without a request (default 30)\n"
      "  --sessions-per-member N\n"
      "                         sessions a member keeps at most; a new log-in beyond them\n"
      "                         ends the least recently used (default 20)\n"
      "  --fake-time \"YYYY-MM-DD HH:MM:SS\"\n"
      "                         start the service's clock at this local time; it runs on from\n"
      "                         there (for tests of what counts as today)\n"
      "  --cheap-password-hashes\n"
      "                         hash new passwords with the lowest argon2id limits instead of\n"
      "                         the interactive ones: for tests only. Such a hash is\n"
      "                         replaced with a full one at the member's next log-in to a\n"
      "                         service started without this option\n"
      "  --log                  one line per request on standard error: method, path and\n"
      "                         status; query strings (passwords, tokens) are never logged\n"
      "  --no-hall-cache        build every task hall answer from the database instead of\n"
      "                         keeping it until the next task is published (for measuring)\n"
      "  --help                 this text\n"
      "\n"
      "Texts are stored up to these lengths, in bytes of UTF-8 (a Chinese character takes\n"
      "three); a longer one is refused with status 400:\n"
      "  account name " +
      std::to_string(TextLimits::kAccount) + ", QQ number " + std::to_string(TextLimits::kQq) +
      ", shop URL " + std::to_string(TextLimits::kShopUrl) + ", password " +
      std::to_string(TextLimits::kPassword) +
      ",\n"
      "  price text " +
      std::to_string(TextLimits::kPrice) + ", requirement text " +
      std::to_string(TextLimits::kNote) + ", chat message " +
      std::to_string(TextLimits::kChatMessage) + ".\n" +
      "The quotas (--tasks-per-day to --sign-ups-per-address) count per clock minute, hour\n"
      "or day (UTC) and are kept in the database, so a restart keeps them; a request beyond\n"
      "one is refused with status 429.\n"
      "A new account's name is exactly " +
      std::to_string(TextLimits::kAccount) + " digits and its password at least " +
      std::to_string(TextLimits::kShortestPassword) +
      " characters.\n"
      "No list answer is longer than " +
      std::to_string(ApiSettings{}.answerBytes >> 20) +
      " MB: the task hall and the task management list end\n"
      "with their newest records that fit, and one member's tasks take at most " +
      std::to_string(ApiSettings{}.hallBytesPerMember >> 10) +
      " KB\n"
      "of the hall. A message poll hands out at most " +
      std::to_string(ApiSettings{}.pollBytes >> 10) +
      " KB of messages; the rest wait for\n"
      "the next poll.\n" +
      ConnectionBounds() + LogInBounds() +
      "\n"
      "Run one korvana-service per SQLite file: it keeps answers in memory that only its\n"
      "own writes make stale. On PostgreSQL each reads what the others changed. SIGINT and\n"
      "SIGTERM stop it cleanly.\n"
      "\n";
  // Comes last because the paragraph on --demo refers the reader to it with "see below".
  text += DemoData::Description();
  return text;
}

}  // namespace korvana::service
