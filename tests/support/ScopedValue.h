// A process-wide value set for one scope and put back when the scope ends:
// read and written through a getter and a setter (the ANSI code page, a
// reply time-out), or through one call that sets the new value and returns
// the old one (the umask, a hook that hands back the one it replaced).
#pragma once

#include <type_traits>
#include <utility>

namespace testsupport {

template <auto Get, auto Set>
class ScopedValue {
public:
    using Value = std::remove_cvref_t<decltype(Get())>;

    explicit ScopedValue(const Value& value) : m_saved(Get()) { Set(value); }
    ~ScopedValue() { Set(m_saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    Value m_saved;
};

template <auto Exchange>
class ScopedExchange {
public:
    using Value = std::remove_cvref_t<decltype(Exchange({}))>;

    explicit ScopedExchange(Value value) : m_saved(Exchange(std::move(value))) {}
    ~ScopedExchange() { Exchange(m_saved); }
    ScopedExchange(const ScopedExchange&) = delete;
    ScopedExchange& operator=(const ScopedExchange&) = delete;

private:
    Value m_saved;
};

}  // namespace testsupport
