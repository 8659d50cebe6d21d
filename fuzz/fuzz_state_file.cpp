// Any bytes as the state file: reading it never crashes, accepts exactly the
// 8-byte files of two finite times, and a file it accepts is written back
// byte for byte.
#include "state_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Ends in abort, not exit, so that libFuzzer sees a crash and keeps the input that caused it.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_state_file: %s\n", what);
        std::abort();
    }
}

// A plain array, so it is still there when the exit handler removes it.
char folderPath[] = "/tmp/lic_fuzz_state_XXXXXX";

std::string folder()
{
    return folderPath;
}

// Files go before their folders, since rmdir takes only empty ones. Failures are ignored: the copy
// exists only once an input has been accepted.
void removeFolder()
{
    unlink((folder() + "/copy/updtChck.dat").c_str());
    rmdir((folder() + "/copy").c_str());
    unlink((folder() + "/updtChck.dat").c_str());
    rmdir(folderPath);
}

void makeFolder()
{
    // mkdtemp replaces the X's in folderPath itself, so folder() names a real folder only after
    // this call.
    require(mkdtemp(folderPath) != nullptr, "cannot make a temporary folder");
    require(std::atexit(removeFolder) == 0, "cannot register the clean-up");
}

bool writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only when flushed.
    return std::fclose(file) == 0 && written;
}

std::string readBytes(const std::string& path)
{
    // A file that cannot be opened gives the same empty string as an empty one.
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[64];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Reads four bytes as a little-endian float whatever the machine's byte order: 00 00 80 3f becomes
// 0x3f800000, which is 1.0.
float timeAt(const std::uint8_t* bytes)
{
    const std::uint32_t bits = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A static initialiser runs once per process, so all inputs share one folder and each
    // overwrites the last one's file.
    static const bool madeFolder = (makeFolder(), true);
    (void)madeFolder;
    const std::string path = folder() + "/updtChck.dat";
    require(writeBytes(path, data, size), "cannot write the input file");

    // Starting from -1 shows that a refusal sets both times to 0.0 itself.
    float lastCheck = -1.0f;
    float lastNotification = -1.0f;
    const bool read = lic::readStateFile(path, lastCheck, lastNotification);
    // The size is tested first, which keeps timeAt from reading past the end of a short input.
    const bool usable = size == 8 && std::isfinite(timeAt(data)) && std::isfinite(timeAt(data + 4));
    require(read == usable, "accepted a file it should refuse, or refused a good one");
    if (!read) {
        require(lastCheck == 0.0f && lastNotification == 0.0f, "a refused file leaves times other than 0.0");
        return 0;
    }
    const float expectedCheck = timeAt(data);
    const float expectedNotification = timeAt(data + 4);
    // Compares bits, not values: 0.0 and -0.0 are equal to == but differ here.
    require(std::memcmp(&lastCheck, &expectedCheck, 4) == 0, "first time read wrongly");
    require(std::memcmp(&lastNotification, &expectedNotification, 4) == 0, "second time read wrongly");

    const std::string copy = folder() + "/copy/updtChck.dat";
    // Nothing in this harness creates the copy folder, so this passes only if writeStateFile makes
    // it.
    require(lic::writeStateFile(copy, lastCheck, lastNotification), "cannot write the times back");
    require(readBytes(copy) == std::string(reinterpret_cast<const char*>(data), size), "written back differently");
    return 0;
}
