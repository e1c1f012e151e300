// The online part of the working day again, with the line misbehaving: the
// controller's replies come late, cut, split, garbled, refused, announced as
// LOADING, not at all, after the next command, or the link drops, each at a
// moment drawn from a seed; the status poll goes unanswered for a while; and
// once in a while the disk fills up while the data is saved. The person
// works on as people do: a step that failed is tried again, and after
// trouble on the line the window is disconnected and connected again.
//
// Every day must end without a crash or a hang (each step is bounded by a
// watchdog that names the seed), with every failure told in a message box,
// with each saved file either the old one or the new one whole, and without
// a value shown as held by the controller (not marked as changed) that the
// controller does not hold.
//
// Seeds: four in an ordinary run. A longer run takes QV_FAULT_SEEDS: a count
// ("200": seeds 1 to 200), a range ("300-399") or a list ("7,19,23"), e.g.
//   QV_FAULT_SEEDS=1-200 ./day_FaultyDayTest
// A failing day prints its seed; QV_FAULT_SEEDS=<seed>-<seed> runs it again. The
// language alternates with the seed (odd: en, even: ja). QV_FAULT_STORY=1
// prints the story of every day (the faults, the tries, the boxes shown).
#include "tests/day/tests/DayTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/ParameterGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/core/File.h"
#include "platform/ui/FrameIds.h"
#include "tests/support/emulator/Emulator.h"
#include "tests/support/TestFiles.h"

#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace daytest;
using namespace std::chrono_literals;
// Tries of a step with faults on the line before the person gives the line
// a rest (no more faults) and tries again.
constexpr int kFaultyTries = 2;

// ------------------------------------------------------------------ seeds

std::vector<unsigned> SeedsToRun()
{
    const char* text = std::getenv("QV_FAULT_SEEDS");
    std::vector<unsigned> seeds;
    if (!text || !*text) return {1, 2, 3, 4};
    const std::string s(text);
    if (s.find(',') != std::string::npos) {
        std::stringstream in(s);
        std::string item;
        while (std::getline(in, item, ','))
            if (!item.empty()) seeds.push_back(static_cast<unsigned>(std::stoul(item)));
        return seeds;
    }
    const size_t dash = s.find('-');
    unsigned first = 1;
    unsigned last = 0;
    if (dash == std::string::npos) {
        last = static_cast<unsigned>(std::stoul(s));
    } else {
        first = static_cast<unsigned>(std::stoul(s.substr(0, dash)));
        last = static_cast<unsigned>(std::stoul(s.substr(dash + 1)));
    }
    for (unsigned seed = first; seed <= last; ++seed) seeds.push_back(seed);
    return seeds;
}

const char* LanguageOf(unsigned seed) { return seed % 2 ? "en" : "ja"; }

// ------------------------------------------------------------------ watchdog

