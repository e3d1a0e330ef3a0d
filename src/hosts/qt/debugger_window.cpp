#include "hosts/qt/debugger_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "debugger/commands.h"
#include "debugger/device_state.h"
#include "debugger/disassembler.h"
#include "debugger/engine.h"
#include "debugger/memory_view.h"
#include "debugger/registers.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr const char* dbgRegisterNames[15] = {"AF",  "BC",  "DE",  "HL",  "IX", "IY", "SP", "PC",
                                              "AF'", "BC'", "DE'", "HL'", "I",  "R",  "IFF"};
constexpr const char* dbgFlagNames[8] = {"S", "Z", "Y", "H", "X", "P/V", "N", "C"};
constexpr int dbgDisassemblyLines = 24;
constexpr int dbgMemoryRows = 16;
constexpr size_t dbgTraceLength = 10000;
constexpr size_t dbgTraceShown = 200;

QString dbgHex(unsigned v, int digits) { return QString("%1").arg(v, digits, 16, QChar('0')).toUpper(); }

uint8_t dbgPeek(MachineContext& m, uint16_t a) { return peekMemory(m, MemorySpace::cpu, a); }

// A start a little before PC from which decoding falls on PC itself.
uint16_t dbgStartBefore(MachineContext& m, uint16_t pc) {
    for (int back = 12; back > 0; --back) {
        uint16_t a = static_cast<uint16_t>(pc - back);
        int lines = 0;
        while (a != pc && lines < 12 && static_cast<uint16_t>(pc - a) <= back) {
            a = static_cast<uint16_t>(a + disassembleAt(a, [&m](uint16_t at) { return dbgPeek(m, at); }).length);
            ++lines;
        }
        if (a == pc && lines >= 2 && lines <= 5) return static_cast<uint16_t>(pc - back);
    }
    return pc;
}

}  // namespace

