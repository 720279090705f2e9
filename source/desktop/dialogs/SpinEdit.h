#pragma once
// A spin edit: a text box for an integer with two arrow buttons.
// Any digits, "+" and "-" may be typed; Value() is the text's integer or MinValue when the text
// is not an integer, and reading it never clamps. Setting the value, the arrows and losing the
// focus clamp it to MinValue..MaxValue (an empty text stays empty on focus loss).
// Every change of the text, by the user or the program, calls OnChange.

#include <QWidget>
#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* Parent = nullptr);

    std::int32_t MaxValue() const { return FMaxValue; }
    void SetMinValue(std::int32_t Value) { FMinValue = Value; }
    void SetMaxValue(std::int32_t Value) { FMaxValue = Value; }

    std::int32_t Value() const;
    // Value() brought into MinValue..MaxValue, as the box shows it once it loses the focus.
    std::int32_t ValueInRange() const { return Clamped(Value()); }
    // Clamps to MinValue..MaxValue and writes the number as the text.
    void SetValue(std::int32_t Value);
    QString Text() const;
    // Sets the text as it is (no clamping); characters that cannot be typed are dropped.
    void SetText(const QString& Text);
    QLineEdit* Editor() const { return FEdit; }
    // The width at which the box shows its longest text whole, arrows included: as many digits
    // as the wider bound has, each as wide as the widest digit, since a number being typed may
    // pass the bounds until the box loses the focus.
    int WidthForLongestValue() const;

    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Step(int Delta);
    std::int32_t Clamped(std::int64_t Value) const;
    QLineEdit* FEdit;
    QToolButton* FUp;
    QToolButton* FDown;
    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 100;
};

// The integer in Text: an optional sign, then at least one decimal digit and nothing else.
// A number beyond the 32-bit range gives the nearest 32-bit value. False when Text is not an
// integer.
bool SpinTextToInt(const QString& Text, std::int32_t& Value);
