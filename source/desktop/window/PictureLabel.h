#pragma once
// The yellow text shown over the picture (the result, "Paused"): its face grows with the
// picture's scale so that it stays readable on a large screen, and it is centred across the
// client area with its top edge at half the client height.

#include <cstdint>

class QLabel;
class QWidget;

// A hidden label over Parent: yellow, transparent, no mouse.
QLabel* MakePictureLabel(QWidget* Parent);

// The face's height in device pixels: 32 up to scale 2, then 16 for each pixel of a cell, so the
// text keeps its proportion to the picture. DeviceRatio is the screen's device pixels per pixel.
int PictureLabelDeviceHeight(std::uint8_t Scale, double DeviceRatio);

// Gives the label the face for Scale, sizes it to its text and centres it in a client area of
// ClientWidth x ClientHeight (window coordinates).
void FitPictureLabel(QLabel& Label, std::uint8_t Scale, int ClientWidth, int ClientHeight);