DebuggerWindow::DebuggerWindow(QWidget* owner, DebugEngine& e, MachineContext& m)
    : QWidget(owner, Qt::Window), engine(e), machineShown(m) {
    setObjectName("debuggerWindow");
    setWindowTitle("Debugger");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    status = new QLabel("Running");
    status->setObjectName("debuggerStatus");
    runButton = new QPushButton("Run (F5)");
    stopButton = new QPushButton("Stop (Shift+F5)");
    intoButton = new QPushButton("Step Into (F11)");
    overButton = new QPushButton("Step Over (F10)");
    outButton = new QPushButton("Step Out (Shift+F11)");
    runButton->setObjectName("runButton");
    stopButton->setObjectName("stopButton");
    intoButton->setObjectName("stepIntoButton");
    overButton->setObjectName("stepOverButton");
    outButton->setObjectName("stepOutButton");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {runButton, stopButton, intoButton, overButton, outButton}) buttons->addWidget(b);
    buttons->addStretch();
    connect(runButton, &QPushButton::clicked, this, [this] {
        engine.resume();
        refresh();
    });
    connect(stopButton, &QPushButton::clicked, this, [this] { engine.pause(); });
    connect(intoButton, &QPushButton::clicked, this, [this] {
        if (engine.stopped()) engine.stepInto();
        refresh();
    });
    connect(overButton, &QPushButton::clicked, this, [this] {
        if (engine.stopped()) engine.stepOver();
        refresh();
    });
    connect(outButton, &QPushButton::clicked, this, [this] {
        if (engine.stopped()) engine.stepOut();
        refresh();
    });
    const std::pair<QKeySequence, QPushButton*> keys[] = {{QKeySequence(Qt::Key_F5), runButton},
                                                          {QKeySequence(Qt::SHIFT | Qt::Key_F5), stopButton},
                                                          {QKeySequence(Qt::Key_F11), intoButton},
                                                          {QKeySequence(Qt::Key_F10), overButton},
                                                          {QKeySequence(Qt::SHIFT | Qt::Key_F11), outButton}};
    for (const auto& [key, button] : keys) {
        auto* s = new QShortcut(key, this);
        QPushButton* b = button;
        connect(s, &QShortcut::activated, b, [b] { b->click(); });
    }

    // Registers and flags.
    auto* regs = new QGridLayout;
    for (int i = 0; i < 15; ++i) {
        registerFields[i] = new QLineEdit;
        registerFields[i]->setObjectName(QString("register_") + dbgRegisterNames[i]);
        registerFields[i]->setFont(fixed);
        registerFields[i]->setMaximumWidth(60);
        regs->addWidget(new QLabel(dbgRegisterNames[i]), i % 8, (i / 8) * 2);
        regs->addWidget(registerFields[i], i % 8, (i / 8) * 2 + 1);
        connect(registerFields[i], &QLineEdit::editingFinished, this, [this, i] { registerEdited(i); });
    }
    auto* flags = new QHBoxLayout;
    for (int b = 0; b < 8; ++b) {
        flagBoxes[b] = new QCheckBox(dbgFlagNames[b]);
        flagBoxes[b]->setObjectName(QString("flag_") + dbgFlagNames[b]);
        flags->addWidget(flagBoxes[b]);
        connect(flagBoxes[b], &QCheckBox::toggled, this, [this, b] { flagToggled(7 - b); });
    }
    auto* regBox = new QVBoxLayout;
    regBox->addLayout(regs);
    regBox->addLayout(flags);
    regBox->addStretch();

    disassembly = new QListWidget;
    disassembly->setObjectName("disassembly");
    disassembly->setFont(fixed);
    // Double-click toggles a breakpoint on the line's address.
    connect(disassembly, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const uint16_t a = static_cast<uint16_t>(item->data(Qt::UserRole).toUInt());
        for (const Breakpoint& b : engine.breakpoints())
            if (b.kind == BreakKind::address && b.first == a) {
                engine.remove(b.id);
                refresh();
                return;
            }
        engine.addBreakpoint(a);
        refresh();
    });

    breakList = new QListWidget;
    breakList->setObjectName("breakpoints");
    connect(breakList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling) return;
        engine.setEnabled(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
        refresh();
    });
    commandField = new QLineEdit;
    commandField->setObjectName("debuggerCommand");
    commandField->setPlaceholderText("break ADDR [if COND] | watch ADDR[:LEN] [r|w|rw] | port N [in|out] | ...");
    connect(commandField, &QLineEdit::returnPressed, this, [this] {
        runCommand(commandField->text());
        commandField->clear();
    });
    auto* deleteButton = new QPushButton("Delete");
    deleteButton->setObjectName("deleteBreakpoint");
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = breakList->currentItem()) engine.remove(item->data(Qt::UserRole).toInt());
        refresh();
    });
    auto* breakBox = new QVBoxLayout;
    breakBox->addWidget(new QLabel("Breakpoints (checked: enabled)"));
    breakBox->addWidget(breakList);
    breakBox->addWidget(commandField);
    breakBox->addWidget(deleteButton);

    // Memory: a space, an address, 256 bytes; edit by "ADDR: bytes", search hex or text.
    memorySpace = new QComboBox;
    memorySpace->setObjectName("memorySpace");
    for (MemorySpace s : {MemorySpace::cpu, MemorySpace::ram, MemorySpace::textVram, MemorySpace::plane1,
                          MemorySpace::plane2, MemorySpace::plane3})
        memorySpace->addItem(memorySpaceName(s), static_cast<int>(s));
    memoryAddress = new QLineEdit("0000");
    memoryAddress->setObjectName("memoryAddress");
    memoryText = new QPlainTextEdit;
    memoryText->setObjectName("memoryText");
    memoryText->setReadOnly(true);
    memoryText->setFont(fixed);
    pokeField = new QLineEdit;
    pokeField->setObjectName("memoryPoke");
    pokeField->setPlaceholderText("ADDR: hex bytes or \"text\" (while stopped)");
    searchField = new QLineEdit;
    searchField->setObjectName("memorySearch");
    searchField->setPlaceholderText("search");
    searchHex = new QCheckBox("hex");
    searchHex->setObjectName("memorySearchHex");
    connect(memorySpace, &QComboBox::currentIndexChanged, this, [this] { fillMemory(); });
    connect(memoryAddress, &QLineEdit::editingFinished, this, [this] { fillMemory(); });
    connect(pokeField, &QLineEdit::returnPressed, this, [this] { poke(); });
    connect(searchField, &QLineEdit::returnPressed, this,
            [this] { searchMemory(searchField->text(), searchHex->isChecked()); });
    auto* memoryTop = new QHBoxLayout;
    memoryTop->addWidget(memorySpace);
    memoryTop->addWidget(memoryAddress);
    memoryTop->addWidget(searchField);
    memoryTop->addWidget(searchHex);
    auto* memoryPage = new QWidget;
    auto* memoryBox = new QVBoxLayout(memoryPage);
    memoryBox->addLayout(memoryTop);
    memoryBox->addWidget(memoryText);
    memoryBox->addWidget(pokeField);

    devicesText = new QPlainTextEdit;
    devicesText->setObjectName("devicesText");
    devicesText->setReadOnly(true);
    devicesText->setFont(fixed);

    auto* tracePage = new QWidget;
    auto* traceBox = new QVBoxLayout(tracePage);
    traceOn = new QCheckBox("Record the last 10000 instructions");
    traceOn->setObjectName("traceOn");
    traceText = new QPlainTextEdit;
    traceText->setObjectName("traceText");
    traceText->setReadOnly(true);
    traceText->setFont(fixed);
    auto* saveTrace = new QPushButton("Save Trace...");
    connect(traceOn, &QCheckBox::toggled, this, [this](bool on) {
        if (filling) return;
        engine.setTraceLength(on ? dbgTraceLength : 0);
    });
    connect(saveTrace, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, "Save Trace", QString(), "Text (*.txt)");
        if (!path.isEmpty()) runCommand("trace " + path);
    });
    traceBox->addWidget(traceOn);
    traceBox->addWidget(traceText);
    traceBox->addWidget(saveTrace);

    auto* tabs = new QTabWidget;
    tabs->setObjectName("debuggerTabs");
    tabs->addTab(memoryPage, "Memory");
    tabs->addTab(devicesText, "8255 / PIO / 8253");
    tabs->addTab(tracePage, "Trace");

    auto* top = new QHBoxLayout;
    top->addLayout(regBox);
    top->addWidget(disassembly, 2);
    top->addLayout(breakBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(status);
    layout->addLayout(top, 3);
    layout->addWidget(tabs, 2);
    resize(980, 720);

    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] { poll(); });
    timer->start();
    refresh();
}

