#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/fd_limit.hpp"

using namespace halvoren;

TEST(FdLimit, ValueText) {
    EXPECT_EQ(rlimitValue(RLIM_INFINITY), "infinity");
    EXPECT_EQ(rlimitValue(1024), "1024");
}

// Runs in a child so that the test process keeps its own limits.
TEST(FdLimit, RaisedForUsAndRestoredForChildren) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit start;
        getrlimit(RLIMIT_NOFILE, &start);
        if (start.rlim_max < 2048) _exit(0); // nothing to raise here
        struct rlimit low = {1024, start.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(10);
        raiseFileDescriptorLimit();
        struct rlimit raised;
        getrlimit(RLIMIT_NOFILE, &raised);
        if (raised.rlim_cur != start.rlim_max) _exit(11);
        raiseFileDescriptorLimit(); // a second call changes nothing
        restoreFileDescriptorLimit();
        struct rlimit restored;
        getrlimit(RLIMIT_NOFILE, &restored);
        _exit(restored.rlim_cur == 1024 ? 0 : 12);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
