#include "desktop/window/ScoreBar.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int Margin = 8;

// The widest score: points and rates of five digits (the largest rate), and thousands of
// matches won. Digits are as wide as each other in the fonts a menu bar uses.
const QString WidestShape = QStringLiteral("00000/00000     0000 : 0000     00000/00000");

} // namespace

TScoreBar::TScoreBar(const TMatch& Match, QWidget* Parent) : QWidget(Parent), FMatch(Match)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setToolTip(QStringLiteral("Left: player 1's points towards moving player 2's view down one row (points/needed).\n"
                              "Middle: matches won since the start, player 1 : player 2.\n"
                              "Right: player 2's points towards moving player 1's view down one row."));
    FShown = Current();
}

TScoreBar::TScore TScoreBar::Current() const
{
    return {FMatch.Screens[1]->FallenCount, FMatch.Screens[2]->FallenCount, FMatch.ElevationRate, FWins1, FWins2};
}

QString TScoreBar::TextOf(const TScore& Score)
{
    return QStringLiteral("%1/%2     %3 : %4     %5/%6")
        .arg(Score.Points1).arg(Score.Rate)
        .arg(Score.Wins1).arg(Score.Wins2)
        .arg(Score.Points2).arg(Score.Rate);
}

void TScoreBar::Refresh()
{
    if (Current() != FShown)
        update();
}

void TScoreBar::RecordResult(TMatchResult Result)
{
    if (Result == TMatchResult::Player1Wins)
        ++FWins1;
    else if (Result == TMatchResult::Player2Wins)
        ++FWins2;
    Refresh();
}

QSize TScoreBar::sizeHint() const
{
    const QFontMetrics Metrics(font());
    return {Metrics.horizontalAdvance(WidestShape) + 2 * Margin, Metrics.height()};
}

void TScoreBar::paintEvent(QPaintEvent*)
{
    // A score wider than the widest shape (thousands of matches won) loses its left end.
    FShown = Current();
    QPainter Painter(this);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(rect().adjusted(Margin, 0, -Margin, 0), Qt::AlignRight | Qt::AlignVCenter, TextOf(FShown));
}
