#pragma once
// Looking for routers on the local network by an SSDP search: the addresses of their
// descriptions, as they answered within the wait. Each answer is one datagram of bounded size;
// a device that answers many times counts once, and only so many are kept.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace PortMap {

// Description URLs ("http://192.168.1.1:5000/rootDesc.xml"), in the order they answered; none
// when the search cannot be sent (no network), without a word on stderr.
std::vector<std::string> SearchRouters(int WaitMs, const std::atomic<bool>& Stop, std::size_t MostRouters = 8);

// The LOCATION of one SSDP answer, or empty when it has none of use.
std::string SsdpLocation(const std::string& Answer);

}  // namespace PortMap
