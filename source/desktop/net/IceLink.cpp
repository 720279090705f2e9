// GLib's headers name a field "signals", which Qt makes a keyword: they come first.
#include <glib-unix.h>
#include <glib.h>
#include <nice/agent.h>

#include "desktop/net/IceLink.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// libnice counts components from 1, and Begin asks for a stream with just one.
constexpr guint Component = 1;
// No datagram of the game comes near this (ENet's packets stay under the path's MTU).
constexpr std::size_t MostDatagramBytes = 2048;
constexpr int CloseDeadlineMs = 1000;

Net::TCandidateKind KindOf(NiceCandidateType Type)
{
    switch (Type) {
    case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE: return Net::TCandidateKind::ServerReflexive;
    case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE: return Net::TCandidateKind::PeerReflexive;
    case NICE_CANDIDATE_TYPE_RELAYED: return Net::TCandidateKind::Relayed;
    case NICE_CANDIDATE_TYPE_HOST: break;
    }
    return Net::TCandidateKind::Host;
}

NiceCandidateType TypeOf(Net::TCandidateKind Kind)
{
    switch (Kind) {
    case Net::TCandidateKind::ServerReflexive: return NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
    case Net::TCandidateKind::PeerReflexive: return NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
    case Net::TCandidateKind::Relayed: return NICE_CANDIDATE_TYPE_RELAYED;
    case Net::TCandidateKind::Host: break;
    }
    return NICE_CANDIDATE_TYPE_HOST;
}

// The relay's address for libnice, which takes no names: the first IPv4 or IPv6 address the
// name has. Empty when it has none.
std::string AddressOf(const std::string& Host)
{
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_DGRAM;
    addrinfo* Found = nullptr;
    // The lookup can block for as long as the resolver takes. Begin calls it on the GLib thread,
    // so the link's own loop waits and the caller of Start does not.
    if (getaddrinfo(Host.c_str(), nullptr, &Hints, &Found) != 0 || Found == nullptr)
        return {};
    char Text[INET6_ADDRSTRLEN] = {};
    const void* Binary = Found->ai_family == AF_INET6
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(Found->ai_addr)->sin6_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(Found->ai_addr)->sin_addr);
    // Binary points into the list that getaddrinfo returned, so the text has to be written before
    // the list is freed.
    const bool Written = inet_ntop(Found->ai_family, Binary, Text, sizeof Text) != nullptr;
    freeaddrinfo(Found);
    return Written ? std::string(Text) : std::string();
}

// A steady clock does not jump when the system time is set. Its values mean something only as
// differences, as in NewCandidate.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Everything here but the constructor and destructor runs on the GLib thread.
struct TIceLink::TWorker {
    // The link's destructor joins the thread before its QObject part is destroyed, so Owner still
    // points to the link whenever the worker uses it.
    QPointer<TIceLink> Owner;
    GMainContext* Context = g_main_context_new();
    GMainLoop* Loop = g_main_loop_new(Context, FALSE);
    std::thread Thread;
    NiceAgent* Agent = nullptr;
    guint Stream = 0;
    int Socket = -1;                 // the link's loopback socket, ENet's side of the shim
    std::uint16_t SocketPort = 0;
    sockaddr_in Enet{};              // where ENet is; port 0 until known
    GSource* SocketWatch = nullptr;
    GSource* Deadline = nullptr;
    // Set at the first working pair and not cleared again. Until then datagrams from ENet are
    // dropped and pair changes are not reported.
    bool Ready = false;
    bool Done = false;               // Failed was sent: nothing more is
    bool Closing = false;            // the link is going: a deadline now ends the wait to close
    bool HaveRelay = false;
    std::int64_t GatherStartMs = 0;
    int RelayRoundTripMs = 0;
    QString NoRelay;                 // what to say when the relay gives no allocation

    // Queues Call to the thread the link lives in, so signals are emitted there and not on the
    // GLib thread. A call still queued when the link is destroyed is dropped with it.
    template <typename F>
    void ToOwner(F&& Call)
    {
        QMetaObject::invokeMethod(Owner.data(), std::forward<F>(Call), Qt::QueuedConnection);
    }

