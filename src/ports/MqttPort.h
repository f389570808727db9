#pragma once

#include "ports/ConnectingPort.h"
#include "ports/ConnectingThread.h"
#include "ports/Port.h"
#include "ports/TcpSocket.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct mosquitto;
struct mosquitto_message;

// What the port's thread connects with, copied when the connect begins.
struct TMqttSettings {
    std::string Host;
    // The address to connect to: the looked-up address as a number, or the name itself for TLS,
    // which checks the broker's certificate against it.
    std::string ConnectHost;
    uint16_t Port = 0;
    std::string ClientId;
    std::string Topic;
    std::string PublishTopic;
    std::string User;
    std::string Password;
    bool UseTls = false;
    std::string CaFile;
};

// Runs the client's network loop on the port's own thread: connects to the broker, waits for its
// answer and the subscription, then reads the messages and publishes the queued texts. One poll
// waits for the socket and for a stop request or a queued text.
class TMqttThread final : public TConnectingThread {
public:
    // How long the broker may take to accept the connection and the subscription.
    static constexpr int kConnectTimeoutMs = 5000;
    // The keep-alive the broker is asked for; the loop looks after it once a second.
    static constexpr int kKeepAliveSeconds = 60;
    static constexpr int kHousekeepingMs = 1000;
    static constexpr std::size_t kMaxQueued = 1024;

    explicit TMqttThread(TMqttSettings settings);
    ~TMqttThread() override;

    // Queues a text to publish and returns at once; false when it was dropped.
    bool Write(std::string_view text) override;

protected:
    std::string Open() override;
    void Receive() override;
    void WakeUp() override;

private:
    static void onConnect(mosquitto* client, void* self, int code);
    static void onSubscribe(mosquitto* client, void* self, int id, int count, const int* granted);
    static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);

    // One wait and what the client has to do after it; the client's result.
    int pump(int timeoutMs);
    void publishQueued();
    std::string name() const;

    TMqttSettings FSettings;
    mosquitto* FClient = nullptr;
    TWakeEvent FWake;
    std::mutex FQueueLock;
    std::deque<std::string> FQueue;
    // The broker's answers while opening: -1 until it answered.
    int FConnectCode = -1;
    int FSubscribeCode = -1;
};

// An MQTT client as a port: subscribes to a topic filter (wildcards + and #) at a broker and
// reads every message as one record in the port's input format; sends are published to one
// topic. The password never goes into the project file: it is kept in the context's password
// store under the broker and user, else in memory only.
class TMqttPort final : public TConnectingPort {
public:
    explicit TMqttPort(const TPortContext& context);
    ~TMqttPort() override;

    static constexpr int32_t kKindCode = 6;

    int32_t Kind() const override { return kKindCode; }
    // "MQTT lab/#": the topic filter tells the ports of one broker apart.
    std::string Title() const override { return "MQTT " + Topic; }
    void HostNames(std::vector<std::string>& hosts) const override { hosts.push_back(Host); }

    void GetHost(std::string& value) const { value = Host; }
    void SetHost(const std::string& value) { Host = value; }
    void GetPort(std::string& value) const { value = Port; }
    void SetPort(const std::string& value) { Port = value; }
    void GetClientId(std::string& value) const { value = ClientId; }
    void SetClientId(const std::string& value) { ClientId = value; }
    void GetTopic(std::string& value) const { value = Topic; }
    void SetTopic(const std::string& value) { Topic = value; }
    void GetPublishTopic(std::string& value) const { value = PublishTopic; }
    void SetPublishTopic(const std::string& value) { PublishTopic = value; }
    void GetUser(std::string& value) const { value = User; }
    void SetUser(const std::string& value) { User = value; }
    void GetUseTls(bool& value) const { value = UseTls; }
    void SetUseTls(const bool& value) { UseTls = value; }
    void GetCaFile(std::string& value) const { value = CaFile; }
    void SetCaFile(const std::string& value) { CaFile = value; }
    // The password kept for the broker and user (else the one in memory); setting it keeps it
    // there as well. Window thread only.
    void GetPassword(std::string& value) const;
    void SetPassword(const std::string& value);
    // "host:port|user": what the password is kept under.
    std::string PasswordKey() const;

    std::string Host = "localhost";
    std::string Port = "1883";
    std::string ClientId = "signalo";
    std::string Topic = "signalo/#";
    std::string PublishTopic = "signalo/cmd";
    std::string User;
    // The password in memory; a connect takes the kept one when there is one.
    std::string Password;
    bool UseTls = false;
    std::string CaFile;

protected:
    std::unique_ptr<TConnectingThread> makeThread(std::string& error) override;
    std::string name() const override;
};
