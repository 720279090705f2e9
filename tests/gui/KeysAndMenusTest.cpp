// Where the keyboard goes around the match: keys typed into a dialog of ours stay there, a menu
// that closes gives the keyboard back to the players at once, the menus offer only keys that
// work, and How to Play shows the keys as they are bound.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "GuiSupport.h"
#include "core/platform/Random.h"
#include "desktop/window/Timer.h"
#include "core/platform/KeyState.h"
#include "desktop/dialogs/HowToPlay.h"
#include "desktop/net/NetDialog.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/replay/ReplayViewer.h"
#include "desktop/window/MenuShortcuts.h"

namespace {

class KeysAndMenus : public TGameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DataHome.isValid());
        OldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());
        Start("NumSurfaces=0\n");
        Activate();
    }
    void TearDown() override
    {
        TGameTest::TearDown();
        qputenv("XDG_DATA_HOME", OldDataHome);
    }
    void Activate()
    {
        Form1->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }));
        Form1->View->setFocus();
    }
    QPoint Cursor(int Player) { return {Screen(Player).CursorX, Screen(Player).CursorY}; }
    static bool Down(std::uint16_t Code)
    {
        TKeyboardState State;
        GetKeyboardState(State);
        return KeyIsDown(State, Code);
    }

    // Triggers Item, and once the modal window it opens has the keyboard, runs Inside on it and
    // closes it.
    void WhileModal(QAction* Item, const std::function<void(QWidget&)>& Inside)
    {
        bool Seen = false;
        QTimer Poll;
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            QWidget* Modal = QApplication::activeModalWidget();
            if (Modal == nullptr || Seen)
                return;
            Seen = true;
            Poll.stop();
            Modal->windowHandle()->requestActivate();
            EXPECT_TRUE(QTest::qWaitFor([Modal] { return QApplication::activeWindow() == Modal; }));
            Inside(*Modal);
            Modal->close();
        });
        Poll.start();
        Item->trigger();
        Poll.stop();
        EXPECT_TRUE(Seen) << "no window opened";
    }
    QTemporaryDir DataHome;
    QByteArray OldDataHome;
};

// Every shortcut of every item the window has: the menus, their submenus, and the window's own.
QList<QAction*> AllItems(const QList<QAction*>& Items)
{
    QList<QAction*> All;
    for (QAction* Item : Items) {
        All.append(Item);
        if (Item->menu() != nullptr)
            All.append(AllItems(Item->menu()->actions()));
    }
    return All;
}

} // namespace

TEST_F(KeysAndMenus, LettersTypedIntoOurDialogsLeaveBothCursorsWhereTheyWere)
{
    // A match long enough to be kept, so that Save Replay As asks for a name; a replay needs
    // the game's own generator, seeded here.
    SeededGuard.reset();
    Form1->Match.Random.SetSeed(77);
    Form1->NewGame1Click();
    Form1->Timer1->SetEnabled(false);
    Tick(TReplayRecorder::MinimumTicks + 10);
    Form1->Recorder->Leave(Form1->Match);
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    const auto FileName = [](QWidget& Dialog) { return Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); };
    const struct {
        const char* Name;
        QAction* Item;
        std::function<QLineEdit*(QWidget&)> Field;
    } Cases[] = {
        {"Save Replay As", Form1->Viewer->SaveReplayAs1, FileName},
        {"Watch Replay", Form1->Viewer->WatchReplay1, FileName},
        {"Play Over Network", Form1->NetPlay1,
         [](QWidget& Dialog) {
             auto* Net = qobject_cast<TNetDialog*>(&Dialog);
             return Net != nullptr ? Net->AddressEdit : nullptr;
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QPoint Left = Cursor(1), Right = Cursor(2);
        WhileModal(Case.Item, [&](QWidget& Dialog) {
            // The text field the player types a name or an address into.
            QLineEdit* Field = Case.Field(Dialog);
            ASSERT_NE(Field, nullptr);
            Field->setFocus();
            Field->clear();
            const QString Typed = QStringLiteral("vvvvvcccccaz");
            for (const QChar Letter : Typed) {
                const char Key = Letter.toLatin1();
                QTest::keyPress(Field, Key);
                EXPECT_FALSE(Down(static_cast<std::uint16_t>(Letter.toUpper().unicode())));
                Tick();
                QTest::keyRelease(Field, Key);
            }
            EXPECT_EQ(Field->text(), Typed);
        });
        EXPECT_EQ(Cursor(1), Left);
        EXPECT_EQ(Cursor(2), Right);
        Activate();
    }
}

TEST_F(KeysAndMenus, AMessageBoxKeepsTheLettersAndTheGameDialogsStillLetThemPlay)
{
    // No match kept yet: Save Replay As says so in a box.
    const QPoint Left = Cursor(1);
    WhileModal(Form1->Viewer->SaveReplayAs1, [&](QWidget& Box) {
        QTest::keyPress(&Box, Qt::Key_V);
        Tick(3);
        QTest::keyRelease(&Box, Qt::Key_V);
    });
    EXPECT_EQ(Cursor(1), Left);

    // The About box leaves the match playing behind it: V still moves player 1.
    Activate();
    WhileModal(Form1->About1, [&](QWidget& Box) {
        QTest::keyPress(&Box, Qt::Key_V);
        Tick(3);
        QTest::keyRelease(&Box, Qt::Key_V);
    });
    EXPECT_GT(Cursor(1).x(), Left.x());
}

TEST_F(KeysAndMenus, AMenuClosedByEscOrAChoiceGivesTheKeyboardBackAtOnce)
{
    QMenuBar* Bar = Form1->MainMenu1;
    const auto OpenFileByMouse = [Bar] {
        QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(Form1->File1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->File1->isVisible(); }));
    };
    const struct {
        const char* Name;
        std::function<void()> Open, Close;
    } Cases[] = {
        {"Esc after the mouse", OpenFileByMouse, [] { QTest::keyClick(Form1->File1, Qt::Key_Escape); }},
        {"Esc after F10", [] { QTest::keyClick(Form1->windowHandle(), Qt::Key_F10); },
         [] { QTest::keyClick(Form1->File1, Qt::Key_Escape); }},
        {"a choice", OpenFileByMouse,
         [] {
             QMenu* File = Form1->File1;
             QTest::mouseClick(File, Qt::LeftButton, {}, File->actionGeometry(Form1->ComputerPlayer2).center());
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Case.Open();
        // The offscreen platform makes a menu the active window, a little later.
        ASSERT_TRUE(QTest::qWaitFor([] {
            return Form1->File1->isVisible() && QGuiApplication::focusWindow() == Form1->File1->windowHandle();
        }));
        Case.Close();
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->View->hasFocus(); }));
        // V is player 1's right, not the View menu's letter (a tick without keys first: the
        // step after a press waits a tick).
        Tick();
        const QPoint Before = Cursor(1);
        QTest::keyPress(Form1->windowHandle(), Qt::Key_V);
        Tick();
        QTest::keyRelease(Form1->windowHandle(), Qt::Key_V);
        EXPECT_FALSE(Form1->View1->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(Cursor(1), Before + QPoint(3, 0));
        EXPECT_EQ(Bar->activeAction(), nullptr);
    }
}

