#pragma once
// What the controller hands usage events to. The reporting subsystem implements it; the program
// installs that implementation into the controller at start-up, before the first window is built.

#include <string>

class IUsageReporter {
public:
    virtual ~IUsageReporter() = default;
    // Texts are UTF-8. rAid becomes the event's "r_aid" field; the controller passes "-2".
    virtual void ReportEvent(const std::string& eventId, const std::string& value,
                             const std::string& rAid, const std::string& extra) = 0;
};
