#include "hosts/qt/keyboard_help.h"

#include <QKeySequence>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

#include "hosts/posix/host_session.h"
#include "hosts/qt/key_map.h"
#include "hosts/qt/language.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/commands.h"

namespace vexo {

namespace {

constexpr float fn = 1.5f;    // function-key pitch
constexpr float pad = 19.5f;  // left edge of the numeric pad
constexpr float arrows = 15.75f;
constexpr float drawingWidth = pad + 4.0f, drawingHeight = 6.3f;
constexpr int refreshMs = 500;  // the KEY menu may change the table while the window is open

// The font made smaller (to 6 pixels at least) until text fits width x height.
QFont fitted(QFont font, const QString& text, qreal width, qreal height) {
    while (font.pixelSize() > 6) {
        const QRectF need = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text);
        if (need.width() <= width && need.height() <= height) break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

}  // namespace

// Rows of the matrix by bit, as the key table places the host keys.
const std::array<EmulatedKey, 86> emulatedKeyboard = {{
    {"F1", 0, 0, 0 * fn, 0, 1.4f},
    {"F2", 0, 1, 1 * fn, 0, 1.4f},
    {"F3", 0, 2, 2 * fn, 0, 1.4f},
    {"F4", 0, 3, 3 * fn, 0, 1.4f},
    {"F5", 0, 4, 4 * fn, 0, 1.4f},
    {"F6", 0, 5, 5 * fn, 0, 1.4f},
    {"F7", 0, 6, 6 * fn, 0, 1.4f},
    {"F8", 0, 7, 7 * fn, 0, 1.4f},
    {"F9", 1, 0, 8 * fn, 0, 1.4f},
    {"F10", 1, 1, 9 * fn, 0, 1.4f},
    // Main block.
    {"BREAK", 3, 7, 0, 1.2f, 1},
    {"1", 8, 1, 1, 1.2f, 1},
    {"2", 8, 2, 2, 1.2f, 1},
    {"3", 8, 3, 3, 1.2f, 1},
    {"4", 8, 4, 4, 1.2f, 1},
    {"5", 8, 5, 5, 1.2f, 1},
    {"6", 8, 6, 6, 1.2f, 1},
    {"7", 8, 7, 7, 1.2f, 1},
    {"8", 9, 0, 8, 1.2f, 1},
    {"9", 9, 1, 9, 1.2f, 1},
    {"0", 8, 0, 10, 1.2f, 1},
    {"-", 9, 4, 11, 1.2f, 1},
    {"^", 7, 3, 12, 1.2f, 1},
    {"\\", 7, 4, 13, 1.2f, 1},
    {"TAB", 3, 0, 0, 2.2f, 1.5f},
    {"Q", 6, 1, 1.5f, 2.2f, 1},
    {"W", 6, 7, 2.5f, 2.2f, 1},
    {"E", 4, 5, 3.5f, 2.2f, 1},
    {"R", 6, 2, 4.5f, 2.2f, 1},
    {"T", 6, 4, 5.5f, 2.2f, 1},
    {"Y", 7, 1, 6.5f, 2.2f, 1},
    {"U", 6, 5, 7.5f, 2.2f, 1},
    {"I", 5, 1, 8.5f, 2.2f, 1},
    {"O", 5, 7, 9.5f, 2.2f, 1},
    {"P", 6, 0, 10.5f, 2.2f, 1},
    {"@", 9, 5, 11.5f, 2.2f, 1},
    {"[", 9, 6, 12.5f, 2.2f, 1},
    {"CR", 3, 2, 13.5f, 2.2f, 1.5f},
    {"CTRL", 11, 0, 0, 3.2f, 1.75f},
    {"A", 4, 1, 1.75f, 3.2f, 1},
    {"S", 6, 3, 2.75f, 3.2f, 1},
    {"D", 4, 4, 3.75f, 3.2f, 1},
    {"F", 4, 6, 4.75f, 3.2f, 1},
    {"G", 4, 7, 5.75f, 3.2f, 1},
    {"H", 5, 0, 6.75f, 3.2f, 1},
    {"J", 5, 2, 7.75f, 3.2f, 1},
    {"K", 5, 3, 8.75f, 3.2f, 1},
    {"L", 5, 4, 9.75f, 3.2f, 1},
    {";", 9, 3, 10.75f, 3.2f, 1},
    {":", 9, 2, 11.75f, 3.2f, 1},
    {"]", 10, 0, 12.75f, 3.2f, 1},
    {"SHIFT", 11, 2, 0, 4.2f, 2.25f},
    {"Z", 7, 2, 2.25f, 4.2f, 1},
    {"X", 7, 0, 3.25f, 4.2f, 1},
    {"C", 4, 3, 4.25f, 4.2f, 1},
    {"V", 6, 6, 5.25f, 4.2f, 1},
    {"B", 4, 2, 6.25f, 4.2f, 1},
    {"N", 5, 6, 7.25f, 4.2f, 1},
    {"M", 5, 5, 8.25f, 4.2f, 1},
    {",", 7, 7, 9.25f, 4.2f, 1},
    {".", 7, 6, 10.25f, 4.2f, 1},
    {"/", 4, 0, 11.25f, 4.2f, 1},
    {"?", 7, 5, 12.25f, 4.2f, 1},
    {"KANA", 11, 1, 0, 5.2f, 1.5f},
    {"GRPH", 11, 3, 1.5f, 5.2f, 1.5f},
    {"SPACE", 3, 1, 3, 5.2f, 8},
    // Editing and cursor keys.
    {"CLR HOME", 10, 2, arrows, 1.2f, 1.5f},
    {"INST DEL", 10, 3, arrows + 1.5f, 1.2f, 1.5f},
    {"↑", 3, 3, arrows + 1, 3.2f, 1},
    {"←", 3, 5, arrows, 4.2f, 1},
    {"↓", 3, 4, arrows + 1, 4.2f, 1},
    {"→", 3, 6, arrows + 2, 4.2f, 1},
    // Numeric pad.
    {"7", 2, 7, pad, 1.2f, 1},
    {"8", 1, 2, pad + 1, 1.2f, 1},
    {"9", 1, 3, pad + 2, 1.2f, 1},
    {"-", 1, 7, pad + 3, 1.2f, 1},
    {"4", 2, 4, pad, 2.2f, 1},
    {"5", 2, 5, pad + 1, 2.2f, 1},
    {"6", 2, 6, pad + 2, 2.2f, 1},
    {"+", 1, 6, pad + 3, 2.2f, 1},
    {"1", 2, 1, pad, 3.2f, 1},
    {"2", 2, 2, pad + 1, 3.2f, 1},
    {"3", 2, 3, pad + 2, 3.2f, 1},
    {".", 1, 5, pad + 3, 3.2f, 1},
    {"0", 2, 0, pad, 4.2f, 1},
    {"00", 1, 4, pad + 1, 4.2f, 1},
}};

QString hostKeyName(uint8_t virtualKey) {
    bool keypad = false;
    const int qtKey = qtKeyFor(virtualKey, keypad);
    if (qtKey == 0) return {};
    const QString name = QKeySequence(qtKey).toString(QKeySequence::NativeText);
    return keypad ? "Num " + name : name;
}

QString userKeyName(int code) {
    const QString name = QKeySequence(code & ~keypadKeyFlag).toString(QKeySequence::PortableText);
    return (code & keypadKeyFlag) ? "Num " + name : name;
}

QStringList hostKeysFor(uint8_t row, uint8_t bit) {
    QStringList names;
    const uint8_t mask = static_cast<uint8_t>(~(1u << bit));
    for (int vk = 1; vk < 256; ++vk) {
        const KeyEntry& e = machine().keyTable[vk];
        if (e.row != row || e.mask != mask) continue;
        const QString name = hostKeyName(static_cast<uint8_t>(vk));
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    // The user's own keys too.
    for (const auto& [code, vk] : userKeyMap()) {
        const KeyEntry& e = machine().keyTable[vk];
        if (e.row != row || e.mask != mask) continue;
        const QString name = userKeyName(code);
        if (!names.contains(name)) names << name;
    }
    return names;
}

KeyboardHelp::KeyboardHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("keyboardHelp");
    setMinimumSize(720, 300);
    resize(1100, 400);
}

QString KeyboardHelp::heading() const {
    const MachineContext* m = machinePointer();
    const bool mz80b = m != nullptr && m->machineMode.load() != modeMz2000;
    const uint8_t options = m != nullptr ? m->keyOptions.load() : 0;
    QStringList inForce;
    const auto itemText = [](int command) {
        for (const MenuItem& item : menuItems)
            if (item.command == command) return tx(item.text);
        return QString();
    };
    if (options & 1) inForce << itemText(commandKeyCursor2468);
    if (options & 2) inForce << itemText(commandKeyCursor00135);
    if (options & 4) inForce << itemText(commandKeyTenKey0);
    if (inForce.isEmpty()) inForce << tx("cursor keys as cursor keys");
    return tx("Host keys for the keys of the %1 (KEY menu: %2)").arg(mz80b ? "MZ-80B" : "MZ-2000", inForce.join(", "));
}

void KeyboardHelp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics headingMetrics(font());
    painter.drawText(QRect(8, 4, width() - 16, headingMetrics.height()), Qt::AlignLeft, heading());
    const float top = static_cast<float>(headingMetrics.height()) + 10;
    const float unit = std::min((static_cast<float>(width()) - 16) / drawingWidth,
                                (static_cast<float>(height()) - top - 8) / drawingHeight);
    QFont captionFont = font(), hostFont = font();
    captionFont.setBold(true);
    captionFont.setPixelSize(std::max(8, static_cast<int>(unit * 0.28f)));
    hostFont.setPixelSize(std::max(7, static_cast<int>(unit * 0.22f)));
    for (const EmulatedKey& k : emulatedKeyboard) {
        const QRectF box(8 + k.x * unit, top + k.y * unit, k.width * unit - 3, unit - 3);
        const QStringList hosts = hostKeysFor(k.row, k.bit);
        painter.setPen(palette().color(QPalette::WindowText));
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
    if (refreshTimer == 0) refreshTimer = startTimer(refreshMs);
}

void KeyboardHelp::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (refreshTimer != 0) killTimer(refreshTimer);
    refreshTimer = 0;
}

void KeyboardHelp::timerEvent(QTimerEvent* event) {
    if (event->timerId() == refreshTimer) update();
}

}  // namespace vexo
