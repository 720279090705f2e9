/*
 * Joins a text box and two arrow buttons into one integer field, with the text as the only store
 * of the number. Reading parses the text anew, and a change of the text reaches OnChange through
 * the line edit's own signal. Typing may pass the bounds; they are applied when the program sets a
 * number, on a step, and when the focus moves to another control.
 */
#include "desktop/dialogs/SpinEdit.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/platform/IntegerText.h"

namespace {

// Taken off the width in resizeEvent and added in WidthForLongestValue, so both must use the same
// figure.
constexpr int ButtonWidth = 15;
// QLineEdit keeps this much room either side of its text, inside the frame.
constexpr int TextMargin = 2;
constexpr int CursorWidth = 1;

// A line edit that lets its box ask for the style option that sizes its frame.
class TSpinText : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    using QLineEdit::initStyleOption;
};

// Text set by the program bypasses the validator, so the same characters are filtered here: "a1-2"
// becomes "1-2", which still is no integer.
QString TypeableOnly(const QString& Text)
{
    QString Result;
    for (const QChar C : Text)
        if ((C >= u'0' && C <= u'9') || C == u'+' || C == u'-')
            Result += C;
    return Result;
}

}  // namespace

bool SpinTextToInt(const QString& Text, std::int32_t& Value)
{
    // A character beyond Latin-1 becomes "?", which is no digit either.
    std::int64_t Decimal = 0;
    if (!ParseDecimal(Text.toLatin1().toStdString(), Decimal))
        return false;
    // Clamped while still 64 bits wide, since a plain cast would wrap: 3000000000 gives
    // 2147483647, not a negative number.
    Value = static_cast<std::int32_t>(std::clamp<std::int64_t>(Decimal, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    return true;
}

TSpinEdit::TSpinEdit(QWidget* Parent)
    : QWidget(Parent)
    , FEdit(new TSpinText(this))
    , FUp(new QToolButton(this))
    , FDown(new QToolButton(this))
{
    FEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9+\\-]*"), FEdit));
    FEdit->installEventFilter(this);
    setFocusProxy(FEdit);
    setFocusPolicy(FEdit->focusPolicy());

    for (QToolButton* Button : {FUp, FDown}) {
        // A click on an arrow must leave the focus in the text, or it would commit the box through
        // the FocusOut branch of eventFilter.
        Button->setFocusPolicy(Qt::NoFocus);
        Button->setAutoRepeat(true);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    // textChanged also fires for setText, but not when the new text equals the old one, so setting
    // the same number again does not run OnChange.
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
    resize(49, 22);
}

std::int32_t TSpinEdit::Value() const
{
    std::int32_t Result = 0;
    return SpinTextToInt(FEdit->text(), Result) ? Result : FMinValue;
}

std::int32_t TSpinEdit::Clamped(std::int64_t Value) const
{
    if (Value < FMinValue)
        return FMinValue;
    if (Value > FMaxValue)
        return FMaxValue;
    return static_cast<std::int32_t>(Value);
}

void TSpinEdit::SetValue(std::int32_t Value)
{
    FEdit->setText(QString::number(Clamped(Value)));
}

QString TSpinEdit::Text() const
{
    return FEdit->text();
}

void TSpinEdit::SetText(const QString& Text)
{
    FEdit->setText(TypeableOnly(Text));
}

int TSpinEdit::WidthForLongestValue() const
{
    const QString Lower = QString::number(FMinValue);
    const QString Upper = QString::number(FMaxValue);
    const bool Signed = FMinValue < 0;
    // The minus sign is measured apart from the digits: -5 to 100 gives three digits plus one
    // sign.
    const qsizetype Digits = std::max(Lower.size() - (Signed ? 1 : 0), Upper.size());
    const QFontMetricsF Metrics(FEdit->font());
    qreal Text = 0;
    for (char16_t Digit = u'0'; Digit <= u'9'; ++Digit)
        Text = std::max(Text, Metrics.horizontalAdvance(QString(Digits, QChar(Digit))));
    if (Signed)
        Text += Metrics.horizontalAdvance(QLatin1Char('-'));
    // A text that leaves no room for the cursor after it is scrolled, which cuts off its start.
    const QSize Contents(static_cast<int>(std::ceil(Text)) + 2 * TextMargin + CursorWidth, height());
    QStyleOptionFrame Option;
    static_cast<const TSpinText*>(FEdit)->initStyleOption(&Option);
    return FEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &Option, Contents, FEdit).width() + ButtonWidth;
}

// Steps from Value(), so an empty text counts as the minimum, and a typed 250 in a box of 0 to 100
// becomes 100 with either arrow.
void TSpinEdit::Step(int Delta)
{
    FEdit->setText(QString::number(Clamped(std::int64_t{Value()} + Delta)));
}

bool TSpinEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FEdit) {
        if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent*>(Event)->key();
            if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
                Step(Key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut) {
            // Only a move of the focus to another control commits the box; switching windows
            // or opening the box's own context menu leaves the text as typed.
            const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
            if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason) {
                // An empty text reads as the minimum, which is in range, so it is not rewritten;
                // 250 with a maximum of 100 becomes 100.
                const std::int32_t Current = Value();
                if (Clamped(Current) != Current)
                    SetValue(Current);
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSpinEdit::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    const int EditWidth = std::max(0, width() - ButtonWidth);
    // At 49 by 22 the text gets 34 pixels and each arrow 15 by 11; an odd height gives the spare
    // pixel to the lower arrow.
    const int UpHeight = height() / 2;
    FEdit->setGeometry(0, 0, EditWidth, height());
    FUp->setGeometry(EditWidth, 0, width() - EditWidth, UpHeight);
    FDown->setGeometry(EditWidth, UpHeight, width() - EditWidth, height() - UpHeight);
}
