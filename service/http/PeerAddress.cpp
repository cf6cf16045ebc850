#include "service/http/PeerAddress.h"

namespace korvana::service {

std::string PeerAddress(const boost::asio::ip::address& remote) {
  if (remote.is_v4()) return remote.to_string();
  const boost::asio::ip::address_v6 v6 = remote.to_v6();
  if (v6.is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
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
  boost::system::error_code error;
  const boost::asio::ip::address client = boost::asio::ip::make_address(last, error);
  if (error || last.empty()) return balancer;
  return PeerAddress(client);
}

}  // namespace korvana::service
