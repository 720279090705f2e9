/*
 * Plays a recorded match in the main window by stepping a TReplayRun over the form's own match
 * object, paced by the form's own timer. Watch saves the game's random state and starts the run;
 * TimerTick, Step and Seek advance it, and Played then refreshes the picture, the result label and
 * the bar. Leave undoes this by dropping the run and putting the player's settings and random
 * state back. FRun being set is what marks a replay as being watched, and most methods do nothing
 * without it.
 */
#include "desktop/replay/ReplayViewer.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QToolBar>
#include <algorithm>

#include "core/replay/ReplayFiles.h"
#include "desktop/net/NetMatch.h"
#include "desktop/net/NetWindow.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/PictureLabel.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/window/SteadyButton.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

namespace {

// Ticks a seek plays before the window handles its other events again: a few tens of
// milliseconds of ticks.
constexpr std::uint32_t SeekTicksAPass = 2000;

QString StartFolder()
{
    const QString Folder = ReplayFolder();
    return !Folder.isEmpty() && QDir(Folder).exists() ? Folder : QDir::homePath();
}

void Say(QWidget* Parent, const QString& Text)
{
    QMessageBox::warning(Parent, QStringLiteral("Frostvel"), Text);
}

} // namespace

TReplayViewer::TReplayViewer(TForm1& Form) : QObject(&Form), FForm(Form)
{
    QMenu* File = Form.File1;
    QAction* Before = Form.Exit1;
    WatchLastMatch1 = new QAction(QStringLiteral("Watch Last Match"), this);
    WatchReplay1 = new QAction(QStringLiteral("Watch Replay..."), this);
    SaveReplayAs1 = new QAction(QStringLiteral("Save Replay As..."), this);
    connect(WatchLastMatch1, &QAction::triggered, this, [this] { WatchLastMatchClick(); });
    connect(WatchReplay1, &QAction::triggered, this, [this] { WatchReplayClick(); });
    connect(SaveReplayAs1, &QAction::triggered, this, [this] { SaveReplayAsClick(); });
    File->insertActions(Before, {WatchLastMatch1, WatchReplay1, SaveReplayAs1});
    // Seek starts this timer again for each further slice, so it fires once per request and stops
    // by itself when the target is reached.
    FSeeking.setSingleShot(true);
    connect(&FSeeking, &QTimer::timeout, this, [this] { Seek(FSeekTo); });
    File->insertSeparator(Before);
    // Checked each time the menu opens, because a network match can begin or end in between.
    // Saving the last match does not touch the match under way, so that item stays enabled.
    connect(File, &QMenu::aboutToShow, this, [this] {
        WatchLastMatch1->setEnabled(!NetMatchOn());
        WatchReplay1->setEnabled(!NetMatchOn());
    });
}

// Built when a replay is first watched: a start shows the window without it.
void TReplayViewer::BuildBar()
{
    if (Bar)
        return;
    Bar = new QToolBar(QStringLiteral("Replay"), &FForm);
    Bar->setObjectName(QStringLiteral("ReplayBar"));
    Bar->setMovable(false);
    Bar->setFloatable(false);
    Bar->toggleViewAction()->setVisible(false);
    Bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The bar's buttons never take the keyboard from the picture.
    Bar->setFocusPolicy(Qt::NoFocus);
    PauseButton = Bar->addAction(QStringLiteral("Pause"), this, [this] { SetPaused(!FPaused); });
    StepButton = Bar->addAction(QStringLiteral("Step"), this, [this] { Step(); });
    FSpeeds = new QActionGroup(this);
    for (const int Speed : {1, 2, 4, 8}) {
        QAction* Item = Bar->addAction(QStringLiteral("%1x").arg(Speed), this, [this, Speed] { SetSpeed(Speed); });
        Item->setCheckable(true);
        Item->setChecked(Speed == FSpeed);
        Item->setData(Speed);
        FSpeeds->addAction(Item);
    }
    Slider = new QSlider(Qt::Horizontal);
    Slider->setFocusPolicy(Qt::NoFocus);
    Slider->setMinimumWidth(120);
    // UpdateBar moves the slider too, and without the flag each tick played would come back here
    // as a seek.
    connect(Slider, &QSlider::valueChanged, this, [this](int Value) {
        if (!FMovingSlider && FRun)
            Seek(static_cast<std::uint32_t>(Value));
    });
    Bar->addWidget(Slider);
    TimeLabel = new QLabel;
    TimeLabel->setContentsMargins(6, 0, 6, 0);
    Bar->addWidget(TimeLabel);
    // Runs after the actions, slider and label have been added, since it reaches only the widgets
    // the bar has by then, the tool buttons made for the actions among them.
    for (QWidget* Button : Bar->findChildren<QWidget*>())
        Button->setFocusPolicy(Qt::NoFocus);
    KeepWidthForTexts(*Bar->widgetForAction(PauseButton), {QStringLiteral("Pause"), QStringLiteral("Resume")});
    FForm.addToolBar(Qt::BottomToolBarArea, Bar);
    Bar->hide();
}

