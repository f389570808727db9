#pragma once

struct TPortKind;

// The TCP connection to a device (an ESP32's socket, a serial line behind ser2net).
const TPortKind& TcpClientKind();
// The TCP server that reads every device connecting to it as its own stream.
const TPortKind& TcpServerKind();
// The MQTT client that subscribes to a broker's topics and publishes the sends.
const TPortKind& MqttKind();
