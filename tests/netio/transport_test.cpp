// The transport on loopback sockets: handshake, sizes, order, addressing, limits, close and the
// session search; and the late bound on link measures set by hand. Hostile peers speak raw ENet.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/netio/late_bound.h"
#include "platform/netio/netio.h"

// Named apart from the program's other sources, which may share its unit.
namespace transporttest {

namespace {

using namespace netio;

const Guid kApp = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
const Guid kOtherApp = {{9, 9, 9}};

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + seed);
    return v;
}

// What one end's callbacks saw; `keep` holds received messages instead of handing them back.
struct Log {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> messages;
    std::map<uint32_t, std::string> joined;
    std::vector<uint32_t> left;
    std::vector<std::pair<bool, uint32_t>> connects;
    std::vector<SessionInfo> sessions;
    std::deque<Message> kept;
    int terminated = 0;
    bool keep = false;
    // When each leave, and the end, was heard.
    std::map<uint32_t, std::chrono::steady_clock::time_point> leftAt;
    std::chrono::steady_clock::time_point terminatedAt, connectedAt;

    template <class F>
    auto Read(F f) {
        std::lock_guard<std::mutex> hold(lock);
        return f();
    }
    size_t Count() { return Read([&] { return messages.size(); }); }
    int beforeConnect = 0;  // messages handed on before the join's outcome
    void Take(Message&& m) {
        std::lock_guard<std::mutex> hold(lock);
        if (connects.empty()) ++beforeConnect;
        messages.emplace_back(m.Data(), m.Data() + m.Size());
        if (keep) kept.push_back(std::move(m));
    }
    ServerCallbacks ForServer() {
        return {[this](uint32_t id, const std::string& n) { Read([&] { return joined[id] = n; }); },
                [this](uint32_t id) {
                    Read([&] {
                        left.push_back(id);
                        leftAt[id] = std::chrono::steady_clock::now();
                        return 0;
                    });
                },
                [this](Message&& m) { Take(std::move(m)); }, [this] { Read([&] { return ++terminated; }); }};
    }
    ClientCallbacks ForClient() {
        return {[this](bool ok, uint32_t why) {
                    Read([&] {
                        connects.emplace_back(ok, why);
                        connectedAt = std::chrono::steady_clock::now();
                        return 0;
                    });
                },
                [this](Message&& m) { Take(std::move(m)); },
                [this] {
                    Read([&] {
                        terminatedAt = std::chrono::steady_clock::now();
                        return ++terminated;
                    });
                },
                [this](const SessionInfo& s) { Read([&] { sessions.push_back(s); return 0; }); }};
    }
};

// The log outlives the client whose thread writes it.
struct Peer {
    Log log;
    Client client;
};

class TransportTest : public ::testing::Test {
protected:
    Log hostLog;
    Server server;
    std::vector<std::unique_ptr<Peer>> peers;

    void StartHost(uint32_t helloMs = kHelloTimeoutMs) { StartHost(hostLog.ForServer(), helloMs); }
    // The same host, with callbacks of the test's own.
    void StartHost(const ServerCallbacks& cb, uint32_t helloMs = kHelloTimeoutMs) {
        ServerDesc d;
        d.port = 0;
        d.bindAddress = "127.0.0.1";
        d.application = kApp;
        d.sessionName = "Arena";
        d.appDataSize = 8;
        for (uint8_t i = 0; i < 8; ++i) d.appData[i] = uint8_t(0xA0 + i);
        d.helloTimeoutMs = helloMs;
        ASSERT_TRUE(server.Start(d, cb));
        ASSERT_NE(server.Port(), 0);
    }
    // A client that asked to join; `joined` waits for the host's answer. `port` is the host's
    // unless the client goes through a relay.
    Peer& Join(const std::string& name = "P", const Guid& app = kApp, bool joined = true, uint16_t port = 0) {
        peers.push_back(std::make_unique<Peer>());
        Peer& p = *peers.back();
        EXPECT_TRUE(p.client.Start(app, p.log.ForClient()));
        p.client.Connect("127.0.0.1", port ? port : server.Port(), name);
        EXPECT_TRUE(WaitFor([&] { return p.log.Read([&] { return !p.log.connects.empty(); }); }));
        if (joined) EXPECT_TRUE(p.log.Read([&] { return p.log.connects[0].first; }));
        return p;
    }
    // A newcomer through the address of a client whose connection ended: see its tests.
    void NewcomerAtAnOldAddress(bool vanished);
    uint32_t IdOf(const std::string& name) {
        return hostLog.Read([&] {
            for (auto& [id, n] : hostLog.joined)
                if (n == name) return id;
            return 0u;
        });
    }
};

TEST_F(TransportTest, TheHelloAdmitsItsApplicationOnlyAndTheNameIsCut) {
    StartHost();
    Join("ABCDEFGHIJKLMNOPQRSTU");
    Peer& stranger = Join("X", kOtherApp, false);
    EXPECT_EQ(stranger.log.Read([&] { return stranger.log.connects[0]; }),
              std::make_pair(false, uint32_t(REFUSE_WRONG_APPLICATION)));
    ASSERT_EQ(hostLog.Read([&] { return hostLog.joined.size(); }), 1u);
    const uint32_t id = IdOf("ABCDEFGHIJKLMNOP");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(server.PlayerCount(), 2);
}

TEST_F(TransportTest, LargeMessagesTravelBothWaysAndAThousandKeepTheirOrder) {
    StartHost();
    Peer& p = Join("A");
    const auto up = Pattern(50007, 1), down = Pattern(50007, 2);
    p.client.Send(up.data(), up.size());
    server.SendTo(IdOf("A"), down.data(), down.size());
    for (uint32_t i = 0; i < 1000; ++i) p.client.Send(&i, sizeof i);
    ASSERT_TRUE(WaitFor([&] { return hostLog.Count() == 1001 && p.log.Count() == 1; }));
    EXPECT_EQ(hostLog.messages[0], up);
    EXPECT_EQ(p.log.messages[0], down);
    for (uint32_t i = 0; i < 1000; ++i) {
        uint32_t got = 0;
        std::memcpy(&got, hostLog.messages[i + 1].data(), 4);
        ASSERT_EQ(got, i);
    }
}

