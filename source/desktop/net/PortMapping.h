#pragma once
// The hosting port opened on the router while this machine hosts: the router is asked on a
// thread of its own (that can take seconds), the answer comes back through the event loop, and
// the port is closed again when hosting ends. Ending never waits on the router for more than
// a moment.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/net/PortMapper.h"

using TMakePortMappers = std::function<std::vector<std::unique_ptr<PortMap::TPortMapper>>()>;
// The mappers that hosting tries from now on, in order; by default NAT-PMP and UPnP at the
// routers that discovery finds, and none for a game that hosts on 127.0.0.1 alone. Tests put
// routers of their own here, which are asked also then.
void UsePortMappers(TMakePortMappers Make);

class TPortMapping : public QObject {
    Q_OBJECT
public:
    explicit TPortMapping(QObject* Parent = nullptr);
    // Closes the port, waiting for the router a moment at most.
    ~TPortMapping() override;
    TPortMapping(const TPortMapping&) = delete;
    TPortMapping& operator=(const TPortMapping&) = delete;

    // Opens Port for the game that listens on ListenAddress (empty: on every interface).
    void Open(std::uint16_t Port, const QString& ListenAddress);
    // Closes the port in the background.
    void Close();

    // What the player reads now; empty before Open.
    QString Text() const { return FText; }
    // The router has answered, or will not be asked.
    bool Settled() const { return FSettled; }
    const PortMap::TResult& Result() const { return FResult; }

signals:
    void Changed();

private:
    struct TShared;
    void Show(const PortMap::TResult* Result);

    std::shared_ptr<TShared> FShared;
    std::thread FWorker;
    std::uint16_t FPort = 0;
    QString FText;
    bool FSettled = false;
    PortMap::TResult FResult;
};
