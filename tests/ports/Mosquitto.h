#pragma once

#include "ports/NetworkTestSupport.h"

#include <mosquitto.h>

#include <string>

// A mosquitto broker of the test's own on 127.0.0.1 at a free port, with a configuration the
// test writes; it can be stopped and started again at the same port (a broker gone and back).
class TestMosquitto : public TestLocalServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/mosquitto";

    // `extra`: further configuration lines (allow_anonymous false, ...).
    explicit TestMosquitto(std::string extra = "allow_anonymous true\n") {
        folder.write("mosquitto.conf", "listener " + std::to_string(port) + " 127.0.0.1\n" + extra +
                                           "persistence false\nlog_dest stdout\n");
    }

    bool start() { return startProgram({kProgram, "-c", folder.file("mosquitto.conf")}, "mosquitto.log"); }
};

// A plain libmosquitto client for the test's side: publishes, and records what it receives.
class TestMqttClient {
public:
    explicit TestMqttClient(uint16_t port) {
        mosquitto_lib_init();
        client = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(client, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto& me = *static_cast<TestMqttClient*>(self);
            std::lock_guard lock(me.lock);
            me.received.emplace_back(message->topic,
                                     std::string(static_cast<const char*>(message->payload),
                                                 static_cast<std::size_t>(message->payloadlen)));
        });
        connected = mosquitto_connect(client, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
                    mosquitto_loop_start(client) == MOSQ_ERR_SUCCESS;
    }
    ~TestMqttClient() {
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, true);
        mosquitto_destroy(client);
    }
    bool publish(const std::string& topic, const std::string& payload) {
        // Quality 1: the broker has the message before the call's answer comes back.
        return mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, false) == MOSQ_ERR_SUCCESS;
    }
    // Subscribes and waits until the broker confirmed, so nothing published afterwards is missed.
    bool subscribe(const std::string& filter) {
        subscribed = false;
        mosquitto_subscribe_callback_set(client, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<TestMqttClient*>(self)->subscribed = true;
        });
        return mosquitto_subscribe(client, nullptr, filter.c_str(), 0) == MOSQ_ERR_SUCCESS &&
               WaitUntil([this] { return subscribed.load(); });
    }
    std::vector<std::pair<std::string, std::string>> messages() {
        std::lock_guard lock(this->lock);
        return received;
    }

    mosquitto* client = nullptr;
    bool connected = false;
    std::atomic<bool> subscribed{false};
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> received;
};
