#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>
#include <optional>

// The machine's time zone for the life of the object, as a POSIX TZ text (no
// zone files needed: "<-05>5" is five hours west of UTC); the one before is
// put back.
class MachineZone {
public:
    explicit MachineZone(const char* tz) {
        if (const char* before = std::getenv("TZ"))
            mBefore = QByteArray(before);
        qputenv("TZ", tz);
        tzset();
    }
    ~MachineZone() {
        if (mBefore)
            qputenv("TZ", *mBefore);
        else
            qunsetenv("TZ");
        tzset();
    }
    MachineZone(const MachineZone&) = delete;
    MachineZone& operator=(const MachineZone&) = delete;

private:
    std::optional<QByteArray> mBefore;
};
