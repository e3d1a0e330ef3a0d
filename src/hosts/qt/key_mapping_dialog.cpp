/*
 * Shows each emulated key with the host keys that press it, and lets the user add, remove, import
 * and export host keys. The user map leads from host keys to PC keys, so every edit goes through
 * the machine's key table to find the PC key behind an emulated key. An edit copies the user map,
 * alters the copy, installs it and then calls changed(), which saves it and refills the table.
 * Table row numbers are indexes into emulatedKeyboard throughout. restore() and store() share one
 * text format and have to change together.
 */
#include "hosts/qt/key_mapping_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "hosts/qt/keyboard_help.h"
#include "hosts/qt/language.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// In bytes. Checked before reading, because the import loads the whole file at once.
constexpr qint64 mapFileLimit = 64 * 1024;

// A PC key that presses the emulated key (none when none does).
PcKey pcKeyFor(const MachineContext& m, const EmulatedKey& key) {
    // When several PC keys press the emulated key, the lowest number wins. Number 0 is not tried.
    for (int pc = 1; pc < 256; ++pc)
        if (entryPresses(m.keyTable[pc], key.key)) return static_cast<PcKey>(pc);
    return PcKey::none;
}

// The emulated key a PC key presses ("" when none).
QString keyCaptionFor(const MachineContext& m, PcKey pc) {
    // If a PC key presses more than one emulated key, the first in keyboard order gives the
    // caption.
    for (const EmulatedKey& key : emulatedKeyboard)
        if (entryPresses(m.keyTable[static_cast<uint8_t>(pc)], key.key)) return key.caption;
    return {};
}

// A host key name back into its code ("Num 5" is the keypad's 5).
int codeOfName(QString name) {
    int flag = 0;
    if (name.startsWith("Num ")) {
        flag = keypadKeyFlag;
        name = name.mid(4);
    }
    // Refuses key combinations and sequences: "Ctrl+A" carries a modifier, and "A, B" counts as
    // two.
    const QKeySequence sequence(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier) return 0;
    const int code = sequence[0].key() | flag;
    // Only a name that is a key's own name counts.
    return userKeyName(code).compare((flag ? "Num " : "") + name, Qt::CaseInsensitive) == 0 ? code : 0;
}

// Waits for one key press and keeps it.
class KeyCapture : public QDialog {
public:
    // Stays 0 until a key is taken; captureKeyFor treats 0 as nothing captured.
    int code = 0;
    KeyCapture(QWidget* parent, const QString& caption) : QDialog(parent) {
        setWindowTitle(tx("Add Key"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(tx("Press the host key for %1").arg(caption), this));
        auto* cancel = new QPushButton(tx("Cancel"), this);
        cancel->setFocusPolicy(Qt::NoFocus);  // every key goes to the capture
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(cancel);
    }

protected:
    // The base class is not called, so Escape is captured like any other key instead of closing
    // the dialog. Auto-repeat is ignored, so a key still held from before the dialog opened is not
    // taken. A modifier key pressed alone counts at once.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->isAutoRepeat() || event->key() == 0 || event->key() == Qt::Key_unknown) return;
        code = userKeyCode(event->key(), event->modifiers());
        accept();
    }
};

}  // namespace

