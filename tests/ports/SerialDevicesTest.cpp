#include "ports/ComPort.h"
#include "ports/Pty.h"
#include "ports/SerialDevices.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const TUsbIdentity kBoard{0x2341, 0x0043, "95635333"};
const TUsbIdentity kOtherBoard{0x2341, 0x0043, "75833353"};
const TUsbIdentity kOtherKind{0x0403, 0x6001, "95635333"};
const TUsbIdentity kNoSerialNumber{0x1A86, 0x7523, ""};

// A named case of the choice: what was lost, what is there now, what brings it back.
struct ChoiceCase {
    const char* name;
    std::optional<TUsbIdentity> lost;
    std::vector<TSerialDevice> present;
    std::optional<std::string> chosen;
};

class ChooseReconnectDeviceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseReconnectDeviceTest, PicksTheOneDeviceWithTheLostIdentity) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(ChooseReconnectDevice(c.lost, c.present), c.chosen);
}

const ChoiceCase kChoiceCases[] = {
    {"SameIdentityUnderANewName",
     kBoard,
     {{"/dev/ttyS0", std::nullopt}, {"/dev/ttyACM1", kBoard}},
     "/dev/ttyACM1"},
    {"AnotherBoardOfTheSameKindIsNotIt", kBoard, {{"/dev/ttyACM1", kOtherBoard}}, std::nullopt},
    {"AnotherKindWithTheSameSerialNumberIsNotIt", kBoard, {{"/dev/ttyUSB0", kOtherKind}}, std::nullopt},
    {"AmongOthersTheMatchingOneIsChosen",
     kBoard,
     {{"/dev/ttyACM0", kOtherBoard}, {"/dev/ttyUSB0", kOtherKind}, {"/dev/ttyACM2", kBoard}},
     "/dev/ttyACM2"},
    {"TwoDevicesWithTheIdentityAreAmbiguous",
     kBoard,
     {{"/dev/ttyUSB0", kBoard}, {"/dev/ttyUSB1", kBoard}},
     std::nullopt},
    {"ALineWithoutUsbIdentityHasNoStandIn", std::nullopt, {{"/dev/ttyACM1", kBoard}}, std::nullopt},
    {"WithoutSerialNumberTwoAdaptersCouldNotBeToldApart",
     kNoSerialNumber,
     {{"/dev/ttyUSB1", kNoSerialNumber}},
     std::nullopt},
    {"NothingPresent", kBoard, {}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChooseReconnectDeviceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// The system's answers as a test sets them: identities by device name and the list.
class TFakeDevices final : public TSerialDevices {
public:
    std::optional<TUsbIdentity> IdentityOf(const std::string& name) override {
        const auto found = Identities.find(name);
        if (found == Identities.end())
            return std::nullopt;
        return found->second;
    }
    std::vector<TSerialDevice> List() override {
        ++ListCalls;
        std::vector<TSerialDevice> devices;
        for (const auto& [name, identity] : Identities)
            devices.push_back({name, identity});
        return devices;
    }

    std::map<std::string, TUsbIdentity> Identities;
    int ListCalls = 0;
};

// A serial port set to a device name that is a link to a pseudo-terminal, with fake USB answers.
class ComPortReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("signalo-reconnect-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        link = (folder / "ttyACM0").string();
        devices = std::make_shared<TFakeDevices>();
        port.Devices = devices;
        port.PortName = link;
        port.SettleTimeMs = 0;
    }
    void TearDown() override {
        port.Disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // True when the line on the pseudo-terminal was opened by the port (it made it raw).
    static bool openedByPort(const PtyPair& pty) { return (pty.slaveSettings().c_lflag & ICANON) == 0; }

    std::filesystem::path folder;
    std::string link;
    std::shared_ptr<TFakeDevices> devices;
    TComPort port{TPortContext{}};
};

TEST_F(ComPortReconnectTest, ADeviceWithTheLostIdentityIsUsedForThisConnectionOnly) {
    PtyPair first;
    ASSERT_TRUE(first.ok());
    std::filesystem::create_symlink(first.path, link);
    devices->Identities[link] = kBoard;
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    EXPECT_EQ(port.DeviceIdentity(), kBoard);
    port.Disconnect();

    // The board comes back under another name; its old name is gone.
    std::filesystem::remove(link);
    devices->Identities.clear();
    PtyPair second;
    ASSERT_TRUE(second.ok());
    devices->Identities[second.path] = kBoard;
    devices->Identities["/dev/ttyACM7"] = kOtherBoard;
    port.Reconnect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    EXPECT_EQ(port.DeviceName(), second.path);
    EXPECT_TRUE(openedByPort(second));
    EXPECT_EQ(port.PortName, link) << "the setting keeps the configured name";

    // A connect of the user's own uses the configured name again, which is not there.
    port.Disconnect();
    port.Connect();
    EXPECT_FALSE(port.IsConnected());
}

TEST_F(ComPortReconnectTest, TheOwnNameComesFirstAndALineWithoutIdentityWaitsForIt) {
    PtyPair first;
    ASSERT_TRUE(first.ok());
    std::filesystem::create_symlink(first.path, link);
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    EXPECT_EQ(port.DeviceIdentity(), std::nullopt);
    port.Disconnect();

    // Without an identity a device elsewhere is never taken, and the list is not even read.
    std::filesystem::remove(link);
    PtyPair elsewhere;
    ASSERT_TRUE(elsewhere.ok());
    devices->Identities[elsewhere.path] = kBoard;
    port.Reconnect();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(devices->ListCalls, 0);

    // Back under its own name.
    PtyPair again;
    ASSERT_TRUE(again.ok());
    std::filesystem::create_symlink(again.path, link);
    port.Reconnect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    EXPECT_EQ(port.DeviceName(), link);
    EXPECT_TRUE(openedByPort(again));
    EXPECT_FALSE(openedByPort(elsewhere));
}

} // namespace
