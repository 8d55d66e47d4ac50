// OSC over UDP: the messages a show-control system sends, and the packets it must survive.

#include "control/osc_message.h"
#include "control_test_support.h"
#include "model/json_coding.h"

#include <QNetworkDatagram>
#include <QtEndian>
#include <QUdpSocket>

namespace tavorin::testing {
namespace {

using ControlOscTest = ControlServerTest;

// Fills the message in the order address, type tags, arguments, with the tags taken exactly as
// given.
OscMessage message(const QByteArray& address, const QByteArray& tags,
                   QList<OscMessage::Argument> arguments = {}) {
    return {address, tags, std::move(arguments)};
}

// Uses one UDP socket bound to a system-chosen localhost port, so replies sent to localPort land
// on the socket that sent. That port is what a subscription names.
class OscSender {
public:
    explicit OscSender(quint16 port) : port_(port) {
        socket_.bind(QHostAddress::LocalHost, 0);
    }
    void send(const QByteArray& bytes) { socket_.writeDatagram(bytes, QHostAddress::LocalHost, port_); }
    void send(const OscMessage& m) { send(m.encoded()); }
    quint16 localPort() const { return socket_.localPort(); }
    // Drains every pending datagram. A packet may yield several messages, as a bundle does, and
    // one that fails to parse is skipped.
    QList<OscMessage> received() {
        QList<OscMessage> messages;
        while (socket_.hasPendingDatagrams()) {
            if (auto parsed = OscMessage::parsePacket(socket_.receiveDatagram().data())) {
                messages += *parsed;
            }
        }
        return messages;
    }

private:
    QUdpSocket socket_;
    quint16 port_;
};

TEST_F(ControlOscTest, MessagesSwitchOutputsAndMoveMappings) {
    OscSender osc(*server_->oscPort());
    osc.send(message("/tavorin/output/Side/live", "i", {qint64(1)}));
    // Each step is awaited, because the server handles datagrams as they arrive rather than within
    // send.
    ASSERT_TRUE(waitUntil([&] { return output("Side").isLive; }));
    osc.send(message("/tavorin/outputs/stop-all", ""));
    ASSERT_TRUE(waitUntil([&] { return !output("Side").isLive && !output("Wall").isLive; }));
    osc.send(message("/tavorin/outputs/all-live", ""));
    ASSERT_TRUE(waitUntil([&] { return output("Side").isLive && output("Wall").isLive; }));
    osc.send(message("/tavorin/mapping/" + uuidString(mappingId()).toLatin1() + "/rect", "iiii",
                     {qint64(2), qint64(3), qint64(10), qint64(20)}));
    ASSERT_TRUE(waitUntil([&] { return project().mappings[0].rect == PixelRect{2, 3, 10, 20}; }));
    // Only the rect edit, given as x, y, w and h, made an undo step; the live switches made none.
    EXPECT_EQ(session_->store().undoStack().count(), 1);
}

TEST_F(ControlOscTest, MalformedPacketsAreDroppedAndCounted) {
    OscSender osc(*server_->oscPort());
    const QList<QByteArray> packets{
        QByteArray("/tav", 4),                              // no terminating NUL
        QByteArray("/tavorin/outputs/stop-all\0\0\0", 27),  // not a multiple of four
        QByteArray("/a\0\0,i\0\0", 8),                      // argument missing
        QByteArray("/a\0\0,q\0\0", 8),                      // unknown type tag
        QByteArray("/a\0\0,b\0\0\x7f\xff\xff\xff", 12),     // blob longer than the packet
        QByteArray("#bundle\0\0\0\0\0\0\0\0\0\x7f\xff\xff\xf0", 20),  // element past the end
        QByteArray("noslash\0", 8),
        QByteArray(),
    };
    for (const QByteArray& packet : packets) {
        osc.send(packet);
    }
    // Eight packets, the empty datagram included, must each add one to the malformed count.
    ASSERT_TRUE(waitUntil([&] { return server_->osc()->malformedPackets() == packets.size(); }))
        << server_->osc()->malformedPackets();
    // Well formed but meaningless: counted apart, nothing changes.
    osc.send(message("/tavorin/output/Side/live", "s", {QByteArray("yes")}));
    osc.send(message("/other/thing", ""));
    ASSERT_TRUE(waitUntil([&] { return server_->osc()->unknownMessages() == 2; }));
    osc.send(message("/tavorin/output/Nowhere/live", "i", {qint64(1)}));
    ASSERT_TRUE(waitUntil([&] { return server_->osc()->refusedMessages() == 1; }));
    EXPECT_FALSE(output("Side").isLive);
    // Still serving.
    osc.send(message("/tavorin/output/Side/live", "T"));
    EXPECT_TRUE(waitUntil([&] { return output("Side").isLive; }));
}

TEST_F(ControlOscTest, SubscribersGetStatesAndRates) {
    OscSender osc(*server_->oscPort());
    osc.send(message("/tavorin/subscribe", "i", {qint64(osc.localPort())}));
    QList<OscMessage> received;
    // Accumulates across polls, because received drains the socket and a message read once would
    // otherwise be lost.
    const auto has = [&](const QByteArray& address) {
        received += osc.received();
        return std::any_of(received.cbegin(), received.cend(),
                           [&](const OscMessage& m) { return m.address == address; });
    };
    ASSERT_TRUE(waitUntil([&] { return has("/tavorin/output/Wall/state"); }));
    // Rates arrive later than states, hence the longer 5000 ms wait.
    ASSERT_TRUE(waitUntil([&] { return has("/tavorin/output/Wall/fps"); }, 5000));
    const auto state = std::find_if(received.cbegin(), received.cend(), [](const OscMessage& m) {
        return m.address == "/tavorin/output/Side/state";
    });
    ASSERT_NE(state, received.cend());
    EXPECT_EQ(state->typeTags, "s");
    EXPECT_EQ(std::get<QByteArray>(state->arguments[0]), "stopped");
}

TEST(OscMessageTest, ReadsWhatItWritesAndBundles) {
    const OscMessage written = message("/tavorin/x", "ifs", {qint64(-7), 2.5, QByteArray("abc")});
    const QByteArray bytes = written.encoded();
    EXPECT_EQ(bytes.size() % 4, 0);
    EXPECT_EQ(OscMessage::parsePacket(bytes), QList<OscMessage>{written});

    // Built by hand: the 8-byte #bundle header, an 8-byte time tag, then each element preceded by
    // its size as a big-endian 32-bit integer.
    QByteArray bundle("#bundle\0", 8);
    bundle += QByteArray(8, '\0');
    for (const OscMessage& m : {written, message("/b", "")}) {
        const QByteArray element = m.encoded();
        char size[4];
        qToBigEndian<qint32>(qint32(element.size()), size);
        bundle += QByteArray(size, 4) + element;
    }
    const auto messages = OscMessage::parsePacket(bundle);
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2);
    EXPECT_EQ((*messages)[1].address, "/b");
    EXPECT_EQ(written.integerAt(0), -7);
    // Argument 2 is a string, so integerAt gives nothing for it.
    EXPECT_EQ(written.integerAt(2), std::nullopt);
}

}  // namespace
}  // namespace tavorin::testing
