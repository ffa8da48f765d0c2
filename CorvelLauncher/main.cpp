/*
 * Installs the Linux platform first, because LauncherMain uses platform services immediately.
 */
#include "linux/LinuxPlatform.h"

#include "LauncherMain.h"

int main(int argc, char** argv)
{
    platform::linux_backend::installLinuxPlatform(argc, argv);
    return LauncherMain(argc, argv);
}
