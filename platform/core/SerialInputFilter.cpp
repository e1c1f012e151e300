#include "platform/core/SerialInputFilter.h"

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
    // Each byte puts out at most one, but for the one after an 0xFF that was
    // no mark, which follows the 0xFF that put out none: from a settled
    // state the output never overtakes the byte being read.
    std::size_t kept = 0;
    marks = Filter(std::string_view(data, size), [&](char c) { data[kept++] = c; });
    return kept;
}

}  // namespace platform
