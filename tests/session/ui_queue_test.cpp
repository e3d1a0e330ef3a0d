// The UI queue: order, send-and-wait across threads, send on the UI thread, quit.
#include "session/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vexo::test {
namespace {

// Checks the queue that carries commands and a quit code to the UI thread. A post leaves its
// message queued and wakes the platform, while a send waits until the message has been drained, or
// runs the handler directly when the caller is the UI thread. Draining hands messages out in
// posting order and stops at a quit, whose value it returns.
TEST(UiQueue, DrainsInOrderAndStopsAtQuit) {
    UiQueue q;
    for (int c : {1, 2, 3}) q.postCommand(static_cast<Command>(c));
    q.post({UiMessageKind::quit, 7, {}});
    q.postCommand(static_cast<Command>(4));
    std::vector<int> seen;
    const auto code = q.drain([&](const UiMessage& m) { seen.push_back(m.value); });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.pending(), 1u);  // what follows the quit stays
}

TEST(UiQueue, SendBlocksUntilTheUiThreadRanIt) {
    UiQueue q;
    q.setUiThread();
    std::atomic<bool> ran{false}, returned{false};
    std::thread other([&] {
        q.sendCommand(static_cast<Command>(40022));
        EXPECT_TRUE(ran.load());
        returned.store(true);
    });
    while (q.pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives a send that returned too early the time to set the flag; without this wait the next
    // check could pass by luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());  // still waiting: nobody drained
    q.drain([&](const UiMessage& m) {
        EXPECT_EQ(m.value, 40022);
        ran.store(true);
    });
    other.join();
    EXPECT_TRUE(returned.load());
}

TEST(UiQueue, SendOnTheUiThreadRunsAtOnce) {
    UiQueue q;
    std::vector<int> seen;
    q.setHandler([&](const UiMessage& m) { seen.push_back(m.value); });
    q.setUiThread();
    q.sendCommand(static_cast<Command>(5));
    EXPECT_EQ(seen, std::vector<int>{5});
    EXPECT_EQ(q.pending(), 0u);
}

TEST(UiQueue, PostWakesThePlatform) {
    UiQueue q;
    std::atomic<int> wakes{0};
    q.setWake([&] { wakes.fetch_add(1); });
    std::thread t([&] { q.postCommand(static_cast<Command>(1)); });
    t.join();
    q.postCommand(static_cast<Command>(2));
    EXPECT_EQ(wakes.load(), 2);
    // An empty result means that no quit was met; both posted messages are still consumed.
    EXPECT_FALSE(q.waitAndDrain([](const UiMessage&) {}, 1).has_value());
    EXPECT_EQ(q.pending(), 0u);
}

TEST(UiQueue, ClearReleasesWaitingSenders) {
    UiQueue q;
    // No UI thread is named here, so the send queues its command and waits.
    std::thread t([&] { q.sendCommand(static_cast<Command>(1)); });
    while (q.pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    q.clear();
    t.join();  // returns although nothing ran it
    EXPECT_EQ(q.pending(), 0u);
}

}  // namespace
}  // namespace vexo::test
