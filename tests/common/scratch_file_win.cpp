#include "scratch_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace testlib {

int openScratchFile()
{
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "lic", 0, name))
        return -1;
    // Binary, so the bytes read back are the bytes written; removed on close.
    return _open(name, _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
}

} // namespace testlib
