// The diagnostic wave-file port 0x10/0x11.
#include "machine/machine_context.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

using WavePort = MediaFixture;

TEST_F(WavePort, ReadsTheFileByteByByte) {
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00) << "before any open";
    setWaveFilePath(m, file("diag.wav", {'R', 'I', 'F', 'F'}));
    portOut(m.cpu, 0x10, 0);
    EXPECT_EQ(portIn(m.cpu, 0x10), 'R');
    EXPECT_EQ(portIn(m.cpu, 0x10), 'I');
    portOut(m.cpu, 0x10, 0);  // a second open starts again and replaces the first
    EXPECT_EQ(portIn(m.cpu, 0x10), 'R');
    for (int i = 0; i < 3; ++i) portIn(m.cpu, 0x10);
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00) << "after the end";
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00);
    portOut(m.cpu, 0x10, 0);
    EXPECT_EQ(portIn(m.cpu, 0x11), 0x00);
    portOut(m.cpu, 0x11, 0);
    portOut(m.cpu, 0x11, 0);  // closing twice is harmless
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00) << "closed";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(WavePort, DefaultPathAndOpenError) {
    host.folder = dir.string() + "/";
    EXPECT_EQ(waveFilePath(m), dir.string() + "/vexotrun-diag.wav");
    portOut(m.cpu, 0x10, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Prog");
    EXPECT_EQ(host.messages[0].text, "WAV Open Error");
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00);
    file("vexotrun-diag.wav", {7});
    portOut(m.cpu, 0x10, 0);
    EXPECT_EQ(portIn(m.cpu, 0x10), 7);
}

// The port reports to its machine's handler and goes on without the file;
// with no handler it goes on the same, and nothing is shown.
TEST_F(WavePort, AnOpenErrorIsReportedToTheMachinesHandler) {
    static std::vector<DeviceEvent> reported;
    reported.clear();
    host.folder = dir.string() + "/";
    m.deviceEvents.store([](MachineContext&, const DeviceEvent& e) {
        reported.push_back(e);
        return MessageAnswer::ok;
    });
    portOut(m.cpu, 0x10, 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].kind, DeviceEventKind::waveFileNotOpened);
    EXPECT_EQ(reported[0].text, "WAV Open Error");
    EXPECT_TRUE(host.messages.empty()) << "the handler decides, not the device";

    m.deviceEvents.store(nullptr);
    portOut(m.cpu, 0x10, 0);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(portIn(m.cpu, 0x10), 0x00);
}

}  // namespace
}  // namespace vexo::test
