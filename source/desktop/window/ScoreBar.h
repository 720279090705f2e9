#pragma once
// The score, outside the picture (in the menu bar's corner): each player's points towards the
// next row of the opponent's view, "12/80", and the matches each has won since the start,
// "2 : 1", player 1 on the left as on the screen.

#include <QString>
#include <QWidget>
#include <cstdint>

#include "core/match/MatchUnit.h"

class TScoreBar : public QWidget {
    Q_OBJECT
public:
    TScoreBar(const TMatch& Match, QWidget* Parent);

    // Shows the match as it stands; repaints only when the text changed, so a tick every
    // millisecond costs no more than the screen shows.
    void Refresh();
    // Counts a finished match's winner; a draw counts for nobody.
    void RecordResult(TMatchResult Result);

    QString Text() const { return FText; }
    int Wins(int Player) const { return Player == 1 ? FWins1 : Player == 2 ? FWins2 : 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString ComposeText() const;
    const TMatch& FMatch;
    int FWins1 = 0;
    int FWins2 = 0;
    QString FText;
    QString FShape;   // the text with every digit a 0: the width changes only when this does
};
