/*
 * Splits typed text into a host and a port by its form alone; no name is looked up. ParseHostPort
 * cuts at the brackets or at a lone colon and passes the digits to ParsePort, so both entry points
 * share one range check.
 */
#include "core/net/NetAddress.h"

std::optional<std::uint16_t> ParsePort(std::string_view Text, bool AllowZero)
{
    // Five digits keep Value at 99999 or less, so it cannot overflow before the range check;
    // "000080" is refused for its length.
    if (Text.empty() || Text.size() > 5)
        return std::nullopt;
    std::uint32_t Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + static_cast<std::uint32_t>(C - '0');
    }
    if (Value > 65535 || (Value == 0 && !AllowZero))
        return std::nullopt;
    return static_cast<std::uint16_t>(Value);
}

std::optional<THostPort> ParseHostPort(std::string_view Text, std::uint16_t DefaultPort, bool AllowPortZero)
{
    THostPort Result;
    Result.Port = DefaultPort;
    std::string_view Host = Text;
    std::string_view Port;
    if (!Text.empty() && Text.front() == '[') {
        const std::size_t Close = Text.find(']');
        if (Close == std::string_view::npos)
            return std::nullopt;
        Host = Text.substr(1, Close - 1);
        const std::string_view Rest = Text.substr(Close + 1);
        if (!Rest.empty()) {
            if (Rest.front() != ':')
                return std::nullopt;
            Port = Rest.substr(1);
            if (Port.empty())
                return std::nullopt;
        }
    } else if (const std::size_t Colon = Text.rfind(':'); Colon != std::string_view::npos &&
                                                            Text.find(':') == Colon) {
        // Only a lone colon splits: "host:80" gives "host" and "80", while "::1" stays whole as
        // the host, with the default port.
        Host = Text.substr(0, Colon);
        Port = Text.substr(Colon + 1);
        if (Port.empty())
            return std::nullopt;
    }
    if (Host.empty() || Host.find_first_of("[] \t") != std::string_view::npos)
        return std::nullopt;
    if (!Port.empty()) {
        const auto Number = ParsePort(Port, AllowPortZero);
        if (!Number)
            return std::nullopt;
        Result.Port = *Number;
    }
    Result.Host = std::string(Host);
    return Result;
}
