/*
 * Draws the emulated keyboard with the host keys that press each key, and supplies the key-name
 * lookups that the drawing uses. A repaint walks the key list, asks hostKeysFor for the names, and
 * shrinks the text until it fits its box. hostKeysFor reads the machine's key table and the user's
 * key map afresh on each call, so nothing here has to be told when a mapping changes. A timer that
 * runs only while the window is shown asks for the repaints that make such changes visible.
 */
#include "hosts/qt/keyboard_help.h"

#include <QKeySequence>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

#include "hosts/qt/key_map.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/commands.h"

namespace vexo {

namespace {

// Function keys are 1.4 wide, so this pitch leaves a gap of 0.1 between them.
constexpr float fn = 1.5f;    // function-key pitch
// The arrow block ends at 15.75 + 3 = 18.75, which leaves 0.75 free before the pad.
constexpr float pad = 19.5f;  // left edge of the numeric pad
constexpr float arrows = 15.75f;
// In key widths: the pad has four columns, giving 23.5; the bottom row starts at 5.2 and is one
// unit high, so it ends at 6.2, just inside 6.3.
constexpr float drawingWidth = pad + 4.0f, drawingHeight = 6.3f;
constexpr int refreshMs = 500;  // the KEY menu may change the table while the window is open

// The font made smaller (to 6 pixels at least) until text fits width x height.
QFont fitted(QFont font, const QString& text, qreal width, qreal height) {
    // The font must have its size set in pixels: for one set in points pixelSize() is -1, and it
    // would come back unchanged.
    while (font.pixelSize() > 6) {
        // The huge rectangle keeps the measurement from being limited by the space; line breaks in
        // the text still count towards the height.
        const QRectF need = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text);
        if (need.width() <= width && need.height() <= height) break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    // At 6 pixels the font is returned even when the text is still too large.
    return font;
}

}  // namespace

// Each row gives caption, key, x, y and width; the height is one unit for each key. Captions are
// UTF-8 and not unique ("7" is on the main block and on the pad), so only the MzKey tells such
// keys apart. The array size is also part of the header's declaration: with fewer rows than it
// says, the rest would be filled with null captions.
const std::array<EmulatedKey, 86> emulatedKeyboard = {{
    {"F1", MzKey::f1, 0 * fn, 0, 1.4f},
    {"F2", MzKey::f2, 1 * fn, 0, 1.4f},
    {"F3", MzKey::f3, 2 * fn, 0, 1.4f},
    {"F4", MzKey::f4, 3 * fn, 0, 1.4f},
    {"F5", MzKey::f5, 4 * fn, 0, 1.4f},
    {"F6", MzKey::f6, 5 * fn, 0, 1.4f},
    {"F7", MzKey::f7, 6 * fn, 0, 1.4f},
    {"F8", MzKey::f8, 7 * fn, 0, 1.4f},
    {"F9", MzKey::f9, 8 * fn, 0, 1.4f},
    {"F10", MzKey::f10, 9 * fn, 0, 1.4f},
    // Main block.
    {"BREAK", MzKey::breakKey, 0, 1.2f, 1},
    {"1", MzKey::digit1, 1, 1.2f, 1},
    {"2", MzKey::digit2, 2, 1.2f, 1},
    {"3", MzKey::digit3, 3, 1.2f, 1},
    {"4", MzKey::digit4, 4, 1.2f, 1},
    {"5", MzKey::digit5, 5, 1.2f, 1},
    {"6", MzKey::digit6, 6, 1.2f, 1},
    {"7", MzKey::digit7, 7, 1.2f, 1},
    {"8", MzKey::digit8, 8, 1.2f, 1},
    {"9", MzKey::digit9, 9, 1.2f, 1},
    {"0", MzKey::digit0, 10, 1.2f, 1},
    {"-", MzKey::minus, 11, 1.2f, 1},
    {"^", MzKey::caret, 12, 1.2f, 1},
    {"\\", MzKey::backslash, 13, 1.2f, 1},
    {"TAB", MzKey::tab, 0, 2.2f, 1.5f},
    {"Q", MzKey::q, 1.5f, 2.2f, 1},
    {"W", MzKey::w, 2.5f, 2.2f, 1},
    {"E", MzKey::e, 3.5f, 2.2f, 1},
    {"R", MzKey::r, 4.5f, 2.2f, 1},
    {"T", MzKey::t, 5.5f, 2.2f, 1},
    {"Y", MzKey::y, 6.5f, 2.2f, 1},
    {"U", MzKey::u, 7.5f, 2.2f, 1},
    {"I", MzKey::i, 8.5f, 2.2f, 1},
    {"O", MzKey::o, 9.5f, 2.2f, 1},
    {"P", MzKey::p, 10.5f, 2.2f, 1},
    {"@", MzKey::at, 11.5f, 2.2f, 1},
    {"[", MzKey::leftBracket, 12.5f, 2.2f, 1},
    {"CR", MzKey::cr, 13.5f, 2.2f, 1.5f},
    {"SFT LOCK", MzKey::sftLock, 0, 3.2f, 1.75f},
    {"A", MzKey::a, 1.75f, 3.2f, 1},
    {"S", MzKey::s, 2.75f, 3.2f, 1},
    {"D", MzKey::d, 3.75f, 3.2f, 1},
    {"F", MzKey::f, 4.75f, 3.2f, 1},
    {"G", MzKey::g, 5.75f, 3.2f, 1},
    {"H", MzKey::h, 6.75f, 3.2f, 1},
    {"J", MzKey::j, 7.75f, 3.2f, 1},
    {"K", MzKey::k, 8.75f, 3.2f, 1},
    {"L", MzKey::l, 9.75f, 3.2f, 1},
    {";", MzKey::semicolon, 10.75f, 3.2f, 1},
    {":", MzKey::colon, 11.75f, 3.2f, 1},
    {"]", MzKey::rightBracket, 12.75f, 3.2f, 1},
    {"SHIFT", MzKey::shift, 0, 4.2f, 2.25f},
    {"Z", MzKey::z, 2.25f, 4.2f, 1},
    {"X", MzKey::x, 3.25f, 4.2f, 1},
    {"C", MzKey::c, 4.25f, 4.2f, 1},
    {"V", MzKey::v, 5.25f, 4.2f, 1},
    {"B", MzKey::b, 6.25f, 4.2f, 1},
    {"N", MzKey::n, 7.25f, 4.2f, 1},
    {"M", MzKey::m, 8.25f, 4.2f, 1},
    {",", MzKey::comma, 9.25f, 4.2f, 1},
    {".", MzKey::period, 10.25f, 4.2f, 1},
    {"/", MzKey::slash, 11.25f, 4.2f, 1},
    {"?", MzKey::question, 12.25f, 4.2f, 1},
    {"GRPH", MzKey::grph, 0, 5.2f, 1.5f},
    {"KANA", MzKey::kana, 1.5f, 5.2f, 1.5f},
    {"SPACE", MzKey::space, 3, 5.2f, 8},
    // Editing and cursor keys.
    {"CLR HOME", MzKey::clrHome, arrows, 1.2f, 1.5f},
    {"INST DEL", MzKey::instDel, arrows + 1.5f, 1.2f, 1.5f},
    {"↑", MzKey::up, arrows + 1, 3.2f, 1},
    {"←", MzKey::left, arrows, 4.2f, 1},
    {"↓", MzKey::down, arrows + 1, 4.2f, 1},
    {"→", MzKey::right, arrows + 2, 4.2f, 1},
    // Numeric pad.
    {"7", MzKey::pad7, pad, 1.2f, 1},
    {"8", MzKey::pad8, pad + 1, 1.2f, 1},
    {"9", MzKey::pad9, pad + 2, 1.2f, 1},
    {"-", MzKey::padMinus, pad + 3, 1.2f, 1},
    {"4", MzKey::pad4, pad, 2.2f, 1},
    {"5", MzKey::pad5, pad + 1, 2.2f, 1},
    {"6", MzKey::pad6, pad + 2, 2.2f, 1},
    {"+", MzKey::padPlus, pad + 3, 2.2f, 1},
    {"1", MzKey::pad1, pad, 3.2f, 1},
    {"2", MzKey::pad2, pad + 1, 3.2f, 1},
    {"3", MzKey::pad3, pad + 2, 3.2f, 1},
    {".", MzKey::padPoint, pad + 3, 3.2f, 1},
    {"0", MzKey::pad0, pad, 4.2f, 1},
    {"00", MzKey::pad00, pad + 1, 4.2f, 1},
}};

// "Num " keeps a keypad key apart from the key of the same name elsewhere: the keypad's 8 becomes
// "Num 8", the digit row's stays "8".
QString hostKeyName(PcKey key) {
    bool keypad = false;
    const int qtKey = qtKeyFor(key, keypad);
    if (qtKey == 0) return {};
    const QString name = QKeySequence(qtKey).toString(QKeySequence::NativeText);
    return keypad ? "Num " + name : name;
}

// A code is a Qt key, with keypadKeyFlag added for the keypad. The flag is masked off first
// because it is not part of the key QKeySequence has to name.
QString userKeyName(int code) {
    const QString name = QKeySequence(code & ~keypadKeyFlag).toString(QKeySequence::PortableText);
    return (code & keypadKeyFlag) ? "Num " + name : name;
}

// Works backwards from the emulated key: it tries each PC key's table entry and keeps the names of
// those that press it, first the standard keys, then the user's.
QStringList hostKeysFor(const MachineContext& m, MzKey key) {
    QStringList names;
    for (int pc = 1; pc < 256; ++pc) {
        if (!entryPresses(m.keyTable[pc], key)) continue;
        const QString name = hostKeyName(static_cast<PcKey>(pc));
        // PC codes without a Qt key have no name and are left out; a name shared by two codes is
        // listed once.
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    // The user's own keys too.
    for (const auto& [code, pc] : userKeyMap()) {
        // A user key stands for a PC key, not directly for an emulated one, so it presses whatever
        // that PC key's table entry presses at the moment. The cast keeps the index within 0 to
        // 255.
        if (!entryPresses(m.keyTable[static_cast<uint8_t>(pc)], key)) continue;
        const QString name = userKeyName(code);
        if (!names.contains(name)) names << name;
    }
    return names;
}

// Qt::Window gives it a window of its own although it has a parent. The machine is kept by
// reference and must outlive the widget.
KeyboardHelp::KeyboardHelp(QWidget* parent, const MachineContext& machine) : QWidget(parent, Qt::Window), m(machine) {
    setObjectName("keyboardHelp");
    setMinimumSize(720, 300);
    resize(1100, 400);
}

QString KeyboardHelp::heading() const {
    const bool mz80b = m.machineMode.load() != modeMz2000;
    // Read once, so that the three tests below see the same options.
    const uint8_t options = m.keyOptions.load();
    QStringList inForce;
    // Takes the option's name from the menu table, so the heading uses the menu's own wording; a
    // command not in the table gives an empty text.
    const auto itemText = [](int command) {
        for (const MenuItem& item : menuItems)
            if (item.command == command) return tx(item.text);
        return QString();
    };
    // The bits are independent: options 5 lists the first and the third item.
    if (options & 1) inForce << itemText(commandKeyCursor2468);
    if (options & 2) inForce << itemText(commandKeyCursor00135);
    if (options & 4) inForce << itemText(commandKeyTenKey0);
    if (inForce.isEmpty()) inForce << tx("cursor keys as cursor keys");
    // Both values go in with one arg() call, so a "%1" inside an inserted text would not be
    // replaced in turn.
    return tx("Host keys for the keys of the %1 (KEY menu: %2)").arg(mz80b ? "MZ-80B" : "MZ-2000", inForce.join(", "));
}

// Without a MainWindow as parent, the text for keys by position is returned.
QString KeyboardHelp::modeText() const {
    const auto* window = dynamic_cast<const MainWindow*>(parentWidget());
    if (window != nullptr && window->keysIntercepted())
        return tx(
            "KEY > Character Keyboard is on: what the host keys type is typed as the machine types it "
            "(lower case with SHIFT, ? and _ on their keys, kana in KANA mode); Backspace is INST/DEL, "
            "Return CR, Escape BREAK. Switch it off for games, which read the keys by position as drawn.");
    return tx(
        "Keys by position, as drawn (for games). KEY > Character Keyboard types the host's characters "
        "instead: lower case, ? and _, kana; Backspace as INST/DEL.");
}

void KeyboardHelp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics headingMetrics(font());
    painter.drawText(QRect(8, 4, width() - 16, headingMetrics.height()), Qt::AlignLeft, heading());
    // The mode in up to two lines under the heading.
    painter.drawText(QRect(8, 4 + headingMetrics.height(), width() - 16, 2 * headingMetrics.height()),
                     Qt::AlignLeft | Qt::TextWordWrap, modeText());
    // Three text lines, one for the heading and two for the mode, and a gap: with 16-pixel lines
    // the drawing starts at 58.
    const float top = 3.0f * static_cast<float>(headingMetrics.height()) + 10;
    // The smaller of the two scales, so the whole drawing fits and keys keep their shape. At 1100
    // x 400 with 16-pixel lines, the width gives 1084 / 23.5 = 46.1 and the height 334 / 6.3 =
    // 53.0, so a unit is 46.1 pixels.
    const float unit = std::min((static_cast<float>(width()) - 16) / drawingWidth,
                                (static_cast<float>(height()) - top - 8) / drawingHeight);
    QFont captionFont = font(), hostFont = font();
    captionFont.setBold(true);
    // With a unit of 46.1 this is 12 pixels, and 10 for the host keys. These are upper sizes:
    // fitted may go below the minimums of 8 and 7.
    captionFont.setPixelSize(std::max(8, static_cast<int>(unit * 0.28f)));
    hostFont.setPixelSize(std::max(7, static_cast<int>(unit * 0.22f)));
    for (const EmulatedKey& k : emulatedKeyboard) {
        const QRectF box(8 + k.x * unit, top + k.y * unit, k.width * unit - 3, unit - 3);
        const QStringList hosts = hostKeysFor(m, k.key);
        painter.setPen(palette().color(QPalette::WindowText));
        // A darker fill marks a key that no host key presses.
        painter.setBrush(hosts.isEmpty() ? palette().color(QPalette::Mid) : palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 4, 4);
        const QRectF inner = box.adjusted(3, 2, -3, -2);
        const QString caption = QString::fromUtf8(k.caption);
        painter.setFont(fitted(captionFont, caption, inner.width(), inner.height() * 0.45));
        const QRectF captionArea(inner.x(), inner.y(), inner.width(), inner.height() * 0.45);
        painter.drawText(captionArea, Qt::AlignLeft | Qt::AlignTop, caption);
        // One host key a line, below the caption; the font shrinks until all fit.
        const QString names = hosts.join('\n');
        const QRectF hostArea(inner.x(), captionArea.bottom(), inner.width(), inner.bottom() - captionArea.bottom());
        painter.setFont(fitted(hostFont, names, hostArea.width(), hostArea.height()));
        painter.setPen(palette().color(QPalette::Link));
        painter.drawText(hostArea, Qt::AlignLeft | Qt::AlignBottom, names);
    }
}

void KeyboardHelp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setWindowTitle(tx("Keyboard"));  // in the language in force now
    // 0 means no timer. The test keeps a repeated show event from starting a second timer, whose
    // id would replace the first and leave that one running.
    if (refreshTimer == 0) refreshTimer = startTimer(refreshMs);
}

void KeyboardHelp::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (refreshTimer != 0) killTimer(refreshTimer);
    refreshTimer = 0;
}

void KeyboardHelp::timerEvent(QTimerEvent* event) {
    // update() only schedules a repaint; the key table is read when paintEvent runs.
    if (event->timerId() == refreshTimer) update();
}

}  // namespace vexo
