/*
 * Sends one HTTP request to a numeric IPv4 address and collects the answer, with a single deadline
 * and a byte limit around the whole exchange. HttpRequest parses the URL, connects a non-blocking
 * socket, sends, then reads into one growing buffer until the answer proves complete. Each time a
 * socket call would block, Await takes over, so the deadline and the Stop flag are looked at
 * between steps. ParseHead and Unchunk work on the bytes received so far and hold no state of
 * their own. Failures come back as a fault in the answer.
 */
#include "core/net/BoundedHttp.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PortMap {

namespace {

using TClock = std::chrono::steady_clock;

struct TUrl {
    sockaddr_in Address{};
    std::string HostPort;
    std::string Path;
};

// Accepts only a lower-case http scheme and a dotted IPv4 host. Names are refused by inet_pton
// instead of being looked up, so no resolver can block outside the deadline.
std::optional<TUrl> ParseUrl(const std::string& Url)
{
    const std::string Scheme = "http://";
    if (Url.compare(0, Scheme.size(), Scheme) != 0)
        return std::nullopt;
    const std::size_t HostStart = Scheme.size();
    const std::size_t PathStart = Url.find('/', HostStart);
    TUrl Parsed;
    // Kept as written, port included, because the Host header repeats it. For H:5000/ctl after the
    // scheme, HostPort is H:5000 and Path is /ctl.
    Parsed.HostPort = Url.substr(HostStart, PathStart == std::string::npos ? std::string::npos : PathStart - HostStart);
    Parsed.Path = PathStart == std::string::npos ? std::string("/") : Url.substr(PathStart);
    std::string Host = Parsed.HostPort;
    unsigned long Port = 80;
    if (const std::size_t Colon = Host.find(':'); Colon != std::string::npos) {
        const std::string Digits = Host.substr(Colon + 1);
        // At most five digits keeps stoul from throwing on overflow; a value such as 99999 still
        // gets through here and is refused by the range check below.
        if (Digits.empty() || Digits.size() > 5 || Digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        Port = std::stoul(Digits);
        Host.resize(Colon);
    }
    if (Port == 0 || Port > 65535 || ::inet_pton(AF_INET, Host.c_str(), &Parsed.Address.sin_addr) != 1)
        return std::nullopt;
    Parsed.Address.sin_family = AF_INET;
    Parsed.Address.sin_port = htons(static_cast<std::uint16_t>(Port));
    // Only Path needs this check: HostPort has already been narrowed to digits, dots and a colon
    // by the tests above. The unsigned cast lets bytes above 0x7F pass, which as negative chars
    // would count as below a space.
    for (const char C : Parsed.Path)
        if (static_cast<unsigned char>(C) <= ' ' || C == 0x7F)
            return std::nullopt;   // nothing that could end the request line early
    return Parsed;
}

// Owns the descriptor, so every early return in HttpRequest closes it. Copying is deleted because
// two owners would close the same number twice.
class TSocket {
public:
    TSocket() : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~TSocket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Waits for Events on Fd until Deadline, in slices so that Stop is seen soon.
// 1: ready; 0: time is up (or Stop); -1: error.
int Await(int Fd, short Events, TClock::time_point Deadline, const std::atomic<bool>& Stop)
{
    for (;;) {
        if (Stop)
            return 0;
        // Truncated to whole milliseconds, so less than one millisecond left already counts as
        // time up.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            return 0;
        pollfd Wait{Fd, Events, 0};
        // A slice lasts at most 100 ms, which bounds how long a raised Stop goes unseen. With 250
        // ms left the waits are about 100, 100 and 50.
        const int Ready = ::poll(&Wait, 1, static_cast<int>(std::min<long long>(Left, 100)));
        // Ready also covers an error or hang-up on the socket; the caller learns which from its
        // next call on it.
        if (Ready > 0)
            return 1;
        if (Ready < 0 && errno != EINTR)
            return -1;
    }
}

bool SameText(const std::string& A, const char* B)
{
    // The cast matters: tolower is undefined for negative char values. Both texts must end
    // together, so a mere prefix doesn't match.
    std::size_t I = 0;
    for (; I < A.size() && B[I] != '\0'; ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return I == A.size() && B[I] == '\0';
}

std::string Trimmed(const std::string& Text)
{
    // Text of blanks only gives an empty string; past that test the search from the end must find
    // something too.
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

struct THead {
    int Status = 0;
    std::optional<std::size_t> Length;
    bool Chunked = false;
};

std::optional<THead> ParseHead(const std::string& Head)
{
    THead Parsed;
    std::size_t At = Head.find("\r\n");
    const std::string StatusLine = Head.substr(0, At);
    // The minor version at index 7 may be anything; the space at 8 and the length of 12 guarantee
    // that the three code characters at 9 to 11 exist.
    if (StatusLine.compare(0, 7, "HTTP/1.") != 0 || StatusLine.size() < 12 || StatusLine[8] != ' ')
        return std::nullopt;
    const std::string Code = StatusLine.substr(9, 3);
    if (Code.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    Parsed.Status = std::stoi(Code);
    // At stands on the line break before the next header. For "HTTP/1.1 200 OK" it is 15, so the
    // first header starts at 17. A head with a status line alone skips the loop.
    while (At != std::string::npos && At + 2 < Head.size()) {
        const std::size_t Next = Head.find("\r\n", At + 2);
        const std::string Line = Head.substr(At + 2, Next == std::string::npos ? std::string::npos : Next - At - 2);
        At = Next;
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos)
            continue;
        const std::string Name = Trimmed(Line.substr(0, Colon));
        const std::string Value = Trimmed(Line.substr(Colon + 1));
        if (SameText(Name, "Content-Length")) {
            // A length that can't be read rejects the whole head, as the body's end would be
            // unknown. Twelve digits always fit stoull.
            if (Value.empty() || Value.size() > 12 || Value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            Parsed.Length = static_cast<std::size_t>(std::stoull(Value));
        } else if (SameText(Name, "Transfer-Encoding") && SameText(Value, "chunked")) {
            Parsed.Chunked = true;
        }
    }
    return Parsed;
}

// The chunks of Raw joined; nothing when they are broken, Complete when the last one is there.
std::optional<std::string> Unchunk(const std::string& Raw, bool& Complete)
{
    // Works from the start of Raw on every call, so the caller can simply retry with more bytes. A
    // partial body with Complete false means "read on", not failure.
    Complete = false;
    std::string Body;
    std::size_t At = 0;
    for (;;) {
        const std::size_t LineEnd = Raw.find("\r\n", At);
        if (LineEnd == std::string::npos)
            return Body;
        std::string Size = Raw.substr(At, LineEnd - At);
        // Anything after a semicolon is a chunk extension and is dropped.
        Size = Trimmed(Size.substr(0, Size.find(';')));
        if (Size.empty() || Size.size() > 8 || Size.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        const std::size_t Length = std::stoul(Size, nullptr, 16);
        if (Length == 0) {
            Complete = true;
            return Body;
        }
        if (Raw.size() < LineEnd + 2 + Length + 2)
            return Body;
        Body.append(Raw, LineEnd + 2, Length);
        // Skips the size line's break, the data and the break after it. In "5\r\nhello\r\n0\r\n",
        // LineEnd is 1, the data starts at 3 and the next size line at 10.
        At = LineEnd + 2 + Length + 2;
    }
}

}  // namespace

THttpAnswer HttpRequest(const std::string& Url, const std::string& Method, const std::string& ExtraHead,
                        const std::string& Body, const THttpLimits& Limits, const std::atomic<bool>& Stop)
{
    THttpAnswer Answer;
    const std::optional<TUrl> Target = ParseUrl(Url);
    if (!Target) {
        Answer.Fault = THttpFault::NotUnderstood;
        return Answer;
    }
    // Set once and shared by connecting, sending and receiving, so a slow phase leaves less time
    // for the later ones.
    const auto Deadline = TClock::now() + std::chrono::milliseconds(Limits.TimeoutMs);
    TSocket Socket;
    if (Socket.Fd() < 0)
        return Answer;
    const int Fd = Socket.Fd();
    if (::connect(Fd, reinterpret_cast<const sockaddr*>(&Target->Address), sizeof Target->Address) != 0) {
        if (errno != EINPROGRESS)
            return Answer;
        // A non-blocking connect reports its end by becoming writable, whether it succeeded or
        // not; SO_ERROR then tells which.
        const int Ready = Await(Fd, POLLOUT, Deadline, Stop);
        int Error = 0;
        socklen_t Size = sizeof Error;
        // Await gives 0 for a raised Stop too, so a cancelled request also reports TooSlow.
        if (Ready == 0) {
            Answer.Fault = THttpFault::TooSlow;
            return Answer;
        }
        if (Ready < 0 || ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size) != 0 || Error != 0)
            return Answer;
    }
    // Asked after connecting, when the system has chosen the local address for this route. A
    // failure here doesn't end the request.
    sockaddr_in Local{};
    socklen_t LocalSize = sizeof Local;
    char LocalText[INET_ADDRSTRLEN] = {};
    if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &LocalSize) == 0 &&
        ::inet_ntop(AF_INET, &Local.sin_addr, LocalText, sizeof LocalText) != nullptr)
        Answer.LocalAddress = LocalText;

    // HTTP/1.0 and a close: the answer ends with the connection, however the router frames it.
    std::string Request = Method + " " + Target->Path + " HTTP/1.0\r\nHost: " + Target->HostPort +
                          "\r\nConnection: close\r\n" + ExtraHead;
    // Headers are joined directly, so a non-empty ExtraHead must end with its own line break.
    if (Method == "POST")
        Request += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    Request += "\r\n" + Body;
    for (std::size_t Sent = 0; Sent < Request.size();) {
        // May take only part of the request, hence the offset. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE.
        const ssize_t Put = ::send(Fd, Request.data() + Sent, Request.size() - Sent, MSG_NOSIGNAL);
        if (Put > 0) {
            Sent += static_cast<std::size_t>(Put);
            continue;
        }
        if (Put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Answer;
        const int Ready = Await(Fd, POLLOUT, Deadline, Stop);
        if (Ready <= 0) {
            Answer.Fault = Ready == 0 ? THttpFault::TooSlow : THttpFault::NoAnswer;
            return Answer;
        }
    }

    std::string Raw;
    std::optional<THead> Head;
    std::size_t HeadSize = 0;
    char Buffer[4096];
    // Each pass first judges what has arrived and only then waits for more, so a complete answer
    // returns without waiting for the peer to close.
    for (;;) {
        if (!Head) {
            if (const std::size_t End = Raw.find("\r\n\r\n"); End != std::string::npos) {
                Head = ParseHead(Raw.substr(0, End));
                if (!Head) {
                    Answer.Fault = THttpFault::NotUnderstood;
                    return Answer;
                }
                HeadSize = End + 4;
                // An announced length over the limit is refused before its body is read.
                if (Head->Length && *Head->Length > Limits.MaxBytes) {
                    Answer.Fault = THttpFault::TooLarge;
                    return Answer;
                }
            }
        }
        if (Head) {
            const std::string Rest = Raw.substr(HeadSize);
            if (Head->Chunked) {
                bool Complete = false;
                const std::optional<std::string> Joined = Unchunk(Rest, Complete);
                if (!Joined) {
                    Answer.Fault = THttpFault::NotUnderstood;
                    return Answer;
                }
                if (Complete) {
                    Answer.Body = *Joined;
                    break;
                }
            } else if (Head->Length && Rest.size() >= *Head->Length) {
                // Bytes beyond the announced length are dropped. A length of 0 finishes at once
                // with an empty body.
                Answer.Body = Rest.substr(0, *Head->Length);
                break;
            }
        }
        // Raw includes the head and any chunk framing, so those count towards the limit as well.
        if (Raw.size() > Limits.MaxBytes) {
            Answer.Fault = THttpFault::TooLarge;
            return Answer;
        }
        const int Ready = Await(Fd, POLLIN, Deadline, Stop);
        if (Ready == 0) {
            Answer.Fault = THttpFault::TooSlow;
            return Answer;
        }
        const ssize_t Got = Ready < 0 ? -1 : ::recv(Fd, Buffer, sizeof Buffer, 0);
        if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (Got <= 0) {
            // Closed: the end of an answer without a length, or of one cut short.
            if (Raw.empty() && Got == 0)
                return Answer;
            // A close is a valid end only when the head came without a length or chunking;
            // otherwise the body was cut short.
            if (!Head || Head->Chunked || Head->Length || Got < 0) {
                Answer.Fault = Raw.empty() ? THttpFault::NoAnswer : THttpFault::NotUnderstood;
                return Answer;
            }
            Answer.Body = Raw.substr(HeadSize);
            break;
        }
        Raw.append(Buffer, static_cast<std::size_t>(Got));
    }
    // Reached only by the breaks above, all of which need a parsed Head. None speaks of the
    // transfer alone: a 404 arrives here too, with its code in Status.
    Answer.Fault = THttpFault::None;
    Answer.Status = Head->Status;
    return Answer;
}

}  // namespace PortMap
