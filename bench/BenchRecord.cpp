// The default application of the benchmark: appends the wall-clock time of its start, in
// seconds, to the file named by its first argument. Small, so it adds next to nothing.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2)
        return 2;
    FILE* out = std::fopen(argv[1], "a");
    if (!out)
        return 1;
    std::fprintf(out, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
