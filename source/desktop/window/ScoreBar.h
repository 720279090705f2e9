#pragma once
// The score, outside the picture (in the menu bar's corner): each player's points towards the
// next row of the opponent's view, "12/80", and the matches each has won since the start,
// "2 : 1", player 1 on the left as on the screen.

#include <QString>
#include <QWidget>
#include <compare>
#include <cstdint>

#include "core/match/MatchUnit.h"

class TScoreBar : public QWidget {
    Q_OBJECT
public:
    TScoreBar(const TMatch& Match, QWidget* Parent);

    // Repaints when the score differs from the one shown: the window calls it once a frame, so
    // a tick every millisecond costs nothing here.
    void Refresh();
    // Counts a finished match's winner; a draw counts for nobody.
    void RecordResult(TMatchResult Result);

    // The score as the match stands now.
    QString Text() const { return TextOf(Current()); }
    int Wins(int Player) const { return Player == 1 ? FWins1 : Player == 2 ? FWins2 : 0; }

    // Wide enough for the largest score a session reaches, so that the menu bar is laid out
    // once and never again as the digits grow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    struct TScore {
        std::int32_t Points1 = 0;
        std::int32_t Points2 = 0;
        std::int32_t Rate = 0;
        std::int32_t Wins1 = 0;
        std::int32_t Wins2 = 0;
        auto operator<=>(const TScore&) const = default;
    };
    TScore Current() const;
    static QString TextOf(const TScore& Score);
    const TMatch& FMatch;
    std::int32_t FWins1 = 0;
    std::int32_t FWins2 = 0;
    TScore FShown;     // what the last paint showed
};