TReplayViewer::~TReplayViewer() = default;

bool TReplayViewer::NetMatchOn() const
{
    return FForm.NetPlay != nullptr && !FForm.NetPlay->Net().Over();
}

void TReplayViewer::Watch(const TReplay& Replay)
{
    // A replay takes the match's place: under a network match the two machines would part.
    if (NetMatchOn())
        return;
    // Only the first replay in a row saves the state. When one replay replaces another, the
    // generator already belongs to the replay, and saving it again would lose the player's own.
    if (!FOwnRandom) {
        FForm.Recorder->Leave(FForm.Match);
        FOwnRandom = FForm.Match.Random.State();
    }
    BuildBar();
    FForm.Timer1->SetEnabled(false);
    FSeeking.stop();
    // The old run was built on FReplay, so it goes before FReplay is overwritten, and the new run
    // is built on the stored copy rather than on the caller's object.
    FRun.reset();
    FReplay = Replay;
    FRun = std::make_unique<TReplayRun>(FReplay, FForm.Match);
    FForm.Label1->hide();
    // The match's own pause (and its Esc) rest while the replay has the window.
    FForm.Pause->MatchEnded();
    FForm.Timer1->SetInterval(FReplay.Settings.GameSpeed);
    FPaused = false;
    ShowBar(true);
    UpdateBar();
    FForm.View->setFocus();
    FForm.View->update();
    // A replay without ticks is at its end at once: Played shows its result and the timer stays
    // off.
    if (FRun->AtEnd())
        Played();
    else
        FForm.Timer1->SetEnabled(true);
}

bool TReplayViewer::WatchFile(const QString& FileName)
{
    const TReplayReading Reading = ReadReplayFile(FileName);
    if (Reading.Error != TReplayError::None) {
        Say(&FForm, QStringLiteral("%1 cannot be played: %2.").arg(FileName, QString::fromStdString(Reading.Message)));
        return false;
    }
    Watch(Reading.Replay);
    return true;
}

void TReplayViewer::Leave()
{
    if (!FRun)
        return;
    // Both timers stop before the run goes, so that no tick or seek slice is left pending for it.
    FForm.Timer1->SetEnabled(false);
    FSeeking.stop();
    FRun.reset();
    ShowBar(false);
    // The player's settings, as they stand now, back on the match and the timer.
    FForm.SetSettings(FForm.Settings());
    // The next match draws from where the player's game stood, not from where the replay stopped.
    // Clearing the saved state lets the next Watch save a fresh one.
    if (FOwnRandom) {
        FForm.Match.Random.SetState(*FOwnRandom);
        FOwnRandom.reset();
    }
}

void TReplayViewer::TimerTick()
{
    if (!FRun || FPaused || FSeeking.isActive())
        return;
    // Higher speeds play more ticks per timeout and leave the interval alone: at 8x with three
    // ticks left it plays three and stops. The picture is requested once for the whole batch.
    for (int I = 0; I < FSpeed && !FRun->AtEnd(); ++I)
        FRun->Step();
    Played();
}

void TReplayViewer::SetPaused(bool Paused)
{
    if (!FRun)
        return;
    FPaused = Paused;
    // Resuming at the end does not restart the timer, as there is nothing left to play.
    FForm.Timer1->SetEnabled(!FPaused && !FRun->AtEnd());
    UpdateBar();
}

void TReplayViewer::Step()
{
    if (!FRun || FRun->AtEnd() || FSeeking.isActive())
        return;
    // Stepping a running replay pauses it first, so the timer does not carry on after the single
    // tick.
    SetPaused(true);
    FRun->Step();
    Played();
}

void TReplayViewer::SetSpeed(int TicksPerTick)
{
    // Out-of-range speeds are clamped, so 20 becomes 8 and 0 becomes 1. The speed may be set
    // before the bar exists; BuildBar then checks the matching button.
    FSpeed = std::clamp(TicksPerTick, 1, 8);
    if (FSpeeds)
        for (QAction* Item : FSpeeds->actions())
            Item->setChecked(Item->data().toInt() == FSpeed);
}

void TReplayViewer::Seek(std::uint32_t Tick)
{
    if (!FRun)
        return;
    // Kept for the slices that follow. A new call during a long seek replaces the target, so the
    // latest slider position wins.
    FSeekTo = Tick;
    // Seeking back from the end must not leave the result over the picture; Played shows it again
    // if the seek lands on the end.
    FForm.Label1->hide();
    // False means the slice ran out before the target. The zero timer then calls Seek again after
    // the window has handled its waiting events: 5000 ticks of playing take three slices of at
    // most 2000.
    if (!FRun->Seek(Tick, SeekTicksAPass)) {
        // The slider stays where the player put it until the seek gets there.
        FForm.Timer1->SetEnabled(false);
        FForm.View->RequestFrame();
        TimeLabel->setText(TimeText(FRun->Tick()) + QStringLiteral(" / ") + TimeText(FRun->Length()));
        FSeeking.start(0);
        return;
    }
    // A slice may still be pending from an earlier, longer seek when this one arrives at once. The
    // pause state is untouched by seeking, so a running replay runs on from the new place.
    FSeeking.stop();
    FForm.Timer1->SetEnabled(!FPaused && !FRun->AtEnd());
    Played();
}