// A step that does not end in its bound ends the program, naming the seed
// and the step: a hang never waits for the suite's time-out.
class Watchdog {
public:
    Watchdog(unsigned seed, std::function<std::string()> story)
        : m_seed(seed), m_story(std::move(story)), m_thread([this] { Run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    class Scope {
    public:
        Scope(Watchdog& dog, std::string step, std::chrono::seconds bound) : m_dog(dog)
        {
            std::lock_guard lock(m_dog.m_mutex);
            m_dog.m_step = std::move(step);
            m_dog.m_bound = bound;
            m_dog.m_deadline = std::chrono::steady_clock::now() + bound;
            m_dog.m_armed = true;
            m_dog.m_changed.notify_all();
        }
        ~Scope()
        {
            std::lock_guard lock(m_dog.m_mutex);
            m_dog.m_armed = false;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Watchdog& m_dog;
    };

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            const auto deadline = m_deadline;
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && !m_quit &&
                m_deadline == deadline) {
                std::fprintf(stderr,
                             "\nFaultyDayTest: seed %u: the step \"%s\" did not end within %lld s "
                             "(run it again with QV_FAULT_SEEDS=%u-%u)\n",
                             m_seed, m_step.c_str(), static_cast<long long>(m_bound.count()), m_seed, m_seed);
                std::fprintf(stderr, "The day so far:\n%s", m_story().c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    unsigned m_seed;
    std::function<std::string()> m_story;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_armed = false;
    std::string m_step;
    std::chrono::seconds m_bound{0};
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// ------------------------------------------------------------------ message boxes

// Answers every box as a person who wants to get on with the work: yes to
// the questions that lead on (write, read, connect), no to writing before
// the program closes, OK to every report. Records each box.
class AnyBoxes final : public platform::IMessageBoxService {
public:
    struct Box {
        CString text;
        UINT type = 0;
    };
    AnyBoxes() : m_previous(platform::SetMessageBoxService(this)) {}
    ~AnyBoxes() override { platform::SetMessageBoxService(m_previous); }
    AnyBoxes(const AnyBoxes&) = delete;
    AnyBoxes& operator=(const AnyBoxes&) = delete;

    int Show(const platform::MessageBoxRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(Box{request.text, request.type});
        switch (request.type & MB_TYPEMASK) {
        case MB_OKCANCEL: return IDOK;
        case MB_YESNO: return IDYES;
        case MB_YESNOCANCEL: return IDNO;
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }

    size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown.size();
    }
    std::vector<Box> Since(size_t first) const
    {
        std::lock_guard lock(m_mutex);
        return std::vector<Box>(m_shown.begin() + static_cast<std::ptrdiff_t>(std::min(first, m_shown.size())),
                                m_shown.end());
    }
    // A report of something that went wrong: a plain box with the error or
    // the warning icon.
    static bool IsFailure(const Box& box)
    {
        const UINT icon = box.type & MB_ICONMASK;
        return (box.type & MB_TYPEMASK) == MB_OK && (icon == MB_ICONERROR || icon == MB_ICONWARNING);
    }
    static bool IsSuccess(const Box& box)
    {
        return (box.type & MB_TYPEMASK) == MB_OK && (box.type & MB_ICONMASK) == MB_ICONINFORMATION;
    }
    bool FailureSince(size_t first) const
    {
        for (const Box& box : Since(first))
            if (IsFailure(box)) return true;
        return false;
    }
    bool SuccessSince(size_t first) const
    {
        for (const Box& box : Since(first))
            if (IsSuccess(box)) return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_shown;
    platform::IMessageBoxService* m_previous;
};

// ------------------------------------------------------------------ the line's plan

// Which command lines of a step misbehave and how. The emulator asks the
// plan for every line; the status poll's lines are counted apart, so the
// faults of a step land on the step's own commands.
class LinePlan {
public:
    std::optional<emu::Fault> Decide(std::string_view line, std::string_view keyword)
    {
        std::lock_guard lock(m_mutex);
        if (IsPollKeyword(keyword)) {
            if (m_pollSilence <= 0) return std::nullopt;
            --m_pollSilence;
            m_story += "    poll line " + std::string(line) + ": no reply\n";
            return emu::Fault::NoReply();
        }
        ++m_count;
        const auto found = m_faults.find(m_count);
        if (found == m_faults.end()) return std::nullopt;
        m_story += "    line " + std::to_string(m_count) + " " + std::string(line) + ": " + found->second.second + "\n";
        return found->second.first;
    }

    // The faults of the next step: at most three, on its first `span` lines.
    void Arm(std::mt19937& rng, int span)
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
        m_count = 0;
        const int count = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int i = 0; i < count; ++i) {
            std::string name;
            emu::Fault fault = Draw(rng, name);
            m_faults[std::uniform_int_distribution<int>(1, span)(rng)] = {fault, name};
        }
    }
    void Disarm()
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
        m_count = 0;
        m_pollSilence = 0;
    }
    void SilencePoll(int lines)
    {
        std::lock_guard lock(m_mutex);
        m_pollSilence = lines;
    }
    int PollSilenceLeft() const
    {
        std::lock_guard lock(m_mutex);
        return m_pollSilence;
    }
    void Note(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        m_story += text + "\n";
    }
    std::string Story() const
    {
        std::lock_guard lock(m_mutex);
        return m_story;
    }

private:
    static bool IsPollKeyword(std::string_view keyword)
    {
        return keyword == "IN" || keyword == "OUT" || keyword == "OPT" || keyword == "D" || keyword == "ALM" ||
               keyword == "WIO";
    }

    // One misbehaviour of a real line, never kinder than one.
    static emu::Fault Draw(std::mt19937& rng, std::string& name)
    {
        auto in = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
        switch (in(0, 10)) {
        case 0: name = "no reply"; return emu::Fault::NoReply();
        case 1: {
            const int ms = in(200, 1500);
            name = "late by " + std::to_string(ms) + " ms";
            return emu::Fault::Late(ms);
        }
        case 2: {
            // After the command's time-out: the reply lands while the next command waits.
            const int ms = in(2300, 4500);
            name = "late by " + std::to_string(ms) + " ms";
            return emu::Fault::Late(ms);
        }
        case 3: {
            const int bytes = in(1, 12);
            name = "cut after " + std::to_string(bytes) + " bytes";
            return emu::Fault::Partial(static_cast<size_t>(bytes));
        }
        case 4: {
            // Small pieces close together, or bigger ones with long pauses;
            // either way a long bulk reply is whole within a minute.
            const bool small = in(0, 1) == 0;
            const int bytes = small ? in(1, 8) : in(16, 64);
            const int gap = small ? in(1, 20) : in(100, 600);
            name = "split in " + std::to_string(bytes) + " byte pieces " + std::to_string(gap) + " ms apart";
            return emu::Fault::Split(static_cast<size_t>(bytes), gap);
        }
        case 5: {
            static constexpr int kCodes[] = {0x43, 0x44, 0x45, 0x46};
            const int code = kCodes[in(0, 3)];
            name = "refused with NG " + std::to_string(code);
            return emu::Fault::Ng(code);
        }
        case 6: {
            // Line noise: any bytes, line ends among them or not.
            std::string noise;
            const int length = in(1, 24);
            for (int i = 0; i < length; ++i) {
                const int kind = in(0, 9);
                noise += kind == 0 ? '\r' : kind == 1 ? '\n' : kind < 5 ? static_cast<char>(in(0, 255))
                                                                         : static_cast<char>(in(0x20, 0x7E));
            }
            name = "garbage of " + std::to_string(noise.size()) + " bytes";
            return emu::Fault::Garbage(noise);
        }
        case 7: {
            const int bytes = in(0, 12);
            const int reopen = in(100, 1500);
            name = "link dropped after " + std::to_string(bytes) + " bytes, back after " + std::to_string(reopen) + " ms";
            return emu::Fault::DropLink(static_cast<size_t>(bytes), reopen);
        }
        case 8: {
            const int ms = in(100, 1500);
            name = "LOADING, the reply " + std::to_string(ms) + " ms later";
            return emu::Fault::Loading(ms);
        }
        case 9: name = "reply held until the next line"; return emu::Fault::HeldForNext(false);
        default: name = "only the answer held until the next line"; return emu::Fault::HeldForNext(true);
        }
    }

    mutable std::mutex m_mutex;
    std::map<int, std::pair<emu::Fault, std::string>> m_faults;
    int m_count = 0;
    int m_pollSilence = 0;
    std::string m_story;
};

// ------------------------------------------------------------------ comparisons

// Where the window's record differs from what the controller holds, for the
// items selected; "" when nowhere. The C field of a point is the
// controller's own count and is never compared.
std::string Differences(const ControllerData& record, emu::ControllerModel& model,
                        const std::function<bool(const std::string& item)>& compared)
{
    std::string out;
    auto differ = [&](const std::string& item, long long shown, long long held) {
        if (!compared(item) || shown == held || out.size() > 600) return;
        out += item + ": window " + std::to_string(shown) + ", controller " + std::to_string(held) + "; ";
    };
    for (int n = 1; n <= kPointCount; ++n) {
        const PointRecord& row = record.points[static_cast<size_t>(n - 1)];
        const emu::PointFields held = model.Point(n);
        const std::string point = "PNT" + std::to_string(n);
        differ(point + " used", row.IsUsed() ? 1 : 0, held[0] != 0 ? 1 : 0);
        if (!row.IsUsed() || held[0] == 0) continue;
        for (int field = PointRecord::kM; field < PointRecord::kFieldCount; ++field) {
            if (field == PointRecord::kC) continue;
            differ(point + "." + std::string(emu::kPointFieldKeys[static_cast<size_t>(field - 1)]), row.Field(field),
                   held[static_cast<size_t>(field - 1)]);
        }
    }
    const RobotParameterSet* set = record.FirstParamSet();
    if (!set) return "no parameter set";
    for (int k = 1; k <= kKParamCount; ++k) differ("K" + std::to_string(k), set->K(k), model.Parameter(k));
    for (int h = 0; h < kHParamCount; ++h) differ("H" + std::to_string(h), set->H(h), model.HParameter(h));
    return out;
}

// The items where the window's record equals its copy of what the controller
// holds: the ones the window shows as not changed.
std::function<bool(const std::string&)> UnchangedItems(const ControllerData& data, const ControllerData& reference)
{
    return [&data, &reference](const std::string& item) {
        if (item.rfind("PNT", 0) == 0) {
            const int n = std::stoi(item.substr(3));
            return data.points[static_cast<size_t>(n - 1)] == reference.points[static_cast<size_t>(n - 1)];
        }
        const int n = std::stoi(item.substr(1));
        if (item[0] == 'K') return data.FirstParamSet()->K(n) == reference.FirstParamSet()->K(n);
        return data.FirstParamSet()->H(n) == reference.FirstParamSet()->H(n);
    };
}

std::string FileBytes(const CString& path)
{
    if (!std::ifstream(path.ToUtf8(), std::ios::binary)) return "<missing>";
    return testsupport::Slurp(path.ToUtf8());
}

// ------------------------------------------------------------------ the day

class FaultyDay {
public:
    explicit FaultyDay(unsigned seed)
        : m_seed(seed), m_rng(seed), m_plan(std::make_shared<LinePlan>()), m_watchdog(seed, [plan = m_plan] {
              return plan->Story();
          })
    {
        emu::ControllerModel& c = AddDayController(m_emulator);
        emu::PointFields p = c.Point(1);
        p[1] = 4000;
        c.SetPoint(7, p);
        c.SetParameter(9, 80);
        m_echo = std::uniform_int_distribution<int>(0, 2)(m_rng) == 0;
        m_emulator.SetEcho(m_echo);
        std::shared_ptr<LinePlan> plan = m_plan;
        m_emulator.Script().Decide(
            [plan](std::string_view line, std::string_view keyword) { return plan->Decide(line, keyword); });
    }

    void Run();

private:
    // Bounds of the steps: generous for a loaded machine, far below the suite's time-out.
    static constexpr auto kStepBound = 240s;

    CChildFrame* Child() { return m_world->ChildCount() == 1 ? m_world->Active() : nullptr; }
    CControllerSession* Session() { return Child() ? Child()->Session() : nullptr; }
    bool Connected() { return Session() && Session()->IsConnected(); }
    CDataManager& Manager() { return Child()->Document()->DataManager(); }
    ControllerData& Data() { return *Manager().GetCurrentController(); }
    ControllerData& Reference() { return *Manager().GetReference(Manager().GetCurrentIndex()); }

    // One try of a step on the line; true when it did what the person asked.
    using Try = std::function<bool()>;
    // Tries the step with faults on the line, then on a quiet line, with a
    // disconnect and connect in between when the quiet try failed too. Every
    // failed try must have told the person. False when even that failed.
    bool Step(const std::string& name, int span, const Try& attempt);
    // One try, bounded, its messages checked.
    bool TryOnce(const std::string& name, const Try& attempt);
    // Ends a stretch of trouble on the line: the link is back and the window
    // connected (on a quiet line).
    bool Recover();
    bool Connect();
    void WaitForTheLink();
    // The boxes shown since then, in the day's story.
    void NoteBoxes(size_t first)
    {
        for (const AnyBoxes::Box& box : m_boxes->Since(first)) {
            CString text = box.text;
            text.Replace(u"\n", u" / ");
            char type[16];
            std::snprintf(type, sizeof type, "%04x", box.type);
            m_plan->Note(std::string("    box ") + type + ": " + text.Left(120).ToUtf8());
        }
    }
    // Nothing is shown as held by the controller that it does not hold.
    void CheckShownValuesHeld(const std::string& when);
    void CheckHoldsEverything(const ControllerData& record, const std::string& what);
    // The status poll goes unanswered for a while.
    void PollTrouble();
    void Edit();
    void Save();

    std::string Where() const
    {
        return "seed " + std::to_string(m_seed) + " (QV_FAULT_SEEDS=" + std::to_string(m_seed) + "-" +
               std::to_string(m_seed) + "), echo " +
               (m_echo ? "on" : "off");
    }

    unsigned m_seed;
    std::mt19937 m_rng;
    std::shared_ptr<LinePlan> m_plan;
    emu::Emulator m_emulator;
    bool m_echo = false;
    Watchdog m_watchdog;
    std::unique_ptr<ManagerWorld> m_world;
    std::unique_ptr<AnyBoxes> m_boxes;
    // What the person typed.
    int m_point1 = 0;
    int m_point2 = 0;
    int m_speed2 = 0;
    int m_k9 = 0;
};

bool FaultyDay::TryOnce(const std::string& name, const Try& attempt)
{
    const size_t before = m_boxes->Count();
    bool done = false;
    {
        Watchdog::Scope bound(m_watchdog, name, kStepBound);
        done = attempt();
        uitest::Pump(20);
    }
    m_plan->Disarm();
    m_plan->Note("  " + name + (done ? ": done" : ": failed"));
    NoteBoxes(before);
    if (!done) {
        EXPECT_TRUE(m_boxes->FailureSince(before)) << Where() << ": \"" << name << "\" failed without a message\n"
                                                   << m_plan->Story();
    }
    CheckShownValuesHeld("after " + name);
    return done;
}

bool FaultyDay::Step(const std::string& name, int span, const Try& attempt)
{
    for (int i = 0; i < kFaultyTries; ++i) {
        m_plan->Arm(m_rng, span);
        if (TryOnce(name + " (faulty line, try " + std::to_string(i + 1) + ")", attempt)) return true;
        WaitForTheLink();
    }
    if (TryOnce(name + " (quiet line)", attempt)) return true;
    if (!Recover()) return false;
    const bool done = TryOnce(name + " (quiet line, after connecting again)", attempt);
    EXPECT_TRUE(done) << Where() << ": \"" << name << "\" failed on a quiet line\n" << m_plan->Story();
    return done;
}

void FaultyDay::WaitForTheLink()
{
    // A dropped link comes back by itself within a moment.
    Watchdog::Scope bound(m_watchdog, "waiting for the link to come back", kStepBound);
    uitest::WaitUntil([&] { return m_emulator.PtyOpen(); }, 10000);
    if (!m_emulator.PtyOpen()) m_emulator.ReopenPty();
}

bool FaultyDay::Connect()
{
    if (!Child()) return false;
    m_world->Command(IDM_CONNECT);
    return Connected();
}

bool FaultyDay::Recover()
{
    m_plan->Disarm();
    WaitForTheLink();
    if (!Child()) return false;
    if (Connected()) {
        TryOnce("disconnect", [&] {
            m_world->Command(IDM_DISCONNECT);
            return !Connected();
        });
    }
    const bool done = TryOnce("connect (quiet line)", [&] { return Connect(); });
    EXPECT_TRUE(done) << Where() << ": the window does not connect on a quiet line\n" << m_plan->Story();
    return done;
}

void FaultyDay::CheckHoldsEverything(const ControllerData& record, const std::string& what)
{
    const std::string differences = Differences(record, m_emulator.Controller(1), [](const std::string&) { return true; });
    EXPECT_EQ(differences, "") << Where() << ": " << what << "\n" << m_plan->Story();
}

void FaultyDay::CheckShownValuesHeld(const std::string& when)
{
    if (!Child() || !Manager().GetCurrentController()) return;
    const ControllerData& data = Data();
    const ControllerData& reference = Reference();
    const std::string differences = Differences(data, m_emulator.Controller(1), UnchangedItems(data, reference));
    EXPECT_EQ(differences, "") << Where() << ": " << when
                               << ", values the window shows as the controller's (not marked as changed) are not what "
                                  "the controller holds\n"
                               << m_plan->Story();
}

void FaultyDay::PollTrouble()
{
    // Now and then the poll goes unanswered: a few lines are shrugged off,
    // a longer silence ends in a disconnected window and a message.
    if (std::uniform_int_distribution<int>(0, 2)(m_rng) != 0 || !Connected()) return;
    const int lines = std::uniform_int_distribution<int>(1, 12)(m_rng);
    const size_t before = m_boxes->Count();
    m_plan->Note("  the status poll goes unanswered for " + std::to_string(lines) + " lines");
    {
        Watchdog::Scope bound(m_watchdog, "poll trouble", kStepBound);
        m_plan->SilencePoll(lines);
        uitest::WaitUntil([&] { return m_plan->PollSilenceLeft() == 0 || !Connected(); }, 120000);
        // The poll's next cycles tell whether the line is back.
        uitest::Pump(3000);
    }
    m_plan->Disarm();
    NoteBoxes(before);
    if (Child() && !Connected()) {
        m_plan->Note("  the window was disconnected");
        EXPECT_TRUE(m_boxes->FailureSince(before)) << Where() << ": the window lost its link without a message\n"
                                                   << m_plan->Story();
    }
}

void FaultyDay::Edit()
{
    CChildFrame* child = Child();
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ASSERT_NE(right, nullptr);
    ShowPane(child, 1);
    CPointTableGrid& grid = right->PointTable().Grid();
    const int row1 = CPointTableGrid::RowOfSlot(0);
    const int row2 = CPointTableGrid::RowOfSlot(1);
    auto in = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); };
    m_point1 = in(1, 9000);
    m_point2 = in(1, 9000);
    m_speed2 = in(10, 100);
    m_k9 = in(30, 95);
    auto mm = [](int raw) {
        CString text;
        text.Format(u"%d.%02d", raw / 100, raw % 100);
        return text;
    };
    grid.SelectCell(row2, 2, TRUE);
    CString line = CPointTableGrid::MoveTypeName(1) + u"\t" + mm(m_point2);
    line.AppendFormat(u"\t%d\t60\t70\t80\t0\t0\t0.1\t0\t0\t0\t0", m_speed2);
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), line));
    m_world->Command(ID_EDIT_PASTE);
    grid.SelectCell(row1, 2, TRUE);
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), mm(m_point1)));
    m_world->Command(ID_EDIT_PASTE);
    ASSERT_EQ(grid.GetCellText(row1, 2), mm(m_point1)) << Where();
    ASSERT_EQ(grid.GetCellText(row2, 2), mm(m_point2)) << Where();

    ShowPane(child, 3);
    CParameterGrid& parameters = right->Parameter().Grid();
    const int k9 = parameters.RowOfIndex(8);
    ASSERT_GT(k9, 0);
    parameters.SetFocus();
    parameters.SetCurrentCell(k9, CParameterGrid::kValueCol);
    const std::string digits = std::to_string(m_k9);
    Type(std::u16string(digits.begin(), digits.end()));
    Key(Qt::Key_Return);
    ASSERT_EQ(Data().FirstParamSet()->K(9), m_k9) << Where();
    ShowPane(child, 1);
    m_plan->Note("  edited: point 1 at " + std::to_string(m_point1) + ", point 2 at " + std::to_string(m_point2) +
                 " speed " + std::to_string(m_speed2) + ", K9 " + std::to_string(m_k9));
}