void DebuggerWindow::poll() {
    const bool stopped = engine.stopped();
    const uint64_t serial = stopped ? engine.lastStop().serial : shownStop;
    if (stopped == wasStopped && serial == shownStop) return;
    const bool newStop = stopped && serial != shownStop;
    wasStopped = stopped;
    shownStop = serial;
    if (newStop && !isVisible()) show();
    if (newStop) raise();
    refresh();
}

void DebuggerWindow::refresh() {
    filling = true;
    DebugEngine& e = engine;
    const bool stopped = e.stopped();
    wasStopped = stopped;
    status->setText(stopped ? "Stopped: " + QString::fromStdString(e.lastStop().describe()) : "Running");
    for (QPushButton* b : {intoButton, overButton, outButton}) b->setEnabled(stopped);
    runButton->setEnabled(stopped);
    stopButton->setEnabled(!stopped);
    fillRegisters(stopped);
    fillDisassembly();
    fillBreakpoints();
    fillMemory();
    traceOn->setChecked(e.traceLength() > 0);
    if (stopped) {
        std::lock_guard lock(e.mutex());
        devicesText->setPlainText(QString::fromStdString(deviceStateText(machineShown)));
    }
    traceText->setPlainText(QString::fromStdString(e.traceText(dbgTraceShown)));
    traceText->moveCursor(QTextCursor::End);
    filling = false;
}

void DebuggerWindow::fillRegisters(bool editable) {
    for (int i = 0; i < 15; ++i) registerFields[i]->setReadOnly(!editable);
    for (QCheckBox* b : flagBoxes) b->setEnabled(editable);
    // While the machine runs the registers change under us: they show at the next stop.
    if (!editable) return;
    std::lock_guard lock(engine.mutex());
    for (int i = 0; i < 15; ++i) {
        const RegisterRef r = *findRegister(dbgRegisterNames[i]);
        registerFields[i]->setText(dbgHex(readRegister(machineShown.cpu, r), r.wide ? 4 : i == 14 ? 1 : 2));
    }
    for (int b = 0; b < 8; ++b) flagBoxes[b]->setChecked(machineShown.cpu.F & (0x80 >> b));
}

