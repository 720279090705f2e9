// The Play Over Network dialog's list of games found on the local network: each game once,
// one of another version shown but not joinable, and never more entries than a list can use,
// whatever the answers say.
#include <QListWidget>
#include <gtest/gtest.h>

#include "desktop/net/NetDialog.h"
#include "desktop/net/NetMatch.h"

namespace {

Lan::TAnswer AnswerAt(std::uint16_t Port, std::uint32_t GameVersion = ThisGameVersion().Game)
{
    return {GameVersion, ThisGameVersion().Rules, Port, "snowbox"};
}

TEST(NetDialogList, EachGameOnceAndAnotherVersionNotJoinable)
{
    TNetDialog Dialog;
    Dialog.ListGame(QStringLiteral("10.0.0.5"), AnswerAt(24650));
    Dialog.ListGame(QStringLiteral("10.0.0.5"), AnswerAt(24650));   // answered on two addresses
    Dialog.ListGame(QStringLiteral("10.0.0.6"), AnswerAt(24650, ThisGameVersion().Game + 1));
    ASSERT_EQ(Dialog.GameList->count(), 2);
    EXPECT_EQ(Dialog.GameList->item(0)->data(Qt::UserRole).toString(), QStringLiteral("10.0.0.5:24650"));
    EXPECT_TRUE(Dialog.GameList->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(Dialog.GameList->item(1)->text().contains(QStringLiteral("cannot join")));
    EXPECT_FALSE(Dialog.GameList->item(1)->flags() & Qt::ItemIsEnabled);
}

TEST(NetDialogList, AnswersNamingManyPortsListAtMostTheCap)
{
    TNetDialog Dialog;
    for (int Port = 1; Port <= 3 * TNetDialog::MaxListedGames; ++Port)
        Dialog.ListGame(QStringLiteral("10.0.0.5"), AnswerAt(static_cast<std::uint16_t>(Port)));
    EXPECT_EQ(Dialog.GameList->count(), TNetDialog::MaxListedGames);
}

} // namespace