void FaultyDay::Save()
{
    // Yesterday's file is in the place; today's replaces it whole or not at all.
    const CString path = m_world->Path("line-a.yvekd");
    const CString expected = m_world->Path("expected.yvekd");
    {
        ControllerData yesterday = Data();
        yesterday.points[0].p += 1;
        yesterday.user = u"yesterday";
        ASSERT_TRUE(ControllerDataStore().WriteControllerDataFile(path.GetString(), yesterday, true, true, true));
    }
    ASSERT_TRUE(ControllerDataStore().WriteControllerDataFile(expected.GetString(), Data(), true, true, true));
    const std::string oldBytes = FileBytes(path);
    const std::string newBytes = FileBytes(expected);
    ASSERT_NE(oldBytes, newBytes);
    const bool full = std::uniform_int_distribution<int>(0, 3)(m_rng) == 0;
    const rlim_t room = static_cast<rlim_t>(std::uniform_int_distribution<size_t>(0, newBytes.size() - 1)(m_rng));
    for (int round = 0; round < 2; ++round) {
        const bool diskFull = full && round == 0;
        const std::string name = diskFull ? "save as, the disk full after " + std::to_string(room) + " bytes" : "save as";
        const size_t before = m_boxes->Count();
        {
            Watchdog::Scope bound(m_watchdog, name, kStepBound);
            ScriptedDialogs dialogs;
            dialogs.ChooseFile({path});
            std::optional<testsupport::FileSizeLimit> disk;
            if (diskFull) disk.emplace(room);
            m_world->Command(IDM_SAVE_AS);
        }
        bool failed = false;
        for (const AnyBoxes::Box& box : m_boxes->Since(before))
            failed = failed || box.text == LoadFrameText(IDS_DATA_SAVE_FAILED);
        const std::string bytes = FileBytes(path);
        m_plan->Note("  " + name + (failed ? ": failed" : ": done"));
        if (failed) {
            EXPECT_EQ(bytes, oldBytes) << Where() << ": a failed save left another file than the old one";
        } else {
            EXPECT_EQ(bytes, newBytes) << Where() << ": a save reported as done did not write the file whole";
            EXPECT_FALSE(diskFull) << Where() << ": a save on a full disk was reported as done";
            return;
        }
    }
    ADD_FAILURE() << Where() << ": the file is not saved";
}

