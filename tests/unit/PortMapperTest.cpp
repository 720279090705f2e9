// The hosting port opened on a router by UPnP and by NAT-PMP, against routers of the test's own
// on the loopback interface: what the player is told, and that the port is closed at the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FakeRouter.h"
#include "HeldPort.h"
#include "core/net/PortMapper.h"
#include "core/net/SsdpSearch.h"

#include <chrono>
#include <thread>

namespace {

using PortMap::TStatus;

// Some checks below spell this number out as text, such as "24650/UDP" and "port 24650 (UDP)", so
// a change here needs the same change there.
constexpr std::uint16_t Port = 24650;
// The stop flag that Open takes: true means hosting has ended. It is const and false, so one flag
// can serve these tests; the case of ended hosting makes its own.
const std::atomic<bool> Go{false};

// Naming the description's URL points the mapper at the test's own router; the other fields of the
// target keep their defaults.
std::unique_ptr<PortMap::TPortMapper> UpnpAt(const std::string& Url)
{
    PortMap::TUpnpTarget Target;
    Target.DescriptionUrl = Url;
    return PortMap::MakeUpnpMapper(Target);
}

// A gateway that answers is waited for as long as a loaded machine may need; only a silent one
// is given less, for its verdict does not depend on time.
std::unique_ptr<PortMap::TPortMapper> NatPmpAt(const TFakeNatPmpGateway& Gateway, int TimeoutMs = 10000)
{
    PortMap::TNatPmpTarget Target;
    Target.Gateway = Gateway.Address();
    Target.TimeoutMs = TimeoutMs;
    return PortMap::MakeNatPmpMapper(Target);
}

TEST(PortMapAddress, OnlyDottedPublicAddressesArePublic)
{
    struct TCase {
        const char* Text;
        PortMap::TAddressKind Kind;
    };
    using enum PortMap::TAddressKind;
    const TCase Cases[] = {
        {"203.0.113.7", Public},     {"8.8.8.8", Public},         {"255.255.255.255", NotPublic},
        {"100.63.255.255", Public},  {"100.64.0.1", NotPublic},   {"100.127.255.255", NotPublic},
        {"100.128.0.0", Public},     {"172.15.0.1", Public},      {"172.16.0.1", NotPublic},
        {"172.31.255.255", NotPublic}, {"172.32.0.1", Public},    {"192.168.1.1", NotPublic},
        {"10.0.0.5", NotPublic},     {"127.0.0.1", NotPublic},    {"0.0.0.0", NotPublic},
        {"169.254.3.4", NotPublic},  {"224.0.0.1", NotPublic},    {"223.255.255.254", Public},
        {"", Invalid},               {"1.2.3", Invalid},          {"1.2.3.4.5", Invalid},
        {"1.2.3.256", Invalid},      {"01.2.3.4", Invalid},       {"1.2.3.4 ", Invalid},
        {" 1.2.3.4", Invalid},       {"1..3.4", Invalid},         {"1.2.3.", Invalid},
        {"1.2.3.4\n", Invalid},      {"+1.2.3.4", Invalid},       {"1.2.3.0x4", Invalid},
        {"1234.2.3.4", Invalid},     {"a.b.c.d", Invalid},        {"::1", Invalid},
    };
    // The quotes in the failure text make a stray space or an empty text visible.
    for (const TCase& C : Cases)
        EXPECT_EQ(PortMap::ClassifyAddress(C.Text), C.Kind) << '"' << C.Text << '"';
}

TEST(PortMapText, SaysWhereAFriendJoinsOrWhyNone)
{
    // The outside port differs from the hosting port on purpose: the text must name 24651, which
    // the friend has to reach, and not the 24650 passed in.
    PortMap::TResult Mapped = PortMap::WithStatus(TStatus::Mapped, "NAT-PMP");
    Mapped.Address = "203.0.113.7";
    Mapped.ExternalPort = 24651;
    EXPECT_EQ(PortMap::ResultText(Mapped, Port), "Your friend joins at 203.0.113.7:24651");
    EXPECT_EQ(PortMap::ResultText(PortMap::WithStatus(TStatus::NoRouter), Port),
              "No router here opens ports for games (UPnP and NAT-PMP did not answer): a friend outside your "
              "network cannot join unless port 24650 (UDP) is forwarded by hand.");
    // A copy of the mapped result with another status and address, so a different text can come
    // only from those two.
    PortMap::TResult Private = Mapped;
    Private.Status = TStatus::NotPublic;
    Private.Address = "10.0.0.5";
    EXPECT_NE(PortMap::ResultText(Private, Port).find("10.0.0.5 is not a public one"), std::string::npos);
    PortMap::TResult Refused = PortMap::WithStatus(TStatus::Refused, "UPnP");
    Refused.Code = 718;
    EXPECT_NE(PortMap::ResultText(Refused, Port).find("(UPnP error 718)"), std::string::npos);
    EXPECT_NE(PortMap::ResultText(PortMap::WithStatus(TStatus::NotBuilt), Port).find("This build"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this asks that the text begins
    // with these words and leaves open what follows.
    EXPECT_EQ(PortMap::ResultText(PortMap::WithStatus(TStatus::BadAnswer, "UPnP"), Port).rfind(
                  "Your router's answer was not understood (UPnP): ", 0),
              0u);
}

// A mapper without a network: Open gives back a fixed status and counts the call. The mappers of
// one case share the test's counter, so it tells how many were asked in total.
class TScripted : public PortMap::TPortMapper {
public:
    TScripted(TStatus Status, int& Opens) : FStatus(Status), FOpens(Opens) {}
    PortMap::TResult Open(std::uint16_t, std::uint32_t, const std::atomic<bool>&) override
    {
        ++FOpens;
        return PortMap::WithStatus(FStatus);
    }
    void Close() override {}

private:
    TStatus FStatus;
    // A reference to the test's own variable, which must outlive the mapper.
    int& FOpens;
};

// OpenWithFirst asks the mappers in order and stops at the first that opened the port. If none
// did, a router that answered, even badly, tells the player more than one that was silent.
TEST(PortMapOrder, TheFirstThatOpensWinsAndAnAnswerBeatsSilence)
{
    struct TCase {
        std::vector<TStatus> Answers;
        TStatus Shown;
        int Winner;    // index, -1 none
        int Asked;
    };
    // In the first row NoRouter is passed over, the mapper at index 1 opens the port and the third
    // is not asked: winner 1, asked 2. NotPublic also ends the search, for the port is open even
    // if the address is of no use outside. Refused and BadAnswer are shown over NoRouter whether
    // they come after it or before it.
    const TCase Cases[] = {
        {{TStatus::NoRouter, TStatus::Mapped, TStatus::Mapped}, TStatus::Mapped, 1, 2},
        {{TStatus::NotPublic, TStatus::Mapped}, TStatus::NotPublic, 0, 1},
        {{TStatus::NoRouter, TStatus::Refused}, TStatus::Refused, -1, 2},
        {{TStatus::BadAnswer, TStatus::NoRouter}, TStatus::BadAnswer, -1, 2},
        {{TStatus::NoRouter, TStatus::NoRouter}, TStatus::NoRouter, -1, 2},
        {{}, TStatus::NotBuilt, -1, 0},
    };
    for (const TCase& C : Cases) {
        // Starts at zero for each case, and is declared before the mappers because they hold a
        // reference to it.
        int Asked = 0;
        std::vector<std::unique_ptr<PortMap::TPortMapper>> Mappers;
        for (TStatus S : C.Answers)
            Mappers.push_back(std::make_unique<TScripted>(S, Asked));
        PortMap::TPortMapper* Winner = nullptr;
        const PortMap::TResult R = PortMap::OpenWithFirst(Mappers, Port, 60, Go, &Winner);
        EXPECT_EQ(R.Status, C.Shown) << C.Asked;
        // The winner is a plain pointer to a mapper the vector still owns, so it is good only as
        // long as Mappers lives. The test for a negative index keeps -1 from being used on the
        // vector.
        EXPECT_EQ(Winner, C.Winner < 0 ? nullptr : Mappers[C.Winner].get()) << C.Asked;
        EXPECT_EQ(Asked, C.Asked);
    }
    // Hosting that has ended asks no router.
    int Asked = 0;
    std::vector<std::unique_ptr<PortMap::TPortMapper>> Mappers;
    // This mapper would win if it were asked, so a count of 0 shows that the stop flag is read
    // before the first Open.
    Mappers.push_back(std::make_unique<TScripted>(TStatus::Mapped, Asked));
    const std::atomic<bool> Stopped{true};
    PortMap::TPortMapper* Winner = nullptr;
    EXPECT_NE(PortMap::OpenWithFirst(Mappers, Port, 60, Stopped, &Winner).Status, TStatus::Mapped);
    EXPECT_EQ(Asked, 0);
}

class PortMapUpnp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory gives null in a build without UPnP. A skip in SetUp also keeps the test's
        // body from running, so the tests use their mappers without checking for null.
        if (!PortMap::MakeUpnpMapper({}))
            GTEST_SKIP() << "this build has no UPnP";
    }
    // GoogleTest makes a new fixture for each test, so no mapping or setting carries over from one
    // test to the next.
    TFakeUpnpRouter Router;
};

TEST_F(PortMapUpnp, OpensThePortAndDeletesItAtTheEnd)
{
    const std::string Url = Router.Start();
    ASSERT_FALSE(Url.empty());
    {
        // The inner block ends the mapper's life before the router is looked at again; the checks
        // after it depend on that.
        auto Mapper = UpnpAt(Url);
        const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
        ASSERT_EQ(R.Status, TStatus::Mapped) << PortMap::ResultText(R, Port);
        EXPECT_EQ(R.Address, "203.0.113.7");
        EXPECT_EQ(R.ExternalPort, Port);
        EXPECT_EQ(Router.Mappings(), std::set<std::string>{"24650/UDP"});
        const auto Actions = Router.Actions();
        // Checked before the two are indexed. The order matters too: the outside address is asked
        // for first, then the port is mapped.
        ASSERT_EQ(Actions.size(), 2u);
        EXPECT_EQ(Actions[0].Name, "GetExternalIPAddress");
        // A copy that is not const, because operator[] on a map may insert. A missing argument
        // reads as empty and fails its comparison.
        auto Added = Actions[1].Arguments;
        EXPECT_EQ(Actions[1].Name, "AddPortMapping");
        EXPECT_EQ(Added["NewInternalPort"], "24650");
        EXPECT_EQ(Added["NewInternalClient"], "127.0.0.1");   // where the router was reached from
        EXPECT_EQ(Added["NewPortMappingDescription"], "Frostvel");
        EXPECT_EQ(Added["NewLeaseDuration"], "3600");
        // A renewal keeps the one mapping.
        EXPECT_EQ(Mapper->Open(Port, 3600, Go).Status, TStatus::Mapped);
        EXPECT_EQ(Router.Mappings().size(), 1u);
    }   // hosting ends without a Close: the mapper's end deletes it
    EXPECT_TRUE(Router.Mappings().empty());
    EXPECT_EQ(Router.Actions().back().Name, "DeletePortMapping");
}

TEST_F(PortMapUpnp, ThePrivateOrUnusableOutsideAddressIsSaid)
{
    struct TCase {
        const char* Outside;
        TStatus Status;
        // Whether the router holds a mapping after Open, not whether the status is Mapped: a
        // NotPublic result leaves one that Close must delete, a BadAnswer leaves none.
        bool Mapped;
    };
    const TCase Cases[] = {
        {"192.168.0.1", TStatus::NotPublic, true},   // a router behind another one
        {"100.64.9.9", TStatus::NotPublic, true},    // behind the carrier's
        {"0.0.0.0", TStatus::NotPublic, true},       // not connected yet
        {"", TStatus::BadAnswer, false},
        {"not an address", TStatus::BadAnswer, false},
        {"1.2.3.4<b>", TStatus::BadAnswer, false},
        {"300.1.1.1", TStatus::BadAnswer, false},
    };
    for (const TCase& C : Cases) {
        TFakeUpnpRouter Own;
        Own.OutsideAddress = C.Outside;
        auto Mapper = UpnpAt(Own.Start());
        const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
        EXPECT_EQ(R.Status, C.Status) << C.Outside;
        EXPECT_EQ(Own.Mappings().size(), C.Mapped ? 1u : 0u) << C.Outside;
        if (C.Status == TStatus::NotPublic) {
            EXPECT_EQ(R.Address, C.Outside);
        }
        // In the BadAnswer rows Close runs on a mapper that opened nothing, and the router must be
        // just as empty afterwards.
        Mapper->Close();
        EXPECT_TRUE(Own.Mappings().empty()) << C.Outside;
    }
}

TEST_F(PortMapUpnp, ARefusalGivesItsCodeAndPermanentOnlyRoutersGetNoLease)
{
    Router.AddError = 718;   // ConflictInMappingEntry: another machine has the port
    // The mapper is a temporary and is gone at the end of this statement; the result is a value
    // and stays usable.
    PortMap::TResult R = UpnpAt(Router.Start())->Open(Port, 3600, Go);
    EXPECT_EQ(R.Status, TStatus::Refused);
    EXPECT_EQ(R.Code, 718);
    EXPECT_TRUE(Router.Mappings().empty());

    TFakeUpnpRouter Permanent;
    // 725 is UPnP's answer of a router that takes permanent mappings only. The mapper is asked for
    // 3600 seconds and must end up adding the port with a lease of 0.
    Permanent.AddErrorWithLease = 725;
    auto Mapper = UpnpAt(Permanent.Start());
    R = Mapper->Open(Port, 3600, Go);
    EXPECT_EQ(R.Status, TStatus::Mapped);
    EXPECT_EQ(Permanent.Actions().back().Arguments.at("NewLeaseDuration"), "0");
    // A mapping without a lease does not run out by itself, so deleting it here matters more than
    // with a timed one.
    Mapper->Close();
    EXPECT_TRUE(Permanent.Mappings().empty());
}

TEST_F(PortMapUpnp, NoRouterWhereNothingAnswersOrItIsNoRouter)
{
    // A port this test holds without listening: every connection to it is refused.
    {
        // Held until the end of the block, so that no other program can take the port and answer
        // while Open tries it.
        const THeldPort Held(SOCK_STREAM);
        ASSERT_NE(Held.Port(), 0);
        const std::string Closed = "http://127.0.0.1:" + std::to_string(Held.Port()) + "/rootDesc.xml";
        EXPECT_EQ(UpnpAt(Closed)->Open(Port, 3600, Go).Status, TStatus::NoRouter);
    }

    // The router answers, but its description offers no connection to map ports on. That counts as
    // no router, and no action may be sent to it.
    Router.DescribeNoConnection = true;
    EXPECT_EQ(UpnpAt(Router.Start())->Open(Port, 3600, Go).Status, TStatus::NoRouter);
    EXPECT_TRUE(Router.Actions().empty());
}

// A device on the network that answers without end, or a byte at a time, counts as a router
// that does not answer: the game reads no more than the cap and waits no longer than a step's
// time, hangs up on it and says which it was.
TEST_F(PortMapUpnp, AnAnswerWithoutEndIsCutAtItsSizeOrItsTime)
{
    using TStream = TFakeUpnpRouter::TStream;
    struct TCase {
        const char* Name;
        TStream Description;
        TStream Action;
        TStatus Status;
        const char* Says;
        int StepTimeoutMs;   // ample where the size is the point, short where the time is
    };
    // The first two rows spoil the description. The last two leave it alone, since Open has to get
    // past it before it sends an action.
    const TCase Cases[] = {
        {"an endless description", TStream::Endless, TStream::None, TStatus::TooLarge, "was too large (UPnP)", 20000},
        {"a description a byte at a time", TStream::Trickle, TStream::None, TStatus::TooSlow, "was too slow (UPnP)", 1000},
        {"an endless answer to an action", TStream::None, TStream::Endless, TStatus::TooLarge, "was too large", 20000},
        {"an answer to an action a byte at a time", TStream::None, TStream::Trickle, TStatus::TooSlow, "was too slow",
         1000},
    };
    for (const TCase& C : Cases) {
        TFakeUpnpRouter Own;
        Own.DescriptionStream = C.Description;
        Own.ActionStream = C.Action;
        PortMap::TUpnpTarget Target;
        Target.DescriptionUrl = Own.Start();
        Target.StepTimeoutMs = C.StepTimeoutMs;
        auto Mapper = PortMap::MakeUpnpMapper(Target);
        const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
        EXPECT_EQ(R.Status, C.Status) << C.Name;
        EXPECT_NE(PortMap::ResultText(R, Port).find(C.Says), std::string::npos) << C.Name << ": " << PortMap::ResultText(R, Port);
        EXPECT_TRUE(Own.Mappings().empty()) << C.Name;
        // The router may notice the closed connection a little after Open returns. This waits up
        // to 500 times 20 ms, 10 seconds, and stops as soon as it has noticed.
        for (int Wait = 0; Wait < 500 && !Own.HungUp(); ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Own.HungUp()) << C.Name;
        // Only an endless answer has to pass the size cap; one that trickles is cut by time and
        // may have sent far less.
        if (C.Description == TStream::Endless || C.Action == TStream::Endless) {
            EXPECT_GT(Own.Streamed(), Target.MaxAnswerBytes) << C.Name;
        }
    }
}

TEST(PortMapSearch, OnlyAnHttpLocationOfAnSsdpAnswerIsTaken)
{
    // The first row also wants the spaces around the address cut off. The others give an empty
    // location: a scheme other than http, an announcement instead of an answer, no location line,
    // no text.
    const struct {
        const char* Answer;
        const char* Location;
    } Cases[] = {
        {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nLocation:  http://192.168.1.1:5000/rootDesc.xml \r\n\r\n",
         "http://192.168.1.1:5000/rootDesc.xml"},
        {"HTTP/1.1 200 OK\r\nLOCATION: ftp://192.168.1.1/x\r\n\r\n", ""},
        {"NOTIFY * HTTP/1.1\r\nLOCATION: http://192.168.1.1/x\r\n\r\n", ""},
        {"HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\n\r\n", ""},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(PortMap::SsdpLocation(C.Answer), C.Location) << C.Answer;
}

TEST_F(PortMapUpnp, GarbageAnswersOpenNothing)
{
    for (int Round = 0; Round < 20; ++Round) {
        TFakeUpnpRouter Own;
        // Even rounds spoil the description, odd rounds leave it good so that the mapper gets as
        // far as the garbage answers to its actions.
        Own.GarbageDescription = Round % 2 == 0;
        Own.GarbageActions = true;
        auto Mapper = UpnpAt(Own.Start());
        const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
        EXPECT_FALSE(PortMap::Opened(R)) << Round << ": " << PortMap::ResultText(R, Port);
        // Nonsense is an answer, not silence.
        EXPECT_EQ(R.Status, TStatus::BadAnswer) << Round << ": " << PortMap::ResultText(R, Port);
        Mapper->Close();
    }
}

class PortMapNatPmp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PortMap::MakeNatPmpMapper({}))
            GTEST_SKIP() << "this build has no NAT-PMP";
    }
    // Binds port 5351 on a loopback address; skips when none could be had.
    void Start()
    {
        // A skip here returns from Start only, not from the test that called it, so the callers
        // look at IsSkipped() and return themselves.
        if (!Gateway.Start())
            GTEST_SKIP() << "no loopback address 127.x.y.z could have port 5351";
    }
    TFakeNatPmpGateway Gateway;
};

