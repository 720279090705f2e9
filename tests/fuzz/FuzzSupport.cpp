#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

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