void FaultyDay::Run()
{
    ASSERT_FALSE(m_emulator.ServePty().empty()) << m_emulator.LastError();
    m_world = std::make_unique<ManagerWorld>(LanguageOf(m_seed));
    m_world->MapPorts({{kCom, m_emulator.PtyPath()}});
    {
        Watchdog::Scope bound(m_watchdog, "start", kStepBound);
        ASSERT_TRUE(m_world->Start());
    }
    m_boxes = std::make_unique<AnyBoxes>();
    m_world->Frame().MoveWindow(0, 0, 1200, 860);

    // Morning: a new online connection finds the controller and reads it.
    const bool opened = Step("new online connection", 30, [&] {
        if (!Child()) {
            m_world->NewOnline(kCom, u"Line A");
        } else if (!Connected()) {
            Connect();
        }
        return Connected();
    });
    ASSERT_TRUE(opened) << Where() << "\n" << m_plan->Story();
    CheckHoldsEverything(Reference(), "the window's copy of the controller after the connection");
    Child()->ShowWindow(SW_SHOWMAXIMIZED);

    Edit();
    if (::testing::Test::HasFatalFailure()) return;
    PollTrouble();

    // Write: a write reported as done leaves everything in the controller.
    const bool written = Step("write", 30, [&] {
        if (!Connected()) {
            if (!Connect()) return false;
        }
        const size_t before = m_boxes->Count();
        m_world->Command(IDM_WRITE_CONTROLLER);
        const bool reported = m_boxes->SuccessSince(before) && !m_boxes->FailureSince(before);
        if (reported) CheckHoldsEverything(Data(), "after a write reported as done");
        return reported;
    });
    if (written) {
        emu::ControllerModel& model = m_emulator.Controller(1);
        EXPECT_EQ(model.Point(1)[1], m_point1) << Where();
        EXPECT_EQ(model.Point(2)[1], m_point2) << Where();
        EXPECT_EQ(model.Point(2)[2], m_speed2) << Where();
        EXPECT_EQ(model.Parameter(9), m_k9) << Where();
    }
    PollTrouble();

    // Read back: what the window shows afterwards is what the controller holds.
    Step("read back", 20, [&] {
        if (!Connected()) {
            if (!Connect()) return false;
        }
        const size_t before = m_boxes->Count();
        m_world->Command(IDM_READ_CONTROLLER);
        const bool done = !m_boxes->FailureSince(before);
        if (done) {
            CheckHoldsEverything(Reference(), "after a read reported as done");
            CheckHoldsEverything(Data(), "the window after a read reported as done");
        }
        return done;
    });

    Save();
    PollTrouble();

    // Disconnect and connect again.
    if (Connected()) {
        TryOnce("disconnect", [&] {
            m_world->Command(IDM_DISCONNECT);
            return !Connected();
        });
    }
    const bool again = Step("connect again", 20, [&] {
        if (Connected()) return true;
        return Connect();
    });
    if (again) CheckHoldsEverything(Reference(), "the window's copy of the controller after connecting again");
    if (m_seed <= 8) {
        m_world->Grab("faulty-day-" + std::to_string(m_seed) + "." + LanguageOf(m_seed) + ".png");
    }

    // Evening: the program ends.
    {
        Watchdog::Scope bound(m_watchdog, "quit", kStepBound);
        m_world->Quit();
    }
    EXPECT_FALSE(m_world->FrameAlive()) << Where();
    m_boxes.reset();
    if (::testing::Test::HasFailure() || std::getenv("QV_FAULT_STORY")) std::fprintf(stderr, "%s\nThe day:\n%s", Where().c_str(), m_plan->Story().c_str());
}

