#include "XvfbEnvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>

extern char** environ;

void XvfbEnvironment::SetUp()
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    // -terminate: the server ends when our connection goes, even if the program crashes.
    std::vector<std::string> arguments {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-terminate", "-screen", "0", "1024x768x24"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // It reports every display number it finds taken on the way.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(spawned, 0) << "cannot start Xvfb";
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb reported no display";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
    // Under load the display can be reported a moment before a client gets through; a failed
    // attempt is no client, so -terminate does not end the server.
    bool opened = false;
    for (int attempt = 0; attempt < 400 && !opened; ++attempt) {
        opened = gtk_init_check(nullptr, nullptr);
        if (!opened)
            ::usleep(50 * 1000);
    }
    ASSERT_TRUE(opened) << "cannot open display :" << number;
}

void XvfbEnvironment::TearDown()
{
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    int status = 0;
    ::waitpid(m_server, &status, 0);
}
