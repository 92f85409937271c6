#pragma once

// Writes the settings a run keeps in memory soon after they change, so that a crash or a kill
// loses none of them. Each kept part gives its state as it is now; a timer compares every part
// with what was last written and writes the parts that differ, so the changes of one interval
// go to disk together and a loop that sets many values costs one write. A part that could not
// be written is reported, and written again at its next change or at the close.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CSettingsKeeper : public QObject
{
public:
    explicit CSettingsKeeper(QObject* parent = nullptr);
    ~CSettingsKeeper() override;
    CSettingsKeeper(const CSettingsKeeper&) = delete;
    CSettingsKeeper& operator=(const CSettingsKeeper&) = delete;

    // A part, named for the report, whose state as it is now counts as written. `write` stores
    // `now`, knowing the state last written, and answers whether every value was stored.
    template <typename State>
    void Keep(const char* name, std::function<State()> state,
              std::function<bool(const State& now, const State& written)> write)
    {
        m_parts.push_back(std::make_unique<PartOf<State>>(name, std::move(state), std::move(write)));
    }

    // While `held` answers true the timer writes nothing (a close that saves everything itself).
    void SetHeld(std::function<bool()> held) { m_held = std::move(held); }
    void Start(int intervalMs);
    void Stop();

    // Writes every part that changed since it was last written; false when a write failed.
    bool WriteChanged();

private:
    struct Part
    {
        explicit Part(const char* name)
            : name(name)
        {
        }
        virtual ~Part() = default;
        virtual bool Changed() const = 0;
        virtual bool Write() = 0;

        const char* name;
    };

    template <typename State>
    struct PartOf final : Part
    {
        PartOf(const char* name, std::function<State()> state, std::function<bool(const State&, const State&)> write)
            : Part(name)
            , state(std::move(state))
            , write(std::move(write))
            , written(this->state())
        {
        }
        bool Changed() const override
        {
            const State now = state();
            return !(now == written) && !(failed && now == *failed);
        }
        bool Write() override
        {
            State now = state();
            if (write(now, written)) {
                written = std::move(now);
                failed.reset();
                return true;
            }
            // Not tried again every interval: it is reported, and the next change or the close
            // writes it again, with what this write did not store.
            failed = std::move(now);
            return false;
        }

        std::function<State()> state;
        std::function<bool(const State&, const State&)> write;
        State written;
        std::optional<State> failed;
    };

    std::vector<std::unique_ptr<Part>> m_parts;
    std::function<bool()> m_held;
    QTimer m_timer;
};