// Found by seed 4: the status poll's time-out disconnected the window after
// a point was added and before it was written; connecting again read the
// controller into a copy of the window's record, so the unwritten point
// passed for the controller's, was no longer marked, and the write that
// followed skipped it and reported success.
TEST(FaultyDayCases, AnUnwrittenPointStaysAnEditAcrossConnectingAgainAndAReadAnew)
{
    emu::Emulator emulator;
    emu::ControllerModel& model = AddDayController(emulator);
    ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
    ManagerWorld world;
    world.MapPorts({{kCom, emulator.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"KX-Q05");
    ASSERT_EQ(world.NewOnline(kCom, u"Line A"), IDOK);
    CChildFrame* child = world.Active();
    ASSERT_NE(child, nullptr);
    CPointTableGrid& grid = child->GetRightpaneFormView()->PointTable().Grid();
    ShowPane(child, 1);
    auto paste = [&](int slot, const CString& position) {
        grid.SelectCell(CPointTableGrid::RowOfSlot(slot), 2, TRUE);
        ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), CPointTableGrid::MoveTypeName(1) + u"\t" + position +
                                                                          u"\t50\t60\t70\t80\t0\t0\t0.1\t0\t0\t0\t0"));
        world.Command(ID_EDIT_PASTE);
    };
    paste(1, u"25.50");
    world.Boxes().Answer(IDOK).Answer(IDOK);
    world.Command(IDM_DISCONNECT);
    world.Command(IDM_CONNECT);
    ASSERT_TRUE(child->Session()->IsConnected());
    EXPECT_TRUE(grid.GetCellBold(CPointTableGrid::RowOfSlot(1), 2)) << "the point is still an edit";

    world.Boxes().Answer(IDOK).Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    ASSERT_TRUE(model.PointUsed(2)) << "the write took the point to the controller";
    EXPECT_EQ(model.Point(2)[1], 2550);

    // Read anew: an edit the controller does not hold goes.
    paste(2, u"33.00");
    world.Boxes().Answer(IDOK);
    world.Command(IDM_READ_CONTROLLER);
    EXPECT_EQ(grid.GetCellText(CPointTableGrid::RowOfSlot(2), 2), CString()) << "point 3 is not the controller's";
    EXPECT_EQ(grid.GetCellText(CPointTableGrid::RowOfSlot(1), 2), CString(u"25.50"));
    world.Quit();
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
}