void TReplayViewer::Played()
{
    FForm.View->RequestFrame();
    if (FRun->AtEnd()) {
        FForm.Timer1->SetEnabled(false);
        // The label the match ended with (a match that was left had none); the score of wins
        // counts only matches played.
        if (FRun->Result() != TMatchResult::Running) {
            FForm.Label1->setText(QString::fromLatin1(ResultText(FRun->Result())));
            FitPictureLabel(*FForm.Label1, FForm.Scale, FForm.ClientWidth(), FForm.ClientHeight());
            FForm.Label1->show();
        }
    }
    UpdateBar();
}

void TReplayViewer::UpdateBar()
{
    if (!FRun)
        return;
    // Both setRange and setValue can emit valueChanged, so the flag covers the two together.
    FMovingSlider = true;
    Slider->setRange(0, static_cast<int>(FRun->Length()));
    // A click in the groove pages by a tenth of the match.
    Slider->setPageStep(std::max(1, static_cast<int>(FRun->Length() / 10)));
    // Set after the range, because a slider clamps its value to the range it has at that moment.
    Slider->setValue(static_cast<int>(FRun->Tick()));
    FMovingSlider = false;
    PauseButton->setText(FPaused || FRun->AtEnd() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    PauseButton->setEnabled(!FRun->AtEnd());
    StepButton->setEnabled(!FRun->AtEnd());
    TimeLabel->setText(TimeText(FRun->Tick()) + QStringLiteral(" / ") + TimeText(FRun->Length()));
}

QString TReplayViewer::TimeText(std::uint32_t Ticks) const
{
    // Time in the match at its own speed, whatever speed is being watched: 1500 ticks of 50 ms are
    // 75 seconds, shown as 1:15. The product is taken in 64 bits so that a long match cannot wrap
    // it.
    const std::uint64_t Seconds = static_cast<std::uint64_t>(Ticks) * FReplay.Settings.GameSpeed / 1000;
    return QStringLiteral("%1:%2").arg(Seconds / 60).arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

void TReplayViewer::ShowBar(bool Shown)
{
    // Nothing happens when the bar is already as asked, so replacing one replay with another does
    // not grow the window twice.
    if (!Bar || Bar->isVisible() == Shown)
        return;
    // A window of its own size grows by the bar, so the picture keeps its scale.
    const bool Sized = !(FForm.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const int Height = Bar->sizeHint().height();
    Bar->setVisible(Shown);
    if (Sized && FForm.isVisible())
        FForm.resize(FForm.width(), FForm.height() + (Shown ? Height : -Height));
}

void TReplayViewer::WatchLastMatchClick()
{
    // The match under way counts too, once it is long enough to be kept.
    if (!Watching())
        FForm.Recorder->Leave(FForm.Match);
    if (FForm.Recorder->LastMatch()) {
        Watch(*FForm.Recorder->LastMatch());
        return;
    }
    // Nothing has been kept in this run, so the newest file in the replays folder is tried.
    const QString Newest = NewestKeptReplay(ReplayFolder());
    if (Newest.isEmpty()) {
        QMessageBox::information(&FForm, QStringLiteral("Frostvel"), QStringLiteral("No match has been kept yet."));
        return;
    }
    WatchFile(Newest);
}

void TReplayViewer::WatchReplayClick()
{
    const QString Name = QFileDialog::getOpenFileName(&FForm, QStringLiteral("Watch Replay"), StartFolder(),
                                                      QStringLiteral("Replays (*.frostvel-replay);;All files (*)"));
    if (!Name.isEmpty())
        WatchFile(Name);
}

void TReplayViewer::SaveReplayAsClick()
{
    if (!FForm.Recorder->LastMatch()) {
        QMessageBox::information(&FForm, QStringLiteral("Frostvel"), QStringLiteral("No match has been kept yet."));
        return;
    }
    // Suggests the file the match was already written to, or a plain name in the start folder when
    // that write failed.
    const QString Suggested = FForm.Recorder->LastFile().isEmpty()
                                  ? StartFolder() + QStringLiteral("/match.frostvel-replay")
                                  : FForm.Recorder->LastFile();
    QString Name = QFileDialog::getSaveFileName(&FForm, QStringLiteral("Save Replay As"), Suggested,
                                                QStringLiteral("Replays (*.frostvel-replay)"));
    if (Name.isEmpty())
        return;
    if (!Name.endsWith(QLatin1String(ReplaySuffix)))
        Name += QLatin1String(ReplaySuffix);
    std::string Why;
    if (!FForm.Recorder->SaveLastAs(Name, Why))
        Say(&FForm, QStringLiteral("Unable to write to %1: %2.").arg(Name, QString::fromStdString(Why)));
}
