/*
 * Plays two routers on loopback sockets, each served by one thread that polls with a 20 ms timeout
 * so that the stop flag is noticed soon. The HTTP side takes one connection at a time: it reads a
 * whole request, answers it or streams at it, and closes. The datagram side builds its reply in a
 * 16-byte buffer, then lets the scripted mode drop, cut or scramble it. Requests and mappings are
 * shared with the test's thread under FLock, while the script fields are plain members and so must
 * be set before Start. Both destructors join the thread before closing the socket it polls.
 */
#include "FakeRouter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Takes the first Open at or after From and the first Close behind it. "<a>5</a>" with "<a>" and
// "</a>" finds them at 0 and 4 and returns the one character at 3, "5". A missing tag gives an
// empty string just as an empty field does, so a caller that must tell them apart looks for Open
// itself first, as Answer does.
std::string Between(const std::string& Text, const std::string& Open, const std::string& Close, std::size_t From = 0)
{
    const std::size_t Start = Text.find(Open, From);
    if (Start == std::string::npos)
        return {};
    const std::size_t End = Text.find(Close, Start + Open.size());
    return End == std::string::npos ? std::string() : Text.substr(Start + Open.size(), End - Start - Open.size());
}

// Each call uses up one seed, so consecutive answers differ, yet the same sequence of requests
// gets the same bytes on the next run and a failure can be repeated. The Content-Length of the
// HTTP-like half is correct, so a reader gets as far as parsing the random body.
std::string Garbage(std::uint32_t& Seed)
{
    std::mt19937 Random(Seed++);
    std::string Bytes(std::uniform_int_distribution<int>(0, 600)(Random), '\0');
    for (char& C : Bytes)
        C = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Random));
    // Half of them look like an HTTP answer at first, to get past the status line.
    if (Random() % 2 != 0)
        Bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Bytes.size()) + "\r\n\r\n" + Bytes;
    return Bytes;
}