KeyMappingDialog::KeyMappingDialog(QWidget* parent, const MachineContext& machine)
    : QDialog(parent), m(machine), table(new QTableWidget(this)) {
    setObjectName("keyMappingDialog");
    setWindowTitle(tx("Keys"));
    resize(520, 600);
    auto* layout = new QVBoxLayout(this);
    table->setObjectName("keyTable");
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tx("MZ key"), tx("Host keys")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);
    auto* row = new QHBoxLayout;
    // Adds a button to the row and returns it for connecting; the object name lets it be found
    // from outside.
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(tx(text), this);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    };
    connect(button("addKey", "Add Key..."), &QPushButton::clicked, this, [this] {
        // currentRow is -1 while no row is current.
        if (table->currentRow() >= 0) captureKeyFor(table->currentRow());
    });
    connect(button("removeKeys", "Remove Added Keys"), &QPushButton::clicked, this, [this] {
        if (table->currentRow() >= 0) removeAddedKeys(table->currentRow());
    });
    connect(button("restoreDefaults", "Restore Defaults"), &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(button("exportKeys", "Export..."), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tx("Export Keys"), QString(), "Keys (*.txt)");
        QFile file(path);
        // An empty path means the file dialog was cancelled; the test comes first so that nothing
        // is opened then.
        if (!path.isEmpty() && (!file.open(QIODevice::WriteOnly) || file.write(exportText().toUtf8()) < 0))
            QMessageBox::warning(this, windowTitle(), tx("Cannot write %1").arg(path));
    });
    connect(button("importKeys", "Import..."), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tx("Import Keys"), QString(), "Keys (*.txt)");
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > mapFileLimit) {
            QMessageBox::warning(this, windowTitle(), tx("Cannot read %1").arg(path));
            return;
        }
        const QStringList bad = importText(QString::fromUtf8(file.readAll()));
        if (!bad.isEmpty())
            QMessageBox::warning(this, windowTitle(), tx("These lines were not used:\n%1").arg(bad.join('\n')));
    });
    layout->addLayout(row);
    fill();
}

// Replaces the user map with the saved one. Malformed pairs are dropped without a message and the
// rest still count. "65:42" gives host code 65 the PC key number 0x42, which is 66.
void KeyMappingDialog::restore(QSettings& store) {
    const QString text = store.value(settingsKey).toString();
    if (text.isEmpty()) return;  // never changed: the defaults
    UserKeyMap map;
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(':');
        // "code:pc", the PC key's number in hex.
        bool okCode = false, okPc = false;
        const int code = parts.size() == 2 ? parts[0].toInt(&okCode) : 0;
        const int pc = parts.size() == 2 ? parts[1].toInt(&okPc, 16) : 0;
        if (okCode && okPc && pc > 0 && pc < 256) map[code] = static_cast<PcKey>(pc);
    }
    setUserKeyMap(std::move(map));
}

void KeyMappingDialog::store(QSettings& store) {
    QStringList pairs;
    for (const auto& [code, pc] : userKeyMap())
        pairs << QString("%1:%2").arg(code).arg(static_cast<uint8_t>(pc), 2, 16, QChar('0'));
    // An empty map is saved as ";", because restore() takes empty text to mean the defaults. The
    // lone separator splits into no pairs and so restores an empty map.
    store.setValue(settingsKey, pairs.isEmpty() ? QString(";") : pairs.join(';'));
}

void KeyMappingDialog::fill() {
    // Runs again after each change. setItem deletes the item it replaces, so refilling leaks
    // nothing.
    table->setRowCount(static_cast<int>(emulatedKeyboard.size()));
    int r = 0;
    for (const EmulatedKey& key : emulatedKeyboard) {
        table->setItem(r, 0, new QTableWidgetItem(key.caption));
        table->setItem(r, 1, new QTableWidgetItem(hostKeysShown(r)));
        ++r;
    }
}

QString KeyMappingDialog::hostKeysShown(int index) const {
    const EmulatedKey& key = emulatedKeyboard[static_cast<std::size_t>(index)];
    // Read afresh on each call, so the text follows the user map in force.
    return hostKeysFor(m, key.key).join(", ");
}

// Needs the exact caption, case included; -1 when there is none.
int KeyMappingDialog::indexOfKey(const QString& caption) {
    for (std::size_t i = 0; i < emulatedKeyboard.size(); ++i)
        if (caption == emulatedKeyboard[i].caption) return static_cast<int>(i);
    return -1;
}

// Splits the code back into Qt key and keypad modifier and asks hostKeyFor, so both the user's
// entries and the built-in keys are seen. Empty when the key presses nothing on the emulated
// keyboard.
QString KeyMappingDialog::previousTarget(int code) const {
    const HostKey before =
        hostKeyFor(code & ~keypadKeyFlag, (code & keypadKeyFlag) ? Qt::KeypadModifier : Qt::NoModifier);
    return before.key == PcKey::none ? QString() : keyCaptionFor(m, before.key);
}

