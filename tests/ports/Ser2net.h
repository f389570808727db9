#pragma once

#include "ports/NetworkTestSupport.h"

#include <string>

// ser2net of the test's own: a serial device (a pseudo-terminal) served as a TCP port on
// 127.0.0.1 at a free port, raw, without a banner.
class TestSer2net : public TestLocalServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/ser2net";

    explicit TestSer2net(const std::string& device) {
        folder.write("ser2net.yaml", "%YAML 1.1\n---\nconnection: &device\n"
                                     "    accepter: tcp,127.0.0.1," +
                                         std::to_string(port) +
                                         "\n    enable: on\n    options:\n      kickolduser: true\n"
                                         "    connector: serialdev," +
                                         device + ",115200n81,local\n");
    }

    // Starts the server in the foreground (-n), without device locks (-u) and with its pid file
    // in the test's folder.
    bool start() {
        return startProgram(
            {kProgram, "-n", "-u", "-P", folder.file("ser2net.pid"), "-c", folder.file("ser2net.yaml")},
            "ser2net.log");
    }
};
