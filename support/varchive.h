#pragma once

#include <QtGlobal>

class QDataStream;
class VFile;

// Moves single signed bytes to or from an open VFile: exactly the bytes
// given, in call order, with no header or padding. Reading past the end
// yields 0; callers check the file's length first.
class VArchive
{
public:
    static constexpr quint16 LOAD = 0;
    static constexpr quint16 STORE = 1;

    VArchive(VFile* file, quint16 direction);
    virtual ~VArchive(); // leaves the VFile open

    VArchive(const VArchive&) = delete;
    VArchive& operator=(const VArchive&) = delete;

    // Whether the archive was made for loading: one routine can then
    // describe a file's layout for both directions.
    bool isLoading() const { return loading; }

    VArchive& operator<<(qint8 value);
    VArchive& operator>>(qint8& value);

private:
    QDataStream* stream;
    [[maybe_unused]] VFile* file; // worked on through the stream, not owned
    bool loading;
};
