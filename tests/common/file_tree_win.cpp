#include "file_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QString>

namespace testlib {

// Names in the ANSI code page are text to Qt.
int filesNamed(const std::string& root, const std::string& name)
{
    int count = 0;
    QDirIterator found(QString::fromLocal8Bit(root.c_str()), {QString::fromLocal8Bit(name.c_str())},
                       QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    for (; found.hasNext(); found.next())
        ++count;
    return count;
}

bool removeTree(const std::string& root)
{
    return QDir(QString::fromLocal8Bit(root.c_str())).removeRecursively();
}

} // namespace testlib
