/*
 * Builds the About box, an OK button and five centred lines of text on a fixed area. The
 * constructor does the whole layout, with MakeLine fitting each line to the installed font. The
 * button closes the box with the Accepted result.
 */
#include "desktop/dialogs/AboutUnit.h"

#include <QLabel>
#include <QPushButton>

#include "desktop/window/Forms.h"

TLazyWindow<TForm2> Form2;

namespace {

// A centred line of text in the box's design rectangle, widened about its centre where the
// installed face runs wider than the design's.
QLabel* MakeLine(QWidget* Parent, const QString& Text, int Left, int Top, int Width, int Height)
{
    auto* Line = new QLabel(Text, Parent);
    Line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int Needed = std::min(Line->sizeHint().width(), Parent->width());
    if (Needed > Width) {
        Left = std::clamp(Left - (Needed - Width) / 2, 0, Parent->width() - Needed);
        Width = Needed;
    }
    Place(Line, Left, Top, Width, std::max(Height, Line->sizeHint().height()));
    return Line;
}

} // namespace

TForm2::TForm2(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("About"));
    setFont(GameFont(QStringLiteral("MS Sans Serif"), 11));
    // Set before the labels are made, because MakeLine limits them by the parent's width.
    setFixedSize(194, 176);

    BitBtn1 = MakeOkButton(this);
    Place(BitBtn1, 64, 144, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    Label1 = MakeLine(this, QStringLiteral("Frostvel"), 53, 8, 93, 29);
    Label1->setFont(GameFont(QStringLiteral("MS Sans Serif"), 24));
    QPalette Navy = Label1->palette();
    Navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label1->setPalette(Navy);
    // MakeLine measured this text in the dialog's smaller font, so it is sized and centred again
    // here.
    Label1->adjustSize();
    Place(Label1, (width() - Label1->width()) / 2, 8, Label1->width(), std::max(29, Label1->height()));

    Label2 = MakeLine(this, QStringLiteral("By the Frostvel team"), 48, 72, 107, 13);
    Label3 = MakeLine(this, QStringLiteral("12 / 7 / 2008"), 64, 96, 64, 13);
    Label4 = MakeLine(this, QStringLiteral("Free software, MIT License"), 8, 120, 176, 13);
    Label5 = MakeLine(this, QStringLiteral("Version 3.1"), 72, 48, 53, 13);
    BitBtn1->setFocus();
}

void TForm2::BitBtn1Click()
{
    done(QDialog::Accepted);
}
