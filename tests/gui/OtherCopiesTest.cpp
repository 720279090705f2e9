// A copy of the game started beside others takes the lowest free number and opens that many
// steps down and right, kept on the screen; a copy that ends frees its number.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "desktop/window/OtherCopies.h"

namespace {

TEST(OtherCopies, EachCopyTakesTheLowestFreeNumber)
{
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    auto First = std::make_unique<TCopySlot>(Folder.path());
    const TCopySlot Second(Folder.path());
    EXPECT_EQ(First->Number(), 0);
    EXPECT_EQ(Second.Number(), 1);
    First.reset();
    const TCopySlot Third(Folder.path());
    EXPECT_EQ(Third.Number(), 0) << "the first copy's number is free again";

    // No folder to keep the locks in: the copy counts as the last, and still opens on the screen.
    EXPECT_EQ(TCopySlot(Folder.filePath(QStringLiteral("missing"))).Number(), TCopySlot::MaxCopies - 1);
    EXPECT_EQ(TCopySlot(QString()).Number(), TCopySlot::MaxCopies - 1);
}

TEST(OtherCopies, TheNextCopyOpensAStepDownAndRightOnTheScreen)
{
    const QRect Screen(0, 0, 1920, 1080);
    const struct {
        const char* Name;
        int Number;
        QRect Frame;
        QRect Available;
        QPoint Place;
    } Cases[] = {
        {"the first copy stays", 0, {100, 50, 640, 480}, Screen, {100, 50}},
        {"the second moves a step", 1, {100, 50, 640, 480}, Screen, {132, 82}},
        {"the fourth three steps", 3, {100, 50, 640, 480}, Screen, {196, 146}},
        {"kept inside the screen", 2, {1250, 580, 640, 480}, Screen, {1280, 600}},
        {"on a second screen", 1, {2000, 100, 640, 480}, {1920, 0, 1280, 1024}, {2032, 132}},
        {"larger than the screen", 1, {0, 0, 4000, 3000}, Screen, {0, 0}},
        {"a number past the last", 1000, {0, 0, 100, 100}, Screen, {32 * TCopySlot::MaxCopies, 32 * TCopySlot::MaxCopies}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(CopyPlace(Case.Number, Case.Frame, Case.Available), Case.Place) << Case.Name;
}

} // namespace
