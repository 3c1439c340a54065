#pragma once

#include <QString>

// What a user reads when there is no display to show the window on. Qt would
// print several lines that end in advice to reinstall the program, and abort
// (status 134). While a NoDisplayReport lives, Qt's failure to find a display
// instead prints one line that says so and how to run the program on a
// virtual display, and ends the process with kNoDisplayStatus. The other
// messages Qt gives meanwhile are held back, and passed on as Qt would have
// printed them when the report goes.
//
// `program` is the program as it was started (its first argument).
class NoDisplayReport {
public:
    explicit NoDisplayReport(const QString& program);
    ~NoDisplayReport();
    NoDisplayReport(const NoDisplayReport&) = delete;
    NoDisplayReport& operator=(const NoDisplayReport&) = delete;
};

inline constexpr int kNoDisplayStatus = 1;
