#pragma once
// A plain lock with a scoped guard, named as the rest of the library expects.

#include <mutex>

class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

class CriticalSectionScoped {
public:
    explicit CriticalSectionScoped(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionScoped() { m_cs.Leave(); }
    CriticalSectionScoped(const CriticalSectionScoped&) = delete;
    CriticalSectionScoped& operator=(const CriticalSectionScoped&) = delete;

private:
    CriticalSection& m_cs;
};
