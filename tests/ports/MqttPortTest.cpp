#include "ports/MqttPort.h"

#include "core/SystemError.h"
#include "ports/Mosquitto.h"
#include "ports/NetworkPortFixture.h"
#include "ports/PortTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace {

class MqttPortTest : public ::testing::Test, public NetworkPortFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.start()) << "mosquitto did not start";
        device.emplace(broker.port);
        ASSERT_TRUE(device->connected);
        port.Host = "127.0.0.1";
        port.Port = broker.portText();
        port.ClientId = "signalo-test";
        port.Topic = "lab/#";
        port.PublishTopic = "lab/commands";
    }

    // Receiving is started only once Connect has succeeded; on failure the connect error is
    // printed.
    void connectAndReceive() {
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
        port.StartReceiving();
    }

    // Publishes the messages and then the sentinel on a matching topic, and waits until the
    // sentinel was decoded: the broker keeps one publisher's order, so the rest came before it.
    void publishAndDecode(const std::vector<std::pair<std::string, std::string>>& messages) {
        // The channel 7 count before publishing lets waitForSentinel tell this sentinel from
        // earlier ones.
        const int sentinels = channel7.SetValueCalls.load();
        for (const auto& [topic, payload] : messages)
            ASSERT_TRUE(device->publish(topic, payload));
        ASSERT_TRUE(device->publish("lab/end", kSentinel));
        ASSERT_TRUE(waitForSentinel(sentinels));
    }

    TestMosquitto broker;
    TMqttPort port{context()};
    // The test's own client, once the broker runs.
    std::optional<TestMqttClient> device;
};

struct FilterCase {
    const char* name;
    std::string filter;
    std::string topic;
    bool heard;
};

TEST_F(MqttPortTest, SubscribesToTheTopicFilterWithItsWildcards) {
    const FilterCase cases[] = {
        {"single level wildcard takes any one level", "lab/+/temp", "lab/a/temp", true},
        {"single level wildcard takes no other topic", "lab/+/temp", "lab/a/hum", false},
        {"single level wildcard takes no two levels", "lab/+/temp", "lab/a/b/temp", false},
        {"multi level wildcard takes every level below", "lab/#", "lab/a/b/hum", true},
        {"an exact topic", "lab/x", "lab/x", true},
        {"an exact topic takes no other", "lab/x", "lab/y", false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        port.Topic = c.filter;
        // Made fresh in each round and disconnected at its end.
        TMqttPort sentinelPort{context()};
        // Drops the previous round's connection so the new filter is subscribed; in the first
        // round the port is not connected yet.
        port.Disconnect();
        connectAndReceive();
        // A second subscription of the test's own lets the sentinel through for every filter.
        sentinelPort.Host = port.Host;
        sentinelPort.Port = port.Port;
        sentinelPort.ClientId = "signalo-sentinel";
        sentinelPort.Topic = "lab/end";
        sentinelPort.Connect();
        ASSERT_TRUE(sentinelPort.IsConnected()) << sentinelPort.ConnectError;
        sentinelPort.StartReceiving();
        const int before = channel5.SetValueCalls.load();
        publishAndDecode({{c.topic, "#5F12,3;"}});
        // The sentinel port decodes into the same table; the port under test has had the
        // message before the broker sent the later sentinel, so one more wait for it is bounded.
        if (c.heard) {
            ASSERT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() == before + 1; }));
        }
        // For an unheard topic, the sentinel has come through sentinelPort while channel 5 stayed
        // at its old count.
        EXPECT_EQ(channel5.SetValueCalls.load() - before, c.heard ? 1 : 0);
        sentinelPort.Disconnect();
    }
}

TEST_F(MqttPortTest, EveryMessageIsOneRecord) {
    connectAndReceive();
    // If a frame ran on into the next message, "#5F1" and "2;" would join into "#5F12;" and set
    // channel 5 a second time. As records, the first is cut off, "2;" has no hash, and only "12,3"
    // sets channel 5, to 12.3.
    publishAndDecode({{"lab/a", "#5F1"}, {"lab/a", "2;#6F4;"}, {"lab/a", "x#5F12,3;y"}});
    EXPECT_EQ(channel5.SetValueCalls.load(), 1) << "a frame went on into the next message";
    EXPECT_DOUBLE_EQ(channel5.Value(), 12.3);
    EXPECT_DOUBLE_EQ(channel6.Value(), 4.0);
}

TEST_F(MqttPortTest, AMessageIsOneRecordOfThePortsInputFormat) {
    port.Input.Format = TInputFormat::JsonLines;
    // Channels are handed out from 5 in order of first key: t to 5, the nested h.in to 6 and z to
    // 7, as Names.ToText shows.
    port.Input.FirstChannel = 5;
    connectAndReceive();
    // Without a line end: the message's end ends the line.
    ASSERT_TRUE(device->publish("lab/a", R"({"t":1.5,"h":{"in":2}})"));
    ASSERT_TRUE(device->publish("lab/a", R"({"z":7})"));
    // The second message is published after the first, so once channel 7 holds 7, the first has
    // been decoded too.
    ASSERT_TRUE(WaitUntil([&] { return channel7.Value() == 7.0; }));
    EXPECT_DOUBLE_EQ(channel5.Value(), 1.5);
    EXPECT_DOUBLE_EQ(channel6.Value(), 2.0);
    EXPECT_EQ(port.Names.ToText(), "t=5;h.in=6;z=7");
}

