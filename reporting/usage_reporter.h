#pragma once
// The controller's usage reporter: turns each usage event into two reports, the event line for
// the user-log service and a trace line for the statistics-core service, and hands them to the
// bridge. Called on the window thread; the pending list has its own lock.

#include "core/usage_reporter_interface.h"
#include "reporting/usage_event.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ReportBridge;

class UsageReporter : public IUsageReporter {
public:
    using AddressLookup = std::function<std::string()>;

    // `addressLookup` gives this computer's address text; the default resolves the host name.
    explicit UsageReporter(ReportBridge& bridge, AddressLookup addressLookup = {});

    // Sets, in order: id (unless empty), r_aid, time, ip, info, the extra JSON's integer and string
    // members, version; then flushes, which sends exactly two reports.
    void ReportEvent(const std::string& eventId, const std::string& value, const std::string& rAid,
                     const std::string& extra) override;

private:
    void flush();

    ReportBridge& m_bridge;
    AddressLookup m_addressLookup;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<UsageEvent>> m_pending;
    std::string m_localAddress;  // empty until first resolved
};

// "%u-%u-%u %u:%u:%u" of year, month, day, hour, minute and second: no leading zeros.
std::string EventTimeText(const std::tm& local);
// The first IPv4 address of this computer's host name in dotted decimal; empty when the name
// cannot be read or resolved.
std::string LocalAddressText();