    // Ends the attempt and reports it once. While the link is closing, the call comes from the
    // close deadline instead: Why is then ignored and the agent is let go without waiting longer.
    void Fail(const QString& Why)
    {
        if (Closing) {
            Closed();
            return;
        }
        if (Done)
            return;
        Done = true;
        // When the deadline itself called Fail, this destroys the source being dispatched. GLib
        // holds the callback's data until the callback returns, so Why can still be read below.
        StopDeadline();
        // Captures a copy of Owner, not the worker, because the call runs later on another thread.
        ToOwner([Owner = Owner, Why] {
            if (Owner)
                emit Owner->Failed(Why);
        });
    }

    // Runs Job on the GLib thread.
    void Post(std::function<void()> Job)
    {
        auto* Held = new std::function<void()>(std::move(Job));
        // The job becomes a source on Context, so one posted before the loop runs is kept for it.
        // Equal priority keeps the order of posting: Begin comes before a later SetRemote, and
        // Stop comes last. The source owns Held and deletes it through the destroy notify.
        g_main_context_invoke_full(
            Context, G_PRIORITY_DEFAULT,
            [](gpointer Data) -> gboolean {
                (*static_cast<std::function<void()>*>(Data))();
                return G_SOURCE_REMOVE;
            },
            Held, [](gpointer Data) { delete static_cast<std::function<void()>*>(Data); });
    }

    // There is one deadline at a time, shared by gathering, connecting and closing; starting one
    // replaces the one before. When it runs out, it calls Fail with Why.
    void StartDeadline(int Ms, QString Why)
    {
        StopDeadline();
        Deadline = g_timeout_source_new(static_cast<guint>(Ms));
        auto* Held = new std::function<void()>([this, Why] { Fail(Why); });
        g_source_set_callback(
            Deadline,
            [](gpointer Data) -> gboolean {
                (*static_cast<std::function<void()>*>(Data))();
                return G_SOURCE_REMOVE;
            },
            Held, [](gpointer Data) { delete static_cast<std::function<void()>*>(Data); });
        g_source_attach(Deadline, Context);
    }

    void StopDeadline()
    {
        // Deadline holds a reference of its own besides the context's, so a source that has
        // already fired can still be destroyed and released here.
        if (Deadline != nullptr) {
            g_source_destroy(Deadline);
            g_source_unref(Deadline);
            Deadline = nullptr;
        }
    }

