#pragma once

#include <QtGlobal>
#include <string>

class QIODevice;

// A file opened by an 8-bit (local code page) path, taken byte for byte.
// Only a regular file is opened; a FIFO, device, socket, folder or symbolic
// link at the path counts as a file that cannot be opened (a link is never
// followed, and a dangling one makes no file where it points). A failure to
// open is reported by a std::exception, or, when the creator asks for no
// exception, by getFile() answering null.
//
// Writing replaces the file whole (WholeFile::replace): the bytes written
// are kept until close() puts them in place at once, missing folders
// included, so that a reader in another process never finds the file
// emptied or half written, and a write the disk refuses leaves the old file
// as it was. Opening for writing fails where that could not be done (judged
// by permissions, making nothing). Destroying an open VFile closes it.
class VFile
{
public:
    static constexpr quint16 CREATE_WRITE = 0x0001; // for writing, from empty; made (with its folders) at close()
    static constexpr quint16 READ = 0x0004;

    VFile(const std::string& path, quint16 flags, bool noThrow = false);
    virtual ~VFile();

    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;

    // The file itself when reading; when writing, the bytes that close()
    // will put in the file (READ as well lets them be read back).
    QIODevice* getFile() const { return file; }
    // Only valid while getFile() is not null.
    qint64 getLength() const;
    // False when not every byte written reached the file (a full disk).
    bool close();

    // Whether anything is at the path (a link counts, whatever it points to).
    static bool exists(const std::string& path);

private:
    std::string path;
    QIODevice* file = nullptr;
    bool replacesWhole = false;
    bool closedWell = true;
};
