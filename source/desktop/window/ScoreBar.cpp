#include "desktop/window/ScoreBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int Margin = 8;

QString DigitsAsZeros(QString Text)
{
    for (QChar& C : Text)
        if (C.isDigit())
            C = u'0';
    return Text;
}

} // namespace

TScoreBar::TScoreBar(const TMatch& Match, QWidget* Parent) : QWidget(Parent), FMatch(Match)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setToolTip(QStringLiteral("Points towards moving the opponent's view down one row, each player's "
                              "own side; between them the matches won since the start"));
    Refresh();
}

QString TScoreBar::ComposeText() const
{
    const int Rate = FMatch.ElevationRate;
    return QStringLiteral("%1/%2     %3 : %4     %5/%6")
        .arg(FMatch.Screens[1]->FallenCount).arg(Rate)
        .arg(FWins1).arg(FWins2)
        .arg(FMatch.Screens[2]->FallenCount).arg(Rate);
}

void TScoreBar::Refresh()
{
    QString Text = ComposeText();
    if (Text == FText)
        return;
    FText = std::move(Text);
    if (QString Shape = DigitsAsZeros(FText); Shape != FShape) {
        FShape = std::move(Shape);
        updateGeometry();
        // The menu bar lays its corner out again only when the corner is shown or hidden.
        if (!isHidden()) {
            hide();
            show();
        }
    }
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
    return {Metrics.horizontalAdvance(FShape) + 2 * Margin, Metrics.height()};
}

void TScoreBar::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(rect().adjusted(Margin, 0, -Margin, 0), Qt::AlignRight | Qt::AlignVCenter, FText);
}