void DebuggerWindow::fillDisassembly() {
    disassembly->clear();
    if (!engine.stopped()) return;
    std::lock_guard lock(engine.mutex());
    const uint16_t pc = machineShown.cpu.PC;
    uint16_t a = dbgStartBefore(machineShown, pc);
    for (int i = 0; i < dbgDisassemblyLines; ++i) {
        const Instruction in = disassembleAt(
            a, [this](uint16_t at) { return dbgPeek(machineShown, at); }, &engine.symbols());
        QString bytes;
        for (int k = 0; k < in.length; ++k) bytes += dbgHex(in.bytes[static_cast<size_t>(k)], 2) + " ";
        QString label;
        if (const std::string* name = engine.symbols().nameAt(a)) label = QString::fromStdString(*name) + ":";
        const QString text = QString("%1 %2  %3 %4 %5")
                                 .arg(a == pc ? "=>" : "  ")
                                 .arg(dbgHex(a, 4))
                                 .arg(bytes, -12)
                                 .arg(label, -12)
                                 .arg(QString::fromStdString(in.text()));
        auto* item = new QListWidgetItem(text, disassembly);
        item->setData(Qt::UserRole, a);
        if (a == pc) {
            item->setBackground(QColor(255, 240, 150));
            disassembly->setCurrentItem(item);
        }
        a = static_cast<uint16_t>(a + in.length);
    }
}

void DebuggerWindow::fillBreakpoints() {
    breakList->clear();
    for (const Breakpoint& b : engine.breakpoints()) {
        auto* item = new QListWidgetItem(QString::fromStdString(b.describe()), breakList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(b.enabled ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, b.id);
    }
    // Mark the disassembly's lines that hold a breakpoint.
    for (int i = 0; i < disassembly->count(); ++i) {
        QListWidgetItem* item = disassembly->item(i);
        const uint16_t a = static_cast<uint16_t>(item->data(Qt::UserRole).toUInt());
        for (const Breakpoint& b : engine.breakpoints())
            if (b.kind == BreakKind::address && b.first == a && b.enabled) item->setText("*" + item->text().mid(1));
    }
}

void DebuggerWindow::fillMemory() {
    // While the machine runs its memory changes under us: it shows at the next stop.
    if (!engine.stopped()) return;
    const MemorySpace space = static_cast<MemorySpace>(memorySpace->currentData().toInt());
    const std::optional<uint16_t> start = parseNumber(memoryAddress->text().toStdString(), 16);
    if (!start) {
        memoryText->setPlainText("bad address");
        return;
    }
    QString text;
    std::lock_guard lock(engine.mutex());
    for (int row = 0; row < dbgMemoryRows; ++row) {
        const uint32_t a = (*start + row * 16u) % memorySpaceSize(space);
        QString hex, chars;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint8_t v = peekMemory(machineShown, space, a + i);
            hex += dbgHex(v, 2) + " ";
            chars += QChar(static_cast<char16_t>(v >= 0x20 && v < 0x7F ? v : '.'));
        }
        text += dbgHex(a, 4) + "  " + hex + " " + chars + "\n";
    }
    memoryText->setPlainText(text);
}

void DebuggerWindow::registerEdited(int index) {
    if (filling || !engine.stopped()) return;
    const RegisterRef r = *findRegister(dbgRegisterNames[index]);
    const std::optional<uint16_t> v = parseNumber(registerFields[index]->text().toStdString(), 16);
    if (!v || (!r.wide && *v > 0xFF)) {
        status->setText(QString("Bad value for %1: %2").arg(dbgRegisterNames[index], registerFields[index]->text()));
        return;
    }
    {
        std::lock_guard lock(engine.mutex());
        writeRegister(machineShown.cpu, r, *v);
    }
    refresh();
}

void DebuggerWindow::flagToggled(int bit) {
    if (filling || !engine.stopped()) return;
    {
        std::lock_guard lock(engine.mutex());
        machineShown.cpu.F = static_cast<uint8_t>(machineShown.cpu.F ^ (1u << bit));
    }
    refresh();
}