TEST_F(PortMapNatPmp, OpensThePortAsTheGatewayGivesItAndRemovesItAtTheEnd)
{
    // Asked for 24650, the gateway gives 24653. The result must report the outside port, while the
    // gateway lists the mapping under the inside one.
    Gateway.PortOffset = 3;   // the gateway gives another port outside
    Start();
    if (IsSkipped())
        return;
    {
        auto Mapper = NatPmpAt(Gateway);
        const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
        ASSERT_EQ(R.Status, TStatus::Mapped) << PortMap::ResultText(R, Port) << " at " << Gateway.AddressText();
        EXPECT_EQ(R.Address, "203.0.113.7");
        EXPECT_EQ(R.ExternalPort, Port + 3);
        EXPECT_EQ(Gateway.Mappings(), std::set<std::uint16_t>{Port});
    }
    EXPECT_TRUE(Gateway.Mappings().empty());
    const auto Requests = Gateway.Requests();
    // A request is the inside port with its lifetime in seconds. NAT-PMP has no separate delete: a
    // second request for the same port with lifetime 0 removes the mapping, here sent as the
    // mapper ends.
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0], std::make_pair(Port, std::uint32_t{3600}));
    EXPECT_EQ(Requests[1], std::make_pair(Port, std::uint32_t{0}));
}

