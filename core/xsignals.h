#pragma once
// xsignals::signal<void(A...)>: the function-type spelling of the typed signals in sigslot.h.

#include "core/sigslot.h"

namespace xsignals {

using sigslot::has_slots;

template <class Signature>
class signal;

template <class... Args>
class signal<void(Args...)> : public sigslot::basic_signal<Args...> {};

}  // namespace xsignals
