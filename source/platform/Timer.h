#pragma once
// A timer whose tick runs on the GUI thread. The interval is kept as the game stores it
// (unsigned 32-bit milliseconds); the underlying timer always gets a value it accepts.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* Parent = nullptr);

    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Milliseconds);
    bool Enabled() const { return FTimer.isActive(); }
    void SetEnabled(bool Enabled);

    std::function<void()> OnTimer;

private:
    std::uint32_t FInterval = 1000;
    QTimer FTimer;
};
