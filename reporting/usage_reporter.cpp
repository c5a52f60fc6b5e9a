/*
 * Turns each report into a UsageEvent, queues it under the mutex and flushes at once. A flush
 * joins every queued event into one user-log text and one trace line listing their ids. The host
 * address is resolved on first use and cached under the same mutex, and the two free functions
 * format the time and address fields.
 */
#include "reporting/usage_reporter.h"

#include "core/json_guard.h"
#include "reporting/report_bridge.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <unistd.h>

namespace {
// flush fills in the space-separated ids of the events it sends and passes this text, with the
// ids, to ReportCore.
const char kTraceFormat[] = "[TRACE] (BI) log=%s";
}

std::string EventTimeText(const std::tm& local) {
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. No field is zero-padded,
    // so a minute of 5 prints as 5, not 05.
    std::snprintf(text, sizeof(text), "%u-%u-%u %u:%u:%u",
                  static_cast<unsigned>(local.tm_year + 1900),
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    return text;
}

std::string LocalAddressText() {
    char name[129] = {};
    // Passing one byte less than the buffer keeps its zeroed last byte as a terminator, even when
    // the name fills the rest.
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return std::string();
    const auto* addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // s_addr is in network byte order, so its bytes in memory already run in dotted order, first
    // to last. Only the first result of the lookup is used.
    const auto* b = reinterpret_cast<const unsigned char*>(&addr->sin_addr.s_addr);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(found);
    return text;
}

UsageReporter::UsageReporter(ReportBridge& bridge, AddressLookup addressLookup)
    : m_bridge(bridge),
      m_addressLookup(addressLookup ? std::move(addressLookup) : AddressLookup(LocalAddressText)) {}

void UsageReporter::ReportEvent(const std::string& eventId, const std::string& value,
                                const std::string& rAid, const std::string& extra) {
    auto event = std::make_unique<UsageEvent>();
    if (!eventId.empty()) event->set("id", eventId);
    event->set("r_aid", rAid);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    event->set("time", EventTimeText(local));

    std::string address;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        address = m_localAddress;
    }
    // The lookup runs outside the lock, so a slow resolution holds up no other thread; two threads
    // may both resolve, and the later store wins. An empty result is stored as well, so the lookup
    // is tried again on the next event.
    if (address.empty()) {
        address = m_addressLookup();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_localAddress = address;
    }
    event->set("ip", address);
    event->set("info", value);

    // Extra members are set after info, so an extra key such as time replaces that earlier value
    // while keeping its place in the line.
    if (!extra.empty() && JsonTextReadable(extra.data(), extra.size())) {
        rapidjson::Document doc;
        // Iterative: a deeply nested text cannot exhaust the stack.
        doc.Parse<rapidjson::kParseIterativeFlag>(extra.c_str(), extra.size());
        if (!doc.HasParseError() && doc.IsObject()) {
            for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
                const std::string key(it->name.GetString(), it->name.GetStringLength());
                const auto& v = it->value;
                // Only integer and string members are copied; doubles, booleans, nulls, arrays and
                // objects are skipped. IsInt64 is tried first, so a value that fits both is
                // printed as signed.
                if (v.IsInt64())
                    event->set(key, std::to_string(v.GetInt64()));
                else if (v.IsUint64())
                    event->set(key, std::to_string(v.GetUint64()));
                else if (v.IsString())
                    event->set(key, std::string(v.GetString(), v.GetStringLength()));
            }
        }
    }
    // Set last, so a version member in the extra JSON is overwritten rather than sent.
    event->set("version", ProgramVersionText());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(event));
    }
    flush();
}

void UsageReporter::flush() {
    // The events are taken out under the lock, so one queued by another thread meanwhile is
    // sent by that thread's flush rather than deleted unsent.
    std::vector<std::unique_ptr<UsageEvent>> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.swap(m_pending);
    }
    std::string lines, ids;
    for (const auto& event : events) {
        lines += event->text();
        lines += UsageEvent::kTerminator;
        // An event without an id adds just a space, so the trace line may hold runs of spaces.
        ids += event->value("id");
        ids += ' ';
    }
    // lines is empty only when nothing was swapped out, for instance when another thread's flush
    // already took this event; then neither report is sent.
    if (lines.empty()) return;
    m_bridge.ReportUserLog(lines);
    m_bridge.ReportCore("BI", kTraceFormat, ids.c_str());
}