void DebuggerWindow::poke() {
    const QString line = pokeField->text();
    const int colon = line.indexOf(':');
    const std::optional<uint16_t> a = parseNumber(line.left(colon).trimmed().toStdString(), 16);
    if (colon < 0 || !a) {
        status->setText("Write as ADDR: bytes, e.g. D000: 41 42 or D000: \"AB\"");
        return;
    }
    if (!engine.stopped()) {
        status->setText("Stop the machine to change memory");
        return;
    }
    std::vector<uint8_t> bytes;
    const QString rest = line.mid(colon + 1).trimmed();
    if (rest.startsWith('"') && rest.endsWith('"') && rest.size() >= 2) {
        for (const QChar c : rest.mid(1, rest.size() - 2)) bytes.push_back(static_cast<uint8_t>(c.unicode()));
    } else {
        for (const QString& word : rest.split(' ', Qt::SkipEmptyParts)) {
            const std::optional<uint16_t> v = parseNumber(word.toStdString(), 16);
            if (!v || *v > 0xFF) {
                status->setText("Bad byte: " + word);
                return;
            }
            bytes.push_back(static_cast<uint8_t>(*v));
        }
    }
    const MemorySpace space = static_cast<MemorySpace>(memorySpace->currentData().toInt());
    {
        std::lock_guard lock(engine.mutex());
        for (size_t i = 0; i < bytes.size(); ++i)
            pokeMemory(machineShown, space, *a + static_cast<uint32_t>(i), bytes[i]);
    }
    pokeField->clear();
    refresh();
}

int DebuggerWindow::searchMemory(const QString& what, bool hex) {
    std::vector<uint8_t> needle;
    if (hex) {
        for (const QString& word : what.split(' ', Qt::SkipEmptyParts)) {
            const std::optional<uint16_t> v = parseNumber(word.toStdString(), 16);
            if (!v || *v > 0xFF) {
                status->setText("Bad byte: " + word);
                return -1;
            }
            needle.push_back(static_cast<uint8_t>(*v));
        }
    } else {
        for (const QChar c : what) needle.push_back(static_cast<uint8_t>(c.unicode()));
    }
    if (needle.empty()) return -1;
    if (!engine.stopped()) {
        status->setText("Stop the machine to search its memory");
        return -1;
    }
    const MemorySpace space = static_cast<MemorySpace>(memorySpace->currentData().toInt());
    const uint32_t size = memorySpaceSize(space);
    const uint32_t from = (parseNumber(memoryAddress->text().toStdString(), 16).value_or(0) + 1) % size;
    int found = -1;
    {
        std::lock_guard lock(engine.mutex());
        // From just after the shown address, wrapping round once.
        for (uint32_t k = 0; k < size && found < 0; ++k) {
            const uint32_t a = (from + k) % size;
            size_t i = 0;
            while (i < needle.size() && peekMemory(machineShown, space, a + static_cast<uint32_t>(i)) == needle[i]) ++i;
            if (i == needle.size()) found = static_cast<int>(a);
        }
    }
    if (found < 0) {
        status->setText("Not found: " + what);
        return -1;
    }
    memoryAddress->setText(dbgHex(static_cast<unsigned>(found), 4));
    fillMemory();
    status->setText(QString("Found at %1").arg(dbgHex(static_cast<unsigned>(found), 4)));
    return found;
}

void DebuggerWindow::runCommand(const QString& line) {
    const CommandResult r = runDebugCommand(engine, machineShown, line.toStdString());
    refresh();
    if (!r.output.empty()) status->setText(QString::fromStdString(r.output).trimmed());
}

DebuggerWindow* installDebugMenu(MainWindow& window, DebugEngine& engine, MachineContext& m) {
    auto* debugger = new DebuggerWindow(&window, engine, m);  // a window of its own, owned by the main window
    auto* menu = new QMenu("Debug", &window);
    menu->setObjectName("debugMenu");
    QAction* open = menu->addAction("Debugger...");
    open->setObjectName("debuggerItem");
    QObject::connect(open, &QAction::triggered, debugger, [debugger] {
        debugger->refresh();
        debugger->show();
        debugger->raise();
        debugger->activateWindow();
    });
    // The Debug menu sits before the Alt keys' menu, after the State menu.
    QAction* before = nullptr;
    for (QMenu* m : window.popups())
        if (m->title() == tx(altKeysPopup) || m->title() == altKeysPopup) before = m->menuAction();
    if (before)
        window.menuBar()->insertMenu(before, menu);
    else
        window.menuBar()->addMenu(menu);
    return debugger;
}

}  // namespace vexo