    // Called by Start on the caller's thread before Begin is posted, so the port is known as soon
    // as Start returns.
    bool OpenSocket(QString& Error)
    {
        Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in Own{};
        Own.sin_family = AF_INET;
        Own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Own;
        // Own has port 0, which lets the system pick a free port; getsockname then reads back
        // which one it was.
        if (Socket < 0 || ::bind(Socket, reinterpret_cast<sockaddr*>(&Own), sizeof Own) != 0 ||
            ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Own), &Size) != 0) {
            Error = QStringLiteral("The network could not be started.");
            return false;
        }
        SocketPort = ntohs(Own.sin_port);
        return true;
    }

    void Begin(bool Controlling, const std::string& RelayHost, std::uint16_t RelayPort, const std::string& User,
               const std::string& Password, const QString& RelayName)
    {
        // The agent works on Context, so its callbacks run on the same thread as the posted jobs
        // and the worker's fields need no lock between them.
        Agent = nice_agent_new_full(Context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_NONE);
        // No UPnP and no TCP: the relay gives the public address, and nothing else is asked.
        g_object_set(Agent, "controlling-mode", Controlling ? TRUE : FALSE, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
        // The plus turns the lambda into a plain function pointer, which G_CALLBACK needs. Passing
        // this as the data of each handler lets Stop disconnect them all by that pointer.
        g_signal_connect(Agent, "candidate-gathering-done", G_CALLBACK(+[](NiceAgent*, guint, gpointer Self) {
                             static_cast<TWorker*>(Self)->GatheringDone();
                         }),
                         this);
        g_signal_connect(Agent, "new-candidate-full", G_CALLBACK(+[](NiceAgent*, NiceCandidate* C, gpointer Self) {
                             static_cast<TWorker*>(Self)->NewCandidate(C);
                         }),
                         this);
        g_signal_connect(Agent, "component-state-changed",
                         G_CALLBACK(+[](NiceAgent*, guint, guint, guint State, gpointer Self) {
                             static_cast<TWorker*>(Self)->StateChanged(State);
                         }),
                         this);
        g_signal_connect(Agent, "new-selected-pair-full",
                         G_CALLBACK(+[](NiceAgent*, guint, guint, NiceCandidate*, NiceCandidate*, gpointer Self) {
                             static_cast<TWorker*>(Self)->PairChanged();
                         }),
                         this);
        Stream = nice_agent_add_stream(Agent, 1);
        NoRelay = QStringLiteral("The relay %1 did not answer, or refused this game.").arg(RelayName);
        const std::string Address = AddressOf(RelayHost);
        if (Stream == 0 || Address.empty() ||
            !nice_agent_set_relay_info(Agent, Stream, Component, Address.c_str(), RelayPort, User.c_str(),
                                       Password.c_str(), NICE_RELAY_TYPE_TURN_UDP)) {
            Fail(Address.empty() ? QStringLiteral("The relay %1 was not found.").arg(RelayName) : NoRelay);
            return;
        }
        nice_agent_attach_recv(
            Agent, Stream, Component, Context,
            +[](NiceAgent*, guint, guint, guint Length, gchar* Bytes, gpointer Self) {
                static_cast<TWorker*>(Self)->FromPeer(Bytes, Length);
            },
            this);
        SocketWatch = g_unix_fd_source_new(Socket, G_IO_IN);
        g_source_set_callback(SocketWatch, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer Self) -> gboolean {
                                  static_cast<TWorker*>(Self)->FromEnet();
                                  return G_SOURCE_CONTINUE;
                              }),
                              this, nullptr);
        g_source_attach(SocketWatch, Context);
        GatherStartMs = NowMs();
        // Set before gathering starts, so that Fail finds it and stops it when gathering cannot
        // begin.
        StartDeadline(GatherDeadlineMs, NoRelay);
        if (!nice_agent_gather_candidates(Agent, Stream))
            Fail(QStringLiteral("The network could not be started."));
    }

    void NewCandidate(NiceCandidate* C)
    {
        // Only the first relayed candidate is timed. One that arrives 120 ms after the start of
        // gathering gives a round trip of 60 ms.
        if (C->type == NICE_CANDIDATE_TYPE_RELAYED && !HaveRelay) {
            HaveRelay = true;
            // An allocation is two round trips: the relay asks for the credentials, then grants.
            RelayRoundTripMs = static_cast<int>(std::max<std::int64_t>(0, NowMs() - GatherStartMs) / 2);
        }
    }

    void GatheringDone()
    {
        if (Done)
            return;
        // Local and public addresses alone are not enough: without an allocation on the relay the
        // attempt ends here, even if other candidates were found.
        if (!HaveRelay) {
            Fail(NoRelay);
            return;
        }
        StopDeadline();
        Net::TIceOffer Offer;
        gchar* Ufrag = nullptr;
        gchar* Password = nullptr;
        nice_agent_get_local_credentials(Agent, Stream, &Ufrag, &Password);
        // A std::string cannot be made from a null pointer, so missing credentials become empty
        // strings.
        Offer.Ufrag = Ufrag != nullptr ? Ufrag : "";
        Offer.Password = Password != nullptr ? Password : "";
        g_free(Ufrag);
        g_free(Password);
        GSList* Local = nice_agent_get_local_candidates(Agent, Stream, Component);
        for (GSList* I = Local; I != nullptr; I = I->next) {
            const auto* C = static_cast<const NiceCandidate*>(I->data);
            if (C->transport != NICE_CANDIDATE_TRANSPORT_UDP)
                continue;
            gchar Text[NICE_ADDRESS_STRING_LEN] = {};
            nice_address_to_string(&C->addr, Text);
            Offer.Candidates.push_back(
                {C->foundation, C->priority, Text, static_cast<std::uint16_t>(nice_address_get_port(&C->addr)), KindOf(C->type)});
        }
        // The list and its candidates are copies that belong to the caller. The offer holds its
        // own strings by now, so they can go.
        g_slist_free_full(Local, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
        // The relay first and the public address next: they are the ones an offer must not lose.
        std::stable_sort(Offer.Candidates.begin(), Offer.Candidates.end(),
                         [](const Net::TIceCandidate& A, const Net::TIceCandidate& B) { return A.Kind > B.Kind; });
        ToOwner([Owner = Owner, Offer] {
            if (Owner)
                emit Owner->Gathered(Offer);
        });
    }

    void SetRemote(const Net::TIceOffer& Offer)
    {
        // Without an agent, or after a failure was reported, the offer is ignored and no new
        // deadline starts.
        if (Done || Agent == nullptr)
            return;
        StartDeadline(ConnectDeadlineMs, QStringLiteral("No way to the other player was found."));
        nice_agent_set_remote_credentials(Agent, Stream, Offer.Ufrag.c_str(), Offer.Password.c_str());
        GSList* Remote = nullptr;
        for (const Net::TIceCandidate& C : Offer.Candidates) {
            NiceCandidate* N = nice_candidate_new(TypeOf(C.Kind));
            N->stream_id = Stream;
            N->component_id = Component;
            N->transport = NICE_CANDIDATE_TRANSPORT_UDP;
            N->priority = C.Priority;
            g_strlcpy(N->foundation, C.Foundation.c_str(), NICE_CANDIDATE_MAX_FOUNDATION);
            // An address that does not parse costs only its own candidate; the rest of the offer
            // is still used.
            if (!nice_address_set_from_string(&N->addr, C.Address.c_str())) {
                nice_candidate_free(N);
                continue;
            }
            nice_address_set_port(&N->addr, C.Port);
            // Prepending reverses the list, which does no harm because each candidate carries its
            // priority with it.
            Remote = g_slist_prepend(Remote, N);
        }
        nice_agent_set_remote_candidates(Agent, Stream, Component, Remote);
        // The agent keeps copies of what it was given, so the list and its candidates are freed
        // here.
        g_slist_free_full(Remote, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    }

    // Only the first move to connected or ready counts: ready after connected finds Ready set and
    // does nothing. A failed state is reported only while no pair has worked yet.
    void StateChanged(guint State)
    {
        if (State == NICE_COMPONENT_STATE_FAILED && !Ready) {
            Fail(QStringLiteral("No way to the other player was found."));
        } else if ((State == NICE_COMPONENT_STATE_CONNECTED || State == NICE_COMPONENT_STATE_READY) && !Ready &&
                   !Done) {
            // Connected: a nominated pair works and carries datagrams now; ready comes only once
            // the checks of the better pairs have run out, seconds later. A better pair that
            // works later takes over (PairChanged).
            Ready = true;
            StopDeadline();
            // The selected-pair signal may have come while Ready was still false and been ignored,
            // so the pair is reported from here.
            PairChanged();
        }
    }

    void PairChanged()
    {
        if (!Ready || Done)
            return;
        NiceCandidate* Local = nullptr;
        NiceCandidate* Remote = nullptr;
        // Local and Remote point to the agent's own candidates and must not be freed here.
        if (!nice_agent_get_selected_pair(Agent, Stream, Component, &Local, &Remote))
            return;
        // One relayed end is enough to send the traffic through the relay.
        const bool Relayed = Local->type == NICE_CANDIDATE_TYPE_RELAYED || Remote->type == NICE_CANDIDATE_TYPE_RELAYED;
        // Both sides use the one relay: this side's round trip to it stands for the detour.
        const int Ms = Relayed ? RelayRoundTripMs : 0;
        // Connected can be emitted more than once. A link may first report the relay with 60 ms
        // and later, when a direct pair takes over, report false with 0 ms.
        ToOwner([Owner = Owner, Relayed, Ms] {
            if (Owner)
                emit Owner->Connected(Relayed, Ms);
        });
    }

    // A datagram from the other game: on to ENet, once it is known where ENet is.
    void FromPeer(const gchar* Bytes, guint Length)
    {
        if (Enet.sin_port == 0 || Length > MostDatagramBytes)
            return;
        ::sendto(Socket, Bytes, Length, 0, reinterpret_cast<const sockaddr*>(&Enet), sizeof Enet);
    }

    // Datagrams from ENet: over the chosen pair, every one that is there.
    void FromEnet()
    {
        char Bytes[MostDatagramBytes];
        for (;;) {
            sockaddr_in From{};
            socklen_t Size = sizeof From;
            const ssize_t Got = ::recvfrom(Socket, Bytes, sizeof Bytes, 0, reinterpret_cast<sockaddr*>(&From), &Size);
            // The socket does not block, so an empty queue shows up as an error and ends the loop.
            // On a blocking socket this would hold up the whole GLib thread.
            if (Got < 0)
                return;
            // The first local socket to write is ENet's (a joiner's ENet has a port of its own).
            if (Enet.sin_port == 0)
                Enet = From;
            // Datagrams from another socket, or from ENet before a pair works, are read and
            // dropped. Left in the queue, they would keep the socket readable and wake the watch
            // again and again. ENet's address is learned above even while Ready is false.
            if (From.sin_port != Enet.sin_port || From.sin_addr.s_addr != Enet.sin_addr.s_addr || !Ready)
                continue;
            nice_agent_send(Agent, Stream, Component, static_cast<guint>(Got), Bytes);
        }
    }

    // Closes the agent, which frees its allocations on the relay first (the relay's quota
    // counts them until then), then ends the loop; a relay that does not answer is not waited
    // for beyond CloseDeadlineMs.
    void Stop()
    {
        StopDeadline();
        if (SocketWatch != nullptr) {
            g_source_destroy(SocketWatch);
            g_source_unref(SocketWatch);
            SocketWatch = nullptr;
        }
        // Begin never ran, so there is nothing to close and the loop can end at once.
        if (Agent == nullptr) {
            g_main_loop_quit(Loop);
            return;
        }
        // From here on no signal of the agent reaches the worker. The close callback is not a
        // signal and still arrives.
        g_signal_handlers_disconnect_matched(Agent, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        // Must be set before the deadline below can fire, since Fail goes to Closed only while
        // this is true.
        Closing = true;
        nice_agent_close_async(
            Agent, +[](GObject*, GAsyncResult*, gpointer Self) { static_cast<TWorker*>(Self)->Closed(); }, this);
        StartDeadline(CloseDeadlineMs, QString());
    }

    // Reached from the agent's close callback or from the deadline, whichever is first. If the
    // deadline wins after 1000 ms, a callback that comes later finds Agent null and returns.
    void Closed()
    {
        if (Agent == nullptr)
            return;
        StopDeadline();
        g_object_unref(Agent);
        Agent = nullptr;
        g_main_loop_quit(Loop);
    }
};

TIceLink::TIceLink(QObject* Parent) : QObject(Parent), FWorker(std::make_unique<TWorker>())
{
    // Set before the thread starts, so the worker never sees it empty. The thread may keep the
    // plain pointer W because the destructor joins it before FWorker is released.
    FWorker->Owner = this;
    TWorker* W = FWorker.get();
    W->Thread = std::thread([W] {
        // GLib tasks deliver their results to the context that was the thread's default when they
        // were started. This brings the agent's close callback back to this loop.
        g_main_context_push_thread_default(W->Context);
        g_main_loop_run(W->Loop);
        // What the agent still had queued on the loop (its timers' last calls) runs out here.
        while (g_main_context_iteration(W->Context, FALSE)) {
        }
        g_main_context_pop_thread_default(W->Context);
    });
}

// Waits until the worker has closed the agent, which can take about CloseDeadlineMs when the relay
// is silent, and longer if an earlier job is still looking up the relay's name. A link that was
// never started goes the same way, as Stop is what ends the loop.
TIceLink::~TIceLink()
{
    TWorker* W = FWorker.get();
    W->Post([W] { W->Stop(); });
    W->Thread.join();
    // The loop, the context and the socket are all used on the thread, so they are released only
    // after the join.
    g_main_loop_unref(W->Loop);
    g_main_context_unref(W->Context);
    if (W->Socket >= 0)
        ::close(W->Socket);
}

// True means only that the loopback socket is open and Begin is queued. What comes of it arrives
// later through Gathered, Connected or Failed.
bool TIceLink::Start(bool Controlling, const TRelayServer& Relay, std::uint16_t EnetPort, QString& Error)
{
    TWorker* W = FWorker.get();
    // An open socket doubles as the mark that the link was started.
    if (W->Socket >= 0) {
        Error = QStringLiteral("The link is already started.");
        return false;
    }
    if (!W->OpenSocket(Error))
        return false;
    // Written from the caller's thread without a lock, which works because Begin is posted
    // afterwards and nothing on the GLib thread reads Enet before that. With port 0, FromEnet
    // takes the address from the first datagram.
    if (EnetPort != 0) {
        W->Enet.sin_family = AF_INET;
        W->Enet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        W->Enet.sin_port = htons(EnetPort);
    }
    // The job runs after Start may have returned, so it takes copies of the relay's data and not
    // the reference.
    W->Post([W, Controlling, Host = Relay.Host.toStdString(), Port = Relay.Port, User = Relay.User.toStdString(),
             Password = Relay.Password.toStdString(), Name = Relay.Host] {
        W->Begin(Controlling, Host, Port, User, Password, Name);
    });
    return true;
}

void TIceLink::SetRemote(const Net::TIceOffer& Offer)
{
    TWorker* W = FWorker.get();
    W->Post([W, Offer] { W->SetRemote(Offer); });
}

// 0 until Start has opened the socket; the port does not change after that.
std::uint16_t TIceLink::LoopbackPort() const
{
    return FWorker->SocketPort;
}
