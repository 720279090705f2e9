#include "core/replay/ReplayFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// No replay the game writes comes near this; a larger file is not read at all.
constexpr qint64 MaxReplayFile = 64 << 20;

QString AbsoluteVariable(const char* Name)
{
    const QString Value = qEnvironmentVariable(Name);
    return Value.startsWith(QLatin1Char('/')) ? Value : QString();
}

const QRegularExpression& KeptName()
{
    static const QRegularExpression Pattern(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?\.frostvel-replay$)"));
    return Pattern;
}

// Kept names sort by their time; " (2)" after the plain name of the same second.
QStringList KeptNames(const QString& Folder)
{
    QStringList Names;
    const QDir Dir(Folder);
    for (const QString& Name : Dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort))
        if (KeptName().match(Name).hasMatch())
            Names.push_back(Name);
    std::sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) {
        const QString KeyA = A.left(19), KeyB = B.left(19);
        if (KeyA != KeyB)
            return KeyA < KeyB;
        const auto Number = [](const QString& Name) {
            const qsizetype Open = Name.indexOf(QLatin1Char('('));
            return Open < 0 ? 1 : Name.mid(Open + 1, Name.indexOf(QLatin1Char(')')) - Open - 1).toInt();
        };
        return Number(A) < Number(B);
    });
    return Names;
}

TReplayReading Unreadable(std::string Why)
{
    TReplayReading Reading;
    Reading.Error = TReplayError::NotAReplay;
    Reading.Message = std::move(Why);
    return Reading;
}

} // namespace

QString ReplayFolder()
{
    QString Base = AbsoluteVariable("XDG_DATA_HOME");
    if (Base.isEmpty()) {
        const QString Home = AbsoluteVariable("HOME");
        if (Home.isEmpty())
            return {};
        Base = Home + (Home.endsWith(QLatin1Char('/')) ? "" : "/") + QStringLiteral(".local/share");
    }
    if (!Base.endsWith(QLatin1Char('/')))
        Base += QLatin1Char('/');
    return Base + QStringLiteral("frostvel/replays");
}

namespace {

// The names of a second, the N-th of them: 1 the plain one, then " (2)", " (3)".
constexpr int NamesASecond = 999;

QString KeptName(const QString& Folder, const QDateTime& When, int N)
{
    const QString Stem = Folder + QLatin1Char('/') + When.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return Stem + (N == 1 ? QString() : QStringLiteral(" (%1)").arg(N)) + QLatin1String(ReplaySuffix);
}

} // namespace

QString KeptReplayName(const QString& Folder, const QDateTime& When)
{
    int N = 1;
    while (N < NamesASecond && QFileInfo::exists(KeptName(Folder, When, N)))
        ++N;
    return KeptName(Folder, When, N);
}

QString WriteKeptReplay(const QString& Folder, const QDateTime& When, const QByteArray& Bytes, std::string& Why)
{
    if (!QDir().mkpath(Folder)) {
        Why = "its folder cannot be made";
        return {};
    }
    // The whole file first under a name no kept match has, then a second name for it that only
    // one game can take (a hard link is made or refused at once): two games that end in the same
    // second each get a name of their own, and nobody sees half a file.
    QTemporaryFile Whole(Folder + QStringLiteral("/.kept-XXXXXX"));
    errno = 0;
    if (!Whole.open()) {
        Why = Whole.errorString().toStdString();
        return {};
    }
    if (Whole.write(Bytes) != Bytes.size() || !Whole.flush() || ::fsync(Whole.handle()) != 0) {
        Why = errno != 0 ? std::strerror(errno) : Whole.errorString().toStdString();
        return {};
    }
    const QByteArray From = QFile::encodeName(Whole.fileName());
    for (int N = 1; N <= NamesASecond; ++N) {
        const QString Name = KeptName(Folder, When, N);
        if (::link(From.constData(), QFile::encodeName(Name).constData()) == 0)
            return Name;
        if (errno == EEXIST)
            continue;
        // A file system without hard links: the name is still taken only if it is free.
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EXDEV) {
            QFile File(Name);
            if (!File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (QFileInfo::exists(Name))
                    continue;
                Why = File.errorString().toStdString();
                return {};
            }
            if (File.write(Bytes) != Bytes.size() || !File.flush()) {
                Why = File.errorString().toStdString();
                File.remove();
                return {};
            }
            return Name;
        }
        Why = std::strerror(errno);
        return {};
    }
    Why = "every name of that second is taken";
    return {};
}

bool WriteReplayFile(const QString& FileName, const QByteArray& Bytes, std::string& Why)
{
    const QFileInfo Info(FileName);
    if (!QDir().mkpath(Info.absolutePath())) {
        Why = "its folder cannot be made";
        return false;
    }
    QSaveFile File(FileName);
    errno = 0;
    if (!File.open(QIODevice::WriteOnly)) {
        Why = File.errorString().toStdString();
        return false;
    }
    // commit() alone may miss a short write; a failure here discards the temporary file.
    if (File.write(Bytes) != Bytes.size() || !File.flush()) {
        Why = errno != 0 ? std::strerror(errno) : File.errorString().toStdString();
        File.cancelWriting();
        return false;
    }
    if (!File.commit()) {
        Why = errno != 0 ? std::strerror(errno) : File.errorString().toStdString();
        return false;
    }
    return true;
}

QString DisagreementDumpName(const QString& ReplayName, std::uint32_t Tick)
{
    return ReplayName + QStringLiteral(".tick-%1.txt").arg(Tick);
}

void PruneKeptReplays(const QString& Folder, int Keep)
{
    const QStringList Names = KeptNames(Folder);
    const qsizetype Old = Names.size() - std::max(Keep, 0);
    if (Old <= 0)
        return;
    const QStringList Pruned = Names.first(Old);
    for (const QString& Name : Pruned)
        QFile::remove(Folder + QLatin1Char('/') + Name);
    static const QRegularExpression Dump(QStringLiteral("^(.*)\\.tick-[0-9]+\\.txt$"));
    for (const QString& Name : QDir(Folder).entryList({QStringLiteral("*.tick-*.txt")}, QDir::Files))
        if (const QRegularExpressionMatch Found = Dump.match(Name); Found.hasMatch() && Pruned.contains(Found.captured(1)))
            QFile::remove(Folder + QLatin1Char('/') + Name);
}

QString NewestKeptReplay(const QString& Folder)
{
    if (Folder.isEmpty())
        return {};
    const QStringList Names = KeptNames(Folder);
    return Names.isEmpty() ? QString() : Folder + QLatin1Char('/') + Names.back();
}

TReplayReading ReadReplayFile(const QString& FileName)
{
    const QFileInfo Info(FileName);
    if (!Info.exists())
        return Unreadable("cannot be read: no such file");
    if (Info.isDir())
        return Unreadable("cannot be read: it is a folder");
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return Unreadable("cannot be read: " + File.errorString().toStdString());
    // In pieces, as the file really gives them (also one whose size the system does not know,
    // like a pipe), and never more than a replay may be.
    QByteArray Bytes;
    while (!File.atEnd()) {
        const QByteArray Piece = File.read(64 * 1024);
        if (Piece.isEmpty())
            break;
        Bytes.append(Piece);
        if (Bytes.size() > MaxReplayFile)
            return Unreadable("not a replay (far too large)");
    }
    if (File.error() != QFileDevice::NoError)
        return Unreadable("cannot be read: " + File.errorString().toStdString());
    return DecodeReplay(Bytes);
}
