// Runs a test step in another working directory and returns to the old one.
#pragma once

#include <QDir>
#include <QString>
#include <string>

class WorkingDirectoryGuard
{
public:
    explicit WorkingDirectoryGuard(const std::string& folder)
        : previous(QDir::currentPath())
        , ok(QDir::setCurrent(QString::fromLocal8Bit(folder.c_str())))
    {
    }
    ~WorkingDirectoryGuard() { QDir::setCurrent(previous); }
    bool entered() const { return ok; }

private:
    QString previous;
    bool ok = false;
};
