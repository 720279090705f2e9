/*
 * Works out the text height in device pixels, then converts it to the logical pixels that Qt fonts
 * and positions use.
 */
#include "desktop/window/PictureLabel.h"

#include <QLabel>
#include <algorithm>
#include <cmath>

#include "desktop/window/Forms.h"

QLabel* MakePictureLabel(QWidget* Parent)
{
    auto* Label = new QLabel(Parent);
    Label->setFont(GameFont(QStringLiteral("MS Sans Serif"), 32));
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    Label->setPalette(Palette);
    Label->setAutoFillBackground(false);
    Label->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label->hide();
    return Label;
}

int PictureLabelDeviceHeight(std::uint8_t Scale, double DeviceRatio)
{
    const double Ratio = DeviceRatio > 0 ? DeviceRatio : 1.0;
    // At ratio 1, scale 2 gives max(32, 32) = 32 and scale 3 gives max(32, 48) = 48.
    return std::max(static_cast<int>(std::lround(32 * Ratio)), 16 * Scale);
}

void FitPictureLabel(QLabel& Label, std::uint8_t Scale, int ClientWidth, int ClientHeight)
{
    const double Ratio = Label.devicePixelRatioF();
    // Scale 4 at ratio 1.5 gives 64 device pixels, and 64 / 1.5 rounds to 43.
    const int Height = std::max(1, static_cast<int>(std::lround(PictureLabelDeviceHeight(Scale, Ratio) / Ratio)));
    if (Label.font().pixelSize() != Height)
        Label.setFont(GameFont(QStringLiteral("MS Sans Serif"), Height));
    // The label's width is that of its text before it is centred.
    Label.adjustSize();
    // Text wider than the client area gets a negative x and overhangs both sides alike.
    Label.move((ClientWidth - Label.width()) / 2, ClientHeight / 2);
}
