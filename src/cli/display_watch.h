#pragma once

#include <QString>

// The window's start without a display. Qt then ends the program with a fatal message, advice to
// reinstall it and an abort; the watch says in one line what is wrong instead and ends the
// program with the exit status for trouble.
namespace Cli {

// What the program says when there is no display to open the window on.
QString NoDisplayText();

// Watches from its making until end() (or its end): Qt's notes about its platform (categories
// "qt.qpa.*") are held back meanwhile, and passed on at end() unless the platform failed.
class DisplayWatch
{
public:
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch &) = delete;
    DisplayWatch &operator=(const DisplayWatch &) = delete;

    // The platform has started: Qt's messages go where they went before.
    void end();

private:
    bool m_watching = true;
};

} // namespace Cli