// Found by seed 72: the link dropped while the scan asked every controller
// for its user name; the scan still listed the controller, and the window
// then closed without a word, as reading the controller met a closed port.
TEST(FaultyDayCases, ALinkLostAfterTheScanIsToldWhenTheControllerCannotBeRead)
{
    emu::Emulator emulator;
    AddDayController(emulator);
    emulator.SetEcho(true);
    emulator.Script().OnLine("@?COMR2", emu::Fault::DropLink(5, 800), 1);
    ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
    ManagerWorld world;
    world.MapPorts({{kCom, emulator.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"KX-Q05").Answer(IDOK);
    world.NewOnline(kCom, u"Line A");
    EXPECT_EQ(world.ChildCount(), 0);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the user was told";
    const std::vector<ScriptedMessageBox::Box> shown = world.Boxes().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].type & MB_ICONMASK, MB_ICONERROR);

    // The line is back: the next try opens the window.
    ASSERT_TRUE(uitest::WaitUntil([&] { return emulator.PtyOpen(); }, 10000));
    world.Boxes().Answer(IDOK, u"KX-Q05");
    world.NewOnline(kCom, u"Line A");
    EXPECT_EQ(world.ChildCount(), 1);
    world.Quit();
}

class FaultyDayTest : public ::testing::TestWithParam<unsigned> {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_P(FaultyDayTest, TheOnlineStepsOfTheDayOnAMisbehavingLine)
{
    const std::string seed = std::to_string(GetParam());
    SCOPED_TRACE("seed " + seed + ": run it again with QV_FAULT_SEEDS=" + seed + "-" + seed);
    FaultyDay day(GetParam());
    day.Run();
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultyDayTest, ::testing::ValuesIn(SeedsToRun()),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "seed" + std::to_string(info.param) + "_" + LanguageOf(info.param);
                         });

}  // namespace
