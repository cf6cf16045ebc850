#pragma once

// The client's address as every per-address rule sees it: the connection caps, the log-in
// throttle, the hashing queue and the quotas all count under this one value, so that they
// agree on who a peer is.

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>

namespace korvana::service {

// An IPv4 address as it is, also when it arrives mapped into IPv6; an IPv6 address as its /64
// ("2001:db8:1:2::/64"), since one subscriber is handed a whole /64 and could otherwise
// take a fresh address for every connection.
std::string PeerAddress(const boost::asio::ip::address& remote);

// The client behind a trusted balancer: the last address of its X-Forwarded-For value (the
// one the balancer itself saw; earlier ones are whatever the client claimed), as PeerAddress.
// `balancer` when the value is empty or its last entry is not an address.
std::string ForwardedPeer(std::string_view forwardedFor, const std::string& balancer);

}  // namespace korvana::service
