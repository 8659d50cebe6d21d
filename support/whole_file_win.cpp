#include "whole_file.h"
#include "whole_file_p.h"

#include "regular_file.h"

#include <windows.h>

namespace WholeFile {

using namespace detail;

namespace {

constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

HANDLE handleOf(const RegularFile::Opened& file)
{
    return reinterpret_cast<HANDLE>(file.handle);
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

HANDLE createBeside(const std::string& path, std::string& name)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    makeBeside(path, name, [&file](const std::string& candidate) {
        file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE ? Attempt::Made
            : GetLastError() == ERROR_FILE_EXISTS ? Attempt::Taken
                                                   : Attempt::Failed;
    });
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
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
bool overwriteInPlace(const RegularFile::Opened& file, const char* bytes, std::size_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool ok = writeAll(handleOf(file), bytes, size)
        && (file.size <= end.QuadPart
            || (SetFilePointerEx(handleOf(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file))));
    ok = RegularFile::close(file.handle) && ok;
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

namespace detail {

void makeFolder(const std::string& folder)
{
    // "C:" names the drive, not a folder to make.
    if (folder.back() != ':')
        CreateDirectoryA(folder.c_str(), nullptr);
}

unsigned long currentProcess()
{
    return GetCurrentProcessId();
}

bool processGone(unsigned long process)
{
    const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool gone = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return gone;
}

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    const std::string pattern = folder + (folder.back() == '/' ? "" : "/") + prefix + "*";
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

void removeLoneFile(const std::string& path)
{
    // Removed through a handle of its own: what is looked at is what goes,
    // and a file that another process holds open without letting it be
    // deleted stays.
    const HANDLE file = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information)
        && !(information.dwFileAttributes & notAFile) && information.nNumberOfLinks == 1) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

} // namespace detail

bool replace(const std::string& path, const char* bytes, std::size_t size)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & notAFile))
        return false;
    removeLeftovers(path);
    if (!exists) {
        makeFolders(folderOf(path));
        return replaceByMove(path, bytes, size);
    }
    const RegularFile::Opened file = RegularFile::openExisting(path, RegularFile::Access::Write);
    if (file.handle == RegularFile::noHandle)
        return false;
    // A reader that opens the file while a new one is moved over it fails
    // (the old one is on its way out), and would take it for damaged: a file
    // of one name keeps its length when written over in place, and another
    // process may hold it open meanwhile. Only a second name of another file
    // gets a new file of its own.
    if (file.links == 1)
        return overwriteInPlace(file, bytes, size);
    RegularFile::close(file.handle);
    return replaceByMove(path, bytes, size);
}

bool couldReplace(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & notAFile)
            return false;
        const RegularFile::Opened file = RegularFile::openExisting(path, RegularFile::Access::Write);
        if (file.handle == RegularFile::noHandle)
            return false;
        RegularFile::close(file.handle);
        return file.links == 1 || folderTakesFiles(folderOf(path));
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
