// A link for the protocol engine with no port behind it: it records every text
// the engine sends and hands back scripted replies, at once or when the test
// delivers them, or one reply to every line.
#pragma once

#include "manager/core/ControllerLink.h"
#include "manager/core/ControllerProtocol.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class FakeLink : public ControllerLink {
public:
    explicit FakeLink(CControllerProtocol& protocol) : m_protocol(protocol) { m_protocol.SetControllerLink(this); }
    ~FakeLink() override { m_protocol.SetControllerLink(nullptr); }

    // The reply to the next command line, handed over before SendData returns.
    void ReplyNext(const std::string& reply)
    {
        std::lock_guard guard(m_lock);
        m_replies.push_back(CString::FromUtf8(reply));
    }
    // The reply to every command line from now on (after the scripted ones).
    void ReplyToEveryLine(CString reply)
    {
        std::lock_guard guard(m_lock);
        m_everyLine = std::move(reply);
    }
    // Lines after the first `count` are refused, as by a link that went away.
    void AcceptAtMost(int count) { m_acceptLimit = count; }
    // Text arriving now, as the link's data event would bring it.
    void Deliver(const std::string& text) { DeliverText(CString::FromUtf8(text)); }
    void SetPortType(int type) { m_portType = type; }
    // Text has come in that the link has not handed over yet.
    void SetUnreadInput(bool unread) { m_unread = unread; }
    bool HasUnreadInput() override { return m_unread; }
    // Called when a wait is about to sleep and asks the link's reader to
    // hand its reply over meanwhile; without it the link has no reader.
    std::function<void()> onReaderHandOver;
    // With it set, a wait on the line looks at keepWaiting when it begins and
    // then only when it is told (WakeWaitForInput), up to that long: a link
    // that never looks on its own. Nothing comes over its line.
    std::optional<std::chrono::milliseconds> lineWaitUntilTold;
    std::atomic<int> lineWaits{0};  // begun
    std::atomic<int> lineWaitsEndedByTheWord{0};
    bool WaitForInput(DWORD, const std::function<bool()>& keepWaiting, bool&) override
    {
        if (!lineWaitUntilTold || (keepWaiting && !keepWaiting())) return false;
        std::unique_lock guard(m_lock);
        const int told = m_told;
        ++lineWaits;
        if (m_toldChanged.wait_for(guard, *lineWaitUntilTold, [&] { return m_told != told; }) && keepWaiting &&
            !keepWaiting()) {
            ++lineWaitsEndedByTheWord;
        }
        return false;
    }
    void WakeWaitForInput() override
    {
        {
            std::lock_guard guard(m_lock);
            ++m_told;
        }
        m_toldChanged.notify_all();
    }
    bool BeginReaderHandOver() override
    {
        if (!onReaderHandOver) return false;
        onReaderHandOver();
        return true;
    }
    void SetRefuse(bool refuse) { m_refuse = refuse; }

    std::vector<std::string> Sent() const
    {
        std::lock_guard guard(m_lock);
        return m_sent;
    }
    std::string LastSent() const
    {
        std::lock_guard guard(m_lock);
        return m_sent.empty() ? std::string() : m_sent.back();
    }

    int SendData(const CString& text) override
    {
        if (m_refuse || (m_acceptLimit >= 0 && m_accepted >= m_acceptLimit)) return 0;
        ++m_accepted;
        std::optional<CString> reply;
        {
            std::lock_guard guard(m_lock);
            m_sent.push_back(text.ToUtf8());
            if (!m_replies.empty()) {
                if (!m_replies.front().IsEmpty()) reply = std::move(m_replies.front());
                m_replies.pop_front();
            } else {
                reply = m_everyLine;
            }
        }
        if (reply) DeliverText(*reply);
        return 1;
    }
    CString GetInBuffAtOnce() override
    {
        std::lock_guard guard(m_lock);
        return m_atOnce;
    }
    int GetPortType() override { return m_portType; }

private:
    void DeliverText(const CString& text)
    {
        {
            std::lock_guard guard(m_lock);
            m_atOnce = text;
        }
        m_protocol.OnDataArrived();
    }

    CControllerProtocol& m_protocol;
    mutable std::mutex m_lock;
    std::vector<std::string> m_sent;
    std::deque<CString> m_replies;
    std::optional<CString> m_everyLine;
    CString m_atOnce;
    int m_portType = 2;
    std::atomic<bool> m_unread{false};
    bool m_refuse = false;
    int m_acceptLimit = -1;
    int m_accepted = 0;
    int m_told = 0;
    std::condition_variable m_toldChanged;
};

}  // namespace testsupport
