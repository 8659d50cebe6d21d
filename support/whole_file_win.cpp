#include "whole_file.h"

#include <atomic>
#include <windows.h>

namespace WholeFile {

namespace {

constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

// Our paths have forward slashes only: a backslash may be the second byte
// of a double-byte character in the ANSI code page.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void makeFolders(const std::string& folder)
{
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        // "C:" names the drive, not a folder to make.
        if (!part.empty() && part.back() != ':')
            CreateDirectoryA(part.c_str(), nullptr);
        if (at == std::string::npos)
            return;
    }
}

// The file itself (a reparse point is opened as such, never followed),
// for writing, shared with every other reader and writer. Null where its
// read-only attribute, its permissions or another process's handle forbid
// writing, or where it is no file on a disk.
HANDLE openForWriting(const std::string& path, DWORD& links)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes & notAFile)) {
        CloseHandle(file);
        return nullptr;
    }
    links = information.nNumberOfLinks;
    return file;
}

bool writeAll(HANDLE file, const char* bytes, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// A name beside the file that no other writer uses at the same time.
HANDLE createBeside(const std::string& path, std::string& name)
{
    static std::atomic<unsigned> count{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(count++) + ".new";
        const HANDLE file
            = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file == INVALID_HANDLE_VALUE ? nullptr : file;
    }
    return nullptr;
}

// The new file takes the folder's inherited permissions, as the old one did
// when it was made there.
bool replaceByMove(const std::string& path, const char* bytes, std::size_t size)
{
    std::string name;
    const HANDLE file = createBeside(path, name);
    if (!file)
        return false;
    bool ok = writeAll(file, bytes, size);
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExA(name.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        DeleteFileA(name.c_str());
    return ok;
}

// Closes the file.
bool overwriteInPlace(HANDLE file, const char* bytes, std::size_t size)
{
    LARGE_INTEGER length;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool ok = GetFileSizeEx(file, &length) && writeAll(file, bytes, size)
        && (length.QuadPart <= end.QuadPart || (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)));
    ok = CloseHandle(file) && ok;
    return ok;
}

// Whether a file may be made in the folder: a handle that asks for that
// right, made nothing with and closed at once.
bool folderTakesFiles(const std::string& folder)
{
    const HANDLE handle = CreateFileA(folder.c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

} // namespace

bool replace(const std::string& path, const char* bytes, std::size_t size)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        makeFolders(folderOf(path));
        return replaceByMove(path, bytes, size);
    }
    if (attributes & notAFile)
        return false;
    DWORD links = 0;
    const HANDLE file = openForWriting(path, links);
    if (!file)
        return false;
    // A reader that opens the file while a new one is moved over it fails
    // (the old one is on its way out), and would take it for damaged: a file
    // of one name keeps its length when written over in place, and another
    // process may hold it open meanwhile. Only a second name of another file
    // gets a new file of its own.
    if (links == 1)
        return overwriteInPlace(file, bytes, size);
    CloseHandle(file);
    return replaceByMove(path, bytes, size);
}

bool couldReplace(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & notAFile)
            return false;
        DWORD links = 0;
        const HANDLE file = openForWriting(path, links);
        if (!file)
            return false;
        CloseHandle(file);
        return links == 1 || folderTakesFiles(folderOf(path));
    }
    // Nothing there yet: whatever must be made is made in the nearest
    // folder that exists; a file on the way ends the search.
    std::string folder = folderOf(path);
    for (;;) {
        const DWORD found = GetFileAttributesA(folder.c_str());
        if (found != INVALID_FILE_ATTRIBUTES)
            return (found & FILE_ATTRIBUTE_DIRECTORY) && folderTakesFiles(folder);
        const std::string up = folderOf(folder);
        if (up == folder)
            return false;
        folder = up;
    }
}

} // namespace WholeFile