TEST_F(TransportTest, TheHostSendsToOneOrAllAndNothingComesBackToItsSender) {
    StartHost();
    Peer& a = Join("A");
    Peer& b = Join("B");
    const uint8_t one[] = {1}, all[] = {2}, fromA[] = {3};
    server.SendTo(IdOf("B"), one, 1);
    server.SendTo(0, all, 1);
    a.client.Send(fromA, 1);
    ASSERT_TRUE(WaitFor([&] { return a.log.Count() == 1 && b.log.Count() == 2 && hostLog.Count() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(a.log.messages, (std::vector<std::vector<uint8_t>>{{2}}));
    EXPECT_EQ(b.log.messages, (std::vector<std::vector<uint8_t>>{{1}, {2}}));
    EXPECT_EQ(hostLog.messages, (std::vector<std::vector<uint8_t>>{{3}}));
}

TEST_F(TransportTest, WhatAClientSentJustBeforeItClosedArrivesBeforeItsLeave) {
    StartHost();
    for (int i = 0; i < 5; ++i) {
        Peer& p = Join("Q" + std::to_string(i));
        const auto last = Pattern(3000, uint8_t(i));
        p.client.Send(last.data(), last.size());
        p.client.Close();
        ASSERT_TRUE(WaitFor([&] { return hostLog.Read([&] { return hostLog.left.size() == size_t(i + 1); }); }));
        ASSERT_EQ(hostLog.Count(), size_t(i + 1));
        EXPECT_EQ(hostLog.messages.back(), last);
    }
}

TEST_F(TransportTest, TheEighthClientIsRefused) {
    StartHost();
    for (int i = 0; i < kMaxPlayers - 1; ++i) Join("C" + std::to_string(i));
    Peer& late = Join("late", kApp, false);
    EXPECT_EQ(late.log.Read([&] { return late.log.connects[0]; }), std::make_pair(false, uint32_t(REFUSE_FULL)));
    EXPECT_EQ(server.PlayerCount(), kMaxPlayers);
}

// A raw ENet peer that may say anything, or nothing.
struct RawPeer {
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetPeer* peer = nullptr;
    uint32_t disconnectData = ~0u;
    ~RawPeer() { enet_host_destroy(host); }
    bool Connect(uint16_t port) {
        ENetAddress a;
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, 2, 0);
        return Pump([](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_CONNECT; });
    }
    void Send(int channel, const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer, uint8_t(channel), enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    bool Pump(const std::function<bool(const ENetEvent&)>& until, int ms = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent e;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &e, 5) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnectData = e.data;
            if (until(e)) return true;
        }
        return false;
    }
    bool Disconnected(int ms = 3000) {
        return Pump([](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; }, ms);
    }
};

TEST_F(TransportTest, APeerWithoutAProperHelloIsRefused) {
    ASSERT_EQ(enet_initialize(), 0);
    StartHost(200);
    RawPeer silent, garbled, early;
    ASSERT_TRUE(silent.Connect(server.Port()) && garbled.Connect(server.Port()) && early.Connect(server.Port()));
    garbled.Send(0, {'B', 'V', 'H', '1', 1, 2});
    early.Send(1, EncodeHello(kApp, "early"));
    ASSERT_TRUE(garbled.Disconnected() && early.Disconnected() && silent.Disconnected());
    EXPECT_EQ(garbled.disconnectData, uint32_t(REFUSE_MALFORMED));
    EXPECT_EQ(early.disconnectData, uint32_t(REFUSE_MALFORMED));
    EXPECT_EQ(silent.disconnectData, uint32_t(REFUSE_NO_HELLO));
    EXPECT_TRUE(hostLog.Read([&] { return hostLog.joined.empty(); }));
}

TEST_F(TransportTest, AnOversizedFrameOrAFloodSendsOnlyItsSenderAway) {
    ASSERT_EQ(enet_initialize(), 0);
    StartHost();
    hostLog.keep = true;    // nothing is handed back, as when the game stops draining
    Peer& good = Join("good");
    RawPeer big;
    ASSERT_TRUE(big.Connect(server.Port()));
    big.Send(0, EncodeHello(kApp, "big"));
    ASSERT_TRUE(WaitFor([&] { return IdOf("big") != 0; }));
    big.Send(1, std::vector<uint8_t>(kMaxFrameBytes + 1, 7));
    ASSERT_TRUE(big.Disconnected());
    EXPECT_EQ(big.disconnectData, uint32_t(REFUSE_OVERSIZED));

    Peer& flood = Join("flood");
    for (uint32_t i = 0; i < kMaxHeldMessages + 100; ++i) flood.client.Send(&i, 4);
    ASSERT_TRUE(WaitFor([&] { return flood.log.Read([&] { return flood.log.terminated; }) == 1; }));
    EXPECT_EQ(hostLog.Count(), kMaxHeldMessages);
    EXPECT_EQ(hostLog.Read([&] { return hostLog.left; }), (std::vector<uint32_t>{IdOf("big"), IdOf("flood")}));

    const uint8_t ping[] = {42};
    good.client.Send(ping, 1);
    ASSERT_TRUE(WaitFor([&] { return hostLog.Count() == kMaxHeldMessages + 1; }));
    EXPECT_EQ(good.log.Read([&] { return good.log.terminated; }), 0);
}

// Whether `seen` answers true for a command of an ENet datagram; the commands are walked by
// their wire sizes.
bool AnyCommand(const uint8_t* d, size_t n, const std::function<bool(const ENetProtocolCommandHeader&)>& seen) {
    if (n < 2) return false;
    const unsigned flags = unsigned(d[0] << 8 | d[1]);
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
    while (at + sizeof(ENetProtocolCommandHeader) <= n) {
        ENetProtocolCommandHeader header;
        std::memcpy(&header, d + at, sizeof header);
        if (seen(header)) return true;
        size_t size = 0, lengthAt = 0;
        switch (d[at] & ENET_PROTOCOL_COMMAND_MASK) {
        case ENET_PROTOCOL_COMMAND_DISCONNECT: size = sizeof(ENetProtocolDisconnect); break;
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: size = sizeof(ENetProtocolAcknowledge); break;
        case ENET_PROTOCOL_COMMAND_CONNECT: size = sizeof(ENetProtocolConnect); break;
        case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: size = sizeof(ENetProtocolVerifyConnect); break;
        case ENET_PROTOCOL_COMMAND_PING: size = sizeof(ENetProtocolPing); break;
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: size = sizeof(ENetProtocolBandwidthLimit); break;
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: size = sizeof(ENetProtocolThrottleConfigure); break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            size = sizeof(ENetProtocolSendReliable);
            lengthAt = offsetof(ENetProtocolSendReliable, dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            size = sizeof(ENetProtocolSendUnreliable);
            lengthAt = offsetof(ENetProtocolSendUnreliable, dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            size = sizeof(ENetProtocolSendUnsequenced);
            lengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength);
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            size = sizeof(ENetProtocolSendFragment);
            lengthAt = offsetof(ENetProtocolSendFragment, dataLength);
            break;
        default: return false;
        }
        if (lengthAt) {
            if (at + lengthAt + 2 > n) return false;
            size += size_t(d[at + lengthAt] << 8 | d[at + lengthAt + 1]);
        }
        at += size;
    }
    return false;
}

bool CarriesGoodbye(const uint8_t* d, size_t n) {
    return AnyCommand(d, n, [](const ENetProtocolCommandHeader& c) {
        return (c.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_DISCONNECT;
    });
}

// The host's accept is the one message it sends on the control channel.
bool CarriesAccept(const uint8_t* d, size_t n) {
    return AnyCommand(d, n, [](const ENetProtocolCommandHeader& c) {
        return (c.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_RELIABLE && c.channelID == 0;
    });
}

// What a link loses, in each direction: the first datagram that carries a goodbye, and a share
// of all datagrams drawn from a seed, but none that would lose a reliable command more than
// `timesPerCommand` times (0: no such limit); and the first `accepts` that carry the host's accept.
struct Loss {
    bool firstGoodbye = false;
    double share = 0;
    uint32_t seed = 1;
    int timesPerCommand = 0;
    int accepts = 0;
};

// A slow link on loopback: every datagram is held a fixed time each way, or that plus a draw of
// up to `jitterMs`, and some are lost. One client speaks to its port; the host's answers go back
// to whoever spoke last.
class SlowLink {
public:
    SlowLink(uint16_t hostPort, int delayMs, Loss loss = {}, int jitterMs = 0)
        : delay_(delayMs), jitter_(jitterMs), loss_(loss), random_(loss.seed) {
        front_ = Bound();
        back_ = Bound();
        host_.sin_family = AF_INET;
        host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        host_.sin_port = htons(hostPort);
        thread_ = std::thread([this] { Run(); });
    }
    ~SlowLink() {
        stop_ = true;
        thread_.join();
        close(front_);
        close(back_);
    }
    uint16_t Port() const {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    int GoodbyesLost() const { return goodbyesLost_.load(); }
    int AcceptsLost() const { return acceptsLost_.load(); }
    // From now on nothing the client sends goes through (deaf), or again everything.
    void SetDeaf(bool deaf) { deaf_ = deaf; }
    // What is on its way to the client now arrives `ms` later; returns once it is so.
    void Spike(int ms) {
        spike_ = ms;
        while (spike_.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    using Clock = std::chrono::steady_clock;
    // One direction: what it holds, by when each is due, and what it lost.
    struct Way {
        std::multimap<Clock::time_point, std::vector<uint8_t>> held;
        bool fromHost = false;
        bool goodbyeLost = false;
        std::map<uint32_t, int> commandLosses;  // by channel and reliable sequence number
    };

    static int Bound() {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return s;
    }
    static uint32_t CommandKey(const ENetProtocolCommandHeader& c) {
        return uint32_t(c.channelID) << 16 | ENET_NET_TO_HOST_16(c.reliableSequenceNumber);
    }
    bool Lose(const uint8_t* d, size_t n, Way& way) {
        if (loss_.firstGoodbye && !way.goodbyeLost && CarriesGoodbye(d, n)) {
            way.goodbyeLost = true;
            goodbyesLost_ += 1;
            return true;
        }
        if (way.fromHost && acceptsLost_.load() < loss_.accepts && CarriesAccept(d, n)) {
            acceptsLost_ += 1;
            return true;
        }
        if (loss_.share <= 0 || std::uniform_real_distribution<double>(0, 1)(random_) >= loss_.share) return false;
        const auto reliable = [](const ENetProtocolCommandHeader& c) {
            return (c.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) != 0;
        };
        if (loss_.timesPerCommand > 0 && AnyCommand(d, n, [&](const ENetProtocolCommandHeader& c) {
                return reliable(c) && way.commandLosses[CommandKey(c)] >= loss_.timesPerCommand;
            }))
            return false;
        AnyCommand(d, n, [&](const ENetProtocolCommandHeader& c) {
            if (reliable(c)) way.commandLosses[CommandKey(c)] += 1;
            return false;
        });
        return true;
    }
    void Take(int from, Way& way, sockaddr_in* sender) {
        uint8_t buf[65536];
        for (;;) {
            sockaddr_in a{};
            socklen_t n = sizeof a;
            const ssize_t got = recvfrom(from, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
            if (got < 0) return;
            if (sender) *sender = a;
            if (sender && deaf_) continue;
            if (Lose(buf, size_t(got), way)) continue;
            const int jitter = jitter_ > 0 ? std::uniform_int_distribution<int>(0, jitter_)(random_) : 0;
            way.held.emplace(Clock::now() + std::chrono::milliseconds(delay_ + jitter),
                             std::vector<uint8_t>(buf, buf + got));
        }
    }
    static void Pass(int via, Way& way, const sockaddr_in& to) {
        while (!way.held.empty() && way.held.begin()->first <= Clock::now()) {
            const auto& b = way.held.begin()->second;
            sendto(via, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            way.held.erase(way.held.begin());
        }
    }
    void Run() {
        Way toHost, toClient;
        toClient.fromHost = true;
        sockaddr_in client{};
        while (!stop_) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            poll(fds, 2, 1);
            Take(front_, toHost, &client);
            Take(back_, toClient, nullptr);
            if (const int ms = spike_.load()) {
                std::multimap<Clock::time_point, std::vector<uint8_t>> later;
                for (auto& [due, bytes] : toClient.held)
                    later.emplace(due + std::chrono::milliseconds(ms), std::move(bytes));
                toClient.held.swap(later);
                spike_ = 0;
            }
            Pass(back_, toHost, host_);
            Pass(front_, toClient, client);
        }
    }

    const int delay_;
    const int jitter_;
    const Loss loss_;
    std::mt19937 random_;
    std::atomic<int> goodbyesLost_{0}, acceptsLost_{0};
    int front_ = -1, back_ = -1;
    sockaddr_in host_{};
    std::atomic<bool> stop_{false}, deaf_{false};
    std::atomic<int> spike_{0};
    std::thread thread_;
};

using Millis = std::chrono::duration<double, std::milli>;

// A round trip of 300 ms or more outlasts the goodbye's wait for the last message's
// acknowledgement (at 300 ms it is a race, at 400 ms a certainty); the host must still hear the
// leave then, not from ENet's time-out half a minute on.
TEST_F(TransportTest, AClientLeavingOverASlowLinkIsHeardWithinAFewRoundTrips) {
    StartHost();
    for (const int delayMs : {150, 200}) {
        SCOPED_TRACE(delayMs);
        SlowLink link(server.Port(), delayMs);
        const std::string name = "far" + std::to_string(delayMs);
        Peer& p = Join(name, kApp, true, link.Port());
        ASSERT_TRUE(WaitFor([&] { return IdOf(name) != 0; }));
        const size_t before = hostLog.Count();
        const auto last = Pattern(3000, uint8_t(delayMs));
        p.client.Send(last.data(), last.size());
        const auto closed = std::chrono::steady_clock::now();
        p.client.Close();
        ASSERT_TRUE(WaitFor([&] { return hostLog.Read([&] { return !hostLog.left.empty(); }); }, 10000));
        EXPECT_LT(Millis(std::chrono::steady_clock::now() - closed).count(), 2000.0);
        EXPECT_EQ(hostLog.Read([&] { return hostLog.left; }), std::vector<uint32_t>{IdOf(name)});
        // The message left before the goodbye, on a link that loses nothing.
        ASSERT_EQ(hostLog.Count(), before + 1);
        EXPECT_EQ(hostLog.Read([&] { return hostLog.messages.back(); }), last);
        hostLog.Read([&] { hostLog.left.clear(); return 0; });
    }
}

// The host's close, to a client next to it, one behind a slow link and one too busy to answer:
// the near and far ones get the last message and then the end, the far one within a few round
// trips; the busy one is still told why, rather than left to its time-out.
TEST_F(TransportTest, TheHostsCloseReachesNearFarAndBusyClientsAfterItsLastMessage) {
    ASSERT_EQ(enet_initialize(), 0);
    StartHost();
    SlowLink link(server.Port(), 200);
    Peer& near = Join("near");
    Peer& far = Join("far", kApp, true, link.Port());
    RawPeer busy;   // acknowledges nothing from its hello until the host has closed
    ASSERT_TRUE(busy.Connect(server.Port()));
    busy.Send(0, EncodeHello(kApp, "busy"));
    ASSERT_TRUE(WaitFor([&] { return server.PlayerCount() == 4; }));
    const auto last = Pattern(3000, 4);
    server.SendTo(0, last.data(), last.size());
    const auto closed = std::chrono::steady_clock::now();
    // Close waits on the busy peer's goodbye for its whole bound: the far one is timed beside it.
    std::thread closer([&] { server.Close(); });
    const bool heard = WaitFor([&] { return far.log.Read([&] { return far.log.terminated; }) == 1; }, 10000);
    const double heardMs = Millis(std::chrono::steady_clock::now() - closed).count();
    closer.join();
    ASSERT_TRUE(heard);
    EXPECT_LT(heardMs, 2000.0);
    ASSERT_TRUE(WaitFor([&] { return near.log.Read([&] { return near.log.terminated; }) == 1; }));
    for (Peer* p : {&near, &far}) {
        ASSERT_EQ(p->log.Count(), 1u);
        EXPECT_EQ(p->log.messages[0], last);
    }
    ASSERT_TRUE(busy.Disconnected());
    EXPECT_EQ(busy.disconnectData, uint32_t(REFUSE_CLOSING));
}

using Clock = std::chrono::steady_clock;

double MsFrom(Clock::time_point from, Clock::time_point to) { return Millis(to - from).count(); }

// Two clients leave at once over links that lose the first datagram of a goodbye each way: each
// leave is still heard within a few round trips rather than from ENet's time-out, Close returns
// promptly, and what was sent just before the goodbye is not lost with it. The far one sends
// nothing first, so that its queued goodbye leaves at once and is still unacknowledged, and
// lost, when the wait ends.
TEST_F(TransportTest, AClientsGoodbyeLostOnceIsStillHeardWithinAFewRoundTrips) {
    StartHost();
    const int delays[] = {150, 400};
    const double bounds[] = {2000, 3000};
    std::vector<std::unique_ptr<SlowLink>> links;
    std::vector<Peer*> leaving;
    for (const int delayMs : delays) {
        links.push_back(std::make_unique<SlowLink>(server.Port(), delayMs, Loss{true}));
        leaving.push_back(&Join("far" + std::to_string(delayMs), kApp, true, links.back()->Port()));
    }
    ASSERT_TRUE(WaitFor([&] { return server.PlayerCount() == 3; }));
    Clock::time_point closed[2];
    double returned[2] = {};
    std::vector<std::thread> closers;
    for (size_t i = 0; i < 2; ++i)
        closers.emplace_back([&, i] {
            const auto last = Pattern(3000, uint8_t(i));
            if (i == 0) leaving[i]->client.Send(last.data(), last.size());
            closed[i] = Clock::now();
            leaving[i]->client.Close();
            returned[i] = MsFrom(closed[i], Clock::now());
        });
    for (auto& t : closers) t.join();
    ASSERT_TRUE(WaitFor([&] { return hostLog.Read([&] { return hostLog.left.size(); }) == 2; }, 10000));
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(delays[i]);
        EXPECT_EQ(links[i]->GoodbyesLost(), 1);
        EXPECT_LT(returned[i], 2000.0);
        const uint32_t id = IdOf("far" + std::to_string(delays[i]));
        EXPECT_LT(MsFrom(closed[i], hostLog.Read([&] { return hostLog.leftAt[id]; })), bounds[i]);
    }
    ASSERT_EQ(hostLog.Count(), 1u);
    EXPECT_EQ(hostLog.messages[0], Pattern(3000, 0));
}

// The host's close to four clients, two of whose links lose the first datagram of the goodbye:
// every one hears the end in time and after the last message, and Close returns promptly.
TEST_F(TransportTest, TheHostsGoodbyeLostOnceStillReachesEveryClientInTime) {
    StartHost();
    SlowLink plain(server.Port(), 150), lossy(server.Port(), 150, Loss{true}), lossyFar(server.Port(), 400, Loss{true});
    Peer& near = Join("near");
    Peer& mid = Join("mid", kApp, true, plain.Port());
    Peer& lost = Join("lost", kApp, true, lossy.Port());
    Peer& lostFar = Join("lostFar", kApp, true, lossyFar.Port());
    ASSERT_TRUE(WaitFor([&] { return server.PlayerCount() == 5; }));
    const auto last = Pattern(3000, 9);
    server.SendTo(0, last.data(), last.size());
    const auto closed = Clock::now();
    server.Close();
    EXPECT_LT(MsFrom(closed, Clock::now()), 2000.0);
    const std::pair<Peer*, double> clients[] = {{&near, 2000}, {&mid, 2000}, {&lost, 2000}, {&lostFar, 3000}};
    for (const auto& [peer, boundMs] : clients) {
        Peer* p = peer;  // a lambda may not capture a structured binding with every compiler
        ASSERT_TRUE(WaitFor([&] { return p->log.Read([&] { return p->log.terminated; }) == 1; }, 10000));
        EXPECT_LT(MsFrom(closed, p->log.Read([&] { return p->log.terminatedAt; })), boundMs);
        ASSERT_EQ(p->log.Count(), 1u);
        EXPECT_EQ(p->log.messages[0], last);
    }
    EXPECT_EQ(lossy.GoodbyesLost(), 1);
    EXPECT_EQ(lossyFar.GoodbyesLost(), 1);
}

// The accept travels on the control channel, what the host sends next on the data channel, and
// ENet keeps each channel's order apart: where the accept's datagram is lost, what the host sent
// right after it (here larger than a datagram) comes first. It waits for the accept, the join
// succeeds, and the messages come after it in the order they were sent.
TEST_F(TransportTest, WhatOvertakesALostAcceptWaitsForItAndTheJoinSucceeds) {
    const auto first = Pattern(5000, 9), second = Pattern(10, 3);
    ServerCallbacks cb = hostLog.ForServer();
    cb.playerJoined = [this, &first, &second, joined = cb.playerJoined](uint32_t id, const std::string& name) {
        joined(id, name);
        server.SendTo(id, first.data(), first.size());
        server.SendTo(0, second.data(), second.size());
    };
    ASSERT_NO_FATAL_FAILURE(StartHost(cb));
    Loss loss;
    loss.accepts = 1;
    SlowLink link(server.Port(), 20, loss);
    Peer& p = Join("late", kApp, true, link.Port());
    ASSERT_TRUE(WaitFor([&] { return p.log.Count() == 2; }));
    EXPECT_EQ(link.AcceptsLost(), 1);
    EXPECT_EQ(p.log.Read([&] { return p.log.connects; }), (std::vector<std::pair<bool, uint32_t>>{{true, 0u}}));
    EXPECT_EQ(p.log.Read([&] { return p.log.beforeConnect; }), 0);
    EXPECT_EQ(p.log.messages[0], first);
    EXPECT_EQ(p.log.messages[1], second);
    EXPECT_EQ(hostLog.Read([&] { return hostLog.left.size(); }), 0u);
}

// A host that sends a newcomer away just after admitting it, over a link that loses its accept:
// the client hears the end with a message of the host's held for the accept. That join fails, and
// the client's next join hears nothing of it.
TEST_F(TransportTest, AJoinEndedBeforeItsLostAcceptLeavesNothingForTheNextJoin) {
    const auto first = Pattern(5000, 5);
    ServerCallbacks cb = hostLog.ForServer();
    cb.playerJoined = [this, &first, joined = cb.playerJoined](uint32_t id, const std::string& name) {
        joined(id, name);
        if (name == "refused") server.SendTo(id, first.data(), first.size());
    };
    ASSERT_NO_FATAL_FAILURE(StartHost(cb));
    Loss loss;
    loss.accepts = 1000;
    SlowLink link(server.Port(), 20, loss);
    peers.push_back(std::make_unique<Peer>());
    Peer& p = *peers.back();
    ASSERT_TRUE(p.client.Start(kApp, p.log.ForClient()));
    p.client.Connect("127.0.0.1", link.Port(), "refused");
    ASSERT_TRUE(WaitFor([&] { return IdOf("refused") != 0; }));
    // The message has come while the accept waits for its resend.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Disconnect(IdOf("refused"));
    ASSERT_TRUE(WaitFor([&] { return p.log.Read([&] { return !p.log.connects.empty(); }); }));
    EXPECT_GE(link.AcceptsLost(), 1);
    EXPECT_EQ(p.log.Read([&] { return p.log.connects[0]; }), std::make_pair(false, uint32_t(REFUSE_BY_HOST)));

    p.client.Connect("127.0.0.1", server.Port(), "again");
    ASSERT_TRUE(WaitFor([&] { return p.log.Read([&] { return p.log.connects.size(); }) == 2; }));
    ASSERT_TRUE(p.log.Read([&] { return p.log.connects[1].first; }));
    const std::vector<uint8_t> own = {1, 2, 3};
    server.SendTo(IdOf("again"), own.data(), own.size());
    ASSERT_TRUE(WaitFor([&] { return p.log.Count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(p.log.Read([&] { return p.log.messages; }), std::vector<std::vector<uint8_t>>{own});
}

// A client's connection ends while the host's last datagrams for it are still on their way, and a
// relay (or a NAT) gives its address to the next client: the client left, its goodbye heard; or it
// vanished, its goodbye lost, and stays connected on the host until ENet's time-out. Either way the
// newcomer hears what the host sends it, all of it and in order, and nothing the host sent the old
// connection, not even what reaches the address after the newcomer's handshake; a vanished client
// leaves at once. The host's slots are used beforehand so that, left to ENet, the newcomer's
// session would be the old one's: a fresh slot's first session follows from none before it, and
// the lowest free slot has gone through four.
void TransportTest::NewcomerAtAnOldAddress(bool vanished) {
    StartHost();
    const auto leave = [this](Peer& p) {
        const size_t before = hostLog.Read([&] { return hostLog.left.size(); });
        p.client.Close();
        ASSERT_TRUE(WaitFor([&] { return hostLog.Read([&] { return hostLog.left.size(); }) == before + 1; }));
    };
    Peer& first = Join("s0");
    SlowLink link(server.Port(), 20);
    Peer& old = Join("old", kApp, true, link.Port());
    ASSERT_NO_FATAL_FAILURE(leave(first));
    for (int i = 1; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(leave(Join("s" + std::to_string(i))));
    const uint32_t oldId = IdOf("old");
    ASSERT_NE(oldId, 0u);

    // The host's last messages to the old connection are held on the link past the newcomer's handshake.
    const auto holdStale = [&] {
        for (uint8_t i = 0; i < 5; ++i) {
            const uint8_t stale[] = {'O', i};
            server.SendTo(oldId, stale, sizeof stale);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        link.Spike(1500);
        return std::chrono::steady_clock::now();
    };
    std::chrono::steady_clock::time_point held;
    if (vanished) {
        link.SetDeaf(true);
        old.client.Close();
        held = holdStale();
        link.SetDeaf(false);
    } else {
        held = holdStale();
        ASSERT_NO_FATAL_FAILURE(leave(old));
    }
    Peer& fresh = Join("new", kApp, true, link.Port());
    const uint32_t newId = IdOf("new");
    EXPECT_TRUE(WaitFor([&] { return hostLog.Read([&] { return hostLog.left.back() == oldId; }); }, 2000))
        << "the old client is still a player";
    std::this_thread::sleep_until(held + std::chrono::milliseconds(1700));
    std::vector<std::vector<uint8_t>> sent;
    for (uint8_t i = 0; i < 20; ++i) {
        sent.push_back({'N', i});
        server.SendTo(newId, sent.back().data(), sent.back().size());
    }
    ASSERT_TRUE(WaitFor([&] { return fresh.log.Count() >= sent.size(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fresh.log.Read([&] { return fresh.log.messages; }), sent);
}

TEST_F(TransportTest, ANewcomerAtTheAddressOfAClientThatLeftHearsOnlyWhatIsSentToIt) {
    NewcomerAtAnOldAddress(false);
}

TEST_F(TransportTest, ANewcomerAtTheAddressOfAVanishedClientHearsOnlyWhatIsSentToIt) {
    NewcomerAtAnOldAddress(true);
}

// Five datagrams in a hundred lost each way, 150 ms each way: twenty clients' closes and then
// twenty hosts' closes, all at once, are each heard within two seconds.
TEST_F(TransportTest, AtFivePercentLossEveryCloseIsHeardWithinTwoSeconds) {
    constexpr size_t kPairs = 20;
    struct Pair {
        Log hostLog;
        Server server;
        std::unique_ptr<SlowLink> link;
        std::vector<std::unique_ptr<Peer>> clients;
        Clock::time_point closed;
    };
    std::vector<std::unique_ptr<Pair>> pairs;
    ServerDesc d;
    d.port = 0;
    d.bindAddress = "127.0.0.1";
    d.application = kApp;
    for (size_t i = 0; i < kPairs; ++i) {
        pairs.push_back(std::make_unique<Pair>());
        ASSERT_TRUE(pairs.back()->server.Start(d, pairs.back()->hostLog.ForServer()));
        pairs.back()->link = std::make_unique<SlowLink>(pairs.back()->server.Port(), 150, Loss{false, 0.05, uint32_t(i + 1)});
    }
    // Each host's client joins through the host's link; the link answers whoever spoke last.
    const auto joinAll = [&] {
        for (auto& pr : pairs) {
            pr->clients.push_back(std::make_unique<Peer>());
            Peer& p = *pr->clients.back();
            ASSERT_TRUE(p.client.Start(kApp, p.log.ForClient()));
            p.client.Connect("127.0.0.1", pr->link->Port(), "L");
        }
        // Admitted by the host, and the client has heard so: a goodbye before that is a refusal.
        ASSERT_TRUE(WaitFor([&] {
            for (auto& pr : pairs) {
                Log& log = pr->clients.back()->log;
                if (pr->server.PlayerCount() != 2 || log.Read([&] { return log.connects.size(); }) != 1) return false;
            }
            return true;
        }, 20000));
    };
    const auto closeAll = [&](const std::function<void(Pair&)>& close) {
        std::vector<std::thread> closers;
        for (auto& pr : pairs)
            closers.emplace_back([&close, &pr] {
                pr->closed = Clock::now();
                close(*pr);
            });
        for (auto& t : closers) t.join();
    };

    joinAll();
    closeAll([](Pair& pr) { pr.clients.back()->client.Close(); });
    for (size_t i = 0; i < kPairs; ++i) {
        SCOPED_TRACE(i);
        Log& log = pairs[i]->hostLog;
        ASSERT_TRUE(WaitFor([&] { return log.Read([&] { return log.left.size(); }) == 1; }, 10000));
        EXPECT_LT(MsFrom(pairs[i]->closed, log.Read([&] { return log.leftAt.begin()->second; })), 2000.0);
    }

    joinAll();
    closeAll([](Pair& pr) { pr.server.Close(); });
    for (size_t i = 0; i < kPairs; ++i) {
        SCOPED_TRACE(i);
        Log& log = pairs[i]->clients.back()->log;
        ASSERT_TRUE(WaitFor([&] { return log.Read([&] { return log.terminated; }) == 1; }, 10000));
        EXPECT_LT(MsFrom(pairs[i]->closed, log.Read([&] { return log.terminatedAt; })), 2000.0);
    }
}

// A peer the host sent away, and that went silent without acknowledging it, is already gone: the
// host's Close waits on the peers it is telling goodbye, not on that one.
TEST_F(TransportTest, TheHostsCloseDoesNotWaitOnAPeerItHadAlreadySentAway) {
    ASSERT_EQ(enet_initialize(), 0);
    StartHost();
    Peer& near = Join("near");
    RawPeer garbled;    // says one bad hello and then nothing until the host has closed
    ASSERT_TRUE(garbled.Connect(server.Port()));
    garbled.Send(0, {'B', 'V', 'H', '1', 1, 2});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto closed = Clock::now();
    server.Close();
    EXPECT_LT(MsFrom(closed, Clock::now()), 1000.0);
    EXPECT_TRUE(WaitFor([&] { return near.log.Read([&] { return near.log.terminated; }) == 1; }));
    ASSERT_TRUE(garbled.Disconnected());
    EXPECT_EQ(garbled.disconnectData, uint32_t(REFUSE_MALFORMED));
}

// While the host's Close waits on a silent peer whose first goodbye is lost, newcomers ask to join
// next to it, over a slow link that loses the refusal's first datagram, and over a slower one
// whose handshake outlasts Close: each is refused within a few round trips rather than admitted
// and left to its time-out, the host never counts them, a search is not answered, and Close
// keeps its bounds.
TEST_F(TransportTest, WhileTheHostClosesANewcomerIsRefusedAtOnceAndASearchIsNotAnswered) {
    ASSERT_EQ(enet_initialize(), 0);
    StartHost();
    const uint16_t port = server.Port();
    SlowLink busyLink(port, 150, Loss{true}), farLink(port, 150, Loss{true}), lateLink(port, 400);
    RawPeer busy;   // acknowledges nothing from its hello until the host has closed
    ASSERT_TRUE(busy.Connect(busyLink.Port()));
    busy.Send(0, EncodeHello(kApp, "busy"));
    ASSERT_TRUE(WaitFor([&] { return server.PlayerCount() == 2; }));

    struct Newcomer {
        const char* name;
        uint16_t port;
        double boundMs;
        Peer peer;
    };
    // Bounds with room for a loaded machine, each well short of the seconds a time-out takes.
    Newcomer newcomers[] = {
        {"near", port, 1000, {}}, {"far", farLink.Port(), 2000, {}}, {"late", lateLink.Port(), 3500, {}}};
    for (Newcomer& n : newcomers) ASSERT_TRUE(n.peer.client.Start(kApp, n.peer.log.ForClient()));
    Peer searcher;
    ASSERT_TRUE(searcher.client.Start(kApp, searcher.log.ForClient()));

    const auto closed = Clock::now();
    double closeMs = 0;
    std::thread closer([&] {
        server.Close();
        closeMs = MsFrom(closed, Clock::now());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto asked = Clock::now();
    for (Newcomer& n : newcomers) n.peer.client.Connect("127.0.0.1", n.port, n.name);
    ASSERT_TRUE(searcher.client.Discover("127.0.0.1:" + std::to_string(port), 0, "", 20));
    closer.join();
    EXPECT_LT(closeMs, 2000.0);
    EXPECT_EQ(busyLink.GoodbyesLost(), 1);
    EXPECT_EQ(farLink.GoodbyesLost(), 1);

    for (Newcomer& n : newcomers) {
        SCOPED_TRACE(n.name);
        Log& log = n.peer.log;
        ASSERT_TRUE(WaitFor([&] { return log.Read([&] { return !log.connects.empty(); }); }, 10000));
        EXPECT_LT(MsFrom(asked, log.Read([&] { return log.connectedAt; })), n.boundMs);
        EXPECT_EQ(log.Read([&] { return log.connects; }),
                  (std::vector<std::pair<bool, uint32_t>>{{false, uint32_t(REFUSE_CLOSING)}}));
        EXPECT_EQ(log.Read([&] { return log.terminated; }), 0);
    }
    EXPECT_EQ(hostLog.Read([&] { return hostLog.joined; }), (std::map<uint32_t, std::string>{{IdOf("busy"), "busy"}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    searcher.client.CancelDiscovery();
    EXPECT_TRUE(searcher.log.Read([&] { return searcher.log.sessions.empty(); }));
    ASSERT_TRUE(busy.Disconnected());
    EXPECT_EQ(busy.disconnectData, uint32_t(REFUSE_CLOSING));
}

// A newcomer 150 ms away is in its handshake when the host's Close ends its first wait: the host
// has heard its connect, not yet the acknowledgement of its answer, and the link loses the
// refusal's first datagram. Held by a silent peer, the wait lasts its 300 ms and the newcomer asks
// as Close begins; with nobody to wait on, the wait ends at once and the newcomer asks 300 ms
// before. Either way it is refused for the close within a few round trips, not left to its own
// time-out, and Close keeps its bounds.
TEST_F(TransportTest, ANewcomerInItsHandshakeAsTheFirstWaitEndsIsRefusedThoughItsFirstRefusalIsLost) {
    ASSERT_EQ(enet_initialize(), 0);
    struct Case {
        const char* name;
        bool held;          // a silent peer holds Close to its bounds
        int askedBeforeMs;  // the connect reaches the host 150 ms on, the handshake ends 300 ms after
    };
    for (const Case& c : {Case{"held", true, 0}, Case{"alone", false, 300}}) {
        SCOPED_TRACE(c.name);
        hostLog.Read([&] {
            hostLog.joined.clear();
            return 0;
        });
        StartHost();
        SlowLink link(server.Port(), 150, Loss{true});
        RawPeer busy;   // acknowledges nothing from its hello until the host has closed
        if (c.held) {
            ASSERT_TRUE(busy.Connect(server.Port()));
            busy.Send(0, EncodeHello(kApp, "busy"));
            ASSERT_TRUE(WaitFor([&] { return server.PlayerCount() == 2; }));
        }
        Peer newcomer;
        ASSERT_TRUE(newcomer.client.Start(kApp, newcomer.log.ForClient()));

        // 150 ms of slack either way before the handshake no longer spans the wait's end.
        auto asked = Clock::now();
        if (c.askedBeforeMs) {
            newcomer.client.Connect("127.0.0.1", link.Port(), "late");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.askedBeforeMs));
        }
        const auto closed = Clock::now();
        double closeMs = 0;
        std::thread closer([&] {
            server.Close();
            closeMs = MsFrom(closed, Clock::now());
        });
        if (!c.askedBeforeMs) {
            asked = Clock::now();
            newcomer.client.Connect("127.0.0.1", link.Port(), "late");
        }
        closer.join();
        EXPECT_LT(closeMs, 2000.0);

        Log& log = newcomer.log;
        ASSERT_TRUE(WaitFor([&] { return log.Read([&] { return !log.connects.empty(); }); }, 10000));
        EXPECT_LT(MsFrom(asked, log.Read([&] { return log.connectedAt; })), 2000.0);
        EXPECT_EQ(log.Read([&] { return log.connects; }),
                  (std::vector<std::pair<bool, uint32_t>>{{false, uint32_t(REFUSE_CLOSING)}}));
        EXPECT_EQ(log.Read([&] { return log.terminated; }), 0);
        EXPECT_EQ(link.GoodbyesLost(), 1);
        EXPECT_EQ(hostLog.Read([&] { return hostLog.joined.size(); }), c.held ? 1u : 0u);
        EXPECT_EQ(IdOf("late"), 0u);
        if (c.held) {
            ASSERT_TRUE(busy.Disconnected());
            EXPECT_EQ(busy.disconnectData, uint32_t(REFUSE_CLOSING));
        }
    }
}

// Through a link that holds each datagram 0 to 400 ms, unevenly, and loses five in a hundred each
// way (though no command a third time: the bound allows for a first resend and one more), a
// client's message every 16 ms for 12 s, the host sending as often as a game does: each reaches
// the host no later than its fellows by more than the link's own spread and the bound the host
// reports for its sender as it arrives.
TEST_F(TransportTest, AMessageHeldBehindResendsIsNoLaterThanItsSendersLateBound) {
    constexpr int kSpreadMs = 400, kEveryMs = 16;
    constexpr uint32_t kMessages = 750;
    constexpr double kSlackMs = 50;     // the threads' own scheduling
    struct Arrival {
        Clock::time_point at;
        uint32_t boundMs = 0;
    };
    std::mutex lock;
    std::vector<Arrival> arrivals(kMessages);
    uint32_t arrived = 0;
    ServerDesc d;
    d.port = 0;
    d.bindAddress = "127.0.0.1";
    d.application = kApp;
    ServerCallbacks cb = hostLog.ForServer();
    cb.received = [&](Message&& m) {
        uint32_t i = 0;
        if (m.Size() != sizeof i) return;
        std::memcpy(&i, m.Data(), sizeof i);
        const Arrival a{Clock::now(), server.LateBoundMs(m.From())};
        std::lock_guard<std::mutex> hold(lock);
        if (i < kMessages) arrivals[i] = a;
        arrived += 1;
    };
    ASSERT_TRUE(server.Start(d, cb));
    SlowLink link(server.Port(), 0, Loss{false, 0.05, 7, 2}, kSpreadMs);
    Peer p;
    ASSERT_TRUE(p.client.Start(kApp, p.log.ForClient()));
    p.client.Connect("127.0.0.1", link.Port(), "far");
    ASSERT_TRUE(WaitFor([&] { return p.log.Read([&] { return p.log.connects.size(); }) == 1; }, 20000));
    const uint32_t id = IdOf("far");
    ASSERT_NE(id, 0u);

    std::vector<Clock::time_point> sent(kMessages);
    const auto start = Clock::now();
    for (uint32_t i = 0; i < kMessages; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * kEveryMs));
        sent[i] = Clock::now();
        p.client.Send(&i, sizeof i);
        server.SendTo(id, &i, sizeof i);
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> hold(lock);
        return arrived == kMessages;
    }, 15000));

    std::lock_guard<std::mutex> hold(lock);
    double least = 1e9;
    for (uint32_t i = 0; i < kMessages; ++i) least = std::min(least, MsFrom(sent[i], arrivals[i].at));
    uint32_t held = 0, over = 0, firstOver = 0;
    double worst = 0, worstOver = 0;
    for (uint32_t i = 0; i < kMessages; ++i) {
        const double late = MsFrom(sent[i], arrivals[i].at) - least;
        worst = std::max(worst, late);
        if (late > kSpreadMs + kSlackMs) held += 1;
        const double beyond = late - (kSpreadMs + arrivals[i].boundMs + kSlackMs);
        if (beyond > 0 && over++ == 0) firstOver = i;
        worstOver = std::max(worstOver, beyond);
    }
    // Lost datagrams held messages back, or the link tested nothing.
    EXPECT_GT(held, 0u);
    EXPECT_EQ(over, 0u) << "first message " << firstOver << " (bound " << arrivals[firstOver].boundMs << " ms), by up to "
                        << worstOver << " ms; the latest " << worst << " ms";
}

// On loopback a link's bound is small next to a far link's, though a loaded machine's late
// threads count in it; a link 900 ms each way, whose resends would come to 9 s, is given the cap;
// a player not in the session has none.
TEST_F(TransportTest, TheLateBoundIsSmallOnLoopbackAndCappedOnAFarLink) {
    StartHost();
    SlowLink far(server.Port(), 900);
    Join("near");
    Join("far", kApp, true, far.Port());
    const uint32_t nearId = IdOf("near"), farId = IdOf("far");
    ASSERT_TRUE(nearId != 0 && farId != 0);
    EXPECT_EQ(server.LateBoundMs(0), 0u);
    EXPECT_EQ(server.LateBoundMs(farId + 100), 0u);
    // The host measures a link from its own traffic, as a game's host sends every frame.
    std::vector<uint32_t> nearBounds;
    for (uint32_t i = 0; i < 250; ++i) {
        server.SendTo(0, &i, sizeof i);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (i >= 200) nearBounds.push_back(server.LateBoundMs(nearId));
    }
    std::sort(nearBounds.begin(), nearBounds.end());
    EXPECT_GT(nearBounds.back(), 0u);
    // Below the five default waits of a link not yet measured (2500 ms), with room for the round
    // trips a loaded machine, or a sanitizer, gives loopback.
    EXPECT_LT(nearBounds[nearBounds.size() / 2], kMaxLateBoundMs / 4);
    EXPECT_EQ(server.LateBoundMs(farId), kMaxLateBoundMs);
    // Gone, the player has none, and the one still in keeps its own.
    peers.front()->client.Close();
    ASSERT_TRUE(WaitFor([&] { return hostLog.Read([&] { return hostLog.left.size(); }) == 1; }));
    EXPECT_EQ(server.LateBoundMs(nearId), 0u);
    EXPECT_EQ(server.LateBoundMs(farId), kMaxLateBoundMs);
}

// ENet's measure of a link, set by hand: a bound is tried on it at times of the test's own.
ENetPeer MeasuredLink(uint32_t roundTripMs, uint32_t deviationMs) {
    ENetPeer peer{};
    peer.roundTripTime = roundTripMs;
    peer.roundTripTimeVariance = deviationMs;
    return peer;
}

// ENet waits a round trip and four deviations before it resends: five such waits, up to the cap.
// The uneven links are where two deviations would fall short.
TEST(LateBoundTest, ALinksBoundIsFiveWaitsOfItsRoundTripAndFourDeviationsUpToTheCap) {
    struct Case {
        const char* link;
        uint32_t roundTripMs, deviationMs, boundMs;
    };
    const Case cases[] = {
        {"loopback", 2, 1, 30},
        {"not yet measured", 500, 0, 2500},
        {"far and steady", 200, 10, 1200},
        {"near and uneven", 100, 150, 3500},
        {"just short of the cap", 400, 299, 7980},
        {"at the cap", 400, 300, 8000},
        {"beyond the cap", 1000, 500, 8000},
        {"four deviations past 32 bits", 100, 0x40000000, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        LateBound bound;
        const ENetPeer peer = MeasuredLink(c.roundTripMs, c.deviationMs);
        EXPECT_EQ(bound.Update(peer, 100000), c.boundMs);
    }
}

// A link slow and uneven for a while, then quiet, measured at uneven turns of the host's loop:
// whatever wait ENet measured stays in the bound for a whole span after (the sender may still be
// timing its resends by it), across the turn of a span, and once two spans and their last turns
// have passed the bound is the quiet link's own. The spell ends at several points of a span, and
// the clock starts at 0, anywhere, and just short of wrapping.
TEST(LateBoundTest, AWaitStaysInTheBoundForAWholeSpanAfterItAndLeavesItWithinTwo) {
    constexpr uint32_t kQuietRoundTripMs = 20, kQuietDeviationMs = 2;
    constexpr uint32_t kQuietBoundMs = 5 * (kQuietRoundTripMs + 4 * kQuietDeviationMs);
    constexpr uint32_t kSlowFromMs = 3000, kLongestStepMs = 40, kRunMs = 40000;
    uint32_t seed = 1;
    for (const uint32_t start : {0u, 1000000u, 0xFFFFFFFFu - 9000}) {
        for (const uint32_t slowUntilMs : {7900u, 8100u, 11000u, 15990u}) {
            SCOPED_TRACE(testing::Message() << "clock from " << start << ", slow until " << slowUntilMs);
            std::mt19937 random(seed++);
            const auto draw = [&](uint32_t least, uint32_t most) {
                return std::uniform_int_distribution<uint32_t>(least, most)(random);
            };
            LateBound bound;
            std::deque<std::pair<uint32_t, uint32_t>> recent;   // when, and the wait then
            uint32_t uncovered = 0, unreleased = 0, firstUncoveredAt = 0, firstUnreleasedAt = 0;
            for (uint32_t t = 0; t < kRunMs; t += draw(1, kLongestStepMs)) {
                const bool slow = t >= kSlowFromMs && t < slowUntilMs;
                const uint32_t roundTrip = slow ? draw(150, 400) : kQuietRoundTripMs;
                const uint32_t deviation = slow ? draw(20, 250) : kQuietDeviationMs;
                const uint32_t got = bound.Update(MeasuredLink(roundTrip, deviation), start + t);
                recent.emplace_back(t, roundTrip + 4 * deviation);
                while (t - recent.front().first >= kResendPeakSpanMs) recent.pop_front();
                uint32_t longest = 0;
                for (const auto& r : recent) longest = std::max(longest, r.second);
                if (got < std::min(5 * longest, kMaxLateBoundMs) && uncovered++ == 0) firstUncoveredAt = t;
                if (t > slowUntilMs + 2 * (kResendPeakSpanMs + kLongestStepMs) && got != kQuietBoundMs &&
                    unreleased++ == 0)
                    firstUnreleasedAt = t;
            }
            EXPECT_EQ(uncovered, 0u) << "first at " << firstUncoveredAt << " ms";
            EXPECT_EQ(unreleased, 0u) << "first at " << firstUnreleasedAt << " ms";
        }
    }
}

TEST_F(TransportTest, NoCallbackRunsOnceCloseHasReturned) {
    StartHost();
    std::atomic<bool> closed{false}, late{false};
    ServerCallbacks watch;
    watch.received = [&](Message&&) { late = late || closed; };
    server.Close();
    ServerDesc d;
    d.port = 0;
    d.bindAddress = "127.0.0.1";
    d.application = kApp;
    ASSERT_TRUE(server.Start(d, watch));
    Peer& a = Join("A");
    Peer& b = Join("B");
    std::atomic<bool> stop{false};
    std::thread spam([&] {
        for (uint32_t i = 0; !stop; ++i) {
            a.client.Send(&i, 4);
            b.client.Send(&i, 4);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Close();
    closed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    spam.join();
    EXPECT_FALSE(late);
    // The clients saw the host go.
    EXPECT_TRUE(WaitFor([&] { return a.log.Read([&] { return a.log.terminated; }) == 1; }));
}

TEST_F(TransportTest, AHostFoundByItsAddressAnswersWithItsSessionUntilItCloses) {
    StartHost();
    Peer p;
    ASSERT_TRUE(p.client.Start(kApp, p.log.ForClient()));
    EXPECT_FALSE(p.client.Discover("127.0.0.1:notaport", 0));
    ASSERT_TRUE(p.client.Discover("127.0.0.1:" + std::to_string(server.Port()), 0, "", 20));
    ASSERT_TRUE(WaitFor([&] { return p.log.Read([&] { return p.log.sessions.size(); }) >= 2; }));
    const SessionInfo s = p.log.Read([&] { return p.log.sessions[0]; });
    EXPECT_EQ(s.instance, server.Instance());
    EXPECT_EQ(s.name, "Arena");
    EXPECT_EQ(s.players, 1);
    EXPECT_EQ(s.maxPlayers, 8);
    EXPECT_EQ(s.appDataSize, 8);
    EXPECT_EQ(s.appData[7], 0xA7);
    EXPECT_EQ(s.hostAddress, "127.0.0.1");
    EXPECT_EQ(s.port, server.Port());
    EXPECT_LT(s.roundTripMs, 1000u);

    server.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const size_t seen = p.log.Read([&] { return p.log.sessions.size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(p.log.Read([&] { return p.log.sessions.size(); }), seen);
}

// The search of the local network, only inside a network namespace of the test's own.
TEST(TransportLanTest, TheLocalNetworkSearchFindsAHost) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(77);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
        if (s < 0 || ioctl(s, SIOCSIFFLAGS, &lo) != 0) _exit(77);
        close(s);
        Server server;
        ServerDesc d;
        d.port = 0;
        d.application = kApp;
        if (!server.Start(d, {})) _exit(2);
        std::atomic<bool> found{false};
        ClientCallbacks cb;
        cb.sessionFound = [&](const SessionInfo& info) { found = found || info.instance == server.Instance(); };
        Client client;
        if (!client.Start(kApp, cb) || !client.Discover("", server.Port(), "127.255.255.255", 20)) _exit(3);
        const bool ok = WaitFor([&] { return found.load(); }, 3000);
        client.Close();
        server.Close();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine withholds a network namespace of the test's own";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

}  // namespace transporttest
