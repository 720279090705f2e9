#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

const std::array<TFuzzKey, 17> SettingsKeys{{
    {"GameSpeed", 30}, {"ElevationRate", 80}, {"NumSurfaces", 7}, {"Sabotage", 1}, {"MultiColor", 0},
    {"P1_UP", 68}, {"P1_DOWN", 67}, {"P1_LEFT", 88}, {"P1_RIGHT", 86}, {"P1_DRAW", 65}, {"P1_ERASE", 90},
    {"P2_UP", 38}, {"P2_DOWN", 40}, {"P2_LEFT", 37}, {"P2_RIGHT", 39}, {"P2_DRAW", 16}, {"P2_ERASE", 17},
}};

void Require(bool Holds, const char* What)
{
    if (Holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", What);
    std::abort();
}

bool ToUtf16(std::string_view Utf8, bool BigEndian, std::string& Bytes)
{
    const QString Text = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
    // Only text that comes back unchanged: invalid UTF-8 turns into replacement characters.
    if (Text.toUtf8() != QByteArray(Utf8.data(), static_cast<qsizetype>(Utf8.size())))
        return false;
    QStringEncoder Encoder(BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::WriteBom);
    const QByteArray Encoded = Encoder(Text);
    Bytes.assign(Encoded.constData(), static_cast<std::size_t>(Encoded.size()));
    return true;
}

std::string FromUtf16(std::string_view Bytes)
{
    // The mark is the first two bytes alone: a U+FEFF after it is text, which the decoder would
    // otherwise drop as a second mark.
    QStringDecoder Decoder(Bytes.substr(0, 2) == "\xFE\xFF" ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::ConvertInitialBom);
    const QString Text = Decoder(QByteArrayView(Bytes.data() + 2, static_cast<qsizetype>(Bytes.size() - 2)));
    return Text.toStdString();
}
