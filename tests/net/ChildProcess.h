#pragma once
// A program started by a test, its output read as it comes; every wait polls for its condition
// with a deadline.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TChild {
public:
    explicit TChild(const QString& Program, const QStringList& Arguments, const QProcessEnvironment& Environment = {},
                    const QString& WorkingDirectory = {})
    {
        if (!Environment.isEmpty())
            FProcess.setProcessEnvironment(Environment);
        if (!WorkingDirectory.isEmpty())
            FProcess.setWorkingDirectory(WorkingDirectory);
        FProcess.start(Program, Arguments);
        FProcess.waitForStarted(10000);
    }
    ~TChild()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    // The first match of Pattern in the standard output, waiting at most Ms for it.
    QString WaitForOut(const QString& Pattern, int Ms) { return WaitFor(Pattern, Ms, false); }
    QString WaitForErr(const QString& Pattern, int Ms) { return WaitFor(Pattern, Ms, true); }
    // The exit status, or -1 when it has not ended within Ms.
    int WaitForExit(int Ms)
    {
        if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(Ms))
            return -1;
        Drain();
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -2;
    }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    const QString& Out()
    {
        Drain();
        return FOut;
    }
    const QString& Err()
    {
        Drain();
        return FErr;
    }
    QProcess& Process() { return FProcess; }

private:
    void Drain()
    {
        FOut += QString::fromUtf8(FProcess.readAllStandardOutput());
        FErr += QString::fromUtf8(FProcess.readAllStandardError());
    }
    QString WaitFor(const QString& Pattern, int Ms, bool Err)
    {
        const QRegularExpression Expression(Pattern);
        QElapsedTimer Clock;
        Clock.start();
        for (;;) {
            Drain();
            const auto Match = Expression.match(Err ? FErr : FOut);
            if (Match.hasMatch())
                return Match.captured(Match.lastCapturedIndex());
            if (Clock.elapsed() > Ms || FProcess.state() == QProcess::NotRunning)
                return {};
            FProcess.waitForReadyRead(50);
        }
    }
    QProcess FProcess;
    QString FOut, FErr;
};