TEST_F(MqttPortTest, TheTerminalPageShowsEachMessageWithItsEndMark) {
    // So that the terminal page shows the messages, each followed by a backslash end mark.
    port.IsTerminalSource = true;
    connectAndReceive();
    ASSERT_TRUE(device->publish("lab/a", "#5F1;"));
    ASSERT_TRUE(device->publish("lab/a", kSentinel));
    TermSeen seen;
    ASSERT_TRUE(WaitForCommandRow(term, kSentinel, std::string("#5F1;\\") + kSentinel + "\\", seen))
        << seen.page;
    EXPECT_EQ(seen.rows, numbered({{"'#5F1;'", "x"}, {std::string("'") + kSentinel + "'", "x"}}));
}

TEST_F(MqttPortTest, SendsArePublishedToThePublishTopic) {
    // The device subscribes and waits for the broker's confirmation before the port connects, so
    // neither send can be missed.
    ASSERT_TRUE(device->subscribe("lab/commands"));
    connectAndReceive();
    port.Send("#1F1;");
    port.Send("#2F2;");
    ASSERT_TRUE(WaitUntil([&] { return device->messages().size() >= 2; }));
    const std::vector<std::pair<std::string, std::string>> expected = {{"lab/commands", "#1F1;"},
                                                                       {"lab/commands", "#2F2;"}};
    // Both sends arrive on the publish topic in the order sent.
    EXPECT_EQ(device->messages(), expected);
}

TEST_F(MqttPortTest, ABrokerGoneIsALostPortAndReconnectWorksOnceItIsBack) {
    connectAndReceive();
    broker.stop();
    // Stopping the broker must turn into a lost port, with one message box carrying the reason.
    ASSERT_TRUE(WaitUntil([&] { return port.IsLost(); }));
    const std::string reason =
        "Verbindung zu 127.0.0.1:" + port.Port + " verloren: Der Broker hat die Verbindung beendet";
    EXPECT_EQ(port.LostReason(), reason);
    ASSERT_TRUE(WaitUntil([&] { return !view.Messages().empty(); }));
    EXPECT_EQ(view.Messages(), std::vector<std::string>{reason});

    port.Disconnect();
    // While the broker is gone, the reconnect fails with the refused-connection text after the
    // host and port.
    port.Reconnect();
    EXPECT_FALSE(port.IsConnected()) << "connected while the broker is gone";
    EXPECT_EQ(port.ConnectError, "MQTT 127.0.0.1:" + port.Port + ": " + SystemErrorText(ECONNREFUSED));

    ASSERT_TRUE(broker.start());
    port.Reconnect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    port.StartReceiving();
    // A new client publishes to the restarted broker.
    TestMqttClient again(broker.port);
    const int sentinels = channel7.SetValueCalls.load();
    // One command per message, as in a datagram.
    ASSERT_TRUE(again.publish("lab/a", "#5F6;"));
    ASSERT_TRUE(again.publish("lab/a", kSentinel));
    ASSERT_TRUE(waitForSentinel(sentinels));
    EXPECT_DOUBLE_EQ(channel5.Value(), 6.0);
}

TEST_F(MqttPortTest, ConnectAndDisconnectTwiceAreHarmless) {
    port.Connect();
    // A second Connect on a connected port and a second Disconnect on a closed one must leave it
    // connected, then closed and not lost.
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    port.StartReceiving();
    port.Disconnect();
    port.Disconnect();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_FALSE(port.IsLost());
}

TEST_F(MqttPortTest, AConnectThatCannotBeMadeSaysWhyAndOpensNothing) {
    const std::string prefix = "MQTT 127.0.0.1:" + port.Port + ": ";
    // Both topics are checked at Connect, which refuses before opening anything: # is only allowed
    // as the last level, and the publish topic takes no wildcard.
    const struct {
        const char* name;
        std::string topic;
        std::string publish;
        std::string error;
    } cases[] = {
        {"a multi level wildcard before the end", "lab/#/x", "lab/c",
         prefix + "Themenfilter \"lab/#/x\" ist ungültig"},
        {"a wildcard in the publish topic", "lab/#", "lab/+", prefix + "Sendethema \"lab/+\" ist ungültig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.Topic = c.topic;
        port.PublishTopic = c.publish;
        port.Connect();
        EXPECT_FALSE(port.IsConnected());
        EXPECT_EQ(port.ConnectError, c.error);
    }
}

TEST(MqttRefusalTest, ABrokerThatRefusesSaysWhy) {
    // A broker that refuses anonymous clients, and a port logging in with a wrong password.
    TestMosquitto broker("allow_anonymous false\n");
    ASSERT_TRUE(broker.start());
    NetworkPortFixture fixture;
    TMqttPort port{fixture.context()};
    port.Host = "127.0.0.1";
    port.Port = broker.portText();
    port.User = "someone";
    port.Password = "wrong";
    port.Connect();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(port.ConnectError, "MQTT 127.0.0.1:" + broker.portText() + ": Nicht berechtigt");
}

} // namespace
