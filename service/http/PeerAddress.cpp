#include "service/http/PeerAddress.h"

#include <array>
#include <charconv>

namespace korvana::service {
namespace {

// Dotted decimal, as inet_ntop writes it, without its trip through sprintf: every request
// from a balancer names its client.
std::string DottedDecimal(const boost::asio::ip::address_v4& address) {
  const boost::asio::ip::address_v4::bytes_type bytes = address.to_bytes();
  std::array<char, 16> text{};
  char* end = text.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) *end++ = '.';
    end = std::to_chars(end, text.data() + text.size(), unsigned{bytes[i]}).ptr;
  }
  return std::string(text.data(), end);
}

// Whether `text` is an IPv4 address exactly as DottedDecimal writes it: four numbers up to 255
// without leading zeros. Such a text is its own PeerAddress, which a balancer's
// X-Forwarded-For nearly always is; anything else takes the parser's longer way.
bool IsDottedDecimal(std::string_view text) {
  int dots = 0;
  int digits = 0;
  unsigned number = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0 || ++dots > 3) return false;
      digits = 0;
      number = 0;
      continue;
    }
    if (c < '0' || c > '9' || (digits == 1 && number == 0)) return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (++digits > 3 || number > 255) return false;
  }
  return dots == 3 && digits > 0;
}

}  // namespace

std::string PeerAddress(const boost::asio::ip::address& remote) {
  if (remote.is_v4()) return DottedDecimal(remote.to_v4());
  const boost::asio::ip::address_v6 v6 = remote.to_v6();
  if (v6.is_v4_mapped()) {
    return DottedDecimal(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6));
  }
  boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

std::string ForwardedPeer(std::string_view forwardedFor, const std::string& balancer) {
  const std::size_t comma = forwardedFor.rfind(',');
  std::string_view last =
      comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  if (last.empty()) return balancer;
  // A balancer that names only the address it saw, as ours is told to.
  if (IsDottedDecimal(last)) return std::string(last);
  boost::system::error_code error;
  // Without a colon it can only be IPv4: the IPv6 parser need not try it first.
  const boost::asio::ip::address client =
      last.find(':') == std::string_view::npos
          ? boost::asio::ip::address(boost::asio::ip::make_address_v4(last, error))
          : boost::asio::ip::make_address(last, error);
  if (error) return balancer;
  return PeerAddress(client);
}

}  // namespace korvana::service
