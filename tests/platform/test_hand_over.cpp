#include "platform/HandOver.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Batch = std::vector<int>;

Batch batchOf(int first, int size)
{
    Batch b;
    for (int i = 0; i < size; ++i)
        b.push_back(first + i);
    return b;
}

}  // namespace

// Every batch handed is used once, in the order handed, on a thread other
// than the reading one; the memory of batches used comes back to be filled
// again; a list that never hands a batch starts no thread and uses none.
TEST(HandOver, BatchesAreUsedInOrderElsewhere)
{
    for (const int batches : {0, 1, 3, 200}) {
        SCOPED_TRACE(batches);
        std::vector<int> used;
        std::atomic<int> onReader{0};
        const std::thread::id reader = std::this_thread::get_id();
        int spares = 0;
        {
            HandOver<Batch> handOver(
                [&](Batch& b) {
                    if (std::this_thread::get_id() == reader)
                        ++onReader;
                    used.insert(used.end(), b.begin(), b.end());
                },
                2);
            for (int i = 0; i < batches; ++i) {
                Batch b = handOver.spare().value_or(Batch());
                spares += b.capacity() > 0;
                b.clear();
                const Batch filled = batchOf(i * 10, 10);
                b.insert(b.end(), filled.begin(), filled.end());
                handOver.hand(std::move(b));
            }
            handOver.finish();
        }
        EXPECT_EQ(onReader, 0);
        EXPECT_EQ(used, batchOf(0, batches * 10));
        if (batches == 200) {
            EXPECT_GT(spares, 0);
        }
    }
}

// A failure of the use reaches the reading thread at its next hand-over or
// at the finish, as thrown; no batch after the failing one is used, and
// the reading thread is not left waiting on a full hand-over.
TEST(HandOver, AFailureOfTheUseReachesTheReader)
{
    for (const int failing : {0, 2, 9}) {
        SCOPED_TRACE(failing);
        std::vector<int> used;
        std::string caught;
        int handed = 0;
        try {
            HandOver<Batch> handOver(
                [&](Batch& b) {
                    if (b.front() == failing)
                        throw std::runtime_error("batch " + std::to_string(failing));
                    used.push_back(b.front());
                },
                1);
            for (; handed < 10; ++handed)
                handOver.hand(batchOf(handed, 1));
            handOver.finish();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        EXPECT_EQ(caught, "batch " + std::to_string(failing));
        EXPECT_EQ(used, batchOf(0, failing));
        EXPECT_LE(handed, 10);
    }
}

// Let go of without finishing (the reading failed), the hand-over stops
// its thread before it is gone: the batch at hand may finish, none waiting
// is used after, and nothing the use touches is touched afterwards.
TEST(HandOver, LetGoOfMidwayStopsTheUse)
{
    std::atomic<int> used{0};
    std::atomic<bool> gone{false};
    std::atomic<int> usedAfter{0};
    {
        HandOver<Batch> handOver(
            [&](Batch&) {
                // Long beside handing four batches and letting go.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (gone)
                    ++usedAfter;
                ++used;
            },
            3);
        for (int i = 0; i < 4; ++i)
            handOver.hand(batchOf(i, 1));
    }
    gone = true;
    const int atGoing = used;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(used, atGoing);
    EXPECT_EQ(usedAfter, 0);
    EXPECT_LT(atGoing, 4);
}

// Where no second thread can be had (here: no room left for its stack),
// every batch is used on the reading thread, in order, rather than the
// list failing.
TEST(HandOver, WithoutASecondThreadTheReaderUsesTheBatches)
{
    const auto child = [] {
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
        const rlimit limit{room, room};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        std::vector<int> used;
        int elsewhere = 0;
        const std::thread::id reader = std::this_thread::get_id();
        HandOver<Batch> handOver([&](Batch& b) {
            elsewhere += std::this_thread::get_id() != reader;
            used.insert(used.end(), b.begin(), b.end());
        });
        for (int i = 0; i < 5; ++i)
            handOver.hand(batchOf(i * 3, 3));
        handOver.finish();
        std::_Exit(used == batchOf(0, 15) && elsewhere == 0 ? 0 : 1);
    };
    // In a process of its own from the start: one forked from this one
    // would find the stacks of threads that ended here kept for reuse.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
