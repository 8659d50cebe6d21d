// Runs a test step in another working directory and returns to the old one.
#pragma once

#include <string>
#include <unistd.h>

class WorkingDirectoryGuard
{
public:
    explicit WorkingDirectoryGuard(const std::string& folder)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer))
            previous = buffer;
        ok = chdir(folder.c_str()) == 0;
    }
    ~WorkingDirectoryGuard()
    {
        if (!previous.empty())
            (void)chdir(previous.c_str());
    }
    bool entered() const { return ok; }

private:
    std::string previous;
    bool ok = false;
};
