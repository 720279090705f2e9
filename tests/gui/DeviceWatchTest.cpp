// Devices plugged in and pulled out are noticed without a timer: through the device folder
// where there is no udev daemon (its announcements cannot be made up in a test), also when the
// folder only appears later. A test folder stands in for /dev/input.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "desktop/input/DeviceWatch.h"

namespace {

bool Touch(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly);
}

} // namespace

TEST(DeviceWatch, ADeviceNodeComingOrGoingIsNoticedAtOnce)
{
    QTemporaryDir Dev;
    const QString Input = Dev.filePath(QStringLiteral("input"));
    ASSERT_TRUE(QDir().mkpath(Input));
    TDeviceWatch Watch(false, Input, 3000);
    ASSERT_EQ(Watch.Method(), TDeviceWatch::TMethod::Folder);
    int Changes = 0;
    QObject::connect(&Watch, &TDeviceWatch::Changed, [&] { ++Changes; });
    ASSERT_TRUE(Touch(Input + QStringLiteral("/event7")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 1; }, 5000));
    ASSERT_TRUE(QFile::remove(Input + QStringLiteral("/event7")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 2; }, 5000));
}

TEST(DeviceWatch, AFolderThatAppearsLaterIsWatchedFromThen)
{
    QTemporaryDir Dev;
    const QString Input = Dev.filePath(QStringLiteral("input"));
    TDeviceWatch Watch(false, Input, 3000);
    ASSERT_EQ(Watch.Method(), TDeviceWatch::TMethod::Folder);
    int Changes = 0;
    QObject::connect(&Watch, &TDeviceWatch::Changed, [&] { ++Changes; });
    ASSERT_TRUE(Touch(Dev.filePath(QStringLiteral("tty9"))));   // something else in the parent
    ASSERT_TRUE(QDir().mkpath(Input));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 1; }, 5000));
    ASSERT_TRUE(Touch(Input + QStringLiteral("/js0")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 2; }, 5000));
}

TEST(DeviceWatch, WithNothingToWatchItPollsSlowly)
{
    TDeviceWatch Watch(false, QStringLiteral("/proc/no/such/folder"), 20);
    ASSERT_EQ(Watch.Method(), TDeviceWatch::TMethod::Poll);
    int Changes = 0;
    QObject::connect(&Watch, &TDeviceWatch::Changed, [&] { ++Changes; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes >= 2; }, 5000));
}