void KeyMappingDialog::addKey(int index, int code) {
    const PcKey pc = pcKeyFor(m, emulatedKeyboard[static_cast<std::size_t>(index)]);
    // An emulated key that no PC key presses cannot be given a host key; nothing is changed or
    // saved.
    if (pc == PcKey::none) return;
    UserKeyMap map = userKeyMap();
    // A host key has one target, so an earlier entry for the same code is overwritten.
    map[code] = pc;
    setUserKeyMap(std::move(map));
    changed();
}

void KeyMappingDialog::removeAddedKeys(int index) {
    const EmulatedKey& key = emulatedKeyboard[static_cast<std::size_t>(index)];
    UserKeyMap map = userKeyMap();
    // Compares by the emulated key pressed, not by PC key number, so entries made through
    // different PC keys go together. This includes a default entry; keys from the built-in tables
    // keep working.
    std::erase_if(
        map, [&](const auto& entry) { return entryPresses(m.keyTable[static_cast<uint8_t>(entry.second)], key.key); });
    setUserKeyMap(std::move(map));
    changed();
}

void KeyMappingDialog::restoreDefaults() {
    setUserKeyMap(defaultUserKeyMap());
    changed();
}

QString KeyMappingDialog::exportText() const {
    QString text = "# Vexo-Trun keys: HOSTKEY = MZKEY\n";
    // Lines come out in order of host key code, the order of the map.
    for (const auto& [code, pc] : userKeyMap()) text += userKeyName(code) + " = " + keyCaptionFor(m, pc) + "\n";
    return text;
}

// Returns the lines it could not use. The new map is built from nothing, so an import replaces the
// user's keys and does not add to them.
QStringList KeyMappingDialog::importText(const QString& text) {
    QStringList bad;
    UserKeyMap map;
    for (const QString& raw : text.split('\n')) {
        // Also removes the carriage return of files with Windows line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Split at the last "=" so that the "=" key can itself be the host key: "= = A" splits at
        // index 2 into "=" and "A". A line without "=", or with nothing before it, is refused.
        const int equals = line.lastIndexOf('=');
        const int code = equals > 0 ? codeOfName(line.left(equals).trimmed()) : 0;
        const int index = equals > 0 ? indexOfKey(line.mid(equals + 1).trimmed()) : -1;
        const PcKey pc = index >= 0 ? pcKeyFor(m, emulatedKeyboard[static_cast<std::size_t>(index)]) : PcKey::none;
        if (code == 0 || pc == PcKey::none) {
            bad << line;
            continue;
        }
        // A host key named twice keeps its last line.
        map[code] = pc;
    }
    // If there were bad lines and no good one, the present keys stay. A text with neither, such as
    // one of comments only, empties the user map.
    if (bad.isEmpty() || !map.empty()) {
        setUserKeyMap(std::move(map));
        changed();
    }
    return bad;
}

void KeyMappingDialog::captureKeyFor(int index) {
    const QString caption = emulatedKeyboard[static_cast<std::size_t>(index)].caption;
    KeyCapture capture(this, caption);
    if (capture.exec() != QDialog::Accepted || capture.code == 0) return;
    // Looked up before addKey changes the map, as the question has to name the present target.
    // Nothing is asked when the key is free or already presses this one.
    const QString before = previousTarget(capture.code);
    if (!before.isEmpty() && before != caption &&
        QMessageBox::question(
            this, windowTitle(),
            tx("%1 presses %2 now. Make it press %3 instead?").arg(userKeyName(capture.code), before, caption)) !=
            QMessageBox::Yes)
        return;
    addKey(index, capture.code);
}

// Call it after setUserKeyMap: both the saving and the refilling read the installed map. Each edit
// is saved at once, so closing the dialog takes nothing back.
void KeyMappingDialog::changed() {
    QSettings settings;
    store(settings);
    fill();
}

}  // namespace vexo