// Any status but 200 gets the reason phrase of a 500; the callers here pass only these two.
// Content-Length counts the bytes of Body alone, so a reader knows where the answer ends without
// waiting for the close.
std::string Http(int Status, const std::string& Body)
{
    return "HTTP/1.1 " + std::to_string(Status) + (Status == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\nContent-Length: " +
           std::to_string(Body.size()) + "\r\n\r\n" + Body;
}

std::string Soap(const std::string& Inner)
{
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           Inner + "</s:Body></s:Envelope>\r\n";
}

// UPnP reports a refused action as HTTP 500 with a SOAP fault, and the code that says why is in
// the body. A client therefore has to read the body of a failed answer too.
std::string UpnpError(int Code)
{
    return Http(500, Soap("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                          "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                          std::to_string(Code) + "</errorCode><errorDescription>Error</errorDescription></UPnPError>"
                                                 "</detail></s:Fault>"));
}

// The connection service belongs to the innermost of three nested devices. Without it the document
// is still well formed and still offers WANCommonInterfaceConfig with a control URL of its own, so
// a client has to choose by service type and not take the first URL it meets.
std::string Description(bool WithConnection)
{
    const std::string Connection =
        WithConnection ? "<service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
                         "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>"
                         "<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service>"
                       : "";
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><device>"
           "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><friendlyName>Test router"
           "</friendlyName><deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/ctl/CmnIfCfg</controlURL>"
           "<eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>"
           "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
           "<serviceList>" +
           Connection + "</serviceList></device></deviceList></device></deviceList></device></root>\r\n";
}

// Appends to Request until the head and the announced body are both there. With the blank line
// found at 100 and a Content-Length of 20, it returns true from 124 bytes on. Silence, a closed
// connection, an error or an oversized request gives false, and Serve then closes without
// answering.
bool ReadRequest(int Socket, std::string& Request)
{
    char Buffer[4096];
    for (;;) {
        const std::size_t Head = Request.find("\r\n\r\n");
        if (Head != std::string::npos) {
            std::size_t Length = 0;
            // Length stays 0 for a request without this field, such as a GET, so that one is
            // complete at its blank line. stoul skips the blank after the colon.
            const std::string Field = Between(Request, "Content-Length:", "\r\n");
            if (!Field.empty())
                Length = std::stoul(Field);
            if (Request.size() >= Head + 4 + Length)
                return true;
        }
        // The shift binds tighter than the comparison, so the limit is 1048576 bytes. It is tested
        // after completeness: a request that is already whole is accepted whatever its size.
        if (Request.size() > 1 << 20)
            return false;
        // The five seconds start anew for each piece received; they do not limit the request as a
        // whole.
        pollfd Wait{Socket, POLLIN, 0};
        if (poll(&Wait, 1, 5000) <= 0)
            return false;
        const ssize_t Got = recv(Socket, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            return false;
        Request.append(Buffer, static_cast<std::size_t>(Got));
    }
}

}  // namespace

// The zeroed port lets the system pick a free one, and getsockname then tells which. FPort is set
// only when every step succeeded, so 0 stands for "no router" in Start. The socket listens from
// here on, so a client that connects before the thread first accepts waits in the queue.
TFakeUpnpRouter::TFakeUpnpRouter()
{
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    if (FListen >= 0 && bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        listen(FListen, 8) == 0 && getsockname(FListen, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
        FPort = ntohs(Address.sin_port);
}

TFakeUpnpRouter::~TFakeUpnpRouter()
{
    // The flag has to be set before the join, since both Serve and Stream loop until they see it.
    // The thread is not joinable when Start was not called or found no port.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        close(FListen);
}

// Returns an empty string, and starts no thread, when the constructor got no port. Call it once:
// assigning to a std::thread that is still running ends the program.
std::string TFakeUpnpRouter::Start()
{
    if (FPort == 0)
        return {};
    FThread = std::thread([this] { Serve(); });
    return "http://127.0.0.1:" + std::to_string(FPort) + "/rootDesc.xml";
}

std::vector<TFakeUpnpRouter::TAction> TFakeUpnpRouter::Actions() const
{
    // The copy is made under the lock, so a test may look while the thread is still recording.
    const std::lock_guard Held(FLock);
    return FActions;
}

std::set<std::string> TFakeUpnpRouter::Mappings() const
{
    const std::lock_guard Held(FLock);
    return FMappings;
}

// One connection is finished before the next is accepted, so nobody else is served while Stream
// runs.
void TFakeUpnpRouter::Serve()
{
    while (!FStop) {
        pollfd Wait{FListen, POLLIN, 0};
        if (poll(&Wait, 1, 20) <= 0)
            continue;
        const int Client = accept(FListen, nullptr, nullptr);
        if (Client < 0)
            continue;
        std::string Request;
        if (ReadRequest(Client, Request)) {
            // rfind with position 0 compares at the start of the request only. Whatever is not a
            // GET counts as an action.
            const TStream How = Request.rfind("GET ", 0) == 0 ? DescriptionStream : ActionStream;
            if (How != TStream::None) {
                // Answer is called here for its effects, and its reply is dropped: the action is
                // recorded and a mapping is added or erased, although the client gets only the
                // stream.
                if (How == ActionStream)
                    Answer(Request);   // recorded as asked
                Stream(Client, How);
            } else {
                const std::string Reply = Answer(Request);
                // MSG_NOSIGNAL turns a reader that has already gone into an error return; without
                // it SIGPIPE would end the whole test program.
                send(Client, Reply.data(), Reply.size(), MSG_NOSIGNAL);
            }
        }
        close(Client);
    }
}

// The head carries no Content-Length and announces the close, so the reader cannot know how much
// will come. The loop ends when the reader hangs up or the router is being destroyed.
void TFakeUpnpRouter::Stream(int Client, TStream How)
{
    FHungUp = false;
    const std::string Head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<root>";
    send(Client, Head.data(), Head.size(), MSG_NOSIGNAL);
    const std::string Block(How == TStream::Endless ? 16384 : 1, ' ');
    while (!FStop) {
        pollfd Wait{Client, POLLOUT, 0};
        const int Ready = poll(&Wait, 1, How == TStream::Trickle ? 20 : 100);
        // poll reports POLLERR and POLLHUP without being asked for them; this is how a reader that
        // hung up is noticed even while nothing can be sent.
        if (Ready < 0 || (Wait.revents & (POLLERR | POLLHUP)) != 0)
            break;
        if (Ready == 0)
            continue;
        // POLLOUT promises some room, not room for all 16384 bytes. A blocking send could wait for
        // a slow reader and never look at FStop, so a part is sent and only that part is counted.
        const ssize_t Put = send(Client, Block.data(), Block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (Put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        if (Put > 0)
            FStreamed += static_cast<std::size_t>(Put);
        // With no descriptors poll is a plain 20 ms sleep, which makes about 50 bytes a second.
        if (How == TStream::Trickle)
            poll(nullptr, 0, 20);
    }
    // Leaving by a break means the reader went away; leaving because of FStop means it did not.
    // The value is set only after the loop, so a test has to wait for it.
    FHungUp = !FStop;
}

// Holds FLock throughout, as it changes both FActions and FMappings. An action is recorded before
// the script decides its fate, so garbled and refused ones show up in Actions as well. A GET gets
// the description whatever path it names and is not recorded.
std::string TFakeUpnpRouter::Answer(const std::string& Request)
{
    const std::lock_guard Held(FLock);
    if (Request.rfind("GET ", 0) == 0)
        return GarbageDescription ? Garbage(FSeed) : Http(200, Description(!DescribeNoConnection));
    // The blank line is certain to be found, because ReadRequest returns true only after seeing
    // it.
    const std::string Body = Request.substr(Request.find("\r\n\r\n") + 4);
    TAction Action;
    for (const char* Name : {"GetExternalIPAddress", "AddPortMapping", "DeletePortMapping"})
        if (Body.find(std::string("<u:") + Name) != std::string::npos)
            Action.Name = Name;
    // Only arguments present in the body are stored, so a test can tell one left out from one sent
    // empty.
    for (const char* Argument : {"NewExternalPort", "NewProtocol", "NewInternalPort", "NewInternalClient",
                                 "NewEnabled", "NewPortMappingDescription", "NewLeaseDuration"}) {
        const std::string Open = std::string("<") + Argument + ">";
        if (Body.find(Open) != std::string::npos)
            Action.Arguments[Argument] = Between(Body, Open, std::string("</") + Argument + ">");
    }
    FActions.push_back(Action);
    if (GarbageActions)
        return Garbage(FSeed);
    // The key reads like "4000/UDP". operator[] adds empty entries for absent arguments, but only
    // to this local Action; the copy in FActions was taken before.
    const std::string Mapping = Action.Arguments["NewExternalPort"] + "/" + Action.Arguments["NewProtocol"];
    const std::string Response = "<u:" + Action.Name + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">";
    const std::string End = "</u:" + Action.Name + "Response>";
    if (Action.Name == "GetExternalIPAddress")
        return Http(200, Soap(Response + "<NewExternalIPAddress>" + OutsideAddress + "</NewExternalIPAddress>" + End));
    if (Action.Name == "AddPortMapping") {
        if (AddError != 0)
            return UpnpError(AddError);
        // A lease of "0" is a permanent mapping. With AddErrorWithLease at 725, a duration of
        // "3600" is refused and the retry with "0" is mapped. A request without the argument
        // compares as "" and is refused too.
        if (AddErrorWithLease != 0 && Action.Arguments["NewLeaseDuration"] != "0")
            return UpnpError(AddErrorWithLease);
        // The set makes a repeated request for the same port and protocol succeed without a second
        // entry.
        FMappings.insert(Mapping);
        return Http(200, Soap(Response + End));
    }
    if (Action.Name == "DeletePortMapping") {
        if (FMappings.erase(Mapping) == 0)
            return UpnpError(714);   // NoSuchEntryInArray
        return Http(200, Soap(Response + End));
    }
    return UpnpError(401);   // Invalid Action
}

TFakeNatPmpGateway::TFakeNatPmpGateway()
{
    OutsideAddress = inet_addr("203.0.113.7");
}

TFakeNatPmpGateway::~TFakeNatPmpGateway()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FSocket >= 0)
        close(FSocket);
}

bool TFakeNatPmpGateway::Start()
{
    // The port is the protocol's own, so the address is what differs between tests that run at
    // once: the same seeded sequence of loopback addresses, the first that binds.
    std::mt19937 Random(5351);
    for (int Try = 0; Try < 64 && FSocket < 0; ++Try) {
        const std::uint32_t Host = (127u << 24) | (std::uniform_int_distribution<std::uint32_t>(1, 250)(Random) << 16) |
                                   (std::uniform_int_distribution<std::uint32_t>(0, 255)(Random) << 8) |
                                   std::uniform_int_distribution<std::uint32_t>(2, 254)(Random);
        const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(5351);
        Address.sin_addr.s_addr = htonl(Host);
        if (Socket >= 0 && bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) {
            FSocket = Socket;
            FAddress = Address.sin_addr.s_addr;
        } else if (Socket >= 0) {
            close(Socket);
        }
    }
    if (FSocket < 0)
        return false;
    FThread = std::thread([this] { Serve(); });
    return true;
}

std::string TFakeNatPmpGateway::AddressText() const
{
    char Text[INET_ADDRSTRLEN] = {};
    in_addr Address{};
    Address.s_addr = FAddress;
    inet_ntop(AF_INET, &Address, Text, sizeof Text);
    return Text;
}

std::set<std::uint16_t> TFakeNatPmpGateway::Mappings() const
{
    const std::lock_guard Held(FLock);
    return FMappings;
}

std::vector<std::pair<std::uint16_t, std::uint32_t>> TFakeNatPmpGateway::Requests() const
{
    const std::lock_guard Held(FLock);
    return FRequests;
}

// An answer starts with version 0, the opcode plus 128, the result code and the epoch, eight bytes
// in all. The outside address brings it to 12 bytes, a mapping's two ports and lifetime to 16.
// Multi-byte fields go out in network order and are copied with memcpy, since the byte buffers
// promise no alignment.
void TFakeNatPmpGateway::Serve()
{
    std::uint32_t Seed = 20150609;
    while (!FStop) {
        pollfd Wait{FSocket, POLLIN, 0};
        if (poll(&Wait, 1, 20) <= 0)
            continue;
        unsigned char In[64];
        sockaddr_in From{};
        socklen_t FromSize = sizeof From;
        const ssize_t Got = recvfrom(FSocket, In, sizeof In, 0, reinterpret_cast<sockaddr*>(&From), &FromSize);
        if (Got < 2 || In[0] != 0)
            continue;
        unsigned char Out[16] = {};
        std::size_t OutSize = 0;
        const std::uint16_t Result = htons(ResultCode);
        const std::uint32_t Epoch = htonl(1000);
        Out[1] = static_cast<unsigned char>(128 + In[1]);
        std::memcpy(Out + 2, &Result, 2);
        std::memcpy(Out + 4, &Epoch, 4);
        if (In[1] == 0) {
            std::memcpy(Out + 8, &OutsideAddress, 4);
            OutSize = 12;
        } else if ((In[1] == 1 || In[1] == 2) && Got >= 12) {
            std::uint16_t Inside = 0;
            std::uint32_t Lifetime = 0;
            std::memcpy(&Inside, In + 4, 2);
            std::memcpy(&Lifetime, In + 8, 4);
            Inside = ntohs(Inside);
            Lifetime = ntohl(Lifetime);
            {
                const std::lock_guard Held(FLock);
                FRequests.emplace_back(Inside, Lifetime);
                // The request is recorded in every mode, but the table changes only when the
                // client will be told of success. A lifetime of 0 removes the mapping.
                if (Mode == TMode::Answer && ResultCode == 0) {
                    if (Lifetime == 0)
                        FMappings.erase(Inside);
                    else
                        FMappings.insert(Inside);
                }
            }
            const std::uint16_t InsideOut = htons(Inside);
            // The sum wraps at 16 bits: inside port 65000 with an offset of 1000 gives 66000 -
            // 65536 = 464. A removal is answered with outside port 0.
            const std::uint16_t Outside = htons(static_cast<std::uint16_t>(Lifetime == 0 ? 0 : Inside + PortOffset));
            const std::uint32_t LifetimeOut = htonl(Lifetime);
            std::memcpy(Out + 8, &InsideOut, 2);
            std::memcpy(Out + 10, &Outside, 2);
            std::memcpy(Out + 12, &LifetimeOut, 4);
            OutSize = 16;
        } else {
            continue;
        }
        // The full answer is ready by now, and the mode spoils it on the way out. The continue in
        // Silent belongs to the while loop, so it skips the sendto below.
        switch (Mode) {
        case TMode::Answer: break;
        case TMode::Silent: continue;
        case TMode::Short: OutSize = 2; break;
        case TMode::Garbage: {
            std::mt19937 Random(Seed++);
            OutSize = std::uniform_int_distribution<std::size_t>(0, sizeof Out)(Random);
            for (std::size_t I = 0; I < OutSize; ++I)
                Out[I] = static_cast<unsigned char>(Random());
            // Half of them with a well-formed head, to get past the version and the opcode.
            if (OutSize >= 2 && Random() % 2 != 0) {
                Out[0] = 0;
                Out[1] = static_cast<unsigned char>(128 + Random() % 3);
            }
            break;
        }
        }
        sendto(FSocket, Out, OutSize, 0, reinterpret_cast<sockaddr*>(&From), FromSize);
    }
}