TEST_F(KeysAndMenus, NoMenuShowsAShortcutThatAPlayersKeyTakes)
{
    const auto ShownShortcuts = [] {
        QStringList Shown;
        QList<QAction*> Items = AllItems(Form1->MainMenu1->actions());
        Items.append(Form1->actions());
        for (const QAction* Item : Items)
            for (const QKeySequence& Shortcut : Item->shortcuts()) {
                EXPECT_FALSE(PlayersTakeShortcut(Form1->Settings().Keys, Shortcut))
                    << Item->text().toStdString() << " shows " << Shortcut.toString().toStdString();
                Shown.append(Shortcut.toString());
            }
        return Shown;
    };
    // The standard keys: player 2's Ctrl takes Ctrl+N and Ctrl+Q.
    EXPECT_EQ(ShownShortcuts(), (QStringList{"F2", "Pause", "Esc", "F11", "F1", "F10"}));
    // Player 2 erases with End: Ctrl is free again. Player 1 takes F2, F1 and the Pause key.
    ChangeSettings([](TSettings& S) {
        S.Keys[2][ActionErase] = 35;
        S.Keys[1][ActionUp] = 113;
        S.Keys[1][ActionDraw] = 112;
        S.Keys[1][ActionErase] = 19;
    });
    EXPECT_EQ(ShownShortcuts(), (QStringList{"Ctrl+N", "Esc", "Ctrl+Q", "F11", "F10"}));
    // A player's right Ctrl takes the Ctrl combinations as the plain Ctrl code does.
    ChangeSettings([](TSettings& S) { S.Keys[2][ActionErase] = 163; });
    EXPECT_EQ(ShownShortcuts(), (QStringList{"Esc", "F11", "F10"}));
}

TEST_F(KeysAndMenus, HowToPlayListsTheKeysAsTheyAreBoundNow)
{
    // F1 opens it while no player has F1.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F1);
    ASSERT_NE(Form1->HowToPlay, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->HowToPlay->isVisible(); }));
    const auto Text = [] { return Form1->HowToPlay->Text->toPlainText(); };
    EXPECT_TRUE(Text().contains(QStringLiteral("Move right        V                   Right Arrow")));
    EXPECT_TRUE(Text().contains(QStringLiteral("Erase             Z                   Ctrl")));
    EXPECT_TRUE(Text().contains(QStringLiteral("New game       F2")));
    EXPECT_TRUE(Text().contains(QStringLiteral("/80   2 : 1")));

    // A key changed while the window is open shows there at once, and so does a command that
    // lost its key to a player.
    ChangeSettings([](TSettings& S) {
        S.Keys[1][ActionRight] = 188;   // ,
        S.Keys[1][ActionDraw] = 113;    // F2
    });
    EXPECT_TRUE(Text().contains(QStringLiteral("Move right        ,                   Right Arrow")));
    EXPECT_TRUE(Text().contains(QStringLiteral("Draw              F2                  Shift")));
    EXPECT_TRUE(Text().contains(QStringLiteral("New game       (its keys are players' keys now)")));

    // The window fits the screen; the text scrolls inside it.
    const QRect Free = Form1->screen()->availableGeometry();
    EXPECT_LE(Form1->HowToPlay->frameGeometry().width(), Free.width());
    EXPECT_LE(Form1->HowToPlay->frameGeometry().height(), Free.height());

    // With F1 a player's key, F1 plays and opens nothing.
    Form1->HowToPlay->close();
    Activate();
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionUp] = 112; });
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form1->HowToPlay->isVisible());
}
