// Holds a serial port the way a telemetry host does while its device is
// connected: opened exclusively and kept until its standard input ends (or
// two minutes pass, should the test that started it be gone).
//   voren-hold-port COM7     prints "holding COM7" once the port is open
//   voren-hold-port -        holds nothing, prints "running" and waits the same
// Plain Win32 and linked statically, so a copy of it runs under any name.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD WINAPI until_input_ends(void* ended) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char c = 0;
    DWORD n = 0;
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, &c, 1, &n, nullptr) && n > 0) {
    }
    SetEvent(static_cast<HANDLE>(ended));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: voren-hold-port PORT|-\n");
        return 2;
    }
    HANDLE port = INVALID_HANDLE_VALUE;
    if (std::strcmp(argv[1], "-") != 0) {
        const std::string path = std::string("\\\\.\\") + argv[1];
        port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "voren-hold-port: %s does not open (system error %lu)\n", argv[1],
                         GetLastError());
            return 1;
        }
        std::printf("holding %s\n", argv[1]);
    } else {
        std::printf("running\n");
    }
    std::fflush(stdout);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE reader = CreateThread(nullptr, 0, until_input_ends, ended, 0, nullptr);
    WaitForSingleObject(ended, 120000);
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    // The reader may still be in its read; the process's end stops it.
    (void)reader;
    return 0;
}
