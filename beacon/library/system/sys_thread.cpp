/*
 * Starts a pthread with a chosen stack size and name, handing the callable and name to the new
 * thread in a heap block that the thread frees itself. m_started records whether the handle still
 * needs a join or a detach, so Join and Detach do nothing on an idle object and a handle is
 * released once.
 */
#include "beacon/library/system/sys_thread.h"

#include <memory>
#include <string>
#include <time.h>

namespace {

struct StartData {
    std::function<void()> body;
    std::string name;
};

void* threadEntry(void* arg) {
    // The thread owns the start block from here on, and frees it when body returns.
    std::unique_ptr<StartData> data(static_cast<StartData*>(arg));
    pthread_setname_np(pthread_self(), data->name.c_str());
    data->body();
    return nullptr;
}

}  // namespace

SysThread::~SysThread() { Detach(); }

bool SysThread::Start(std::function<void()> body, std::size_t stackSize, const char* name) {
    if (m_started) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, stackSize);
    // The name is cut to 15 characters, the most pthread_setname_np takes on Linux, with the
    // terminator making 16.
    auto* data = new StartData{std::move(body), std::string(name).substr(0, 15)};
    const int rc = pthread_create(&m_handle, &attr, threadEntry, data);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // The thread never ran, so the block is still the caller's to free.
        delete data;
        return false;
    }
    m_started = true;
    return true;
}

void SysThread::Join() {
    if (!m_started) return;
    pthread_join(m_handle, nullptr);
    m_started = false;
}

void SysThread::Detach() {
    if (!m_started) return;
    pthread_detach(m_handle);
    m_started = false;
}

void SleepMs(unsigned milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so an interrupted sleep resumes for only
    // what is left.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
