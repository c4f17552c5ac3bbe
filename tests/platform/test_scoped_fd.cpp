#include "platform/ScopedFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A descriptor closed on purpose tells how its close went, and is let go
// whatever the outcome: the destructor closes nothing more, not even a
// number that another file has taken since.
TEST(ScopedFd, ClosingTellsTheOutcomeAndLetsTheDescriptorGo)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const ScopedFd reader(ends[0]);
    int reused = -1;
    {
        ScopedFd writer(ends[1]);
        EXPECT_EQ(writer.close(), 0);
        EXPECT_EQ(writer.get(), -1);
        char byte = 0;
        EXPECT_EQ(::read(reader.get(), &byte, 1), 0); // the writing end is gone
        reused = ::dup(reader.get());
        ASSERT_EQ(reused, ends[1]);
        EXPECT_EQ(writer.close(), 0); // nothing held: nothing to close
    }
    EXPECT_TRUE(isOpen(reused));

    // Closed behind its back: the failure is told, and the number freed.
    {
        ScopedFd gone(reused);
        ASSERT_EQ(::close(reused), 0);
        EXPECT_EQ(gone.close(), EBADF);
        EXPECT_EQ(gone.get(), -1);
        reused = ::dup(reader.get());
    }
    EXPECT_TRUE(isOpen(reused));
    ::close(reused);
}

} // namespace
