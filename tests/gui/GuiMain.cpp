// The gui tests run the real windows on Qt's offscreen platform, with the settings file in a
// folder of their own.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "desktop/input/GameControllers.h"
#include "desktop/input/KeyboardInput.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir ConfigHome;
    qputenv("XDG_CONFIG_HOME", ConfigHome.path().toUtf8());
    // Matches the tests play are kept here, never among the player's own.
    QTemporaryDir DataHome;
    qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication App(argc, argv);
    InstallKeyboardInput();
    // Every gui test runs with the controllers' layer in, as the game does; few plug one in.
    InstallGameControllers();
    return RUN_ALL_TESTS();
}
