#pragma once
// One HTTP request to a router, with a cap on the answer's size and on the time it may take:
// whatever a device on the local network sends, the game keeps at most MaxBytes of it and waits
// at most TimeoutMs for all of it. Only plain "http://" URLs with a dotted IPv4 host are asked
// (a router gives those); nothing is looked up by name.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace PortMap {

struct THttpLimits {
    std::size_t MaxBytes = 64 * 1024;   // a router's description is a few KB
    int TimeoutMs = 3000;               // for the whole request: connect, send, answer
};

enum class THttpFault : std::uint8_t {
    None,
    NoAnswer,       // no connection, or closed before a word
    TooLarge,       // more than MaxBytes
    TooSlow,        // not all there within TimeoutMs
    NotUnderstood,  // no HTTP answer, or a broken one
};

struct THttpAnswer {
    THttpFault Fault = THttpFault::NoAnswer;
    int Status = 0;                 // the HTTP status, when there is an answer
    std::string Body;               // without the head, chunks joined
    std::string LocalAddress;       // this machine's address on the connection, dotted
};

// Method "GET" or "POST"; ExtraHead: further header lines, each ending in "\r\n".
THttpAnswer HttpRequest(const std::string& Url, const std::string& Method, const std::string& ExtraHead,
                        const std::string& Body, const THttpLimits& Limits, const std::atomic<bool>& Stop);

}  // namespace PortMap
