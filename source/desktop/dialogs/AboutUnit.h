/*
 * Declares the dialog with its button and labels, and the shared Form2 object through which other
 * files reach it.
 */
#pragma once
// The About box.

#include "desktop/window/LazyWindow.h"
#include <QDialog>

class QLabel;
class QPushButton;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* Parent = nullptr);
    void BitBtn1Click();

    QPushButton* BitBtn1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
};

extern TLazyWindow<TForm2> Form2;
