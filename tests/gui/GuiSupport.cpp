#include "GuiSupport.h"

#include <QApplication>
#include <QFile>
#include <QWindow>
#include <QTest>

#include "core/platform/KeyState.h"
#include "desktop/window/Timer.h"

void TGameTest::TearDown()
{
    Windows.reset();
    SeededGuard.reset();
    ReleaseAllKeys();
}

void TGameTest::StartGame(const QString& Settings)
{
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    if (!Settings.isNull()) {
        QFile File(SettingsPath());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Settings.toLatin1());
    }
    ReleaseAllKeys();
    Windows = std::make_unique<TGameWindows>();
    SeededGuard.Use(Seeded);
    Form1->Timer1->SetEnabled(false);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
}

void TGameTest::Start(const std::string& Lines)
{
    StartGame(Lines.empty() ? QString() : QString::fromStdString("[Frostvel.Settings]\n" + Lines));
}

QString TGameTest::SettingsPath() const
{
    return Config.filePath(QStringLiteral("Frostvel.INI"));
}

QString TGameTest::ReadSettingsFile() const
{
    QFile File(SettingsPath());
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(File.readAll());
}

void TGameTest::Tick(int Count)
{
    for (int I = 0; I < Count; ++I)
        Form1->Timer1Timer();
}

void TGameTest::Hold(std::initializer_list<std::uint16_t> Codes)
{
    HoldAll(std::vector<std::uint16_t>(Codes));
}

void TGameTest::HoldAll(const std::vector<std::uint16_t>& Codes)
{
    ReleaseAllKeys();
    for (const std::uint16_t Code : Codes)
        SetKeyDown(Code, true);
}

void TGameTest::ReleaseKeys()
{
    ReleaseAllKeys();
}

void TGameTest::ChangeSettings(const std::function<void(TSettings&)>& Change)
{
    TSettings Changed = Form1->Settings();
    Change(Changed);
    Form1->SetSettings(Changed);
}

void TGameTest::ShowActive(QWidget* Dialog, const std::function<void()>& Show)
{
    // The offscreen platform keeps a hidden dialog as its focus window, so showing it again would
    // not activate it; hand the keyboard back to the main window first, as a window manager does.
    Form1->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }));
    Show();
    // activateWindow() does not ask for a dialog whose main window is active; ask directly.
    Dialog->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([Dialog] { return QApplication::activeWindow() == Dialog; }));
}

QImage TGameTest::GrabView()
{
    return Form1->View->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
