#pragma once
// A headless game started by a test, with its own settings file and replay folder; the
// settings file makes the computer play its side.

#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "ChildProcess.h"

class THeadlessGame {
public:
    // SettingsLines are further lines of the settings section, each ending in a newline. With
    // ReplaysBlocked a file stands where the replays folder would be made.
    THeadlessGame(const QStringList& Arguments, const std::string& SettingsLines, bool ReplaysBlocked = false)
    {
        if (ReplaysBlocked) {
            QFile Blocker(FDir.filePath(QStringLiteral("frostvel")));
            Blocker.open(QIODevice::WriteOnly);
        }
        QFile Ini(FDir.filePath(QStringLiteral("Frostvel.INI")));
        Ini.open(QIODevice::WriteOnly);
        Ini.write(("[Frostvel.Settings]\nComputerPlayer=3\n" + SettingsLines).c_str());
        Ini.close();
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.path());
        Environment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.path());
        FChild = std::make_unique<TChild>(QStringLiteral(FROSTVEL_BINARY), QStringList{"--headless"} + Arguments,
                                          Environment);
    }
    TChild& Child() { return *FChild; }
    // The replay check's line it printed at the end.
    std::string Line()
    {
        for (const QString& Text : Child().Out().split('\n', Qt::SkipEmptyParts))
            if (Text.contains(QStringLiteral(" ticks, state ")))
                return Text.trimmed().toStdString();
        return {};
    }
    QString ReplayFile() { return Child().WaitForErr(QStringLiteral("replay kept in (.*)\\n"), 2000); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TChild> FChild;
};
