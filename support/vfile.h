#pragma once

#include <QtGlobal>
#include <string>

class QFile;

// A file opened by an 8-bit (local code page) path. Only a regular file is
// opened; a FIFO, device, socket, folder or symbolic link at the path counts
// as a file that cannot be opened (a link is never followed, and a dangling
// one makes no file where it points). A failure to open is reported by
// a std::exception, or, when the creator asks for no exception, by getFile()
// answering null.
class VFile
{
public:
    static constexpr quint16 CREATE_WRITE = 0x0001; // make folders, open for writing, empty the file
    static constexpr quint16 READ = 0x0004;

    VFile(const std::string& path, quint16 flags, bool noThrow = false);
    virtual ~VFile();

    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;

    QFile* getFile() const { return file; }
    // Only valid while getFile() is not null.
    qint64 getLength() const;
    // False when not every byte written reached the file (a full disk).
    bool close();

    static bool exists(const std::string& path);

private:
    std::string path;
    QFile* file = nullptr;
};
