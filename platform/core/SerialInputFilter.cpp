#include "platform/core/SerialInputFilter.h"

#include <cstring>

namespace platform {

void SerialInputFilter::Configure(bool marked, char errorChar, bool discardNulls)
{
    m_marked = marked;
    m_errorChar = errorChar;
    m_discardNulls = discardNulls;
    m_state = 0;
}

template <class Emit>
std::size_t SerialInputFilter::Filter(std::string_view raw, Emit emit)
{
    std::size_t errors = 0;
    const auto put = [&](char c) {
        if (c != '\0' || !m_discardNulls) emit(c);
    };
    for (const char c : raw) {
        if (!m_marked) {
            put(c);
            continue;
        }
        switch (m_state) {
        case 0:
            if (c == '\xFF') m_state = 1;
            else put(c);
            break;
        case 1:
            if (c == '\xFF') {
                emit(c);
                m_state = 0;
            } else if (c == '\0') {
                m_state = 2;
            } else {
                // Not a mark the driver would produce; pass both bytes on.
                emit('\xFF');
                put(c);
                m_state = 0;
            }
            break;
        default:
            if (m_errorChar != '\0') emit(m_errorChar);
            ++errors;
            m_state = 0;
            break;
        }
    }
    return errors;
}

std::size_t SerialInputFilter::Feed(std::string_view raw, std::string& out)
{
    return Filter(raw, [&out](char c) { out.push_back(c); });
}

std::size_t SerialInputFilter::FeedInPlace(char* data, std::size_t size, std::size_t& marks)
{
    // Most reads hold no byte the filter changes (no 0xFF, no NUL): up to the
    // first that does, the bytes stay where they are, found by a fast search
    // instead of a look at each byte.
    std::size_t clean = m_state == 0 ? size : 0;
    const auto cleanBefore = [&](char c) {
        if (clean == 0) return;
        if (const void* at = std::memchr(data, c, clean)) clean = static_cast<std::size_t>(static_cast<const char*>(at) - data);
    };
    if (m_marked) cleanBefore('\xFF');
    if (m_discardNulls) cleanBefore('\0');
    marks = 0;
    if (clean == size) return size;
    // Each byte puts out at most one, but for the one after an 0xFF that was
    // no mark, which follows the 0xFF that put out none: from a settled
    // state the output never overtakes the byte being read.
    std::size_t kept = clean;
    marks = Filter(std::string_view(data + clean, size - clean), [&](char c) { data[kept++] = c; });
    return kept;
}

}  // namespace platform
