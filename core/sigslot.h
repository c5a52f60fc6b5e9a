#pragma once
// The typed signals that objects use to announce events to any number of receivers.
//
// A receiver derives from sigslot::has_slots. Emitting copies the connection list under the
// signal's own lock, releases it, then calls every connection in connection order, directly, on
// the emitting thread. A receiver that has been destroyed is skipped: its liveness token is
// cleared by ~has_slots, and a call in progress finishes before the token is cleared, so a
// receiver destroyed on another thread is never called half-destroyed through its base.
// A derived receiver whose slots use its own members should call disconnect_all() first thing
// in its destructor, because ~has_slots runs after the derived members are gone.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace sigslot {

namespace detail {
struct Liveness {
    // Recursive, so that a slot may destroy its own receiver on the emitting thread.
    std::recursive_mutex mutex;
    std::atomic<bool> alive{true};
};
}  // namespace detail

class has_slots {
public:
    has_slots() : m_liveness(std::make_shared<detail::Liveness>()) {}
    // A copy is a new receiver with connections of its own (none yet).
    has_slots(const has_slots&) : has_slots() {}
    has_slots& operator=(const has_slots&) { return *this; }
    virtual ~has_slots() { disconnect_all(); }

    // Clears the liveness token: no signal calls this receiver again. Waits for a call into it
    // that runs on another thread to finish.
    void disconnect_all() {
        std::lock_guard<std::recursive_mutex> lock(m_liveness->mutex);
        m_liveness->alive = false;
    }

    std::shared_ptr<detail::Liveness> liveness_token() const { return m_liveness; }

private:
    std::shared_ptr<detail::Liveness> m_liveness;
};

template <class... Args>
class basic_signal {
public:
    basic_signal() = default;
    basic_signal(const basic_signal&) = delete;
    basic_signal& operator=(const basic_signal&) = delete;
    ~basic_signal() = default;  // releases every connection

    // Appends a connection unless this receiver and method are already connected.
    template <class Dest, class Method>
    void connect(Dest* receiver, Method method) {
        static_assert(std::is_base_of<has_slots, Dest>::value, "receivers derive from has_slots");
        auto conn = std::make_shared<Connection<Dest, Method>>(receiver, method);
        std::lock_guard<std::mutex> lock(m_mutex);
        pruneLocked();
        for (const auto& c : m_connections) {
            if (c->same(*conn)) return;
        }
        m_connections.push_back(std::move(conn));
    }

    // Removes every connection of the receiver.
    void disconnect(const has_slots* receiver) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.erase(
            std::remove_if(m_connections.begin(), m_connections.end(),
                           [&](const auto& c) { return c->receiver() == receiver; }),
            m_connections.end());
    }

    void disconnect_all() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.clear();
    }

    std::size_t connection_count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t n = 0;
        for (const auto& c : m_connections) n += c->alive() ? 1 : 0;
        return n;
    }

    // Named fire() rather than emit(): Qt defines emit as an empty macro.
    void fire(Args... args) const {
        std::vector<std::shared_ptr<ConnectionBase>> copy;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            copy = m_connections;
        }
        for (const auto& c : copy) c->call(args...);
    }
    void operator()(Args... args) const { fire(args...); }

private:
    struct ConnectionBase {
        virtual ~ConnectionBase() = default;
        virtual void call(Args... args) = 0;
        virtual const has_slots* receiver() const = 0;
        virtual bool alive() const = 0;
        virtual bool same(const ConnectionBase& other) const = 0;
    };

    template <class Dest, class Method>
    struct Connection : ConnectionBase {
        Connection(Dest* r, Method m) : object(r), method(m), token(r->liveness_token()) {}
        void call(Args... args) override {
            std::lock_guard<std::recursive_mutex> lock(token->mutex);
            if (token->alive) (object->*method)(args...);
        }
        const has_slots* receiver() const override { return object; }
        bool alive() const override { return token->alive.load(); }
        bool same(const ConnectionBase& other) const override {
            auto* o = dynamic_cast<const Connection*>(&other);
            return o && o->object == object && o->method == method;
        }
        Dest* object;
        Method method;
        std::shared_ptr<detail::Liveness> token;
    };

    // Drops connections whose receivers are gone, so a long-lived signal does not collect them.
    void pruneLocked() {
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                           [](const auto& c) { return !c->alive(); }),
                            m_connections.end());
    }

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ConnectionBase>> m_connections;
};

}  // namespace sigslot