TEST_F(PortMapNatPmp, APrivateOutsideAddressIsNotPublic)
{
    // inet_addr gives the address in network byte order, as it goes into the packet.
    Gateway.OutsideAddress = inet_addr("192.168.178.2");
    Start();
    if (IsSkipped())
        return;
    const PortMap::TResult R = NatPmpAt(Gateway)->Open(Port, 3600, Go);
    EXPECT_EQ(R.Status, TStatus::NotPublic);
    EXPECT_EQ(R.Address, "192.168.178.2");
    // The temporary mapper has ended by now, so this shows that nothing is left behind, not that
    // nothing was ever mapped.
    EXPECT_TRUE(Gateway.Mappings().empty());
}

TEST_F(PortMapNatPmp, SilenceRefusalsAndGarbageOpenNothing)
{
    struct TCase {
        TFakeNatPmpGateway::TMode Mode;
        std::uint16_t ResultCode;
        int TimeoutMs;
        // A list, because garbage may be taken for a bad answer, a refusal or no answer at all.
        // What it must not become is an opened port.
        std::vector<TStatus> Allowed;
    };
    using enum TFakeNatPmpGateway::TMode;
    const TCase Cases[] = {
        {Silent, 0, 300, {TStatus::NoRouter}},
        {Answer, 3, 10000, {TStatus::Refused}},   // network failure: the gateway has no outside link
        {Short, 0, 3000, {TStatus::BadAnswer}},    // waits out its time: a good answer may follow
        {Garbage, 0, 300, {TStatus::BadAnswer, TStatus::Refused, TStatus::NoRouter}},
    };
    for (const TCase& C : Cases) {
        TFakeNatPmpGateway Own;
        Own.Mode = C.Mode;
        Own.ResultCode = C.ResultCode;
        // Here the skip stands in the test's own body, so it ends the whole test and the remaining
        // rows are not tried.
        if (!Own.Start())
            GTEST_SKIP() << "no loopback address 127.x.y.z could have port 5351";
        // Garbage gets ten tries, each with a new mapper against the same gateway; the other modes
        // need one.
        for (int Round = 0; Round < (C.Mode == Garbage ? 10 : 1); ++Round) {
            auto Mapper = NatPmpAt(Own, C.TimeoutMs);
            const PortMap::TResult R = Mapper->Open(Port, 3600, Go);
            EXPECT_NE(std::find(C.Allowed.begin(), C.Allowed.end(), R.Status), C.Allowed.end())
                << int(C.Mode) << ": " << PortMap::ResultText(R, Port);
            // The code is compared only where the row sets one: with code 3 the refusal must carry
            // 3 on to the result, while garbage may leave some other number there.
            if (C.ResultCode != 0) {
                EXPECT_EQ(R.Code, C.ResultCode);
            }
        }
        EXPECT_TRUE(Own.Mappings().empty());
    }
}

}  // namespace
